#include "report/preview_window.h"

#include "classlib/streaming.h"
#include "classlib/sysutils.h"
#include "report/bands.h"
#include "report/export_filter.h"
#include "report/preview_dialogs.h"
#include "report/registries.h"
#include "report/report.h"
#include "report/report_windows.h"
#include "report/resources.h"
#include "report/utils.h"

namespace {

constexpr UINT WM_UPDATEZOOM = WM_USER + 1;
// The zoom box's percentages; its lines 6 and 7 are the two page modes. (The owner-drawn box
// does not give its lines' texts back.)
constexpr const char* kZoomLines[] = {"25%", "50%", "75%", "100%", "150%", "200%"};
constexpr int kZoomLineCount = 6;

// A tool-bar gap that carries a control which is no tool button (a panel, the close button):
// the native bar keeps the gap as wide as its guest, and the guest sits on the gap.
class TToolBarSlot : public TToolButton {
public:
  TToolBarSlot(TComponent* AOwner, TControl* AGuest) : TToolButton(AOwner), Guest(AGuest) {
    SetStyle(tbsSeparator);
    SetWidth(AGuest->Width());
  }
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override {
    TToolButton::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (Guest) Guest->SetBounds(ALeft, ATop + (AHeight - Guest->Height()) / 2, Guest->Width(), Guest->Height());
  }
  TControl* Guest;
};

std::string Id(int N) { return LookupById(N); }

}  // namespace

TrptPreviewForm::TrptPreviewForm(TComponent* AOwner) : TForm(AOwner) {
  RegisterReportLayouts();
  RegisterReportControls();
  TLayoutBindings b;
  b.Field("ToolBar", ToolBar).Field("OpenB", OpenB).Field("SaveB", SaveB).Field("PrintB", PrintB)
      .Field("ExportB", ExportB).Field("FindB", FindB).Field("PageSettingsB", PageSettingsB).Field("Sep3", Sep3)
      .Field("ZoomCB", ZoomCB).Field("Sep1", Sep1).Field("Sep2", Sep2).Field("FirstB", FirstB)
      .Field("PriorB", PriorB).Field("Sep4", Sep4).Field("PageE", PageE).Field("NextB", NextB)
      .Field("LastB", LastB).Field("StatusBar", StatusBar).Field("ZoomMinusB", ZoomMinusB).Field("Sep5", Sep5)
      .Field("ZoomPlusB", ZoomPlusB).Field("DesignerB", DesignerB).Field("frTBPanel1", frTBPanel1)
      .Field("CancelB", CancelB).Field("ExportPopup", ExportPopup).Field("HiddenMenu", HiddenMenu)
      .Field("Showtemplate1", Showtemplate1).Field("RightMenu", RightMenu).Field("FullScreenBtn", FullScreenBtn)
      .Field("EmailB", EmailB).Field("PdfB", PdfB).Field("OutlineB", OutlineB).Field("ThumbB", ThumbB)
      .Field("N1", N1).Field("ExpandMI", ExpandMI).Field("CollapseMI", CollapseMI);
  b.On("FormCreate", this, &TrptPreviewForm::FormCreate)
      .On("FormKeyDown", this, &TrptPreviewForm::FormKeyDown)
      .On("FormResize", this, &TrptPreviewForm::FormResize)
      .On("FormCloseQuery", this, &TrptPreviewForm::FormCloseQuery)
      .On("FormClose", this, &TrptPreviewForm::FormClose)
      .On("FormMouseWheel", this, &TrptPreviewForm::FormMouseWheel)
      .On("PrintBClick", this, &TrptPreviewForm::PrintBClick)
      .On("OpenBClick", this, &TrptPreviewForm::OpenBClick)
      .On("SaveBClick", this, &TrptPreviewForm::SaveBClick)
      .On("PdfBClick", this, &TrptPreviewForm::PdfBClick)
      .On("EmailBClick", this, &TrptPreviewForm::EmailBClick)
      .On("FindBClick", this, &TrptPreviewForm::FindBClick)
      .On("ZoomPlusBClick", this, &TrptPreviewForm::ZoomPlusBClick)
      .On("ZoomMinusBClick", this, &TrptPreviewForm::ZoomMinusBClick)
      .On("ZoomCBClick", this, &TrptPreviewForm::ZoomCBClick)
      .On("ZoomCBKeyPress", this, &TrptPreviewForm::ZoomCBKeyPress)
      .On("FullScreenBtnClick", this, &TrptPreviewForm::FullScreenBtnClick)
      .On("OutlineBClick", this, &TrptPreviewForm::OutlineBClick)
      .On("ThumbBClick", this, &TrptPreviewForm::ThumbBClick)
      .On("PageSettingsBClick", this, &TrptPreviewForm::PageSettingsBClick)
      .On("DesignerBClick", this, &TrptPreviewForm::DesignerBClick)
      .On("DesignerBMouseUp", this, &TrptPreviewForm::DesignerBMouseUp)
      .On("FirstBClick", this, &TrptPreviewForm::FirstBClick)
      .On("PriorBClick", this, &TrptPreviewForm::PriorBClick)
      .On("PageEKeyPress", this, &TrptPreviewForm::PageEKeyPress)
      .On("NextBClick", this, &TrptPreviewForm::NextBClick)
      .On("LastBClick", this, &TrptPreviewForm::LastBClick)
      .On("CancelBClick", this, &TrptPreviewForm::CancelBClick)
      .On("Showtemplate1Click", this, &TrptPreviewForm::Showtemplate1Click)
      .On("CollapseMIClick", this, &TrptPreviewForm::CollapseMIClick)
      .On("ExpandMIClick", this, &TrptPreviewForm::ExpandMIClick);
  LoadLayout("TrptPreviewForm", b);
  HandleNeeded();  // the client size counts the frame only once the window exists
  SetClientWidth(803);
  SetClientHeight(584);
}

