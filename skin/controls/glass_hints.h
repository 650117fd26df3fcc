#pragma once
// Glass hints: balloon hints drawn from a 32-bit picture with alpha cut nine-slice around the text
// (a template, with its own font) or from the skin's hint section.
//
// TkGlassHints, while Active, makes TkcPngHintWindow the application's hint window class, so every
// control hint comes up as a balloon, and gives program code ShowHintAt / HideHint for balloons at
// a point of its choosing. Where a compositing manager runs, a balloon is a layered window that
// fades in; without one it is an opaque window shaped by the picture's alpha (a window region), so
// its see-through corners never show black.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "classlib/collection.h"
#include "classlib/forms.h"
#include "classlib/graphics.h"
#include "skin/core/skin_bitmap.h"

namespace skin {

class TkcHintImage;
class TkcHintTemplate;
class TkGlassHints;

enum class TkcBorderDrawMode { dmRepeat, dmStretch };
constexpr TkcBorderDrawMode dmRepeat = TkcBorderDrawMode::dmRepeat, dmStretch = TkcBorderDrawMode::dmStretch;

using TkcShowHintEvent =
    std::function<void(std::string& HintStr, bool& CanShow, THintInfo& HintInfo, TFrame*& Frame)>;

// Insets of a template picture, by index: Top 0, Left 1, Bottom 2, Right 3. A write is clamped so
// that opposite sides never overlap the picture (see SetValue).
class TkcBordersSizes : public TPersistent {
 public:
  explicit TkcBordersSizes(TkcHintImage* Owner) : FOwner(Owner) {}
  int Value(int Index) const { return FValues[Index] < 0 ? 0 : FValues[Index]; }
  void SetValue(int Index, int V);
  int Top() const { return Value(0); }
  int Left() const { return Value(1); }
  int Bottom() const { return Value(2); }
  int Right() const { return Value(3); }
  void SetTop(int V) { SetValue(0, V); }
  void SetLeft(int V) { SetValue(1, V); }
  void SetBottom(int V) { SetValue(2, V); }
  void SetRight(int V) { SetValue(3, V); }
  TPersistent* GetOwner() override;

 protected:
  void AssignTo(TPersistent* Dest) override;

 private:
  friend class TkcHintImage;
  TkcHintImage* FOwner;
  std::array<int, 4> FValues{};
};

// Tile or stretch, per side and for the centre: Top 0, Left 1, Bottom 2, Right 3, Center 4.
class TkcBorderDrawModes : public TPersistent {
 public:
  explicit TkcBorderDrawModes(TkcHintImage* Owner) : FOwner(Owner) {}
  TkcBorderDrawMode Mode(int Index) const { return FModes[Index]; }
  void SetMode(int Index, TkcBorderDrawMode V);
  TkcBorderDrawMode Top() const { return FModes[0]; }
  TkcBorderDrawMode Left() const { return FModes[1]; }
  TkcBorderDrawMode Bottom() const { return FModes[2]; }
  TkcBorderDrawMode Right() const { return FModes[3]; }
  TkcBorderDrawMode Center() const { return FModes[4]; }
  void SetTop(TkcBorderDrawMode V) { SetMode(0, V); }
  void SetLeft(TkcBorderDrawMode V) { SetMode(1, V); }
  void SetBottom(TkcBorderDrawMode V) { SetMode(2, V); }
  void SetRight(TkcBorderDrawMode V) { SetMode(3, V); }
  void SetCenter(TkcBorderDrawMode V) { SetMode(4, V); }
  TPersistent* GetOwner() override;

 protected:
  void AssignTo(TPersistent* Dest) override;

 private:
  TkcHintImage* FOwner;
  std::array<TkcBorderDrawMode, 5> FModes{dmStretch, dmStretch, dmStretch, dmStretch, dmStretch};
};

// A template's 32-bit picture, premultiplied by its alpha (ready for a layered window). Layouts
// keep it as "Data": a 32-bit length, then a 32-bit bitmap file with premultiplied alpha.
class TkcHintPicture : public TPersistent {
 public:
  bool Empty() const { return FBitmap.Empty(); }
  int Width() const { return FBitmap.Width(); }
  int Height() const { return FBitmap.Height(); }
  const TkBitmap32& Bitmap() const { return FBitmap; }
  // Takes pixels that are already premultiplied.
  void SetPremultiplied(const TkBitmap32& Bmp) { FBitmap = Bmp; }
  // Reads stored data (the length and bitmap file, a bare bitmap file, or a PNG file, whose
  // alpha is then premultiplied). Raises EReadError for data that is none of these; the picture
  // is unchanged then.
  void LoadFromData(const std::string& Data);
  std::string SaveToData() const;
  void Assign(TPersistent* Source) override;
  void DefineProperties(TFiler* Filer) override;

