// Multiple-document forms in the provider: the MDI support object of an fsMDIForm form, the
// MDIAREA picture under its client, the maximised child's buttons in the main form's menu line,
// and the MDI children's bookkeeping (activation, system commands, painting behind a maximised
// sibling).
#include <algorithm>

#include "platform/user/mdi.h"
#include "skin/core/skin_data.h"
#include "skin/core/skin_paint.h"
#include "skin/core/suite_message.h"
#include "skin/core/suite_utils.h"
#include "skin/forms/dialog_hook.h"
#include "skin/forms/skinable_menus.h"
#include "skin/provider/skin_provider.h"

namespace skin {

namespace {
// The code of the MDI child button pressed in the main form's menu line (one press at a time).
int MdiPressedButtonCode = 0;

constexpr int kMdiCloseCode = 101, kMdiRestoreCode = 102, kMdiMinimizeCode = 103;

bool IsMdiButtonCode(int Code) { return Code >= kMdiCloseCode && Code <= kMdiMinimizeCode; }

TCustomForm* ActiveChildOf(TCustomForm* Main) {
  return Main && Main->FormStyle() == TFormStyle::fsMDIForm ? Main->ActiveMDIChild() : nullptr;
}

bool ChildMaximized(TCustomForm* Child) {
  return Child && Child->HandleAllocated() && IsZoomed(Child->Handle());
}

// Begins an update of a provider's skin data and ends it on every way out, so the main form's
// painting is never left suspended by a child's system command.
class TkMdiMainUpdateScope {
public:
  explicit TkMdiMainUpdateScope(TkCommonData* Data) : FData(Data) {
    if (FData) FData->BeginSkinUpdate();
  }
  ~TkMdiMainUpdateScope() {
    if (FData) FData->EndSkinUpdate(false);
  }
  TkMdiMainUpdateScope(const TkMdiMainUpdateScope&) = delete;
  TkMdiMainUpdateScope& operator=(const TkMdiMainUpdateScope&) = delete;

private:
  TkCommonData* FData;
};
}  // namespace

TForm*& MdiIconsWindow() {
  static TForm* window = nullptr;
  return window;
}

TkSkinProvider*& ActiveMdiChildProvider() {
  static TkSkinProvider* provider = nullptr;
  return provider;
}

TkSkinProvider* MainMdiProvider() { return dynamic_cast<TkSkinProvider*>(MDIParentProvider()); }

TColor TkSkinProvider::FormColor() { return OwnerForm ? OwnerForm->Color() : clBtnFace; }

void TkSkinProvider::RedrawNonClientNow() {
  if (!OwnerForm || !OwnerForm->HandleAllocated() || !IsWindowVisible(OwnerForm->Handle()) || !FDrawNonClientArea ||
      !SkinActive())
    return;
  // a maximised child's frame lies in the main form's menu line
  if (OwnerForm->FormStyle() == TFormStyle::fsMDIChild && IsZoomed(OwnerForm->Handle())) {
    if (TkSkinProvider* main = MainMdiProvider(); main && main != this) main->RedrawNonClientNow();
    return;
  }
  RepaintNonClient();
}

void TkSkinProvider::UpdateSystemMenuItems() {
  if (SkinnedSysMenu) SkinnedSysMenu->UpdateItems(false);
}

void TkSkinProvider::UpdateMdiHelper(bool Create) {
  if (!Create) {
    MdiSupport.reset();
    return;
  }
  if (!OwnerForm || OwnerForm->FormStyle() != TFormStyle::fsMDIForm || ComponentState().Contains(csDesigning)) return;
  // a support object whose client is no longer skinned is made anew
  if (MdiSupport && OwnerForm->ClientHandle() &&
      !SuiteFlag(SendMessageA(OwnerForm->ClientHandle(), SuiteMessage, SuiteWParam(scIsSkinned), 0)))
    MdiSupport.reset();
  if (MdiSupport) return;
  // the client is made with the form's window; the support follows when both are there
  if (!OwnerForm->HandleAllocated() || !OwnerForm->ClientHandle()) return;
  MDIParentProvider() = this;
  MdiSupport = std::make_unique<TkMDIForm>(this);
  MdiSupport->ConnectToClient();
}

bool TkSkinProvider::ShowsMdiChildButtons() {
  if (!OwnerForm || OwnerForm->FormStyle() != TFormStyle::fsMDIForm || !OwnerForm->Menu() || !OwnerForm->HandleAllocated())
    return false;
  TCustomForm* child = ActiveChildOf(OwnerForm);
  return ChildMaximized(child) && child->BorderIcons().Contains(TBorderIcon::biSystemMenu);
}

namespace {
// A menu line that reads right to left is laid out from its right end: what stands at the line's
// right end of a left-to-right line stands at its left end, in the mirror image.
bool MenuLineMirrored(const TkSkinProvider& P) {
  return P.OwnerForm && P.OwnerForm->Menu() && P.OwnerForm->Menu()->IsRightToLeft();
}
TRect MirroredInImage(const TRect& R, int ImageWidth) {
  return TRect(ImageWidth - R.Right, R.Top, ImageWidth - R.Left, R.Bottom);
}

// The masks and places of the three MDI child buttons at the right end of the menu line (the left
// end of a right-to-left line).
void LayoutMdiChildButtons(TkSkinProvider& P) {
  TkSkinManager* M = P.SkinManager();
  const int gi = M ? M->FindSectionIndex(GlobalInfo) : -1;
  auto mask = [&](const char* Name) { return gi >= 0 ? M->FindMaskInherited(gi, GlobalInfo, Name) : -1; };
  P.MdiButtonClose.HitCode = kMdiCloseCode;
  P.MdiButtonRestore.HitCode = kMdiRestoreCode;
  P.MdiButtonMin.HitCode = kMdiMinimizeCode;
  P.MdiButtonClose.ImageIndex = mask("SICONCLOSE");
  P.MdiButtonMin.ImageIndex = mask("SICONMIN");
  P.MdiButtonRestore.ImageIndex = mask("SICONNORM");
  if (P.MdiButtonRestore.ImageIndex < 0) P.MdiButtonRestore.ImageIndex = mask("BICONNORM");
  if (P.MdiButtonMin.ImageIndex < 0 || P.MdiButtonClose.ImageIndex < 0) {
    P.MdiButtonMin.ImageIndex = P.MinimizeBtn.ImageIndex;
    P.MdiButtonClose.ImageIndex = P.CloseBtn.ImageIndex;
  }
  int w = 16, h = 16;
  if (M && M->IsMaskIndexValid(P.MdiButtonClose.ImageIndex)) {
    const TkMaskData& m = M->ma()[size_t(P.MdiButtonClose.ImageIndex)];
    w = std::max(1, MaskImageWidth(m));
    h = std::max(1, MaskImageHeight(m));
  }
  const TkcFrameGeometry g = P.Geometry();
  const int menuH = P.MenuHeight();
  const int lines = std::max(1, P.GetMenuLineCount());
  const int y = g.Border + g.Caption + (menuH - h) / 2 + (lines - 1) * menuH;
  const int right = g.Width - g.Border;
  P.MdiButtonMin.Rect = TRect(right - 3 * w - 3, y, right - 2 * w - 3, y + h);
  P.MdiButtonRestore.Rect = TRect(right - 2 * w - 2, y, right - w - 2, y + h);
  P.MdiButtonClose.Rect = TRect(right - w - 1, y, right - 1, y + h);
  if (MenuLineMirrored(P))
    for (TitleButtonRec* b : {&P.MdiButtonMin, &P.MdiButtonRestore, &P.MdiButtonClose})
      b->Rect = MirroredInImage(b->Rect, g.Width);
}
}  // namespace

namespace {
// Gives the three MDI child buttons their looks (1 hot, 2 pressed, 0 otherwise) and puts the
// buttons whose look changed on the window: the menu line is painted again under them.
void ShowMdiButtonLooks(TkSkinProvider& P, int HotCode, int PressedCode) {
  TitleButtonRec* buttons[] = {&P.MdiButtonClose, &P.MdiButtonRestore, &P.MdiButtonMin};
  const int codes[] = {kMdiCloseCode, kMdiRestoreCode, kMdiMinimizeCode};
  RECT united{};
  const bool shown = P.ShowsMdiChildButtons();
  if (shown) LayoutMdiChildButtons(P);
  for (size_t i = 0; i < 3; ++i) {
    const int state = codes[i] == PressedCode ? 2 : (codes[i] == HotCode && !PressedCode ? 1 : 0);
    if (buttons[i]->State == state) continue;
    buttons[i]->State = state;
    const RECT r = buttons[i]->Rect;
    UnionRect(&united, &united, &r);
  }
  const TRect changed(united);
  if (!shown || changed.IsEmpty() || !P.PrepareFormImage() || !P.SkinData->CacheBitmap) return;
  TkBitmap32& img = *P.SkinData->CacheBitmap;
  P.PaintMenuLine(img);
  const HWND h = P.OwnerForm->Handle();
  if (HDC dc = GetWindowDC(h)) {
    BlitToDc(dc, changed.Left, changed.Top, changed.Width(), changed.Height(), img, changed.Left, changed.Top);
    ReleaseDC(h, dc);
  }
}

int MdiButtonAtCursor(TkSkinProvider& P) {
  POINT cur;
  GetCursorPos(&cur);
  return P.MdiButtonHit(P.ScreenToFormImage(cur.x, cur.y));
}
}  // namespace

int TkSkinProvider::MdiButtonHit(TPoint P) {
  if (!ShowsMdiChildButtons()) return 0;
  LayoutMdiChildButtons(*this);
  if (MdiButtonClose.Rect.Contains(P)) return kMdiCloseCode;
  if (MdiButtonRestore.Rect.Contains(P)) return kMdiRestoreCode;
  if (MdiButtonMin.Rect.Contains(P)) return kMdiMinimizeCode;
  return 0;
}

void TkSkinProvider::PaintMdiButtons(TkBitmap32& Img) {
  if (!ShowsMdiChildButtons()) return;
  TkSkinManager* M = SkinManager();
  LayoutMdiChildButtons(*this);
  TkSkinProvider* child = ActiveMdiChildProvider();
  TCustomForm* childForm = ActiveChildOf(OwnerForm);
  if (child && child->OwnerForm != childForm) child = nullptr;
  const TkcSystemMenuRights rights = child ? child->SystemMenuRights() : TkcSystemMenuRights{};
  const bool allowMin = child ? rights.MinEnabled : childForm->BorderIcons().Contains(TBorderIcon::biMinimize);
  const bool allowRestore = child ? rights.RestoreEnabled : true;
  TkcCacheInfo bg = BuildCacheInfo(&Img, 0, 0);
  auto draw = [&](TitleButtonRec& B, bool Enabled) {
    if (!M->IsMaskIndexValid(B.ImageIndex)) return;
    const TkMaskData& mask = M->ma()[size_t(B.ImageIndex)];
    const bool dim = !Enabled && B.State == 0;
    DrawMaskGlyph(Img, B.Rect.Left, B.Rect.Top, mask, std::min<int>(B.State, mask.FrameCount - 1), bg, dim ? 0 : 1);
  };
  if (allowMin) draw(MdiButtonMin, IsActive);
  draw(MdiButtonRestore, IsActive && allowRestore);
  draw(MdiButtonClose, IsActive);
}

void TkSkinProvider::PaintMdiArea(TkBitmap32& Img) {
  if (!OwnerForm || OwnerForm->FormStyle() != TFormStyle::fsMDIForm || !OwnerForm->ClientHandle()) return;
  TkSkinManager* M = SkinManager();
  const int si = M ? M->FindSectionIndex("MDIAREA") : -1;
  if (si < 0) return;
  RECT c, f;
  GetWindowRect(OwnerForm->ClientHandle(), &c);
  GetWindowRect(OwnerForm->Handle(), &f);
  const TRect area(c.left - f.left, c.top - f.top, c.right - f.left, c.bottom - f.top);
  if (area.IsEmpty()) return;
  TkcCacheInfo self = BuildCacheInfo(&Img, 0, 0);
  PaintSectionItem(si, "MDIAREA", self, 0, area, TPoint(0, 0), Img, M);
}

void TkSkinProvider::RepaintMdiMainForm(bool Now) {
  TkSkinProvider* main = MainMdiProvider();
  if (!main || !main->OwnerForm || skin::Destroying(main->OwnerForm) || !main->OwnerForm->HandleAllocated()) return;
  main->MarkBackgroundChanged();
  main->ResetMenuLine();
  if (Now) main->RepaintNonClient();
  else SendMessageA(main->OwnerForm->Handle(), WM_NCPAINT, 0, 0);
}

bool TkSkinProvider::HiddenBehindMaximizedSibling() {
  if (!OwnerForm || OwnerForm->FormStyle() != TFormStyle::fsMDIChild || !Application) return false;
  TCustomForm* active = ActiveChildOf(Application->MainForm());
  return active && active != OwnerForm && ChildMaximized(active);
}

void TkSkinProvider::MdiChildSysCommand(TMessage& Message) {
  HWND h = OwnerForm->Handle();
  const WPARAM cmd = Message.WParam & 0xFFF0;
  TkSkinProvider* main = MainMdiProvider();
  bool wasMaximized = IsZoomed(h) && cmd != SC_MAXIMIZE;
  if (cmd == SC_RESTORE && IsIconic(h)) wasMaximized = true;
  TkMdiMainUpdateScope update(wasMaximized && main && main != this ? main->SkinData.get() : nullptr);
  switch (cmd) {
    case SC_KEYMENU: return;
    case SC_MAXIMIZE:
      ActiveMdiChildProvider() = this;
      PassOn(Message);
      break;
    case SC_RESTORE:
      PassOn(Message);
      if (IsWindow(h)) {
        MarkBackgroundChanged();
        RedrawWindow(h, nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
      }
      break;
    default: PassOn(Message); break;
  }
  if (IsWindow(h) && !skin::Destroying(OwnerForm)) {
    UpdateSystemMenuItems();
    if (cmd == SC_MINIMIZE) MarkBackgroundChanged();
  }
  if (main && main != this && main->MdiSupport) RepaintMdiMainForm(true);
}

// ---- the window menu's list of children ----

namespace {
// Tag bit of the window-list items the provider puts into the form's window menu.
constexpr intptr_t kWindowListTag = 0x200;

bool IsWindowListItem(const TMenuItem* Item) { return (Item->Tag & kWindowListTag) != 0; }

// Entries the window system put into a menu itself (its list of children and their separator)
// carry no item data; the class library's items carry theirs.
bool IsSystemMadeEntry(HMENU Menu, int Pos) {
  MENUITEMINFOA mii;
  mii.fMask = MIIM_DATA;
  return GetMenuItemInfoA(Menu, UINT(Pos), TRUE, &mii) && mii.dwItemData == 0;
}
}  // namespace

void TkSkinProvider::BuildWindowMenu(TMessage& Message) {
  if (HIWORD(Message.LParam) == 0) PopupMeasured = false;
  TMenuItem* windowMenu = OwnerForm->WindowMenu();
  if (windowMenu)
    for (int i = windowMenu->Count() - 1; i >= 0; --i)
      if (IsWindowListItem(windowMenu->Items(i))) delete windowMenu->Items(i);
  const int children = OwnerForm->FormStyle() == TFormStyle::fsMDIForm ? OwnerForm->MDIChildCount() : 0;
  // other popups keep the class library's preparation (their items' OnClick)
  if (!windowMenu || children == 0 || reinterpret_cast<HMENU>(Message.WParam) != windowMenu->Handle()) {
    PassOn(Message);
    return;
  }
  HMENU popup = windowMenu->Handle();
  for (int i = GetMenuItemCount(popup) - 1; i >= 0; --i)
    if (IsSystemMadeEntry(popup, i)) RemoveMenu(popup, UINT(i), MF_BYPOSITION);
  if (windowMenu->Count() == 0 || !windowMenu->Items(windowMenu->Count() - 1)->IsLine()) {
    auto* line = new TMenuItem(this);
    line->SetCaption("-");
    line->Tag = kWindowListTag;
    windowMenu->Add(line);
  }
  TCustomForm* active = OwnerForm->ActiveMDIChild();
  TkSkinManager* M = SkinManager();
  for (int i = 0; i < children; ++i) {
    TCustomForm* child = OwnerForm->MDIChildren(i);
    if (!child->Visible()) continue;
    auto* item = new TMenuItem(this);
    item->SetCaption(child->Caption());
    item->Tag = i | kWindowListTag;
    item->SetChecked(child == active);
    item->OnClick = [this](TObject* Sender) { WindowMenuItemClick(Sender); };
    if (M && M->SkinnedPopups()) SkinableMenusOf(M)->HookItem(item, true);
    windowMenu->Add(item);
  }
  Message.Result = 0;
}

void TkSkinProvider::WindowMenuItemClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item || !OwnerForm) return;
  const int index = int(item->Tag & ~kWindowListTag);
  if (index >= 0 && index < OwnerForm->MDIChildCount()) OwnerForm->MDIChildren(index)->BringToFront();
}

