#include "skin/controls/glass_hints.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "classlib/filer.h"
#include "classlib/streams.h"
#include "classlib/typinfo.h"
#include "platform/user/user.h"
#include "skin/controls/hint_markup.h"
#include "skin/core/animations.h"
#include "skin/core/skin_images.h"
#include "skin/core/skin_manager.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_png.h"
#include "skin/core/skin_regions.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_message.h"

namespace skin {

namespace {

TkGlassHints* GActiveGlassHints = nullptr;
TkcHintTemplate* GCurrentTemplate = nullptr;
TkcHintImage* GCurrentHintImage = nullptr;
bool GBorderSizeGuard = false;
// Shared by every balloon; the constant alpha moves while a balloon fades in.
BLENDFUNCTION GHintBlend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};

constexpr int kGlassFadeSteps = 18;
constexpr int kGlassFadePauseMs = 8;
constexpr int kGlassDontTouchTag = -98;
// Pixels at least this opaque belong to a balloon that is shown without a compositor.
constexpr uint32_t kGlassShapeAlpha = 128;

bool GlassSkipsApplication(const TComponent* C) {
  return C->ComponentState().Contains(csDesigning) || C->Tag == kGlassDontTouchTag;
}

// ---- 32-bit pictures between skin bitmaps, class-library bitmaps and files ----
void GlassToTBitmap(const TkBitmap32& Src, TBitmap& Dst) {
  Dst.SetPixelFormat(TPixelFormat::pf32bit);
  Dst.SetSize(Src.Width(), Src.Height());
  for (int y = 0; y < Src.Height(); ++y)
    std::memcpy(Dst.ScanLine(y), Src.ScanLine(y), size_t(Src.Width()) * 4);
}

TkBitmap32 GlassFromTBitmap(TBitmap& Src) {
  TkBitmap32 Out(Src.Width(), Src.Height());
  for (int y = 0; y < Src.Height(); ++y) std::memcpy(Out.ScanLine(y), Src.ScanLine(y), size_t(Src.Width()) * 4);
  return Out;
}

std::unique_ptr<TBitmap> GlassNewBitmap(int W, int H) {
  auto B = std::make_unique<TBitmap>();
  GlassToTBitmap(TkBitmap32(std::max(W, 0), std::max(H, 0), 0), *B);
  return B;
}

void GlassPut32(std::string& S, uint32_t V) {
  for (int i = 0; i < 4; ++i) S += char((V >> (8 * i)) & 0xFF);
}
void GlassPut16(std::string& S, uint16_t V) {
  S += char(V & 0xFF);
  S += char(V >> 8);
}
uint32_t GlassGet32(const std::string& S, size_t At) {
  uint32_t V = 0;
  for (int i = 3; i >= 0; --i) V = (V << 8) | uint8_t(S[At + size_t(i)]);
  return V;
}

// A bottom-up 32-bit bitmap file of Bmp, alpha kept.
std::string GlassEncodeBmp32(const TkBitmap32& Bmp) {
  const uint32_t Bytes = uint32_t(Bmp.Width()) * uint32_t(Bmp.Height()) * 4;
  std::string S;
  S += "BM";
  GlassPut32(S, 14 + 40 + Bytes);
  GlassPut32(S, 0);
  GlassPut32(S, 14 + 40);
  GlassPut32(S, 40);
  GlassPut32(S, uint32_t(Bmp.Width()));
  GlassPut32(S, uint32_t(Bmp.Height()));
  GlassPut16(S, 1);
  GlassPut16(S, 32);
  GlassPut32(S, 0);
  GlassPut32(S, Bytes);
  for (int i = 0; i < 4; ++i) GlassPut32(S, 0);
  for (int y = Bmp.Height() - 1; y >= 0; --y)
    for (int x = 0; x < Bmp.Width(); ++x) GlassPut32(S, Bmp.At(x, y));
  return S;
}

TkcHintImage* GlassImageOf(TkcHintTemplate* T, int Direction) {
  switch (Direction) {
    case 1: return T->Img_LeftBottom();
    case 2: return T->Img_RightTop();
    case 3: return T->Img_RightBottom();
    default: return T->ImageDefault();
  }
}

// R grown by the picture's client margins around the text, never smaller than the picture.
TRect GlassAroundText(const TRect& Text, const TkcHintImage* Img) {
  TRect R = Text;
  R.Right += Img->ClientMargins()->Left() + Img->ClientMargins()->Right();
  R.Bottom += Img->ClientMargins()->Top() + Img->ClientMargins()->Bottom();
  if (R.Width() < Img->ImageWidth()) R.Right = R.Left + Img->ImageWidth();
  if (R.Height() < Img->ImageHeight()) R.Bottom = R.Top + Img->ImageHeight();
  return R;
}

int GlassScreenWidth() { return Screen ? Screen->Width() : GetSystemMetrics(SM_CXSCREEN); }

std::unique_ptr<TkcHintTemplate> GDefaultTemplate;
std::function<std::string(const std::string&)> GHintResources;

}  // namespace

