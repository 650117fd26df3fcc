/*
 * Implements the drawing classes over GDI: fonts, pens and brushes that build their handles on
 * demand, a canvas that selects them into a device context, and the bitmap, icon, metafile and
 * picture classes. A property change drops the cached handle and fires OnChange; the canvas
 * answers by marking that object stale, and RequiredState selects it again before the next
 * drawing. A bitmap's canvas holds the bitmap selected in its own context, so code that replaces
 * the pixels must free that context first. TPicture owns one graphic and picks its class from a
 * format table keyed by extension.
 */
#include "classlib/graphics.h"
#include "platform/core/ascii_case.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <typeinfo>

#include "classlib/filer.h"
#include "classlib/jpeg.h"
#include "classlib/picture_bound.h"
#include "classlib/sysutils.h"
#include "platform/user/icon.h"

namespace {
struct TFileFormat {
  std::string Description;
  TGraphicFactory Factory;
};
// Declared ahead of its definition because the icon reader looks up the PNG format in it.
std::map<std::string, TFileFormat>& Formats();
// a * b / c rounded half away from zero (the system's MulDiv).
int MulDivRound(int a, int b, int c) {
  // A zero divisor gives -1 instead of a fault. Otherwise the magnitude is rounded and the sign
  // put back: 8 * 96 / 72 is 10.67 and gives 11, while -1 * 1 / 2 gives -1.
  if (c == 0) return -1;
  int64_t n = int64_t(a) * b;
  int64_t q = (2 * (n < 0 ? -n : n) + (c < 0 ? -c : c)) / (2 * int64_t(c < 0 ? -c : c));
  return int((n < 0) != (c < 0) ? -q : q);
}
}  // namespace

// ---- colours ----
COLORREF ColorToRGB(TColor Color) {
  // A negative value, one with the top bit set, names a system colour by its low byte: 0x80000005
  // reads system colour 5. Other values lose their top byte and are used as they are.
  if (Color < 0) return GdiGetSysColor(int(uint32_t(Color) & 0xFF));
  return COLORREF(Color) & 0xFFFFFF;
}

