// The demonstration form: one of each standard control on a form, on the real display.
//   classlib_controls_demo [out.ppm [milliseconds]]
// With an output file it paints, waits the given time (default 500 ms), writes the form's
// image and quits; without, it runs until the form is closed.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "classlib/buttons.h"
#include "classlib/comctrls.h"
#include "classlib/dialogs.h"
#include "classlib/mask.h"
#include "classlib/radiogroup.h"
#include "classlib/stdctrls.h"
#include "platform/display/display.h"

namespace {

template <class T>
T* Put(TWinControl* Parent, int X, int Y, int W, int H) {
  auto* c = new T(Parent);
  c->SetParent(Parent);
  c->SetBounds(X, Y, W, H);
  return c;
}

bool WriteImage(HWND Top, const char* Path) {
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  if (!ReadWindowImage(Top, &px, &w, &h)) return false;
  FILE* f = fopen(Path, "wb");
  if (!f) return false;
  fprintf(f, "P6\n%d %d\n255\n", w, h);
  for (uint32_t p : px) {
    unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                            static_cast<unsigned char>(p)};
    fwrite(rgb, 1, 3, f);
  }
  fclose(f);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  InitDisplay();
  InitApplication();
  auto* form = new TForm(nullptr);
  form->SetCaption("Элементы управления");
  form->SetBounds(80, 80, 640, 560);

  auto* group = Put<TGroupBox>(form, 10, 8, 220, 170);
  group->SetCaption("Вертикальные маркеры");
  auto* chk = Put<TCheckBox>(group, 12, 22, 190, 17);
  chk->SetCaption("Начало");
  chk->SetChecked(true);
  auto* chk2 = Put<TCheckBox>(group, 12, 44, 190, 17);
  chk2->SetCaption("Конец (три состояния)");
  chk2->SetAllowGrayed(true);
  chk2->SetState(cbGrayed);
  auto* r1 = Put<TRadioButton>(group, 12, 66, 190, 17);
  r1->SetCaption("Метры");
  r1->SetChecked(true);
  auto* r2 = Put<TRadioButton>(group, 12, 88, 190, 17);
  r2->SetCaption("Футы");
  auto* mask = Put<TMaskEdit>(group, 12, 112, 80, 21);
  mask->SetEditMask("##:##,##");
  mask->SetText("01:23,45");
  auto* ud = Put<TUpDown>(group, 94, 112, 17, 21);
  ud->SetPosition(5);
  auto* btn = Put<TButton>(group, 12, 138, 120, 25);
  btn->SetCaption("Удалить маркеры");

  auto* edit = Put<TEdit>(form, 245, 14, 180, 21);
  edit->SetText("Привет, ракета!");
  auto* memo = Put<TMemo>(form, 245, 42, 180, 90);
  memo->SetScrollBars(TScrollStyle::ssVertical);
  memo->Lines()->Add("Высота: 312 м");
  memo->Lines()->Add("Скорость: 87 м/с");
  memo->Lines()->Add("Ускорение: 9,8 м/с²");
  auto* hex = Put<TMaskEdit>(form, 245, 140, 80, 21);
  hex->SetCharCase(TEditCharCase::ecUpperCase);
  hex->SetEditMask("AAAAAA;1; ");
  hex->SetText("FF8000");

  auto* list = Put<TListBox>(form, 440, 14, 180, 118);
  for (const char* s : {"Журнал 001", "Журнал 002", "Журнал 003", "Журнал 004", "Журнал 005", "Журнал 006",
                        "Журнал 007", "Журнал 008"})
    list->Items()->Add(s);
  list->SetItemIndex(2);
  auto* combo = Put<TComboBox>(form, 440, 140, 180, 21);
  combo->SetStyle(TComboBoxStyle::csDropDownList);
  for (const char* s : {"COM1", "COM2", "COM3"}) combo->Items()->Add(s);
  combo->SetItemIndex(1);
  auto* combo2 = Put<TComboBox>(form, 440, 168, 180, 21);
  combo2->SetText("115200");
  for (const char* s : {"9600", "57600", "115200"}) combo2->Items()->Add(s);

  auto* rg = Put<TRadioGroup>(form, 10, 186, 220, 80);
  rg->SetCaption("Единицы");
  rg->SetColumns(2);
  for (const char* s : {"м", "фут", "км", "миля"}) rg->Items()->Add(s);
  rg->SetItemIndex(0);

  auto* pb = Put<TProgressBar>(form, 245, 200, 375, 18);
  pb->SetSmooth(true);
  pb->SetPosition(64);
  auto* pb2 = Put<TProgressBar>(form, 245, 226, 375, 18);
  pb2->SetPosition(35);
  auto* sb = Put<TScrollBar>(form, 245, 252, 375, 17);
  sb->SetPosition(30);

