/*
 * Keeps a companion window at a skinned form that shows the form's frame with a shadow around it
 * and hands mouse actions there to the form. RefreshGeometry gathers the form's frame into
 * Geometry, which the hit tests and region builders read. For painting, UpdateExBorders fetches
 * the form's picture, ComposeWithShadow adds the shadow, and PlaceAndPush moves the window and
 * shows the result. For input, BorderWndProc dispatches to handlers that test the shadow and the
 * hit code before forwarding. Busy keeps UpdateExBorders from re-entering, and the provider's
 * state bits tell which animation is running.
 */
#include "skin/provider/border_window.h"

#include <algorithm>

#include "skin/core/animations.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_bitmap.h"
#include "skin/core/skin_effects.h"
#include "skin/core/skin_paint.h"
#include "skin/core/suite_helpers.h"
#include "skin/provider/skin_provider.h"
#include "skin/provider/title_bar.h"

namespace skin {

namespace {

// The border window shown in place, unmoved, unsized and not activated.
constexpr UINT BorderShowFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_SHOWWINDOW |
                                 SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;

// All four edges count as inside, so L = 8 and R = 12 cover five columns.
bool InsideInclusive(TPoint P, int L, int T, int R, int B) { return P.X >= L && P.X <= R && P.Y >= T && P.Y <= B; }
// An empty rectangle holds no point, which is how a button without a place drops out of the hit
// tests.
bool InRect(const TRect& R, TPoint P) { return R.Width() > 0 && R.Height() > 0 && R.Contains(P); }

// The user button or title-bar item under P; null for none.
const TkcBorderExtra* BorderExtraAt(const TkcBorderGeometry& G, TPoint P) {
  // Where items overlap the first in the list wins, in the same order BorderButtonOrdinalAt
  // searches. The pointer leads into G.Extras and is good only while that list is unchanged.
  for (const TkcBorderExtra& e : G.Extras)
    if (InRect(e.Rect, P)) return &e;
  return nullptr;
}

}  // namespace

// How far the border window starts to the left of its owner. RefreshGeometry sets ExBorder equal
// to Frame, so a shadow of 10 and a frame of 4 give 10 + 4 - 4 = 10.
int BorderOwnerOffsetX(const TkcBorderGeometry& G) { return G.Shadow.Left + G.ExBorder - G.Frame; }

// With a caption the title and frame cancel out: shadow 10, ExTitle 30, frame 4 and caption 26
// give 10 + 30 - 4 - 26 = 10.
int BorderOwnerOffsetY(const TkcBorderGeometry& G, int OwnerCaption) {
  return G.Shadow.Top + (OwnerCaption != 0 ? G.ExTitle : 0) - G.Frame - OwnerCaption;
}

// Numbers the shown buttons from 1: close, maximize, minimize, help, then the extras; 0 means
// none. A hidden button takes no number, so 2 is minimize when maximize is hidden. With close,
// maximize and minimize shown K is 3, and the second extra gets 5.
int BorderButtonOrdinalAt(const TkcBorderGeometry& G, TPoint P) {
  // the user buttons and the title-bar items are searched first and win over the close button
  const int K = G.SystemMenu ? 1 + int(G.MaxVisible) + int(G.MinVisible) + int(G.Help) : 0;
  for (size_t i = 0; i < G.Extras.size(); ++i)
    if (InRect(G.Extras[i].Rect, P)) return K + 1 + int(i);
  if (!G.SystemMenu) return 0;
  int n = 1;
  if (InRect(G.Close, P)) return n;
  if (G.MaxVisible && InRect(G.Max, P)) return ++n;
  if (G.MaxVisible) ++n;
  if (G.MinVisible && InRect(G.Min, P)) return ++n;
  if (G.MinVisible) ++n;
  if (G.Help && InRect(G.HelpRect, P)) return ++n;
  return 0;
}

// The order of the tests decides overlaps: buttons first, then the resize edges, the caption, the
// menu and the grip. -1 means nothing of the border lies there; the calling handlers treat it as
// no element.
int BorderHitTestAt(const TkcBorderGeometry& G, TPoint P) {
  if (!G.Enabled) return -1;
  const int N = BorderButtonOrdinalAt(G, P);
  if (N > 0) {
    const int K = G.SystemMenu ? 1 + int(G.MaxVisible) + int(G.MinVisible || G.Iconic) + int(G.Help) : 0;
    int code = -1;
    if (N > K) {
      const TkcBorderExtra* e = BorderExtraAt(G, P);
      code = e && e->Enabled ? e->Code : -1;
    } else if (N == 1) {
      // A disabled close button answers 0 and not -1, so the point ends here and does not fall
      // through to the caption behind it.
      code = G.CloseEnabled ? HTCLOSE : 0;
    } else if (N == 2) {
      // A maximize button that can neither maximize nor restore answers as caption, so a press on
      // it acts like one on the title.
      if (G.MaxVisible) code = G.MaxEnabled || (G.RestoreEnabled && !G.Iconic) ? HTMAXBUTTON : HTCAPTION;
      else if (G.MinVisible || G.Iconic) code = G.MinEnabled ? HTMINBUTTON : HTCAPTION;
      else code = G.Help ? HTHELP : -1;
    } else if (N == 3) {
      if (G.MinVisible || G.Iconic) code = G.Iconic || G.MinEnabled ? HTMINBUTTON : HTCAPTION;
      else code = G.Help ? HTHELP : -1;
    } else if (N == 4) {
      code = G.Help && G.MaxVisible ? HTHELP : -1;
    }
    // An extra ends the search even with -1, so a disabled one does not act as caption; a standard
    // button with -1 goes on to the frame tests.
    if (code != -1 || N > K) return code;
  }
  const TRect& S = G.Shadow;
  const int A = G.Align, W = G.Width, H = G.Height, F = G.Frame;
  // The edges lie Align pixels outside the inner side of the shadow. With a left shadow of 10,
  // Align 2 and Frame 4 the left band is x = 8 to 12; with Width 220 and a right shadow of 10 the
  // right band is 208 to 212.
  if (!G.Maximized && G.ThickFrame && InsideInclusive(P, S.Left - A, S.Top - A, W + A - S.Right, H + A - S.Bottom)) {
    const bool top = P.Y >= S.Top - A && P.Y <= S.Top - A + 4;
    const bool bottom = P.Y >= H + A - S.Bottom - F && P.Y <= H + A - S.Bottom;
    const bool left = P.X >= S.Left - A && P.X <= S.Left - A + F;
    const bool right = P.X >= W + A - S.Right - F && P.X <= W + A - S.Right;
    const int v = bottom ? 2 : top ? 1 : 0;  // bottom wins over top
    const int h = right ? 2 : left ? 1 : 0;  // right wins over left
    // Row v and column h join the two axes: bottom and right give codes[2][2], HTBOTTOMRIGHT.
    // Entry 0 means no edge was touched, and the tests go on.
    static const int codes[3][3] = {{0, HTLEFT, HTRIGHT}, {HTTOP, HTTOPLEFT, HTTOPRIGHT}, {HTBOTTOM, HTBOTTOMLEFT, HTBOTTOMRIGHT}};
    if (codes[v][h]) return codes[v][h];
  }
  // Reached after the resize edges, so on a sizeable frame the top edge wins over the caption.
  if (P.Y >= 0 && P.Y <= S.Top + G.Caption) return InRect(G.IconRect, P) ? HTSYSMENU : HTCAPTION;
  if (P.Y <= G.Caption + G.MenuHeight) return HTMENU;
  if (P.X < S.Left || P.Y < S.Top || P.X >= W - S.Right || P.Y >= H - S.Bottom) return -1;
  // The grip answers like the corner, which lets a press on it size the form from the bottom
  // right.
  if (G.GripShown && P.Y > G.Grip.Y && P.X > G.Grip.X) return HTBOTTOMRIGHT;
  return -1;
}

// Uses the same rectangle as the resize test, so the Align pixels around the frame belong to the
// frame and not to the shadow. A maximized form has no shadow to hit.
bool InBorderShadow(const TkcBorderGeometry& G, TPoint P) {
  if (G.Maximized) return false;
  const TRect& S = G.Shadow;
  return !InsideInclusive(P, S.Left - G.Align, S.Top - G.Align, G.Width - S.Right + G.Align, G.Height - S.Bottom + G.Align);
}

// The part of the window that stays visible on a maximized form. With shadows of 10, Frame 4, EBO
// 0 and a size of 220 by 170 it is 14, 14, 206, 156.
TRect BorderMaximizedRect(const TkcBorderGeometry& G, int EBO) {
  const TRect& S = G.Shadow;
  return TRect(S.Left + G.Frame + EBO, S.Top + 4, G.Width - G.Frame - EBO - S.Right, G.Height - G.Frame - EBO - S.Bottom);
}

// Null means no region at all, so SetWindowRgn shows the whole window, as an animation needs. Any
// other result is a new region the caller must hand to SetWindowRgn or delete.
HRGN CreateBorderRegion(const TkcBorderGeometry& G, int EBO, const TRect& ClientHole, bool Animating) {
  if (Animating) {
    if (!G.Maximized) return nullptr;
    const TRect m = BorderMaximizedRect(G, EBO);
    return CreateRectRgn(m.Left, m.Top, m.Right, m.Bottom);
  }
  const TRect base = G.Maximized ? BorderMaximizedRect(G, EBO) : TRect(0, 0, G.Width, G.Height);
  HRGN rgn = CreateRectRgn(base.Left, base.Top, base.Right, base.Bottom);
  HRGN hole = CreateRectRgn(ClientHole.Left, ClientHole.Top, ClientHole.Right, ClientHole.Bottom);
  // RGN_XOR cuts the hole out only where it lies inside the base; a part reaching outside would be
  // added to the region instead.
  CombineRgn(rgn, rgn, hole, RGN_XOR);
  DeleteObject(hole);
  return rgn;
}

// Picks the far edge of the client hole while the size changes. Start 14, Client 200 and Last 180
// give 194. With Last 0, New 190, Current 208 and Min 100, the client loses the 18 pixels the
// window loses, giving 196. Otherwise the edge is Start + Client, 214.
int ShrinkingHoleEnd(int Start, int Client, int Last, int New, int Current, int Min) {
  if (Last > 0 && Last < Client) return Start + Last;
  if (New != 0 && New > Min) return Start + Client - (Current - New);
  return Start + Client;
}

// At the top edge the height gives up what the stored top lay below it: Top 0, Stored.Top 120 and
// NewHeight 800 give 680. Anywhere else the stored height counts.
int StretchedHeightAfterMove(int NewY, int NewHeight, int Top, const TkcStretchBounds& Stored) {
  if (NewY == Top) return NewHeight - (Stored.Top - Top);
  return Stored.Height;
}

// 0 tells SetSizeCursor that it has no cursor of its own, and the message is then passed on.
uintptr_t BorderCursorFor(int HitCode) {
  switch (HitCode) {
    case HTCAPTION: case HTMENU: return IDC_ARROW;
    case HTLEFT: case HTRIGHT: return IDC_SIZEWE;
    case HTTOP: case HTBOTTOM: return IDC_SIZENS;
    case HTTOPLEFT: case HTBOTTOMRIGHT: return IDC_SIZENWSE;
    case HTTOPRIGHT: case HTBOTTOMLEFT: return IDC_SIZENESW;
    default: return 0;
  }
}

// ---- the window ----

TkcBorderForm::TkcBorderForm(TkSkinProvider* Owner) : OwnerProvider(Owner) {
  // SkinData is borrowed from the provider, which keeps ownership, so this object must not outlive
  // it.
  if (Owner) SkinData = Owner->SkinData.get();
  CreateBorderWindow();
}

TkcBorderForm::~TkcBorderForm() {
  // The button animations are ended while the border window still exists.
  if (OwnerProvider) OwnerProvider->FreeButtonAnimations();
  FreeBorderWindow();
}

HWND TkcBorderForm::OwnerHandle() const {
  // Asks for the handle only when one is allocated, so a mere query does not touch the handle of a
  // form without one; callers must expect null.
  return OwnerProvider && OwnerProvider->OwnerForm && OwnerProvider->OwnerForm->HandleAllocated()
             ? OwnerProvider->OwnerForm->Handle()
             : nullptr;
}

uint32_t TkcBorderForm::OwnerFormState() const { return OwnerProvider ? OwnerProvider->ProviderState : 0; }

TRect TkcBorderForm::ShadowSize() const {
  TkSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  return m ? m->ShadowSize : TRect();
}

void TkcBorderForm::CreateBorderWindow() {
  // A cut pixel belongs to the window it was made in, so both flags start over when the base call
  // returns true.
  if (TkcBorderWindowBase::CreateBorderWindow()) HolePunched = HolePunching = false;
}

int TkcBorderForm::OwnerOffsetX() {
  RefreshGeometry();
  return BorderOwnerOffsetX(Geometry);
}

int TkcBorderForm::OwnerOffsetY() {
  RefreshGeometry();
  return BorderOwnerOffsetY(Geometry, OwnerProvider ? OwnerProvider->CaptionHeight(false) : 0);
}

// Collects everything in a local copy and stores it at the end. Rectangles are in border window
// coordinates, that is, owner coordinates moved by the left and top shadow. Without an owner
// window just the shadow and Align are filled in, and Enabled and the rest keep their defaults.
void TkcBorderForm::RefreshGeometry() {
  TkcBorderGeometry g;
  TkSkinProvider* p = OwnerProvider;
  HWND o = OwnerHandle();
  g.Shadow = ShadowSize();
  if (TkSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr) g.Align = m->SkinData().AlignOffset;
  if (!p || !o) {
    Geometry = g;
    return;
  }
  const TkcFrameGeometry fg = p->Geometry();
  // The owner draws its own skinned frame; the border window carries the same image with the
  // shadow around it, so the extended border is the owner's frame and the extended title its
  // frame and caption.
  g.Frame = fg.Border;
  g.ExBorder = fg.Border;
  const int caption = p->CaptionHeight(false);
  g.ExTitle = fg.Border + caption;
  // Counts from the top of the frame, not from the caption: border 4 and caption 26 give 30, and a
  // form without caption gives 0.
  g.Caption = caption ? fg.Border + caption : 0;
  g.MenuHeight = p->GetMenuLineCount() * p->MenuHeight();
  g.Width = fg.Width + g.Shadow.Left + g.Shadow.Right;
  g.Height = fg.Height + g.Shadow.Top + g.Shadow.Bottom;
  const DWORD style = DWORD(GetWindowLongA(o, GWL_STYLE));
  g.Maximized = IsZoomed(o) != 0;
  g.Iconic = IsIconic(o) != 0;
  g.ThickFrame = (style & WS_THICKFRAME) != 0;
  g.Enabled = IsWindowEnabled(o) != 0;
  const TPoint d(g.Shadow.Left, g.Shadow.Top);
  auto moved = [&](const TRect& R) {
    // An empty rectangle stays empty instead of being moved, so InRect goes on refusing it.
    return R.Width() > 0 ? TRect(R.Left + d.X, R.Top + d.Y, R.Right + d.X, R.Bottom + d.Y) : TRect();
  };
  g.IconRect = moved(p->IconRect);
  const TBorderIcons icons = p->OwnerForm->BorderIcons();
  g.SystemMenu = icons.Contains(TBorderIcon::biSystemMenu);
  g.Help = icons.Contains(TBorderIcon::biHelp);
  const TkcSystemMenuRights r = p->SystemMenuRights();
  g.MaxVisible = r.MaxVisible;
  g.MaxEnabled = r.MaxEnabled;
  g.MinVisible = r.MinVisible;
  g.MinEnabled = r.MinEnabled;
  g.RestoreEnabled = r.RestoreEnabled;
  g.CloseEnabled = r.CloseEnabled;
  g.Close = moved(p->CloseBtn.Rect);
  g.Max = moved(p->MaximizeBtn.Rect);
  g.Min = moved(p->MinimizeBtn.Rect);
  g.HelpRect = moved(p->HelpBtn.Rect);
  if (TkTitleButtons* b = p->TitleButtons())
    for (int i = 0; i < b->Count(); ++i)
      if (const TkTitleButton* t = b->Items(i); t->Visible() && t->Rec.Rect.Width() > 0)
        g.Extras.push_back({moved(t->Rec.Rect), UserButtonCodeBase + i, t->Enabled});
  if (p->TitleBar)
    for (int i = 0; i < p->TitleBar->Items()->Count(); ++i) {
      const TkcTitleBarItem* it = p->TitleBar->Items()->Items(i);
      if (!it->Visible() || it->Style() == TkcBtnStyle::bsSpacing || it->Style() == TkcBtnStyle::bsInfo) continue;
      g.Extras.push_back({moved(it->ItemRect), TitleItemCodeBase + i,
                          it->Enabled && !(it->Style() == TkcBtnStyle::bsTab && it->Down())});
    }
  if (p->GripVisible()) {
    const TRect gr = p->GripRect();
    if (gr.Width() > 0) {
      g.GripShown = true;
      g.Grip = TPoint(gr.Left + d.X, gr.Top + d.Y);
    }
  }
  Geometry = g;
}

void TkcBorderForm::UpdateExBorders(bool Repaint, uint8_t Alpha) {
  // Besides shutdown and animations this shuts out calls that come back in while the window is
  // being placed. Each way out after Busy is set below has to clear it again, or later updates
  // would stop here.
  if ((Application && Application->Terminated()) || Busy || AnimationRunning) return;
  HWND o = OwnerHandle();
  RECT orc;
  if (!o || !GetWindowRect(o, &orc) || !SkinData || SkinData->PrintDevice) return;
  TkSkinProvider* p = OwnerProvider;
  if ((SkinData->StateBits & sbInUpdate) || p->InAnimation || SkinData->IsUpdating() || !p->DrawNonClientArea()) return;
  if (Destroying(p) || Destroying(p->OwnerForm)) return;
  const uint32_t state = OwnerFormState();
  if (!IsWindowVisible(o) && (state & ~uint32_t(psInNcActivate)) == 0) {
    // the owner was hidden outside an animation: the next update makes the window again
    FreeBorderWindow();
    // An empty image never matches Geometry, so the next update paints anew instead of pushing the
    // old picture.
    Image.SetSize(0, 0);
    p->MarkBackgroundChanged();
    return;
  }
  CreateBorderWindow();
  Busy = true;
  RefreshGeometry();
  TkBitmap32 owner;
  if (state & (fsMovingWithBlend | fsMinimizeAnim | fsCoverCaptured)) {
    // the border window alone shows the whole window while an animation has it
    p->PaintFormImage(owner);
    Repaint = true;
  } else {
    // The cached picture is reused while it is valid and the size fits, so a plain move of the
    // owner costs no painting.
    if (SkinData->BackgroundDirty || !SkinData->CacheBitmap) Repaint = true;
    if (Repaint || Image.Width() != Geometry.Width || Image.Height() != Geometry.Height) {
      p->PrepareFormImage();
      if (SkinData->CacheBitmap) owner = *SkinData->CacheBitmap;
      Repaint = true;
    }
  }
  if (Repaint) {
    // With no picture from the owner the previous one stays on the window.
    if (owner.Empty()) {
      Busy = false;
      return;
    }
    ComposeWithShadow(Image, owner);
  }
  // Runs even without a repaint, because the window still has to follow the owner's place and
  // order.
  PlaceAndPush(false, Repaint, Alpha);
  Busy = false;
}

// Takes the shadow sizes from Geometry, so RefreshGeometry has to come first. Without a manager or
// provider an empty shadow bitmap is passed.
void TkcBorderForm::ComposeWithShadow(TkBitmap32& Out, const TkBitmap32& Owner) {
  TkSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  const TkBitmap32* shadow = m && OwnerProvider ? (OwnerProvider->IsActive ? &m->ActiveShadow : &m->InactiveShadow) : nullptr;
  ComposeBorderImage(Out, Owner, shadow ? *shadow : TkBitmap32(), Geometry.Shadow,
                     OwnerProvider ? OwnerProvider->CornerRects : std::vector<TRect>());
}

// Puts the owner's whole picture on the border window and returns its handle, or null when owner,
// picture or window is lacking. On success Busy stays set, which holds UpdateExBorders off during
// the animation.
HWND TkcBorderForm::TakeForAnimation(const TkBitmap32& Owner, TkBitmap32& Snapshot, bool AboveOwner, uint8_t Alpha) {
  HWND o = OwnerHandle();
  if (!OwnerProvider || !o || Owner.Empty()) return nullptr;
  CreateBorderWindow();
  HWND h = Handle();
  if (!h) return nullptr;
  Busy = true;
  RefreshGeometry();
  ComposeWithShadow(Snapshot, Owner);
  RECT orc;
  GetWindowRect(o, &orc);
  const POINT at{orc.left - OwnerOffsetX(), orc.top - OwnerOffsetY()};
  FrameForm->SetBounds(at.x, at.y, Snapshot.Width(), Snapshot.Height());
  SetWindowRgn(h, nullptr, FALSE);  // the whole picture shows, client area included
  UpdateLayeredFromBitmap(h, &Snapshot, Alpha, &at);
  // Inserting after o places the window right beneath the owner.
  SetWindowPos(h, AboveOwner ? InsertAfterFor(o) : o, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING | SWP_SHOWWINDOW);
  return h;
}

void TkcBorderForm::ShowOwnerImage(const TkBitmap32& Owner, uint8_t Alpha) {
  if (!OwnerProvider || Owner.Empty()) return;
  CreateBorderWindow();
  RefreshGeometry();
  ComposeWithShadow(Image, Owner);
  // Busy is put back to its former value and not cleared, so a call made during an animation does
  // not let UpdateExBorders in.
  const bool busy = Busy;
  Busy = true;
  PlaceAndPush(true, true, Alpha);
  Busy = busy;
}

// Moves the window to the owner, corrects its order, and pushes Image when the size or content
// changed. Image must already hold the composed picture; an empty one ends the call.
void TkcBorderForm::PlaceAndPush(bool SizeChanged, bool Repaint, uint8_t Alpha) {
  HWND o = OwnerHandle(), h = Handle();
  if (!o || !h || Image.Empty()) return;
  TkSkinProvider* p = OwnerProvider;
  const uint32_t state = OwnerFormState();
  HWND z = o;
  const LONG oex = GetWindowLongA(o, GWL_EXSTYLE);
  if (p->OwnerForm->FormStyle() == TFormStyle::fsStayOnTop) {
    if (GetActiveWindow() == o) SetWindowPos(o, HWND_TOP, 0, 0, 0, 0, 0x613);
    z = nullptr;
  } else if (oex & WS_EX_TOPMOST) {
    SetWindowPos(o, HWND_TOPMOST, 0, 0, 0, 0, 0x613);
    z = HWND_TOPMOST;
  }
  RECT orc;
  GetWindowRect(o, &orc);
  const POINT at{orc.left - OwnerOffsetX(), orc.top - OwnerOffsetY()};
  // Inserting after the window before the owner puts the border directly above it, inserting after
  // the owner directly beneath. When nothing precedes the owner the null handle equals HWND_TOP.
  if (!z) z = IsIconic(o) || (state & psBorderFollows) ? GetWindow(o, GW_HWNDPREV) : o;
  UINT flags = SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
  if (state & psBorderFollows) flags |= SWP_NOZORDER;
  RECT brc;
  GetWindowRect(h, &brc);
  // The real window size is compared with Image, so a caller's false cannot leave the window at
  // another size than its picture.
  SizeChanged = SizeChanged || Repaint || brc.right - brc.left != Image.Width() || brc.bottom - brc.top != Image.Height();
  if (!SizeChanged) flags |= SWP_NOSIZE;
  if (!Repaint) flags |= SWP_NOREDRAW;
  // While OnClientMouse cuts its pixel the window is just moved; a push here would set a new
  // region over the one being built.
  if (LayeredWindowsAvailable() && SizeChanged && !HolePunching) {
    // The form's own alpha blending takes precedence over the value passed in.
    const uint8_t alpha = p->OwnerForm->AlphaBlend() ? p->OwnerForm->AlphaBlendValue() : Alpha;
    if (brc.right - brc.left != Image.Width() || brc.bottom - brc.top != Image.Height() || brc.left != at.x ||
        brc.top != at.y)
      FrameForm->SetBounds(at.x, at.y, Image.Width(), Image.Height());
    // For a blended move the region is set before the push, so the new picture is not shown
    // through the old client hole. In the other states it follows the push. SetWindowRgn takes
    // over the region, so nothing is deleted here.
    if (state & fsMovingWithBlend) SetWindowRgn(h, CreateRegion(0, 0), FALSE);
    UpdateLayeredFromBitmap(h, &Image, alpha, &at);
    if ((state & (fsMovingWithBlend | fsMinimizeAnim | fsCoverCaptured)) != fsMovingWithBlend)
      SetWindowRgn(h, CreateRegion(0, 0), FALSE);
    if (IsWindowVisible(h)) {
      SetWindowPos(h, z, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE);
    } else {
      // with alpha 0 the owner must not repaint because of the showing
      const LONG ostyle = GetWindowLongA(o, GWL_STYLE);
      if (Alpha == 0) SetWindowLongA(o, GWL_STYLE, ostyle & ~LONG(WS_VISIBLE));
      SetWindowPos(h, z, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
      // Reads the style afresh and puts back only the visible bit the owner had, so other bits
      // changed during the showing are kept.
      if (Alpha == 0) SetWindowLongA(o, GWL_STYLE, GetWindowLongA(o, GWL_STYLE) | (ostyle & LONG(WS_VISIBLE)));
    }
  } else {
    SetWindowPos(h, z, at.x, at.y, 0, 0, flags | SWP_NOSIZE);
  }
}

// Builds the window region with the client area left open. The caller receives ownership, and null
// stands for the whole window, as in a running animation of a form that is not maximized.
HRGN TkcBorderForm::CreateRegion(int NewWidth, int NewHeight) {
  if (!FrameForm || !OwnerProvider) return nullptr;
  TkSkinProvider* p = OwnerProvider;
  RefreshGeometry();
  const uint32_t state = OwnerFormState();
  const bool animating = (state & (fsMovingWithBlend | fsMinimizeAnim | fsCoverCaptured | fsImageReady)) != 0;
  TRect hole;
  // The client's place in the owner plus the shadow gives its place in the border window: an
  // offset of 4 and a shadow of 10 give 14.
  hole.Left = p->ClientOffsetX() + Geometry.Shadow.Left;
  hole.Top = p->ClientOffsetY() + Geometry.Shadow.Top;
  const TkcFrameGeometry fg = p->Geometry();
  if (!(state & psBorderFollows) || p->OwnerForm->FormState().Contains(TFormStateItem::fsShowing)) {
    hole.Right = hole.Left + fg.ClientWidth;
    hole.Bottom = hole.Top + fg.ClientHeight;
  } else {
    const TSizeConstraints* c = p->OwnerForm->Constraints();
    // While the border follows a sizing, the last client size can be smaller than the current one,
    // and the hole then ends at the smaller size.
    hole.Right = ShrinkingHoleEnd(hole.Left, fg.ClientWidth, p->LastClientBounds.Width(), NewWidth, fg.Width,
                                  c ? c->MinWidth() : 0);
    hole.Bottom = ShrinkingHoleEnd(hole.Top, fg.ClientHeight, p->LastClientBounds.Height(), NewHeight, fg.Height,
                                   c ? c->MinHeight() : 0);
  }
  // Raises the hole over the menu lines, so the owner's own menu shows there: with a top of 44 and
  // one line of 20 the hole starts at 24.
  if (!(state & psInNcActivate)) hole.Top -= p->GetMenuLineCount() * p->MenuHeight();
  return CreateBorderRegion(Geometry, 0, hole, animating);
}

void TkcBorderForm::RestoreRegion() {
  if (!HolePunched) return;
  // Cleared before the region is set, since SetWindowRgn can send messages that lead back here.
  HolePunched = false;
  if (HWND h = Handle()) SetWindowRgn(h, CreateRegion(0, 0), TRUE);
}

// WM_MOUSEMOVE carries client coordinates, the non-client messages screen coordinates. The signed
// macros matter on a screen left of the primary one: x = -290 with the window at -300 gives 10.
TPoint TkcBorderForm::PointOf(const TMessage& Message) const {
  const TPoint p(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
  if (Message.Msg == WM_MOUSEMOVE || !FrameForm) return p;
  RECT r{0, 0, 0, 0};
  if (HWND h = Handle()) GetWindowRect(h, &r);
  return TPoint(p.X - r.left, p.Y - r.top);
}

int TkcBorderForm::BorderHitTest(const TMessage& Message) {
  if (!OwnerProvider || !FrameForm) return -1;
  // The handler gets a copy with Result 0, so the original message stays as it was. Any other
  // result replaces the built-in test.
  if (OwnerProvider->OnExtHitTest) {
    TMessage m = Message;
    m.Result = 0;
    OwnerProvider->OnExtHitTest(m);
    if (m.Result != 0) return int(m.Result);
  }
  RefreshGeometry();
  return BorderHitTestAt(Geometry, PointOf(Message));
}

bool TkcBorderForm::InShadow(const TMessage& Message) {
  // This test has side effects: it first closes a pixel cut by OnClientMouse, and a hit in the
  // shadow clears the hot button. The closing comes before the early exits, so it happens whatever
  // the answer is.
  RestoreRegion();
  if ((Application && Application->Terminated()) || !SkinData || !FrameForm) return false;
  TkSkinManager* m = SkinData->SkinManager();
  if (!m || !m->Active()) return false;
  RefreshGeometry();
  if (!InBorderShadow(Geometry, PointOf(Message))) return false;
  if (OwnerProvider) OwnerProvider->SetHotButton(-1, true);
  return true;
}

bool TkcBorderForm::SetSizeCursor(TMessage& Message) {
  POINT c;
  GetCursorPos(&c);
  TMessage hit;
  // Sent as a hit test, so PointOf reads the cursor position as screen coordinates.
  hit.Msg = WM_NCHITTEST;
  hit.WParam = 0;
  hit.LParam = MAKELPARAM(WORD(c.x), WORD(c.y));
  hit.Result = 0;
  const int code = BorderHitTest(hit);
  // The low word now holds the border's own hit code, so when this returns false the message
  // passed on carries it.
  Message.LParam = MAKELPARAM(WORD(code), HIWORD(Message.LParam));
  if (InShadow(hit)) return false;
  const uintptr_t name = BorderCursorFor(code);
  if (!name) return false;
  HCURSOR cur = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(name));
  if (!cur) return false;
  SetCursor(cur);
  Message.Result = 1;
  return true;
}

// A double click on the caption maximizes or restores the owner; one on a border stretches the
// owner over its snap area along that border and back; one on a title-bar item clicks it.
void TkcBorderForm::OnNcLButtonDblClk(TMessage& Message) {
  TkSkinProvider* p = OwnerProvider;
  const int code = BorderHitTest(Message);
  Message.WParam = WPARAM(code);
  if (!p || !p->OwnerForm) return;
  TCustomForm* f = p->OwnerForm;
  HWND o = OwnerHandle();
  if (!o) return;
  // Stretching is offered to sizeable forms only; on the others a double click on an edge does
  // nothing.
  const bool sizeable = f->BorderStyle() == TBorderStyle::bsSizeable;
  const TRect area = GetSnapArea(o, f->FormStyle() == TFormStyle::fsStayOnTop);
  switch (code) {
    case HTSYSMENU: SendMessageA(o, WM_SYSCOMMAND, SC_CLOSE, 0); return;
    case HTCAPTION: CaptionDoubleClick(Message); return;
    case HTLEFT:
    case HTRIGHT: if (sizeable) ToggleStretch(true, area); return;
    case HTTOP:
    case HTBOTTOM: if (sizeable) ToggleStretch(false, area); return;
    default: TitleItemDoubleClick(code); return;
  }
}

void TkcBorderForm::CaptionDoubleClick(TMessage& Message) {
  TkSkinProvider* p = OwnerProvider;
  TCustomForm* f = p->OwnerForm;
  HWND o = OwnerHandle();
  const TkcSystemMenuRights r = p->SystemMenuRights();
  const bool frameless = f->BorderStyle() == TBorderStyle::bsNone && !(GetWindowLongA(o, GWL_STYLE) & WS_CHILD) &&
                         f->FormStyle() != TFormStyle::fsMDIChild;
  bool sent = false;
  // A frameless window counts only while minimized. The command is SC_RESTORE for a maximized or
  // minimized owner and SC_MAXIMIZE otherwise.
  if ((f->BorderIcons().Contains(TBorderIcon::biSystemMenu) && (r.MaxEnabled || r.RestoreEnabled)) ||
      (frameless && IsIconic(o))) {
    SendMessageA(o, WM_SYSCOMMAND, IsZoomed(o) || IsIconic(o) ? SC_RESTORE : SC_MAXIMIZE, 0);
    sent = true;
  } else if (IsIconic(o)) {
    SendMessageA(o, WM_SYSCOMMAND, SC_RESTORE, 0);
    sent = true;
  }
  if (sent) p->UpdateSystemMenuItems();
  Message.WParam = 0;
}

// The owner spans Area along one axis, or goes back to the place and size it had before.
void TkcBorderForm::ToggleStretch(bool Horizontal, const TRect& Area) {
  TkSkinProvider* p = OwnerProvider;
  TCustomForm* f = p->OwnerForm;
  TkcStretchBounds& b = p->StretchBounds;
  // Each axis has its own flag and its own stored pair, so a form stretched both ways can go back
  // on one axis alone.
  const uint32_t flag = Horizontal ? uint32_t(psStretchedH) : uint32_t(psStretchedV);
  if (p->ProviderState & flag) {
    p->ProviderState &= ~flag;
    if (Horizontal) f->SetBounds(b.Left, f->Top(), b.Width, f->Height());
    else f->SetBounds(f->Left(), b.Top, f->Width(), b.Height);
    return;
  }
  if (Horizontal) {
    // The old place is stored before SetBounds changes it: Left 100 and Width 400 become 0 and
    // 1920 in such an area, and the next call brings 100 and 400 back.
    b.Left = f->Left();
    b.Width = f->Width();
    f->SetBounds(Area.Left, f->Top(), Area.Width(), f->Height());
  } else {
    b.Top = f->Top();
    b.Height = f->Height();
    f->SetBounds(f->Left(), Area.Top, f->Width(), Area.Height());
  }
  p->ProviderState |= flag;
}

void TkcBorderForm::TitleItemDoubleClick(int Code) {
  TkSkinProvider* p = OwnerProvider;
  if (Code < TitleItemCodeBase || Code > TitleItemCodeBase + 255 || !p->TitleBar) return;
  if (TkcTitleBarItem* it = p->TitleItemByCode(Code)) {
    // The hover animation goes before the states change, and the click comes last, so the item is
    // not used again after its handler has run.
    it->FreeHoverAnimation();
    p->SetHotButton(Code, true);
    p->SetPressedButton(Code);
    it->FireClick();
  }
}

// One handler per message; the rest goes on to the window's own procedure.
void TkcBorderForm::BorderWndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ERASEBKGND:
    case WM_NCPAINT: return;  // the layered picture is all the window shows
    case WM_SHOWWINDOW: OnShowWindow(Message); return;
    case WM_SETCURSOR: if (!SetSizeCursor(Message)) PassOn(Message); return;
    case WM_MOUSEACTIVATE: OnMouseActivate(Message); return;
    case WM_WINDOWPOSCHANGING: OnWindowPosChanging(Message); return;
    case WM_WINDOWPOSCHANGED: OnWindowPosChanged(Message); return;
    case WM_NCHITTEST: OnNcHitTest(Message); return;
    case WM_NCMOUSEMOVE: OnNcMouseMove(Message); return;
    case WM_NCLBUTTONDOWN: OnNcLButtonDown(Message); return;
    case WM_NCLBUTTONUP:
    // The owner gets AskBorderHitCode instead of a real code; the right button press below carries
    // the computed code.
    case WM_NCRBUTTONUP: if (!InShadow(Message)) ForwardToOwner(Message, AskBorderHitCode); return;
    case WM_NCRBUTTONDOWN: if (!InShadow(Message)) ForwardToOwner(Message, WPARAM(BorderHitTest(Message))); return;
    case WM_NCLBUTTONDBLCLK: OnNcLButtonDblClk(Message); return;
    default:
      // The range covers moving and the left, right and middle buttons; wheel messages lie above
      // it and are passed on.
      if (Message.Msg >= WM_MOUSEMOVE && Message.Msg <= WM_MBUTTONDBLCLK) OnClientMouse(Message);
      else PassOn(Message);
      return;
  }
}

