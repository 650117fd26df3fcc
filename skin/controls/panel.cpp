/*
 * Paints skinned panels, a bar that drags another control and a grid of selectable colour
 * swatches, and registers the three classes for layouts. With an active skin, PaintFaceEvent calls
 * PaintToDC, which for a plain panel either copies a bitmap made by PrepareCache or draws straight
 * to the device in PaintDirect. The handlers share state in FSkinData: BackgroundDirty means the
 * cached picture is stale, and PaintLocked means painting has to wait. A panel whose parent is not
 * ready is left unpainted until ParentUpdateDone runs, and BroadcastEndUpdate then passes the same
 * signal to the panel's children. Parents and children exchange backgrounds through
 * AnswerBackground, so sizes, offsets and these flags must stay in step.
 */
#include "skin/controls/panel.h"

#include <algorithm>
#include <mutex>

#include "classlib/forms.h"
#include "classlib/streaming.h"
#include "classlib/typinfo.h"
#include "skin/controls/box_shared.h"
#include "skin/core/colors.h"
#include "skin/core/control_paint.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_border.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_utils.h"

namespace skin {

namespace {

// Gives 0, 1 or 2. Callers multiply it by BevelWidth to find how far the bevels reach into the
// panel.
int PanelBevelCount(const TCustomPanel* P) {
  return (P->BevelInner() != TBevelCut::bvNone ? 1 : 0) + (P->BevelOuter() != TBevelCut::bvNone ? 1 : 0);
}

// The section that belongs to an outer bevel ("" for bvSpace, which keeps any section).
const char* PanelSectionForBevel(TBevelCut B) {
  switch (B) {
    case TBevelCut::bvNone: return "CHECKBOX";
    case TBevelCut::bvLowered: return "PANEL_LOW";
    case TBevelCut::bvRaised: return "PANEL";
    default: return "";
  }
}

// A canvas lent a device context for one event call.
class TPanelDcCanvas {
public:
  TPanelDcCanvas(HDC Dc, TFont* Font) {
    // The canvas only borrows Dc: the destructor detaches it before unlocking, and whoever
    // supplied the DC still has to release it. The font is assigned after the handle is set.
    FCanvas.Lock();
    FCanvas.SetHandle(Dc);
    FCanvas.Font()->Assign(Font);
    FCanvas.Brush()->SetStyle(bsClear);
  }
  ~TPanelDcCanvas() {
    FCanvas.SetHandle(nullptr);
    FCanvas.Unlock();
  }
  TCanvas* Canvas() { return &FCanvas; }

private:
  TCanvas FCanvas;
};

// The height the caption takes in Width pixels (word-wrapped) in the control's font.
int PanelTextHeight(TFont* Font, const std::string& Text, int Width, UINT Flags) {
  HDC dc = CreateCompatibleDC(nullptr);  // a measure only: no screen picture needed
  HGDIOBJ old = SelectObject(dc, ToObj(Font->Handle()));
  // A panel narrower than its bevels would give a negative width, so it is clamped to 0.
  // DT_CALCRECT draws nothing and only extends the rectangle's bottom to fit the wrapped text.
  RECT r{0, 0, std::max(Width, 0), 0};
  DrawTextA(dc, Text.c_str(), -1, &r, Flags | DT_CALCRECT);
  // The font must be deselected before the DC is deleted, because it still belongs to the control.
  SelectObject(dc, old);
  DeleteDC(dc);
  return r.bottom - r.top;
}

}  // namespace

// ---- TkPanel ----

TkPanel::TkPanel(TComponent* AOwner) : TkSkinned(AOwner, TkControlKind::Panel, true) {
  RegisterPanelControls();
  // Records the starting bevel, so that Invalidate reacts only to later changes.
  OldBevel = BevelOuter();
  FSkinData->SetupSkinState();
}

void TkPanel::Loaded() {
  TkSkinned::Loaded();
  // The bevel read from the layout becomes the new baseline. Without this, the first Invalidate
  // after loading would see a change and could replace a section that the layout had set.
  OldBevel = BevelOuter();
}

void TkPanel::Invalidate() {
  // a new outer bevel takes the section that belongs to it, unless the panel chose another one
  if (FSkinData && BevelOuter() != OldBevel && !ControlLoading(this)) {
    // Going from bvRaised to bvLowered turns section "PANEL" into "PANEL_LOW", while a panel set
    // to some other section keeps it. If either bevel is bvSpace its name is empty and the section
    // stays, but OldBevel still moves on, so the next change is compared with bvSpace.
    const std::string oldSection = PanelSectionForBevel(OldBevel), newSection = PanelSectionForBevel(BevelOuter());
    if (!oldSection.empty() && !newSection.empty() && FSkinData->SkinSection() == oldSection)
      FSkinData->SetSkinSection(newSection);
    OldBevel = BevelOuter();
  }
  TPanel::Invalidate();
}

TRect TkPanel::CaptionRect() {
  TRect r = ClientRect();
  // With BevelWidth 1, one visible bevel and BorderWidth 2, d is 3, so a 100 by 40 client area
  // leaves (3, 3, 97, 37) for the caption.
  const int d = BevelWidth() * PanelBevelCount(this) + BorderWidth();
  return TRect(r.Left + d, r.Top + d, r.Right - d, r.Bottom - d);
}

bool TkPanel::CachedPath() const {
  // Each case accepted here is also accepted by PrepareCache, so on this path a false result from
  // PrepareCache means the picture could not be made, not that none was wanted. Keep the two
  // conditions in step.
  return (FSkinData->NeedsCachedPaint() && !FSkinData->CustomColor) || dynamic_cast<const TkColorsPanel*>(this) ||
         BoxAnimating();
}

void TkPanel::Paint() {
  TPanel::Paint();
  if (Showing() && OnPaint) OnPaint(this, Canvas());
}

void TkPanel::PaintWindow(HDC DC) {
  // When a skinned panel is being copied into another picture, the standard painting is skipped
  // and only the skin's face is drawn. Without a skin, PaintToDC returns at once and the standard
  // painting stands alone.
  if (!(FSkinData->HasActiveSkin(false) && ControlState().Contains(csPaintCopy))) TPanel::PaintWindow(DC);
  PaintToDC(DC, true);
}

void TkPanel::PaintCaption(TRect Rect, HDC DC) {
  if (!DC) return;
  const std::string text = Caption();
  const UINT flags = TextFlagsForAlignment(this, Alignment()) | DT_WORDBREAK;
  // GDI honours DT_VCENTER only for single-line text, and this caption wraps. The flag is
  // therefore removed, and the text is centred by measuring its height first.
  const int h = PanelTextHeight(Font(), text, Rect.Width(), flags & ~UINT(DT_VCENTER));
  Rect.Top = (Rect.Height() - h) / 2 + BorderWidth();
  Rect.Bottom = Rect.Top + h;
  TPanelDcCanvas c(DC, Font());
  // Later choices win: the control's font colour, then the section's colour unless CustomFont is
  // set, then grey for a disabled panel.
  TColor color = Font()->Color();
  if (const TkGeneralData* s = BoxSection(*FSkinData); s && !FSkinData->CustomFont) color = s->FontColor[0];
  if (!Enabled()) color = clGrayText;
  c.Canvas()->Font()->SetColor(color);
  RECT r = Rect;
  SetBkMode(DC, TRANSPARENT);
  if (!text.empty()) DrawTextA(c.Canvas()->Handle(), text.c_str(), -1, &r, flags & ~UINT(DT_VCENTER));
}

void TkPanel::PaintCaptionToCache() {
  TkCommonData& D = *FSkinData;
  TkBitmap32& cache = *D.CacheBitmap;
  const std::string text = Caption();
  if (!text.empty()) {
    TRect r = CaptionRect();
    const UINT flags = TextFlagsForAlignment(this, Alignment()) | DT_WORDBREAK;
    const int h = PanelTextHeight(Font(), text, r.Width(), flags & ~UINT(DT_VCENTER));
    r.Top = (r.Height() - h) / 2 + BorderWidth();
    r.Bottom = r.Top + h;
    DrawControlCaption(cache, text, Enabled(), r, flags & ~UINT(DT_VCENTER), D, false, Font()->Color(),
                       TextFontOf(Font()));
  }
  // A TkColorsPanel is left out because its own PaintToDC runs OnPaint on the cache; calling it
  // here too would run the handler twice.
  if (OnPaint && !dynamic_cast<TkColorsPanel*>(this)) {
    TkBitmapDc bdc(cache);
    if (bdc.Dc()) {
      {
        // The inner block ends before StoreInto, so the canvas has let go of the DC by the time
        // the handler's drawing is stored in the cache.
        TPanelDcCanvas c(bdc.Dc(), Font());
        OnPaint(this, c.Canvas());
      }
      bdc.StoreInto(cache);
    }
  }
}

// Returns true only when the cache holds a complete new picture. On every false return
// BackgroundDirty is left as it was, so a stale panel stays marked and a later paint tries again.
bool TkPanel::PrepareCache() {
  TkCommonData& D = *FSkinData;
  if (!(D.NeedsCachedPaint() || BoxAnimating() || dynamic_cast<TkColorsPanel*>(this))) return false;
  D.PrepareCacheBitmap();
  if (!D.CacheBitmap) return false;
  if (!PaintSkinDataOverParent(D, 0, TRect(0, 0, Width(), Height()), TPoint(Left(), Top()), *D.CacheBitmap, true)) {
    FPaintDeferred = true;  // the parent's end of update (sub-command 6) paints the panel
    return false;
  }
  FPaintDeferred = false;
  PaintCaptionToCache();
  D.BackgroundDirty = false;
  return true;
}

void TkPanel::PaintDirect(HDC DC) {
  TkCommonData& D = *FSkinData;
  D.PaintLocked = false;
  const int B = D.SkinBorderWidth();
  const int saved = SaveDC(DC);
  // Graphic children have no window of their own, so their areas are clipped out of the fill. They
  // are painted at the end, after RestoreDC has lifted this clipping.
  ClipOutGraphicControls(DC, this, 0, 0);
  const TRect all(0, 0, Width(), Height());
  TkcBackgroundInfo bg;
  if (D.CustomColor) {
    bg.Kind = 1;
    bg.Color = ColorToRGB(Color());
  } else {
    QueryParentBackground(bg, Parent(), false);
    if (bg.Kind == 3) {
      // Kind 3 means the parent's background is not ready. The lock makes ParentUpdateDone redraw
      // the panel later, and the DC's saved state has to be restored on this early way out as
      // well.
      D.PaintLocked = true;
      RestoreDC(DC, saved);
      return;
    }
  }
  if (!D.CacheBitmap) D.CacheBitmap = std::make_unique<TkBitmap32>();
  if (D.CacheBitmap->Empty()) D.CacheBitmap->SetSize(1, 1);
  const TkGeneralData* s = BoxSection(D);
  const int T = s ? s->Transparency : 0;
  bool painted = false;
  // A fully transparent section over a parent with a bitmap needs no colour: the matching part of
  // the parent's picture is copied. With Left 10 and bg.X 3, copying starts at column 13 of that
  // bitmap.
  if (T == 100 && bg.Kind == 2 && bg.Bmp) {
    painted = true;
    D.PaintLocked = D.IsUpdating();
    if (!D.PaintLocked) {
      if (B == 0) {
        BlitToDc(DC, 0, 0, Width(), Height(), *bg.Bmp, Left() + bg.X, Top() + bg.Y);
      } else {
        // The border is drawn first and the parent's picture then fills the inside. For a 100 by
        // 40 panel with B 3, that is a 94 by 34 area taken 3 pixels further into the parent's
        // bitmap.
        if (D.CacheBitmap->Width() != Width() || D.CacheBitmap->Height() != Height()) D.PrepareCacheBitmap();
        TRect inner;
        PaintSkinBorder(DC, all, B, D, 0, inner);
        BlitToDc(DC, B, B, Width() - 2 * B, Height() - 2 * B, *bg.Bmp, Left() + bg.X + B, Top() + bg.Y + B);
      }
    }
  }
  if (!painted) {
    // Transparency 0 keeps the panel's own colour, 100 takes the parent's, and a value such as 30
    // blends the two with the factor 0.3. With CustomColor, bg.Color is the panel's own colour
    // too, so the section's transparency does not change the fill.
    const TColor parent = bg.Kind == 2 ? QueryControlColor(Parent()) : TColor(ColorToRGB(bg.Color));
    const TColor own = D.CustomColor ? TColor(ColorToRGB(Color())) : (s ? TColor(ColorToRGB(s->Color)) : parent);
    TColor C = own;
    if (T == 100) C = parent;
    else if (T > 0) C = BlendColors(parent, own, T / 100.0);
    if (B == 0) {
      FillDcRect(DC, all, C);
    } else {
      TkSkinManager* m = D.SkinManager();
      const bool noMask = !m || !m->IsMaskIndexValid(D.BorderMaskIndex) ||
                          m->ma()[size_t(D.BorderMaskIndex)].PieceMode == 4;
      // Here the border is requested with width 0 and the whole cache bitmap is copied. Otherwise
      // the border is drawn at its real width and only the area inside it is filled with C.
      if (T == 100 && noMask) {
        D.PrepareCacheBitmap();
        TRect inner;
        PaintSkinBorder(DC, all, 0, D, 0, inner);
        BlitToDc(DC, 0, 0, Width(), Height(), *D.CacheBitmap, 0, 0);
      } else {
        D.PrepareCacheBitmap();
        TRect inner;
        PaintSkinBorder(DC, all, B, D, 0, inner);
        FillDcRect(DC, TRect(B, B, Width() - B, Height() - B), C);
      }
    }
  }
  PaintCaption(CaptionRect(), DC);
  if (OnPaint) {
    TPanelDcCanvas c(DC, Font());
    OnPaint(this, c.Canvas());
  }
  D.BackgroundDirty = false;
  RestoreDC(DC, saved);
  // Must follow RestoreDC: until then the children's areas are still clipped out and nothing drawn
  // there would show.
  PaintGraphicChildren(DC, this, false, TPoint(0, 0));
}

void TkPanel::PaintToDC(HDC DC, bool SendEndUpdate) {
  TkCommonData& D = *FSkinData;
  if (!Showing() || !D.HasActiveSkin(false)) return;
  if (!DC) DC = Canvas()->Handle();
  if (CachedPath()) {
    RECT clip{};
    // Covers both an error and an empty clip region. Leaving here keeps BackgroundDirty set, so
    // the work is done when some part can be seen.
    if (GetClipBox(DC, &clip) <= NULLREGION) return;
    D.RecheckUpdating(false);
    // Read before PartlyHidden is replaced below: if the previous paint was clipped, the cache is
    // rebuilt this time even when nothing has marked it dirty.
    const bool changed = D.PartlyHidden || D.BackgroundDirty;
    D.PartlyHidden =
        D.DependsOnParentBackground() && (clip.right - clip.left != Width() || clip.bottom - clip.top != Height());
    // If the cache cannot be made, the panel keeps its old face and the children are not told that
    // the update has ended. ParentUpdateDone takes up a paint that PrepareCache deferred.
    if (changed && !D.UrgentRepaint && !PrepareCache()) return;
    const TRect all(0, 0, Width(), Height());
    CopyCacheExceptChildren(this, &D, all, all, DC, false, 0, 0);
    PaintGraphicChildren(DC, this, false, TPoint(0, 0));
  } else {
    PaintDirect(DC);
  }
  // A copy into another picture is not the end of an update on screen, so the children are not
  // notified of it.
  if (SendEndUpdate && !ControlState().Contains(csPaintCopy)) BroadcastEndUpdate(this);
}

void TkPanel::AnswerBackground(TkcBackgroundInfo& Info) {
  TkCommonData& D = *FSkinData;
  D.FillBackgroundInfo(Info, 0, HandleAllocated() ? Handle() : nullptr);
  // A plain colour looks the same at every position, so neither the cache check nor the offset
  // below applies.
  if (Info.Kind == 1) return;
  const bool sizeDiffers =
      !D.CacheBitmap || D.CacheBitmap->Width() != Width() || D.CacheBitmap->Height() != Height();
  // The cache is stale and has the wrong size, so a child copying from it would get a wrong
  // background. Kind 3 tells the child to wait, and PaintLocked makes sure this panel repaints at
  // the next ParentUpdateDone, which also signals the children.
  if (D.BackgroundDirty && sizeDiffers && !D.IsUpdating()) {
    if (!Parent() || !Parent()->HandleAllocated() || QuerySuiteCommand(Parent(), scIsSkinned)) {
      Info.Kind = 3;
      D.PaintLocked = true;
    }
  }
  // When the client area is smaller than the window, a child's position starts inside the bevels
  // and border, while the bitmap covers the whole panel. With BevelWidth 1, two bevels and
  // BorderWidth 2, the child's source moves by 4 pixels each way.
  if (ClientWidth() != Width() && Info.Kind == 2 && !Info.PaintIntoDc) {
    const int d = BevelWidth() * PanelBevelCount(this) + BorderWidth();
    Info.X += d;
    Info.Y += d;
  }
}

void TkPanel::AfterStandard(TMessage& M) {
  if (M.Msg == WM_SETFONT && !Caption().empty()) {
    FSkinData->BackgroundDirty = true;
    Repaint();
  }
}

void TkPanel::ResizeEvent() {
  TkSkinned::ResizeEvent();
  // Painted later, not here: a paint now can be clipped to the window's old size (the window may
  // not have the new one yet when the size is reported) while it validates the whole update
  // region, so what shows only in the new part (a label shown in a grown panel, as the chart's
  // marker list adds a row) would stay unpainted.
  if (PassedSkinnedStandard() && FSkinData->BackgroundDirty) Invalidate();
}

void TkPanel::EnabledChangeEvent() {
  TkSkinned::EnabledChangeEvent();
  if (PassedSkinnedStandard()) FSkinData->RedrawOwner(false);
}

bool TkPanel::OpeningMessage(TMessage& M) { return M.Msg == SuiteMessage && SkinCommand(M); }

// With a skin every suite command ends here; the window messages may go on.
bool TkPanel::SkinnedMessage(TMessage& M) {
  if (M.Msg != SuiteMessage) return WindowMessage(M);
  SuiteCommand(M);
  return true;
}

bool TkPanel::SkinCommand(TMessage& M) {
  switch (BoxSubCommand(M)) {
    case scSkinLoaded:
    case scSkinUnloaded:
    case scRepaintSkin:
      return true;  // every manager's news, taken by the named skin handlers
    case scIsSkinned: M.Result = 1; return true;
    case scAskApplication: M.Result = reinterpret_cast<LRESULT>(Application); return true;
    case scAskBgInfo: return AskBgInfo(M);
    default: return false;
  }
}

void TkPanel::SuiteCommand(TMessage& M) {
  switch (BoxSubCommand(M)) {
    case scParentUpdateDone: ParentUpdateDone(); break;
    case scAskUpdating: AskUpdating(M); break;
    default: HandleControlSuiteCommand(M, FSkinData.get()); break;
  }
}

// The state changes with a skin (painting has its own handlers); those answering false go on to
// the shared and standard path.
bool TkPanel::WindowMessage(TMessage& M) {
  TkCommonData& D = *FSkinData;
  switch (M.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: TPanel::WndProc(M); return true;
    case CM_TEXTCHANGED: if (Parent()) D.RedrawOwner(false); return true;
    case CM_VISIBLECHANGED: VisibleChanged(M); return true;
    // Marks the cache stale but answers false, so the standard handling still sees the size change
    // and ResizeEvent can use the flag.
    case WM_SIZE: D.BackgroundDirty = true; return false;
    case WM_WINDOWPOSCHANGING: PosChanging(); return false;
    case CM_COLORCHANGED: if (D.CustomColor) D.BackgroundDirty = true; return false;
    // A lock left from before the panel was shown would hold back its first paint.
    case CM_SHOWINGCHANGED: if (Visible()) D.PaintLocked = false; return false;
    default: return false;
  }
}

// The children hear every manager's skin news through the panel.
void TkPanel::SkinLoadedEvent(const TkSkinNotice& N) {
  TkSkinned::SkinLoadedEvent(N);
  FControlStyle.Exclude(csOpaque);
  N.BroadcastTo(this);
  if (N.OwnManager) CommonControlMessage(N.Message, FSkinData.get());
}

void TkPanel::SkinUnloadedEvent(const TkSkinNotice& N) {
  TkSkinned::SkinUnloadedEvent(N);
  FControlStyle.Exclude(csOpaque);
  if (N.OwnManager) {
    CommonControlMessage(N.Message, FSkinData.get());
    Invalidate();
  }
  N.BroadcastTo(this);
}

void TkPanel::SkinRefreshedEvent(const TkSkinNotice& N) {
  TkSkinned::SkinRefreshedEvent(N);
  if (N.OwnManager) {
    CommonControlMessage(N.Message, FSkinData.get());
    if (HandleAllocated() && !ControlLoading(this) && Visible()) {
      InvalidateRect(Handle(), nullptr, TRUE);
      // RDW_UPDATENOW makes the panel paint before the call returns, so it has had its turn before
      // BroadcastTo reaches the children that may draw on its background.
      RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
    }
  }
  N.BroadcastTo(this);
}

// Answered only while the panel's section is in the skin; otherwise the message goes on.
bool TkPanel::AskBgInfo(TMessage& M) {
  TkSkinManager* m = FSkinData->SkinManager();
  if (!m || !m->IsSectionIndexValid(FSkinData->SectionIndex)) return false;
  AnswerBackground(*reinterpret_cast<TkcBackgroundInfo*>(M.LParam));
  return true;
}

void TkPanel::UnskinnedMessage(TMessage& M) {
  switch (M.Msg) {
    case WM_ERASEBKGND: if (!OnPaint) TPanel::WndProc(M); break;
    case WM_PRINT: if (OnPaint && M.WParam) PaintTo(reinterpret_cast<HDC>(M.WParam), 0, 0); break;
    default: TPanel::WndProc(M); break;
  }
}

void TkPanel::ParentUpdateDone() {
  TkCommonData& D = *FSkinData;
  if (D.PaintLocked || FPaintDeferred) {
    // asked afresh: a held flag would answer for itself and keep the panel blank for good
    D.PaintLocked = false;
    FPaintDeferred = false;
    D.PaintLocked = D.IsUpdating();
    if (!D.PaintLocked)
      RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
  } else if (D.BackgroundDirty) {
    // Nothing was held back, so only the stale cache is renewed. The children are signalled below
    // in every case, and they may ask for this background at once.
    PrepareCache();
  }
  BroadcastEndUpdate(this);
}

void TkPanel::AskUpdating(TMessage& M) {
  TkCommonData& D = *FSkinData;
  D.RecheckUpdating(false);
  const bool sizeDiffers = !D.CacheBitmap || D.CacheBitmap->Width() != Width() || D.CacheBitmap->Height() != Height();
  // Answers 1 while the panel needs a cached picture and has none of its present size, for example
  // after growing from 100 to 120 pixels. A panel with CustomColor does not report itself as
  // updating on this account.
  M.Result = (sizeDiffers && D.NeedsCachedPaint() && !D.CustomColor) ? 1 : 0;
}

bool TkPanel::PaintFaceEvent(TkPaintInfo& E) {
  if (!Visible() && !BoxDesigning(this)) return false;
  TkCommonData& D = *FSkinData;
  PAINTSTRUCT ps{};
  HDC given = E.DC;
  // BeginPaint and EndPaint run even when the caller gave a DC or painting is locked. They
  // validate the update region; without them Windows would keep sending WM_PAINT.
  HDC dc = BeginPaint(Handle(), &ps);
  if (given) dc = given;
  // If the panel is still updating, the flag stays set after this paint, and ParentUpdateDone uses
  // it to ask for the redraw.
  D.PaintLocked = D.IsUpdating();
  if (!D.PaintLocked) {
    const int saved = SaveDC(dc);
    PaintToDC(dc, true);
    RestoreDC(dc, saved);
  }
  EndPaint(Handle(), &ps);
  E.Message.Result = 0;
  return true;
}

// The whole face is painted on WM_PAINT; a request to paint into a given DC is answered here.
bool TkPanel::EraseBackgroundEvent(TkPaintInfo& E) {
  TkCommonData& D = *FSkinData;
  if (E.Message.LParam == LPARAM(E.DC) && E.DC) {
    // The cache is renewed first if it is stale. When that fails, BackgroundDirty is still set and
    // the plain window colour is used instead of an outdated picture.
    if (D.BackgroundDirty) PrepareCache();
    HDC dc = E.DC;
    if (!D.BackgroundDirty && D.NeedsCachedPaint() && D.CacheBitmap)
      BlitToDc(dc, 0, 0, Width(), Height(), *D.CacheBitmap, 0, 0);
    else
      FillDcRect(dc, TRect(0, 0, Width(), Height()), QueryWindowColor(Handle()));
  }
  E.Message.Result = 1;
  return true;
}

bool TkPanel::PrintEvent(TkPaintInfo& E) {
  TkCommonData& D = *FSkinData;
  // A print needs its picture now, so an earlier lock is dropped. The result of PrepareCache is
  // not needed, since PaintToDC picks the cached or direct path itself, and the children get no
  // end-of-update signal.
  D.PaintLocked = false;
  if (!CanPaintControl(this)) return true;
  if (!D.NeedsCachedPaint() && !dynamic_cast<TkColorsPanel*>(this) && !D.CacheBitmap)
    D.CacheBitmap = std::make_unique<TkBitmap32>();
  PrepareCache();
  PaintToDC(E.DC, false);
  return true;
}

void TkPanel::VisibleChanged(TMessage& M) {
  TkCommonData& D = *FSkinData;
  D.BackgroundDirty = true;
  D.PaintLocked = false;
  if (Visible()) {
    // The cache is prepared before the standard handling shows the window, so that the first paint
    // can find it ready. The children are signalled only after that handling.
    PrepareCache();
    TPanel::WndProc(M);
    BroadcastEndUpdate(this);
  } else {
    TPanel::WndProc(M);
  }
}

// A see-through section shows the parent's background, which moves with the panel.
void TkPanel::PosChanging() {
  if (const TkGeneralData* s = BoxSection(*FSkinData); s && s->Transparency != 0) FSkinData->BackgroundDirty = true;
}

// ---- TkDragBar ----

TkDragBar::TkDragBar(TComponent* AOwner) : TkPanel(AOwner) {
  FSkinData->ControlKind = int32_t(TkControlKind::DragBar);
  // the panel's set-up already chose "PANEL"; a drag bar's own kind has a section of its own
  FSkinData->SetSkinSection(DefaultSectionForKind(FSkinData->ControlKind));
  // Repeated because the TkPanel constructor ran this while the control still had the panel's kind
  // and section.
  FSkinData->SetupSkinState();
  SetCaption(" ");
  SetAlign(alTop);
  SetHeight(20);
  Font()->SetColor(clCaptionText);
  Font()->SetStyle(TFontStyles{fsBold});
  SetColor(clActiveCaption);
  SetCursor(crHandPoint);
  ParentBackground = false;
}

void TkDragBar::Loaded() {
  TkPanel::Loaded();
  // Runs after loading so that a control named in the layout is kept; only a bar without one drags
  // its parent form.
  if (!FDraggedControl && Parent()) SetDraggedControl(GetParentForm());
}

void TkDragBar::Notification(TComponent* AComponent, TOperation Operation) {
  TkPanel::Notification(AComponent, Operation);
  // Forgets the control when it is removed, since MouseDown would otherwise send a message through
  // a dangling pointer.
  if (Operation == opRemove && AComponent == FDraggedControl) FDraggedControl = nullptr;
}

void TkDragBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TkPanel::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !FDraggedControl) return;
  // The press has given this bar the mouse capture, which must be released before the window's
  // drag loop can follow the mouse. Perform returns when that loop ends, so the events below come
  // after the drag, with the coordinates of the original press.
  ReleaseCapture();
  FDraggedControl->Perform(WM_SYSCOMMAND, 0xF012, 0);
  // the drag loop consumed the real button release
  if (OnClick) OnClick(this);
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