TrptPreviewForm::~TrptPreviewForm() {
  for (auto& [Guest, Slot] : FSlots) static_cast<TToolBarSlot*>(Slot)->Guest = nullptr;
  // The report forgets the window and its control before they go.
  if (TrptReport* R = Report()) {
    if (R->Preview() == FPreview) R->SetPreview(nullptr);
    if (R->PreviewWindow == this) R->PreviewWindow = nullptr;
  }
}

TrptReport* TrptPreviewForm::Report() const { return FPreview ? FPreview->Report : nullptr; }

void TrptPreviewForm::FormCreate(TObject*) {
  SetCaption(Id(100));
  struct Text {
    TControl* Button;
    int Caption, Hint;
  } Texts[] = {{PrintB, 101, 102},       {OpenB, 103, 104},     {SaveB, 105, 106},       {ExportB, 107, 108},
               {FindB, 109, 110},        {PageSettingsB, 120, 121}, {DesignerB, 132, 133}, {FirstB, 134, 135},
               {PriorB, 136, 137},       {NextB, 138, 139},     {LastB, 140, 141},       {ZoomPlusB, 124, 125},
               {ZoomMinusB, 126, 127},   {OutlineB, 128, 129},  {ThumbB, 130, 131}};
  for (const Text& T : Texts) {
    T.Button->SetCaption(Id(T.Caption));
    T.Button->SetHint(Id(T.Hint));
  }
  ZoomCB->SetHint(Id(119));
  CancelB->SetCaption(ReportResources()->Lookup("clClose"));
  PageE->SetHint(Id(142));
  FullScreenBtn->SetHint(Id(150));
  PdfB->SetHint(Id(151));
  EmailB->SetHint(Id(152));
  ExpandMI->SetCaption(Id(600));
  CollapseMI->SetCaption(Id(601));

  for (const char* Item : kZoomLines) ZoomCB->Items()->Add(Item);
  ZoomCB->Items()->Add(ReportResources()->Lookup("zmPageWidth"));
  ZoomCB->Items()->Add(ReportResources()->Lookup("zmWholePage"));
  ToolBar->SetImages(ReportResources()->PreviewToolbarImages());

  FPreview = new TrptPreview(this);
  FPreview->SetParent(this);
  FPreview->SetAlign(alClient);
  FPreview->SetBorderStyle(TBorderStyle::bsNone);
  FPreview->OnPageChanged = [this](TrptPreview* Sender, int32_t PageNo) { PageChanged(Sender, PageNo); };
  FPreview->OnDblClick = [this](TObject*) {
    if (FFullScreen) ToggleFullScreen();
  };
  SetActiveControl(FPreview);

  SetWindowStyles();
  for (int W : {200, 50, 50}) StatusBar->AddPanel()->SetWidth(W);
  if (Screen && Screen->PixelsPerInch > 96) StatusBar->SetHeight(24);

  // The panels and the close button take gaps of the native bar, in the bar's order.
  int Index = 0;
  for (TControl* C : std::vector<TControl*>(ToolBar->ControlList())) {
    if (dynamic_cast<TToolButton*>(C)) {
      ++Index;
      continue;
    }
    auto* Slot = new TToolBarSlot(this, C);
    Slot->SetParent(ToolBar);
    Slot->SetIndex(Index++);
    FSlots[C] = Slot;
  }
  PlaceToolBarGuests();
}