void SetHintResourceProvider(std::function<std::string(const std::string& Name)> Provider) {
  GHintResources = std::move(Provider);
  GDefaultTemplate.reset();
}

TkGlassHints* ActiveGlassHints() { return GActiveGlassHints; }
TkcHintTemplate* CurrentHintTemplate() { return GCurrentTemplate; }
TkcHintImage* CurrentHintImage() { return GCurrentHintImage; }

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
  const int Hi = FOwner ? FOwner->ImageHeight() : 0, Wi = FOwner ? FOwner->ImageWidth() : 0;
  int& Top = FValues[0];
  int& Left = FValues[1];
  int& Bottom = FValues[2];
  int& Right = FValues[3];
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
    GBorderSizeGuard = false;
    throw;
  }
  GBorderSizeGuard = false;
}

TPersistent* TkcBordersSizes::GetOwner() { return FOwner; }

void TkcBordersSizes::AssignTo(TPersistent* Dest) {
  auto* D = dynamic_cast<TkcBordersSizes*>(Dest);
  if (!D) return TPersistent::AssignTo(Dest);
  for (int i = 0; i < 4; ++i) D->SetValue(i, Value(i));
}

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
  if (File.size() >= 4 && GlassGet32(File, 0) == File.size() - 4) File.erase(0, 4);
  TkBitmap32 Bmp;
  if (File.size() >= 2 && File.compare(0, 2, "BM") == 0) {
    if (!DecodeBmp(File, Bmp)) throw EReadError("Невозможно прочитать рисунок подсказки: повреждён файл BMP");
  } else if (File.size() >= 8 && File.compare(1, 3, "PNG") == 0) {
    TPNGGraphic G;
    try {
      G.LoadFromString(File);
    } catch (const Exception& E) {
      throw EReadError("Невозможно прочитать рисунок подсказки: " + E.Message());
    }
    Bmp = G.Bitmap;
    PremultiplyBitmap(Bmp);
  } else if (!File.empty()) {
    throw EReadError("Невозможно прочитать рисунок подсказки: это не BMP и не PNG");
  }
  FBitmap = std::move(Bmp);
}

std::string TkcHintPicture::SaveToData() const {
  if (Empty()) return {};
  std::string File = GlassEncodeBmp32(FBitmap);
  std::string Out;
  GlassPut32(Out, uint32_t(File.size()));
  return Out + File;
}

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

void TkcHintImage::NotifyChange() {
  TkGlassHints* H = FOwner ? FOwner->Hints() : nullptr;
  if (!H || H->ComponentState().Contains(csLoading) || !H->OnTemplateChange) return;
  H->OnTemplateChange(H);
}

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
  ResetInsets();
  NotifyChange();
}

void TkcHintImage::SetStraightImage(const TkBitmap32& Straight) {
  TkBitmap32 P = Straight;
  PremultiplyBitmap(P);
  FImage->SetPremultiplied(P);
  ResetInsets();
  NotifyChange();
}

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
  FFont->OnChange = [this](TObject*) { ImageDefault()->NotifyChange(); };
}

TkcHintTemplate::~TkcHintTemplate() {
  if (GCurrentTemplate == this) {
    GCurrentTemplate = nullptr;
    GCurrentHintImage = nullptr;
  }
}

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
    : TComponent(AOwner), HintBitmap(GlassNewBitmap(0, 0)), FTemplates(std::make_unique<TkcHintTemplates>(this)) {}

TkGlassHints::~TkGlassHints() {
  if (Application && !GlassSkipsApplication(this)) {
    Application->OnShowHint = nullptr;
    Application->HintWindowClass = [](TComponent* Owner) { return new THintWindow(Owner); };
  }
  IncludeState(csDestroying);
  Apply();
  if (GActiveGlassHints == this) GActiveGlassHints = nullptr;
  delete OwnHintWindow;
  OwnHintWindow = nullptr;
  FreeHintFrame();
  FTemplates.reset();
  HintBitmap.reset();
}

void TkGlassHints::FreeHintFrame() {
  delete HintFrame;
  HintFrame = nullptr;
}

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

