/*
 * Keeps which images a combo edit's button shows and passes their effect on to that button. The
 * image setters store a value and then call UpdateButton, which measures the list in use and gives
 * the embedded button its width and frame count. Blend and Grayed are not stored here: they go
 * straight to Button once it is ready. When the list set here cannot supply ImageIndex, the
 * measuring falls back to one shared built-in list, made from PNG data compiled into the program.
 */
#include "skin/controls/glyph_mode.h"

#include <mutex>

#include "classlib/typinfo.h"
#include "skin/controls/control_frame.h"
#include "skin/controls/num_edit.h"
#include "skin/controls/speed_button.h"

namespace skin {

namespace {
// The strips drawn by tools/editglyphgen (EditGlyphPngSF ... EditGlyphPngSC).
#include "skin/controls/edit_glyphs_png.inc"

struct TEditGlyphEntry {
  const char* Name;
  const unsigned char* Png;
  size_t Size;
};

// The order must match TkDefaultEditGlyph: DefaultEditGlyphs adds the images in this order, and
// the enum values are positions in that list.
constexpr TEditGlyphEntry EditGlyphEntries[] = {
    {"SF", EditGlyphPngSF, sizeof EditGlyphPngSF}, {"SR", EditGlyphPngSR, sizeof EditGlyphPngSR},
    {"SD", EditGlyphPngSD, sizeof EditGlyphPngSD}, {"SE", EditGlyphPngSE, sizeof EditGlyphPngSE},
    {"SC", EditGlyphPngSC, sizeof EditGlyphPngSC},
};

TkCustomComboEdit* GlyphModeComboEdit(TWinControl* Edit) { return dynamic_cast<TkCustomComboEdit*>(Edit); }
}  // namespace

std::string DefaultEditGlyphPng(const std::string& Name) {
  // The string is built with an explicit length, because PNG data contains zero bytes that would
  // end a plain C string.
  for (const TEditGlyphEntry& e : EditGlyphEntries)
    if (Name == e.Name) return std::string(reinterpret_cast<const char*>(e.Png), e.Size);
  return {};
}

TkGlassImageList* DefaultEditGlyphs() {
  // Reachable until the program ends: the list lives as long as any combo edit may paint.
  static TkGlassImageList* list = [] {
    auto* l = new TkGlassImageList(nullptr);
    l->SetWidth(48);
    l->SetHeight(16);
    for (const TEditGlyphEntry& e : EditGlyphEntries) {
      TkImgListItem* item = l->Items()->AddItem();
      item->SetImageFormat(ifPNG);
      item->PixelFormat = TPixelFormat::pf32bit;
      item->SetImgData(std::string(reinterpret_cast<const char*>(e.Png), e.Size));
    }
    // Runs after the loop, so that the strips are all in Items when the standard list is made from
    // them.
    l->GenerateStdList();
    return l;
  }();
  return list;
}

TkGlyphMode::TkGlyphMode(TWinControl* OwnerEdit) : FOwnerEdit(OwnerEdit) { RegisterGlyphModeClass(); }

void TkGlyphMode::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TkGlyphMode*>(Source);
  if (!s) {
    TPersistent::Assign(Source);
    return;
  }
  // The setters are used rather than the fields, so that a changed list moves its free
  // notification and the button is measured again. Blend and Grayed reach only a ready button, and
  // a source whose button is not ready gives 0 and false.
  SetImages(s->Images());
  SetImageIndex(s->ImageIndex());
  SetImageIndexHot(s->ImageIndexHot());
  SetImageIndexPressed(s->ImageIndexPressed());
  SetBlend(s->Blend());
  SetGrayed(s->Grayed());
}

bool TkGlyphMode::ButtonReady() const { return Button && !ControlLoading(Button) && !ControlDestroying(Button); }

int TkGlyphMode::Blend() const { return ButtonReady() ? Button->Blend() : 0; }

void TkGlyphMode::SetBlend(int V) {
  if (ButtonReady()) Button->SetBlend(V);
}

bool TkGlyphMode::Grayed() const { return ButtonReady() && Button->Grayed(); }

void TkGlyphMode::SetGrayed(bool V) {
  if (ButtonReady()) Button->SetGrayed(V);
}

std::string TkGlyphMode::Hint() const {
  if (TkCustomComboEdit* e = GlyphModeComboEdit(FOwnerEdit); e && e->EmbeddedButton()) return e->EmbeddedButton()->Hint();
  return FOwnerEdit ? FOwnerEdit->Hint() : std::string();
}

