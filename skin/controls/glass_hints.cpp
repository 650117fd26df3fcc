// The balloon component, its templates and their pictures; the windows are in glass_hint_window.cpp.
#include "skin/controls/glass_hints.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "classlib/filer.h"
#include "classlib/streams.h"
#include "classlib/typinfo.h"
#include "platform/user/user.h"
#include "skin/controls/glass_hints_internal.h"
#include "skin/core/skin_images.h"
#include "skin/core/skin_manager.h"
#include "skin/core/skin_png.h"

namespace skin {

namespace glass_detail {

// Manages balloon hints from picking the window class to keeping the pictures. Apply points
// ActiveHints at the active component and gives the application a matching hint window class,
// while Loaded adds the hook through which the application's hints reach OnShowHint. Templates own
// four pictures each, with insets and draw modes, and an edit to any of these travels from picture
// to template to component and ends in OnTemplateChange. The three pointers here are shared by all
// balloons and own nothing, so the destructors of the component and the template clear them.
TkGlassHints* ActiveHints = nullptr;
TkcHintTemplate* CurrentTemplate = nullptr;
TkcHintImage* CurrentImage = nullptr;

// The format is set before any row is copied, because each copy writes Width * 4 bytes. Going
// through ScanLine on both sides keeps the copy independent of how either bitmap orders its rows
// in memory.
void ToTBitmap(const TkBitmap32& Src, TBitmap& Dst) {
  Dst.SetPixelFormat(TPixelFormat::pf32bit);
  Dst.SetSize(Src.Width(), Src.Height());
  for (int y = 0; y < Src.Height(); ++y)
    std::memcpy(Dst.ScanLine(y), Src.ScanLine(y), size_t(Src.Width()) * 4);
}

// Src must already be a 32-bit bitmap: each row is read as Width * 4 bytes with no conversion.
TkBitmap32 FromTBitmap(TBitmap& Src) {
  TkBitmap32 Out(Src.Width(), Src.Height());
  for (int y = 0; y < Src.Height(); ++y) std::memcpy(Out.ScanLine(y), Src.ScanLine(y), size_t(Src.Width()) * 4);
  return Out;
}

// Negative sizes are raised to 0, so a caller may pass a computed size that came out below zero.
std::unique_ptr<TBitmap> NewBitmap(int W, int H) {
  auto B = std::make_unique<TBitmap>();
  ToTBitmap(TkBitmap32(std::max(W, 0), std::max(H, 0), 0), *B);
  return B;
}

int ScreenWidth() { return Screen ? Screen->Width() : GetSystemMetrics(SM_CXSCREEN); }

}  // namespace glass_detail

namespace {

// True while a change callback started by an inset runs. It is one flag for all TkcBordersSizes
// objects, so insets written inside that callback are stored but raise no further callback.
bool GBorderSizeGuard = false;
constexpr int kGlassDontTouchTag = -98;

// A component in the designer, or one with the special Tag, must not change application-wide hint
// settings; Loaded, Apply, SetPauseHide and the destructor all ask here first.
bool GlassSkipsApplication(const TComponent* C) {
  return C->ComponentState().Contains(csDesigning) || C->Tag == kGlassDontTouchTag;
}

// Low byte first, whatever the machine's own order: 0x01020304 is appended as 04 03 02 01.
void GlassPut32(std::string& S, uint32_t V) {
  for (int i = 0; i < 4; ++i) S += char((V >> (8 * i)) & 0xFF);
}
void GlassPut16(std::string& S, uint16_t V) {
  S += char(V & 0xFF);
  S += char(V >> 8);
}
// The caller must make sure that four bytes exist from At on. The cast to uint8_t keeps bytes
// above 127 from being sign-extended into the higher bits.
uint32_t GlassGet32(const std::string& S, size_t At) {
  uint32_t V = 0;
  for (int i = 3; i >= 0; --i) V = (V << 8) | uint8_t(S[At + size_t(i)]);
  return V;
}

// A bottom-up 32-bit bitmap file of Bmp, alpha kept.
std::string GlassEncodeBmp32(const TkBitmap32& Bmp) {
  // Rows need no padding, since 32-bit rows are always a multiple of four bytes. A 10 by 4 picture
  // gives 160 bytes of pixels and a file of 14 + 40 + 160 = 214.
  const uint32_t Bytes = uint32_t(Bmp.Width()) * uint32_t(Bmp.Height()) * 4;
  std::string S;
  S += "BM";
  GlassPut32(S, 14 + 40 + Bytes);
  GlassPut32(S, 0);
  GlassPut32(S, 14 + 40);
  GlassPut32(S, 40);
  GlassPut32(S, uint32_t(Bmp.Width()));
  // A positive height declares the rows bottom-up, which is why the pixel loop below starts at the
  // last row; the two must change together.
  GlassPut32(S, uint32_t(Bmp.Height()));
  GlassPut16(S, 1);
  GlassPut16(S, 32);
  GlassPut32(S, 0);
  GlassPut32(S, Bytes);
  // The four zeros fill the rest of the 40-byte header: two resolutions and two palette counts.
  for (int i = 0; i < 4; ++i) GlassPut32(S, 0);
  for (int y = Bmp.Height() - 1; y >= 0; --y)
    for (int x = 0; x < Bmp.Width(); ++x) GlassPut32(S, Bmp.At(x, y));
  return S;
}

// Built on the first DefaultHintTemplate call and dropped whenever the picture source changes.
std::unique_ptr<TkcHintTemplate> GDefaultTemplate;
std::function<std::string(const std::string&)> GHintResources;

}  // namespace

// Dropping the default template ends the life of pointers obtained from DefaultHintTemplate, so
// callers should ask again rather than keep them. If it was the current template, its destructor
// clears the shared pointers too.
void SetHintResourceProvider(std::function<std::string(const std::string& Name)> Provider) {
  GHintResources = std::move(Provider);
  GDefaultTemplate.reset();
}

TkGlassHints* ActiveGlassHints() { return glass_detail::ActiveHints; }
TkcHintTemplate* CurrentHintTemplate() { return glass_detail::CurrentTemplate; }
TkcHintImage* CurrentHintImage() { return glass_detail::CurrentImage; }

// The template belongs to no collection, so Hints returns null for it and the writes below notify
// nobody.
TkcHintTemplate* DefaultHintTemplate() {
  if (!GDefaultTemplate) {
    GDefaultTemplate = std::make_unique<TkcHintTemplate>(nullptr);
    TkcHintImage* Img = GDefaultTemplate->ImageDefault();
    try {
      TPNGGraphic G;
      G.LoadFromString(GHintResources ? GHintResources("KCHINT") : std::string());
      // the picture has straight alpha; a layered window wants it premultiplied
      Img->SetStraightImage(G.Bitmap);
    } catch (const Exception&) {
      // without its picture the default balloon is text on the window's own colours
    }
    // The insets must follow the picture, because SetStraightImage resets them and each setter
    // clamps against the picture's size. All four borders survive unchanged only if the picture is
    // at least 7 + 15 + 1 = 23 pixels each way. With no picture the size is 0, the values clamp to
    // -1 and Value reports them as 0.
    Img->BordersWidths()->SetLeft(7);
    Img->BordersWidths()->SetTop(7);
    Img->BordersWidths()->SetRight(15);
    Img->BordersWidths()->SetBottom(15);
    Img->ClientMargins()->SetLeft(11);
    Img->ClientMargins()->SetTop(7);
    Img->ClientMargins()->SetRight(15);
    Img->ClientMargins()->SetBottom(14);
  }
  return GDefaultTemplate.get();
}

// ---- borders and draw modes ----
void TkcBordersSizes::SetValue(int Index, int V) {
  // Without an owner the picture counts as 0 by 0, so whatever is written reads back as 0.
  const int Hi = FOwner ? FOwner->ImageHeight() : 0, Wi = FOwner ? FOwner->ImageWidth() : 0;
  int& Top = FValues[0];
  int& Left = FValues[1];
  int& Bottom = FValues[2];
  int& Right = FValues[3];
  // The side being written wins and the opposite one shrinks, leaving at least one pixel between
  // them. With height 20 and Bottom 12, writing Top 10 keeps 10 and cuts Bottom to 20 - 10 - 1 =
  // 9.
  switch (Index) {
    case 0:
      Top = std::min(V, Hi - 1);
      Bottom = std::min(Bottom, Hi - Top - 1);
      break;
    case 1:
      Left = std::min(V, Wi - 1);
      Right = std::min(Right, Wi - Left - 1);
      break;
    case 2:
      Bottom = std::min(V, Hi - 1);
      Top = std::min(Top, Hi - Bottom - 1);
      break;
    case 3:
      Right = std::min(V, Wi - 1);
      Left = std::min(Left, Wi - Right - 1);
      break;
    default: return;
  }
  if (GBorderSizeGuard || !FOwner) return;
  GBorderSizeGuard = true;
  try {
    FOwner->NotifyChange();
  } catch (...) {
    // The flag has to be lowered on an exception as well, or no inset anywhere would report a
    // change again.
    GBorderSizeGuard = false;
    throw;
  }
  GBorderSizeGuard = false;
}

TPersistent* TkcBordersSizes::GetOwner() { return FOwner; }

// Values pass through the target's SetValue, so they are clamped to the target's picture, not the
// source's. Where two opposite sides don't fit, the later index wins: Bottom over Top, Right over
// Left.
void TkcBordersSizes::AssignTo(TPersistent* Dest) {
  auto* D = dynamic_cast<TkcBordersSizes*>(Dest);
  if (!D) return TPersistent::AssignTo(Dest);
  for (int i = 0; i < 4; ++i) D->SetValue(i, Value(i));
}

// An index outside 0 to 4 is ignored without a notification. Writing the value already held still
// notifies.
void TkcBorderDrawModes::SetMode(int Index, TkcBorderDrawMode V) {
  if (Index < 0 || Index > 4) return;
  FModes[size_t(Index)] = V;
  if (FOwner) FOwner->NotifyChange();
}

TPersistent* TkcBorderDrawModes::GetOwner() { return FOwner; }

void TkcBorderDrawModes::AssignTo(TPersistent* Dest) {
  auto* D = dynamic_cast<TkcBorderDrawModes*>(Dest);
  if (!D) return TPersistent::AssignTo(Dest);
  for (int i = 0; i < 5; ++i) D->SetMode(i, FModes[size_t(i)]);
}

// ---- pictures ----
void TkcHintPicture::LoadFromData(const std::string& Data) {
  std::string File = Data;
  // The prefix is removed only if it equals the number of bytes after it, so a bare BMP or PNG
  // file passes through whole. Stored data of 218 bytes, for example, starts with the number 214.
  if (File.size() >= 4 && GlassGet32(File, 0) == File.size() - 4) File.erase(0, 4);
  TkBitmap32 Bmp;
  if (File.size() >= 2 && File.compare(0, 2, "BM") == 0) {
    // Bitmap pixels are taken as already premultiplied, which is how SaveToData writes them; only
    // the PNG branch multiplies by alpha.
    if (!DecodeBmp(File, Bmp)) throw EReadError("Невозможно прочитать рисунок подсказки: повреждён файл BMP");
  } else if (File.size() >= 8 && File.compare(1, 3, "PNG") == 0) {
    TPNGGraphic G;
    try {
      G.LoadFromString(File);
    } catch (const Exception& E) {
      // Decoder errors are turned into EReadError so that callers have one exception type to
      // handle for bad data.
      throw EReadError("Невозможно прочитать рисунок подсказки: " + E.Message());
    }
    Bmp = G.Bitmap;
    PremultiplyBitmap(Bmp);
  } else if (!File.empty()) {
    throw EReadError("Невозможно прочитать рисунок подсказки: это не BMP и не PNG");
  }
  // Decoding works on a local bitmap and the member is replaced only here, which is what keeps the
  // old picture after a failure. Empty data gets here too and clears the picture.
  FBitmap = std::move(Bmp);
}

// An empty picture gives an empty string, not a zero length prefix; LoadFromData reads that back
// as an empty picture.
std::string TkcHintPicture::SaveToData() const {
  if (Empty()) return {};
  std::string File = GlassEncodeBmp32(FBitmap);
  std::string Out;
  GlassPut32(Out, uint32_t(File.size()));
  return Out + File;
}

// Null clears the picture. Only pixels change here: insets are not reset and nobody is notified,
// so a change that needs both goes through TkcHintImage::SetImage.
void TkcHintPicture::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TkcHintPicture*>(Source)) {
    FBitmap = S->FBitmap;
    return;
  }
  if (!Source) {
    FBitmap = TkBitmap32();
    return;
  }
  TPersistent::Assign(Source);
}