// The caption's text takes the colour of the application's state, as a window caption does.
bool TkDragBar::OpeningMessage(TMessage& M) {
  if (M.Msg == WM_ACTIVATEAPP) Font()->SetColor(M.WParam ? clCaptionText : clInactiveCaptionText);
  return TkPanel::OpeningMessage(M);
}

// Without a skin the bar is a caption again, whichever manager took its skin away.
void TkDragBar::SkinUnloadedEvent(const TkSkinNotice& N) {
  TkPanel::SkinUnloadedEvent(N);
  SetColor(clActiveCaption);
  ParentBackground = false;
}

// ---- TkColorsPanel ----

TkColorsPanel::TkColorsPanel(TComponent* AOwner) : TkPanel(AOwner), FColors(std::make_unique<TStringList>()) {
  SetCaption(" ");
  SetBounds(Left(), Top(), 140, 60);
  BuildItems();
}

TkColorsPanel::~TkColorsPanel() = default;

void TkColorsPanel::Loaded() {
  TkPanel::Loaded();
  // BuildItems does nothing while the layout is loading, so the swatches are made here, once the
  // colours, sizes and counts are all known.
  BuildItems();
}

void TkColorsPanel::SetColors(TStrings* V) {
  // The strings are copied, so V may be a temporary list and stays the caller's. BuildItems may
  // then lengthen the copy.
  FColors->Assign(V);
  BuildItems();
  FSkinData->RedrawOwner(false);
}

