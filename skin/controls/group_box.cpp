/*
 * Paints a skinned group box, its frame and its caption band, and answers the suite's messages for
 * it. PaintToDC is the centre: it has PrepareCache compose parent background, frame and caption in
 * the cache bitmap, then copies that to the device around the child controls. While the box or its
 * parent is updating, PaintLocked or FPaintDeferred holds the painting back until ParentUpdateDone
 * starts it again. Setters and skin events do not draw themselves but ask for a redraw. Without an
 * active skin, painting goes to TGroupBox.
 */
#include "skin/controls/group_box.h"

#include <algorithm>
#include <mutex>

#include "classlib/typinfo.h"
#include "skin/controls/box_shared.h"
#include "skin/core/control_paint.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_helpers.h"

namespace skin {

namespace {
// The window control's bevel width the band is widened by when it is very narrow.
constexpr int GroupBandBevelWidth = 1;
}  // namespace

// ---- TkMargin ----

void TkMargin::SetValue(int Index, int V) {
  // The mask keeps the index within the four values: 4 would land on 0.
  FValues[Index & 3] = V;
  Changed();  // also when nothing changed: the owner repaints either way
}

void TkMargin::Changed() {
  auto* g = dynamic_cast<TkGroupBox*>(FControl);
  // Nothing is redrawn while the box is loading, nor when the margin belongs to another kind of
  // control.
  if (g && !ControlLoading(g)) g->SkinData()->RedrawOwner(false);
}

void TkMargin::Assign(TPersistent* Source) {
  if (auto* m = dynamic_cast<TkMargin*>(Source)) {
    // The fields are copied directly, because four calls of SetValue would ask for four repaints.
    for (int i = 0; i < 4; ++i) FValues[i] = m->FValues[i];
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

// ---- TkGroupBox ----

TkGroupBox::TkGroupBox(TComponent* AOwner) : TkSkinned(AOwner, TkControlKind::GroupBox, true) {
  RegisterGroupBoxControls();
  FControlStyle.Exclude(csOpaque);
  // CaptionBox uses the margin without testing it, so it must exist before the box is first
  // painted.
  FCaptionMargin = std::make_unique<TkMargin>(this);
  FSkinData->SetupSkinState();
}

TkGroupBox::~TkGroupBox() { FCaptionMargin.reset(); }

void TkGroupBox::Redraw() { FSkinData->RedrawOwner(false); }

void TkGroupBox::SetCaptionLayout(TkGroupCaptionLayout V) {
  if (FCaptionLayout == V) return;
  FCaptionLayout = V;
  // Without a caption no band is painted, so its place does not matter.
  if (!Caption().empty()) Redraw();
}

void TkGroupBox::SetCaptionYOffset(int V) {
  if (FCaptionYOffset == V) return;
  FCaptionYOffset = V;
  Redraw();
}

void TkGroupBox::SetCaptionSkin(const std::string& V) {
  if (FCaptionSkin == V) return;
  FCaptionSkin = V;
  Redraw();
}

void TkGroupBox::SetCaptionWidth(int V) {
  if (FCaptionWidth == V) return;
  // With 0, CaptionBox fits the band to the text; another value fixes the width, and PaintCaption
  // then shortens a long text with an ellipsis.
  FCaptionWidth = V;
  Redraw();
}

void TkGroupBox::AdjustClientRect(TRect& R) {
  if (ControlDestroying(this)) return;
  TGroupBox::AdjustClientRect(R);
  // The children's area moves down with the band, or up when the offset is negative.
  R.Top += FCaptionYOffset;
}

int TkGroupBox::CaptionBandHeight() {
  // Measured on a fixed letter, so the height depends on the font and not on the caption: text 13
  // high gives 15, and the least possible is 6.
  const TSize s = FontTextSize(TextFontOf(Font()), "W");
  return std::max<int>(4, s.cy) + 2;
}

TRect TkGroupBox::CaptionBox() {
  const int H = CaptionBandHeight(), W = Width(), Y = FCaptionYOffset;
  const TkMargin& M = *FCaptionMargin;
  const int T = FontTextSize(TextFontOf(Font()), Caption()).cx;
  const bool rtl = UseRightToLeftAlignment();
  TRect r;
  if (FSkinData->HasActiveSkin(false)) {
    // With band height 15 and no margins, an offset of -5 gives -5 to 10, the whole band moved up.
    // An offset of 5 gives 0 to 20, a taller band that still starts at the top. Without a skin the
    // offset is left out.
    r.Bottom = H + Y + M.Top() + M.Bottom();
    if (Y < 0) r.Top = Y;
  } else {
    r.Bottom = H + M.Top() + M.Bottom();
  }
  // Reading from right to left swaps the two corner layouts; the centred one is not affected.
  const bool atLeft = (FCaptionLayout == TkGroupCaptionLayout::clTopLeft && !rtl) ||
                      (FCaptionLayout == TkGroupCaptionLayout::clTopRight && rtl);
  if (FCaptionWidth == 0) {
    // For a box 200 wide, text 50 and side margins of 2 each, the left edge is 70 centred, 6 at
    // the left and 136 at the right. The margins count twice in the width, 50 + 8 = 58, so the
    // right edge is 128, 64 or 194.
    if (FCaptionLayout == TkGroupCaptionLayout::clTopCenter) r.Left = (W - T - (M.Left() + M.Right()) - 6) / 2;
    else if (atLeft) r.Left = 6;
    else r.Left = W - T - 2 * (M.Left() + M.Right()) - 6;
    r.Left = std::max<LONG>(r.Left, 0);
    r.Right = std::min<LONG>(r.Left + T + 2 * (M.Left() + M.Right()), W);
  } else {
    const int CW = FCaptionWidth;
    // The same box with a fixed width of 80 gives 57 to 139 centred, 8 to 90 at the left and 112
    // to 194 at the right; the left margin is added to the width.
    if (FCaptionLayout == TkGroupCaptionLayout::clTopCenter) r.Left = (W - CW - 6) / 2;
    else if (atLeft) r.Left = M.Left() + 6;
    else r.Left = W - CW - 6 - M.Right();
    // The limits keep the band inside the box, so a wide caption in a narrow box is cut at the
    // box's edge.
    r.Left = std::max<LONG>(r.Left, 0);
    r.Right = std::min<LONG>(r.Left + CW + M.Left(), W);
  }
  // A band 0 wide becomes 2 wide, and one of 1 becomes 3.
  if (r.Width() < 2 * GroupBandBevelWidth) {
    r.Left -= GroupBandBevelWidth;
    r.Right += GroupBandBevelWidth;
  }
  return r;
}

// Composes the whole box in the cache bitmap. False means there is nothing to show yet, and
// PaintToDC then leaves the device untouched.
bool TkGroupBox::PrepareCache() {
  TkCommonData& D = *FSkinData;
  D.PrepareCacheBitmap();
  if (!D.CacheBitmap) return false;
  TkcBackgroundInfo bg;
  if (Parent()) QueryParentBackground(bg, Parent(), false);
  if (bg.Kind == 3) {
    // The lock is released and the wait noted in FPaintDeferred instead, which alone is enough to
    // send ParentUpdateDone into its repaint.
    D.PaintLocked = false;
    FPaintDeferred = true;  // the parent's end of update (sub-command 6) paints the box
    return false;
  }
  FPaintDeferred = false;
  TkcCacheInfo info = BackgroundToPaintInfo(bg);
  TkBitmap32& cache = *D.CacheBitmap;
  const TRect C = CaptionBox();
  // the strip under the band shows the parent
  if (info.Bmp) {
    // The parent's bitmap is read at the box's place in the parent, moved by the offset that came
    // with it.
    CopyRect(cache, 0, 0, *info.Bmp,
             TRect(Left() + info.X, Top() + info.Y, Left() + info.X + Width(), Top() + info.Y + C.Height()));
  } else if (Parent()) {
    FillArgbRect(cache, TRect(0, 0, Width(), C.Bottom), info.FillColor, 255);
  }
  // The frame starts at half the band's height, so that its top line runs behind the middle of the
  // caption: a band 15 high gives 7. With a negative offset the band rises above and the frame
  // takes the full height.
  const int F = FCaptionYOffset < 0 ? 0 : C.Height() / 2;
  PaintSkinDataItem(D, info, 0, TRect(0, F, Width(), Height()), TPoint(Left(), Top() + F), cache, true);
  // Painted after the frame, because the band has to cover the frame's top line.
  if (!Caption().empty()) PaintCaption(C);
  // Cleared only once the cache is complete; until then scAskUpdating answers 1.
  D.BackgroundDirty = false;
  return true;
}

void TkGroupBox::PaintCaption(TRect C) {
  TkCommonData& D = *FSkinData;
  TkBitmap32& cache = *D.CacheBitmap;
  TkSkinManager* man = D.SkinManager();
  const TkMargin& M = *FCaptionMargin;
  // A band fitted to its text centres it. In a band of fixed width the text starts at the left,
  // since no alignment flag is set.
  unsigned flags = DT_SINGLELINE | DT_VCENTER | (FCaptionWidth == 0 ? DT_CENTER : DT_END_ELLIPSIS);
  flags |= DrawTextBiDiModeFlagsReadingOnly();
  const int state = Focused() ? 1 : 0;
  const TkTextFont font = TextFontOf(Font());
  if (FCaptionSkin.empty()) {
    TkcCacheInfo bg;
    // The band is filled with the parent's background rather than the box's, which interrupts the
    // frame line behind the caption.
    D.GetParentCacheInfo(bg);
    const int s = man ? man->FindSectionIndex("CHECKBOX") : -1;
    if (bg.Bmp) {
      PaintSectionItem(s, "CHECKBOX", bg, state, C, TPoint(Left() + C.Left, Top() + C.Top), cache, man);
    } else {
      FillArgbRect(cache, C, bg.FillColor, 255);
    }
    const TRect t(C.Left + M.Left(), C.Top + M.Top(), C.Right - M.Right(), C.Bottom - M.Bottom());
    DrawControlCaption(cache, Caption(), true, t, flags, D, false, Font()->Color(), font);
    return;
  }
  // A band without area has nothing to paint, and without a manager the named section cannot be
  // looked up.
  if (C.Width() <= 0 || C.Height() <= 0 || !man) return;
  // The cache itself serves as background here, so what is already painted can show through the
  // band. The band is built in its own bitmap and copied back at the end, which keeps the source
  // unchanged while it is read.
  const TkcCacheInfo own = BuildCacheInfo(&cache, 0, 0);
  const int s = man->FindSectionIndex(FCaptionSkin);
  TkBitmap32 band(C.Width(), C.Height());
  PaintSectionItem(s, FCaptionSkin, own, state, TRect(0, 0, band.Width(), band.Height()), TPoint(C.Left, C.Top), band,
                   man);
  const TRect t(M.Left(), M.Top(), band.Width() - M.Right(), band.Height() - M.Bottom());
  if (!D.CustomFont) DrawSectionText(band, Caption(), true, t, flags, s, 0, man, Font()->Color(), font);
  else DrawArgbTextColor(band, Caption(), t, flags, Font()->Color(), font);
  CopyRect(cache, C.Left, C.Top, band, TRect(0, 0, band.Width(), band.Height()));
}

void TkGroupBox::PaintToDC(HDC DC) {
  TkCommonData& D = *FSkinData;
  if (!D.HasActiveSkin(true) || ControlDestroying(this)) return;
  if (!Visible() && !BoxDesigning(this)) return;
  // During an animation only the device named as print device is painted; others are left alone.
  if (BoxAnimating() && DC != D.PrintDevice) return;
  // Worked out anew at each painting, so a lock left from an earlier one does not last by itself.
  D.PaintLocked = D.IsUpdating();
  if (D.PaintLocked) return;
  if (D.DependsOnParentBackground() && Parent()) {
    const TRect p = Parent()->ClientRect();
    auto out = [&](LONG x, LONG y) { return x < p.Left || y < p.Top || x >= p.Right || y >= p.Bottom; };
    // Only two opposite corners are tested, one pixel inside. A box from 0 to 100 in a parent 80
    // wide tests x = 99, which is outside, so it counts as partly hidden.
    D.PartlyHidden = out(Left() + 1, Top() + 1) || out(Left() + Width() - 1, Top() + Height() - 1);
  } else {
    D.PartlyHidden = false;
  }
  // In an urgent repaint the cache was already composed by SetUrgent and is used as it stands.
  if (!D.UrgentRepaint && !PrepareCache()) return;
  const TRect all(0, 0, Width(), Height());
  // The order matters: the box's picture first, then the graphic children on top of it, and only
  // then the word to the children that the update is over. The early returns above send no such
  // word.
  CopyCacheExceptChildren(this, &D, all, all, DC, false, 0, 0);
  PaintGraphicChildren(DC, this, false, TPoint(0, 0));
  BroadcastEndUpdate(this);
}

void TkGroupBox::Paint() {
  if (FSkinData && FSkinData->HasActiveSkin(true)) PaintToDC(Canvas()->Handle());
  else TGroupBox::Paint();
}

void TkGroupBox::AfterStandard(TMessage& M) {
  if (M.Msg == WM_SIZE && BoxDesigning(this) && HandleAllocated()) SendMessageA(Handle(), WM_PAINT, 0, 0);
}

// Only suite messages can end here; a false from SuiteCommand lets the message go on.
bool TkGroupBox::OpeningMessage(TMessage& M) { return M.Msg == SuiteMessage && SuiteCommand(M); }

// With a skin every suite command ends here; the window messages may go on.
bool TkGroupBox::SkinnedMessage(TMessage& M) {
  if (M.Msg != SuiteMessage) return WindowMessage(M);
  SkinnedSuiteCommand(M);
  return true;
}

// The suite sub-commands answered with or without a skin; true when the message ends here.
bool TkGroupBox::SuiteCommand(TMessage& M) {
  switch (BoxSubCommand(M)) {
    case scIsSkinned: M.Result = 1; return true;
    case scAskApplication: M.Result = reinterpret_cast<LRESULT>(Application); return true;
    case scSkinLoaded:
    case scSkinUnloaded:
    case scRepaintSkin:
      return true;  // every manager's news, taken by the named skin handlers
    case scAskBgInfo: return AskBgInfo(M);
    default: return false;
  }
}

// With a skin every other sub-command ends here.
void TkGroupBox::SkinnedSuiteCommand(TMessage& M) {
  TkCommonData* D = FSkinData.get();
  switch (BoxSubCommand(M)) {
    case scParentUpdateDone: ParentUpdateDone(M); return;
    case scSetUrgent: SetUrgent(M); return;
    // A stale cache counts as updating too, so whoever asks does not take the old picture for a
    // finished one.
    case scAskUpdating: M.Result = (D->BackgroundDirty || D->IsUpdating()) ? 1 : 0; return;
    default: HandleControlSuiteCommand(M, D); return;
  }
}

// The window messages besides painting a skinned box answers itself; false sends them on to the
// shared and standard path.
bool TkGroupBox::WindowMessage(TMessage& M) {
  switch (M.Msg) {
    case WM_SETFOCUS:
    // Given straight to the standard handler and ended here, so the shared path does not see
    // changes of focus.
    case WM_KILLFOCUS: TGroupBox::WndProc(M); return true;
    case CM_TEXTCHANGED: FSkinData->RedrawOwner(false); return true;
    case CM_FONTCHANGED: CMFontChanged(M); return true;
    case WM_WINDOWPOSCHANGED:
    // Only marks the cache as stale; the message must go on, because the standard handling still
    // has to act on it.
    case CM_VISIBLECHANGED: FSkinData->BackgroundDirty = true; return false;
    case WM_MOVE: WMMove(); return false;
    default: return false;
  }
}

void TkGroupBox::SkinLoadedEvent(const TkSkinNotice& N) {
  TkSkinned::SkinLoadedEvent(N);
  // Children are told whichever manager loaded the skin, and before the box itself takes the news;
  // SkinChanged does it the other way round for its own manager.
  N.BroadcastTo(this);
  if (N.OwnManager) CommonControlMessage(N.Message, FSkinData.get());
}

void TkGroupBox::SkinUnloadedEvent(const TkSkinNotice& N) {
  TkSkinned::SkinUnloadedEvent(N);
  SkinChanged(N);
}

void TkGroupBox::SkinRefreshedEvent(const TkSkinNotice& N) {
  TkSkinned::SkinRefreshedEvent(N);
  SkinChanged(N);
}

// A skin unloaded or repainted: the children hear of it; when it is this box's manager's, the box
// takes it first and repaints.
void TkGroupBox::SkinChanged(const TkSkinNotice& N) {
  if (!N.OwnManager) {
    N.BroadcastTo(this);
    return;
  }
  CommonControlMessage(N.Message, FSkinData.get());
  N.BroadcastTo(this);
  Repaint();
}

// With a caption band of its own, the children see the box's cache behind them.
bool TkGroupBox::AskBgInfo(TMessage& M) {
  // A false sends the question on to the shared handling.
  if (FCaptionSkin.empty() || !FSkinData->CacheBitmap) return false;
  auto* info = reinterpret_cast<TkcBackgroundInfo*>(M.LParam);
  // The bitmap is lent and stays the box's own. The offsets are 0 because the cache begins at the
  // box's upper left corner.
  info->Bmp = FSkinData->CacheBitmap.get();
  info->X = info->Y = 0;
  info->Kind = bgkBitmap;
  return true;
}

void TkGroupBox::ParentUpdateDone(TMessage& M) {
  TkCommonData* D = FSkinData.get();
  // With neither flag set no painting was missed, so the message takes the usual way: the shared
  // handler first, the standard one if that declines.
  if (!D->PaintLocked && !FPaintDeferred) {
    if (!CommonControlMessage(M, D)) TGroupBox::WndProc(M);
    return;
  }
  // asked afresh: a held flag would answer for itself and keep the box blank for good
  D->PaintLocked = false;
  FPaintDeferred = false;
  D->PaintLocked = D->IsUpdating();
  // If the box is still updating, the lock is set again and a later end of update tries once more.
  if (!D->PaintLocked && Showing())
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
}

void TkGroupBox::SetUrgent(TMessage& M) {
  CommonControlMessage(M, FSkinData.get());
  // PaintToDC skips PrepareCache while the urgent flag is set, so the cache has to be composed
  // now.
  if (FSkinData->UrgentRepaint) PrepareCache();
}

bool TkGroupBox::PaintFaceEvent(TkPaintInfo& E) {
  PAINTSTRUCT ps{};
  HDC given = E.DC;
  // BeginPaint and EndPaint run even when a device was handed in or PaintToDC returns early. They
  // mark the window as painted; without them Windows would go on sending WM_PAINT.
  HDC dc = BeginPaint(Handle(), &ps);
  PaintToDC(given ? given : dc);
  EndPaint(Handle(), &ps);
  E.Message.Result = 0;
  return true;
}

bool TkGroupBox::PrintEvent(TkPaintInfo& E) {
  // A lock still held from an update would count in IsUpdating, and PaintToDC would then print
  // nothing.
  FSkinData->PaintLocked = false;
  PaintToDC(E.DC);
  return true;
}

bool TkGroupBox::EraseBackgroundEvent(TkPaintInfo& E) {
  if (BoxDesigning(this)) TGroupBox::WndProc(E.Message);
  // Tells Windows that the background is done, so it does not erase the box before the cache
  // picture covers it.
  E.Message.Result = 1;
  return true;
}

void TkGroupBox::CMFontChanged(TMessage& M) {
  // The standard handling comes first, then the redraw, in which CaptionBox measures the band with
  // the font.
  TGroupBox::WndProc(M);
  if (!Caption().empty()) Redraw();
}

// Moved, a box that shows its parent's background is composed again.
void TkGroupBox::WMMove() {
  // The old value is kept in the condition, so a move cannot make a stale cache count as fresh.
  FSkinData->BackgroundDirty = FSkinData->BackgroundDirty || FSkinData->DependsOnParentBackground();
}

void RegisterGroupBoxControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterControlFrameTypes();
    // The layout type is registered before the class whose CaptionLayout property uses it.
    RegisterEnum<TkGroupCaptionLayout>("TkCaptionLayout", {"clTopLeft", "clTopCenter", "clTopRight"});
    // No factory is needed, because the box's constructor makes its margin.
    DefineClass<TkMargin, TPersistent>("TkMargin")
        .NoFactory()
        .Property("Left", &TkMargin::Left, &TkMargin::SetLeft).Default(2)
        .Property("Top", &TkMargin::Top, &TkMargin::SetTop).Default(0)
        .Property("Right", &TkMargin::Right, &TkMargin::SetRight).Default(2)
        .Property("Bottom", &TkMargin::Bottom, &TkMargin::SetBottom).Default(0);
    DefineClass<TkGroupBox, TGroupBox>("TkGroupBox")
        .Property("CaptionLayout", &TkGroupBox::CaptionLayout, &TkGroupBox::SetCaptionLayout)
          .Default(TkGroupCaptionLayout::clTopLeft)
        .ObjectProperty("CaptionMargin", &TkGroupBox::CaptionMargin, &TkGroupBox::SetCaptionMargin)
        .Property("CaptionYOffset", &TkGroupBox::CaptionYOffset, &TkGroupBox::SetCaptionYOffset).Default(0)
        .ObjectProperty("SkinData", &TkGroupBox::SkinData, nullptr)
        .Property("CaptionSkin", &TkGroupBox::CaptionSkin, &TkGroupBox::SetCaptionSkin)
        .Property("CaptionWidth", &TkGroupBox::CaptionWidth, &TkGroupBox::SetCaptionWidth).Default(0);
  });
}

}  // namespace skin