namespace {
struct ColorName {
  TColor Value;
  const char* Name;
};
// Searched from the top in both directions, so if two names shared a value the earlier one would
// be the name written out.
const ColorName kColorNames[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"}, {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"}, {clActiveCaption, "clActiveCaption"}, {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"}, {clBtnFace, "clBtnFace"}, {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"}, {clBtnText, "clBtnText"}, {clCaptionText, "clCaptionText"},
    {clGrayText, "clGrayText"}, {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"},
    {clInactiveBorder, "clInactiveBorder"}, {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"}, {clInfoBk, "clInfoBk"}, {clInfoText, "clInfoText"},
    {clMenu, "clMenu"}, {clMenuText, "clMenuText"}, {clScrollBar, "clScrollBar"}, {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"}, {clWindow, "clWindow"}, {clWindowFrame, "clWindowFrame"}, {clWindowText, "clWindowText"},
    {clHotLight, "clHotLight"}, {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"}, {clMenuHighlight, "clMenuHighlight"},
    {clMenuBar, "clMenuBar"}, {clNone, "clNone"}, {clDefault, "clDefault"},
};

}  // namespace

bool ColorToIdent(TColor Color, std::string& Ident) {
  for (const auto& c : kColorNames)
    if (c.Value == Color) {
      Ident = c.Name;
      return true;
    }
  return false;
}

// The match ignores ASCII case. When no name matches, Color is left untouched.
bool IdentToColor(const std::string& Ident, TColor& Color) {
  std::string l = AsciiLowerCase(Ident);
  for (const auto& c : kColorNames)
    if (AsciiLowerCase(c.Name) == l) {
      Color = c.Value;
      return true;
    }
  return false;
}

void GetColorValues(const std::function<void(const std::string&)>& Proc) {
  for (const auto& c : kColorNames) Proc(c.Name);
}

namespace {
// Pairs of character set number and name; the lookups below scan it in both directions.
const std::pair<int, const char*> kCharsetNames[] = {
    {0, "ANSI_CHARSET"},       {1, "DEFAULT_CHARSET"},     {2, "SYMBOL_CHARSET"},   {77, "MAC_CHARSET"},
    {128, "SHIFTJIS_CHARSET"}, {129, "HANGEUL_CHARSET"},   {130, "JOHAB_CHARSET"},  {134, "GB2312_CHARSET"},
    {136, "CHINESEBIG5_CHARSET"}, {161, "GREEK_CHARSET"},  {162, "TURKISH_CHARSET"}, {163, "VIETNAMESE_CHARSET"},
    {177, "HEBREW_CHARSET"},   {178, "ARABIC_CHARSET"},    {186, "BALTIC_CHARSET"}, {204, "RUSSIAN_CHARSET"},
    {222, "THAI_CHARSET"},     {238, "EASTEUROPE_CHARSET"}, {255, "OEM_CHARSET"},
};
}  // namespace

bool CharsetToIdent(int Charset, std::string& Ident) {
  for (const auto& [v, n] : kCharsetNames)
    if (v == Charset) {
      Ident = n;
      return true;
    }
  return false;
}

bool IdentToCharset(const std::string& Ident, int& Charset) {
  for (const auto& [v, n] : kCharsetNames)
    if (AsciiLowerCase(n) == AsciiLowerCase(Ident)) {
      Charset = v;
      return true;
    }
  return false;
}

void GetCharsetValues(const std::function<void(const std::string&)>& Proc) {
  for (const auto& c : kCharsetNames) Proc(c.second);
}

const std::vector<std::string>& ScreenFontNames() {
  // A fixed list of faces, built once on the first call and shared by the callers.
  static const std::vector<std::string> Faces = {"Arial", "Courier New", "MS Sans Serif", "Tahoma", "Times New Roman",
                                                 "Verdana"};
  return Faces;
}

std::string ColorToString(TColor Color) {
  std::string s;
  if (ColorToIdent(Color, s)) return s;
  // The cast to unsigned stops a system colour from being sign-extended to 64 bits: 0x80000005 is
  // written as $80000005, not with eight more F digits in front.
  return "$" + IntToHex(int64_t(uint32_t(Color)), 8);
}

// Names are tried before numbers; text that is neither raises EConvertError.
TColor StringToColor(const std::string& S) {
  TColor c;
  if (IdentToColor(S, c)) return c;
  int32_t v;
  if (TryStrToInt(S, v)) return v;
  throw EConvertError("'" + S + "' is not a valid integer value");
}

// ---- graphics objects ----
void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

int PenModeToRop2(TPenMode Mode) {
  // Indexed by the numeric value of the mode, so the entries must stay in the order in which
  // TPenMode declares its members.
  static const int map[] = {R2_BLACK,       R2_WHITE,       R2_NOP,        R2_NOT,        R2_COPYPEN,  R2_NOTCOPYPEN,
                            R2_MERGEPENNOT, R2_MASKPENNOT,  R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN, R2_NOTMERGEPEN,
                            R2_MASKPEN,     R2_NOTMASKPEN,  R2_XORPEN,     R2_NOTXORPEN};
  return map[int(Mode)];
}

TFont::TFont() = default;
TFont::~TFont() { Invalidate(); }

// Drops the cached handle; the next call of Handle builds one from the current fields.
void TFont::Invalidate() {
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
}

// Generates the setters of the properties that shape the font handle. Setting the same value does
// nothing; otherwise the handle is dropped before Changed runs, so that a listener asking for
// Handle gets a font with the new value.
#define FONT_SETTER(Name, Type, Field)  \
  void TFont::Set##Name(Type Value) {   \
    if (Field == Value) return;         \
    Field = Value;                      \
    Invalidate();                       \
    Changed();                          \
  }
FONT_SETTER(Name, const std::string&, FName)
FONT_SETTER(Height, int, FHeight)
FONT_SETTER(Style, TFontStyles, FStyle)
FONT_SETTER(Charset, TFontCharset, FCharset)
FONT_SETTER(Pitch, TFontPitch, FPitch)
FONT_SETTER(Orientation, int, FOrientation)
#undef FONT_SETTER

void TFont::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;  // the colour is not part of the font handle
  Changed();
}

// Size is in points and FHeight in pixels with the opposite sign. At 96 pixels per inch, size 8
// becomes height -11 (10.67 rounded), and -11 reads back as 8 (8.25 rounded).
int TFont::Size() const { return -MulDivRound(FHeight, 72, FPixelsPerInch); }
void TFont::SetSize(int Value) { SetHeight(-MulDivRound(Value, FPixelsPerInch, 72)); }

// Builds the font on first use and keeps it. The font object owns the result, so a handle got here
// is gone after the next property change.
HFONT TFont::Handle() {
  if (!FHandle) {
    LOGFONTA lf;
    lf.lfHeight = FHeight;
    // Text direction and character rotation are given the same angle, as GDI expects in its
    // compatible graphics mode.
    lf.lfEscapement = FOrientation;
    lf.lfOrientation = FOrientation;
    lf.lfWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = FStyle.Contains(fsItalic);
    lf.lfUnderline = FStyle.Contains(fsUnderline);
    lf.lfStrikeOut = FStyle.Contains(fsStrikeOut);
    lf.lfCharSet = FCharset;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = FPitch == TFontPitch::fpFixed ? FIXED_PITCH : FPitch == TFontPitch::fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
    std::strncpy(lf.lfFaceName, FName.c_str(), LF_FACESIZE - 1);
    FHandle = CreateFontIndirectA(&lf);
  }
  return FHandle;
}

// Copies the description of the given font into the fields and builds a handle of its own later;
// Value is not kept. A null handle or one that is not a font is ignored. The colour stays as it
// was, since a font handle carries none.
void TFont::SetHandle(HFONT Value) {
  LOGFONTA lf;
  if (!Value || GetObjectA(ToObj(Value), sizeof(lf), &lf) != int(sizeof(lf))) return;
  Invalidate();
  FName = lf.lfFaceName;
  FHeight = lf.lfHeight;
  FStyle = TFontStyles();
  // GDI weights are a scale, so semibold and heavier count as bold.
  if (lf.lfWeight >= FW_SEMIBOLD) FStyle.Include(fsBold);
  if (lf.lfItalic) FStyle.Include(fsItalic);
  if (lf.lfUnderline) FStyle.Include(fsUnderline);
  if (lf.lfStrikeOut) FStyle.Include(fsStrikeOut);
  FCharset = lf.lfCharSet;
  FOrientation = lf.lfEscapement;
  Changed();
}

void TFont::Assign(TPersistent* Source) {
  if (auto* f = dynamic_cast<TFont*>(Source)) {
    // The fields are written directly, without the setters, so that the listener hears of one
    // change and not of one per property.
    Invalidate();
    FName = f->FName;
    // The height follows the source's pixels per inch, as the class library does.
    FHeight = FPixelsPerInch == f->FPixelsPerInch ? f->FHeight : -MulDivRound(f->Size(), FPixelsPerInch, 72);
    FStyle = f->FStyle;
    FColor = f->FColor;
    FCharset = f->FCharset;
    FPitch = f->FPitch;
    FOrientation = f->FOrientation;
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}

TPen::~TPen() { Invalidate(); }
void TPen::Invalidate() {
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
}

void TPen::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  Invalidate();
  Changed();
}
void TPen::SetMode(TPenMode Value) {
  if (FMode == Value) return;
  FMode = Value;
  // The handle stays: the mode is not part of a GDI pen but a setting of the device context, which
  // RequiredState applies through SetROP2.
  Changed();
}
void TPen::SetStyle(TPenStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  Invalidate();
  Changed();
}
void TPen::SetWidth(int Value) {
  // A negative width is ignored, and the pen keeps the one it had.
  if (Value < 0 || FWidth == Value) return;
  FWidth = Value;
  Invalidate();
  Changed();
}

HPEN TPen::Handle() {
  if (!FHandle) FHandle = CreatePen(int(FStyle), FWidth, ColorToRGB(FColor));
  return FHandle;
}

// The pen takes Value over and deletes it at the next Invalidate. The colour, style and width
// fields are not read back from it.
void TPen::SetHandle(HPEN Value) {
  if (Value == FHandle) return;
  Invalidate();
  FHandle = Value;
  Changed();
}

void TPen::Assign(TPersistent* Source) {
  if (auto* p = dynamic_cast<TPen*>(Source)) {
    // The source's handle is not shared. Each pen builds and deletes its own, so neither can free
    // one the other still uses.
    Invalidate();
    FColor = p->FColor;
    FMode = p->FMode;
    FStyle = p->FStyle;
    FWidth = p->FWidth;
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}

TBrush::~TBrush() { Invalidate(); }
void TBrush::Invalidate() {
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
}
void TBrush::SetColor(TColor Value) {
  // The second condition lets a clear brush through even when the colour is unchanged, since it
  // still has to become solid.
  if (FColor == Value && FStyle != bsClear) return;
  FColor = Value;
  if (FStyle == bsClear) FStyle = bsSolid;  // giving a colour makes a clear brush solid, even the same colour
  Invalidate();
  Changed();
}
void TBrush::SetStyle(TBrushStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  Invalidate();
  Changed();
}
void TBrush::SetBitmap(TBitmap* Value) {
  // The brush keeps only the pointer, so the bitmap has to stay alive for as long as the brush may
  // build a handle from it.
  FBitmap = Value;
  Invalidate();
  Changed();
}

HBRUSH TBrush::Handle() {
  if (!FHandle) {
    // A bitmap with pixels takes precedence over colour and style. Without one the style decides
    // between a solid, a null and a hatched brush.
    if (FBitmap && !FBitmap->Empty()) FHandle = CreatePatternBrush(FBitmap->Handle());
    else if (FStyle == bsSolid) FHandle = CreateSolidBrush(ColorToRGB(FColor));
    else if (FStyle == bsClear) {
      LOGBRUSH lb{BS_NULL, 0, 0};
      FHandle = CreateBrushIndirect(&lb);
      return FHandle;  // the stock null brush; never deleted
    } else {
      // The GDI hatch numbers start at zero, so the styles from bsHorizontal on must be declared
      // in the order of those numbers.
      FHandle = CreateHatchBrush(int(FStyle) - int(TBrushStyle::bsHorizontal), ColorToRGB(FColor));
    }
  }
  return FHandle;
}

void TBrush::Assign(TPersistent* Source) {
  if (auto* b = dynamic_cast<TBrush*>(Source)) {
    Invalidate();
    FColor = b->FColor;
    FStyle = b->FStyle;
    FBitmap = b->FBitmap;
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}

// ---- canvas ----
TCanvas::TCanvas()
    : FFont(std::make_unique<TFont>()), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()),
      FLock(std::make_unique<std::recursive_mutex>()) {
  // A change to one of the three objects only clears its flag. The selection into the device
  // context waits for the next RequiredState, so several changes in a row cost one selection.
  FFont->OnChange = [this](TObject*) { FFontValid = false; };
  FPen->OnChange = [this](TObject*) { FPenValid = false; };
  FBrush->OnChange = [this](TObject*) { FBrushValid = false; };
}

TCanvas::~TCanvas() { DeselectHandles(); }

HDC TCanvas::Handle() {
  // Code that draws on the handle directly draws with the canvas's pen, brush and font, as the
  // canvas's own methods do; modes that such code set on the DC stay until an object changes.
  RequiredState(true, true, true, false);
  return FHandle;
}

// Changes the device context drawn on. The old one gets its original objects back but is not
// deleted here, since the canvas does not own it; TBitmapCanvas deletes its own in FreeContext.
void TCanvas::SetHandle(HDC Value) {
  if (FHandle == Value) return;
  DeselectHandles();
  FHandle = Value;
  FPenValid = FBrushValid = FFontValid = false;
}

// Puts back the objects the device context had before the canvas first selected its own. It has to
// run while FHandle is still the old context, which is why SetHandle calls it before storing the
// new one.
void TCanvas::DeselectHandles() {
  if (FHandle) {
    if (FOldPen) SelectObject(FHandle, FOldPen);
    if (FOldBrush) SelectObject(FHandle, FOldBrush);
    if (FOldFont) SelectObject(FHandle, FOldFont);
  }
  FOldPen = FOldBrush = FOldFont = nullptr;
  FPenValid = FBrushValid = FFontValid = false;
}

void TCanvas::Refresh() { DeselectHandles(); }

// The gate that the drawing methods pass through. It obtains a device context if there is none,
// then selects the needed objects whose flag is down. With ModesAlways the drawing mode and
// colours are set again even for an object that is still selected, in case other code changed them
// on the context.
void TCanvas::RequiredState(bool PenNeeded, bool BrushNeeded, bool FontNeeded, bool ModesAlways) {
  if (!FHandle) {
    CreateHandle();
    // A plain canvas with no handle and no way to create one ends here.
    if (!FHandle) throw EInvalidOperation("Canvas does not allow drawing");
  }
  if (PenNeeded && (!FPenValid || ModesAlways)) {
    if (!FPenValid) {
      HGDIOBJ old = SelectObject(FHandle, ToObj(FPen->Handle()));
      // Only the first object replaced is remembered, because it is the context's own. Later ones
      // are earlier objects of this canvas and must not be restored.
      if (!FOldPen) FOldPen = old;
    }
    SetROP2(FHandle, PenModeToRop2(FPen->Mode()));
  }
  if (BrushNeeded && (!FBrushValid || ModesAlways)) {
    if (!FBrushValid) {
      HGDIOBJ old = SelectObject(FHandle, ToObj(FBrush->Handle()));
      if (!FOldBrush) FOldBrush = old;
    }
    // Text and styled lines use the brush as their background: opaque only for a solid brush.
    if (FBrush->Style() == bsSolid) {
      SetBkColor(FHandle, ColorToRGB(FBrush->Color()));
      SetBkMode(FHandle, OPAQUE);
    } else {
      // For a brush that is not solid the background is the complement of its colour: 0x0000FF
      // gives 0xFFFF00.
      SetBkColor(FHandle, ~ColorToRGB(FBrush->Color()) & 0xFFFFFF);
      SetBkMode(FHandle, TRANSPARENT);
    }
  }
  if (FontNeeded && (!FFontValid || ModesAlways)) {
    if (!FFontValid) {
      HGDIOBJ old = SelectObject(FHandle, ToObj(FFont->Handle()));
      if (!FOldFont) FOldFont = old;
    }
    SetTextColor(FHandle, ColorToRGB(FFont->Color()));
  }
  // The flags go up last, after the handles were built, so an exception on the way leaves the
  // object marked for another try.
  if (PenNeeded) FPenValid = true;
  if (BrushNeeded) FBrushValid = true;
  if (FontNeeded) FFontValid = true;
}

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}
void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

TPoint TCanvas::PenPos() {
  RequiredState(false, false, false);
  POINT p;
  GetCurrentPositionEx(FHandle, &p);
  return TPoint(p);
}

TColor TCanvas::Pixels(int X, int Y) {
  RequiredState(false, false, false);
  COLORREF c = GetPixel(FHandle, X, Y);
  // GDI reports a point outside the clipping region as CLR_INVALID; the caller sees -1.
  return c == CLR_INVALID ? TColor(-1) : TColor(c);
}

void TCanvas::SetPixels(int X, int Y, TColor Value) {
  Changing();
  RequiredState(true, false, false);
  SetPixel(FHandle, X, Y, ColorToRGB(Value));
  Changed();
}

void TCanvas::MoveTo(int X, int Y) {
  // No object is needed to move the pen, but the call makes sure that a device context exists.
  RequiredState(false, false, false);
  MoveToEx(FHandle, X, Y, nullptr);
}

void TCanvas::LineTo(int X, int Y) {
  Changing();
  // The brush is needed too, since its colour fills the gaps of a styled line.
  RequiredState(true, true, false);
  ::LineTo(FHandle, X, Y);
  Changed();
}

// The frame around the shape calls: Changing before the device context is touched, then pen and
// brush, the GDI call and Changed. For a bitmap's canvas that last step marks the bitmap as
// modified.
#define CANVAS_SHAPE(Call)            \
  Changing();                         \
  RequiredState(true, true, false);   \
  Call;                               \
  Changed();

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) { CANVAS_SHAPE(::Rectangle(FHandle, X1, Y1, X2, Y2)) }
void TCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3) {
  CANVAS_SHAPE(::RoundRect(FHandle, X1, Y1, X2, Y2, X3, Y3))
}
void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) { CANVAS_SHAPE(::Ellipse(FHandle, X1, Y1, X2, Y2)) }
void TCanvas::Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
  CANVAS_SHAPE(::Arc(FHandle, X1, Y1, X2, Y2, X3, Y3, X4, Y4))
}
void TCanvas::Pie(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
  CANVAS_SHAPE(::Pie(FHandle, X1, Y1, X2, Y2, X3, Y3, X4, Y4))
}
void TCanvas::Chord(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
  CANVAS_SHAPE(::Chord(FHandle, X1, Y1, X2, Y2, X3, Y3, X4, Y4))
}

namespace {
std::vector<POINT> ToPoints(const std::vector<TPoint>& P) {
  // The copy gives GDI the contiguous array of POINT it wants; an empty list becomes a count of
  // zero.
  std::vector<POINT> out(P.size());
  for (size_t i = 0; i < P.size(); ++i) out[i] = P[i];
  return out;
}
}  // namespace

void TCanvas::Polygon(const std::vector<TPoint>& Points) {
  auto p = ToPoints(Points);
  CANVAS_SHAPE(::Polygon(FHandle, p.data(), int(p.size())))
}
void TCanvas::Polyline(const std::vector<TPoint>& Points) {
  auto p = ToPoints(Points);
  CANVAS_SHAPE(::Polyline(FHandle, p.data(), int(p.size())))
}
void TCanvas::PolyBezier(const std::vector<TPoint>& Points) {
  auto p = ToPoints(Points);
  CANVAS_SHAPE(::PolyBezier(FHandle, p.data(), DWORD(p.size())))
}
#undef CANVAS_SHAPE