void TkColorsPanel::SetGridValue(int& Field, int V) {
  // Field is the caller's own member, changed in place. An unchanged value returns early and costs
  // neither a rebuild nor a repaint.
  if (Field == V) return;
  Field = V;
  BuildItems();
  FSkinData->RedrawOwner(false);
}

// Rebuilds the swatches row by row from the left, so an item's index is row * columns + column.
// Missing colours are added to FColors as white: a 2 by 5 grid with 3 colours gains 7 entries.
// Surplus colours stay in the list without a swatch, so the list is at least as long as the grid.
void TkColorsPanel::BuildItems() {
  if (ControlLoading(this)) return;  // Loaded builds them once every value is read
  FItems.clear();
  const int rows = std::max(FRowCount, 0), cols = std::max(FColCount, 0);
  FItems.reserve(size_t(rows) * size_t(cols));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      TkColorItem it;
      it.Index = int(FItems.size());
      if (it.Index < FColors->Count()) {
        // Only the first word of an entry counts, so text after a space is ignored. Entries are
        // written red first, while a TColor keeps red in its lowest byte, hence the reversal:
        // "FF0000" becomes 0x0000FF.
        const std::string word = ExtractWord(1, FColors->Strings(it.Index), " \r\n");
        it.Color = TColor(ReverseRgbBytes(int32_t(HexTextToInt64(word))));
      } else {
        it.Color = 0xFFFFFF;
        FColors->Add("FFFFFF");
      }
      it.Selected = it.Index == FItemIndex;
      // The margin stands before each swatch. With margin 6 and width 21, column 0 spans 6 to 27
      // and column 1 spans 33 to 54.
      it.Rect.Left = FItemMargin + (FItemWidth + FItemMargin) * c;
      it.Rect.Top = FItemMargin + (FItemHeight + FItemMargin) * r;
      it.Rect.Right = it.Rect.Left + FItemWidth;
      it.Rect.Bottom = it.Rect.Top + FItemHeight;
      FItems.push_back(it);
    }
}

