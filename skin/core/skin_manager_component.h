#pragma once
// The skin manager as a component of a form's layout: its settings, and the packed skins stored
// in the layout itself, are read with the form and handed to the manager when the layout is
// complete (Loaded), so that one load applies the stored skin with every setting in place.
#include <memory>
#include <string>

#include "classlib/collection.h"
#include "skin/core/skin_manager.h"

namespace skin {

// One animation's switch and time ("AnimEffects.FormShow.Active" ...).
class TkcFormAnimationProps : public TPersistent {
public:
  explicit TkcFormAnimationProps(TkcFormAnimation* Target) : FTarget(Target) {}
  bool Active() const { return FTarget->Active; }
  void SetActive(bool V) { FTarget->Active = V; }
  int Time() const { return FTarget->Time; }
  void SetTime(int V) { FTarget->Time = uint16_t(V < 0 ? 0 : V > 65535 ? 65535 : V); }

private:
  TkcFormAnimation* FTarget;
};

class TkcAnimEffectsProps : public TPersistent {
public:
  explicit TkcAnimEffectsProps(TkcAnimEffects& E)
      : FormShow(&E.FormShow), FormHide(&E.FormHide), Minimizing(&E.Minimizing), BlendOnMoving(&E.BlendOnMoving) {}
  TkcFormAnimationProps FormShow, FormHide, Minimizing, BlendOnMoving;
};

// The foreign control classes the manager skins, by category ("ThirdParty.ThirdButtons"; the
// scrolling controls that take the skinned scroll bars in "ThirdParty.ThirdScrollControl").
class TkcThirdPartyProps : public TPersistent {
public:
  explicit TkcThirdPartyProps(ThirdPartyList& L) : FList(L) {}
  std::string ThirdButtons() const { return FList.Get(1); }
  void SetThirdButtons(const std::string& V) { FList.Set(1, V); }
  std::string ThirdScrollControl() const { return FList.Get(18); }
  void SetThirdScrollControl(const std::string& V) { FList.Set(18, V); }

private:
  ThirdPartyList& FList;
};

// A packed skin stored in the layout: its name and the container's bytes ("Data").
class TkcStoredSkinItem : public TCollectionItem {
public:
  explicit TkcStoredSkinItem(TCollection* Collection) : TCollectionItem(Collection) {}
  std::string Name() const { return FName; }
  void SetName(const std::string& V) { FName = V; }
  std::string Data;
  void DefineProperties(TFiler* Filer) override;

private:
  std::string FName;
};

class TkSkinManagerComponent : public TComponent {
public:
  explicit TkSkinManagerComponent(TComponent* AOwner);
  ~TkSkinManagerComponent() override;
  void Loaded() override;

  TkSkinManager& Manager() { return *FManager; }

  // Published settings (kept here while the layout is read).
  bool Active = true;
  bool ExtendedBorders = false;
  bool SkinnedPopups = true;
  std::string SkinName;
  std::string SkinDirectory;
  TkcAnimEffectsProps* AnimEffects() { return FAnim.get(); }
  TkcThirdPartyProps* ThirdParty() { return FThird.get(); }
  TOwnedCollection* InternalSkins() { return FSkins.get(); }

private:
  std::unique_ptr<TkSkinManager> FManager;
  std::unique_ptr<TkcAnimEffectsProps> FAnim;
  std::unique_ptr<TkcThirdPartyProps> FThird;
  std::unique_ptr<TOwnedCollection> FSkins;
};

// Makes the component known to layouts as "TkSkinManager". Safe to call more than once.
void RegisterSkinManagerComponent();

}  // namespace skin