TkSkinManager* TkcBorderForm::Manager() const { return SkinData ? SkinData->SkinManager() : nullptr; }

// The owner's non-client message with the given hit code, answered by the owner.
void TkcBorderForm::ForwardToOwner(TMessage& Message, WPARAM HitCode) {
  if (HWND o = OwnerHandle()) Message.Result = SendMessageA(o, Message.Msg, HitCode, Message.LParam);
}

// The border window follows its owner, not the owner's hide; the main form hiding with the hide
// animation leaves its whole picture on the border window for the animation to fade.
void TkcBorderForm::OnShowWindow(TMessage& Message) {
  TkSkinProvider* p = OwnerProvider;
  const bool mainForm = p && Application && Application->MainForm() == p->OwnerForm;
  if (!mainForm) return;
  // WParam 0 means hiding, and the LParam limit admits a direct hide or one caused by the parent
  // closing, but not one behind another maximized window.
  if (LayeredWindowsAvailable() && !AnimationRunning && p->DrawNonClientArea() && Message.WParam == 0 &&
      Message.LParam <= SW_PARENTCLOSING) {
    // During these animations the hide is swallowed, so the picture stays until the animation is
    // done with it.
    if (p->ProviderState & (fsMinimizeAnim | fsImageReady)) {
      Message.Result = 0;
      return;
    }
    TkSkinManager* m = Manager();
    if (p->AllowAnimation() && m && m->AnimEffects.FormHide.Active && m->AnimEffects.FormHide.Time != 0 &&
        m->LastWindowCommand != WindowCommandMinimize) {
      ShowImageForHide();
      return;
    }
  }
  PassOn(Message);
}