void TCanvas::FillRect(const TRect& R) {
  Changing();
  // The brush handle is also passed to GDI directly, but the call is still needed to create the
  // device context and set its colours.
  RequiredState(false, true, false);
  ::FillRect(FHandle, R.AsRECT(), FBrush->Handle());
  Changed();
}

void TCanvas::FrameRect(const TRect& R) {
  Changing();
  RequiredState(false, true, false);
  ::FrameRect(FHandle, R.AsRECT(), FBrush->Handle());
  Changed();
}

void TCanvas::DrawFocusRect(const TRect& R) {
  Changing();
  RequiredState(false, true, false);
  ::DrawFocusRect(FHandle, R.AsRECT());
  Changed();
}

void TCanvas::TextOut(int X, int Y, const std::string& Text) {
  Changing();
  RequiredState(false, true, true);
  ExtTextOutA(FHandle, X, Y, UINT(TextFlags), nullptr, Text.data(), UINT(Text.size()), nullptr);
  // The pen moves to the right end of the text, so a following TextOut at PenPos continues the
  // line.
  MoveToEx(FHandle, X + TextWidth(Text), Y, nullptr);
  Changed();
}

void TCanvas::TextRect(const TRect& R, int X, int Y, const std::string& Text) {
  Changing();
  RequiredState(false, true, true);
  UINT opts = ETO_CLIPPED | UINT(TextFlags);
  // Unless the brush is clear, the whole rectangle is painted with the background colour before
  // the text, and not just the cells of the characters.
  if (FBrush->Style() != bsClear) opts |= ETO_OPAQUE;
  ExtTextOutA(FHandle, X, Y, opts, R.AsRECT(), Text.data(), UINT(Text.size()), nullptr);
  Changed();
}

int TCanvas::TextRectEx(TRect& R, const std::string& Text, UINT Format) {
  // With DT_CALCRECT the call only measures and writes the size into R. Nothing is drawn, so the
  // change events are left out and a bitmap is not marked modified by measuring.
  if (!(Format & DT_CALCRECT)) Changing();
  RequiredState(false, true, true);
  int h = DrawTextA(FHandle, Text.data(), int(Text.size()), R.AsRECT(), Format);
  if (!(Format & DT_CALCRECT)) Changed();
  return h;
}

TSize TCanvas::TextExtent(const std::string& Text) {
  // Only the font matters for measuring, so pen and brush are left as they are.
  RequiredState(false, false, true);
  SIZE s{0, 0};
  GetTextExtentPoint32A(FHandle, Text.data(), int(Text.size()), &s);
  return s;
}
int TCanvas::TextWidth(const std::string& Text) { return TextExtent(Text).cx; }
int TCanvas::TextHeight(const std::string& Text) { return TextExtent(Text).cy; }

void TCanvas::Draw(int X, int Y, TGraphic* Graphic) {
  // Nothing to draw means no events either: a null or empty graphic leaves the canvas unmodified.
  if (!Graphic || Graphic->Empty()) return;
  Changing();
  RequiredState(false, false, false);
  Graphic->Draw(*this, Bounds(X, Y, Graphic->Width(), Graphic->Height()));
  Changed();
}

void TCanvas::StretchDraw(const TRect& R, TGraphic* Graphic) {
  if (!Graphic || Graphic->Empty()) return;
  Changing();
  RequiredState(false, false, false);
  Graphic->Draw(*this, R);
  Changed();
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
  if (!Canvas) return;
  Changing();
  // Brush and font are asked for because of their colours: when GDI copies from a monochrome
  // source it turns the two pixel values into the destination's text and background colours.
  RequiredState(false, true, true);
  HDC src = Canvas->Handle();
  StretchBlt(FHandle, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), src, Source.Left, Source.Top, Source.Width(),
             Source.Height(), CopyMode);
  Changed();
}

void TCanvas::BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color) {
  if (!Bitmap) return;
  Changing();
  RequiredState(false, true, false);
  HDC src = Bitmap->Canvas()->Handle();
  // Source pixels that have the given colour are skipped, so what was on the canvas shows through
  // there.
  TransparentBlt(FHandle, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), src, Source.Left, Source.Top,
                 Source.Width(), Source.Height(), ColorToRGB(Color));
  Changed();
}

TRect TCanvas::ClipRect() {
  RequiredState(false, false, false);
  RECT r;
  GetClipBox(FHandle, &r);
  return r;
}

void TCanvas::Lock() {
  // The mutex is recursive, so a thread may lock the canvas again while it holds it, provided it
  // unlocks as many times. The count is changed only while the mutex is held, here and in Unlock
  // and TryLock.
  FLock->lock();
  ++FLockCount;
}
void TCanvas::Unlock() {
  --FLockCount;
  FLock->unlock();
}
bool TCanvas::TryLock() {
  if (!FLock->try_lock()) return false;
  ++FLockCount;
  return true;
}

// ---- graphics ----
void TGraphic::Changed() {
  // The flag is set before the event, so a listener already sees the graphic as modified.
  FModified = true;
  if (OnChange) OnChange(this);
}

void TGraphic::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  Changed();
}

// Setting the flag acts as a full change and fires OnChange; clearing it is silent.
void TGraphic::SetModified(bool Value) {
  if (Value) Changed();
  else FModified = false;
}

void TGraphic::LoadFromFile(const std::string& FileName) {
  TFileStream s(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(s);
}

void TGraphic::SaveToFile(const std::string& FileName) {
  // The graphic is written to memory first. If that throws, the file on disk has not been touched
  // yet.
  TMemoryStream s;
  SaveToStream(s);
  s.SaveToFile(FileName);
}

// ---- TBitmap ----
class TBitmapCanvas : public TCanvas {
public:
  explicit TBitmapCanvas(TBitmap* Owner) : FBitmap(Owner) {}
  ~TBitmapCanvas() override { FreeContext(); }
  // Gives the bitmap back and deletes the memory context. The order matters: SetHandle(nullptr)
  // first takes the canvas's pen, brush and font out, then the original bitmap is reselected, and
  // only then is the context deleted. The next drawing calls CreateHandle again. With no context
  // it does nothing.
  void FreeContext() {
    if (!FHandle) return;
    HDC dc = FHandle;
    SetHandle(nullptr);
    if (FOldBitmap) SelectObject(dc, FOldBitmap);
    DeleteDC(dc);
    FOldBitmap = nullptr;
  }
  HGDIOBJ FOldBitmap = nullptr;

protected:
  void CreateHandle() override {
    // A memory context starts with a one-pixel placeholder bitmap, which is kept so that
    // FreeContext can put it back.
    HDC dc = CreateCompatibleDC(nullptr);
    FOldBitmap = SelectObject(dc, ToObj(FBitmap->Handle()));
    SetHandle(dc);
  }

private:
  TBitmap* FBitmap;
};

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int AWidth, int AHeight, TPixelFormat AFormat) {
  FPixelFormat = AFormat;
  Recreate(AWidth, AHeight, AFormat, false);
}

TBitmap::~TBitmap() {
  // The canvas goes first, because GDI does not delete a bitmap that is still selected into a
  // device context.
  FCanvas.reset();
  if (FHandle) DeleteObject(FHandle);
  if (FPalette) DeleteObject(FPalette);
}

// Storage bits per pixel. The 15-bit format takes 16 like the 16-bit one, and a format not listed
// here counts as 32.
int TBitmap::Bpp() const {
  switch (FPixelFormat) {
    case TPixelFormat::pf1bit: return 1;
    case TPixelFormat::pf4bit: return 4;
    case TPixelFormat::pf8bit: return 8;
    case TPixelFormat::pf15bit: case TPixelFormat::pf16bit: return 16;
    case TPixelFormat::pf24bit: return 24;
    default: return 32;
  }
}

// Rows are padded to a multiple of four bytes. A 24-bit bitmap 5 pixels wide has 120 bits, which
// makes 15 bytes and is rounded up to 16.
int TBitmap::BytesPerScanLine() const { return ((FWidth * Bpp() + 31) / 32) * 4; }

namespace {

struct DibInfo {
  BITMAPINFO Info;
};

// Fills in the header of a bottom-up DIB and, up to 8 bits per pixel, its colour table. Without a
// palette a standard one is made: black and white, the 16 basic colours, or a colour cube with a
// grey ramp.
void FillInfo(BITMAPINFO& bi, int w, int h, int bpp, const std::vector<COLORREF>* pal) {
  bi = BITMAPINFO();
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;  // bottom-up
  bi.bmiHeader.biBitCount = WORD(bpp);
  if (bpp <= 8) {
    int n = 1 << bpp;
    std::vector<COLORREF> def;
    if (!pal || pal->empty()) {
      if (bpp == 1) def = {0x000000, 0xFFFFFF};
      else if (bpp == 4) {
        def = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
               0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
      } else {
        // Six levels of each channel make 216 colours, and the 40 greys after them fill the table
        // to 256.
        for (int r = 0; r < 6; ++r)
          for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) def.push_back(RGB(BYTE(r * 51), BYTE(g * 51), BYTE(b * 51)));
        for (int i = 0; i < 40; ++i) def.push_back(RGB(BYTE(i * 255 / 39), BYTE(i * 255 / 39), BYTE(i * 255 / 39)));
      }
      pal = &def;
    }
    // A palette longer than the format can hold is cut; a shorter one is recorded by its real
    // length in biClrUsed.
    int m = std::min<int>(n, int(pal->size()));
    for (int i = 0; i < m; ++i) {
      COLORREF c = (*pal)[size_t(i)];
      bi.bmiColors[i] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
    }
    bi.bmiHeader.biClrUsed = DWORD(m);
  }
}

}  // namespace

HDC TBitmap::AcquireDC(HGDIOBJ* Old) const {
  *Old = nullptr;
  // A bitmap can be selected into one device context at a time, so when the canvas already holds
  // it that context is used. Old then stays null, which tells ReleaseBitmapDC to leave the context
  // alone.
  if (FCanvas && FCanvas->HandleAllocated()) return FCanvas->Handle();
  HDC dc = CreateCompatibleDC(nullptr);
  *Old = SelectObject(dc, ToObj(FHandle));
  return dc;
}

void TBitmap::ReleaseBitmapDC(HDC Dc, HGDIOBJ Old) const {
  if (!Old) return;  // the canvas's own DC
  SelectObject(Dc, Old);
  DeleteDC(Dc);
}

std::vector<COLORREF> TBitmap::PaletteColors() const {
  std::vector<COLORREF> out;
  // A bitmap without pixels or with more than 8 bits per pixel has no colour table; callers take
  // the empty list to mean just that.
  if (!FHandle || Bpp() > 8) return out;
  HGDIOBJ old;
  HDC dc = AcquireDC(&old);
  RGBQUAD q[256];
  UINT n = GetDIBColorTable(dc, 0, 256, q);
  for (UINT i = 0; i < n; ++i) out.push_back(RGB(q[i].rgbRed, q[i].rgbGreen, q[i].rgbBlue));
  ReleaseBitmapDC(dc, old);
  return out;
}