void TkGlassHints::Apply() {
  if (GlassSkipsApplication(this)) return;
  THintWindowClass Class;
  if (FActive && !ComponentState().Contains(csDestroying)) {
    GActiveGlassHints = this;
    Class = [](TComponent* Owner) -> THintWindow* { return new TkcPngHintWindow(Owner); };
  } else {
    GActiveGlassHints = nullptr;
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

void TkGlassHints::SetActive(bool V) {
  FActive = V;
  Apply();
}

void TkGlassHints::SetTemplates(TkcHintTemplates* V) { FTemplates->Assign(V); }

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

void TkGlassHints::SetPauseHide(int V) {
  if (V != FPauseHide && !GlassSkipsApplication(this) && Application) Application->HintHidePause = V;
  FPauseHide = V;
}

void TkGlassHints::AssignTo(TPersistent* Dest) {
  auto* D = dynamic_cast<TkGlassHints*>(Dest);
  if (!D) return TComponent::AssignTo(Dest);
  D->FTemplates->Clear();
  D->FTemplates->Assign(FTemplates.get());
  D->SetTemplateName(FTemplateName);
  D->Animated = Animated;
  D->HintDirection = HintDirection;
  D->HTMLMode = HTMLMode;
  D->SetPauseHide(FPauseHide);
  D->SkinSection = SkinSection;
  D->FUseSkinData = FUseSkinData;
}

bool TkGlassHints::UsesSkinSection() const {
  TkSkinManager* M = TkSkinManager::DefaultManager();
  return GActiveGlassHints && M && FUseSkinData && !GActiveGlassHints->SkinSection.empty() &&
         M->FindSectionIndex(GActiveGlassHints->SkinSection) >= 0;
}

void TkGlassHints::ApplicationShowHint(std::string& HintStr, bool& CanShow, THintInfo& HintInfo) {
  LastHintPos = HintInfo.HintPos;
  if (OnShowHint) {
    if (TkGlassHints* A = GActiveGlassHints) {
      A->FreeHintFrame();
      A->HintShown = false;
    }
    OnShowHint(HintStr, CanShow, HintInfo, HintFrame);
  }
  LastHintInfo = HintInfo;
  LastHintPos = HintInfo.HintPos;
}

void TkGlassHints::ShowHintAt(TPoint Pos, const std::string& Text) {
  if (!OwnHintWindow) OwnHintWindow = new TkcPngHintWindow(this);
  if (!OwnHintWindow) return;
  const int Width = MaxWidth < 1 ? GlassScreenWidth() : MaxWidth;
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
    if (Shown != Text || Info.HintPos != Pos) R = OwnHintWindow->CalcHintRect(Width, Shown, nullptr);
  }
  OwnHintWindow->ActivateHint(R, Shown);
}

void TkGlassHints::HideHint() {
  if (!OwnHintWindow) return;
  TkcPngHintWindow* W = OwnHintWindow;
  OwnHintWindow = nullptr;
  // hidden before it goes, as any hint window is, so that the next balloon counts as a first one
  if (W->HandleAllocated() && IsWindowVisible(W->Handle())) ShowWindow(W->Handle(), SW_HIDE);
  delete W;
}

// ---- placement ----
int FitToMonitor(TRect& R, TPoint P, int D, bool SkinMode) {
  const int H = R.Height(), W = R.Width();
  bool Down = D != 1 && D != 3, Right = D != 2 && D != 3;
  if (D == 1 || D == 3) R = TRect(R.Left, R.Top - H, R.Right, R.Bottom - H);
  if (D == 2 || D == 3) R = TRect(R.Left - W, R.Top, R.Right - W, R.Bottom);
  HMONITOR Mon = MonitorFromPoint(POINT{R.Left, R.Top}, MONITOR_DEFAULTTONEAREST);
  MONITORINFO Info;
  if (!Mon || !GetMonitorInfoA(Mon, &Info)) return 0;
  const RECT& M = Info.rcMonitor;
  bool Moved = false;
  if (R.Top + H > M.bottom) {
    R.Top = SkinMode ? M.bottom - H : P.Y - H;
    Down = false;
    Moved = true;
  }
  if (R.Top < M.top) {
    R.Top = M.top;
    Down = true;
    Moved = true;
  }
  if (R.Left + W > M.right) {
    if (SkinMode) {
      R.Left = M.right - W;
    } else {
      R.Left = P.X - W;
      R.Top = P.Y - 16;
    }
    Right = false;
    Moved = true;
  }
  if (R.Left < M.left) {
    R.Left = M.left;
    Right = true;
    Moved = true;
  }
  R.Right = R.Left + W;
  R.Bottom = R.Top + H;
  if (!Moved) return 0;
  return Down ? (Right ? 0 : 2) : (Right ? 1 : 3);
}

TRect HintMaskMargins(int MaskIndex) {
  TkSkinManager* M = TkSkinManager::DefaultManager();
  if (!M || !M->IsMaskIndexValid(MaskIndex)) return TRect();
  const TkMaskData& Mask = M->ma()[size_t(MaskIndex)];
  // a mask that claims no frames is read as one frame rather than divided by zero
  const int Frames = std::max<int>(1, Mask.FrameCount);
  const int Rows = std::max<int>(1, Mask.MaskRows + 1);
  const int SW = Mask.SourceRect.Width(), SH = Mask.SourceRect.Height();
  return TRect(Mask.ML > 0 ? Mask.ML : SW / (3 * Frames), Mask.MT > 0 ? Mask.MT : SH / (3 * Rows),
               Mask.MR > 0 ? Mask.MR : SW / (3 * Frames), Mask.MB > 0 ? Mask.MB : SH / (3 * Rows));
}

// ---- hint windows ----
TkcCustomHintWindow::TkcCustomHintWindow(TComponent* AOwner) : THintWindow(AOwner) {
  GHintBlend = BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
}

TkcCustomHintWindow::~TkcCustomHintWindow() = default;

void TkcCustomHintWindow::CreateParams(TCreateParams& Params) {
  THintWindow::CreateParams(Params);
  Params.Style &= ~DWORD(WS_BORDER);
}

void TkcCustomHintWindow::GetHintPos(TPoint& P) {
  if (GActiveGlassHints && GActiveGlassHints->LastHintPos.X != -1) {
    P = GActiveGlassHints->LastHintPos;
    return;
  }
  POINT C{0, 0};
  GetCursorPos(&C);
  P = TPoint(C.x, C.y);
}

TRect TkcCustomHintWindow::SkinMargins() const { return HintMaskMargins(BorderMaskIndex); }

TRect TkcCustomHintWindow::CalcHintRect(int, const std::string& AHint, void*) {
  TkGlassHints* A = GActiveGlassHints;
  if (!A) return TRect();
  const bool SkinMode = A->UsesSkinSection();
  TkSkinManager* M = TkSkinManager::DefaultManager();
  if (SkinMode && M) {
    SectionIndex = M->FindSectionIndex(A->SkinSection);
    BorderMaskIndex = M->FindMaskExact(A->SkinSection, "BORDERSMASK");
    TextureIndex = M->FindTextureInherited(SectionIndex, A->SkinSection, "PATTERN");
  }
  if (A->HintFrame) return TRect(0, 0, A->HintFrame->Width(), A->HintFrame->Height());
  TRect R(0, 0, A->MaxWidth < 1 ? GlassScreenWidth() : A->MaxWidth, 0);
  TCanvas* C = A->HintBitmap->Canvas();
  if (SkinMode && Screen) C->Font()->Assign(Screen->HintFont());
  if (A->HTMLMode) {
    TkHtml Html;
    Html.Init(A->HintBitmap.get(), AHint, R);
    Html.Render(R);
  } else {
    UINT Flags = DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_VCENTER | DT_NOPREFIX;
    C->TextRectEx(R, AHint, Flags);
  }
  if (SkinMode) {
    const TRect Mm = SkinMargins();
    R.Right += Mm.Left + Mm.Right + 8;
    R.Bottom += Mm.Top + Mm.Bottom + 8;
  }
  return R;
}

TRect TkcPngHintWindow::CalcHintRect(int MaxWidth, const std::string& AHint, void* AData) {
  TkGlassHints* A = GActiveGlassHints;
  if (!A) return TRect();
  const bool SkinMode = A->UsesSkinSection();
  if (!SkinMode) {
    TkcHintTemplates* T = A->Templates();
    GCurrentTemplate = A->TemplateIndex >= 0 && A->TemplateIndex < T->Count() ? T->Items(A->TemplateIndex)
                                                                               : DefaultHintTemplate();
    A->HintBitmap->Canvas()->Font()->Assign(GCurrentTemplate->Font());
  }
  const TRect Text = TkcCustomHintWindow::CalcHintRect(MaxWidth, AHint, AData);
  if (SkinMode) return Text;
  GCurrentHintImage = GCurrentTemplate->ImageDefault();
  TRect R = GlassAroundText(Text, GCurrentHintImage);
  TPoint P = ExplicitPos;
  if (P.X == 0 || P.Y == 0) GetHintPos(P);
  TRect Trial(P.X, P.Y, P.X + R.Width(), P.Y + R.Height());
  const int Dir = FitToMonitor(Trial, P, A->HintDirection, false);
  Direction = uint8_t(Dir);
  TkcHintImage* Alt = GlassImageOf(GCurrentTemplate, Dir);
  if (Alt != GCurrentHintImage && !Alt->Image()->Empty()) {
    GCurrentHintImage = Alt;
    R = GlassAroundText(Text, Alt);
  }
  return R;
}

void TkcCustomHintWindow::ActivateHint(TRect Rect, const std::string& AHint) {
  TkGlassHints* A = GActiveGlassHints;
  if (!A) return;
  const bool SkinMode = A->UsesSkinSection();
  SetCaption(AHint);
  TPoint P = ExplicitPos;
  if (P.X == 0 || P.Y == 0) GetHintPos(P);
  const int W = Rect.Width(), H = Rect.Height();
  Rect = TRect(P.X, P.Y, P.X + W, P.Y + H);
  Direction = uint8_t(FitToMonitor(Rect, P, A->HintDirection, SkinMode));
  if (!SkinMode && (Direction == 1 || Direction == 3)) Rect = TRect(Rect.Left, Rect.Top - 16, Rect.Right, Rect.Bottom - 16);
  Rect = TRect(Rect.Left, Rect.Top, Rect.Left + W, Rect.Top + H);
  A->HintBitmap->SetSize(W, H);
  HandleNeeded();
  SetWindowPos(Handle(), HWND_TOPMOST, Rect.Left, Rect.Top, W, H, SWP_NOACTIVATE);
  FLeft = Rect.Left;
  FTop = Rect.Top;
  FWidth = W;
  FHeight = H;
  ShowLayered(W, H);
  FVisible = true;
  A->LastHintPos.X = -1;
}

void TkcCustomHintWindow::ShowLayered(int W, int H) {
  TkGlassHints* A = GActiveGlassHints;
  if (W == 0) W = Width();
  if (H == 0) H = Height();
  PrepareLayeredImage(W, H);
  if (!LayeredBitmap) return;
  FadeSteps.clear();
  if (!LayeredWindowsAvailable()) {
    ShowShaped(W, H);
  } else {
    FShownLayered = true;
    FOpaque.reset();
    SetWindowRgn(Handle(), nullptr, FALSE);
    SetWindowLongA(Handle(), GWL_EXSTYLE, GetWindowLongA(Handle(), GWL_EXSTYLE) | WS_EX_LAYERED);
    SIZE Size{W, H};
    POINT Src{0, 0};
    HDC Dc = LayeredBitmap->Canvas()->Handle();
    auto update = [&] { UpdateLayeredWindow(Handle(), nullptr, nullptr, &Size, Dc, &Src, 0x1FFFFFFF, &GHintBlend, ULW_ALPHA); };
    if (Animated() && A && !A->HintShown) {
      int T = 0;
      if (A->UsesSkinSection()) {
        TkSkinManager* M = TkSkinManager::DefaultManager();
        if (M && M->IsSectionIndexValid(SectionIndex)) T = M->gd()[size_t(SectionIndex)].Transparency;
        if (T == 100) T = 0;
      }
      T = std::clamp(T, 0, 100);
      const int Target = int(std::nearbyint((100 - T) * 2.55));
      const double Step = double(Target) / kGlassFadeSteps;
      if (!ComponentState().Contains(csDestroying)) {
        GHintBlend.SourceConstantAlpha = 0;
        update();
        ShowWindow(Handle(), SW_SHOWNOACTIVATE);
        RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_NOERASE);
        double Alpha = 0;
        for (int i = 0; i < kGlassFadeSteps; ++i) {
          Alpha += Step;
          GHintBlend.SourceConstantAlpha = BYTE(std::nearbyint(Alpha));
          if (ComponentState().Contains(csDestroying)) break;
          update();
          FadeSteps.push_back(GHintBlend.SourceConstantAlpha);
          AnimationSleep(kGlassFadePauseMs);
        }
      }
    } else {
      GHintBlend.SourceConstantAlpha = 255;
      update();
      ShowWindow(Handle(), SW_SHOWNOACTIVATE);
      update();  // the display takes the picture of a window that is already shown
    }
  }
  if (A) A->HintShown = true;
  LayeredBitmap.reset();
}

