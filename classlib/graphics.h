#pragma once
// The class library's graphics: colours, fonts, pens, brushes, the canvas over a device
// context, graphics (bitmaps, icons, JPEG pictures through classlib/jpeg.h) and pictures with
// their registry of file formats.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "classlib/persistent.h"
#include "classlib/sets.h"
#include "classlib/streams.h"
#include "platform/gdi/gdi.h"

struct HICON__;  // the window system's icons (platform/user)
using HICON = HICON__*;

// ---- records ----
struct TPoint {
  LONG X = 0, Y = 0;
  constexpr TPoint() = default;
  constexpr TPoint(LONG x, LONG y) : X(x), Y(y) {}
  constexpr TPoint(const POINT& p) : X(p.x), Y(p.y) {}
  constexpr operator POINT() const { return POINT{X, Y}; }
  constexpr bool operator==(const TPoint&) const = default;
};

struct TRect {
  LONG Left = 0, Top = 0, Right = 0, Bottom = 0;
  constexpr TRect() = default;
  constexpr TRect(LONG l, LONG t, LONG r, LONG b) : Left(l), Top(t), Right(r), Bottom(b) {}
  constexpr TRect(const RECT& r) : Left(r.left), Top(r.top), Right(r.right), Bottom(r.bottom) {}
  constexpr TRect(TPoint tl, TPoint br) : Left(tl.X), Top(tl.Y), Right(br.X), Bottom(br.Y) {}
  constexpr operator RECT() const { return RECT{Left, Top, Right, Bottom}; }
  constexpr LONG Width() const { return Right - Left; }
  constexpr LONG Height() const { return Bottom - Top; }
  constexpr TPoint TopLeft() const { return TPoint(Left, Top); }
  constexpr TPoint BottomRight() const { return TPoint(Right, Bottom); }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  constexpr bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  constexpr bool operator==(const TRect&) const = default;
  // The same four LONGs as RECT, for calls that take a RECT*.
  RECT* AsRECT() { return reinterpret_cast<RECT*>(this); }
  const RECT* AsRECT() const { return reinterpret_cast<const RECT*>(this); }
};
static_assert(sizeof(TRect) == sizeof(RECT));

using TSize = SIZE;

constexpr TPoint Point(LONG X, LONG Y) { return TPoint(X, Y); }
constexpr TRect Rect(LONG Left, LONG Top, LONG Right, LONG Bottom) { return TRect(Left, Top, Right, Bottom); }
constexpr TRect Bounds(LONG Left, LONG Top, LONG Width, LONG Height) {
  return TRect(Left, Top, Left + Width, Top + Height);
}

// ---- colours ----
// 0x00BBGGRR, or a system colour: 0xFF000000 | COLOR_xxx index.
using TColor = int32_t;

constexpr TColor SysColor(int Index) { return TColor(0xFF000000u | uint32_t(Index)); }
constexpr TColor clScrollBar = SysColor(COLOR_SCROLLBAR), clBackground = SysColor(COLOR_BACKGROUND),
                 clActiveCaption = SysColor(COLOR_ACTIVECAPTION), clInactiveCaption = SysColor(COLOR_INACTIVECAPTION),
                 clMenu = SysColor(COLOR_MENU), clWindow = SysColor(COLOR_WINDOW),
                 clWindowFrame = SysColor(COLOR_WINDOWFRAME), clMenuText = SysColor(COLOR_MENUTEXT),
                 clWindowText = SysColor(COLOR_WINDOWTEXT), clCaptionText = SysColor(COLOR_CAPTIONTEXT),
                 clActiveBorder = SysColor(COLOR_ACTIVEBORDER), clInactiveBorder = SysColor(COLOR_INACTIVEBORDER),
                 clAppWorkSpace = SysColor(COLOR_APPWORKSPACE), clHighlight = SysColor(COLOR_HIGHLIGHT),
                 clHighlightText = SysColor(COLOR_HIGHLIGHTTEXT), clBtnFace = SysColor(COLOR_BTNFACE),
                 clBtnShadow = SysColor(COLOR_BTNSHADOW), clGrayText = SysColor(COLOR_GRAYTEXT),
                 clBtnText = SysColor(COLOR_BTNTEXT), clInactiveCaptionText = SysColor(COLOR_INACTIVECAPTIONTEXT),
                 clBtnHighlight = SysColor(COLOR_BTNHIGHLIGHT), cl3DDkShadow = SysColor(COLOR_3DDKSHADOW),
                 cl3DLight = SysColor(COLOR_3DLIGHT), clInfoText = SysColor(COLOR_INFOTEXT),
                 clInfoBk = SysColor(COLOR_INFOBK), clHotLight = SysColor(COLOR_HOTLIGHT),
                 clGradientActiveCaption = SysColor(COLOR_GRADIENTACTIVECAPTION),
                 clGradientInactiveCaption = SysColor(COLOR_GRADIENTINACTIVECAPTION),
                 clMenuHighlight = SysColor(COLOR_MENUHILIGHT), clMenuBar = SysColor(COLOR_MENUBAR);
constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clLtGray = 0xC0C0C0,
                 clDkGray = 0x808080, clWhite = 0xFFFFFF, clMoneyGreen = 0xC0DCC0, clSkyBlue = 0xF0CAA6,
                 clCream = 0xF0FBFF, clMedGray = 0xA4A0A0, clNone = 0x1FFFFFFF, clDefault = 0x20000000;

// The RGB value of a colour: system colours are looked up, plain colours pass unchanged.
COLORREF ColorToRGB(TColor Color);
// "clRed" <-> clRed; unknown names fail.
bool ColorToIdent(TColor Color, std::string& Ident);
bool IdentToColor(const std::string& Ident, TColor& Color);
// A colour name, or "$00BBGGRR" for colours without one.
std::string ColorToString(TColor Color);
// A colour name, or a number ("$FF0000", "255"); raises EConvertError otherwise.
TColor StringToColor(const std::string& S);
// Every colour name, in the library's order.
void GetColorValues(const std::function<void(const std::string&)>& Proc);
// "RUSSIAN_CHARSET" <-> 204 ...; unknown ones fail.
bool CharsetToIdent(int Charset, std::string& Ident);
bool IdentToCharset(const std::string& Ident, int& Charset);
void GetCharsetValues(const std::function<void(const std::string&)>& Proc);
// The font faces offered for choice (the font dialog's list).
const std::vector<std::string>& ScreenFontNames();

// ---- fonts, pens, brushes ----
enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
constexpr TFontStyle fsBold = TFontStyle::fsBold, fsItalic = TFontStyle::fsItalic,
                     fsUnderline = TFontStyle::fsUnderline, fsStrikeOut = TFontStyle::fsStrikeOut;
enum class TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = uint8_t;
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TGraphicsObject : public TPersistent {
public:
  TNotifyEvent OnChange;

protected:
  virtual void Changed();
};

class TFont : public TGraphicsObject {
public:
  TFont();
  ~TFont() override;
  void Assign(TPersistent* Source) override;

  HFONT Handle();  // created on demand, owned by the font
  void SetHandle(HFONT Value);  // takes the description of Value (the handle stays the caller's)

  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value);
  // Height is primary: negative = character height in pixels; Size derives through PixelsPerInch.
  int Height() const { return FHeight; }
  void SetHeight(int Value);
  int Size() const;
  void SetSize(int Value);
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int Value) { FPixelsPerInch = Value > 0 ? Value : 96; }
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TFontCharset Charset() const { return FCharset; }
  void SetCharset(TFontCharset Value);
  TFontPitch Pitch() const { return FPitch; }
  void SetPitch(TFontPitch Value);
  // Escapement of the font in tenths of a degree.
  int Orientation() const { return FOrientation; }
  void SetOrientation(int Value);

private:
  void Invalidate();
  std::string FName = "MS Sans Serif";
  int FHeight = -11;
  int FPixelsPerInch = 96;
  TFontStyles FStyle;
  TColor FColor = clWindowText;
  TFontCharset FCharset = DEFAULT_CHARSET;
  TFontPitch FPitch = TFontPitch::fpDefault;
  int FOrientation = 0;
  HFONT FHandle = nullptr;
};

enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
constexpr TPenStyle psSolid = TPenStyle::psSolid, psDash = TPenStyle::psDash, psDot = TPenStyle::psDot,
                    psDashDot = TPenStyle::psDashDot, psDashDotDot = TPenStyle::psDashDotDot,
                    psClear = TPenStyle::psClear, psInsideFrame = TPenStyle::psInsideFrame;