void TkGlyphMode::SetHint(const std::string& V) {
  if (TkCustomComboEdit* e = GlyphModeComboEdit(FOwnerEdit); e && e->EmbeddedButton()) e->EmbeddedButton()->SetHint(V);
}

void TkGlyphMode::SetImages(TCustomImageList* V) {
  if (V == FImages) return;
  // The old list must forget the owner edit before the pointer is replaced; afterwards nothing
  // here could reach it. The list is borrowed, not owned.
  if (FImages && FOwnerEdit) FImages->RemoveFreeNotification(FOwnerEdit);
  FImages = V;
  // the owner edit hears of the list's end and drops it here
  if (FImages && FOwnerEdit) FImages->FreeNotification(FOwnerEdit);
  UpdateButton();
}

void TkGlyphMode::SetImageIndex(int V) {
  if (V == FImageIndex) return;
  // Stored without a range check: OwnImagesUsable tests it against the list at each use, so index
  // and list may be set in either order.
  FImageIndex = V;
  UpdateButton();
}

void TkGlyphMode::SetImageIndexHot(int V) {
  if (V == FImageIndexHot) return;
  FImageIndexHot = V;
  UpdateButton();
}

void TkGlyphMode::SetImageIndexPressed(int V) {
  if (V == FImageIndexPressed) return;
  FImageIndexPressed = V;
  UpdateButton();
}

bool TkGlyphMode::OwnImagesUsable() const {
  return FImages && FImageIndex >= 0 && FImageIndex < FImages->Count();
}

TCustomImageList* TkGlyphMode::MeasuredList() const { return OwnImagesUsable() ? FImages : DefaultEditGlyphs(); }

int TkGlyphMode::FrameCount() const {
  const TCustomImageList* l = MeasuredList();
  // A 48 x 16 image gives 3 frames and a 20 x 16 image gives 1. The height test comes first to
  // keep the remainder from dividing by zero, and max turns a width of 0 into 1 frame, so
  // GlyphWidth can divide by the result.
  return l->Height() > 0 && l->Width() % l->Height() == 0 ? std::max(1, l->Width() / l->Height()) : 1;
}

int TkGlyphMode::GlyphWidth() const {
  if (dynamic_cast<TkCurrencyEdit*>(FOwnerEdit)) return 0;
  return MeasuredList()->Width() / FrameCount();
}

int TkGlyphMode::GlyphHeight() const { return MeasuredList()->Height(); }

int TkGlyphMode::ImageIndexForLook(int Look) const {
  // With ImageIndex 4 and ImageIndexHot -1, look 1 gives 4. The fallback itself is not checked, so
  // the result can still be -1.
  const int wanted = Look == 1 ? FImageIndexHot : Look == 2 ? FImageIndexPressed : FImageIndex;
  return FImages && wanted >= 0 && wanted < FImages->Count() ? wanted : FImageIndex;
}

void TkGlyphMode::UpdateButton() {
  TkCustomComboEdit* e = GlyphModeComboEdit(FOwnerEdit);
  if (!e || !e->EmbeddedButton()) return;
  TkEditButton* b = e->EmbeddedButton();
  // A built-in strip has frames 48 / 3 = 16 wide, so the button becomes 18 wide; for a currency
  // edit it is 0 + 2 = 2.
  b->SetWidth(GlyphWidth() + 2);
  b->SetNumGlyphs(FrameCount());
  b->Invalidate();
}

void RegisterGlyphModeClass() {
  // Every TkGlyphMode constructor comes through here, so the flag keeps the class from being
  // defined twice.
  static std::once_flag once;
  std::call_once(once, [] {
    // Blend and Grayed have no default: a layout always says what the button had.
    DefineClass<TkGlyphMode, TPersistent>("TkGlyphMode")
        .NoFactory()
        .Property("Blend", &TkGlyphMode::Blend, &TkGlyphMode::SetBlend)
        .Property("Grayed", &TkGlyphMode::Grayed, &TkGlyphMode::SetGrayed)
        .Property("Hint", &TkGlyphMode::Hint, &TkGlyphMode::SetHint)
        .ObjectProperty("Images", &TkGlyphMode::Images, &TkGlyphMode::SetImages)
        .Property("ImageIndex", &TkGlyphMode::ImageIndex, &TkGlyphMode::SetImageIndex).Default(-1)
        .Property("ImageIndexHot", &TkGlyphMode::ImageIndexHot, &TkGlyphMode::SetImageIndexHot).Default(-1)
        .Property("ImageIndexPressed", &TkGlyphMode::ImageIndexPressed, &TkGlyphMode::SetImageIndexPressed)
        .Default(-1);
  });
}

}  // namespace skin
