/*
 * Paints a native track bar from the skin while the native control goes on handling input.
 * SkinWndProc answers WM_PAINT by having PaintCache compose the whole picture in the skin's cache
 * bitmap, then copies it to the window or to a DC given in WParam. PaintCache works from back to
 * front and asks the control for its channel, thumb and tick count on each call, so no geometry
 * has to be kept in step. The mouse button messages note the press in MousePressed, which selects
 * the image state at the next painting.
 */
#include "skin/forms/track_wnd.h"

#include <cmath>
#include <vector>

#include "platform/controls/controls.h"
#include "skin/core/control_paint.h"
#include "skin/core/glyphs.h"
#include "skin/core/resample.h"
#include "skin/core/skin_paint.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"
#include "skin/forms/dialog_hook.h"

namespace skin {

namespace {

constexpr UINT TrackGetNumTics = WM_USER + 16;
// Thumb size across the channel, in pixels, at which the size alone gives PaintCache no reason to
// rescale the thumb image.
constexpr int TrackStandardThumb = 23;
constexpr double TrackDisabledWeight = 0.4;

// The control fills the rectangle through the pointer during the call. r starts zeroed, so an
// unanswered message yields an empty rectangle, and PaintCache then draws no thumb.
RECT TrackQueryRect(HWND W, UINT Msg) {
  RECT r{};
  SendMessageA(W, Msg, 0, reinterpret_cast<LPARAM>(&r));
  return r;
}

// A copy of B mirrored left-right (Horizontal) or top-bottom.
TkBitmap32 TrackMirrored(const TkBitmap32& B, bool LeftRight) {
  // Column x comes from Width - 1 - x, or row y from Height - 1 - y, so mirroring twice gives the
  // source back; PaintCache relies on that for the background under the thumb.
  TkBitmap32 m(B.Width(), B.Height());
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x)
      m.At(x, y) = LeftRight ? B.At(B.Width() - 1 - x, y) : B.At(x, B.Height() - 1 - y);
  return m;
}

}  // namespace

bool TkcTrackWnd::IsVertical() const { return GetWindowLongA(AdaptedWnd, GWL_STYLE) & TBS_VERT; }

int TkcTrackWnd::TickSide() const {
  const DWORD s = DWORD(GetWindowLongA(AdaptedWnd, GWL_STYLE));
  // Asked first because it overrides the other bit: with TBS_BOTH set the answer is 2 whatever 0x4
  // says.
  if (s & TBS_BOTH) return 2;
  return (s & 0x4) ? 1 : 0;
}

// One tick has no distance to the next: it stands at the start instead of dividing by zero.
std::vector<int> TkcTrackWnd::TickPositions(int Start, int Length, int ThumbLen, int Count) {
  std::vector<int> r;
  if (Count < 1) return r;
  // The thumb's centre travels Length - ThumbLen, so the ticks stand half a thumb in from each
  // end: Start 10, Length 111, ThumbLen 11 and Count 11 give a step of 10 and ticks at 15, 25 and
  // on to 115.
  const double step = Count > 1 ? double(Length - ThumbLen) / (Count - 1) : 0.0;
  for (int i = 0; i < Count; ++i) r.push_back(int(std::nearbyint(i * step + Start + ThumbLen / 2)));
  return r;
}