bool TkcCustomHintWindow::Animated() const { return GActiveGlassHints && GActiveGlassHints->Animated; }

// Without a compositor: an ordinary window showing the picture over a neutral colour, cut to the
// picture's opaque part by a window region.
void TkcCustomHintWindow::ShowShaped(int W, int H) {
  FShownLayered = false;
  if (GetWindowLongA(Handle(), GWL_EXSTYLE) & WS_EX_LAYERED)
    SetWindowLongA(Handle(), GWL_EXSTYLE, GetWindowLongA(Handle(), GWL_EXSTYLE) & ~LONG(WS_EX_LAYERED));
  TkBitmap32 Pic = GlassFromTBitmap(*LayeredBitmap);
  TkBitmap32 Cut(W, H, 0);
  const DWORD Face = GetSysColor(COLOR_BTNFACE);
  const uint32_t Br = GetRValue(Face), Bg = GetGValue(Face), Bb = GetBValue(Face);
  for (int y = 0; y < H && y < Pic.Height(); ++y)
    for (int x = 0; x < W && x < Pic.Width(); ++x) {
      uint32_t& P = Pic.At(x, y);
      const uint32_t A = P >> 24, Ia = 255 - A;
      if (A < kGlassShapeAlpha) Cut.At(x, y) = 0x00FFFFFF;
      const uint32_t R = std::min<uint32_t>(255, ((P >> 16) & 0xFF) + (Br * Ia + 127) / 255);
      const uint32_t G = std::min<uint32_t>(255, ((P >> 8) & 0xFF) + (Bg * Ia + 127) / 255);
      const uint32_t B = std::min<uint32_t>(255, (P & 0xFF) + (Bb * Ia + 127) / 255);
      P = 0xFF000000u | (R << 16) | (G << 8) | B;
    }
  FOpaque = std::make_unique<TBitmap>();
  GlassToTBitmap(Pic, *FOpaque);
  WindowRegion = MakeBitmapRegion(Cut, 0x00FFFFFF);
  SetWindowRgn(Handle(), WindowRegion, TRUE);  // the window owns the region now
  ShowWindow(Handle(), SW_SHOWNOACTIVATE);
  InvalidateRect(Handle(), nullptr, FALSE);
  UpdateWindow(Handle());
}