// Builds a fresh palette from the colour table at each call and deletes the previous one, so a
// handle returned earlier becomes invalid. The bitmap owns the result; without a colour table it
// is null.
HPALETTE TBitmap::Palette() {
  if (FPalette) DeleteObject(FPalette);
  FPalette = nullptr;
  std::vector<COLORREF> colors = PaletteColors();
  if (colors.empty()) return nullptr;
  LOGPALETTE lp;
  lp.palNumEntries = WORD(std::min<size_t>(colors.size(), 256));
  for (size_t i = 0; i < lp.palNumEntries; ++i)
    lp.palPalEntry[i] = PALETTEENTRY{GetRValue(colors[i]), GetGValue(colors[i]), GetBValue(colors[i]), 0};
  FPalette = CreatePalette(&lp);
  return FPalette;
}

void TBitmap::SetPalette(HPALETTE Value) {
  if (!Value || Bpp() > 8) return;
  PALETTEENTRY entries[256];
  UINT n = GetPaletteEntries(Value, 0, 256, entries);
  std::vector<COLORREF> colors;
  for (UINT i = 0; i < n; ++i) colors.push_back(RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue));
  // An empty palette is ignored, so the colour table is not wiped by one.
  if (!colors.empty()) SetPaletteColors(colors);
}

// Replaces colour table entries and leaves the pixel indexes alone, so the picture changes its
// colours without its bits being touched.
void TBitmap::SetPaletteColors(const std::vector<COLORREF>& Colors) {
  if (!FHandle || Bpp() > 8) return;
  HGDIOBJ old;
  HDC dc = AcquireDC(&old);
  std::vector<RGBQUAD> q;
  for (COLORREF c : Colors) q.push_back(RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0});
  SetDIBColorTable(dc, 0, UINT(q.size()), q.data());
  ReleaseBitmapDC(dc, old);
  // The canvas lets go of its objects so that they are selected anew against the changed colours.
  if (FCanvas) FCanvas->Refresh();
  Changed();
}

// The one place where the pixel store is made: it builds the new DIB, optionally copies the old
// picture into its top-left corner, and swaps the two at the end. It does not call Changed; that
// is left to the callers. If the new DIB cannot be made, the old handle, size and format remain.
void TBitmap::Recreate(int W, int H, TPixelFormat F, bool KeepContent) {
  if (W < 0 || H < 0) throw EInvalidGraphic("Invalid bitmap size");
  // The product is formed in 64 bits, so large sides cannot wrap round before they are compared
  // with the limit of 2^28 pixels.
  if (int64_t(W) * int64_t(H) > (int64_t(1) << 28)) throw EOutOfMemory("Out of memory while creating a bitmap");
  // The canvas lets go of the old bitmap; it makes a new context on its next use.
  if (FCanvas) FCanvas->FreeContext();
  HBITMAP oldHandle = FHandle;
  int oldW = FWidth, oldH = FHeight;
  TPixelFormat oldF = FPixelFormat;
  // The old colours must be read before FPixelFormat changes, since PaletteColors judges by the
  // current format.
  std::vector<COLORREF> oldPal = PaletteColors();
  FPixelFormat = F;
  int bpp = Bpp();
  HBITMAP nh = nullptr;
  void* bits = nullptr;
  if (W > 0 && H > 0) {
    BITMAPINFO bi;
    // The old palette is carried over only within the same format; after a format change the new
    // one gets its standard colours and the copy below maps the pixels to them.
    FillInfo(bi, W, H, bpp, oldF == F ? &oldPal : nullptr);
    nh = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!nh) {
      FPixelFormat = oldF;
      throw EOutOfMemory("Out of memory while creating a bitmap");
    }
    // A new bitmap is white.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, ToObj(nh));
    RECT all{0, 0, W, H};
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (KeepContent && oldHandle && oldW > 0 && oldH > 0) {
      HDC sdc = CreateCompatibleDC(nullptr);
      HGDIOBJ sold = SelectObject(sdc, ToObj(oldHandle));
      // Colour-to-monochrome conversion keys on the source background: white stays white.
      SetBkColor(sdc, 0xFFFFFF);
      BitBlt(dc, 0, 0, std::min(W, oldW), std::min(H, oldH), sdc, 0, 0, SRCCOPY);
      SelectObject(sdc, sold);
      DeleteDC(sdc);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  FHandle = nh;
  FBits = static_cast<uint8_t*>(bits);
  // A bitmap with one side zero has no pixels but keeps the other side, so that setting
  // Width and then Height gives the size asked for.
  FWidth = W;
  FHeight = H;
  // The old bitmap is deleted last, because its pixels were needed as the source of the copy.
  if (oldHandle) DeleteObject(oldHandle);
}

void TBitmap::SetWidth(int Value) {
  if (Value == FWidth) return;
  Recreate(Value, FHeight, FPixelFormat, true);
  Changed();
}

void TBitmap::SetHeight(int Value) {
  if (Value == FHeight) return;
  Recreate(FWidth, Value, FPixelFormat, true);
  Changed();
}

// Both sides change in one step, which saves the second copy that SetWidth followed by SetHeight
// would make.
void TBitmap::SetSize(int AWidth, int AHeight) {
  if (AWidth == FWidth && AHeight == FHeight) return;
  Recreate(AWidth, AHeight, FPixelFormat, true);
  Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
  if (Value == FPixelFormat) return;
  // Without pixels there is nothing to convert; the format is just noted for the time a size is
  // given.
  if (Empty()) {
    FPixelFormat = Value;
    return;
  }
  Recreate(FWidth, FHeight, Value, true);
  Changed();
}

void TBitmap::SetMonochrome(bool Value) {
  if (Value == Monochrome()) return;
  SetPixelFormat(Value ? TPixelFormat::pf1bit : TPixelFormat::pfDevice);
}

TCanvas* TBitmap::Canvas() {
  if (!FCanvas) {
    FCanvas = std::make_unique<TBitmapCanvas>(this);
    // Drawing on the canvas counts as a change of the bitmap, so the event is passed on.
    FCanvas->OnChange = [this](TObject*) { Changed(); };
  }
  return FCanvas.get();
}

HBITMAP TBitmap::Handle() {
  if (!FHandle && FWidth == 0 && FHeight == 0) return nullptr;
  return FHandle;
}

// The bitmap takes Value over. A bottom-up DIB is adopted as it is, and its bits are used in
// place; another kind of bitmap is copied into a new DIB and then deleted. The former contents are
// freed first, so the bitmap is left empty if Value turns out to be invalid.
void TBitmap::SetHandle(HBITMAP Value) {
  if (Value == FHandle) return;
  if (FCanvas) FCanvas->FreeContext();
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
  FBits = nullptr;
  FWidth = FHeight = 0;
  if (Value) {
    DIBSECTION ds;
    int n = GetObjectA(ToObj(Value), sizeof(ds), &ds);
    // Only a DIB section fills the whole structure and has bits that can be reached. The positive
    // height matters because ScanLine and SaveToStream count on rows stored from the bottom up.
    if (n == int(sizeof(DIBSECTION)) && ds.dsBm.bmBits && ds.dsBmih.biHeight > 0) {
      FHandle = Value;
      FBits = static_cast<uint8_t*>(ds.dsBm.bmBits);
    } else if (n >= int(sizeof(BITMAP))) {
      // Not a bottom-up DIB: copy it into one and free the original.
      BITMAP bm = ds.dsBm;
      // The depth is rounded up to the nearest format, so a depth between two formats loses no
      // bits per pixel.
      TPixelFormat f = bm.bmBitsPixel == 1 ? pf1bit : bm.bmBitsPixel <= 4 ? pf4bit : bm.bmBitsPixel <= 8 ? pf8bit
                     : bm.bmBitsPixel <= 16 ? pf15bit : bm.bmBitsPixel <= 24 ? pf24bit : pf32bit;
      FPixelFormat = f;
      Recreate(bm.bmWidth, bm.bmHeight, f, false);
      HDC s = CreateCompatibleDC(nullptr), d = CreateCompatibleDC(nullptr);
      HGDIOBJ so = SelectObject(s, ToObj(Value)), dd = SelectObject(d, ToObj(FHandle));
      BitBlt(d, 0, 0, bm.bmWidth, bm.bmHeight, s, 0, 0, SRCCOPY);
      SelectObject(s, so);
      SelectObject(d, dd);
      DeleteDC(s);
      DeleteDC(d);
      DeleteObject(Value);
      Changed();
      return;
    } else {
      throw EInvalidGraphic("Invalid bitmap handle");
    }
    FWidth = ds.dsBm.bmWidth;
    FHeight = ds.dsBm.bmHeight;
    int b = ds.dsBm.bmBitsPixel;
    FPixelFormat = b == 1 ? pf1bit : b == 4 ? pf4bit : b == 8 ? pf8bit : b == 16 ? pf15bit : b == 24 ? pf24bit : pf32bit;
  }
  Changed();
}

// Hands the bitmap to the caller, who must delete it from then on. The canvas context is freed
// first so that the caller gets a bitmap not selected anywhere by this object.
HBITMAP TBitmap::ReleaseHandle() {
  if (FCanvas) FCanvas->FreeContext();
  HBITMAP h = FHandle;
  FHandle = nullptr;
  FBits = nullptr;
  FWidth = FHeight = 0;
  return h;
}

void* TBitmap::ScanLine(int Y) {
  if (!FBits || Y < 0 || Y >= FHeight) throw EInvalidGraphic("Scan line index out of range");
  return FBits + size_t(BytesPerScanLine()) * size_t(FHeight - 1 - Y);
}

TColor TBitmap::TransparentColor() const {
  // A fixed colour is returned as set. In automatic mode the answer follows the picture and may
  // change with each drawing.
  if (FTransparentMode == TTransparentMode::tmFixed && FTransparentColor != clDefault) return FTransparentColor;
  if (Empty()) return clDefault;
  // Automatic: the bottom-left pixel.
  HGDIOBJ old;
  HDC dc = AcquireDC(&old);
  COLORREF c = GetPixel(dc, 0, FHeight - 1);
  ReleaseBitmapDC(dc, old);
  return TColor(c & 0xFFFFFF);
}

void TBitmap::SetTransparentColor(TColor Value) {
  FTransparentColor = Value;
  // clDefault is the marker for automatic mode, so colour and mode are kept in step here.
  FTransparentMode = Value == clDefault ? TTransparentMode::tmAuto : TTransparentMode::tmFixed;
  Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode Value) {
  if (Value == FTransparentMode) return;
  // Going to fixed mode freezes the colour that automatic mode gives at this moment. An empty
  // bitmap yields clDefault and so remains automatic.
  if (Value == TTransparentMode::tmAuto) SetTransparentColor(clDefault);
  else SetTransparentColor(TransparentColor());
}

void TBitmap::Changed() {
  TGraphic::Changed();
}

void TBitmap::Draw(TCanvas& ACanvas, const TRect& R) {
  if (Empty()) return;
  HDC dst = ACanvas.Handle();
  HDC src;
  bool own = false;
  // If the canvas has the bitmap selected, its context has to serve as the source; a second one
  // could not select the same bitmap.
  if (FCanvas && FCanvas->HandleAllocated()) {
    src = FCanvas->Handle();
  } else {
    src = CreateCompatibleDC(nullptr);
    SelectObject(src, ToObj(FHandle));
    own = true;
  }
  if (Transparent()) {
    TransparentBlt(dst, R.Left, R.Top, R.Width(), R.Height(), src, 0, 0, FWidth, FHeight,
                   ColorToRGB(TransparentColor()));
  } else {
    // The mode is set for this copy and restored afterwards, since the destination belongs to the
    // caller. When shrinking it drops rows and columns and does not blend them.
    int oldMode = SetStretchBltMode(dst, COLORONCOLOR);
    StretchBlt(dst, R.Left, R.Top, R.Width(), R.Height(), src, 0, 0, FWidth, FHeight, ACanvas.CopyMode);
    if (oldMode) SetStretchBltMode(dst, oldMode);
  }
  if (own) DeleteDC(src);
}

void TBitmap::Assign(TPersistent* Source) {
  if (!Source) {
    if (FCanvas) FCanvas->FreeContext();
    Recreate(0, 0, FPixelFormat, false);
    Changed();
    return;
  }
  if (auto* b = dynamic_cast<TBitmap*>(Source)) {
    // Assigning a bitmap to itself must stop here, because the next steps throw away the target's
    // pixels.
    if (b == this) return;
    // The pixels are copied as raw indexes further down, so the source's colours have to come
    // along or the indexes would mean other colours.
    std::vector<COLORREF> pal = b->PaletteColors();
    Recreate(0, 0, b->FPixelFormat, false);
    FPixelFormat = b->FPixelFormat;
    if (!b->Empty()) {
      Recreate(b->FWidth, b->FHeight, b->FPixelFormat, false);
      if (!pal.empty()) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, ToObj(FHandle));
        std::vector<RGBQUAD> q;
        for (COLORREF c : pal) q.push_back(RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0});
        SetDIBColorTable(dc, 0, UINT(q.size()), q.data());
        SelectObject(dc, old);
        DeleteDC(dc);
      }
      // One block copy is enough: both bitmaps now have the same size and format, hence the same
      // stride and row order.
      std::memcpy(FBits, b->FBits, size_t(BytesPerScanLine()) * size_t(FHeight));
    }
    FTransparent = b->FTransparent;
    FTransparentColor = b->FTransparentColor;
    FTransparentMode = b->FTransparentMode;
    Changed();
    return;
  }
  TGraphic::Assign(Source);
}