void TrptPreviewForm::SetWindowStyles() {
  SetWindowLongA(PageE->Handle(), GWL_STYLE, GetWindowLongA(PageE->Handle(), GWL_STYLE) | ES_NUMBER);
  // the bar paints round the controls that sit on its gaps
  SetWindowLongA(ToolBar->Handle(), GWL_STYLE, GetWindowLongA(ToolBar->Handle(), GWL_STYLE) | WS_CLIPCHILDREN);
}

void TrptPreviewForm::PlaceToolBarGuests() {
  for (auto& [Guest, Slot] : FSlots) Slot->SetBounds(Slot->Left(), Slot->Top(), Slot->Width(), Slot->Height());
  ToolBar->Invalidate();  // the buttons after a shown or hidden one moved
}

bool TrptPreviewForm::ItemVisible(TControl* Item) const { return Item->Visible(); }

TMenuItem* TrptPreviewForm::MenuItemOf(TToolButton* Button) const {
  auto It = FMenuItems.find(Button);
  return It == FMenuItems.end() ? nullptr : It->second;
}

void TrptPreviewForm::SetItemVisible(TControl* Item, bool Visible) {
  Item->SetVisible(Visible);
  auto It = FSlots.find(Item);
  if (It != FSlots.end()) It->second->SetVisible(Visible);
  PlaceToolBarGuests();
}

void TrptPreviewForm::InitFromReport() {
  TrptReport* R = Report();
  if (!R) return;
  FPreview->InitFromReport();
  TrptPreviewOptions* O = R->PreviewOptions();
  const TrptPreviewButtons B = O->Buttons;
  if (O->Maximized) SetWindowState(TWindowState::wsMaximized);
  // a child of the main window's MDI client; without an MDI main window the window cannot be
  // made, which the class library says at once
  if (O->MDIChild) {
    SetFormStyle(TFormStyle::fsMDIChild);
    // the windows are made again inside the client, and their styles of our own with them
    SetWindowStyles();
  }
  FPreview->SetZoom(O->Zoom);
  FPreview->SetZoomMode(O->ZoomMode);
  FPreview->Workspace()->RightToLeft = O->RTLPreview;
  DesignerB->SetEnabled(O->AllowEdit);

  SetItemVisible(PrintB, B.Contains(pbPrint));
  SetItemVisible(OpenB, B.Contains(pbLoad));
  SetItemVisible(SaveB, B.Contains(pbSave));
  SetItemVisible(ExportB, B.Contains(pbExport));
  SetItemVisible(FindB, B.Contains(pbFind));
  SetItemVisible(PdfB, false);
  SetItemVisible(EmailB, false);
  const bool Zoom = B.Contains(pbZoom);
  for (TControl* C : {static_cast<TControl*>(ZoomPlusB), static_cast<TControl*>(ZoomMinusB),
                      static_cast<TControl*>(Sep3)})
    SetItemVisible(C, Zoom);
  SetItemVisible(FullScreenBtn, Zoom && !B.Contains(pbNoFullScreen));
  if (!Zoom) SetItemVisible(Sep1, false);
  SetItemVisible(OutlineB, B.Contains(pbOutline));
  SetItemVisible(ThumbB, B.Contains(pbOutline));
  SetItemVisible(PageSettingsB, B.Contains(pbPageSetup));
  SetItemVisible(DesignerB, B.Contains(pbEdit));
  if (!PageSettingsB->Visible() && !DesignerB->Visible()) SetItemVisible(Sep2, false);
  const bool Navigator = B.Contains(pbNavigator);
  for (TControl* C : {static_cast<TControl*>(FirstB), static_cast<TControl*>(PriorB),
                      static_cast<TControl*>(NextB), static_cast<TControl*>(LastB), static_cast<TControl*>(Sep4)})
    SetItemVisible(C, Navigator);
  if (!Navigator) SetItemVisible(Sep5, false);
  SetItemVisible(CancelB, !B.Contains(pbNoClose));
  ToolBar->SetShowCaptions(O->ShowCaptions);

  // The export menu: one item per registered filter.
  ExportPopup->Items()->Clear();
  FPdfFilter = FEmailFilter = nullptr;
  TrptExportFilterCollection* Filters = ExportFilterRegistry();
  if (Filters->Count() == 0) SetItemVisible(ExportB, false);
  for (int i = 0; i < Filters->Count(); ++i) {
    TObject* Filter = Filters->Items(i)->Filter;
    if (!Filter) continue;
    auto* Item = new TMenuItem(this);
    Item->SetCaption(std::string(Filter->ClassName()) + "...");
    Item->Tag = i;
    Item->OnClick = [this, Filter](TObject*) { ExportThrough(Filter); };
    ExportPopup->Items()->Add(Item);
    if (SameText(Filter->ClassName(), "TrptPDFExport")) {
      FPdfFilter = Filter;
      if (B.Contains(pbExportQuick)) SetItemVisible(PdfB, true);
    }
    if (!B.Contains(pbNoEmail) && SameText(Filter->ClassName(), "TrptMailExport")) {
      FEmailFilter = Filter;
      if (B.Contains(pbExportQuick)) SetItemVisible(EmailB, true);
    }
  }
  if (B.Contains(pbNoEmail)) SetItemVisible(EmailB, false);

  if (!R->ReportOptions()->Name.empty()) SetCaption(R->ReportOptions()->Name);
  if (UseRightToLeftAlignment()) FlipChildren(true);
  BuildRightMenu();
  UpdateControls();
  SetPopupMenu(RightMenu);
}

