// The demonstration form: one of each standard control on a form, on the real display.
//   classlib_controls_demo [out.ppm [milliseconds]]
// With an output file it paints, waits the given time (default 500 ms), writes the form's
// image and quits; without, it runs until the form is closed.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "classlib/buttons.h"
#include "classlib/comboex.h"
#include "classlib/comctrls.h"
#include "classlib/datetimepicker.h"
#include "classlib/dialogs.h"
#include "classlib/grids.h"
#include "classlib/mask.h"
#include "classlib/radiogroup.h"
#include "classlib/stdctrls.h"
#include "classlib/timers.h"
#include "classlib/toolbar.h"
#include "platform/controls/folderdialog.h"
#include "platform/display/display.h"
#include "tests/support/ui/ppm.h"

namespace {

// The parent also becomes the owner, so a control placed on a group or page is released along with
// it. X and Y count from the parent's corner, not the form's.
template <class T>
T* Put(TWinControl* Parent, int X, int Y, int W, int H) {
  auto* c = new T(Parent);
  c->SetParent(Parent);
  c->SetBounds(X, Y, W, H);
  return c;
}

// False means that either reading the window or writing the file failed; for the form's image main
// turns that into exit code 1.
bool WriteImage(HWND Top, const char* Path) {
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  if (!ReadWindowImage(Top, &px, &w, &h)) return false;
  return orvalin_test::WritePpm(Path, px.data(), w, h);
}

}  // namespace