// ---- the icons window over the menu line's right end ----

TRect TkSkinProvider::TitleCornerRect() {
  const TkcFrameGeometry g = Geometry();
  const int top = g.Border + g.Caption;
  // no further down than the menu line: the client area below is not the image's to show
  const int height = std::max(0, std::min(GetSystemMetrics(SM_CYMENU) + 3, g.ClientTop - top));
  const int right = g.Width - g.Border;
  const TRect corner(right - 60, top, right, top + height);
  return MenuLineMirrored(*this) ? MirroredInImage(corner, g.Width) : corner;
}

void TkSkinProvider::CopyTitleCorner(TCustomForm* Form) {
  if (!Form || !PrepareFormImage() || !SkinData->CacheBitmap) return;
  TkBitmap32& img = *SkinData->CacheBitmap;
  if (MenuHeight() > 0) PaintMenuLine(img);
  const TRect r = TitleCornerRect();
  BlitToDc(Form->Canvas()->Handle(), 0, 0, r.Width(), r.Height(), img, r.Left, r.Top);
}

namespace {
void FreeMdiIconsWindow() {
  TForm* w = MdiIconsWindow();
  MdiIconsWindow() = nullptr;
  delete w;
}

void ShowMdiIconsWindow(TkSkinProvider& P) {
  if (MdiIconsWindow()) return;
  const HWND main = P.OwnerForm->Handle();
  auto* w = new TForm(Application);
  w->Tag = -98;  // never skinned itself
  w->SetName("kcMDIIcons");
  w->SetBorderStyle(TBorderStyle::bsNone);
  // the provider is looked up when painting: the window never outlives its meaning
  w->OnPaint = [main, w](TObject*) {
    const LRESULT answer = IsWindow(main) ? SendMessageA(main, SuiteMessage, SuiteWParam(scFindProvider), 0) : 0;
    if (auto* p = dynamic_cast<TkSkinProvider*>(reinterpret_cast<TkFormProviderLink*>(answer)))
      p->CopyTitleCorner(w);
  };
  // freed with the application before the menu loop ends, it leaves no stale reference
  w->OnDestroy = [w](TObject*) {
    if (MdiIconsWindow() == w) MdiIconsWindow() = nullptr;
  };
  MdiIconsWindow() = w;
  RECT f;
  GetWindowRect(main, &f);
  const TRect r = P.TitleCornerRect();
  w->SetBounds(f.left + r.Left, f.top + r.Top, r.Width(), r.Height());
  SetWindowPos(w->Handle(), HWND_TOP, f.left + r.Left, f.top + r.Top, r.Width(), r.Height(),
               SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER);
}
}  // namespace