void TkcTrackWnd::PaintCache() {
  const int W = WindowExtentX, H = WindowExtentY;
  SkinData->PrepareCacheBitmap();
  SkinData->CacheBitmap->SetSize(W, H);
  TkBitmap32& cache = *SkinData->CacheBitmap;
  TkcCacheInfo parent;
  GetWindowParentCacheInfo(AdaptedWnd, parent);
  PaintSkinDataItem(*SkinData, parent, MousePressed ? 1 : 0, TRect(0, 0, W, H), PosInParent, cache, true);
  TkSkinManager* M = SkinData->SkinManager();
  TrackBarIndex = M ? M->FindSectionIndex("TRACKBAR") : -1;
  // Without the section the cache holds just the background, and the blending for a disabled bar
  // is left out too.
  if (TrackBarIndex < 0) return;
  const bool vert = IsVertical();
  auto mask = [&](const char* Name) { return M->FindMaskInherited(TrackBarIndex, "TRACKBAR", Name); };

  // Channel; a vertical bar may report it lying down.
  RECT c = TrackQueryRect(AdaptedWnd, TBM_GETCHANNELRECT);
  if (vert && c.right - c.left > c.bottom - c.top) c = RECT{c.top, c.left, c.bottom, c.right};
  const int channel = mask("SLIDERCHANNEL");
  if (M->IsMaskIndexValid(channel)) {
    const TkMaskData& m = M->ma()[size_t(channel)];
    if (vert) {
      const int w = MaskImageWidth(m), d = (c.right - c.left - w + 1) / 2;
      c.left += d;
      c.right = c.left + w - 1;
    } else {
      // The image height replaces the native thickness and is centred in it. c keeps the new
      // edges, because the ticks are measured from them.
      const int h = MaskImageHeight(m), d = (c.bottom - c.top - h + 1) / 2;
      c.top += d;
      c.bottom = c.top + h - 1;
    }
    PaintMaskNineSlice(cache, TRect(c.left, c.top, c.right, c.bottom), BuildCacheInfo(&cache, 0, 0), m,
                       SkinData->IsHotOrFocused() ? 1 : 0, false);
  }

  const RECT t = TrackQueryRect(AdaptedWnd, TBM_GETTHUMBRECT);
  const int side = TickSide();
  if (!(GetWindowLongA(AdaptedWnd, GWL_STYLE) & TBS_NOTICKS)) {
    const int n = int(SendMessageA(AdaptedWnd, TrackGetNumTics, 0, 0));
    const int start = vert ? c.top : c.left;
    const int len = vert ? c.bottom - c.top : c.right - c.left;
    const int thumbLen = vert ? t.bottom - t.top : t.right - t.left;
    TickStep = n > 1 ? double(len - thumbLen) / (n - 1) : 0.0;
    const int thick = vert ? (t.right - t.left) - (c.right - c.left) : (t.bottom - t.top) - (c.bottom - c.top);
    // Half of what the thumb has over the channel, plus 2 pixels, keeps the ticks clear of the
    // thumb: a thumb 23 high over a channel 5 high gives 18 / 2 + 2 = 11.
    const int gap = thick / 2 + 2;
    const int tick = mask(vert ? "TICKVERT" : "TICKHORZ");
    auto drawTick = [&](int X, int Y) {
      if (M->IsMaskIndexValid(tick)) {
        const TkMaskData& m = M->ma()[size_t(tick)];
        DrawMaskGlyph(cache, vert ? X : X - MaskImageWidth(m), vert ? Y - MaskImageHeight(m) : Y, m,
                      MousePressed ? 1 : 0, BuildCacheInfo(&cache, 0, 0));
      } else {
        TRect r = vert ? TRect(X, Y, X + TickExtent, Y + 2) : TRect(X, Y, X + 2, Y + TickExtent);
        int count = 1;
        DrawBevelFrame(cache, r, clBtnShadow, clWhite, count);
      }
    };
    for (int p : TickPositions(start, len, thumbLen, n)) {
      // Side 1 takes this line alone, side 0 the next one alone, and side 2 both.
      if (side >= 1) vert ? drawTick(c.left - gap - TickExtent, p) : drawTick(p, c.top - gap - TickExtent);
      if (side != 1) vert ? drawTick(c.right + gap, p) : drawTick(p, c.bottom + gap);
    }
  }
  SendMessageA(AdaptedWnd, TBM_GETPOS, 0, 0);

  // A vertical bar prefers its own thumb image and falls back to the one shared with horizontal
  // bars.
  int thumb = vert ? mask("SLIDERVMASK") : -1;
  if (!M->IsMaskIndexValid(thumb)) thumb = mask("SLIDERMASK");
  const TRect tr(t.left, t.top, t.right, t.bottom);
  if (M->IsMaskIndexValid(thumb) && tr.Width() > 0 && tr.Height() > 0) {
    const TkMaskData& m = M->ma()[size_t(thumb)];
    const int w = MaskImageWidth(m), h = MaskImageHeight(m);
    const int across = vert ? tr.Width() : tr.Height();
    const bool resize = across != TrackStandardThumb && !(tr.Width() == w && tr.Height() == h);
    const int state = MousePressed ? 1 : 0;
    // The image is drawn at its own size over a rescaled copy of the background, and the result is
    // scaled back to the thumb. For side 1 the copy is mirrored before the drawing and again after
    // it, so the background ends as it was and the thumb image alone is turned round. The thumb
    // must come after the channel and ticks, since it takes up the pixels beneath it.
    if ((resize || side == 1) && w >= 2 && h >= 2 && tr.Width() >= 2 && tr.Height() >= 2) {
      TkBitmap32 under(tr.Width(), tr.Height());
      CopyRect(under, 0, 0, cache, tr);
      TkBitmap32 work(w, h);
      ResampleBitmap(under, work, w, h, ResampleFilter::Mitchell);
      if (side == 1) work = TrackMirrored(work, vert);
      DrawMaskGlyph(work, 0, 0, m, state, BuildCacheInfo(&work, 0, 0));
      if (side == 1) work = TrackMirrored(work, vert);
      TkBitmap32 back(tr.Width(), tr.Height());
      ResampleBitmap(work, back, tr.Width(), tr.Height(), ResampleFilter::Mitchell);
      CopyRect(cache, tr.Left, tr.Top, back, TRect(0, 0, tr.Width(), tr.Height()));
    } else {
      DrawMaskGlyph(cache, tr.Left + (tr.Width() - w) / 2, tr.Top + (tr.Height() - h) / 2, m, state,
                    BuildCacheInfo(&cache, 0, 0));
    }
  }

  // Done last, so that channel, ticks and thumb fade together with the background.
  if (!IsWindowEnabled(AdaptedWnd)) {
    if (parent.Ready && parent.Bmp)
      BlendBitmapKeyed(cache, 0, 0, *parent.Bmp,
                       TRect(PosInParent.X + parent.X, PosInParent.Y + parent.Y, PosInParent.X + parent.X + W,
                             PosInParent.Y + parent.Y + H),
                       TrackDisabledWeight, 0xFF00FF);
    else
      TintBitmap(cache, parent.FillColor, TrackDisabledWeight);
  }
}