int TkColorsPanel::ItemAtPos(TPoint P) const {
  for (const TkColorItem& it : FItems) {
    // Each swatch also answers for the margin around it, so neighbours overlap in the gap and the
    // earlier item wins. With margin 6 and width 21, the first two cover X 0 to 32 and 27 to 59,
    // so X 30 picks the first and X 33 the second.
    const TRect r(it.Rect.Left - FItemMargin, it.Rect.Top - FItemMargin, it.Rect.Right + FItemMargin,
                  it.Rect.Bottom + FItemMargin);
    if (P.X >= r.Left && P.X < r.Right && P.Y >= r.Top && P.Y < r.Bottom) return it.Index;
  }
  return -1;
}

TColor TkColorsPanel::SelectedColor() const {
  if (FItemIndex < 0 || FItemIndex >= int(FItems.size())) return 0xFFFFFF;
  return FItems[size_t(FItemIndex)].Color;
}

void TkColorsPanel::SetItemIndex(int V) {
  if (ControlLoading(this)) {
    // Stored unchecked because the swatches do not exist yet; BuildItems later marks the matching
    // one as selected.
    FItemIndex = V;
    return;
  }
  // Drops a selection that a shorter colour list has left behind, before it is compared with V.
  if (FItemIndex >= FColors->Count()) FItemIndex = -1;
  // only -1 or an existing swatch can be selected
  if (V < -1 || V >= int(FItems.size())) V = -1;
  if (V == FItemIndex) return;
  if (FItemIndex >= 0 && FItemIndex < int(FItems.size())) FItems[size_t(FItemIndex)].Selected = false;
  // The old and new indexes and both Selected flags are settled before OnChange runs, so the
  // handler sees a consistent state. The repaint follows it.
  OldItemIndex = FItemIndex;
  FItemIndex = V;
  if (V >= 0) FItems[size_t(V)].Selected = true;
  if (OnChange) OnChange(this);
  Repaint();
}