enum class TPenMode {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
  pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
constexpr TPenMode pmCopy = TPenMode::pmCopy, pmXor = TPenMode::pmXor, pmNotXor = TPenMode::pmNotXor,
                   pmNot = TPenMode::pmNot;
// The ROP2 code of a pen mode.
int PenModeToRop2(TPenMode Mode);

class TPen : public TGraphicsObject {
public:
  TPen() = default;
  ~TPen() override;
  void Assign(TPersistent* Source) override;

  HPEN Handle();
  // Replaces the pen by a handle made elsewhere (an extended pen); the pen owns it afterwards.
  void SetHandle(HPEN Value);

  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TPenMode Mode() const { return FMode; }
  void SetMode(TPenMode Value);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle Value);
  int Width() const { return FWidth; }
  void SetWidth(int Value);

private:
  void Invalidate();
  TColor FColor = clBlack;
  TPenMode FMode = TPenMode::pmCopy;
  TPenStyle FStyle = TPenStyle::psSolid;
  int FWidth = 1;
  HPEN FHandle = nullptr;
};

enum class TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
constexpr TBrushStyle bsSolid = TBrushStyle::bsSolid, bsClear = TBrushStyle::bsClear;

class TBitmap;

class TBrush : public TGraphicsObject {
public:
  TBrush() = default;
  ~TBrush() override;
  void Assign(TPersistent* Source) override;

  HBRUSH Handle();
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle Value);
  // A pattern bitmap (not owned); the brush copies its pixels when the handle is made.
  TBitmap* Bitmap() const { return FBitmap; }
  void SetBitmap(TBitmap* Value);

private:
  void Invalidate();
  TColor FColor = clWhite;
  TBrushStyle FStyle = TBrushStyle::bsSolid;
  TBitmap* FBitmap = nullptr;
  HBRUSH FHandle = nullptr;
};

// ---- canvas ----
class TGraphic;

enum class TCanvasStates { csHandleValid, csFontValid, csPenValid, csBrushValid };
enum class TTextFormats { tfWordBreak, tfCalcRect, tfEndEllipsis, tfCenter, tfRight, tfVerticalCenter, tfSingleLine };

class TCanvas : public TPersistent {
public:
  TCanvas();
  ~TCanvas() override;

  HDC Handle();
  void SetHandle(HDC Value);
  bool HandleAllocated() const { return FHandle != nullptr; }

  TPen* Pen() const { return FPen.get(); }
  TBrush* Brush() const { return FBrush.get(); }
  TFont* Font() const { return FFont.get(); }
  void SetPen(TPen* Value) { FPen->Assign(Value); }
  void SetBrush(TBrush* Value) { FBrush->Assign(Value); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  TPoint PenPos();
  void SetPenPos(TPoint Value) { MoveTo(Value.X, Value.Y); }
  DWORD CopyMode = SRCCOPY;
  int TextFlags = 0;  // extra ExtTextOut options

  TColor Pixels(int X, int Y);
  void SetPixels(int X, int Y, TColor Value);
  void MoveTo(int X, int Y);
  void LineTo(int X, int Y);
  void Rectangle(int X1, int Y1, int X2, int Y2);
  void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
  void RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3);
  void Ellipse(int X1, int Y1, int X2, int Y2);
  void Ellipse(const TRect& R) { Ellipse(R.Left, R.Top, R.Right, R.Bottom); }
  void Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4);
  void Pie(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4);
  void Chord(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4);
  void Polygon(const std::vector<TPoint>& Points);
  void Polyline(const std::vector<TPoint>& Points);
  void PolyBezier(const std::vector<TPoint>& Points);
  void FillRect(const TRect& R);
  void FrameRect(const TRect& R);
  void DrawFocusRect(const TRect& R);
  void TextOut(int X, int Y, const std::string& Text);
  void TextRect(const TRect& R, int X, int Y, const std::string& Text);
  // DrawText-style output with the class library's format flags (DT_ constants).
  int TextRectEx(TRect& R, const std::string& Text, UINT Format);
  TSize TextExtent(const std::string& Text);
  int TextWidth(const std::string& Text);
  int TextHeight(const std::string& Text);
  void Draw(int X, int Y, TGraphic* Graphic);
  void StretchDraw(const TRect& R, TGraphic* Graphic);
  void CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source);
  void BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color);
  TRect ClipRect();

  void Lock();
  void Unlock();
  bool TryLock();
  int LockCount() const { return FLockCount; }
  // Forgets the selected objects so that they are selected again before the next drawing.
  void Refresh();

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