void TkcCustomHintWindow::Paint() {
  if (FOpaque) Canvas()->Draw(0, 0, FOpaque.get());
}

void TkcCustomHintWindow::UpdateRegion() {
  MaskBitmap = MakeMaskBitmap();
  if (!MaskBitmap || !GActiveGlassHints || !GActiveGlassHints->UsesSkinSection()) return;
  WindowRegion = MakeBitmapRegion(GlassFromTBitmap(*MaskBitmap), 0x00FFFFFF);
  SetWindowRgn(Handle(), WindowRegion, TRUE);
}

std::unique_ptr<TBitmap> TkcCustomHintWindow::MakeMaskBitmap() {
  TkGlassHints* A = GActiveGlassHints;
  if (!A) return nullptr;
  const int W = A->HintBitmap->Width(), H = A->HintBitmap->Height();
  constexpr uint32_t Placeholder = 0x00FE00FF;
  TkBitmap32 Bmp(W, H, Placeholder);
  TkcCacheInfo Bg;
  Bg.FillColor = PixelToColor(Placeholder);
  Bg.Ready = true;
  PaintSectionWithBorder(SectionIndex, BorderMaskIndex, TextureIndex, -1, A->SkinSection, Bg, 0, TRect(0, 0, W, H),
                         TPoint(0, 0), Bmp, nullptr);
  for (uint32_t& P : Bmp.Pixels()) P = (P & 0xFFFFFF) == Placeholder ? 0x00FFFFFFu : 0u;
  auto Out = std::make_unique<TBitmap>();
  GlassToTBitmap(Bmp, *Out);
  return Out;
}

