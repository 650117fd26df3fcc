#pragma once
// Settings the skin manager carries for other parts: effect switches, animation settings, the
// lists of foreign control classes that adapters skin, and the suite's captions.
#include <array>
#include <string>
#include <vector>

namespace skin {

class TkSkinManager;

// Layered windows present? The display's answer (UpdateLayeredWindow shows per-pixel alpha only
// while a compositing manager runs) unless a caller decided otherwise.
bool LayeredWindowsAvailable();
void SetLayeredWindowsAvailable(bool Available);
void FollowDisplayLayeredWindows();

class TkcSkinEffects {
public:
  explicit TkcSkinEffects(TkSkinManager* M) : FManager(M) {}
  // True only when stored True and layered windows are available.
  bool AllowGlowing() const;
  void SetAllowGlowing(bool V) { FAllowGlowing = V; }
  bool AllowAeroBluring = true;

private:
  TkSkinManager* FManager;
  bool FAllowGlowing = true;
};

enum class TkcAnimType { atFading, atAero };

struct TkcFormAnimation {
  uint16_t Time = 0;
  bool Active = true;
  TkcAnimType Mode = TkcAnimType::atAero;
};
struct TkcFormShow : TkcFormAnimation {};
struct TkcFormHide : TkcFormAnimation {};
struct TkcPageChange : TkcFormAnimation {};
struct TkcDialogShow : TkcFormAnimation {};
struct TkcSkinChanging : TkcFormAnimation {
  TkcSkinChanging() { Time = 100; Mode = TkcAnimType::atFading; }
};
struct TkcMinimizing : TkcFormAnimation {
  TkcMinimizing() { Time = 200; }
};
struct TkcBlendOnMoving : TkcFormAnimation {
  TkcBlendOnMoving() { Active = false; Time = 1000; }
  uint8_t BlendValue = 170;
};

enum TkcBtnEvent { beMouseEnter = 1, beMouseLeave = 2, beMouseDown = 4, beMouseUp = 8 };
struct TkcBtnEffects {
  unsigned Events = beMouseEnter | beMouseLeave | beMouseDown | beMouseUp;
};

struct TkcAnimEffects {
  TkcBlendOnMoving BlendOnMoving;
  TkcBtnEffects Buttons;
  TkcDialogShow DialogShow;
  TkcFormShow FormShow;
  TkcFormHide FormHide;
  TkcFormHide DialogHide;
  TkcMinimizing Minimizing;
  TkcPageChange PageChange;
  TkcSkinChanging SkinChanging;
};

inline constexpr int ThirdPartyCount = 21;
// Category names and default lists, by category index.
extern const std::array<const char*, ThirdPartyCount> ThirdPartyNames;
extern const std::array<const char*, ThirdPartyCount> ThirdPartyDefaults;

// The 21 multi-line texts of foreign class names.
class ThirdPartyList {
public:
  ThirdPartyList();
  const std::string& Get(int Index) const { return FLists.at(size_t(Index)); }
  void Set(int Index, std::string Text) { FLists.at(size_t(Index)) = std::move(Text); }

private:
  std::array<std::string, ThirdPartyCount> FLists;
};

// Splits the texts into one class list per category (empty texts take their default first).
void LoadThirdPartyLists(ThirdPartyList& L, std::array<std::vector<std::string>, ThirdPartyCount>& Lists,
                         bool ForceDefaults);
void SaveThirdPartyLists(ThirdPartyList& L, const std::array<std::vector<std::string>, ThirdPartyCount>& Lists);

// The suite's captions by string-table identifier; "" for an unknown identifier.
const std::string& SuiteCaption(int Id);

}  // namespace skin