protected:
  virtual void CreateHandle() {}
  virtual void Changing();
  virtual void Changed();
  // Makes sure the handle exists and the pen, brush and font are selected into it. The modes that
  // go with them (ROP2, background, text colour) are set on every call when ModesAlways, and
  // otherwise only when the object is selected anew.
  void RequiredState(bool PenNeeded, bool BrushNeeded, bool FontNeeded, bool ModesAlways = true);
  void DeselectHandles();

  HDC FHandle = nullptr;

private:
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  bool FFontValid = false, FPenValid = false, FBrushValid = false;
  HGDIOBJ FOldPen = nullptr, FOldBrush = nullptr, FOldFont = nullptr;
  int FLockCount = 0;
  std::unique_ptr<std::recursive_mutex> FLock;
};

// ---- graphics ----
class TGraphic : public TPersistent {
public:
  ~TGraphic() override = default;
  // Paints the graphic into R of the canvas.
  virtual void Draw(TCanvas& ACanvas, const TRect& R) = 0;
  virtual void LoadFromStream(TStream& Stream) = 0;
  virtual void SaveToStream(TStream& Stream) = 0;
  virtual void LoadFromFile(const std::string& FileName);
  // Writes a temporary file beside the target and renames it, so a failure leaves the old file.
  virtual void SaveToFile(const std::string& FileName);
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetWidth(int Value) = 0;
  virtual void SetHeight(int Value) = 0;
  virtual bool Empty() const = 0;
  virtual bool Transparent() const { return FTransparent; }
  virtual void SetTransparent(bool Value);
  bool Modified() const { return FModified; }
  void SetModified(bool Value);
  // A new, empty graphic of the same class (used when a picture copies a graphic).
  virtual std::unique_ptr<TGraphic> NewSame() const = 0;
  // The graphic's colour palette, owned by the graphic; null for graphics without one.
  virtual HPALETTE Palette() { return nullptr; }
  // Takes the colours of Value (the caller keeps Value); graphics without a palette ignore it.
  virtual void SetPalette(HPALETTE Value) {}
  // Streams "Data": the graphic in its own file format, when it is not empty.
  void DefineProperties(TFiler* Filer) override;

  TNotifyEvent OnChange;

protected:
  virtual void Changed();
  bool FTransparent = false;
  bool FModified = false;
};

using TGraphicFactory = std::function<std::unique_ptr<TGraphic>()>;

enum class TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
constexpr TPixelFormat pfDevice = TPixelFormat::pfDevice, pf1bit = TPixelFormat::pf1bit,
                       pf4bit = TPixelFormat::pf4bit, pf8bit = TPixelFormat::pf8bit,
                       pf15bit = TPixelFormat::pf15bit, pf16bit = TPixelFormat::pf16bit,
                       pf24bit = TPixelFormat::pf24bit, pf32bit = TPixelFormat::pf32bit,
                       pfCustom = TPixelFormat::pfCustom;
enum class TTransparentMode { tmAuto, tmFixed };
enum class TBitmapHandleType { bmDIB, bmDDB };

class TBitmapCanvas;

class TBitmap : public TGraphic {
public:
  TBitmap();
  TBitmap(int AWidth, int AHeight, TPixelFormat AFormat = TPixelFormat::pfDevice);
  ~TBitmap() override;
  void Assign(TPersistent* Source) override;

  void Draw(TCanvas& ACanvas, const TRect& R) override;
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;
  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  void SetWidth(int Value) override;
  void SetHeight(int Value) override;
  void SetSize(int AWidth, int AHeight);
  bool Empty() const override { return FWidth <= 0 || FHeight <= 0; }
  std::unique_ptr<TGraphic> NewSame() const override { return std::make_unique<TBitmap>(); }