void TkcHintPicture::DefineProperties(TFiler* Filer) {
  TPersistent::DefineProperties(Filer);
  // Reading takes everything from the current position to the end of the stream as one block. The
  // last argument keeps an empty picture from being written at all.
  Filer->DefineBinaryProperty(
      "Data",
      [this](TStream& S) {
        std::string D(size_t(S.Size() - S.Position()), '\0');
        if (!D.empty()) S.ReadBuffer(D.data(), int64_t(D.size()));
        LoadFromData(D);
      },
      [this](TStream& S) {
        std::string D = SaveToData();
        if (!D.empty()) S.WriteBuffer(D.data(), int64_t(D.size()));
      },
      !Empty());
}

// ---- template images ----
TkcHintImage::TkcHintImage(TkcHintTemplate* Owner)
    : FOwner(Owner),
      FImage(std::make_unique<TkcHintPicture>()),
      FClientMargins(std::make_unique<TkcBordersSizes>(this)),
      FBordersWidths(std::make_unique<TkcBordersSizes>(this)),
      FBorderDrawModes(std::make_unique<TkcBorderDrawModes>(this)) {}

TkcHintImage::~TkcHintImage() = default;

TPersistent* TkcHintImage::GetOwner() { return FOwner; }

// Null at any link of the chain, such as a template outside a component's collection, means there
// is nobody to tell. While the component loads, the callback stays silent because its properties
// are only partly set.
void TkcHintImage::NotifyChange() {
  TkGlassHints* H = FOwner ? FOwner->Hints() : nullptr;
  if (!H || H->ComponentState().Contains(csLoading) || !H->OnTemplateChange) return;
  H->OnTemplateChange(H);
}