void TkColorsPanel::PaintItems(HDC DC) {
  for (const TkColorItem& it : FItems) FillDcRect(DC, it.Rect, it.Color);
}

void TkColorsPanel::PaintSelectionMark(HDC DC) {
  if (FItemIndex < 0 || FItemIndex >= int(FItems.size()) || OnPaint) return;
  TRect r = FItems[size_t(FItemIndex)].Rect;
  auto grow = [](TRect& R, int D) { R = TRect(R.Left - D, R.Top - D, R.Right + D, R.Bottom + D); };
  auto frame = [&](const TRect& R, COLORREF C) {
    HBRUSH b = CreateSolidBrush(C);
    RECT rr = R;
    FrameRect(DC, &rr, b);
    DeleteObject(ToObj(b));
  };
  // r is a copy, so the swatch itself does not move. For one spanning 6 to 27, the white frame
  // spans 5 to 28, the black one 4 to 29 and the focus rectangle 2 to 31. The mark therefore needs
  // 4 pixels of margin on each side.
  grow(r, 1);
  frame(r, RGB(255, 255, 255));
  grow(r, 1);
  frame(r, RGB(0, 0, 0));
  if (Focused()) {
    grow(r, 2);
    RECT rr = r;
    DrawFocusRect(DC, &rr);
  }
}