std::unique_ptr<TBitmap> TkcCustomHintWindow::MakeBackgroundBitmap() {
  TkGlassHints* A = GActiveGlassHints;
  if (!A) return nullptr;
  const int W = A->HintBitmap->Width(), H = A->HintBitmap->Height();
  TkSkinManager* M = TkSkinManager::DefaultManager();
  const bool Clear = M && M->IsSectionIndexValid(SectionIndex) && M->gd()[size_t(SectionIndex)].Transparency == 100 &&
                     M->IsMaskIndexValid(BorderMaskIndex);
  TkBitmap32 Bmp(W, H, 0);
  if (Clear) {
    PaintSectionArgb(SectionIndex, 0, TRect(0, 0, W, H), Bmp, M);
  } else {
    TkcCacheInfo Bg;
    Bg.FillColor = M && M->IsSectionIndexValid(SectionIndex) ? TColor(M->gd()[size_t(SectionIndex)].Color) : clInfoBk;
    Bg.Ready = true;
    PaintSectionWithBorder(SectionIndex, BorderMaskIndex, TextureIndex, -1, A->SkinSection, Bg, 0, TRect(0, 0, W, H),
                           TPoint(0, 0), Bmp, M);
  }
  auto Out = std::make_unique<TBitmap>();
  GlassToTBitmap(Bmp, *Out);
  PaintContent(Out.get());
  if (Clear) {
    // the text area is opaque whatever the picture says
    const TRect Mm = SkinMargins();
    TkBitmap32 Done = GlassFromTBitmap(*Out);
    SetArgbRectAlpha(Done, TRect(Mm.Left - 1, Mm.Top - 1, W - Mm.Right + 1, H - Mm.Bottom + 1), 255, false);
    GlassToTBitmap(Done, *Out);
  }
  return Out;
}

void TkcCustomHintWindow::GetContentRect(TRect& R) {
  R = TRect(0, 0, Width(), Height());
  if (GActiveGlassHints && GActiveGlassHints->HintFrame && !GActiveGlassHints->UsesSkinSection() && GCurrentHintImage) {
    const TkcBordersSizes* Cm = GCurrentHintImage->ClientMargins();
    R = TRect(R.Left + Cm->Left(), R.Top + Cm->Top(), R.Right - Cm->Right(), R.Bottom - Cm->Bottom());
  }
}