  auto* pages = Put<TPageControl>(form, 10, 280, 610, 110);
  const char* names[] = {"Датчики", "Команды", "Журнал", "Настройки"};
  for (const char* n : names) {
    auto* sheet = new TTabSheet(form);
    sheet->SetPageControl(pages);
    sheet->SetCaption(n);
  }
  auto* lbl = Put<TCheckBox>(pages->Pages(0), 8, 8, 200, 17);
  lbl->SetCaption("Опрос датчиков включён");
  lbl->SetChecked(true);
  auto* logs = Put<TListView>(pages->Pages(2), 4, 4, 590, 70);
  logs->SetViewStyle(TViewStyle::vsList);
  logs->SetMultiSelect(true);
  logs->AddColumn("", 140);
  for (int i = 1; i <= 9; ++i) logs->Items()->Add()->SetCaption("Полёт " + std::to_string(i) + ".log");
  auto* tree = Put<TTreeView>(pages->Pages(1), 4, 4, 300, 70);
  TTreeNode* disk = tree->Items()->Add(nullptr, "Диск C:");
  TTreeNode* logNode = tree->Items()->AddChild(disk, "Журналы");
  tree->Items()->AddChild(logNode, "Полёт 1");
  tree->Items()->AddChild(disk, "Настройки");
  tree->Items()->Add(disk, "Диск D:");
  disk->Expand(false);
  logNode->SetSelected(true);
  if (argc > 4) pages->SetActivePage(pages->Pages(std::stoi(argv[4])));
  logs->Items()->Item(1)->SetSelected(true);
  pages->OnChanging = [pages](TObject*, bool& Allow) { Allow = pages->ActivePageIndex() != 3; };

  auto* ok = Put<TBitBtn>(form, 440, 396, 85, 25);
  ok->SetKind(TBitBtnKind::bkOK);
  TBitmap glyph;
  glyph.SetSize(16, 16);
  glyph.Canvas()->Brush()->SetColor(clFuchsia);
  glyph.Canvas()->FillRect(TRect(0, 0, 16, 16));
  glyph.Canvas()->Pen()->SetColor(clGreen);
  glyph.Canvas()->Pen()->SetWidth(3);
  glyph.Canvas()->MoveTo(2, 8);
  glyph.Canvas()->LineTo(6, 12);
  glyph.Canvas()->LineTo(13, 3);
  ok->SetGlyph(&glyph);
  ok->OnClick = [](TObject*) { ShowMessage("Нажата кнопка ОК"); };
  auto* cancel = Put<TButton>(form, 535, 396, 85, 25);
  cancel->SetCaption("Отмена");
  cancel->SetCancel(true);
  cancel->OnClick = [form](TObject*) { form->Close(); };
  auto* off = Put<TButton>(form, 10, 396, 110, 25);
  off->SetCaption("Недоступна");
  off->SetEnabled(false);

  // a track bar, a running marquee and owner-drawn tabs in rows
  auto* track = Put<TTrackBar>(form, 10, 432, 220, 32);
  track->SetMax(20);
  track->SetPosition(7);
  auto* marquee = Put<TProgressBar>(form, 10, 472, 220, 16);
  marquee->SetStyle(TProgressBarStyle::pbstMarquee);
  marquee->SetMarqueeInterval(30);
  auto* tabs = Put<TTabControl>(form, 245, 430, 375, 80);
  tabs->SetMultiLine(true);
  tabs->SetOwnerDraw(true);
  for (const char* t : {"Высота", "Скорость", "Ускорение", "Давление", "Температура", "Напряжение"})
    tabs->Tabs()->Add(t);
  tabs->OnDrawTab = [](TCustomTabControl* C, int Index, const TRect& R, bool Active) {
    TCanvas* c = C->Canvas();
    c->Font()->SetColor(Active ? clNavy : clWindowText);
    TRect r = R;
    c->TextRectEx(r, static_cast<TTabControl*>(C)->Tabs()->Strings(Index), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  };

  auto* status = new TStatusBar(form);
  status->SetParent(form);
  auto* port = status->AddPanel();
  port->SetWidth(160);
  port->SetText("Порт: COM2, 115200");
  status->AddPanel()->SetText("Готово");

  form->Show();
  edit->SetFocus();
  if (argc > 1) {
    int ms = argc > 2 ? std::stoi(argv[2]) : 500;
    if (argc > 3 && std::string(argv[3]) == "drop") combo->SetDroppedDown(true);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      Application->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Application->ProcessMessages();
    PumpMessagesUntilIdle();
    bool ok2 = WriteImage(form->Handle(), argv[1]);
    form->SetActiveControl(nullptr);  // the form forgets a destroyed active control only if told
    delete form;
    DoneApplication();
    ShutdownDisplay();
    return ok2 ? 0 : 1;
  }
  Application->Run();
  form->SetActiveControl(nullptr);
  delete form;
  DoneApplication();
  ShutdownDisplay();
  return 0;
}