void TrptPreviewForm::BuildRightMenu() {
  RightMenu->SetImages(ToolBar->Images());
  for (auto& [Button, Item] : FMenuItems) delete Item;
  FMenuItems.clear();
  int Separators = 0;
  for (int i = 0; i < ToolBar->ButtonCount(); ++i) {
    TToolButton* Button = ToolBar->Buttons(i);
    if (dynamic_cast<TToolBarSlot*>(Button)) continue;
    if (Button->IsSeparator()) {
      if (++Separators == 2) break;
      auto* Line = new TMenuItem(this);
      Line->SetCaption("-");
      RightMenu->Items()->Add(Line);
      FMenuItems[Button] = Line;
      continue;
    }
    if (Button->Style() == tbsCheck || !Button->Visible() || Button->Hint().empty()) continue;
    auto* Item = new TMenuItem(this);
    Item->SetCaption(Button->Hint());
    Item->OnClick = Button->OnClick;
    Item->ImageIndex = Button->ImageIndex();
    if (TPopupMenu* Drop = Button->DropdownMenu())
      for (int k = 0; k < Drop->Items()->Count(); ++k) {
        TMenuItem* From = Drop->Items()->Items(k);
        auto* Copy = new TMenuItem(this);
        Copy->SetCaption(From->Caption());
        Copy->Tag = From->Tag;
        Copy->OnClick = From->OnClick;
        Item->Add(Copy);
      }
    RightMenu->Items()->Add(Item);
    FMenuItems[Button] = Item;
  }
}

void TrptPreviewForm::SetButtonState(TToolButton* Button, bool Enabled) {
  Button->SetDown(false);
  Button->SetEnabled(Enabled);
  if (TMenuItem* Item = MenuItemOf(Button)) Item->SetEnabled(Enabled);
}