 private:
  TkBitmap32 FBitmap;
};

class TkcHintImage : public TPersistent {
 public:
  explicit TkcHintImage(TkcHintTemplate* Owner);
  ~TkcHintImage() override;
  int ImageHeight() const { return FImage->Height(); }
  int ImageWidth() const { return FImage->Width(); }
  void SetImageHeight(int) {}
  void SetImageWidth(int) {}
  TkcHintPicture* Image() const { return FImage.get(); }
  // A new picture (already premultiplied, as from another template or a layout): the borders and
  // margins are set half way into it and the change callback runs.
  void SetImage(TkcHintPicture* Value);
  // A new picture with straight alpha (a freshly decoded PNG): premultiplied on the way in.
  void SetStraightImage(const TkBitmap32& Straight);
  TkcBordersSizes* ClientMargins() const { return FClientMargins.get(); }
  TkcBorderDrawModes* BorderDrawModes() const { return FBorderDrawModes.get(); }
  TkcBordersSizes* BordersWidths() const { return FBordersWidths.get(); }
  void SetClientMargins(TkcBordersSizes* V) { FClientMargins->Assign(V); }
  void SetBorderDrawModes(TkcBorderDrawModes* V) { FBorderDrawModes->Assign(V); }
  void SetBordersWidths(TkcBordersSizes* V) { FBordersWidths->Assign(V); }
  TkcHintTemplate* Template() const { return FOwner; }
  TPersistent* GetOwner() override;
  // The owning component's change callback, when there is one and it is not loading.
  void NotifyChange();

 protected:
  void AssignTo(TPersistent* Dest) override;

 private:
  void ResetInsets();
  TkcHintTemplate* FOwner;
  std::unique_ptr<TkcHintPicture> FImage;
  std::unique_ptr<TkcBordersSizes> FClientMargins, FBordersWidths;
  std::unique_ptr<TkcBorderDrawModes> FBorderDrawModes;
};

class TkcHintTemplate : public TCollectionItem {
 public:
  explicit TkcHintTemplate(TCollection* Collection);
  ~TkcHintTemplate() override;
  TkcHintImage* ImageDefault() const { return FImages[0].get(); }
  TkcHintImage* Img_LeftBottom() const { return FImages[1].get(); }
  TkcHintImage* Img_RightBottom() const { return FImages[2].get(); }
  TkcHintImage* Img_RightTop() const { return FImages[3].get(); }
  void SetImageDefault(TkcHintImage* V) { FImages[0]->Assign(V); }
  void SetImg_LeftBottom(TkcHintImage* V) { FImages[1]->Assign(V); }
  void SetImg_RightBottom(TkcHintImage* V) { FImages[2]->Assign(V); }
  void SetImg_RightTop(TkcHintImage* V) { FImages[3]->Assign(V); }
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* V) { FFont->Assign(V); }
  const std::string& Name() const { return FName; }
  void SetName(const std::string& V) { FName = V; }
  std::string DisplayName() const override { return FName; }
  // The component whose templates these are (nil for the default template).
  TkGlassHints* Hints() const;

 protected:
  void AssignTo(TPersistent* Dest) override;

 private:
  std::array<std::unique_ptr<TkcHintImage>, 4> FImages;
  std::unique_ptr<TFont> FFont;
  std::string FName;
};

class TkcHintTemplates : public TOwnedCollection {
 public:
  explicit TkcHintTemplates(TkGlassHints* Owner);
  TkcHintTemplate* Items(int Index) const { return static_cast<TkcHintTemplate*>(TCollection::Items(Index)); }
  TkcHintTemplate* Add() { return static_cast<TkcHintTemplate*>(TCollection::Add()); }
  TkGlassHints* Hints() const { return FHints; }

 protected:
  void AssignTo(TPersistent* Dest) override;

 private:
  TkGlassHints* FHints;
};

class TkcPngHintWindow;

class TkGlassHints : public TComponent {
 public:
  explicit TkGlassHints(TComponent* AOwner);
  ~TkGlassHints() override;
  void Loaded() override;

  bool Active() const { return FActive; }
  void SetActive(bool V);
  bool Animated = true;
  int MaxWidth = 120;
  TkcHintTemplates* Templates() const { return FTemplates.get(); }
  void SetTemplates(TkcHintTemplates* V);
  const std::string& TemplateName() const { return FTemplateName; }
  void SetTemplateName(const std::string& V);
  bool HTMLMode = false;
  int PauseHide() const { return FPauseHide; }
  void SetPauseHide(int V);
  std::string SkinSection = "HINT";
  bool UseSkinData() const { return FUseSkinData; }
  void SetUseSkinData(bool V) { FUseSkinData = V; }
  TkcShowHintEvent OnShowHint;