void TkColorsPanel::Paint() {
  // Calls TPanel's version and not TkPanel's, which would run OnPaint as well and so fire the
  // handler twice.
  TPanel::Paint();
  if (!OnPaint) {
    PaintItems(Canvas()->Handle());
    PaintSelectionMark(Canvas()->Handle());
  } else if (Showing()) {
    OnPaint(this, Canvas());
  }
}

void TkColorsPanel::PaintToDC(HDC DC, bool SendEndUpdate) {
  TkCommonData& D = *FSkinData;
  if (ControlDestroying(this) || (Parent() && Parent()->ControlState().Contains(csCreating))) return;
  if (!D.HasActiveSkin(false)) return;  // the class library's painting (Paint) draws the grid
  if (!DC) DC = Canvas()->Handle();
  D.PaintLocked = D.IsUpdating();
  if (!D.PaintLocked) {
    D.PrepareCacheBitmap();
    D.PartlyHidden = !ControlInsideParent(this);
    if (!D.UrgentRepaint && D.CacheBitmap) {
      TkcCacheInfo bg;
      D.GetParentCacheInfo(bg);
      PaintSkinDataItem(D, bg, 0, TRect(0, 0, Width(), Height()), TPoint(Left(), Top()), *D.CacheBitmap, true);
      D.BackgroundDirty = false;
      // The swatches are painted into the cache with full opacity over the parent's background. An
      // OnPaint handler replaces them and draws into the same bitmap below.
      if (!OnPaint)
        for (const TkColorItem& it : FItems) FillArgbRect(*D.CacheBitmap, it.Rect, TColor(ColorToRGB(it.Color)), 255);
    }
    if (OnPaint && D.CacheBitmap) {
      TkBitmapDc bdc(*D.CacheBitmap);
      if (bdc.Dc()) {
        {
          TPanelDcCanvas c(bdc.Dc(), Font());
          OnPaint(this, c.Canvas());
        }
        bdc.StoreInto(*D.CacheBitmap);
      }
    }
    const TRect all(0, 0, Width(), Height());
    CopyCacheExceptChildren(this, &D, all, all, DC, false, 0, 0);
    PaintGraphicChildren(DC, this, false, TPoint(0, 0));
    if (SendEndUpdate) BroadcastEndUpdate(this);
  }
  // Drawn on the device after the cache has been copied, so the cached picture never contains the
  // mark and no old mark has to be removed from it.
  PaintSelectionMark(DC);
}