// Writes the raw values, bypassing SetValue, so the caller can send one notification after all
// eight are in place. A 33 by 20 picture gets 16 at left and right and 9 at top and bottom; an
// empty one gets 0, as -1 / 2 truncates to 0.
void TkcHintImage::ResetInsets() {
  const int Wi = ImageWidth(), Hi = ImageHeight();
  for (TkcBordersSizes* B : {FBordersWidths.get(), FClientMargins.get()}) {
    B->FValues[1] = B->FValues[3] = (Wi - 1) / 2;
    B->FValues[0] = B->FValues[2] = (Hi - 1) / 2;
  }
}

void TkcHintImage::SetImage(TkcHintPicture* Value) {
  // the picture is kept as it comes: pictures are premultiplied once, when they are decoded, so
  // copying a template never darkens its edges a second time
  FImage->Assign(Value);
  // Insets are reset before the notification so that the callback never sees insets meant for the
  // previous picture. Insets set before this call are lost.
  ResetInsets();
  NotifyChange();
}

// Works on a copy, so the caller's bitmap keeps its straight alpha. Passing pixels that are
// already premultiplied would darken the translucent ones.
void TkcHintImage::SetStraightImage(const TkBitmap32& Straight) {
  TkBitmap32 P = Straight;
  PremultiplyBitmap(P);
  FImage->SetPremultiplied(P);
  ResetInsets();
  NotifyChange();
}