void TkSkinProvider::MdiChildWindowGone(TMessage& Message) {
  PassOn(Message);
  // the main form's title and menu line lose what this child put there
  TkSkinProvider* main = MainMdiProvider();
  if (!main || main == this || !main->MdiSupport || !main->OwnerForm || skin::Destroying(main->OwnerForm) ||
      !main->SkinActive())
    return;
  main->RepaintNonClient();
  if (!ActiveChildOf(main->OwnerForm) && main->OwnerForm->ClientHandle())
    RedrawWindow(main->OwnerForm->ClientHandle(), nullptr, nullptr,
                 RDW_FRAME | RDW_UPDATENOW | RDW_ERASE | RDW_INTERNALPAINT | RDW_INVALIDATE);
}

bool TkSkinProvider::MdiMessage(TMessage& Message) {
  if (!OwnerForm || !OwnerForm->HandleAllocated()) return false;
  switch (OwnerForm->FormStyle()) {
    case TFormStyle::fsMDIChild: return MdiChildMessage(Message);
    case TFormStyle::fsMDIForm: return MdiFormMessage(Message);
    default: return false;
  }
}

// An MDI child's messages; true when the message was handled.
bool TkSkinProvider::MdiChildMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SYSCOMMAND: MdiChildSysCommand(Message); return true;
    case WM_MDIACTIVATE: OnMdiActivate(Message); return true;
    case WM_NCDESTROY: MdiChildWindowGone(Message); return true;
    case WM_SETTEXT: return OnMdiChildSetText(Message);
    case WM_SIZE: OnMdiChildSize(Message); return true;
    case WM_NCPAINT:
    case WM_ERASEBKGND: return AnswerIfHiddenBehindSibling(Message, 1);
    case WM_PRINT: return AnswerIfHiddenBehindSibling(Message, 0);
    case WM_PAINT: return OnMdiChildPaint();
    default: return false;
  }
}