void TkcBorderForm::ShowImageForHide() {
  TkSkinProvider* p = OwnerProvider;
  // Set before CreateRegion below, which then treats the window as animated and leaves the client
  // area uncut.
  p->ProviderState |= fsImageReady;
  TkBitmap32 whole;
  p->PaintFormImage(whole);
  Busy = true;
  const uint8_t a = p->FormAlpha();
  RefreshGeometry();
  TkBitmap32 shown;
  ComposeWithShadow(shown, whole);
  UpdateLayeredFromBitmap(Handle(), &shown, a, nullptr);
  SetWindowRgn(Handle(), CreateRegion(0, 0), FALSE);
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, BorderShowFlags);
}

// A click on the border activates the owner, never the border window.
void TkcBorderForm::OnMouseActivate(TMessage& Message) {
  HWND o = OwnerHandle();
  // The click is still delivered, but the border window does not become active. A disabled owner,
  // such as one behind a modal dialog, is not brought forward.
  Message.Result = MA_NOACTIVATE;
  if (o && OwnerProvider && OwnerProvider->OwnerForm->Enabled()) SetForegroundWindow(o);
}

// Dragged while the owner blends: the border window snaps to the screen's edges as the owner
// would, and keeps where it goes for the owner to follow.
void TkcBorderForm::OnWindowPosChanging(TMessage& Message) {
  TkSkinProvider* p = OwnerProvider;
  if (!(p && (p->ProviderState & fsMovingWithBlend) && Message.LParam)) {
    PassOn(Message);
    return;
  }
  HWND o = OwnerHandle();
  // Changes made to this structure take effect, because the system reads it back after
  // WM_WINDOWPOSCHANGING.
  auto& pos = *reinterpret_cast<WINDOWPOS*>(Message.LParam);
  RefreshGeometry();
  if (p->ScreenSnap && o && !IsZoomed(o) && (pos.x != 0 || pos.y != 0)) {
    const TkcBorderGeometry& g = Geometry;
    const TRect area = GetSnapArea(Handle(), p->OwnerForm->FormStyle() == TFormStyle::fsStayOnTop);
    // The offsets leave the shadow out, so it is the visible frame that meets the edge: Width 220,
    // right shadow 10 and Align 0 give 210, which puts x at 1710 for an edge at 1920.
    SnapCoordinate(pos.x, area.Right, p->SnapBuffer, g.Width - g.Shadow.Right + g.Align);
    SnapCoordinate(pos.y, area.Bottom, p->SnapBuffer, g.Height - g.Shadow.Bottom + g.Align);
    SnapCoordinate(pos.x, area.Left, p->SnapBuffer, g.Shadow.Left - g.Align);
    SnapCoordinate(pos.y, area.Top, p->SnapBuffer, g.Shadow.Top - g.Align);
  }
  PassOn(Message);
  // where the window goes (its Left and Top still tell where it was)
  if (!(pos.flags & SWP_NOMOVE)) {
    // Read after PassOn, so a change made there is included; with SWP_NOMOVE x and y hold no valid
    // place.
    MoveLeft = pos.x;
    MoveTop = pos.y;
  }
}