// The picture goes first: SetImage resets the target's insets, and the inset copies are clamped
// against the picture then in place. One copy can run the target's change callback 14 times: once
// for the picture, four for each set of insets and five for the draw modes.
void TkcHintImage::AssignTo(TPersistent* Dest) {
  auto* D = dynamic_cast<TkcHintImage*>(Dest);
  if (!D) return TPersistent::AssignTo(Dest);
  D->SetImage(FImage.get());
  D->FClientMargins->Assign(FClientMargins.get());
  D->FBorderDrawModes->Assign(FBorderDrawModes.get());
  D->FBordersWidths->Assign(FBordersWidths.get());
}

// ---- templates ----
TkcHintTemplate::TkcHintTemplate(TCollection* Collection) : TCollectionItem(Collection), FFont(std::make_unique<TFont>()) {
  for (auto& I : FImages) I = std::make_unique<TkcHintImage>(this);
  // A font has no path of its own to the component, so its changes are reported through the
  // default image. The images must therefore exist before this handler is set.
  FFont->OnChange = [this](TObject*) { ImageDefault()->NotifyChange(); };
}

// CurrentImage is cleared together with CurrentTemplate because the template owns its images,
// which are destroyed with it.
TkcHintTemplate::~TkcHintTemplate() {
  if (glass_detail::CurrentTemplate == this) {
    glass_detail::CurrentTemplate = nullptr;
    glass_detail::CurrentImage = nullptr;
  }
}

