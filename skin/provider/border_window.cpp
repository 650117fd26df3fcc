#include "skin/provider/border_window.h"

#include "skin/core/animations.h"
#include "skin/core/skin_bitmap.h"
#include "skin/core/dc_helpers.h"
#include "skin/provider/skin_provider.h"

namespace skin {

namespace {

bool InsideInclusive(TPoint P, int L, int T, int R, int B) { return P.X >= L && P.X <= R && P.Y >= T && P.Y <= B; }
bool InRect(const TRect& R, TPoint P) { return R.Width() > 0 && R.Height() > 0 && R.Contains(P); }

}  // namespace

int BorderOwnerOffsetX(const TkcBorderGeometry& G) { return G.Shadow.Left + G.ExBorder - G.Frame; }

int BorderOwnerOffsetY(const TkcBorderGeometry& G, int OwnerCaption) {
  return G.Shadow.Top + (OwnerCaption != 0 ? G.ExTitle : 0) - G.Frame - OwnerCaption;
}

int BorderButtonOrdinalAt(const TkcBorderGeometry& G, TPoint P) {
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

int BorderHitTestAt(const TkcBorderGeometry& G, TPoint P) {
  if (!G.Enabled) return -1;
  const int N = BorderButtonOrdinalAt(G, P);
  if (N > 0) {
    const int K = G.SystemMenu ? 1 + int(G.MaxVisible) + int(G.MinVisible || G.Iconic) + int(G.Help) : 0;
    int code = -1;
    if (N > K) {
      code = -1;
    } else if (N == 1) {
      code = G.CloseEnabled ? HTCLOSE : 0;
    } else if (N == 2) {
      if (G.MaxVisible) code = G.MaxEnabled || (G.RestoreEnabled && !G.Iconic) ? HTMAXBUTTON : HTCAPTION;
      else if (G.MinVisible || G.Iconic) code = G.MinEnabled ? HTMINBUTTON : HTCAPTION;
      else code = G.Help ? HTHELP : -1;
    } else if (N == 3) {
      if (G.MinVisible || G.Iconic) code = G.Iconic || G.MinEnabled ? HTMINBUTTON : HTCAPTION;
      else code = G.Help ? HTHELP : -1;
    } else if (N == 4) {
      code = G.Help && G.MaxVisible ? HTHELP : -1;
    }
    if (code != -1) return code;
  }
  const TRect& S = G.Shadow;
  const int A = G.Align, W = G.Width, H = G.Height, F = G.Frame;
  if (!G.Maximized && G.ThickFrame && InsideInclusive(P, S.Left - A, S.Top - A, W + A - S.Right, H + A - S.Bottom)) {
    const bool top = P.Y >= S.Top - A && P.Y <= S.Top - A + 4;
    const bool bottom = P.Y >= H + A - S.Bottom - F && P.Y <= H + A - S.Bottom;
    const bool left = P.X >= S.Left - A && P.X <= S.Left - A + F;
    const bool right = P.X >= W + A - S.Right - F && P.X <= W + A - S.Right;
    const int v = bottom ? 2 : top ? 1 : 0;  // bottom wins over top
    const int h = right ? 2 : left ? 1 : 0;  // right wins over left
    static const int codes[3][3] = {{0, HTLEFT, HTRIGHT}, {HTTOP, HTTOPLEFT, HTTOPRIGHT}, {HTBOTTOM, HTBOTTOMLEFT, HTBOTTOMRIGHT}};
    if (codes[v][h]) return codes[v][h];
  }
  if (P.Y >= 0 && P.Y <= S.Top + G.Caption) return InRect(G.IconRect, P) ? HTSYSMENU : HTCAPTION;
  if (P.Y <= G.Caption + G.MenuHeight) return HTMENU;
  if (P.X < S.Left || P.Y < S.Top || P.X >= W - S.Right || P.Y >= H - S.Bottom) return -1;
  if (G.GripShown && P.Y > G.Grip.Y && P.X > G.Grip.X) return HTBOTTOMRIGHT;
  return -1;
}

bool InBorderShadow(const TkcBorderGeometry& G, TPoint P) {
  if (G.Maximized) return false;
  const TRect& S = G.Shadow;
  return !InsideInclusive(P, S.Left - G.Align, S.Top - G.Align, G.Width - S.Right + G.Align, G.Height - S.Bottom + G.Align);
}

TRect BorderMaximizedRect(const TkcBorderGeometry& G, int EBO) {
  const TRect& S = G.Shadow;
  return TRect(S.Left + G.Frame + EBO, S.Top + 4, G.Width - G.Frame - EBO - S.Right, G.Height - G.Frame - EBO - S.Bottom);
}

HRGN CreateBorderRegion(const TkcBorderGeometry& G, int EBO, const TRect& ClientHole, bool Animating) {
  if (Animating) {
    if (!G.Maximized) return nullptr;
    const TRect m = BorderMaximizedRect(G, EBO);
    return CreateRectRgn(m.Left, m.Top, m.Right, m.Bottom);
  }
  const TRect base = G.Maximized ? BorderMaximizedRect(G, EBO) : TRect(0, 0, G.Width, G.Height);
  HRGN rgn = CreateRectRgn(base.Left, base.Top, base.Right, base.Bottom);
  HRGN hole = CreateRectRgn(ClientHole.Left, ClientHole.Top, ClientHole.Right, ClientHole.Bottom);
  CombineRgn(rgn, rgn, hole, RGN_XOR);
  DeleteObject(hole);
  return rgn;
}

// ---- the window ----

TkcBorderForm::TkcBorderForm(TkSkinProvider* Owner) : OwnerProvider(Owner) { CreateBorderWindow(); }

TkcBorderForm::~TkcBorderForm() {
  delete FrameForm;
  FrameForm = nullptr;
}

HWND TkcBorderForm::OwnerHandle() const {
  return OwnerProvider && OwnerProvider->OwnerForm && OwnerProvider->OwnerForm->HandleAllocated()
             ? OwnerProvider->OwnerForm->Handle()
             : nullptr;
}

HWND TkcBorderForm::Handle() const { return FrameForm ? FrameForm->Handle() : nullptr; }

void TkcBorderForm::CreateBorderWindow() {
  if (FrameForm) return;
  FrameForm = new TForm(nullptr);
  FrameForm->Tag = -98;  // never skinned itself
  FrameForm->SetBorderStyle(TBorderStyle::bsNone);
  HWND h = FrameForm->Handle();
  SetWindowLongA(h, GWL_EXSTYLE, LONG(0x08080080));  // no activation, layered, tool window
  if (HWND o = OwnerHandle()) SetWindowLongPtrA(h, GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(o));
  SavedWndProc = FrameForm->WindowProc;
  FrameForm->WindowProc = [this](TMessage& M) { BorderWndProc(M); };
}

void TkcBorderForm::UpdateExBorders(const TkBitmap32& Image, TPoint OwnerOffset, uint8_t Alpha) {
  HWND o = OwnerHandle();
  if (Busy || !o || Image.Empty() || AnimationRunning) return;
  Busy = true;
  CreateBorderWindow();
  RECT r;
  GetWindowRect(o, &r);
  const TRect place(r.left - OwnerOffset.X, r.top - OwnerOffset.Y, r.left - OwnerOffset.X + Image.Width(),
                    r.top - OwnerOffset.Y + Image.Height());
  SetWindowPos(Handle(), o, place.Left, place.Top, place.Width(), place.Height(),
               SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING | SWP_SHOWWINDOW);
  TkBitmap32 pre = Image;
  PremultiplyBitmap(pre);
  TkBitmapDc src(pre);
  if (src.Dc()) {
    SIZE size{pre.Width(), pre.Height()};
    POINT at{place.Left, place.Top}, from{0, 0};
    BLENDFUNCTION bf{AC_SRC_OVER, 0, Alpha, AC_SRC_ALPHA};
    UpdateLayeredWindow(Handle(), nullptr, &at, &size, src.Dc(), &from, 0, &bf, ULW_ALPHA);
  }
  Busy = false;
}

void TkcBorderForm::SetRegion(HRGN Region) {
  if (Handle()) SetWindowRgn(Handle(), Region, FALSE);
  else if (Region) DeleteObject(Region);
}

void TkcBorderForm::BorderWndProc(TMessage& Message) {
  auto pass = [&] {
    if (SavedWndProc) SavedWndProc(Message);
  };
  RECT wr{0, 0, 0, 0};
  if (Handle()) GetWindowRect(Handle(), &wr);
  const TPoint p(GET_X_LPARAM(Message.LParam) - wr.left, GET_Y_LPARAM(Message.LParam) - wr.top);
  HWND o = OwnerHandle();
  switch (Message.Msg) {
    case WM_ERASEBKGND:
    case WM_NCPAINT:
      return;
    case WM_SHOWWINDOW:
      return;  // the border window follows its owner, not the owner's hide
    case WM_MOUSEACTIVATE:
      Message.Result = MA_NOACTIVATE;
      if (o && IsWindowEnabled(o)) SetForegroundWindow(o);
      return;
    case WM_NCHITTEST:
      pass();
      if (!InBorderShadow(Geometry, p)) Message.Result = HTOBJECT;
      return;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP:
    case WM_NCRBUTTONDOWN:
    case WM_NCMOUSEMOVE: {
      if (InBorderShadow(Geometry, p)) return;
      const int code = BorderHitTestAt(Geometry, p);
      if (o) Message.Result = SendMessageA(o, Message.Msg, WPARAM(code == -1 ? HTNOWHERE : code), Message.LParam);
      return;
    }
    case WM_NCLBUTTONDBLCLK: {
      const int code = BorderHitTestAt(Geometry, p);
      if (o) SendMessageA(o, WM_NCLBUTTONDBLCLK, WPARAM(code), Message.LParam);
      return;
    }
    default:
      pass();
      return;
  }
}

}  // namespace skin