void TrptPreviewForm::UpdateControls() {
  if (!FPreview) return;
  TrptReport* R = Report();
  const bool Running = FPreview->Running();
  const bool E = !Running && FPreview->PageCount() > 0;
  for (TToolButton* Button : {PrintB, OpenB, SaveB, ExportB, PdfB, EmailB, FindB, PageSettingsB})
    SetButtonState(Button, E);
  SetButtonState(DesignerB, !Running && R && R->PreviewOptions()->AllowEdit);
  bool DrillDown = false;
  if (R)
    for (TrptComponent* C : R->AllObjects())
      if (auto* G = dynamic_cast<TrptGroupHeader*>(C); G && G->DrillDown) DrillDown = true;
  for (TMenuItem* Item : {ExpandMI, CollapseMI, N1}) Item->SetVisible(!Running && DrillDown);
}

void TrptPreviewForm::UpdateZoom() {
  if (FPreview) ZoomCB->SetText(std::to_string(Round(FPreview->Zoom() * 100)) + "%");
}

void TrptPreviewForm::SetCloseCaption(const std::string& Caption) { CancelB->SetCaption(Caption); }

void TrptPreviewForm::ClearProgressText() { StatusBar->Panels(1)->SetText(""); }

void TrptPreviewForm::SetOutlineDown(bool Down) { OutlineB->SetDown(Down); }

void TrptPreviewForm::SetThumbnailDown(bool Down) { ThumbB->SetDown(Down); }

void TrptPreviewForm::SetMessageText(const std::string& Text, bool IsHint) {
  if (!IsHint) {
    StatusBar->Panels(1)->SetText(Text);
  } else if (!Text.empty() || !StatusBar->Panels(2)->Text().empty()) {
    StatusBar->Panels(2)->SetText(Text);
  }
  if (Application) Application->ProcessMessages();
}

void TrptPreviewForm::PageChanged(TrptPreview*, int32_t PageNo) {
  TrptReport* R = Report();
  const int Count = FPreview->PageCount();
  std::string Text;
  if (R && R->PreviewPages && R->Engine && !R->Engine->FinalPass && FPreview->Running())
    Text = ReportResources()->Lookup("clFirstPass") + " " + std::to_string(Count);
  else
    Text = Format(ReportResources()->Lookup("clPageOf"), {PageNo, Count});
  StatusBar->Panels(0)->SetText(Text);
  PageE->SetText(std::to_string(PageNo));
}

void TrptPreviewForm::ToggleFullScreen() {
  FFullScreen = !FFullScreen;
  if (FFullScreen) {
    StatusBar->SetVisible(false);
    ToolBar->SetVisible(false);
    FSavedBorderStyle = BorderStyle();
    FSavedWindowState = WindowState();
    SetBorderStyle(TBorderStyle::bsNone);
    SetWindowState(TWindowState::wsMaximized);
  } else {
    SetBorderStyle(FSavedBorderStyle);
    SetWindowState(FSavedWindowState);
    ToolBar->SetVisible(true);
    StatusBar->SetVisible(true);
  }
}

// ---- commands

void TrptPreviewForm::PrintBClick(TObject*) {
  FPreview->Print();
  SetEnabled(true);
}

void TrptPreviewForm::OpenBClick(TObject*) {
  FPreview->LoadFromFile();
  TrptReport* R = Report();
  SetCaption(R && !R->ReportOptions()->Name.empty() ? R->ReportOptions()->Name : Id(100));
}

void TrptPreviewForm::SaveBClick(TObject*) { FPreview->SaveToFile(); }

void TrptPreviewForm::ExportThrough(TObject* Filter) {
  if (Filter) FPreview->Export(Filter);
  SetEnabled(true);
}

void TrptPreviewForm::PdfBClick(TObject*) { ExportThrough(FPdfFilter); }
void TrptPreviewForm::EmailBClick(TObject*) { ExportThrough(FEmailFilter); }
void TrptPreviewForm::FindBClick(TObject*) { FPreview->Find(); }
void TrptPreviewForm::PageSettingsBClick(TObject*) { FPreview->PageSetup(); }
void TrptPreviewForm::DesignerBClick(TObject*) { FPreview->EditPage(); }
void TrptPreviewForm::FirstBClick(TObject*) { FPreview->FirstPage(); }
void TrptPreviewForm::PriorBClick(TObject*) { FPreview->PriorPage(); }
void TrptPreviewForm::NextBClick(TObject*) { FPreview->NextPage(); }
void TrptPreviewForm::LastBClick(TObject*) { FPreview->LastPage(); }
void TrptPreviewForm::ZoomPlusBClick(TObject*) { FPreview->SetZoom(FPreview->Zoom() + 0.25L); }
void TrptPreviewForm::ZoomMinusBClick(TObject*) { FPreview->SetZoom(FPreview->Zoom() - 0.25L); }
void TrptPreviewForm::OutlineBClick(TObject*) { FPreview->SetOutlineVisible(OutlineB->Down()); }
void TrptPreviewForm::ThumbBClick(TObject*) { FPreview->SetThumbnailVisible(ThumbB->Down()); }
void TrptPreviewForm::Showtemplate1Click(TObject*) { FPreview->EditTemplate(); }
void TrptPreviewForm::FullScreenBtnClick(TObject*) { ToggleFullScreen(); }