// A stay-on-top owner keeps its border window right under it (the main form's, while active,
// topmost).
void TkcBorderForm::OnWindowPosChanged(TMessage& Message) {
  TkSkinProvider* p = OwnerProvider;
  HWND o = OwnerHandle();
  if (p) p->FreeButtonAnimations();
  PassOn(Message);
  if (p && !Destroying(p) && p->OwnerForm && !Destroying(p->OwnerForm) &&
      p->OwnerForm->FormStyle() == TFormStyle::fsStayOnTop && FrameForm && !Destroying(FrameForm) && o) {
    const bool top = Application && Application->MainForm() == p->OwnerForm && GetActiveWindow() == o &&
                     LayeredWindowsAvailable();
    // BorderShowFlags leaves the order open to change, so this call moves the window within it and
    // nothing else.
    SetWindowPos(Handle(), top ? HWND_TOPMOST : o, 0, 0, 0, 0, BorderShowFlags);
  }
}

// The shadow is see-through; the rest of the window is the owner's frame.
void TkcBorderForm::OnNcHitTest(TMessage& Message) {
  const bool shadow = InShadow(Message);
  PassOn(Message);
  // HTOBJECT is not client area, so the mouse arrives as non-client messages, whose handlers work
  // out the real code. In the shadow the inherited answer stands.
  if (!shadow) Message.Result = HTOBJECT;
}