// Besides the file and the time, argv[3] names a state to show (icons, drop, grid, date, time,
// treeedit, comboex, print or folder) and argv[4] is the index of the page to open. The controls
// are built first, then the form is shown, and the states that need focus or an open list are
// applied after that.
int main(int argc, char** argv) {
  // The display comes up before the application, and both ways out of main take them down in the
  // reverse order, after the form is deleted.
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
  // The third state has to be allowed for the grayed state set next to make sense.
  chk2->SetAllowGrayed(true);
  chk2->SetState(cbGrayed);
  // Both radio buttons sit in the same group box, so checking one clears the other.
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
  // The mask has three fields: six required letters or digits, 1 to keep literal characters in the
  // text, and a space as the blank for unfilled places.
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
  // Indexes count from 0, so this is COM2, the port named in the status bar below.
  combo->SetItemIndex(1);
  auto* combo2 = Put<TComboBox>(form, 440, 168, 180, 21);
  combo2->SetText("115200");
  for (const char* s : {"9600", "57600", "115200"}) combo2->Items()->Add(s);

  auto* launch = Put<TDateTimePicker>(form, 245, 168, 185, 21);
  launch->SetDate(EncodeDate(2026, 5, 9));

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
  // The sheets join in the order of the names, and the code below relies on it: Pages(0) holds the
  // sensors, 1 the tree, 2 the file lists and 3 the extended combo boxes.
  for (const char* n : names) {
    auto* sheet = new TTabSheet(form);
    sheet->SetPageControl(pages);
    sheet->SetCaption(n);
  }
  auto* lbl = Put<TCheckBox>(pages->Pages(0), 8, 8, 200, 17);
  lbl->SetCaption("Опрос датчиков включён");
  lbl->SetChecked(true);
  auto* pollTime = Put<TDateTimePicker>(pages->Pages(0), 8, 32, 130, 21);
  pollTime->SetKind(TDateTimeKind::dtkTime);
  pollTime->SetShowCheckbox(true);
  pollTime->SetTime(EncodeTime(14, 30, 0, 0));
  auto* logs = Put<TListView>(pages->Pages(2), 4, 4, 280, 70);
  logs->SetViewStyle(TViewStyle::vsList);
  logs->SetMultiSelect(true);
  logs->AddColumn("", 140);
  for (int i = 1; i <= 9; ++i) logs->Items()->Add()->SetCaption("Полёт " + std::to_string(i) + ".log");
  auto* tree = Put<TTreeView>(pages->Pages(1), 4, 4, 300, 70);
  // Add with nullptr makes a root node, AddChild nests under the given node, and Add with an
  // existing node makes a sibling of it, so the second disk is a root as well.
  TTreeNode* disk = tree->Items()->Add(nullptr, "Диск C:");
  TTreeNode* logNode = tree->Items()->AddChild(disk, "Журналы");
  tree->Items()->AddChild(logNode, "Полёт 1");
  tree->Items()->AddChild(disk, "Настройки");
  tree->Items()->Add(disk, "Диск D:");
  // Opens just this level, not the whole branch. That is enough to bring logNode, selected next,
  // into view.
  disk->Expand(false);
  logNode->SetSelected(true);
  // Four sheets exist at this point, so an index from 0 to 3 fits; the grid page is added later
  // and is reached with the word "grid" instead.
  if (argc > 4) pages->SetActivePage(pages->Pages(std::stoi(argv[4])));
  logs->Items()->Item(1)->SetSelected(true);
  // the same files in the report view, with a header to sort and resize by ("icons" shows them
  // as large icons instead)
  auto* files = Put<TListView>(pages->Pages(2), 290, 4, 306, 70);
  files->SetViewStyle(argc > 3 && std::string(argv[3]) == "icons" ? TViewStyle::vsIcon : TViewStyle::vsReport);
  files->AddColumn("Файл", 110);
  files->AddColumn("Размер", 70)->SetAlignment(TAlignment::taRightJustify);
  files->AddColumn("Дата", 90);
  for (int i = 1; i <= 5; ++i) {
    TListItem* it = files->Items()->Add();
    it->SetCaption("Полёт " + std::to_string(i) + ".log");
    it->SubItems()->Add(std::to_string(i * 137) + " КБ");
    // The fixed leading zero suits the one-digit days 1 to 5 made here.
    it->SubItems()->Add("0" + std::to_string(i) + ".05.2026");
  }
  files->Items()->Item(0)->SetSelected(true);
  // extended combo boxes: a folder chain with images and indents, and an editable one
  auto* folderImages = new TImageList(form);
  // Each picture is a coloured block on a fuchsia ground. AddMasked is given the same fuchsia,
  // which makes the ground transparent, so the two colours must stay equal.
  for (TColor c : {clNavy, clGray, clGreen, clOlive}) {
    TBitmap img;
    img.SetSize(16, 16);
    img.Canvas()->Brush()->SetColor(clFuchsia);
    img.Canvas()->FillRect(TRect(0, 0, 16, 16));
    img.Canvas()->Brush()->SetColor(c);
    img.Canvas()->FillRect(TRect(1, 3, 15, 13));
    folderImages->AddMasked(&img, clFuchsia);
  }
  auto* folders = Put<TComboBoxEx>(pages->Pages(3), 8, 8, 220, 24);
  folders->SetStyle(TComboBoxExStyle::csExDropDownList);
  folders->SetImages(folderImages);
  files->SetSmallImages(folderImages);
  files->SetLargeImages(folderImages);
  // Five files share four images: i % 4 gives 0, 1, 2, 3 and then 0 again.
  for (int i = 0; i < files->Items()->Count(); ++i) files->Items()->Item(i)->SetImageIndex(i % 4);
  // After the caption come the normal image, the selected image, the overlay (-1 for none) and the
  // indent. Indents 0 to 3 draw the chain from desktop to folder, and the last item returns to
  // level 1.
  folders->ItemsEx()->AddItem("Рабочий стол", 0, 0, -1, 0);
  folders->ItemsEx()->AddItem("Компьютер", 1, 1, -1, 1);
  folders->ItemsEx()->AddItem("Диск C:", 2, 2, -1, 2);
  folders->ItemsEx()->AddItem("Журналы", 3, 3, -1, 3);
  folders->ItemsEx()->AddItem("Документы", 3, 3, -1, 1);
  folders->SetItemIndex(3);
  auto* ports = Put<TComboBoxEx>(pages->Pages(3), 240, 8, 180, 24);
  ports->SetImages(folderImages);
  for (const char* s : {"COM1", "COM2", "/dev/hidraw0"}) ports->ItemsEx()->AddItem(s, 2);
  ports->SetItemIndex(2);
  // Leaving page 3 is refused: while it is active the comparison gives false and the change is not
  // allowed; from page 0 it gives true.
  pages->OnChanging = [pages](TObject*, bool& Allow) { Allow = pages->ActivePageIndex() != 3; };

  // the print dialog and the folder browser, opened from the first page
  auto* printDialog = new TPrintDialog(form);
  printDialog->Options = TPrintDialogOptions{TPrintDialogOption::poPageNums, TPrintDialogOption::poSelection,
                                             TPrintDialogOption::poPrintToFile};
  printDialog->MinPage = 1;
  printDialog->MaxPage = 12;
  printDialog->FromPage = 1;
  printDialog->ToPage = 12;
  auto* printButton = Put<TButton>(pages->Pages(0), 220, 6, 110, 25);
  printButton->SetCaption("Печать...");
  // The handler opens the dialog modally, so a call to it does not return until the dialog is
  // closed. The picture taking near the end of main depends on this.
  printButton->OnClick = [printDialog](TObject*) { printDialog->Execute(); };
  auto* folderButton = Put<TButton>(pages->Pages(0), 340, 6, 110, 25);
  folderButton->SetCaption("Папка...");
  folderButton->OnClick = [form](TObject*) {
    // The browser writes the chosen folder's name here and expects room for MAX_PATH characters.
    char name[MAX_PATH] = {};
    BROWSEINFOA bi;
    bi.hwndOwner = form->Handle();
    bi.pszDisplayName = name;
    bi.lpszTitle = "Выберите каталог для сохранения";
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
    // The lambda captures nothing, which lets it convert to the plain callback pointer. The
    // selection is sent on BFFM_INITIALIZED, when the dialog is ready for it, and TRUE says that
    // the last argument is a path and not an item list.
    bi.lpfn = [](HWND Dialog, UINT Msg, LPARAM, LPARAM) {
      // opens on the current folder
      if (Msg == BFFM_INITIALIZED)
        SendMessageA(Dialog, BFFM_SETSELECTIONA, TRUE, LPARAM(std::filesystem::current_path().c_str()));
      return 0;
    };
    // The returned item list belongs to the caller and must be freed. Cancelling returns null,
    // which leaves nothing to free.
    if (LPITEMIDLIST item = SHBrowseForFolderA(&bi)) ILFree(item);
  };

  auto* ok = Put<TBitBtn>(form, 440, 396, 85, 25);
  ok->SetKind(TBitBtnKind::bkOK);
  TBitmap glyph;
  // A green tick drawn as two strokes, from (2,8) down to (6,12) and up to (13,3), on the fuchsia
  // ground that serves as the transparent colour.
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

  // a flat tool bar: images, a separator, a check group, a drop-down menu and a disabled button
  auto* tools = new TToolBar(form);
  // With an alignment the form would place the bar itself, and the bounds set below would not
  // hold.
  tools->SetAlign(alNone);
  tools->SetParent(form);
  tools->SetBounds(130, 394, 300, 29);
  tools->SetFlat(true);
  auto* toolImages = new TImageList(form);
  for (TColor c : {clBlue, clGreen, clMaroon, clPurple}) {
    TBitmap img;
    img.SetSize(16, 16);
    img.Canvas()->Brush()->SetColor(clFuchsia);
    img.Canvas()->FillRect(TRect(0, 0, 16, 16));
    img.Canvas()->Brush()->SetColor(c);
    img.Canvas()->Ellipse(2, 2, 14, 14);
    toolImages->AddMasked(&img, clFuchsia);
  }
  tools->SetImages(toolImages);
  auto* toolMenu = new TPopupMenu(form);
  for (const char* s : {"CSV", "Картинка"}) {
    auto* item = new TMenuItem(form);
    item->SetCaption(s);
    toolMenu->Items()->Add(item);
  }
  // Style and image are set before the parent, so the button is already a separator or a check
  // button when it joins the bar. Separators and dividers pass -1, as they have no image.
  auto tool = [&](TToolButtonStyle Style, int Image) {
    auto* b = new TToolButton(form);
    b->SetStyle(Style);
    b->SetImageIndex(Image);
    b->SetParent(tools);
    return b;
  };
  tool(tbsButton, 0);
  tool(tbsSeparator, -1);
  tool(tbsCheck, 1)->SetGrouped(true);
  auto* second = tool(tbsCheck, 2);
  // Neighbouring grouped check buttons exclude one another, so pressing this one down leaves the
  // first up.
  second->SetGrouped(true);
  second->SetDown(true);
  tool(tbsDivider, -1);
  tool(tbsDropDown, 3)->SetDropdownMenu(toolMenu);
  tool(tbsButton, 0)->SetEnabled(false);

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
  // The tab rectangle arrives as const while TextRectEx takes a changeable one, hence the copy.
  // The cast to TTabControl holds because this handler is attached to that one control.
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

  // a string grid on a page of its own: more columns than fit, scrolled two to the right, editable
  auto* gridSheet = new TTabSheet(form);
  gridSheet->SetPageControl(pages);
  gridSheet->SetCaption("Таблица");
  auto* grid = Put<TStringGrid>(gridSheet, 4, 4, 594, 74);
  grid->SetColCount(10);
  grid->SetRowCount(6);
  grid->SetDefaultRowHeight(18);
  grid->SetDefaultColWidth(90);
  grid->SetColWidths(0, 30);
  // The options are read, extended and written back, so the grid's default options stay on.
  TGridOptions gridOptions = grid->Options();
  gridOptions.Include(goEditing);
  gridOptions.Include(goTabs);
  grid->SetOptions(gridOptions);
  {
    const char* heads[] = {"№",         "Время",          "Событие", "Высота, м", "Скорость, м/с",
                           "Ускорение", "Давление, гПа", "Датчик",  "Батарея, В", "Заметка"};
    // Row 0 takes the headings and column 0 the row numbers, so the data starts at cell (1, 1).
    for (int c = 0; c < 10; ++c) grid->SetCells(c, 0, heads[c]);
    const char* events[] = {"Старт", "Конец работы двигателя", "Апогей", "Выброс парашюта", "Посадка"};
    // Rows 1 to 5 take events[0] to events[4]; a larger row count needs more names in that array.
    for (int r = 1; r < 6; ++r) {
      grid->SetCells(0, r, std::to_string(r));
      grid->SetCells(1, r, "0 : 0" + std::to_string(r * 2) + ",50");
      grid->SetCells(2, r, events[r - 1]);
      grid->SetCells(3, r, std::to_string(r * 61));
      grid->SetCells(4, r, std::to_string(90 - r * 9));
      grid->SetCells(5, r, std::to_string(r) + ",8");
      grid->SetCells(6, r, std::to_string(1013 - r * 7));
      grid->SetCells(7, r, r % 2 ? "барометр" : "акселерометр");
      grid->SetCells(8, r, "7,4");
    }
  }
  grid->SetColWidths(2, 170);
  // Column 0 is fixed and scrolling starts at column 1, so a left column of 3 hides columns 1 and
  // 2. Column 4, selected next, lies within the scrolled view.
  grid->SetLeftCol(3);
  grid->SetCol(4);
  grid->SetRow(2);

  form->Show();
  // Focus is given after Show, since a hidden window cannot take it.
  edit->SetFocus();
  if (argc > 1) {
    int ms = argc > 2 ? std::stoi(argv[2]) : 500;
    if (argc > 3 && std::string(argv[3]) == "drop") combo->SetDroppedDown(true);
    if (argc > 3 && std::string(argv[3]) == "grid") {
      // The page has to be in front before the grid on it can take the focus and open its cell
      // editor.
      pages->SetActivePage(gridSheet);
      grid->SetFocus();
      grid->SetEditorMode(true);
    }
    // F4 goes straight to the picker's window, so the calendar drops without the picker having the
    // focus.
    if (argc > 3 && std::string(argv[3]) == "date") SendMessageA(launch->Handle(), WM_KEYDOWN, VK_F4, 0);
    if (argc > 3 && std::string(argv[3]) == "time") pollTime->SetFocus();
    if (argc > 3 && std::string(argv[3]) == "treeedit") {
      // the tree page with a node being renamed
      pages->SetActivePage(pages->Pages(1));
      tree->SetFocus();
      logNode->EditText();
    }
    // Both boxes are on page 3, which an argv[4] of 3 brings to the front. Focus goes to one box
    // and the list of the other is opened, so the picture shows both states.
    if (argc > 3 && std::string(argv[3]) == "comboex") {
      ports->SetFocus();
      folders->SetDroppedDown(true);
    }
    if (argc > 3 && (std::string(argv[3]) == "print" || std::string(argv[3]) == "folder")) {
      // the dialog's own picture goes beside the form's
      std::string shotPath = std::string(argv[1]) + "-dialog.ppm";
      // The timer must be set up before the button's handler is called, because that call blocks
      // in the dialog's own message loop, where the timer then fires.
      auto* shot = new TTimer(form);
      shot->SetInterval(ms);
      shot->SetOnTimer([shot, shotPath](TObject*) {
        // Switched off first, so that a further tick cannot take a second picture.
        shot->SetEnabled(false);
        HWND dlg = GetActiveWindow();
        WriteImage(dlg, shotPath.c_str());
        // Posted rather than sent, so the dialog handles the cancel after this handler has
        // returned. The blocked call then ends and main goes on to the form's picture.
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      });
      (std::string(argv[3]) == "print" ? printButton : folderButton)->OnClick(nullptr);
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Messages are handled throughout the wait, so painting, timers and the marquee keep going;
    // the 10 ms sleep keeps the loop from using a whole processor. After a dialog the full wait
    // still follows, as the end time is taken afterwards.
    while (std::chrono::steady_clock::now() < until) {
      Application->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Works off what is still queued, so that pending painting reaches the surface before it is
    // read.
    Application->ProcessMessages();
    PumpMessagesUntilIdle();
    // The image is read while the window still exists, and the result is kept for the exit code
    // until everything has been taken down.
    bool ok2 = WriteImage(form->Handle(), argv[1]);
    form->SetActiveControl(nullptr);  // the form forgets a destroyed active control only if told
    delete form;
    DoneApplication();
    ShutdownDisplay();
    return ok2 ? 0 : 1;
  }
  // Without an output file the form stays up until it is closed, for instance by the cancel
  // button's handler; the clean-up is the same as above.
  Application->Run();
  form->SetActiveControl(nullptr);
  delete form;
  DoneApplication();
  ShutdownDisplay();
  return 0;
}