void TBitmap::AssignTo(TPersistent* Dest) { TGraphic::AssignTo(Dest); }

// ---- BMP files ----
namespace {

// BMP and icon files are little-endian. Reading byte by byte works at odd addresses and on a
// machine of either byte order.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

[[noreturn]] void BadBitmap() { throw EInvalidGraphic("Bitmap image is not valid"); }

// The number of zero bits below the mask: 0x07E0 gives 5. A zero mask is answered early, as the
// loop would not end on it.
int MaskShift(uint32_t m) {
  int s = 0;
  if (!m) return 0;
  while (!(m & 1)) {
    m >>= 1;
    ++s;
  }
  return s;
}
int MaskBits(uint32_t m) {
  int n = 0;
  while (m) {
    n += m & 1;
    m >>= 1;
  }
  return n;
}
// Takes one colour channel out of a pixel and scales it to 0..255. With the five-bit mask 0xF800,
// a channel value of 16 becomes 16 * 255 / 31 = 131 and 31 becomes 255. Channels wider than 8 bits
// lose their low bits, and an absent channel is 0.
uint8_t Channel(uint32_t v, uint32_t mask) {
  if (!mask) return 0;
  uint32_t x = (v & mask) >> MaskShift(mask);
  int bits = MaskBits(mask);
  if (bits >= 8) return uint8_t(x >> (bits - 8));
  return uint8_t(x * 255 / ((1u << bits) - 1));
}

// Expands RLE8/RLE4 data into 8-bit indexes, bottom-up rows of width w.
std::vector<uint8_t> DecodeRle(const uint8_t* p, size_t n, int w, int h, bool four) {
  std::vector<uint8_t> out(size_t(w) * size_t(h), 0);
  int x = 0, y = 0;
  size_t i = 0;
  while (i + 1 < n && y < h) {
    uint8_t a = p[i], b = p[i + 1];
    i += 2;
    if (a > 0) {
      // In the four-bit form the two halves of the byte take turns: the pair 05 12 gives 1, 2, 1,
      // 2, 1.
      for (int k = 0; k < a; ++k, ++x)
        if (x < w) out[size_t(y) * w + x] = four ? ((k & 1) ? (b & 15) : (b >> 4)) : b;
    } else if (b == 0) {
      x = 0;
      ++y;
    } else if (b == 1) {
      break;
    } else if (b == 2) {
      if (i + 1 >= n) BadBitmap();
      // A jump moves right and up, as rows are counted from the bottom. Going beyond the last row
      // ends the loop.
      x += p[i];
      y += p[i + 1];
      i += 2;
    } else {
      int count = b;
      // Five literal pixels of the four-bit form take 3 bytes, and a padding byte is then skipped
      // to reach an even count.
      size_t bytes = four ? (size_t(count) + 1) / 2 : size_t(count);
      if (i + bytes > n) BadBitmap();
      for (int k = 0; k < count; ++k, ++x) {
        uint8_t v = four ? ((k & 1) ? (p[i + size_t(k) / 2] & 15) : (p[i + size_t(k) / 2] >> 4)) : p[i + size_t(k)];
        if (x < w) out[size_t(y) * w + x] = v;
      }
      i += bytes;
      if (bytes & 1) ++i;  // runs are word aligned
    }
  }
  return out;
}

}  // namespace

// Reads a BMP from the current position to the end of the stream. The header fields are checked
// against the bytes at hand before they are used as offsets or sizes. The picture is built in a
// temporary bitmap, so the present one survives a failure.
void TBitmap::LoadFromStream(TStream& Stream) {
  int64_t avail = Stream.Size() - Stream.Position();
  // The smallest possible file has the 14-byte file header and the old 12-byte info header.
  if (avail < 14 + 12) BadBitmap();
  if (avail > (int64_t(1) << 31)) BadBitmap();
  std::vector<uint8_t> d(static_cast<size_t>(avail));
  Stream.ReadBuffer(d.data(), int32_t(d.size()));
  if (d[0] != 'B' || d[1] != 'M') BadBitmap();
  uint32_t offBits = Le32(&d[10]);
  const uint8_t* h = &d[14];
  uint32_t hsize = Le32(h);
  if (hsize != 12 && hsize < 40) BadBitmap();
  if (14 + size_t(hsize) > d.size()) BadBitmap();
  int32_t w, ht;
  int bpp;
  uint32_t comp = 0, clrUsed = 0;
  if (hsize == 12) {
    // The old header stores its sizes in 16 bits and has no compression or colour count; both stay
    // 0.
    w = Le16(h + 4);
    ht = int16_t(Le16(h + 6));
    bpp = Le16(h + 10);
  } else {
    w = int32_t(Le32(h + 4));
    ht = int32_t(Le32(h + 8));
    bpp = Le16(h + 14);
    comp = Le32(h + 16);
    clrUsed = Le32(h + 32);
  }
  bool topDown = ht < 0;
  // Widened before the sign change, because the most negative 32-bit height has no positive
  // counterpart.
  int64_t absH = ht < 0 ? -int64_t(ht) : ht;
  if (w <= 0 || absH <= 0 || w > 65535 || absH > 65535) BadBitmap();
  // The size is judged from the header alone, before memory for the pixels is asked for.
  if (uint64_t(w) * uint64_t(absH) * PictureBytesPerPixel > MaxPictureBytes)
    throw EInvalidGraphic("Bitmap image is too large (" + std::to_string(w) + " x " + std::to_string(absH) + " pixels)");
  if (!(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32)) BadBitmap();
  uint32_t rMask = 0, gMask = 0, bMask = 0, aMask = 0;
  if (comp == BI_BITFIELDS) {
    if (bpp != 16 && bpp != 32) BadBitmap();
    // The channel masks are part of the longer headers at offset 40; with the 40-byte header they
    // follow directly after it, which is the same place.
    const uint8_t* m = hsize >= 52 ? h + 40 : h + hsize;
    if (m + 12 > d.data() + d.size()) BadBitmap();
    rMask = Le32(m);
    gMask = Le32(m + 4);
    bMask = Le32(m + 8);
    if (hsize >= 56) aMask = Le32(h + 52);
  } else if (comp == 1 || comp == 2) {
    // Each run-length form belongs to one depth, and compressed pictures must be stored bottom-up.
    if ((comp == 1 && bpp != 8) || (comp == 2 && bpp != 4) || topDown) BadBitmap();
  } else if (comp != BI_RGB) {
    BadBitmap();
  }
  // Palette.
  std::vector<COLORREF> pal;
  if (bpp <= 8) {
    // A count of zero means a full table, 2 to the power of the depth.
    size_t n = clrUsed ? clrUsed : (1u << bpp);
    if (n > 256) BadBitmap();
    // Palette entries have three bytes after the old header and four after the newer ones, blue
    // first in both.
    size_t entry = hsize == 12 ? 3 : 4;
    size_t at = 14 + hsize + (comp == BI_BITFIELDS && hsize == 40 ? 12 : 0);
    if (at + n * entry > d.size()) BadBitmap();
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* q = &d[at + i * entry];
      pal.push_back(RGB(q[2], q[1], q[0]));
    }
  }
  if (offBits >= d.size()) BadBitmap();
  TPixelFormat f;
  // The standard layouts match the memory format of the target bitmap, so their rows can be copied
  // whole. Other 16-bit masks, 5-6-5 for one, are expanded to 24 bits pixel by pixel.
  bool standard16 = bpp == 16 && (comp == BI_RGB || (rMask == 0x7C00 && gMask == 0x03E0 && bMask == 0x001F));
  bool standard32 = bpp == 32 && (comp == BI_RGB || (rMask == 0xFF0000 && gMask == 0xFF00 && bMask == 0xFF));
  switch (bpp) {
    case 1: f = pf1bit; break;
    case 4: f = pf4bit; break;
    case 8: f = pf8bit; break;
    case 16: f = standard16 ? pf15bit : pf24bit; break;
    case 24: f = pf24bit; break;
    default: f = standard32 ? pf32bit : pf32bit; break;
  }
  int H = int(absH);
  // A run of RLE data is two bytes for at most 255 pixels, so the data bounds the pixels it can
  // fill; a few bytes whose header promises a huge picture are refused before it is made.
  if (comp == 1 || comp == 2) {
    // For 20000 bytes of data the bound is 10000 * 255 = 2550000 pixels. Pictures of up to 2^20
    // pixels pass regardless, because a small file may rightly leave most of its area blank.
    const int64_t canHold = std::max<int64_t>(int64_t(1) << 20, int64_t(d.size() - offBits) / 2 * 255);
    if (int64_t(w) * H > canHold)
      throw EInvalidGraphic("Bitmap image is not valid: its " + std::to_string(d.size() - offBits) +
                            " bytes of compressed data cannot fill " + std::to_string(w) + " x " + std::to_string(H) +
                            " pixels");
  }
  TBitmap tmp;
  tmp.FPixelFormat = f;
  tmp.Recreate(w, H, f, false);
  if (bpp <= 8) tmp.SetPaletteColors(pal);
  int stride = ((w * bpp + 31) / 32) * 4;
  const uint8_t* src = &d[offBits];
  size_t srcLen = d.size() - offBits;
  if (comp == 1 || comp == 2) {
    std::vector<uint8_t> idx = DecodeRle(src, srcLen, w, H, comp == 2);
    for (int y = 0; y < H; ++y) {
      // Decoded row 0 is the bottom one, whereas ScanLine counts from the top.
      uint8_t* row = static_cast<uint8_t*>(tmp.ScanLine(H - 1 - y));
      for (int x = 0; x < w; ++x) {
        uint8_t v = idx[size_t(y) * w + x];
        if (bpp == 8) row[x] = v;
        else row[x >> 1] = uint8_t((row[x >> 1] & ((x & 1) ? 0xF0 : 0x0F)) | ((x & 1) ? v : (v << 4)));
      }
    }
  } else {
    // Checked once for the whole picture, so the row loop can read without further tests.
    if (srcLen < size_t(stride) * size_t(H)) BadBitmap();
    for (int y = 0; y < H; ++y) {
      const uint8_t* s = src + size_t(stride) * size_t(topDown ? y : H - 1 - y);
      uint8_t* row = static_cast<uint8_t*>(tmp.ScanLine(y));
      if ((bpp != 16 || standard16) && (bpp != 32 || standard32)) {
        std::memcpy(row, s, size_t(stride));
        continue;
      }
      for (int x = 0; x < w; ++x) {
        uint32_t v = bpp == 16 ? Le16(s + 2 * x) : Le32(s + 4 * x);
        uint8_t r = Channel(v, rMask), g = Channel(v, gMask), b = Channel(v, bMask);
        if (bpp == 16) {
          row[3 * x] = b;
          row[3 * x + 1] = g;
          row[3 * x + 2] = r;
        } else {
          row[4 * x] = b;
          row[4 * x + 1] = g;
          row[4 * x + 2] = r;
          // Without an alpha mask the fourth byte is 0, the same as in a plain 32-bit file.
          row[4 * x + 3] = aMask ? Channel(v, aMask) : 0;
        }
      }
    }
  }
  // Take the loaded pixels over only once everything succeeded.
  tmp.FTransparent = FTransparent;
  // Assign copies the transparency settings from its source. Passing them through the temporary
  // bitmap keeps the ones this bitmap had before loading.
  tmp.FTransparentColor = FTransparentColor;
  tmp.FTransparentMode = FTransparentMode;
  Assign(&tmp);
}

