/*
 * Carries a skin manager's settings from a form layout to the manager itself. The constructor puts
 * the manager in its loading state, and the layout reader then fills plain fields and the
 * stored-skin collection. Animation and third-party values skip that stage, since their wrappers
 * write straight into the manager. Loaded hands over the rest and ends the loading state, so it
 * must run after the properties are read.
 */
#include "skin/core/skin_manager_component.h"

#include <mutex>

#include "classlib/filer.h"
#include "classlib/streams.h"
#include "classlib/typinfo.h"

namespace skin {

void TkcStoredSkinItem::DefineProperties(TFiler* Filer) {
  TCollectionItem::DefineProperties(Filer);
  Filer->DefineBinaryProperty(
      "Data",
      [this](TStream& S) {
        // The block is whatever lies between the stream's position and its end, so no length is
        // stored: size 10 at position 4 gives 6 bytes. An empty remainder clears earlier data.
        const int64_t n = S.Size() - S.Position();
        Data.assign(size_t(n > 0 ? n : 0), '\0');
        if (n > 0) S.Read(Data.data(), int32_t(n));
      },
      [this](TStream& S) {
        if (!Data.empty()) S.Write(Data.data(), int32_t(Data.size()));
      },
      !Data.empty());
}

// The manager is built first because both wrappers keep references into it; being declared first,
// it is also destroyed after them.
TkSkinManagerComponent::TkSkinManagerComponent(TComponent* AOwner)
    : TComponent(AOwner),
      FManager(std::make_unique<TkSkinManager>()),
      FAnim(std::make_unique<TkcAnimEffectsProps>(FManager->AnimEffects)),
      FThird(std::make_unique<TkcThirdPartyProps>(FManager->ThirdParty)),
      FSkins(std::make_unique<TOwnedCollection>(this, TCollection::ItemsOf<TkcStoredSkinItem>())) {
  // nothing is loaded until the layout is complete
  FManager->BeginLoading();
}

TkSkinManagerComponent::~TkSkinManagerComponent() = default;

void TkSkinManagerComponent::Loaded() {
  TComponent::Loaded();
  TkSkinManager& M = *FManager;
  for (int i = 0; i < FSkins->Count(); ++i) {
    auto* item = static_cast<TkcStoredSkinItem*>(FSkins->Items(i));
    // Items without bytes are skipped. Duplicate names are all added, and IndexOf then finds the
    // first.
    if (!item->Data.empty()) M.InternalSkins.Add(item->Name(), item->Data);
  }
  // An empty directory leaves the manager's own default, "Skins", in place.
  if (!SkinDirectory.empty()) M.SetSkinDirectory(SkinDirectory);
  M.SetExtendedBorders(ExtendedBorders);
  M.SetSkinnedPopups(SkinnedPopups);
  // A new manager starts active, so only false needs passing on.
  if (!Active) M.SetActive(false);
  // the stored skin is read here (the manager still loads: nothing is broadcast yet)
  M.SetSkinName(SkinName);
  M.Loaded();
}

void RegisterSkinManagerComponent() {
  static std::once_flag once;
  std::call_once(once, [] {
    // SetTime clamps to 0..65535, so 70000 is kept as 65535.
    DefineClass<TkcFormAnimationProps, TPersistent>("TkcFormAnimation")
        .NoFactory()
        .Property("Active", &TkcFormAnimationProps::Active, &TkcFormAnimationProps::SetActive)
        .Property("Time", &TkcFormAnimationProps::Time, &TkcFormAnimationProps::SetTime);
    DefineClass<TkcAnimEffectsProps, TPersistent>("TkcAnimEffects")
        .NoFactory()
        .ObjectProperty("FormShow", [](TkcAnimEffectsProps* P) { return &P->FormShow; }, nullptr)
        .ObjectProperty("FormHide", [](TkcAnimEffectsProps* P) { return &P->FormHide; }, nullptr)
        .ObjectProperty("Minimizing", [](TkcAnimEffectsProps* P) { return &P->Minimizing; }, nullptr)
        .ObjectProperty("BlendOnMoving", [](TkcAnimEffectsProps* P) { return &P->BlendOnMoving; }, nullptr);
    DefineClass<TkcThirdPartyProps, TPersistent>("ThirdPartyList")
        .NoFactory()
        .Property("ThirdButtons", &TkcThirdPartyProps::ThirdButtons, &TkcThirdPartyProps::SetThirdButtons)
        .Property("ThirdScrollControl", &TkcThirdPartyProps::ThirdScrollControl,
                  &TkcThirdPartyProps::SetThirdScrollControl);
    // Data is absent here because DefineProperties streams it as binary.
    DefineClass<TkcStoredSkinItem, TCollectionItem>("TkStoredSkin")
        .Property("Name", &TkcStoredSkinItem::Name, &TkcStoredSkinItem::SetName);
    // The defaults repeat the header's field initialisers; change both together.
    DefineClass<TkSkinManagerComponent, TComponent>("TkSkinManager")
        .ObjectProperty("AnimEffects", &TkSkinManagerComponent::AnimEffects, nullptr)
        .Field("ExtendedBorders", &TkSkinManagerComponent::ExtendedBorders)
        .Default(false)
        .Field("SkinnedPopups", &TkSkinManagerComponent::SkinnedPopups)
        .Default(true)
        .Field("Active", &TkSkinManagerComponent::Active)
        .Default(true)
        .ObjectProperty("InternalSkins", &TkSkinManagerComponent::InternalSkins, nullptr)
        .Field("SkinDirectory", &TkSkinManagerComponent::SkinDirectory)
        .Field("SkinName", &TkSkinManagerComponent::SkinName)
        .ObjectProperty("ThirdParty", &TkSkinManagerComponent::ThirdParty, nullptr);
  });
}

}  // namespace skin