  TCanvas* Canvas();
  HBITMAP Handle();  // the DIB section (bottom-up rows, as in BMP files)
  // Takes ownership of a bitmap handle made elsewhere.
  void SetHandle(HBITMAP Value);
  HBITMAP ReleaseHandle();
  TBitmapHandleType HandleType() const { return TBitmapHandleType::bmDIB; }
  void SetHandleType(TBitmapHandleType) {}
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  // Changing the format converts the pixels; the picture stays.
  void SetPixelFormat(TPixelFormat Value);
  bool Monochrome() const { return FPixelFormat == TPixelFormat::pf1bit; }
  void SetMonochrome(bool Value);
  // Row Y of the pixels. Rows are stored bottom-up, so ScanLine(1) - ScanLine(0) is minus the stride.
  void* ScanLine(int Y);
  int BytesPerScanLine() const;
  bool IgnorePalette = false;
  TColor TransparentColor() const;
  void SetTransparentColor(TColor Value);
  TTransparentMode TransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode Value);
  // Palette entries for 1/4/8-bit bitmaps (0x00RRGGBB as COLORREF).
  std::vector<COLORREF> PaletteColors() const;
  void SetPaletteColors(const std::vector<COLORREF>& Colors);
  // A palette of the colour table of a 1/4/8-bit bitmap, made afresh on each call (the one made
  // before is freed); null for the other formats.
  HPALETTE Palette() override;
  void SetPalette(HPALETTE Value) override;
  void Dormant() {}
  void FreeImage() {}

protected:
  void AssignTo(TPersistent* Dest) override;
  void Changed() override;

private:
  friend class TBitmapCanvas;
  void Recreate(int W, int H, TPixelFormat F, bool KeepContent);
  int Bpp() const;
  // A DC with the bitmap selected: the canvas's when it holds the bitmap, else a temporary one.
  HDC AcquireDC(HGDIOBJ* Old) const;
  void ReleaseBitmapDC(HDC Dc, HGDIOBJ Old) const;
  int FWidth = 0, FHeight = 0;
  TPixelFormat FPixelFormat = TPixelFormat::pfDevice;
  HBITMAP FHandle = nullptr;
  uint8_t* FBits = nullptr;
  std::unique_ptr<TBitmapCanvas> FCanvas;
  TColor FTransparentColor = clDefault;
  TTransparentMode FTransparentMode = TTransparentMode::tmAuto;
  HPALETTE FPalette = nullptr;
};

// An icon: a 32-bit image with alpha and its 1-bit mask, read from .ico files.
class TIcon : public TGraphic {
public:
  TIcon();
  ~TIcon() override;
  void Assign(TPersistent* Source) override;
  void Draw(TCanvas& ACanvas, const TRect& R) override;
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;
  int Width() const override;
  int Height() const override;
  void SetWidth(int) override;
  void SetHeight(int) override;
  bool Empty() const override;
  std::unique_ptr<TGraphic> NewSame() const override { return std::make_unique<TIcon>(); }
  // The image with premultiplied alpha (32-bit); null when empty.
  TBitmap* Image() const { return FImage.get(); }
  // Makes the icon from a colour bitmap and a mask (1 = transparent).
  void SetFromBitmaps(TBitmap* Color, TBitmap* Mask);
  // The icon as a window-system icon (for window classes, WM_SETICON, image lists), made when
  // first asked; the TIcon owns it and frees it when the picture changes or the TIcon goes.
  // Null for an empty icon.
  HICON Handle();
  // Takes Value (an icon made by the window system) with its pixels; the TIcon owns it then.
  void SetHandle(HICON Value);
  // The handle, which the caller now owns.
  HICON ReleaseHandle();

protected:
  void AssignTo(TPersistent* Dest) override;
  void Changed() override;

private:
  void FreeHandle();
  HICON FHandle = nullptr;
  std::unique_ptr<TBitmap> FImage;
  std::vector<uint8_t> FData;  // the file as loaded, for saving unchanged
};