// Writes an uncompressed BMP: file header, 40-byte info header, palette if there is one, then the
// pixel rows.
void TBitmap::SaveToStream(TStream& Stream) {
  int bpp = Bpp();
  std::vector<COLORREF> pal = bpp <= 8 ? PaletteColors() : std::vector<COLORREF>();
  int stride = BytesPerScanLine();
  uint32_t image = uint32_t(stride) * uint32_t(FHeight);
  // The pixels begin after both headers and the palette: at 54 for a 24-bit picture, and at 54 +
  // 1024 = 1078 with 256 colours.
  uint32_t off = 14 + 40 + uint32_t(pal.size()) * 4;
  std::vector<uint8_t> h;
  h.push_back('B');
  h.push_back('M');
  Put32(h, off + image);
  Put32(h, 0);
  Put32(h, off);
  Put32(h, 40);
  Put32(h, uint32_t(FWidth));
  Put32(h, uint32_t(FHeight));
  Put16(h, 1);
  Put16(h, uint16_t(bpp));
  Put32(h, BI_RGB);
  Put32(h, image);
  Put32(h, 3780);  // 96 dpi
  Put32(h, 3780);
  Put32(h, uint32_t(pal.size()));
  Put32(h, 0);
  for (COLORREF c : pal) {
    h.push_back(GetBValue(c));
    h.push_back(GetGValue(c));
    h.push_back(GetRValue(c));
    h.push_back(0);
  }
  Stream.WriteBuffer(h.data(), int32_t(h.size()));
  if (image) Stream.WriteBuffer(FBits, int32_t(image));  // rows are bottom-up in memory already
}

// ---- TIcon ----
TIcon::TIcon() = default;
TIcon::~TIcon() { FreeHandle(); }

void TIcon::FreeHandle() {
  if (FHandle) DestroyIcon(FHandle);
  FHandle = nullptr;
}

void TIcon::Changed() {
  // The cached handle shows the old picture, so it goes before listeners hear of the change and
  // may ask for a new one.
  FreeHandle();
  TGraphic::Changed();
}

// Builds the system icon from the picture on first use. The rows are packed without gaps, which
// works because a 32-bit row of w pixels is exactly w * 4 bytes long. The icon object keeps
// ownership; ReleaseHandle passes it on.
HICON TIcon::Handle() {
  if (FHandle || Empty()) return FHandle;
  int w = FImage->Width(), h = FImage->Height();
  std::vector<uint32_t> px(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y) std::memcpy(&px[size_t(y) * size_t(w)], FImage->ScanLine(y), size_t(w) * 4);
  FHandle = CreateIconFromPixels(w, h, px.data(), true, POINT{w / 2, h / 2});
  return FHandle;
}

void TIcon::SetHandle(HICON Value) {
  if (Value == FHandle) return;
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  // Checked before a field is changed, so a bad handle leaves the icon as it was.
  if (Value && !GetIconPixels(Value, &w, &h, &px)) throw EInvalidGraphic("Invalid icon handle");
  if (Value) {
    auto img = std::make_unique<TBitmap>(w, h, pf32bit);
    for (int y = 0; y < h; ++y) std::memcpy(img->ScanLine(y), &px[size_t(y) * size_t(w)], size_t(w) * 4);
    FImage = std::move(img);
  } else {
    FImage.reset();
  }
  // The stored file bytes describe the former picture and must not be saved for this one.
  FData.clear();
  FreeHandle();
  FHandle = Value;
  TGraphic::Changed();  // the handle stays: it is the picture now
}

HICON TIcon::ReleaseHandle() {
  // Handle creates the icon if need be. The picture stays, so a later call of Handle makes a new
  // one for this object.
  HICON h = Handle();
  FHandle = nullptr;
  return h;
}

int TIcon::Width() const { return FImage ? FImage->Width() : 0; }
int TIcon::Height() const { return FImage ? FImage->Height() : 0; }
void TIcon::SetWidth(int) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }
void TIcon::SetHeight(int) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }
bool TIcon::Empty() const { return !FImage || FImage->Empty(); }

void TIcon::Draw(TCanvas& ACanvas, const TRect& R) {
  if (Empty()) return;
  HDC src = FImage->Canvas()->Handle();
  // The picture's colours are already multiplied by their alpha, which is the form this blend mode
  // expects.
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(ACanvas.Handle(), R.Left, R.Top, R.Width(), R.Height(), src, 0, 0, FImage->Width(), FImage->Height(), bf);
}

// Builds the icon's picture, 32 bits with premultiplied alpha, from a colour bitmap and an
// optional mask. Both sources are left unchanged. A mask counts only when the colours bring no
// alpha of their own.
void TIcon::SetFromBitmaps(TBitmap* Color, TBitmap* Mask) {
  if (!Color || Color->Empty()) throw EInvalidGraphic("Invalid icon");
  auto img = std::make_unique<TBitmap>();
  img->Assign(Color);
  img->SetPixelFormat(pf32bit);
  int w = img->Width(), h = img->Height();
  bool hasAlpha = false;
  // Many 32-bit pictures leave the fourth byte at zero throughout. One nonzero value is taken as
  // proof of real alpha; without it the mask decides.
  if (Color->PixelFormat() == pf32bit)
    for (int y = 0; y < h && !hasAlpha; ++y) {
      auto* row = static_cast<uint8_t*>(img->ScanLine(y));
      for (int x = 0; x < w; ++x)
        if (row[4 * x + 3]) {
          hasAlpha = true;
          break;
        }
    }
  HDC mdc = nullptr;
  if (Mask && !Mask->Empty()) mdc = Mask->Canvas()->Handle();
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(img->ScanLine(y));
    for (int x = 0; x < w; ++x) {
      uint8_t* p = row + 4 * x;
      // White in the mask means transparent; without a mask the pixel is opaque. The products are
      // rounded: a channel of 200 at alpha 128 becomes (25600 + 127) / 255 = 100.
      uint32_t a;
      if (hasAlpha) a = p[3];
      else a = (mdc && GetPixel(mdc, x, y) == 0xFFFFFF) ? 0 : 255;
      // Premultiply for drawing with per-pixel alpha.
      p[0] = uint8_t((p[0] * a + 127) / 255);
      p[1] = uint8_t((p[1] * a + 127) / 255);
      p[2] = uint8_t((p[2] * a + 127) / 255);
      p[3] = uint8_t(a);
    }
  }
  FImage = std::move(img);
  FData.clear();
  Changed();
}