void TkcTrackWnd::SkinWndProc(TMessage& Message) {
  if (Detached || !SkinData || !SkinData->HasActiveSkin(false)) {
    TkcMainWnd::SkinWndProc(Message);
    return;
  }
  switch (Message.Msg) {
    case WM_PAINT: {
      GetWindowGeometry(this);
      PAINTSTRUCT ps{};
      // Called even when painting is locked: without it the update region would stay and WM_PAINT
      // would keep coming.
      BeginPaint(AdaptedWnd, &ps);
      SkinData->PaintLocked = SkinData->IsUpdating();
      if (!SkinData->PaintLocked && WindowExtentX > 0 && WindowExtentY > 0) {
        if (ParentHandle) SendSuiteCommand(ParentHandle, scPrePaintNote, 0);
        if (IsWindowVisible(AdaptedWnd) || Message.WParam) {
          // A DC passed in WParam belongs to the sender and is not released here. The one from
          // GetDC, unlike ps.hdc, is not clipped to the update region, so the whole picture is
          // copied.
          HDC dc = Message.WParam ? reinterpret_cast<HDC>(Message.WParam) : GetDC(AdaptedWnd);
          if (dc) {
            PaintCache();
            BlitToDc(dc, 0, 0, WindowExtentX, WindowExtentY, *SkinData->CacheBitmap, 0, 0);
            if (!Message.WParam) ReleaseDC(AdaptedWnd, dc);
          }
        }
      }
      EndPaint(AdaptedWnd, &ps);
      return;
    }
    case WM_ERASEBKGND:
    case WM_NCPAINT:
      // Reported as done, because the cached picture brings its own background and a separate
      // erase would show as flicker.
      Message.Result = 1;
      return;
    case WM_LBUTTONDOWN:
      // Set before the native handler runs, so a repaint caused by it already shows the pressed
      // state.
      MousePressed = true;
      break;
    case WM_LBUTTONUP:
      MousePressed = false;
      break;
    default:
      break;
  }
  TkcMainWnd::SkinWndProc(Message);
}

void RegisterTrackDialogAdapters() {
  SetDialogAdapterFactory(TkcDialogAdapterKind::Track,
                          [](HWND W, TkSkinManager* M, const std::string& Section, bool Repaint) -> TkcMainWnd* {
                            return NewAdapter<TkcTrackWnd>(W, nullptr, M, Section, Repaint);
                          });
}

}  // namespace skin