// Null when the template has no collection, as with the default one, or sits in a collection of
// another type.
TkGlassHints* TkcHintTemplate::Hints() const {
  auto* C = dynamic_cast<TkcHintTemplates*>(Collection());
  return C ? C->Hints() : nullptr;
}

void TkcHintTemplate::AssignTo(TPersistent* Dest) {
  auto* D = dynamic_cast<TkcHintTemplate*>(Dest);
  if (!D) return TCollectionItem::AssignTo(Dest);
  for (size_t i = 0; i < FImages.size(); ++i) D->FImages[i]->Assign(FImages[i].get());
  D->FFont->Assign(FFont.get());
  D->FName = FName;
}

// The component is kept in FHints under its own type as well, so that a template can reach it
// through its collection without a cast of the owner.
TkcHintTemplates::TkcHintTemplates(TkGlassHints* Owner)
    : TOwnedCollection(Owner, TCollection::ItemsOf<TkcHintTemplate>()), FHints(Owner) {
  PropName = "Templates";
}

void TkcHintTemplates::AssignTo(TPersistent* Dest) {
  auto* D = dynamic_cast<TkcHintTemplates*>(Dest);
  if (!D) return TOwnedCollection::AssignTo(Dest);
  D->Assign(this);
}

// ---- the component ----
TkGlassHints::TkGlassHints(TComponent* AOwner)
    : TComponent(AOwner), HintBitmap(glass_detail::NewBitmap(0, 0)), FTemplates(std::make_unique<TkcHintTemplates>(this)) {}

TkGlassHints::~TkGlassHints() {
  // The hook set in Loaded captures this component, so it has to be removed before anything is
  // torn down.
  if (Application && !GlassSkipsApplication(this)) {
    Application->OnShowHint = nullptr;
    Application->HintWindowClass = [](TComponent* Owner) { return new THintWindow(Owner); };
  }
  // With this state set, Apply takes its inactive branch even if FActive is still true, and so
  // puts the stock hint window class back.
  IncludeState(csDestroying);
  Apply();
  // Apply returns early for a component that leaves the application alone, so the shared pointer
  // is checked here again.
  if (glass_detail::ActiveHints == this) glass_detail::ActiveHints = nullptr;
  // The window goes first, while the templates and HintBitmap still exist. Clearing the pointer
  // afterwards leaves nothing stale for the steps that follow.
  delete OwnHintWindow;
  OwnHintWindow = nullptr;
  FreeHintFrame();
  FTemplates.reset();
  HintBitmap.reset();
}

// Clearing the pointer makes repeated calls harmless, since deleting null does nothing.
void TkGlassHints::FreeHintFrame() {
  delete HintFrame;
  HintFrame = nullptr;
}