// An MDI main form's messages; true when the message was handled.
bool TkSkinProvider::MdiFormMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCPAINT: OnMdiFormNcPaint(); return false;
    case WM_INITMENUPOPUP: return OnMdiFormInitMenuPopup(Message);
    case WM_ENTERMENULOOP: OnMdiFormEnterMenuLoop(Message); return true;
    case WM_EXITMENULOOP: OnMdiFormExitMenuLoop(Message); return true;
    case WM_NCMOUSEMOVE: OnMdiFormNcMouseMove(Message); return false;
    case WM_MOUSEMOVE: OnMdiFormMouseMove(); return false;
    case WM_NCMOUSELEAVE:
    case WM_MOUSELEAVE:
    case CM_MOUSELEAVE: if (!MdiPressedButtonCode) ShowMdiButtonLooks(*this, 0, 0); return false;
    case WM_CAPTURECHANGED: OnMdiFormCaptureChanged(Message); return false;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: return OnMdiFormButtonDown(Message);
    case WM_NCLBUTTONUP:
    case WM_LBUTTONUP: return OnMdiFormButtonUp();
    case WM_SHOWWINDOW: OnMdiFormShowWindow(Message); return true;
    default: return false;
  }
}

void TkSkinProvider::OnMdiActivate(TMessage& Message) {
  PassOn(Message);
  if (reinterpret_cast<HWND>(Message.LParam) == OwnerForm->Handle()) ActiveMdiChildProvider() = this;
  RepaintMdiMainForm(false);
}