void TrptPreviewForm::ZoomCBClick(TObject*) {
  // A chosen line: its own text (the edit may not show it yet), or one of the two page modes.
  const int Item = ZoomCB->ItemIndex();
  ApplyZoom(Item >= 0 && Item < kZoomLineCount ? std::string(kZoomLines[Item]) : ZoomCB->Text(), Item);
}

void TrptPreviewForm::ZoomCBKeyPress(TObject*, char32_t& Key) {
  if (Key != U'\r') return;
  Key = 0;
  // Typed text counts as typed, whatever line was chosen before.
  const std::string Text = ZoomCB->Text();
  int Item = -1;
  if (Text == ReportResources()->Lookup("zmPageWidth")) Item = 6;
  if (Text == ReportResources()->Lookup("zmWholePage")) Item = 7;
  ApplyZoom(Text, Item);
}

void TrptPreviewForm::ApplyZoom(const std::string& Chosen, int Item) {
  if (FPreview->CanFocus()) FPreview->SetFocus();
  if (Item == 6) {
    FPreview->SetZoomMode(zmPageWidth);
  } else if (Item == 7) {
    FPreview->SetZoomMode(zmWholePage);
  } else {
    std::string Text = Chosen;
    if (size_t P = Text.find('%'); P != std::string::npos) Text[P] = ' ';
    std::string Digits;
    for (char C : Text)
      if (C != ' ') Digits += C;
    // A text that is no number leaves the zoom as it is; the box shows it again below.
    if (!Digits.empty()) {
      try {
        FPreview->SetZoom(TextToFloat(Digits) / 100);
      } catch (const EConvertError&) {
      }
    }
  }
  if (HandleAllocated()) PostMessageA(Handle(), WM_UPDATEZOOM, 0, 0);
}

void TrptPreviewForm::GoToTypedPage() {
  int32_t Page = 0;
  // An empty box is no page: the box shows the current page again.
  if (TryStrToInt(Trim(PageE->Text()), Page)) FPreview->SetPageNo(Page);
  else PageE->SetText(std::to_string(FPreview->PageNo()));
  if (FPreview->CanFocus()) FPreview->SetFocus();
}

void TrptPreviewForm::PageEKeyPress(TObject*, char32_t& Key) {
  if (Key != U'\r') return;
  Key = 0;
  GoToTypedPage();
}

void TrptPreviewForm::CancelBClick(TObject*) {
  if (FPreview->Running()) FPreview->CancelIfRunning();
  else Close();
}

void TrptPreviewForm::DesignerBMouseUp(TObject*, TMouseButton Button, TShiftState, int, int) {
  if (Button != TMouseButton::mbRight) return;
  TPoint P = DesignerB->ClientToScreen(TPoint(0, 0));
  HiddenMenu->Popup(P.X, P.Y);
}

void TrptPreviewForm::SetDrillDown(bool Expanded) {
  TrptReport* R = Report();
  if (!R) return;
  FPreview->Lock();
  for (TrptComponent* C : R->AllObjects())
    if (auto* G = dynamic_cast<TrptGroupHeader*>(C); G && G->DrillDown) G->ExpandDrillDown = Expanded;
  R->ToggledGroups.Clear();
  FPreview->RefreshReport();
  if (!Expanded) FPreview->SetPosition(1, 0);
}

void TrptPreviewForm::CollapseMIClick(TObject*) { SetDrillDown(false); }
void TrptPreviewForm::ExpandMIClick(TObject*) { SetDrillDown(true); }