// Reads an icon or cursor file, picks one image from its directory and decodes that one. The image
// is either a PNG or a DIB that holds the colour rows followed by a one-bit mask.
void TIcon::LoadFromStream(TStream& Stream) {
  int64_t avail = Stream.Size() - Stream.Position();
  if (avail < 6 || avail > (int64_t(1) << 28)) throw EInvalidGraphic("Icon image is not valid");
  std::vector<uint8_t> d(static_cast<size_t>(avail));
  Stream.ReadBuffer(d.data(), int32_t(d.size()));
  if (Le16(&d[0]) != 0 || (Le16(&d[2]) != 1 && Le16(&d[2]) != 2)) throw EInvalidGraphic("Icon image is not valid");
  int n = Le16(&d[4]);
  // The directory has 16 bytes for each image after the 6-byte header, and all of it must be
  // present.
  if (n <= 0 || 6 + size_t(n) * 16 > d.size()) throw EInvalidGraphic("Icon image is not valid");
  // The largest image with the most colours.
  int best = -1;
  int64_t bestScore = -1;
  for (int i = 0; i < n; ++i) {
    const uint8_t* e = &d[6 + size_t(i) * 16];
    // The size is stored in one byte, so 256 is written as 0.
    int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    int bits = Le16(e + 6);
    // Area decides and depth breaks ties: 32 x 32 scores 65544 with 8 bits and 65568 with 32,
    // while 48 x 48 with 8 bits scores 147464. Of equal images the first is kept.
    int64_t score = int64_t(w) * h * 64 + bits;
    if (score > bestScore) {
      bestScore = score;
      best = i;
    }
  }
  const uint8_t* e = &d[6 + size_t(best) * 16];
  uint32_t size = Le32(e + 8), off = Le32(e + 12);
  // The size is compared with what remains after the offset, which avoids a sum that could wrap.
  // The 40 bytes cover the info header read below.
  if (off >= d.size() || size > d.size() - off || size < 40) throw EInvalidGraphic("Icon image is not valid");
  const uint8_t* img = &d[off];
  if (std::memcmp(img, "\x89PNG", 4) == 0) {
    // Newer icons embed a PNG image: decode it with the registered PNG graphic, if any.
    auto fmt = Formats().find("png");
    // The built-in table has no PNG entry, so such an icon loads only after that format has been
    // registered.
    if (fmt == Formats().end()) throw EInvalidGraphic("Icon image is not valid");
    std::unique_ptr<TGraphic> png = fmt->second.Factory();
    TMemoryStream ms;
    ms.WriteBuffer(img, int32_t(size));
    ms.SetPosition(0);
    png->LoadFromStream(ms);
    TBitmap color;
    color.Assign(png.get());
    SetFromBitmaps(&color, nullptr);
    // Stored after SetFromBitmaps, which clears FData. The complete file is kept, so saving gives
    // back the other sizes too.
    FData = d;
    return;
  }
  uint32_t hs = Le32(img);
  int32_t w = int32_t(Le32(img + 4)), h2 = int32_t(Le32(img + 8));
  int bpp = Le16(img + 14);
  if (hs < 40 || w <= 0 || h2 <= 0 || w > 1024 || h2 / 2 > 1024 ||
      !(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32))
    throw EInvalidGraphic("Icon image is not valid");
  // The stored height counts the colour rows and the mask rows together, twice the visible height.
  int h = h2 / 2;
  size_t palN = bpp <= 8 ? (Le32(img + 32) ? Le32(img + 32) : (1u << bpp)) : 0;
  size_t xorStride = size_t(((w * bpp + 31) / 32) * 4), andStride = size_t(((w + 31) / 32) * 4);
  // Header, palette, colour rows and mask rows must all fit in the image's share of the file. A 32
  // x 32 icon with 32 bits needs 40 + 4096 + 128 = 4264 bytes.
  size_t need = hs + palN * 4 + xorStride * h + andStride * h;
  if (need > size) throw EInvalidGraphic("Icon image is not valid");
  // Re-wrap the colour part as a BMP file so the bitmap reader does the work.
  std::vector<uint8_t> bmp;
  bmp.push_back('B');
  bmp.push_back('M');
  Put32(bmp, uint32_t(14 + hs + palN * 4 + xorStride * h));
  Put32(bmp, 0);
  Put32(bmp, uint32_t(14 + hs + palN * 4));
  size_t hdr = bmp.size();
  bmp.insert(bmp.end(), img, img + hs + palN * 4 + xorStride * h);
  // The copied header still has the doubled height. It is overwritten with the real one, or the
  // bitmap reader would look for twice the rows.
  bmp[hdr + 8] = uint8_t(h);
  bmp[hdr + 9] = uint8_t(h >> 8);
  bmp[hdr + 10] = uint8_t(h >> 16);
  bmp[hdr + 11] = uint8_t(h >> 24);
  TMemoryStream ms;
  ms.WriteBuffer(bmp.data(), int32_t(bmp.size()));
  ms.SetPosition(0);
  TBitmap color;
  color.LoadFromStream(ms);
  TBitmap mask(w, h, pf1bit);
  const uint8_t* andBits = img + hs + palN * 4 + xorStride * h;
  // The mask rows are stored bottom-up and have the stride of a one-bit bitmap, so each can be
  // copied whole into its line.
  for (int y = 0; y < h; ++y) std::memcpy(mask.ScanLine(y), andBits + andStride * size_t(h - 1 - y), andStride);
  SetFromBitmaps(&color, &mask);
  FData = d;
}

void TIcon::SaveToStream(TStream& Stream) {
  // An icon that was loaded and not changed since is written back byte for byte, with all the
  // images of its file.
  if (!FData.empty()) {
    Stream.WriteBuffer(FData.data(), int32_t(FData.size()));
    return;
  }
  if (Empty()) throw EInvalidGraphic("Icon image is not valid");
  int w = Width(), h = Height();
  size_t xorStride = size_t(w) * 4, andStride = size_t(((w + 31) / 32) * 4);
  std::vector<uint8_t> out;
  // From here a file with a single 32-bit image is composed: the 6-byte header, one 16-byte
  // directory entry, and the image at offset 6 + 16 = 22.
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, 1);
  out.push_back(uint8_t(w >= 256 ? 0 : w));
  out.push_back(uint8_t(h >= 256 ? 0 : h));
  out.push_back(0);
  out.push_back(0);
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, uint32_t(40 + xorStride * h + andStride * h));
  Put32(out, 22);
  Put32(out, 40);
  Put32(out, uint32_t(w));
  // The height field covers the colour rows and the mask rows, as the reader expects.
  Put32(out, uint32_t(h * 2));
  Put16(out, 1);
  Put16(out, 32);
  for (int i = 0; i < 6; ++i) Put32(out, 0);
  for (int y = h - 1; y >= 0; --y) {
    auto* row = static_cast<uint8_t*>(FImage->ScanLine(y));
    for (int x = 0; x < w; ++x) {
      uint8_t* p = row + 4 * x;
      // Undoing the premultiplication can differ by one from the first value: 200 at alpha 128 is
      // held as 100 and comes out as (25500 + 64) / 128 = 199. A fully transparent pixel is
      // written as black.
      uint32_t a = p[3];
      // Stored straight (not premultiplied).
      for (int c = 0; c < 3; ++c) out.push_back(a ? uint8_t(std::min<uint32_t>(255, (p[c] * 255 + a / 2) / a)) : 0);
      out.push_back(uint8_t(a));
    }
  }
  for (int y = h - 1; y >= 0; --y) {
    auto* row = static_cast<uint8_t*>(FImage->ScanLine(y));
    std::vector<uint8_t> m(andStride, 0);
    for (int x = 0; x < w; ++x)
      if (row[4 * x + 3] == 0) m[size_t(x) / 8] |= uint8_t(0x80 >> (x & 7));
    out.insert(out.end(), m.begin(), m.end());
  }
  Stream.WriteBuffer(out.data(), int32_t(out.size()));
}

void TIcon::Assign(TPersistent* Source) {
  if (auto* i = dynamic_cast<TIcon*>(Source)) {
    if (i == this) return;
    FData = i->FData;
    if (i->FImage) {
      FImage = std::make_unique<TBitmap>();
      // The pixels are copied, so the two icons can change independently; the handle is not shared
      // either.
      FImage->Assign(i->FImage.get());
    } else {
      FImage.reset();
    }
    Changed();
    return;
  }
  if (!Source) {
    FImage.reset();
    FData.clear();
    Changed();
    return;
  }
  TGraphic::Assign(Source);
}

void TIcon::AssignTo(TPersistent* Dest) {
  if (auto* b = dynamic_cast<TBitmap*>(Dest)) {
    // As a bitmap: the icon drawn over white.
    b->Assign(nullptr);
    // The bitmap was emptied just before, so the format is merely noted and SetSize then creates
    // the pixels once.
    b->SetPixelFormat(pf24bit);
    b->SetSize(Width(), Height());
    TRect r(0, 0, Width(), Height());
    b->Canvas()->Brush()->SetColor(clWhite);
    b->Canvas()->FillRect(r);
    Draw(*b->Canvas(), r);
    return;
  }
  TGraphic::AssignTo(Dest);
}

// ---- TMetafile ----
TMetafile::TMetafile() = default;
TMetafile::~TMetafile() {
  if (FHandle) DeleteEnhMetaFile(FHandle);
}

// The size in screen pixels is the frame's (0.01 mm) at 96 pixels per inch.
int TMetafile::Width() const {
  // While a metafile is held the size comes from its header: a frame of 2540 units is one inch and
  // gives 96. The stored field counts only without one.
  ENHMETAHEADER h;
  if (FHandle && GetEnhMetaFileHeader(FHandle, sizeof h, &h))
    return int(std::lround((h.rclFrame.right - h.rclFrame.left) * 96 / 2540.0));
  return FWidth;
}
int TMetafile::Height() const {
  ENHMETAHEADER h;
  if (FHandle && GetEnhMetaFileHeader(FHandle, sizeof h, &h))
    return int(std::lround((h.rclFrame.bottom - h.rclFrame.top) * 96 / 2540.0));
  return FHeight;
}
void TMetafile::SetWidth(int Value) {
  // The stored size matters before a metafile exists: TMetafileCanvas takes the frame of its
  // recording from it.
  FWidth = std::max(0, Value);
  Changed();
}
void TMetafile::SetHeight(int Value) {
  FHeight = std::max(0, Value);
  Changed();
}
// In units of 0.01 mm, in spite of the name: 96 pixels give 2540.
int TMetafile::MMWidth() const { return int(std::lround(Width() * 2540.0 / 96)); }
int TMetafile::MMHeight() const { return int(std::lround(Height() * 2540.0 / 96)); }

// Takes ownership of Value and deletes the metafile held before.
void TMetafile::SetHandle(HENHMETAFILE Value) {
  if (Value == FHandle) return;
  if (FHandle) DeleteEnhMetaFile(FHandle);
  FHandle = Value;
  Changed();
}

void TMetafile::Draw(TCanvas& ACanvas, const TRect& R) {
  if (!FHandle) return;
  PlayEnhMetaFile(ACanvas.Handle(), FHandle, R.AsRECT());
}

// Parses the rest of the stream, then sets the position just after the bytes the metafile used, so
// that data following it can still be read. On failure the stream goes back to where it was and
// the present picture stays.
void TMetafile::LoadFromStream(TStream& Stream) {
  int64_t start = Stream.Position();
  int64_t left = Stream.Size() - start;
  if (left <= 0) throw EInvalidGraphic("The metafile is empty");
  std::vector<uint8_t> data(static_cast<size_t>(left));
  Stream.ReadBuffer(data.data(), int32_t(std::min<int64_t>(left, INT32_MAX)));
  size_t used = 0;
  std::string why;
  HENHMETAFILE mf = GdiReadMetafile(data.data(), data.size(), &used, &why);
  if (!mf) {
    Stream.SetPosition(start);
    throw EInvalidGraphic("Invalid metafile: " + why);
  }
  Stream.SetPosition(start + int64_t(used));
  // Remembers the kind that was read, so that saving writes the same one.
  Enhanced = !GdiIsWindowsMetafile(mf);
  SetHandle(mf);
}

void TMetafile::SaveToStream(TStream& Stream) {
  // Without a metafile nothing is written, and that is not an error.
  if (!FHandle) return;
  std::vector<uint8_t> data = GdiWriteMetafile(FHandle, Enhanced);
  if (data.empty()) throw EInvalidGraphic("The metafile cannot be written");
  Stream.WriteBuffer(data.data(), int32_t(data.size()));
}

