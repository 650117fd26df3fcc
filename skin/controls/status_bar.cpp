/*
 * Paints a status bar's panels, dividers, text and size grip into a cached bitmap covering the
 * window with its frame, and answers paint, erase, frame and print requests by copying from it.
 * PrepareCache redraws that bitmap when BackgroundDirty is set or the bar is partly hidden; new
 * text, and a move under a see-through section, set the flag. PaintToDC serves the client area and
 * CopyFrame the border, so both show parts of one picture. PaintLocked is refreshed from
 * IsUpdating before painting; a locked bar draws nothing until a later paint, which
 * ParentUpdateDone can start.
 */
#include "skin/controls/status_bar.h"

#include <algorithm>
#include <mutex>

#include "classlib/typinfo.h"
#include "platform/controls/controls.h"
#include "skin/controls/box_shared.h"
#include "skin/controls/control_frame.h"
#include "skin/core/control_paint.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_border.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_helpers.h"

namespace skin {

namespace {
// The wide-text twin of SB_SETTEXTA.
constexpr UINT StatusSetTextW = WM_USER + 11;
}  // namespace

// The class is registered before the control is set up; repeated calls cost nothing because the
// registration runs once.
TkStatusBar::TkStatusBar(TComponent* AOwner) : TkSkinned(AOwner, TkControlKind::StatusBar, true) {
  RegisterStatusBarControls();
  FControlStyle.Include(csAcceptsControls);
  FControlStyle.Include(csOpaque);
  FSkinData->SetupSkinState();
}

// Sums the widths of the panels before Index: with widths 100, 50 and 80, index 2 gives 150. An
// Index past the end gives the total of all panels, and zero or less gives 0.
int TkStatusBar::PanelOffset(int Index) const {
  int x = 0;
  for (int i = 0; i < Index && i < PanelCount(); ++i) x += Panels(i)->Width();
  return x;
}

TRect TkStatusBar::PanelRect(int Index) const {
  const int left = PanelOffset(Index);
  // The last panel runs to PanelsRight() whatever its own Width says, so it takes up the remaining
  // room.
  const int right = Index + 1 >= PanelCount() ? PanelsRight() : left + Panels(Index)->Width();
  return TRect(left, 0, right, Height());
}

void TkStatusBar::DrawPanelText(const std::string& Text, TRect R, unsigned Flags) {
  TkCommonData& D = *FSkinData;
  // DT_VCENTER works only together with DT_SINGLELINE, so the two are set as a pair.
  Flags |= DT_SINGLELINE | DT_VCENTER;
  if (UseRightToLeftReading()) Flags |= DT_RTLREADING | DT_RIGHT;
  DrawControlCaption(*D.CacheBitmap, Text, Enabled(), R, Flags, D, D.IsHotOrFocused(), Font()->Color(),
                     TextFontOf(Font()));
}

// A null Panel means simple text: Text is drawn left-aligned. With a Panel, its own Text is drawn
// and the Text argument is ignored.
void TkStatusBar::PaintPanelContent(TStatusPanel* Panel, const std::string& Text, TRect R) {
  TkCommonData& D = *FSkinData;
  TkBitmap32& cache = *D.CacheBitmap;
  TkSkinManager* m = D.SkinManager();
  TRect T(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
  if (m && m->IsSectionIndexValid(D.SectionIndex)) {
    const int mask = m->FindMaskInherited(D.SectionIndex, D.SkinSection(), "STATUSPANELMASK");
    if (m->IsMaskIndexValid(mask)) {
      const TRect where = ShowsSimpleText() ? TRect(0, 0, Width(), Height()) : R;
      PaintMaskNineSlice(cache, where, EmptyCacheInfo, m->ma()[size_t(mask)], 0, false);
    } else if (!ShowsSimpleText() && Panel && Panel->Index() + 1 < PanelCount()) {
      // Without a panel mask, neighbouring panels are parted by a divider; the last panel gets
      // none, as nothing follows it.
      const int s = m->FindSectionIndex("DIVIDER");
      const int b = s >= 0 ? m->FindMaskInherited(s, "DIVIDER", "BORDERSMASK") : -1;
      if (s >= 0 && m->IsMaskIndexValid(b)) {
        const TkMaskData& md = m->ma()[size_t(b)];
        TkBitmap32 div(std::max(2, md.ML + md.MR), std::max(Height() - 2, 0));
        if (!div.Empty()) {
          // Places the divider at the panel's right edge: with R.Right 99 and a divider 4 wide, x
          // is 99 - 2 - 1 = 96, covering columns 96 to 99.
          const int x = R.Right - div.Width() / 2 - 1;
          PaintSectionItem(s, "DIVIDER", BuildCacheInfo(&cache, 0, 0), 0, TRect(0, 0, div.Width(), div.Height()),
                           TPoint(x, 1), div, m);
          CopyRect(cache, x, 1, div, TRect(0, 0, div.Width(), div.Height()));
        }
      }
    }
  }
  if (Panel && Panel->Style() == TStatusPanelStyle::psOwnerDraw && OnDrawPanel) {
    TkBitmapDc dc(cache);
    if (!dc.Dc()) return;
    const int saved = SaveDC(dc.Dc());
    // The bar's canvas is lent the cache's DC for the handler, so owner drawing lands in the
    // bitmap and not on the screen. It must be detached again before the DC goes away.
    Canvas()->Lock();
    Canvas()->SetHandle(dc.Dc());
    Canvas()->Font()->Assign(Font());
    OnDrawPanel(this, Panel, R);
    Canvas()->SetHandle(nullptr);
    Canvas()->Unlock();
    RestoreDC(dc.Dc(), saved);
    dc.StoreInto(cache);
    return;
  }
  // Together with the one pixel taken off above, an R from 1 to 99 leaves text from 4 to 94.
  T.Bottom -= 1;
  T.Left += 2;
  T.Right -= 4;
  const TAlignment a = Panel ? Panel->Alignment() : TAlignment::taLeftJustify;
  DrawPanelText(Panel ? Panel->Text() : Text, T, TextFlagsForAlignment(this, a) | DT_END_ELLIPSIS);
}

void TkStatusBar::PaintPanel(TStatusPanel* Panel, TRect R) {
  if (FSkinData->HasActiveSkin(false))
    PaintPanelContent(Panel, "", TRect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1));
}

void TkStatusBar::PaintPanels() {
  if (ShowsSimpleText()) {
    // Simple text takes one rectangle across the whole bar and skips the individual panels.
    PaintPanelContent(nullptr, SimpleText(), TRect(0, 1, PanelsRight() - 1, Height() - 1));
    return;
  }
  for (int i = 0; i < PanelCount(); ++i) PaintPanel(Panels(i), PanelRect(i));
}

void TkStatusBar::PaintGrip() {
  TkSkinManager* m = FSkinData->SkinManager();
  if (!m || !m->IsMaskIndexValid(m->ConstData.GripMask)) return;
  const TkMaskData& g = m->ma()[size_t(m->ConstData.GripMask)];
  TkBitmap32& cache = *FSkinData->CacheBitmap;
  // Sits in the bottom right corner inside the border: a bar 300 wide with a grip of 12 and a
  // border of 2 puts it at x = 286.
  DrawMaskGlyph(cache, Width() - MaskImageWidth(g) - BorderWidth(), Height() - MaskImageHeight(g) - BorderWidth(), g, 0,
                BuildCacheInfo(&cache, 0, 0), 1);
}

void TkStatusBar::PrepareCache() {
  TkCommonData& D = *FSkinData;
  // Worked out before PartlyHidden is updated, so a bar that was cut off at the last pass is
  // redrawn once more after it comes fully into view.
  const bool changed =
      D.BackgroundDirty || D.PartlyHidden || (Parent() && QuerySuiteCommand(Parent(), scAskHalfVisible));
  D.PartlyHidden = !BoxStrictlyInsideParent(this);
  if (!changed || D.UrgentRepaint) return;
  TkcCacheInfo bg;
  D.GetParentCacheInfo(bg);
  D.PrepareCacheBitmap();
  if (!D.CacheBitmap || D.CacheBitmap->Empty()) return;
  PaintSkinDataItem(D, bg, 0, TRect(0, 0, Width(), Height()), TPoint(Left(), Top()), *D.CacheBitmap, true);
  // Panels go over the background and the grip over the panels; another order would cover the
  // earlier parts.
  PaintPanels();
  if (SizeGrip()) PaintGrip();
  D.BackgroundDirty = false;
}

void TkStatusBar::CopyFace(HDC DC) {
  TkCommonData& D = *FSkinData;
  const bool forced = D.BackgroundDirty;
  CopyCacheExceptChildren(this, &D, TRect(BorderWidth(), BorderWidth(), Width(), Height()),
                          TRect(0, 0, Width(), Height()), DC, true, 0, 0);
  PaintGraphicChildren(DC, this, !forced, TPoint(0, 0));
}

void TkStatusBar::PaintToDC(HDC DC) {
  TkCommonData& D = *FSkinData;
  // A null DC means the bar fetches its own and releases it at the end; a caller's DC is only
  // restored to its saved state.
  const bool own = DC == nullptr;
  if (own) DC = GetDC(Handle());
  const int saved = SaveDC(DC);
  D.PaintLocked = D.IsUpdating();
  if (!D.PaintLocked) {
    PrepareCache();
    CopyFace(DC);
    BroadcastEndUpdate(this);
    D.BackgroundDirty = false;
  }
  RestoreDC(DC, saved);
  if (own) ReleaseDC(Handle(), DC);
}

void TkStatusBar::PaintWindow(HDC DC) {
  // The native painting runs first, so the skinned face ends up on top.
  TStatusBar::PaintWindow(DC);
  if (FSkinData->HasActiveSkin(false)) PaintToDC(DC);
}

// The suite's commands come first; the native bar takes the rest while no skin paints it, then
// painting (SkinnedMessage), the messages every skinned control shares, the native bar and what a
// skin follows up (AfterStandard).
bool TkStatusBar::OpeningMessage(TMessage& M) { return OwnSkinNotice(M) || (M.Msg == SuiteMessage && SuiteCommand(M)); }

bool TkStatusBar::SuiteCommand(TMessage& M) {
  switch (BoxSubCommand(M)) {
    case scParentUpdateDone: return ParentUpdateDone();
    case scIsSkinned: M.Result = 1; return true;
    case scAskApplication: M.Result = reinterpret_cast<LRESULT>(Application); return true;
    default: return false;
  }
}

bool TkStatusBar::SkinnedMessage(TMessage& M) {
  // Only takes note of the move; returning false lets the message go on.
  if (M.Msg == WM_MOVE) Moved();
  return false;
}

// After the native bar: the face follows a new text.
void TkStatusBar::AfterStandard(TMessage& M) {
  switch (M.Msg) {
    case SB_SETTEXTA:
    case SB_SIMPLE:
    case SB_GETRECT:
    case StatusSetTextW: FSkinData->BackgroundDirty = true; break;
    default: break;
  }
}

void TkStatusBar::ResizeEvent() {
  TkSkinned::ResizeEvent();
  if (PassedSkinnedStandard() && Visible() && BorderWidth() != 0) SendMessageA(Handle(), WM_NCPAINT, 0, 0);
}

// A skin loaded, or repainted (Repainting): the children first, then the bar with its frame.
void TkStatusBar::SkinLoadedEvent(const TkSkinNotice& N) {
  TkSkinned::SkinLoadedEvent(N);
  // A notice from another skin manager goes no further than the inherited handling.
  if (!N.OwnManager) return;
  N.BroadcastTo(this);
  CommonControlMessage(N.Message, FSkinData.get());
}

void TkStatusBar::SkinRefreshedEvent(const TkSkinNotice& N) {
  TkSkinned::SkinRefreshedEvent(N);
  if (!N.OwnManager) return;
  N.BroadcastTo(this);
  CommonControlMessage(N.Message, FSkinData.get());
  if (HandleAllocated()) RepaintWithFrame();
}

void TkStatusBar::SkinUnloadedEvent(const TkSkinNotice& N) {
  TkSkinned::SkinUnloadedEvent(N);
  if (!N.OwnManager) return;
  CommonControlMessage(N.Message, FSkinData.get());
  // The window is recreated before the children are told, the reverse of loading, where the
  // children come first.
  if (HandleAllocated()) RecreateWnd();
  N.BroadcastTo(this);
}

// Answered only while painting was locked; otherwise the command goes on.
bool TkStatusBar::ParentUpdateDone() {
  if (!FSkinData->PaintLocked) return false;
  FSkinData->PaintLocked = false;
  RepaintWithFrame();
  return true;
}

void TkStatusBar::RepaintWithFrame() {
  Repaint();
  if (HandleAllocated()) SendMessageA(Handle(), WM_NCPAINT, 0, 0);
}

// The whole face comes from the cache: the native bar does not paint underneath.
bool TkStatusBar::PaintFaceEvent(TkPaintInfo& E) {
  if (BoxAnimating()) return true;
  PAINTSTRUCT ps{};
  // BeginPaint runs even when a DC is supplied, because it validates the update region; otherwise
  // Windows would keep sending WM_PAINT.
  HDC dc = BeginPaint(Handle(), &ps);
  PaintToDC(E.DC ? E.DC : dc);
  EndPaint(Handle(), &ps);
  E.Message.Result = 0;
  return true;
}

bool TkStatusBar::EraseBackgroundEvent(TkPaintInfo& E) {
  TkCommonData* D = FSkinData.get();
  D->PaintLocked = D->IsUpdating();
  // Only an up-to-date cache is copied here; a dirty one waits for the paint that rebuilds it.
  // Result 1 tells Windows the background is done.
  if (!D->PaintLocked && !D->BackgroundDirty && E.DC) CopyFace(E.DC);
  E.Message.Result = 1;
  return true;
}

// A see-through section shows the parent's background, which moves with the bar.
void TkStatusBar::Moved() {
  const TkGeneralData* s = BoxSection(*FSkinData);
  // An opaque section looks the same wherever the bar stands, so the cache stays valid.
  if (!s || (s->Transparency <= 0 && s->HotTransparency <= 0)) return;
  FSkinData->BackgroundDirty = true;
  if (BoxDesigning(this)) RepaintWithFrame();
}

bool TkStatusBar::PaintFrameEvent(TkPaintInfo& E) {
  TkCommonData* D = FSkinData.get();
  if (!Visible() && !BoxDesigning(this)) return true;
  D->PaintLocked = D->IsUpdating();
  if (BoxAnimating() || D->PaintLocked) return true;
  PrepareCache();
  if (BorderWidth() == 0 || !D->CacheBitmap) return true;
  // The window DC is needed because a client DC cannot reach the border.
  HDC dc = GetWindowDC(Handle());
  const int saved = SaveDC(dc);
  CopyFrame(dc);
  RestoreDC(dc, saved);
  ReleaseDC(Handle(), dc);
  return true;
}

// The frame from the cache, the client area shifted into it.
bool TkStatusBar::PrintEvent(TkPaintInfo& E) {
  TkCommonData* D = FSkinData.get();
  if (!Visible() && !BoxDesigning(this)) return true;
  D->PaintLocked = D->IsUpdating();
  if (D->PaintLocked) return true;
  HDC dc = E.DC;
  PrepareCache();
  if (BorderWidth() != 0 && D->CacheBitmap) CopyFrame(dc);
  // Saved after the frame is copied, so the shift and clip below affect only the client area.
  const int saved = SaveDC(dc);
  POINT org{};
  GetWindowOrgEx(dc, &org);
  // With a border of 2 and an origin of 0, the origin becomes -2, so client point (0, 0) lands at
  // (2, 2). The clip follows the shift because it is given in the shifted coordinates.
  SetWindowOrgEx(dc, org.x - BorderWidth(), org.y - BorderWidth(), nullptr);
  IntersectClipRect(dc, 0, 0, ClientWidth(), ClientHeight());
  PaintToDC(dc);
  RestoreDC(dc, saved);
  return true;
}

// The border's width of the cache onto the window's frame in DC.
void TkStatusBar::CopyFrame(HDC DC) {
  TkBitmapDc src(*FSkinData->CacheBitmap);
  if (src.Dc()) CopyDcFrame(DC, 0, 0, Width(), Height(), src.Dc(), 0, 0, BorderWidth());
}

void RegisterStatusBarControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterControlFrameTypes();
    DefineClass<TkStatusBar, TStatusBar>("TkStatusBar").ObjectProperty("SkinData", &TkStatusBar::SkinData, nullptr);
  });
}

}  // namespace skin
