// TBitBtn: an owner-drawn button painting its frame, glyph and caption.
#include "classlib/buttons.h"

#include <algorithm>
#include <mutex>

#include "platform/controls/controls.h"

namespace {

struct TKindInfo {
  const char* Caption;
  TModalResult Result;
};
// Rows are indexed by the numeric value of TBitBtnKind, so they must stay in the enum's order:
// bkCancel is 2 and picks the third row, the one with mrCancel. Row 0 only keeps the numbering, as
// SetKind returns before reading it.
const TKindInfo kKinds[] = {
    {"", mrNone}, {"ОК", mrOk}, {"Отмена", mrCancel}, {"&Справка", mrNone}, {"&Да", mrYes}, {"&Нет", mrNo},
    {"&Закрыть", mrNone}, {"Прервать", mrAbort}, {"&Повторить", mrRetry}, {"&Пропустить", mrIgnore}, {"&Все", mrAll}};

}  // namespace

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), FGlyph(std::make_unique<TBitmap>()) {
  RegisterBitBtn();
  // Pixels edited in place through Glyph() repaint the button too, not just a call to SetGlyph.
  // The lambda holds a raw this, so the destructor has to unhook it.
  FGlyph->OnChange = [this](TObject*) { Invalidate(); };
}
TBitBtn::~TBitBtn() { FGlyph->OnChange = nullptr; }

void TBitBtn::CreateParams(TCreateParams& P) {
  TButton::CreateParams(P);
  // The button type is one number held in the BS_TYPEMASK bits, not a set of flags, so the
  // inherited type is cleared before BS_OWNERDRAW goes in.
  P.Style = (P.Style & ~BS_TYPEMASK) | BS_OWNERDRAW;
}

void TBitBtn::SetKind(TBitBtnKind V) {
  FKind = V;
  if (V == TBitBtnKind::bkCustom) return;
  const TKindInfo& k = kKinds[int(V)];
  SetCaption(k.Caption);
  SetModalResult(k.Result);
  if (V == TBitBtnKind::bkOK || V == TBitBtnKind::bkYes) SetDefault(true);
  if (V == TBitBtnKind::bkCancel || V == TBitBtnKind::bkNo) SetCancel(true);
}

void TBitBtn::SetGlyph(TBitmap* V) {
  FGlyph->Assign(V);
  if (!FGlyph->Empty() && FGlyph->Height() > 0) {
    // Square images are assumed: a 64x16 bitmap gives 4 images and 32x16 gives 2. For 40x16 the
    // division gives 2 with 8 pixels over, so the count set earlier stays.
    int n = FGlyph->Width() / FGlyph->Height();
    if (n >= 1 && n <= 4 && FGlyph->Width() % FGlyph->Height() == 0) FNumGlyphs = n;
  }
  Invalidate();
}
void TBitBtn::SetNumGlyphs(int V) {
  FNumGlyphs = std::clamp(V, 1, 4);
  Invalidate();
}
void TBitBtn::SetLayout(TButtonLayout V) {
  FLayout = V;
  Invalidate();
}
void TBitBtn::SetMargin(int V) {
  FMargin = V;
  Invalidate();
}
void TBitBtn::SetSpacing(int V) {
  FSpacing = V;
  Invalidate();
}

void TBitBtn::SetButtonStyle(bool ADefault) {
  if (FActive == ADefault) return;
  FActive = ADefault;
  Invalidate();
}

void TBitBtn::DrawItem(const DRAWITEMSTRUCT& D) {
  HDC dc = D.hDC;
  RECT r = D.rcItem;
  bool down = D.itemState & ODS_SELECTED;
  bool focus = D.itemState & ODS_FOCUS;
  bool enabled = !(D.itemState & ODS_DISABLED);
  bool isDefault = FActive;
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  // The black frame takes one pixel on each side, and r shrinks with it so that everything drawn
  // later stays inside.
  if (isDefault || focus) {
    FrameRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    InflateRect(&r, -1, -1);
  }
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0));
  int shift = down ? 1 : 0;
  // the glyph and the caption laid out together
  HGDIOBJ oldFont = SelectObject(dc, ToObj(Font()->Handle()));
  std::string text = GetText();
  // DT_CALCRECT draws nothing and only sizes the rectangle. As it starts at 0,0, right and bottom
  // are the caption's width and height; the control's font must already be selected.
  RECT calc{0, 0, 0, 0};
  DrawTextA(dc, text.c_str(), -1, &calc, DT_SINGLELINE | DT_CALCRECT);
  TSize glyph{0, 0};
  // The width is that of one image: 64 pixels with 4 images give 16. An empty glyph keeps the size
  // 0,0, which also skips the blit below.
  if (!FGlyph->Empty()) glyph = TSize{FGlyph->Width() / std::max(1, FNumGlyphs), FGlyph->Height()};
  TRect inner(r.left + shift, r.top + shift, r.right + shift, r.bottom + shift);
  TGlyphCaptionPlace place =
      PlaceGlyphAndCaption(inner, glyph, TSize{calc.right, calc.bottom}, FLayout, FMargin, FSpacing);
  if (glyph.cx) {
    // Disabled wins over pressed, and a state without its own image falls back to the first: with
    // 2 images a pressed button still shows image 0.
    int index = !enabled && FNumGlyphs > 1 ? 1 : down && FNumGlyphs > 2 ? 2 : 0;
    HDC src = FGlyph->Canvas()->Handle();
    // the bottom-left pixel's colour is transparent, as glyphs are drawn
    COLORREF key = GetPixel(src, 0, glyph.cy - 1);
    TransparentBlt(dc, place.Glyph.Left, place.Glyph.Top, glyph.cx, glyph.cy, src, index * glyph.cx, 0, glyph.cx,
                   glyph.cy, key);
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  DrawTextA(dc, text.c_str(), -1, place.Caption.AsRECT(), DT_SINGLELINE | DT_NOCLIP);
  if (focus) {
    RECT f = r;
    InflateRect(&f, -3, -3);
    DrawFocusRect(dc, &f);
  }
  // The device context came with the message, so it gets back the font it arrived with.
  SelectObject(dc, oldFont);
}

void TBitBtn::WndProc(TMessage& M) {
  if (M.Msg == CN_DRAWITEM) {
    DrawItem(*reinterpret_cast<DRAWITEMSTRUCT*>(M.LParam));
    M.Result = TRUE;
    return;
  }
  TButton::WndProc(M);
}

void RegisterBitBtn() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterStandardControls();
    RegisterEnum<TBitBtnKind>("TBitBtnKind", {"bkCustom", "bkOK", "bkCancel", "bkHelp", "bkYes", "bkNo", "bkClose",
                                              "bkAbort", "bkRetry", "bkIgnore", "bkAll"});
    DefineClass<TBitBtn, TButton>("TBitBtn")
        .ObjectProperty("Glyph", &TBitBtn::Glyph, &TBitBtn::SetGlyph)
        .Property("Kind", &TBitBtn::Kind, &TBitBtn::SetKind).Default(TBitBtnKind::bkCustom)
        .Property("Layout", &TBitBtn::Layout, &TBitBtn::SetLayout).Default(TButtonLayout::blGlyphLeft)
        .Property("Margin", &TBitBtn::Margin, &TBitBtn::SetMargin).Default(-1)
        .Property("NumGlyphs", &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs).Default(1)
        .Property("Spacing", &TBitBtn::Spacing, &TBitBtn::SetSpacing).Default(4);
  });
}