// Application settings wait until the stored properties have been read, so that the loaded
// PauseHide is the one passed on. The OnShowHint hook is installed only here; SetActive switches
// just the window class.
void TkGlassHints::Loaded() {
  TComponent::Loaded();
  if (!GlassSkipsApplication(this) && Application) {
    Application->HintHidePause = FPauseHide;
    LastHintPos = TPoint(-1, -1);
    Application->HintPause = 300;
    Application->HintShortPause = 200;
    Application->OnShowHint = [this](std::string& S, bool& CanShow, THintInfo& Info) {
      ApplicationShowHint(S, CanShow, Info);
    };
  }
  if (SkinSection.empty()) SkinSection = "HINT";
  Apply();
}

// Decides the hint window class from FActive and the destroying state. ActiveHints is updated even
// when there is no Application object, so balloons shown by program code can still find their
// component.
void TkGlassHints::Apply() {
  if (GlassSkipsApplication(this)) return;
  THintWindowClass Class;
  if (FActive && !ComponentState().Contains(csDestroying)) {
    glass_detail::ActiveHints = this;
    Class = [](TComponent* Owner) -> THintWindow* { return new TkcPngHintWindow(Owner); };
  } else {
    glass_detail::ActiveHints = nullptr;
    Class = [](TComponent* Owner) { return new THintWindow(Owner); };
  }
  if (!Application) return;
  Application->HintWindowClass = Class;
  // a hint window made by the class before serves no longer: the next hint makes one of this class
  if (THintWindow* Old = Application->CurrentHintWindow()) {
    Application->CancelHint();
    delete Old;
  }
}

// The value is applied even if unchanged: setting true again makes this component the active one
// after another has taken over, and discards the application's current hint window.
void TkGlassHints::SetActive(bool V) {
  FActive = V;
  Apply();
}

void TkGlassHints::SetTemplates(TkcHintTemplates* V) { FTemplates->Assign(V); }

// Matching ignores case and the first match wins. Without a match TemplateIndex stays -1 while the
// name is still kept. Only templates present at the time are searched, so they must be filled in
// first.
void TkGlassHints::SetTemplateName(const std::string& V) {
  TemplateIndex = -1;
  FTemplateName = V;
  const std::string Wanted = AnsiUpperCase(V);
  for (int i = 0; i < FTemplates->Count(); ++i)
    if (AnsiUpperCase(FTemplates->Items(i)->Name()) == Wanted) {
      TemplateIndex = i;
      break;
    }
}

// The application hears only of a changed value; the initial one is passed on by Loaded.
void TkGlassHints::SetPauseHide(int V) {
  if (V != FPauseHide && !GlassSkipsApplication(this) && Application) Application->HintHidePause = V;
  FPauseHide = V;
}

void TkGlassHints::AssignTo(TPersistent* Dest) {
  auto* D = dynamic_cast<TkGlassHints*>(Dest);
  if (!D) return TComponent::AssignTo(Dest);
  D->FTemplates->Clear();
  D->FTemplates->Assign(FTemplates.get());
  // Set after the templates are copied, because the setter looks the name up in the target's own
  // list to find its index.
  D->SetTemplateName(FTemplateName);
  D->Animated = Animated;
  D->HintDirection = HintDirection;
  D->HTMLMode = HTMLMode;
  // The setter is used instead of a plain write so that the target's new pause also reaches the
  // application.
  D->SetPauseHide(FPauseHide);
  D->SkinSection = SkinSection;
  D->FUseSkinData = FUseSkinData;
}

// The switch is read from this component but the section name from the active one. The order of
// the tests matters: both pointers are checked before they are used. A section the skin lacks has
// a negative index and gives false.
bool TkGlassHints::UsesSkinSection() const {
  TkSkinManager* M = TkSkinManager::DefaultManager();
  return glass_detail::ActiveHints && M && FUseSkinData && !glass_detail::ActiveHints->SkinSection.empty() &&
         M->FindSectionIndex(glass_detail::ActiveHints->SkinSection) >= 0;
}