  void ShowHintAt(TPoint Pos, const std::string& Text);
  void HideHint();
  // Whether balloons come from the skin's section rather than from a template.
  bool UsesSkinSection() const;

  uint8_t HintDirection = 0;   // the way a balloon opens from its point (0..3), as Placement
  TPoint LastHintPos{-1, -1};  // (-1, -1): the mouse cursor
  int TemplateIndex = -1;
  std::function<void(TObject* Sender)> OnTemplateChange;  // the change callback
  THintInfo LastHintInfo;
  std::unique_ptr<TBitmap> HintBitmap;  // measuring canvas and size of the current balloon
  bool HintShown = false;
  TkcPngHintWindow* OwnHintWindow = nullptr;
  TFrame* HintFrame = nullptr;  // owned: freed when the balloon hides
  void FreeHintFrame();

 protected:
  void AssignTo(TPersistent* Dest) override;

 private:
  void Apply();
  void ApplicationShowHint(std::string& HintStr, bool& CanShow, THintInfo& HintInfo);
  bool FActive = true;
  std::unique_ptr<TkcHintTemplates> FTemplates;
  std::string FTemplateName;
  int FPauseHide = 5000;
  bool FUseSkinData = false;
};

// The one component all balloons consult (the last one activated), or nil.
TkGlassHints* ActiveGlassHints();
// The built-in template: the pale yellow picture "KCHINT" with its insets.
TkcHintTemplate* DefaultHintTemplate();

// Placement of a balloon of R's size at P on the monitor nearest R's top-left: moves R (only its
// Left and Top count afterwards) and returns the way it opens, 0 below-right, 1 above-right,
// 2 below-left, 3 above-left. Preferred is the way asked for (HintDirection).
int FitToMonitor(TRect& R, TPoint P, int Preferred, bool SkinMode);

class TkcCustomHintWindow : public THintWindow {
 public:
  explicit TkcCustomHintWindow(TComponent* AOwner);
  ~TkcCustomHintWindow() override;
  TRect CalcHintRect(int MaxWidth, const std::string& AHint, void* AData) override;
  void ActivateHint(TRect Rect, const std::string& AHint) override;

  TPoint ExplicitPos{0, 0};
  int SectionIndex = -1, BorderMaskIndex = -1, TextureIndex = -1;
  HRGN WindowRegion = nullptr;
  uint8_t Direction = 0;
  std::unique_ptr<TBitmap> BackgroundBitmap, MaskBitmap, LayeredBitmap;
  // The fade's constant alpha at each step, last balloon only (for looking at what it did).
  std::vector<int> FadeSteps;
  // Whether the last balloon went to the screen as a layered picture or as a shaped window.
  bool ShownLayered() const { return FShownLayered; }

 protected:
  virtual void GetHintPos(TPoint& P);
  virtual void PrepareLayeredImage(int Width, int Height);
  virtual void GetContentRect(TRect& R);
  virtual std::unique_ptr<TBitmap> MakeMaskBitmap();
  virtual std::unique_ptr<TBitmap> MakeBackgroundBitmap();
  virtual void PaintContent(TBitmap* Bitmap);
  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;
  void Paint() override;
  void ShowLayered(int W, int H);
  void UpdateRegion();
  TRect SkinMargins() const;

 private:
  void ShowShaped(int W, int H);
  void PaintFrameInto(TFrame* Frame, TBitmap* Bitmap, const TRect& R);
  bool Animated() const;
  std::unique_ptr<TBitmap> FOpaque;
  TkBitmap32 FBackgroundCopy;  // what a background query of a child gets  // the shaped window's picture, without a compositor
  bool FShownLayered = false;
};

class TkcPngHintWindow : public TkcCustomHintWindow {
 public:
  explicit TkcPngHintWindow(TComponent* AOwner) : TkcCustomHintWindow(AOwner) {}
  TRect CalcHintRect(int MaxWidth, const std::string& AHint, void* AData) override;

 protected:
  void PrepareLayeredImage(int Width, int Height) override;
};

// The template and picture the last size computation chose.
TkcHintTemplate* CurrentHintTemplate();
TkcHintImage* CurrentHintImage();

// The balloon margins of a skin border mask: its own margins when positive, else a third of a
// frame (a mask without frames counts as one).
TRect HintMaskMargins(int MaskIndex);

// Where the built-in pictures come from: Name ("KCHINT") to the file's bytes, empty when there is
// none. The program hands in its embedded assets; the default template is made again on next use.
void SetHintResourceProvider(std::function<std::string(const std::string& Name)> Provider);

// Makes the classes known to layouts.
void RegisterGlassHints();

}  // namespace skin