// A metafile: what a TMetafileCanvas drew (with its text outputs enumerable as records,
// EnumEnhMetaFile), or an enhanced (EMF) or placeable Windows (WMF) metafile file, drawn by
// playing its records scaled from its frame to the rectangle.
class TMetafile : public TGraphic {
public:
  TMetafile();
  ~TMetafile() override;
  void Assign(TPersistent* Source) override;
  void Draw(TCanvas& ACanvas, const TRect& R) override;
  // Reads an EMF or placeable WMF file from the stream's position (Enhanced tells which it
  // was); a malformed file raises EInvalidGraphic with the reason and leaves the metafile as it
  // was.
  void LoadFromStream(TStream& Stream) override;
  // Writes EMF when Enhanced, else placeable WMF.
  void SaveToStream(TStream& Stream) override;
  // Writes the format the extension names (".wmf": WMF, else EMF).
  void SaveToFile(const std::string& FileName) override;
  int Width() const override;
  int Height() const override;
  // The size (in screen pixels) a new metafile canvas records at.
  void SetWidth(int Value) override;
  void SetHeight(int Value) override;
  bool Empty() const override { return !FHandle; }
  std::unique_ptr<TGraphic> NewSame() const override { return std::make_unique<TMetafile>(); }
  HENHMETAFILE Handle() const { return FHandle; }
  // Takes ownership of Value.
  void SetHandle(HENHMETAFILE Value);
  int MMWidth() const;   // 0.01 mm
  int MMHeight() const;
  bool Enhanced = true;

private:
  HENHMETAFILE FHandle = nullptr;
  int FWidth = 0, FHeight = 0;
};

class TMetafileCanvas : public TCanvas {
public:
  // ReferenceDevice 0 = the screen.
  TMetafileCanvas(TMetafile* AMetafile, HDC ReferenceDevice);
  // Ends the recording and hands it to the metafile.
  ~TMetafileCanvas() override;

private:
  TMetafile* FMetafile;
};

// A picture holds one graphic of any registered class.
class TPicture : public TPersistent {
public:
  TPicture();
  ~TPicture() override;
  void Assign(TPersistent* Source) override;

  TGraphic* Graphic() const { return FGraphic.get(); }
  // Copies Value into a new graphic of the same class (null clears the picture).
  void SetGraphic(TGraphic* Value);
  // The picture as a bitmap: a picture holding another class is replaced by an empty bitmap.
  TBitmap* Bitmap();
  void SetBitmap(TBitmap* Value) { SetGraphic(Value); }
  TIcon* Icon();
  int Width() const { return FGraphic ? FGraphic->Width() : 0; }
  int Height() const { return FGraphic ? FGraphic->Height() : 0; }
  // Chooses the graphic class by the file's extension.
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName);
  // Chooses the graphic class by the data's first bytes (BMP, icon, JPEG, PNG, metafile) among
  // the registered formats; EInvalidGraphic "Unknown picture format" otherwise. The old picture
  // stays when loading fails.
  void LoadFromStream(TStream& Stream);
  // Writes the graphic in its own format; nothing for an empty picture.
  void SaveToStream(TStream& Stream);
  // The registered extension whose files begin like Header ("bmp", "png" ...), or "".
  static std::string FormatOfHeader(const uint8_t* Header, int32_t Size);

  // Registers a file format; the extension is given without the dot, in any case.
  static void RegisterFileFormat(const std::string& Extension, const std::string& Description,
                                 TGraphicFactory Factory);
  static void UnregisterFileFormat(const std::string& Extension);
  // The first registered extension whose graphics are of G's class; empty when none is.
  static std::string FileFormatOf(const TGraphic& G);
  // A new, empty graphic of the class registered for Extension; null when none is.
  static std::unique_ptr<TGraphic> CreateGraphicFor(const std::string& Extension);
  // "All (*.bmp;*.jpg)|*.bmp;*.jpg|Bitmaps (*.bmp)|*.bmp|..." for file dialogs.
  static std::string GraphicFilter();

  TNotifyEvent OnChange;

protected:
  void AssignTo(TPersistent* Dest) override;
  virtual void Changed(TObject* Sender);

private:
  void Adopt(std::unique_ptr<TGraphic> G);
  std::unique_ptr<TGraphic> FGraphic;
};

// Pixel access helpers for 24/32-bit scan lines.
struct TRGBTriple { uint8_t rgbtBlue, rgbtGreen, rgbtRed; };
struct TRGBQuad { uint8_t rgbBlue, rgbGreen, rgbRed, rgbReserved; };