void TkGlassHints::ApplicationShowHint(std::string& HintStr, bool& CanShow, THintInfo& HintInfo) {
  // Stored before the handler runs so that it can already read the position, then stored again
  // below because it may move the hint through HintInfo.
  LastHintPos = HintInfo.HintPos;
  if (OnShowHint) {
    if (TkGlassHints* A = glass_detail::ActiveHints) {
      // The old frame is released before the handler runs, since the handler may put a new one
      // into HintFrame, which the component then owns.
      A->FreeHintFrame();
      A->HintShown = false;
    }
    OnShowHint(HintStr, CanShow, HintInfo, HintFrame);
  }
  LastHintInfo = HintInfo;
  LastHintPos = HintInfo.HintPos;
}

void TkGlassHints::ShowHintAt(TPoint Pos, const std::string& Text) {
  // Made on first use and reused by later calls until HideHint deletes it.
  if (!OwnHintWindow) OwnHintWindow = new TkcPngHintWindow(this);
  if (!OwnHintWindow) return;
  // A MaxWidth of 0 or less means no limit of its own, so the text may run as wide as the screen;
  // the default of 120 is used as it is.
  const int Width = MaxWidth < 1 ? glass_detail::ScreenWidth() : MaxWidth;
  // the point goes in before the size is worked out: the trial placement that picks the
  // balloon's picture must see where it will really stand
  OwnHintWindow->ExplicitPos = Pos;
  TRect R = OwnHintWindow->CalcHintRect(Width, Text, nullptr);
  std::string Shown = Text;
  if (OnShowHint) {
    bool CanShow = true;
    THintInfo Info;
    Info.HintControl = nullptr;
    Info.HintPos = Pos;
    TFrame* Frame = nullptr;
    OnShowHint(Shown, CanShow, Info, Frame);
    OwnHintWindow->ExplicitPos = Info.HintPos;
    // The handler may change the text or the point through its references. Either one calls for a
    // new measurement, as the point affects which picture is chosen; otherwise the first rectangle
    // stands.
    if (Shown != Text || Info.HintPos != Pos) R = OwnHintWindow->CalcHintRect(Width, Shown, nullptr);
  }
  OwnHintWindow->ActivateHint(R, Shown);
}

void TkGlassHints::HideHint() {
  if (!OwnHintWindow) return;
  TkcPngHintWindow* W = OwnHintWindow;
  // The member is cleared before the window is hidden and deleted, so a nested call made meanwhile
  // returns at once and cannot delete it twice.
  OwnHintWindow = nullptr;
  // hidden before it goes, as any hint window is, so that the next balloon counts as a first one
  if (W->HandleAllocated() && IsWindowVisible(W->Handle())) ShowWindow(W->Handle(), SW_HIDE);
  delete W;
}

