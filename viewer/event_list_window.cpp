/*
 * Copies a log's flight events into a string grid and paints its cells. The constructor binds and
 * loads the layout, then fills in the headers and, if there is a main window, its current events.
 * ShowEvents replaces the rows later, and the draw handler reads back the stored cell text.
 */
#include "viewer/event_list_window.h"

#include "classlib/streaming.h"

TForm8::TForm8(TComponent* AOwner, TViewerHost* MainWindow) : TViewerWindow(AOwner, MainWindow) {
  RegisterGridControls();
  TLayoutBindings b;
  b.Field("StringGrid1", StringGrid1).Field("Button1", Button1);
  b.On("FormShow", this, &TForm8::FormShow)
      .On("StringGrid1DrawCell", this, &TForm8::StringGrid1DrawCell)
      .On("Button1Click", this, &TForm8::Button1Click);
  LoadLayout("TForm8", b);
  // Called only after LoadLayout, because it writes through StringGrid1, which is null until the
  // layout binds it.
  FormCreate(this);
}

void TForm8::CreateParams(TCreateParams& Params) {
  TViewerWindow::CreateParams(Params);
  Params.ExStyle |= WS_EX_APPWINDOW;
}

void TForm8::FormCreate(TObject*) {
  const int widths[3] = {35, 82, 445};
  for (int c = 0; c < 3; ++c) {
    StringGrid1->SetColWidths(c, widths[c]);
    StringGrid1->SetCells(c, 0, TEventList::Headers[c]);
  }
  if (Main) ShowEvents(Main->LoadedLog().Events);
}

void TForm8::FormShow(TObject*) {
  // the client area is fixed; the frame around it is whatever the window's frame is
  SetClientWidth(585);
  SetClientHeight(506);
  CentreOnWorkArea(*this);
}

void TForm8::ShowEvents(const TEventList& List) {
  const auto& rows = List.Rows();
  // the header, the rows, and the empty row that always ends the grid
  StringGrid1->SetRowCount(int(rows.size()) + 2);
  for (size_t i = 0; i < rows.size(); ++i) {
    const int r = int(i) + 1;
    StringGrid1->SetCells(0, r, rows[i].Number);
    StringGrid1->SetCells(1, r, rows[i].Time);
    StringGrid1->SetCells(2, r, rows[i].Description);
  }
  // A shorter list leaves old text here: going from five events to three, row 4 still holds the
  // fourth event.
  for (int c = 0; c < 3; ++c) StringGrid1->SetCells(c, int(rows.size()) + 1, "");
}

void TForm8::StringGrid1DrawCell(TObject*, int ACol, int ARow, TRect Rect, TGridDrawState) {
  TCanvas* canvas = StringGrid1->Canvas();
  canvas->FillRect(Rect);
  const std::string text = StringGrid1->Cells(ACol, ARow);
  RECT r{Rect.Left, Rect.Top, Rect.Right - 2, Rect.Bottom};
  // Only descriptions below the header are left-aligned; headers, numbers and times are centred.
  const UINT align = (ACol == 2 && ARow > 0) ? DT_LEFT : DT_CENTER;
  HDC dc = canvas->Handle();
  SetBkMode(dc, TRANSPARENT);
  DrawTextA(dc, text.c_str(), int(text.size()), &r, DT_SINGLELINE | DT_VCENTER | align);
}

void TForm8::Button1Click(TObject*) { Close(); }