// The frame's controls drawn over the balloon where the frame stands (the frame's own background
// stays the balloon's); the frame lives in the balloon window from now on.
void TkcCustomHintWindow::PaintFrameInto(TFrame* Frame, TBitmap* Bitmap, const TRect& R) {
  Frame->SetVisible(false);
  Frame->SetBounds(R.Left, R.Top, Frame->Width(), Frame->Height());
  Frame->SetParentWindow(Handle());
  const int Fw = std::min(Frame->Width(), Bitmap->Width() - R.Left), Fh = std::min(Frame->Height(), Bitmap->Height() - R.Top);
  if (Fw <= 0 || Fh <= 0) return;
  const TkBitmap32 Whole = GlassFromTBitmap(*Bitmap);
  TkBitmap32 Under(Fw, Fh);
  CopyRect(Under, 0, 0, Whole, TRect(R.Left, R.Top, R.Left + Fw, R.Top + Fh));
  TBitmap Tmp;
  GlassToTBitmap(Under, Tmp);
  Frame->SetVisible(true);
  HDC Dc = Tmp.Canvas()->Handle();
  for (int i = 0; i < Frame->ControlCount(); ++i) {
    TControl* C = Frame->Controls(i);
    if (!C->Visible()) continue;
    if (auto* W = dynamic_cast<TWinControl*>(C)) {
      W->PaintTo(Dc, C->Left(), C->Top());
      continue;
    }
    const int Saved = SaveDC(Dc);
    OffsetViewportOrgEx(Dc, C->Left(), C->Top(), nullptr);
    IntersectClipRect(Dc, 0, 0, C->Width(), C->Height());
    C->Perform(WM_PAINT, WPARAM(Dc), 0);
    RestoreDC(Dc, Saved);
  }
  TkBitmap32 Done = Whole;
  CopyRect(Done, R.Left, R.Top, GlassFromTBitmap(Tmp), TRect(0, 0, Fw, Fh));
  GlassToTBitmap(Done, *Bitmap);
}