// ---- layouts ----
void RegisterGlassHints() {
  static std::once_flag Once;
  // Repeated or simultaneous calls register the classes once. The enum comes first because the
  // draw mode properties use it.
  std::call_once(Once, [] {
    // The names are listed in the order of the enum's values and must stay in step with it.
    RegisterEnum<TkcBorderDrawMode>("TkcBorderDrawMode", {"dmRepeat", "dmStretch"});
    DefineClass<TkcBordersSizes, TPersistent>("TkcBordersSizes")
        .NoFactory()
        .Property("Top", &TkcBordersSizes::Top, &TkcBordersSizes::SetTop)
        .Default(0)
        .Property("Left", &TkcBordersSizes::Left, &TkcBordersSizes::SetLeft)
        .Default(0)
        .Property("Bottom", &TkcBordersSizes::Bottom, &TkcBordersSizes::SetBottom)
        .Default(0)
        .Property("Right", &TkcBordersSizes::Right, &TkcBordersSizes::SetRight)
        .Default(0);
    // The defaults repeat the initial values of FModes; if one changes, so must the other, or a
    // mode left out of a layout would come back different.
    DefineClass<TkcBorderDrawModes, TPersistent>("TkcBorderDrawModes")
        .NoFactory()
        .Property("Top", &TkcBorderDrawModes::Top, &TkcBorderDrawModes::SetTop)
        .Default(dmStretch)
        .Property("Left", &TkcBorderDrawModes::Left, &TkcBorderDrawModes::SetLeft)
        .Default(dmStretch)
        .Property("Bottom", &TkcBorderDrawModes::Bottom, &TkcBorderDrawModes::SetBottom)
        .Default(dmStretch)
        .Property("Right", &TkcBorderDrawModes::Right, &TkcBorderDrawModes::SetRight)
        .Default(dmStretch)
        .Property("Center", &TkcBorderDrawModes::Center, &TkcBorderDrawModes::SetCenter)
        .Default(dmStretch);
    // No properties are listed because the pixels travel through DefineProperties as "Data".
    DefineClass<TkcHintPicture, TPersistent>("TkcHintPicture").NoFactory();
    // The two sizes follow from the picture: their setters do nothing and they are not stored.
    // Image stands ahead of the insets, which are clamped against the picture present when they
    // are set.
    DefineClass<TkcHintImage, TPersistent>("TkcHintImage")
        .NoFactory()
        .Property("ImageHeight", &TkcHintImage::ImageHeight, &TkcHintImage::SetImageHeight)
        .Stored(false)
        .Property("ImageWidth", &TkcHintImage::ImageWidth, &TkcHintImage::SetImageWidth)
        .Stored(false)
        .ObjectProperty("Image", &TkcHintImage::Image, &TkcHintImage::SetImage)
        .ObjectProperty("ClientMargins", &TkcHintImage::ClientMargins, &TkcHintImage::SetClientMargins)
        .ObjectProperty("BorderDrawModes", &TkcHintImage::BorderDrawModes, &TkcHintImage::SetBorderDrawModes)
        .ObjectProperty("BordersWidths", &TkcHintImage::BordersWidths, &TkcHintImage::SetBordersWidths);
    DefineClass<TkcHintTemplate, TCollectionItem>("TkcHintTemplate")
        .ObjectProperty("ImageDefault", &TkcHintTemplate::ImageDefault, &TkcHintTemplate::SetImageDefault)
        .ObjectProperty("Img_LeftBottom", &TkcHintTemplate::Img_LeftBottom, &TkcHintTemplate::SetImg_LeftBottom)
        .ObjectProperty("Img_RightBottom", &TkcHintTemplate::Img_RightBottom, &TkcHintTemplate::SetImg_RightBottom)
        .ObjectProperty("Img_RightTop", &TkcHintTemplate::Img_RightTop, &TkcHintTemplate::SetImg_RightTop)
        .ObjectProperty("Font", &TkcHintTemplate::Font, &TkcHintTemplate::SetFont)
        .Property("Name", &TkcHintTemplate::Name, &TkcHintTemplate::SetName);
    DefineClass<TkcHintTemplates, TOwnedCollection>("TkcHintTemplates").NoFactory();
    // Defaults here must equal the member initialisers in the class, such as 120 for MaxWidth and
    // 5000 for the pause. Templates precedes TemplateName because setting the name searches the
    // templates already there.
    DefineClass<TkGlassHints, TComponent>("TkGlassHints")
        .Property("Active", &TkGlassHints::Active, &TkGlassHints::SetActive)
        .Default(true)
        .Event("OnShowHint", &TkGlassHints::OnShowHint, "TkcShowHintEvent")
        .Field("Animated", &TkGlassHints::Animated)
        .Default(true)
        .Field("MaxWidth", &TkGlassHints::MaxWidth)
        .Default(120)
        .ObjectProperty("Templates", &TkGlassHints::Templates, &TkGlassHints::SetTemplates)
        .Property("TemplateName", &TkGlassHints::TemplateName, &TkGlassHints::SetTemplateName)
        .Field("HTMLMode", &TkGlassHints::HTMLMode)
        .Default(false)
        .Property("PauseHide", &TkGlassHints::PauseHide, &TkGlassHints::SetPauseHide)
        .Default(5000)
        .Field("SkinSection", &TkGlassHints::SkinSection)
        .Default(std::string("HINT"))
        .Property("UseSkinData", &TkGlassHints::UseSkinData, &TkGlassHints::SetUseSkinData)
        .Default(false);
  });
}

}  // namespace skin
