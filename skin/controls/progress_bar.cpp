/*
 * Draws a progress bar from the skin in place of the standard one, which still keeps the position
 * and range. The geometry functions turn the position, or the marquee's offset, into a filled
 * rectangle and then into blocks; ComposeBar paints the face and the blocks into the cache bitmap;
 * painting and the marquee timer copy that bitmap to the screen. LastBlocks holds the block count
 * last composed, so that a position change too small to add a block costs no repainting. Changes
 * of skin, style or size set it to -1, which forces the next composition.
 */
#include "skin/controls/progress_bar.h"

#include <cmath>
#include <mutex>

#include "classlib/typinfo.h"
#include "platform/controls/controls.h"
#include "skin/controls/box_shared.h"
#include "skin/core/control_paint.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_border.h"
#include "skin/core/skin_paint.h"
#include "skin/core/suite_helpers.h"

namespace skin {

namespace {
// Round half to even.
int ProgressRound(double X) { return int(std::nearbyint(X)); }
}  // namespace

TkProgressBar::TkProgressBar(TComponent* AOwner) : TkSkinned(AOwner, TkControlKind::Gauge, false) {
  RegisterProgressBarControls();
  // The bar covers its whole rectangle, so nothing needs painting behind it first.
  FControlStyle.Include(csOpaque);
  FMarqueeTimer = new TTimer(this);
  FMarqueeTimer->SetEnabled(false);
  FMarqueeTimer->SetInterval(30);
  FMarqueeTimer->SetOnTimer([this](TObject*) { MarqueeTick(); });
  FSkinData->SetupSkinState();
}

// The bar also owns the timer as a component, but the base class would free it only after this
// class's part is gone. Deleting it here means no tick can reach a half destroyed bar.
TkProgressBar::~TkProgressBar() {
  delete FMarqueeTimer;
  FMarqueeTimer = nullptr;
}

// The skin is not asked about here: if none is active, the first tick switches the timer off
// again.
void TkProgressBar::Loaded() {
  TkSkinned::Loaded();
  if (!BoxDesigning(this) && FStyle == TProgressBarStyle::pbstMarquee && !FMarqueeTimer->Enabled())
    FMarqueeTimer->SetEnabled(true);
}

void TkProgressBar::SetProgressSkin(const std::string& V) {
  if (FProgressSkin == V) return;
  FProgressSkin = V;
  // The same number of blocks in another skin section is a different picture, so the count must
  // not match.
  LastBlocks = -1;
  FSkinData->RedrawOwner(false);
}

void TkProgressBar::UpdateMarqueeTimer() {
  FMarqueeTimer->SetEnabled(FSkinData->HasActiveSkin(true) && FStyle == TProgressBarStyle::pbstMarquee &&
                            !BoxDesigning(this));
}

// Entering marquee style keeps the current position, and returning to normal brings it back. The
// position is set last, so that it reaches the newly made window and not the one being replaced.
void TkProgressBar::SetStyle(TProgressBarStyle V) {
  if (FStyle == V) return;
  FStyle = V;
  if (V == TProgressBarStyle::pbstMarquee) {
    SavedPosition = Position();
    DoubleBuffered = false;
  }
  UpdateMarqueeTimer();
  LastBlocks = -1;
  if (HandleAllocated()) RecreateWnd();
  if (V == TProgressBarStyle::pbstNormal) SetPosition(SavedPosition);
}

// One pixel in from each edge: a bar of 150 by 17 gives (1, 1, 149, 16).
TRect TkProgressBar::InnerRect() const { return TRect(1, 1, Width() - 1, Height() - 1); }

TRect TkProgressBar::BarArea() const {
  const TRect i = InnerRect();
  const int b = BorderWidth();
  return TRect(i.Left + b, i.Top + b, i.Right - b, i.Bottom - b);
}

// A block fills the bar's thickness inside the border. Its length is 9 for a marquee, the filled
// length for a smooth bar, and otherwise 0.66 of the thickness less 2: a bar 17 high without a
// border has 15 inside, 9.9 rounds to 10, and the block is 8 long. A very thin bar can give a
// length of 1 or less, so callers have to check.
TSize TkProgressBar::BlockSize() {
  const TRect i = InnerRect();
  const int b2 = 2 * BorderWidth();
  TSize s{};
  if (FStyle == TProgressBarStyle::pbstMarquee) {
    if (Vertical()) s = TSize{i.Width() - b2, 9};
    else s = TSize{9, i.Height() - b2};
  } else if (!Vertical()) {
    s.cy = i.Height() - b2;
    s.cx = Smooth() ? BarRect().Width() : ProgressRound(s.cy * 0.66) - 2;
  } else {
    s.cx = i.Width() - b2;
    s.cy = Smooth() ? BarRect().Height() : ProgressRound(s.cx * 0.66) - 2;
  }
  return s;
}

TRect TkProgressBar::BarRect() {
  TRect r = BarArea();
  // The distance from the control's edge to the bar area, on each side.
  const int L = 1 + BorderWidth();
  if (FStyle == TProgressBarStyle::pbstMarquee) {
    if (Vertical()) {
      r.Bottom = ProgressRound(Height() - MarqueePos);
      r.Top = r.Bottom - MarqueeLength;
    } else {
      r.Left = ProgressRound(r.Left + MarqueePos);
      r.Right = r.Left + MarqueeLength;
    }
    return r;
  }
  // An empty range would divide by zero below; the whole area is returned instead.
  if (Max() == Min()) return r;
  const int pos = Position();
  // Widened to 64 bits before subtracting, since a range from a large negative to a large positive
  // value overflows an int.
  const double span = double(int64_t(Max()) - int64_t(Min()));
  const double done = double(int64_t(pos) - int64_t(Min()));
  if (Vertical()) {
    const double F = (Height() - 2 * L) / span;
    // At Max the edge is set exactly, without rounding. Left can stand for the top here because
    // the area is inset equally on all sides.
    r.Top = pos == Max() ? r.Left : r.Bottom - ProgressRound(F * done);
  } else {
    const double F = (Width() - 2 * L) / span;
    // For a width of 150, no border and a range of 0 to 100, F is 1.48, so position 50 gives 74
    // pixels and a right edge of 75. At Max the edge is 149.
    r.Right = pos == Max() ? Width() - r.Left : r.Left + ProgressRound(F * done);
  }
  return r;
}

// Gives the rectangles to paint, in the bar's own coordinates, starting at the left or at the
// bottom. The list is empty for an empty range, for a bar without area and for blocks too thin to
// draw.
std::vector<TRect> TkProgressBar::BlockRects() {
  std::vector<TRect> blocks;
  if (Min() >= Max()) return blocks;
  const TRect f = BarRect();
  if (f.Width() <= 0 || f.Height() <= 0) return blocks;
  const TSize s = BlockSize();
  const int W = s.cx, H = s.cy;
  if (FStyle == TProgressBarStyle::pbstMarquee) {
    if (W <= 1 || H <= 1) return blocks;
    // Five blocks one pixel apart. One that starts beyond the far edge comes in again at the other
    // side: in a bar 150 wide with the first block at 120, the fifth would start at 160 and is
    // moved to 10.
    for (int i = 0; i < 5; ++i) {
      if (Vertical()) {
        int y = f.Bottom - i * (H + 1) - H;
        if (y < 0) y += Height();
        blocks.push_back(TRect(f.Left, y, f.Left + W, y + H));
      } else {
        int x = i * (W + 1) + f.Left;
        if (x > Width()) x -= Width();
        blocks.push_back(TRect(x, f.Top, x + W, f.Top + H));
      }
    }
    return blocks;
  }
  if (Smooth()) {
    // one block exactly as long as the filled part
    if (f.Width() > 1 && f.Height() > 1) blocks.push_back(f);
    return blocks;
  }
  if (W <= 1 || H <= 1) return blocks;
  const int pos = Position();
  if (!(Min() < pos)) return blocks;
  const TRect i = InnerRect();
  const int A = Vertical() ? i.Height() - 2 : i.Width() - 2;
  const int len = Vertical() ? H : W;
  // C is how many blocks fit with at least 2 pixels between them, G the even gap after sharing out
  // the spare pixels, N how many are filled. A bar of 150 by 17 without a border has A = 146 and
  // blocks of 8, so C = 146 / 10 = 14, G = 34 / 13 = 2, and half the range fills 7. A single block
  // is ruled out first, as the gap divides by C - 1.
  const int C = A / (len + 2);
  if (C <= 1) return blocks;
  const int G = (A - len * C) / (C - 1);
  const int N = ProgressRound(double(int64_t(pos) - Min()) * C / double(int64_t(Max()) - Min()));
  for (int g = 0; g < N; ++g) {
    if (Vertical()) {
      const int y = f.Bottom - g * (H + G) - H;
      blocks.push_back(TRect(f.Left, y, f.Left + W, y + H));
    } else {
      const int x = g * (W + G) + f.Left;
      blocks.push_back(TRect(x, f.Top, x + W, f.Top + H));
    }
  }
  // Whole-number gaps leave a remainder at the far end, which a full bar closes with one more,
  // usually shorter, block. In the example above 146 - 13 * 10 - 8 leaves 8 pixels, so a block
  // from 141 to 149 is added. A remainder of 3 or less stays empty.
  if (N > 0 && pos == Max()) {
    const int rest = A - (N - 1) * (len + G) - len;
    if (rest > 3) {
      if (Vertical()) {
        const int h = i.Height() - N * (H + G);
        blocks.push_back(TRect(f.Left, f.Top, f.Left + W, f.Top + h));
      } else {
        const int x = N * (W + G) + f.Left;
        blocks.push_back(TRect(x, f.Top, x + rest, f.Top + H));
      }
    }
  }
  return blocks;
}

// Brings the cache bitmap up to date, or leaves it as it is when a block-style bar would look the
// same. The count N is worked out just as in BlockRects, and the two formulas have to stay alike
// or the bar would skip paintings it needs.
void TkProgressBar::ComposeBar() {
  TkCommonData& D = *FSkinData;
  const bool sized = D.CacheBitmap && D.CacheBitmap->Width() == Width() && D.CacheBitmap->Height() == Height();
  if (FStyle == TProgressBarStyle::pbstNormal && !Smooth() && sized) {
    const TSize s = BlockSize();
    const TRect i = InnerRect();
    const int A = Vertical() ? i.Height() - 2 : i.Width() - 2;
    const int len = Vertical() ? s.cy : s.cx;
    const int C = len + 2 > 0 ? A / (len + 2) : 0;
    const int pos = Position();
    const int N = (C >= 2 && Min() < Max() && Min() < pos)
                      ? ProgressRound(double(int64_t(pos) - Min()) * C / double(int64_t(Max()) - Min()))
                      : 0;
    // Max is never skipped, because a full bar may get its closing block without a change of N:
    // with 14 blocks, position 97 of 100 gives 13.58 and already rounds to 14.
    if (N == LastBlocks && pos != Max() && !D.BackgroundDirty) return;
    LastBlocks = N;
  }
  D.PrepareCacheBitmap();
  if (!D.CacheBitmap) return;
  TkBitmap32& cache = *D.CacheBitmap;
  TkcCacheInfo bg;
  D.GetParentCacheInfo(bg);
  // The face goes over the full size first and wipes out the old blocks, so a falling position
  // needs no separate erasing.
  PaintSkinDataItem(D, bg, 0, TRect(0, 0, Width(), Height()), TPoint(Left(), Top()), cache, true);
  D.BackgroundDirty = false;
  if (Min() >= Max()) return;
  TkSkinManager* m = D.SkinManager();
  if (!m) return;
  const std::string name = !FProgressSkin.empty() ? FProgressSkin : Vertical() ? "PROGRESSV" : "PROGRESSH";
  const int idx = m->FindSectionIndex(name);
  // The finished face serves as the background of the blocks. Each block is painted in its own
  // small bitmap at (0, 0), with its place in the bar passed along so the matching piece of
  // background is used, and is then copied in.
  const TkcCacheInfo own = BuildCacheInfo(&cache, 0, 0);
  for (const TRect& b : BlockRects()) {
    if (b.Width() <= 0 || b.Height() <= 0) continue;
    TkBitmap32 block(b.Width(), b.Height());
    PaintSectionItem(idx, name, own, 0, TRect(0, 0, b.Width(), b.Height()), TPoint(b.Left, b.Top), block, m);
    CopyRect(cache, b.Left, b.Top, block, TRect(0, 0, b.Width(), b.Height()));
  }
}

// Without a device context it takes the window's own and releases it at the end; one passed in
// stays the caller's. Either way the context's state is saved and restored.
void TkProgressBar::PaintToDC(HDC DC) {
  if (Width() <= 0 || Height() <= 0) return;
  TkCommonData& D = *FSkinData;
  const bool own = DC == nullptr;
  if (own) DC = GetDC(Handle());
  const int saved = SaveDC(DC);
  D.RecheckUpdating(false);
  // A bar that was partly hidden at the last paint, or whose parent reports itself half visible,
  // cannot rely on its old background. PartlyHidden is renewed only after this test, so its new
  // value counts for the next paint.
  D.BackgroundDirty = D.BackgroundDirty || D.PartlyHidden || (Parent() && QuerySuiteCommand(Parent(), scAskHalfVisible));
  D.PartlyHidden = !ControlInsideParent(this);
  // a new position changes the bar even over an unchanged background
  ComposeBar();
  if (D.CacheBitmap) {
    FillControlCorners(D, 0, AllCorners);
    const TRect all(0, 0, Width(), Height());
    // Child windows are left out of the copy, as they paint themselves; graphic children have no
    // window and are drawn on top afterwards.
    CopyCacheExceptChildren(this, &D, all, all, DC, false, 0, 0);
    PaintGraphicChildren(DC, this, false, TPoint(0, 0));
  }
  RestoreDC(DC, saved);
  if (own) ReleaseDC(Handle(), DC);
}

// Composes and shows the current frame, then moves the offset for the next one. A hidden bar keeps
// its timer but stands still, while a bar without an active skin stops the timer.
void TkProgressBar::MarqueeTick() {
  TkCommonData& D = *FSkinData;
  if (!D.HasActiveSkin(true)) {
    FMarqueeTimer->SetEnabled(false);
    return;
  }
  if (!Visible()) return;
  if (HandleAllocated()) {
    ComposeBar();
    if (D.CacheBitmap) {
      HDC dc = GetDC(Handle());
      BlitToDc(dc, 0, 0, Width(), Height(), *D.CacheBitmap, 0, 0);
      ReleaseDC(Handle(), dc);
    }
  }
  // A longer marquee interval makes the steps smaller: an interval of 10 with a step of 10 moves
  // 18 / 37 * 10, about 4.9 pixels a tick. The offset keeps its fraction and BarRect rounds it. It
  // starts again at 0 once it is within one step of the width.
  MarqueePos += 18.0 / (MarqueeInterval() + 27) * MarqueeStep * MarqueeDir;
  if (!(MarqueePos < Width() - MarqueeStep)) MarqueePos = 0;
}

// The suite's commands come first; with a skin the painting messages, then those every skinned
// control shares; the rest goes to the standard progress bar.
bool TkProgressBar::OpeningMessage(TMessage& M) {
  return OwnSkinNotice(M) || (M.Msg == SuiteMessage && SuiteCommand(M));
}

// The suite sub-commands; true when the message ends here.
bool TkProgressBar::SuiteCommand(TMessage& M) {
  switch (BoxSubCommand(M)) {
    case scParentUpdateDone: return ParentUpdateDone();
    case scIsSkinned: M.Result = 1; return true;
    case scAskBgInfo: AskBgInfo(M); return true;
    case scAskApplication: M.Result = reinterpret_cast<LRESULT>(Application); return true;
    default: return false;
  }
}

// With a skin: a move or size makes the blocks be counted again, a position may be taken without
// the standard bar painting; false leaves a message to the shared handling.
bool TkProgressBar::SkinnedMessage(TMessage& M) {
  switch (M.Msg) {
    case WM_MOVE:
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED:
      LastBlocks = -1;
      return false;
    case PBM_SETPOS: PBMSetPos(M); return true;
    default: return false;
  }
}

void TkProgressBar::SkinLoadedEvent(const TkSkinNotice& N) {
  TkSkinned::SkinLoadedEvent(N);
  // Notices for another skin manager go to the base class and change nothing more here.
  if (!N.OwnManager) return;
  CommonControlMessage(N.Message, FSkinData.get());
  // An active skin is one of the timer's conditions, so a marquee bar can start moving now.
  UpdateMarqueeTimer();
  LastBlocks = -1;
}

void TkProgressBar::SkinUnloadedEvent(const TkSkinNotice& N) {
  TkSkinned::SkinUnloadedEvent(N);
  if (!N.OwnManager) return;
  if (FStyle == TProgressBarStyle::pbstMarquee) FMarqueeTimer->SetEnabled(false);
  CommonControlMessage(N.Message, FSkinData.get());
  // The skinned bar suppressed the standard background and frame, so both are asked for again, at
  // once, to clear away the skin's picture.
  if (HandleAllocated())
    RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

void TkProgressBar::SkinRefreshedEvent(const TkSkinNotice& N) {
  TkSkinned::SkinRefreshedEvent(N);
  if (!N.OwnManager) return;
  CommonControlMessage(N.Message, FSkinData.get());
  // Without this the repaint could find the same block count and show the cache painted before the
  // refresh.
  LastBlocks = -1;
  Repaint();
}

// The bar held back while its parent updated paints now; false when it held nothing back.
bool TkProgressBar::ParentUpdateDone() {
  if (!FSkinData->IsUpdating()) return false;
  // The lock is lifted before repainting, since the bar is still marked as updating until then.
  FSkinData->PaintLocked = false;
  Repaint();
  return true;
}

// The children see the bar's cache behind them, or hear that it is not ready yet.
void TkProgressBar::AskBgInfo(TMessage& M) {
  auto* info = reinterpret_cast<TkcBackgroundInfo*>(M.LParam);
  // The bitmap is only lent: the bar keeps ownership, and a child must not free it. The zero
  // offsets say that it starts at the bar's own top left corner.
  info->Bmp = FSkinData->CacheBitmap.get();
  info->X = info->Y = 0;
  info->Kind = FSkinData->CacheBitmap ? bgkBitmap : bgkNotReady;
}

// With a skin the bar paints the whole face itself: the standard bar paints neither a background
// nor a frame.
bool TkProgressBar::PaintFaceEvent(TkPaintInfo& E) {
  PAINTSTRUCT ps{};
  // Runs even when the message brings its own device context: BeginPaint marks the window as
  // painted, and without it the system would go on sending paint messages.
  HDC dc = BeginPaint(Handle(), &ps);
  PaintToDC(E.DC ? E.DC : dc);
  EndPaint(Handle(), &ps);
  E.Message.Result = 0;
  return true;
}

bool TkProgressBar::EraseBackgroundEvent(TkPaintInfo& E) {
  // A result of 1 tells the system that the background is dealt with, so it is not erased before
  // the face is drawn, which would flicker.
  E.Message.Result = 1;
  return true;
}

bool TkProgressBar::PaintFrameEvent(TkPaintInfo& E) {
  E.Message.Result = 0;
  return true;
}

bool TkProgressBar::PrintEvent(TkPaintInfo& E) {
  // A print request wants the picture now, even if painting was being held back.
  FSkinData->PaintLocked = false;
  PaintToDC(E.DC);
  return true;
}

// A marquee bar takes a position without painting the standard bar over its own.
void TkProgressBar::PBMSetPos(TMessage& M) {
  if (FStyle != TProgressBarStyle::pbstMarquee) {
    TProgressBar::WndProc(M);
    return;
  }
  // Redrawing is off just while the standard procedure stores the position. It has to be switched
  // on again afterwards, or the window would stay without updates.
  SendMessageA(Handle(), WM_SETREDRAW, 0, 0);
  TProgressBar::WndProc(M);
  SendMessageA(Handle(), WM_SETREDRAW, 1, 0);
}

// Every constructor calls this, and call_once lets the registration happen a single time.
void RegisterProgressBarControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterControlFrameTypes();
    DefineClass<TkProgressBar, TProgressBar>("TkProgressBar")
        .ObjectProperty("SkinData", &TkProgressBar::SkinData, nullptr)
        .Property("ProgressSkin", &TkProgressBar::ProgressSkin, &TkProgressBar::SetProgressSkin)
        .Property("Style", &TkProgressBar::Style, &TkProgressBar::SetStyle).Default(TProgressBarStyle::pbstNormal);
  });
}

}  // namespace skin
