#pragma once
// TForm8, "Просмотр событий": the flight events of the loaded log in a grid of three columns
// (number, time, description) with a header row and always one empty row at the end.
#include "classlib/grids.h"
#include "skin/controls/button.h"
#include "viewer/event_list.h"
#include "viewer/viewer_windows.h"

class TForm8 : public TViewerWindow {
 public:
  explicit TForm8(TComponent* AOwner, TViewerHost* MainWindow = nullptr);

  TStringGrid* StringGrid1 = nullptr;
  skin::TkButton* Button1 = nullptr;  // "Закрыть"

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void StringGrid1DrawCell(TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState State);
  void Button1Click(TObject* Sender);

  // Puts the rows of List into the grid (the loader calls it after every load).
  void ShowEvents(const TEventList& List);

 protected:
  // its own taskbar button
  void CreateParams(TCreateParams& Params) override;
};