void TkcBorderForm::OnNcMouseMove(TMessage& Message) {
  if (TkSkinManager* m = Manager()) m->SetHotGraphicControl(nullptr);
  const int code = BorderHitTest(Message);
  Message.Result = code;
  if (!OwnerProvider) return;
  // Caption, edges and menu are no elements; they give -1, which clears a button that was hot
  // before.
  const bool element = code == HTMINBUTTON || code == HTMAXBUTTON || code == HTCLOSE || code == HTHELP ||
                       (code >= UserButtonCodeBase && code <= TitleItemCodeBase + 100);
  OwnerProvider->SetHotButton(element ? code : -1, true);
}

// A press on the caption starts the blended move where the skin asks for one; any other press
// is the owner's, which asks the border window what lies there.
void TkcBorderForm::OnNcLButtonDown(TMessage& Message) {
  if (InShadow(Message)) return;
  Busy = false;
  TkSkinProvider* p = OwnerProvider;
  HWND o = OwnerHandle();
  const int code = BorderHitTest(Message);
  TkSkinManager* m = Manager();
  // Without layered windows the skin's switch is enough; with them the blend value must differ
  // from 255 and the provider must allow it. A maximized or minimized owner is moved in the normal
  // way.
  if (code == HTCAPTION && p && m && m->AnimEffects.BlendOnMoving.Active && o && !IsZoomed(o) && !IsIconic(o) &&
      (!LayeredWindowsAvailable() || (m->AnimEffects.BlendOnMoving.BlendValue != 255 && p->AllowBlendOnMoving))) {
    p->MoveWithBlend(Message);
    return;
  }
  ForwardToOwner(Message, code == HTSYSMENU ? WPARAM(HTSYSMENU) : AskBorderHitCode);
}