// A maximised child's caption is shown in the main form's title.
bool TkSkinProvider::OnMdiChildSetText(TMessage& Message) {
  if (!IsZoomed(OwnerForm->Handle())) return false;
  PassOn(Message);
  RepaintMdiMainForm(true);
  return true;
}

void TkSkinProvider::OnMdiChildSize(TMessage& Message) {
  PassOn(Message);
  MarkBackgroundChanged();
  // the main form's menu line shows or drops this child's buttons
  RepaintMdiMainForm(true);
}

// A child behind a maximised sibling shows nothing, in a print neither: the message is answered
// with Result and ends here.
bool TkSkinProvider::AnswerIfHiddenBehindSibling(TMessage& Message, LRESULT Result) {
  if (!HiddenBehindMaximizedSibling()) return false;
  Message.Result = Result;
  return true;
}

bool TkSkinProvider::OnMdiChildPaint() {
  if (!HiddenBehindMaximizedSibling()) return false;
  PAINTSTRUCT ps;
  BeginPaint(OwnerForm->Handle(), &ps);
  EndPaint(OwnerForm->Handle(), &ps);
  return true;
}

// The client changes the title by itself ("Frame – [Child]", and back when a maximised child goes
// whichever way): a title other than the one last painted rebuilds the image.
void TkSkinProvider::OnMdiFormNcPaint() {
  const std::string title = OwnerForm->GetText();
  if (title != MdiTitleSeen) {
    MdiTitleSeen = title;
    MarkBackgroundChanged();
  }
}