void TrptPreviewForm::FormKeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_ESCAPE) {
    CancelBClick(this);
  } else if (Key == VK_F11) {
    ToggleFullScreen();
  } else if (Key == VK_F1) {
    ReportResources()->ShowHelp(this);
  }
}

void TrptPreviewForm::FormMouseWheel(TObject*, TShiftState Shift, int WheelDelta, TPoint, bool& Handled) {
  FPreview->MouseWheelScroll(WheelDelta, false, Shift.Contains(ssCtrl));
  Handled = true;
}

void TrptPreviewForm::FormResize(TObject*) {
  if (StatusBar->PanelCount() < 3) return;
  const int W = int(Round((ClientWidth() - StatusBar->Panels(0)->Width()) / 2.0L));
  StatusBar->Panels(1)->SetWidth(W);
  StatusBar->Panels(2)->SetWidth(W);
}

void TrptPreviewForm::FormCloseQuery(TObject*, bool& CanClose) { CanClose = !FPreview->Running(); }

void TrptPreviewForm::FormClose(TObject*, TCloseAction& Action) {
  if (FreeOnClose) Action = TCloseAction::caFree;
  if (TrptReport* R = Report(); R && R->OnClosePreview) R->OnClosePreview(R);
}

void TrptPreviewForm::WndProc(TMessage& Message) {
  if (Message.Msg == WM_UPDATEZOOM) {
    UpdateZoom();
    return;
  }
  if (Message.Msg == WM_ACTIVATEAPP && Application && Application->MainForm() &&
      IsIconic(Application->MainForm()->Handle())) {
    ShowWindow(Application->MainForm()->Handle(), SW_RESTORE);
    SetActiveWindow(Handle());
  }
  if (Message.Msg == WM_SYSCOMMAND && (Message.WParam & 0xFFF0) == 0xF020) {
    TrptReport* R = Report();
    if (R && !R->PreviewOptions()->MDIChild && R->PreviewOptions()->Modal && Application &&
        Application->MainForm()) {
      // The whole program goes to the task bar, not only this window.
      ShowWindow(Application->MainForm()->Handle(), 6);
      return;
    }
  }
  TForm::WndProc(Message);
}

// ---- hooks

void InstallPreviewWindow() {
  TrptWindowHooks& H = ReportWindowHooks();
  H.CreatePreviewWindow = [](TrptReport* Report, TrptCustomPreview*& Control) -> TCustomForm* {
    auto* Form = new TrptPreviewForm(Application);
    try {
      Report->SetPreview(Form->Preview());
      Report->PreviewWindow = Form;
      Form->InitFromReport();
      if (Report->PreviewOptions()->Maximized) Form->SetPosition(TPosition::poDesigned);
      if (!Report->PreviewOptions()->Modal) {
        Form->FreeOnClose = true;
        if (!Report->PreviewOptions()->MDIChild)
          SetWindowLongA(Form->Handle(), GWL_EXSTYLE, GetWindowLongA(Form->Handle(), GWL_EXSTYLE) | WS_EX_APPWINDOW);
      }
    } catch (...) {
      delete Form;  // which unbinds the report
      throw;
    }
    Control = Form->Preview();
    return Form;
  };
  H.SetPreviewMessage = [](TCustomForm* Window, const std::string& Text, bool IsHint) {
    if (auto* Form = dynamic_cast<TrptPreviewForm*>(Window)) Form->SetMessageText(Text, IsHint);
  };
  TrptPreviewDialogHooks& D = PreviewDialogHooks();
  D.RunSearchDialog = [](TrptSearchRequest& Request) {
    TrptSearchDialog Dialog(Application);
    if (Dialog.ShowModal() != mrOk) return false;
    Request.Text = Dialog.TextE->Text();
    Request.CaseSensitive = Dialog.CaseCB->Checked();
    Request.FromTop = Dialog.TopCB->Checked();
    return true;
  };
  D.RunPageSettings = [](TrptReportPage* Page, TrptReport* Report, bool& ApplyToAll) {
    TrptPageSettingsForm Dialog(Application);
    Dialog.Page = Page;
    Dialog.Report = Report;
    bool Ok = Dialog.ShowModal() == mrOk;
    ApplyToAll = Dialog.ApplyToAll();
    return Ok;
  };
}