// The mouse over the shadow: one pixel cut out under it, so the next click there reaches the
// window beneath. Elsewhere the client messages end here.
void TkcBorderForm::OnClientMouse(TMessage& Message) {
  if (!InShadow(Message)) return;
  if (TkSkinManager* m = Manager()) m->SetHotGraphicControl(nullptr);
  // Holds PlaceAndPush back from setting another region until this one is in place.
  HolePunching = true;
  const TPoint at = PointOf(Message);
  HRGN rgn = CreateRegion(0, 0);
  // A null region stands for the whole window, and CombineRgn needs a real one to cut from.
  if (!rgn) rgn = CreateRectRgn(0, 0, Geometry.Width, Geometry.Height);
  HRGN dot = CreateRectRgn(at.X, at.Y, at.X + 1, at.Y + 1);
  CombineRgn(rgn, rgn, dot, RGN_XOR);
  DeleteObject(dot);
  // SetWindowRgn takes ownership of the region. For a modal form it is not handed over and must be
  // deleted here.
  if (OwnerProvider && OwnerProvider->OwnerForm->FormState().Contains(TFormStateItem::fsModal)) DeleteObject(rgn);
  else SetWindowRgn(Handle(), rgn, TRUE);
  // Makes the next InShadow call put the normal region back, so one pixel at most stays cut.
  HolePunched = true;
  HolePunching = false;
}

}  // namespace skin