bool TkSkinProvider::OnMdiFormInitMenuPopup(TMessage& Message) {
  if (TkSkinManager* M = SkinManager(); !M || !M->SkinnedPopups()) return false;
  BuildWindowMenu(Message);
  return true;
}

void TkSkinProvider::OnMdiFormEnterMenuLoop(TMessage& Message) {
  if (!InMenuLoop && ChildMaximized(ActiveChildOf(OwnerForm))) {
    InMenuLoop = true;
    ShowMdiIconsWindow(*this);
  }
  PassOn(Message);
}

void TkSkinProvider::OnMdiFormExitMenuLoop(TMessage& Message) {
  InMenuLoop = false;
  FreeMdiIconsWindow();
  PassOn(Message);
}

// The button under the mouse lights up; the frame's own hot tracking goes on as ever.
void TkSkinProvider::OnMdiFormNcMouseMove(TMessage& Message) {
  if (MdiPressedButtonCode) return;
  const TPoint at = ScreenToFormImage(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
  ShowMdiButtonLooks(*this, MdiButtonHit(at), 0);
}

// A pressed button looks pressed only while the mouse is over it, as a push button does.
void TkSkinProvider::OnMdiFormMouseMove() {
  if (MdiPressedButtonCode && GetCapture() == OwnerForm->Handle())
    ShowMdiButtonLooks(*this, 0, MdiButtonAtCursor(*this) == MdiPressedButtonCode ? MdiPressedButtonCode : 0);
}

// The press ends when another window takes the mouse: no button is left looking pressed.
void TkSkinProvider::OnMdiFormCaptureChanged(TMessage& Message) {
  if (MdiPressedButtonCode && reinterpret_cast<HWND>(Message.LParam) != OwnerForm->Handle()) {
    MdiPressedButtonCode = 0;
    TitleButtonPressed = false;
    ShowMdiButtonLooks(*this, 0, 0);
  }
}

// A press on a child button in the menu line (the second press of a quick pair is a press like
// the first).
bool TkSkinProvider::OnMdiFormButtonDown(TMessage& Message) {
  if (!IsMdiButtonCode(int(Message.WParam))) return false;
  MdiPressedButtonCode = int(Message.WParam);
  TitleButtonPressed = true;
  SetCapture(OwnerForm->Handle());
  ShowMdiButtonLooks(*this, 0, MdiPressedButtonCode);
  return true;
}

// The release ends the press; only a release over the pressed button runs its command.
bool TkSkinProvider::OnMdiFormButtonUp() {
  if (!MdiPressedButtonCode) return false;
  const int pressed = MdiPressedButtonCode;
  MdiPressedButtonCode = 0;
  TitleButtonPressed = false;
  if (GetCapture() == OwnerForm->Handle()) ReleaseCapture();
  const int under = MdiButtonAtCursor(*this);
  ShowMdiButtonLooks(*this, under, 0);
  if (under != pressed) return true;
  ShowMdiButtonLooks(*this, 0, 0);
  TCustomForm* child = ActiveChildOf(OwnerForm);
  if (!child || !child->HandleAllocated()) return true;
  const WPARAM cmd = pressed == kMdiCloseCode ? SC_CLOSE : pressed == kMdiRestoreCode ? SC_RESTORE : SC_MINIMIZE;
  SendMessageA(child->Handle(), WM_SYSCOMMAND, cmd, 0);
  MarkBackgroundChanged();
  ResetMenuLine();
  if (IsWindow(OwnerForm->Handle())) RepaintNonClient();
  return true;
}

// Shown, the main form gets its MDI support; children made before the skin came get their
// providers with the form.
void TkSkinProvider::OnMdiFormShowWindow(TMessage& Message) {
  PassOn(Message);
  if (!Message.WParam) return;
  UpdateMdiHelper(true);
  if (MdiSupport) MdiSupport->ConnectToClient();
  for (int i = 0; i < OwnerForm->MDIChildCount(); ++i) {
    TCustomForm* c = OwnerForm->MDIChildren(i);
    if (c->HandleAllocated() && !SuiteFlag(SendMessageA(c->Handle(), SuiteMessage, SuiteWParam(scIsSkinned), 0)))
      AttachDialogProvider(c->Handle());
  }
}

}  // namespace skin