void TMetafile::SaveToFile(const std::string& FileName) {
  size_t dot = FileName.rfind('.');
  // The extension chooses the kind written: .wmf in either case gives a Windows metafile, another
  // or none an enhanced one. The choice stays in force for later saves to a stream.
  Enhanced = !(dot != std::string::npos && AsciiLowerCase(FileName.substr(dot)) == ".wmf");
  TGraphic::SaveToFile(FileName);
}

void TMetafile::Assign(TPersistent* Source) {
  if (!Source) {
    SetHandle(nullptr);
    return;
  }
  if (auto* m = dynamic_cast<TMetafile*>(Source)) {
    if (m == this) return;
    FWidth = m->FWidth;
    FHeight = m->FHeight;
    Enhanced = m->Enhanced;
    // Each object deletes its own handle, so the recording itself has to be duplicated.
    SetHandle(m->FHandle ? CopyEnhMetaFileA(m->FHandle, nullptr) : nullptr);
    return;
  }
  TGraphic::Assign(Source);
}

// Opens a recording; what is drawn on this canvas is collected there. The metafile receives it
// when the canvas is destroyed, and must therefore outlive it.
TMetafileCanvas::TMetafileCanvas(TMetafile* AMetafile, HDC ReferenceDevice) : FMetafile(AMetafile) {
  RECT frame{0, 0, LONG(std::lround(AMetafile->Width() * 2540.0 / 96)), LONG(std::lround(AMetafile->Height() * 2540.0 / 96))};
  bool sized = AMetafile && AMetafile->Width() > 0 && AMetafile->Height() > 0;
  // Without a size no frame is given, and GDI derives it from the extent of what is drawn.
  HDC dc = CreateEnhMetaFileA(ReferenceDevice, nullptr, sized ? &frame : nullptr, nullptr);
  if (!dc) throw EOutOfMemory("Out of memory while creating a metafile");
  SetHandle(dc);
}

TMetafileCanvas::~TMetafileCanvas() {
  HDC dc = FHandle;
  // The canvas takes its objects out of the context while it is still open; closing the recording
  // ends the context and yields the metafile.
  SetHandle(nullptr);
  HENHMETAFILE mf = CloseEnhMetaFile(dc);
  if (FMetafile && mf) FMetafile->SetHandle(mf);
  else if (mf) DeleteEnhMetaFile(mf);
}

// Lets a graphic be stored inside a form's layout in its own file format; an empty graphic writes
// nothing.
void TGraphic::DefineProperties(TFiler* Filer) {
  TPersistent::DefineProperties(Filer);
  Filer->DefineBinaryProperty(
      "Data", [this](TStream& S) { LoadFromStream(S); }, [this](TStream& S) { SaveToStream(S); }, !Empty());
}

// ---- TPicture ----
namespace {

std::map<std::string, TFileFormat>& Formats() {
  // Allocated once and never freed, so the table can still be used while other static objects are
  // being destroyed. The map sorts by extension, and that order shows in FileFormatOf and
  // GraphicFilter.
  static auto& m = *new std::map<std::string, TFileFormat>{
      {"bmp", {"Bitmaps", [] { return std::make_unique<TBitmap>(); }}},
      {"ico", {"Icons", [] { return std::make_unique<TIcon>(); }}},
      {"emf", {"Enhanced Metafiles", [] { return std::make_unique<TMetafile>(); }}},
      {"wmf", {"Metafiles", [] { return std::make_unique<TMetafile>(); }}},
      {"jpg", {"JPEG Image File", [] { return std::make_unique<TJPEGImage>(); }}},
      {"jpeg", {"JPEG Image File", [] { return std::make_unique<TJPEGImage>(); }}},
  };
  return m;
}

std::string ExtOf(const std::string& FileName) {
  size_t slash = FileName.find_last_of("/\\");
  size_t dot = FileName.rfind('.');
  // A dot before the last slash belongs to a directory: "a.b/c" has no extension. The result is in
  // lower case and without the dot.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return AsciiLowerCase(FileName.substr(dot + 1));
}

}  // namespace

void TPicture::RegisterFileFormat(const std::string& Extension, const std::string& Description, TGraphicFactory Factory) {
  std::string e = AsciiLowerCase(Extension);
  // Extensions are accepted with or without the leading dot. Registering one that exists replaces
  // its entry.
  if (!e.empty() && e[0] == '.') e.erase(0, 1);
  Formats()[e] = TFileFormat{Description, std::move(Factory)};
}

void TPicture::UnregisterFileFormat(const std::string& Extension) {
  std::string e = AsciiLowerCase(Extension);
  if (!e.empty() && e[0] == '.') e.erase(0, 1);
  Formats().erase(e);
}

// Makes a sample of each format and compares its exact class with that of G. The first match in
// alphabetical order wins, so with the built-in table a metafile answers "emf" and a JPEG "jpeg".
// An unknown class gives an empty string.
std::string TPicture::FileFormatOf(const TGraphic& G) {
  for (const auto& [ext, f] : Formats()) {
    std::unique_ptr<TGraphic> probe = f.Factory();
    if (probe && typeid(*probe) == typeid(G)) return ext;
  }
  return "";
}

std::unique_ptr<TGraphic> TPicture::CreateGraphicFor(const std::string& Extension) {
  auto it = Formats().find(AsciiLowerCase(Extension));
  // An extension without an entry gives null, which the caller has to check.
  return it == Formats().end() ? nullptr : it->second.Factory();
}

// Builds the filter text of a file dialog, description and pattern in turn: first one entry for
// all formats, such as "All (*.bmp;*.emf)|*.bmp;*.emf", then one for each extension.
std::string TPicture::GraphicFilter() {
  std::string all, parts;
  for (const auto& [ext, f] : Formats()) {
    if (!all.empty()) all += ";";
    all += "*." + ext;
    parts += "|" + f.Description + " (*." + ext + ")|*." + ext;
  }
  return "All (" + all + ")|" + all + parts;
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed(TObject* Sender) {
  if (OnChange) OnChange(this);
}

// The single way in for a new graphic: the old one is destroyed, the new one's changes are routed
// to this picture, and the picture reports a change. Null is allowed and empties it.
void TPicture::Adopt(std::unique_ptr<TGraphic> G) {
  FGraphic = std::move(G);
  if (FGraphic) FGraphic->OnChange = [this](TObject* s) { Changed(s); };
  Changed(this);
}

void TPicture::SetGraphic(TGraphic* Value) {
  if (!Value) {
    Adopt(nullptr);
    return;
  }
  // The picture's own graphic is already in place; copying it would only destroy the object the
  // caller points to.
  if (Value == FGraphic.get()) return;
  // The picture keeps a copy of the same class, so Value still belongs to the caller.
  auto g = Value->NewSame();
  g->Assign(Value);
  Adopt(std::move(g));
}

TBitmap* TPicture::Bitmap() {
  auto* b = dynamic_cast<TBitmap*>(FGraphic.get());
  if (!b) {
    // Asking for a bitmap while another kind or nothing is held replaces it with an empty bitmap,
    // so the old picture is lost. The returned pointer lasts until the graphic is next replaced.
    // Icon works the same way.
    Adopt(std::make_unique<TBitmap>());
    b = static_cast<TBitmap*>(FGraphic.get());
  }
  return b;
}

TIcon* TPicture::Icon() {
  auto* i = dynamic_cast<TIcon*>(FGraphic.get());
  if (!i) {
    Adopt(std::make_unique<TIcon>());
    i = static_cast<TIcon*>(FGraphic.get());
  }
  return i;
}

void TPicture::LoadFromFile(const std::string& FileName) {
  std::string ext = ExtOf(FileName);
  auto it = Formats().find(ext);
  if (it == Formats().end()) throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
  std::unique_ptr<TGraphic> g = it->second.Factory();
  g->LoadFromFile(FileName);  // the old picture stays when loading fails
  Adopt(std::move(g));
}

void TPicture::SaveToFile(const std::string& FileName) {
  if (FGraphic) FGraphic->SaveToFile(FileName);
}

// Recognises a format from the first N bytes. Shorter input fails the length tests, so H is not
// read beyond N. The result is empty for an unknown signature.
std::string TPicture::FormatOfHeader(const uint8_t* H, int32_t N) {
  auto starts = [&](std::initializer_list<uint8_t> Sig) {
    if (N < int32_t(Sig.size())) return false;
    return std::equal(Sig.begin(), Sig.end(), H);
  };
  std::string ext;
  if (starts({'B', 'M'})) ext = "bmp";
  else if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) ext = "png";
  else if (starts({0xFF, 0xD8, 0xFF})) ext = "jpg";
  else if (starts({0, 0, 1, 0}) && N >= 6 && (H[4] | H[5])) ext = "ico";
  else if (starts({1, 0, 0, 0}) && N >= 44 && std::equal(H + 40, H + 44, " EMF")) ext = "emf";
  else if (starts({0xD7, 0xCD, 0xC6, 0x9A})) ext = "wmf";
  // A recognised format counts only if it has an entry in the table; a PNG without a registered
  // class is reported as unknown.
  return Formats().count(ext) ? ext : "";
}

void TPicture::LoadFromStream(TStream& Stream) {
  int64_t start = Stream.Position();
  // Just long enough for the longest test, the one for enhanced metafiles. The stream is set back
  // afterwards because the graphic reads its own header.
  uint8_t header[44] = {};
  int32_t n = Stream.Read(header, sizeof header);
  Stream.SetPosition(start);
  std::string ext = FormatOfHeader(header, n);
  if (ext.empty()) throw EInvalidGraphic("Unknown picture format");
  std::unique_ptr<TGraphic> g = CreateGraphicFor(ext);
  // Loading happens in the new object; if it throws, the picture keeps the one it had.
  g->LoadFromStream(Stream);
  Adopt(std::move(g));
}

void TPicture::SaveToStream(TStream& Stream) {
  if (FGraphic && !FGraphic->Empty()) FGraphic->SaveToStream(Stream);
}

void TPicture::Assign(TPersistent* Source) {
  if (!Source) {
    SetGraphic(nullptr);
    return;
  }
  if (auto* p = dynamic_cast<TPicture*>(Source)) {
    // Leads to a copy, so two pictures do not share one graphic.
    SetGraphic(p->Graphic());
    return;
  }
  if (auto* g = dynamic_cast<TGraphic*>(Source)) {
    SetGraphic(g);
    return;
  }
  TPersistent::Assign(Source);
}

void TPicture::AssignTo(TPersistent* Dest) {
  // Lets a picture be assigned to a bare graphic; the graphic's own Assign decides whether it can
  // take that class. An empty picture falls through to the base class.
  if (auto* g = dynamic_cast<TGraphic*>(Dest); g && FGraphic) {
    g->Assign(FGraphic.get());
    return;
  }
  TPersistent::AssignTo(Dest);
}