void TkcCustomHintWindow::PaintContent(TBitmap* Bitmap) {
  TkGlassHints* A = GActiveGlassHints;
  if (!A || !Bitmap) return;
  TRect R;
  GetContentRect(R);
  if (A->HintFrame) {
    PaintFrameInto(A->HintFrame, Bitmap, R);
    return;
  }
  const bool SkinMode = A->UsesSkinSection();
  TkSkinManager* M = TkSkinManager::DefaultManager();
  if (SkinMode) {
    const TRect Mm = SkinMargins();
    R = TRect(R.Left + Mm.Left + 4, R.Top + Mm.Top + 4, R.Right - Mm.Right - 4, R.Bottom - Mm.Bottom - 4);
  } else if (GCurrentHintImage) {
    const TkcBordersSizes* Cm = GCurrentHintImage->ClientMargins();
    R = TRect(R.Left + Cm->Left(), R.Top + Cm->Top(), R.Right - Cm->Right(), R.Bottom - Cm->Bottom());
  }
  TCanvas* C = Bitmap->Canvas();
  C->Brush()->SetStyle(TBrushStyle::bsClear);
  C->Pen()->SetStyle(TPenStyle::psSolid);
  if (SkinMode && Screen) C->Font()->Assign(Screen->HintFont());
  if (A->HTMLMode) {
    if (SkinMode && M && M->IsSectionIndexValid(SectionIndex))
      C->Font()->SetColor(TColor(M->gd()[size_t(SectionIndex)].FontColor[0]));
    TkHtml Html;
    Html.Init(Bitmap, Caption(), R);
    TRect Out;
    Html.Render(Out);
  } else if (SkinMode) {
    TkBitmap32 Bmp = GlassFromTBitmap(*Bitmap);
    TkTextFont F;
    F.Face = C->Font()->Name();
    F.Height = C->Font()->Height();
    F.Bold = C->Font()->Style().Contains(fsBold);
    F.Underline = C->Font()->Style().Contains(fsUnderline);
    DrawSectionText(Bmp, Caption(), true, R, DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS, SectionIndex, 0, M, clInfoText, F);
    GlassToTBitmap(Bmp, *Bitmap);
  } else {
    C->TextRectEx(R, Caption(), DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  }
}

void TkcCustomHintWindow::PrepareLayeredImage(int W, int H) {
  GHintBlend.SourceConstantAlpha = 255;
  LayeredBitmap = GlassNewBitmap(W, H);
  UpdateRegion();
  BackgroundBitmap = MakeBackgroundBitmap();
  if (!BackgroundBitmap) return;
  TkSkinManager* M = TkSkinManager::DefaultManager();
  const bool Clear = M && M->IsSectionIndexValid(SectionIndex) && M->gd()[size_t(SectionIndex)].Transparency == 100 &&
                     M->IsMaskIndexValid(BorderMaskIndex);
  TkBitmap32 Bg = GlassFromTBitmap(*BackgroundBitmap);
  if (!Clear) {
    TkBitmap32 Mask = MaskBitmap ? GlassFromTBitmap(*MaskBitmap) : TkBitmap32(W, H, 0);
    for (int y = 0; y < Bg.Height(); ++y)
      for (int x = 0; x < Bg.Width(); ++x) {
        const bool Out = Mask.Contains(x, y) && ((Mask.At(x, y) >> 16) & 0xFF) == 255;
        Bg.At(x, y) = Out ? 0u : (Bg.At(x, y) | 0xFF000000u);
      }
  }
  GlassToTBitmap(Bg, *LayeredBitmap);
  BackgroundBitmap.reset();
}

void TkcPngHintWindow::PrepareLayeredImage(int W, int H) {
  TkGlassHints* A = GActiveGlassHints;
  if (A && A->UsesSkinSection()) return TkcCustomHintWindow::PrepareLayeredImage(W, H);
  SetWindowRgn(Handle(), nullptr, FALSE);
  WindowRegion = nullptr;
  TkBitmap32 Pic(W, H, 0);
  if (!GCurrentHintImage || GCurrentHintImage->Image()->Empty()) {
    // a template without a picture still shows its text on an opaque hint-coloured box
    FillArgbRect(Pic, TRect(0, 0, W, H), TColor(GetSysColor(COLOR_INFOBK)), 255);
  } else if (GCurrentTemplate) {
    const TkcHintImage* I = GCurrentHintImage;
    const TkBitmap32& Src = I->Image()->Bitmap();
    const TkcBordersSizes* B = I->BordersWidths();
    const TRect Cut(B->Left(), B->Top(), B->Right(), B->Bottom());
    auto mode = [I](int Index) { return I->BorderDrawModes()->Mode(Index) == dmStretch ? 1 : 0; };
    CopyNineSliceBitmap(Pic, Src, TRect(0, 0, W, H), TRect(0, 0, Src.Width(), Src.Height()), Cut, Cut,
                        TRect(mode(1), mode(0), mode(3), mode(2)), mode(4), true);
  }
  GHintBlend.SourceConstantAlpha = 255;
  LayeredBitmap = std::make_unique<TBitmap>();
  GlassToTBitmap(Pic, *LayeredBitmap);
  if (GCurrentTemplate) LayeredBitmap->Canvas()->Font()->Assign(GCurrentTemplate->Font());
  PaintContent(LayeredBitmap.get());
  // text drawing must not change how transparent the picture is
  TkBitmap32 Drawn = GlassFromTBitmap(*LayeredBitmap);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) Drawn.At(x, y) = (Drawn.At(x, y) & 0x00FFFFFFu) | (Pic.At(x, y) & 0xFF000000u);
  GlassToTBitmap(Drawn, *LayeredBitmap);
}

void TkcCustomHintWindow::WndProc(TMessage& Message) {
  if (Message.Msg == SuiteMessage) {
    const uint32_t Cmd = uint32_t(Message.WParam) >> 16;
    if (Cmd == scAskBgNotPlain) {
      Message.Result = 1;
      return;
    }
    if (Cmd == scAskBgInfo && Message.LParam) {
      auto* Info = reinterpret_cast<TkcBackgroundInfo*>(Message.LParam);
      Info->X = Info->Y = 0;
      if (BackgroundBitmap) {
        FBackgroundCopy = GlassFromTBitmap(*BackgroundBitmap);
        Info->Bmp = &FBackgroundCopy;
        Info->Kind = 2;
      } else {
        Info->Bmp = nullptr;
        Info->Kind = 1;
        Info->Color = Color();
      }
      return;
    }
  }
  switch (Message.Msg) {
    case WM_ERASEBKGND:
      Message.Result = 1;
      return;
    case WM_NCPAINT:
      if (GActiveGlassHints && GActiveGlassHints->UsesSkinSection()) UpdateRegion();
      Message.Result = 1;
      return;
    default: break;
  }
  THintWindow::WndProc(Message);
  if (Message.Msg == WM_SHOWWINDOW && Message.WParam == 0) {
    TkGlassHints* A = GActiveGlassHints;
    if (A && A->HintShown) {
      A->FreeHintFrame();
      A->HintShown = false;
    }
  }
}

// ---- layouts ----
void RegisterGlassHints() {
  static std::once_flag Once;
  std::call_once(Once, [] {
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
    DefineClass<TkcHintPicture, TPersistent>("TkcHintPicture").NoFactory();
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