void TkColorsPanel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TkPanel::MouseDown(Button, Shift, X, Y);
  if (CanFocus()) SetFocus();
  // A click beyond every swatch gives -1 and so clears the selection. The focus is taken first, so
  // the repaint can already show the focus rectangle.
  SetItemIndex(ItemAtPos(TPoint(X, Y)));
}

// The chosen swatch's focus mark comes and goes with the focus.
void TkColorsPanel::FocusInEvent(HWND Previous) {
  TkPanel::FocusInEvent(Previous);
  if (FItemIndex != -1) Repaint();
}

void TkColorsPanel::FocusOutEvent(HWND Next) {
  TkPanel::FocusOutEvent(Next);
  if (FItemIndex != -1) Repaint();
}

void RegisterPanelControls() {
  static std::once_flag once;
  // Each panel's constructor calls this function, so the registration is guarded to run once, even
  // when threads create panels at the same time.
  std::call_once(once, [] {
    RegisterControlFrameTypes();
    RegisterStringsProperty<TkColorsPanel>("Colors", &TkColorsPanel::Colors);
    DefineClass<TkPanel, TPanel>("TkPanel")
        .ObjectProperty("SkinData", &TkPanel::SkinData, nullptr)
        .Event("OnPaint", &TkPanel::OnPaint, "TPaintEvent");
    // the drag bar's and the colour panel's own defaults are not written to layouts
    DefineClass<TkDragBar, TkPanel>("TkDragBar")
        .Property("Align", &TControl::Align, &TControl::SetAlign).Default(alTop)
        .Property("Color", &TControl::Color, &TControl::SetColor).Default(clActiveCaption)
        .Property("Alignment", &TCustomPanel::Alignment, &TCustomPanel::SetAlignment).Default(TAlignment::taCenter)
        .ObjectProperty("DraggedControl", &TkDragBar::DraggedControl, &TkDragBar::SetDraggedControl);
    DefineClass<TkColorsPanel, TkPanel>("TkColorsPanel")
        .Property("Width", &TControl::Width, &TControl::SetWidth).Default(140)
        .Property("Height", &TControl::Height, &TControl::SetHeight).Default(60)
        .Custom("Colors", TTypeKind::tkString, [](TkColorsPanel* P) { return Variant(P->Colors()->Text()); },
                [](TkColorsPanel* P, const Variant& V) {
                  // All colours travel as one string property with a line for each entry. The
                  // temporary list may go out of scope because SetColors copies it.
                  TStringList l;
                  l.SetText(V.AsString());
                  P->SetColors(&l);
                })
        .Property("ItemIndex", &TkColorsPanel::ItemIndex, &TkColorsPanel::SetItemIndex).Default(-1)
        .Property("ItemWidth", &TkColorsPanel::ItemWidth, &TkColorsPanel::SetItemWidth).Default(21)
        .Property("ItemHeight", &TkColorsPanel::ItemHeight, &TkColorsPanel::SetItemHeight).Default(21)
        .Property("ItemMargin", &TkColorsPanel::ItemMargin, &TkColorsPanel::SetItemMargin).Default(6)
        .Property("ColCount", &TkColorsPanel::ColCount, &TkColorsPanel::SetColCount).Default(5)
        .Property("RowCount", &TkColorsPanel::RowCount, &TkColorsPanel::SetRowCount).Default(2)
        .Event("OnChange", &TkColorsPanel::OnChange);
  });
}

}  // namespace skin
