/*
 * Keeps one skin's tables in use for a program and tells its forms when the skin comes, changes or
 * goes. A skin is read from a packed file, preview text, a folder or a stored skin into separate
 * tables, which replace the current ones when the reading has succeeded. After that the common
 * indexes, inherited section parts and shadow bitmaps are worked out, and messages carrying the
 * manager's pointer make the forms take the skin up and repaint. Look-ups go through an index
 * built on demand from the same tables, so whatever replaces the tables must also make that index
 * rebuild. One manager at a time is the default one, and it alone may hold the dialog hook.
 */
#include "skin/core/skin_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <locale>
#include <set>
#include <sstream>
#include <unordered_map>

#include "platform/core/synch.h"
#include "skin/core/animations.h"
#include "skin/core/broadcasts.h"
#include "skin/core/common_data.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"
#include "skin/core/suite_utils.h"

namespace skin {

// Where names lead in the current tables: sections by name, and masks,
// textures and patterns by section and key (the first of each). Built once per set of tables, so
// no look-up searches a table from the start.
struct TkSkinManager::TLookupIndex {
  // Equal sizes do not prove equal contents, so Lookup also checks FLookupStale before it trusts
  // the index.
  size_t Sections = 0, Masks = 0, Patterns = 0;  // the table sizes it was built for
  std::unordered_map<std::string, int> SectionByName;
  std::unordered_map<std::string, int> Mask, Texture, Pattern;

  // The line break keeps the two parts apart: section "A" with key "BC" and section "AB" with key
  // "C" would otherwise both become "ABC".
  static std::string Key(const std::string& Section, const std::string& Prop) { return Section + '\n' + Prop; }
  static int Find(const std::unordered_map<std::string, int>& Map, const std::string& Section,
                  const std::string& Prop) {
    const auto it = Map.find(Key(Section, Prop));
    return it == Map.end() ? -1 : it->second;
  }
};

// True while SetSkinName or ReloadAndRefresh loads tables; in SetSkinName it also covers the
// broadcasts and the OnActivate or OnDeactivate call.
bool SkinChanging = false;
// True while the scSkinLoaded message goes round the forms, when SkinData.Active is still false.
bool BroadcastingSkin = false;

namespace {
// The first manager built takes this place. It is emptied when that manager is destroyed, and no
// other manager is promoted in its stead.
TkSkinManager* GDefault = nullptr;
// A static inside a function is built on first use, so the folder can be set or read even while
// other globals are still being initialised.
std::string& AppFolderRef() {
  static std::string f;
  return f;
}

// Clears a flag on every way out of a scope.
struct TFlagGuard {
  // The flag ends as false, not as its earlier value, so a guard nested on the same flag also ends
  // the outer guard's state.
  bool& F;
  explicit TFlagGuard(bool& Flag) : F(Flag) { F = true; }
  ~TFlagGuard() { F = false; }
};
}  // namespace

TkSkinServices& SkinServices() {
  static TkSkinServices s;
  return s;
}

// With no Application yet, HookMainWindow does nothing and leaves FMainHooked false, so a later
// call can still set the hook.
TkSkinManager::TkSkinManager() {
  LoadThirdPartyLists(ThirdParty, ThirdPartyClassLists, false);
  if (!GDefault) {
    GDefault = this;
    HookMainWindow(true);
  }
}

TkSkinManager::~TkSkinManager() {
  FDestroying = true;
  // Done first, while the tables still exist, because an active manager outside loading sends
  // scSkinUnloaded from here and drops its dialog hook on the way.
  SetActive(false);
  if (SkinServices().ManagerDestroyed) SkinServices().ManagerDestroyed(this);
  FExtendedBorders = false;
  if (GDefault == this) {
    HookMainWindow(false);
    GDefault = nullptr;
  }
  SaveThirdPartyLists(ThirdParty, ThirdPartyClassLists);
}

TkSkinManager* TkSkinManager::DefaultManager() { return GDefault; }

void TkSkinManager::HookMainWindow(bool On) {
  // Comparing with FMainHooked makes repeated calls harmless, so hooks and unhooks stay paired.
  if (!Application || On == FMainHooked) return;
  if (On) Application->HookMainWindow(TWindowHook(this, &TkSkinManager::ManagerMainWindowHook));
  else Application->UnhookMainWindow(TWindowHook(this, &TkSkinManager::ManagerMainWindowHook));
  FMainHooked = On;
}

void TkSkinManager::SetIsDefault(bool Value) {
  // A default manager can't give up the role with false; the role moves when another manager asks
  // for it.
  if (!Value && GDefault) return;
  if (GDefault == this) return;
  if (GDefault) {
    // The old default must drop both hooks while GDefault still points at it. The new one sets its
    // main window hook below and gets the dialog hook from BroadcastSkinApplied, which installs it
    // for the default manager only.
    GDefault->RemoveDialogHook();
    GDefault->HookMainWindow(false);
  }
  GDefault = this;
  HookMainWindow(true);
  if (FActive) BroadcastSkinApplied(true);
  else BroadcastSkinRemoved();
}

void TkSkinManager::Loaded() {
  // Must come first: BroadcastSkinApplied returns at once while FLoading is set. A skin activated
  // during loading already has its tables but has not been announced, so the broadcast and
  // OnActivate are made up for here.
  FLoading = false;
  if (FSkinDirectory.empty()) FSkinDirectory = "Skins";
  if (MenuSupport.IcoLineSkin().empty()) MenuSupport.SetIcoLineSkin("ICOLINE");
  LoadThirdPartyLists(ThirdParty, ThirdPartyClassLists, false);
  if (FActive && !FSkinName.empty()) BroadcastSkinApplied(false);
  if (FActive && OnActivate) OnActivate(this);
}

// The folder is shared by all managers. Setting it empty makes the next AppFolder call work it out
// again from the executable's path.
void TkSkinManager::SetAppFolder(std::string Folder) { AppFolderRef() = std::move(Folder); }

std::string TkSkinManager::AppFolder() {
  if (AppFolderRef().empty()) {
    std::error_code ec;
    // Linux keeps a link to the running program here. If it can't be read, the current directory
    // is used, and either result is kept for later calls.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    AppFolderRef() = ec ? std::string("./") : exe.parent_path().string() + "/";
  }
  return AddTrailingBackslash(AppFolderRef());
}

// Turns the directory as set into an absolute one when the program folder is absolute. With
// "/opt/app/" as that folder, "Skins" gives "/opt/app/Skins", "./Skins" gives the same, and an
// empty value gives "/opt/app". A path that starts with "/" is kept apart from its trailing
// slashes.
std::string TkSkinManager::NormalizeSkinDirectory() const {
  std::string d = FSkinDirectory;
  std::string app = AppFolder();
  if (d.rfind("..", 0) == 0) {
    // For "../Skins" and "/opt/app/", dropping the last slash gives "/opt/app", cutting after the
    // last remaining slash gives "/opt/", and the text after "../" completes "/opt/Skins". Only
    // the first ".." is taken up here; a second one stays in the path for the file system to
    // resolve.
    std::string parent = app.substr(0, app.size() - 1);
    parent = parent.substr(0, parent.find_last_of('/') + 1);
    d = parent + (d.size() > 3 ? d.substr(3) : "");
  } else if (d.rfind("./", 0) == 0) {
    d = app + d.substr(2);
  } else if (d.empty() || d[0] != '/') {
    d = app + d;
  }
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  return d;
}

std::string TkSkinManager::SkinInfo() const {
  // SkinData.Active is also false during a load and while scSkinLoaded is being sent, so the
  // answer is "N/A" then too.
  if (!SkinData().Active) return "N/A";
  // "." whatever the locale says.
  std::ostringstream s;
  s.imbue(std::locale::classic());
  s << SkinData().Version;
  return s.str();
}

void TkSkinManager::ShowError(const std::string& Text) {
  // A handler replaces the built-in message instead of adding to it; the same holds for warnings,
  // which otherwise go to stderr.
  if (OnShowError) OnShowError(Text);
  else ShowErrorMessage(Text);
}

void TkSkinManager::ShowWarning(const std::string& Text) {
  if (OnShowWarning) OnShowWarning(Text);
  else std::fprintf(stderr, "%s\n", Text.c_str());
}

// Packed files and folder skins are both found against the normalized directory, so that a
// relative directory means the same folder for both kinds.
bool TkSkinManager::PackedFileExists(std::string& Path) const {
  // Path is filled in whether or not the file exists, and the extension is added here, which is
  // why SetSkinName strips it from names.
  Path = AddTrailingBackslash(NormalizeSkinDirectory()) + FSkinName + ".ksz";
  std::error_code ec;
  return std::filesystem::is_regular_file(Path, ec);
}

// The single place where loaded tables replace the current ones. ApplyLoad does its reading and
// parsing into a local set first, so an error there leaves the old skin whole.
void TkSkinManager::SwapIn(TkSkinTables&& T, bool FromPacked) {
  FTables = std::move(T);
  // Another skin may have exactly as many sections, masks and patterns as the last one, which the
  // size check in Lookup would not notice.
  FLookupStale = true;
  LoadedFromPacked = FromPacked;
  LastLoadError.clear();
  // Masks point back at the manager that owns them.
  for (auto& m : FTables.ma) m.OwnerManager = this;
  if (FTables.SkinData.Version >= 8.99) {
    ShowWarning("This skin version is not completely supported by the skin engine in use; update the program "
                "to use the skin.");
  }
  // Needs the new tables and the stale mark in place, since it looks everything up through the
  // rebuilt index.
  CacheCommonIndexes();
}

// Sources are tried in order: packed file, preview text in preview mode, Options.dat in the skin's
// folder, stored skin. The first that exists decides; if it then fails to load, the exception goes
// to LoadFromSource and no later source is tried.
void TkSkinManager::ApplyLoad() {
  TkSkinTables T;
  std::string packedPath;
  const std::string dir = NormalizeSkinDirectory();
  const std::string folder = AddTrailingBackslash(dir) + FSkinName + "/";
  std::error_code ec;
  const bool folderExists = std::filesystem::is_directory(folder, ec);
  // Outside preview mode a packed file wins over a folder of the same name. In preview mode an
  // existing folder wins, so that the preview text is used with the files beside it.
  const bool packed = PackedFileExists(packedPath) && (!PreviewMode || !folderExists);
  if (packed) {
    TkcSkinConvertor c;
    ReadPackedSkinFile(packedPath, c, true);
    if (!c.HasOptions) throw Exception("The packed skin holds no description (Options.dat)");
    // The convertor is passed along with the text here, whereas a folder skin passes nullptr and
    // its own folder.
    LoadTablesFromText(*this, T, c.Options, &c, AddTrailingBackslash(dir));
    SwapIn(std::move(T), true);
    return;
  }
  if (PreviewMode && !PreviewText.empty()) {
    LoadTablesFromText(*this, T, PreviewText, nullptr, folder);
    SwapIn(std::move(T), false);
    return;
  }
  if (std::filesystem::is_regular_file(folder + "Options.dat", ec)) {
    // Binary mode hands the bytes to the parser unchanged, without line end conversion.
    std::ifstream f(folder + "Options.dat", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(f)), {});
    LoadTablesFromText(*this, T, text, nullptr, folder);
    SwapIn(std::move(T), false);
    return;
  }
  // A stored skin: the one of that name, else the first (the name then follows it).
  int i = InternalSkins.IndexOf(FSkinName);
  // With stored skins "Red" and "Blue" and the name "Green", IndexOf gives -1 and "Red" at index 0
  // is taken. If "Red" has no bytes, the skin counts as missing; "Blue" is not tried.
  if (i < 0 && InternalSkins.Count() > 0) i = 0;
  // A stored skin without bytes has no description: it counts as missing.
  if (i >= 0 && InternalSkins.Items[size_t(i)].PackedStream.empty()) i = -1;
  if (i < 0) {
    // Finding nothing is not an exception: SetSkinName sees the cleared FActive afterwards and
    // takes the unloading path. The old tables are still in place at this point.
    FActive = false;
    return;
  }
  TkcSkinConvertor c;
  c.PackedStream = InternalSkins.Items[size_t(i)].PackedStream;
  UnpackSkinStream(c);
  if (!c.HasOptions) throw Exception("The packed skin holds no description (Options.dat)");
  // Set before parsing; if the parsing throws, LoadFromSource puts the old name back.
  FSkinName = InternalSkins.Items[size_t(i)].Name;
  LoadTablesFromText(*this, T, c.Options, &c, "");
  SwapIn(std::move(T), true);
}

// Runs ApplyLoad and turns its exceptions into LastLoadError and a message, so callers don't see
// them. FActive stays true after such a failure, and SetSkinName then announces the old skin
// again.
void TkSkinManager::LoadFromSource(const std::string& OldName) {
  const bool wasApplied = FTables.SkinData.Active;
  // Marks the skin as not in use during the load. After a success the caller has to switch it on
  // again: BroadcastSkinApplied does so, and ReloadAndRefresh does it by hand.
  FTables.SkinData.Active = false;
  try {
    ApplyLoad();
  } catch (const std::exception& e) {
    // The previous skin stays as it was: its tables were never touched.
    FSkinName = OldName;
    FTables.SkinData.Active = wasApplied;
    LastLoadError = e.what();
    ShowError(LastLoadError);
  }
}

// Loads even when the name is unchanged; SetActive and SetCommonSections depend on this to get a
// reload. While the manager is inactive only the name is stored, and it is first put to use on
// activation.
void TkSkinManager::SetSkinName(std::string Name) {
  const std::string oldName = FSkinName;
  // "Blue.KSZ" becomes "Blue", in any letter case. The length test leaves a bare ".ksz" alone, as
  // stripping it would give an empty name.
  if (Name.size() > 4 && AsciiUpperCase(Name.substr(Name.size() - 4)) == ".KSZ") Name.resize(Name.size() - 4);
  FSkinName = std::move(Name);
  if (!FActive) return;
  if (OnBeforeChange) OnBeforeChange(this);
  // The forms have to be captured before the load, while they still show the old skin.
  if (ExtendedBorders() && !FBroadcastsHeld && AnimEffects.SkinChanging.Active && !FLoading)
    CaptureFormsForSkinChange(this);
  {
    TFlagGuard changing(SkinChanging);
    LoadFromSource(oldName);
    if (FActive) {
      // With broadcasts held, the tables are loaded but SkinData.Active stays off and no form is
      // told; ReleaseBroadcasts does both later.
      if (!FBroadcastsHeld) BroadcastSkinApplied(true);
      if (OnActivate && !FLoading) OnActivate(this);
    } else {
      BroadcastSkinRemoved();
      // Forms captured for a change that will not come are let go.
      FinishSkinChangeAnimation(this, false);
      if (OnDeactivate) OnDeactivate(this);
    }
  }
  // Called after the guard's scope, so SkinChanging is already false for the handler.
  if (OnAfterChange) OnAfterChange(this);
}

void TkSkinManager::SetActive(bool Value) {
  if (Value == FActive) return;
  if (Value) {
    // Must precede SetSkinName, which only stores the name when FActive is false. The load may
    // clear the flag again if no skin is found.
    FActive = true;
    SetSkinName(FSkinName);
    return;
  }
  // Sent while FActive is still true; FUnloadingSkin is what marks this phase for code called from
  // the broadcast.
  if (!FLoading) BroadcastSkinRemoved();
  FActive = false;
  // Resets the common indexes, which would otherwise keep pointing into tables that have just been
  // emptied.
  CacheCommonIndexes();
  if (OnDeactivate) OnDeactivate(this);
}

// Changes where skins are looked for but does not reload: the skin in use stays until the next
// load.
void TkSkinManager::SetSkinDirectory(std::string Dir) {
  if (Dir == FSkinDirectory) return;
  FSkinDirectory = std::move(Dir);
  FTables.SkinData.SkinFolder = AddTrailingBackslash(NormalizeSkinDirectory());
  if (OnSkinListChanged) OnSkinListChanged(this);
}

// Hue, saturation and border changes load the same skin again and repaint what shows it.
void TkSkinManager::ReloadAndRefresh() {
  {
    TFlagGuard changing(SkinChanging);
    // Noted before the load, because a successful load replaces the tables together with this
    // flag. A skin that was loaded but not yet announced must not be switched on here.
    const bool wasApplied = FTables.SkinData.Active;
    LoadFromSource(FSkinName);
    // the fresh tables of the same skin are in use at once, as the old ones were
    if (FActive && wasApplied) FTables.SkinData.Active = true;
  }
  // Sends a repaint and not scSkinLoaded, since the skin is still the same one.
  if (!FBroadcastsHeld && !FLoading) BroadcastSkinRefresh(true);
}

void TkSkinManager::SetHueOffset(int Value) {
  if (Value == FHueOffset) return;
  FHueOffset = Value;
  // An inactive or loading manager keeps the new value without reloading; the same goes for
  // SetSaturation.
  if (FActive && !FLoading) ReloadAndRefresh();
}

void TkSkinManager::SetSaturation(int Value) {
  if (Value == FSaturation) return;
  FSaturation = Value;
  if (FActive && !FLoading) ReloadAndRefresh();
}

// Combines the wish with what the system allows. The setter compares the stored wish alone, so it
// is kept even where layered windows are not available.
bool TkSkinManager::ExtendedBorders() const { return FExtendedBorders && LayeredWindowsAvailable(); }

void TkSkinManager::SetExtendedBorders(bool Value) {
  if (Value == FExtendedBorders) return;
  FExtendedBorders = Value;
  if (!FTables.SkinData.Active) return;
  // A successful reload prepares the shadows again through CacheCommonIndexes. A failed one keeps
  // the old tables, and then this call is what brings the shadows in line with the new setting.
  PrepareShadowTemplates();
  ReloadAndRefresh();
}

void TkSkinManager::SetSkinnedPopups(bool Value) {
  if (Value == FSkinnedPopups) return;
  FSkinnedPopups = Value;
  // Only switching on is announced. Switching off takes effect where the flag is read, as in
  // ManagerMainWindowHook.
  if (Value && IsDefault() && SkinServices().UpdateSkinnedMenus) SkinServices().UpdateSkinnedMenus(FActive);
}

void TkSkinManager::SetCommonSections(const std::vector<std::string>& Lines) {
  FCommonSections.clear();
  // Spaces are taken out, so "Color = 1" is stored as "Color=1". Empty lines and those that start
  // with ";" stay as they are.
  for (const auto& l : Lines)
    FCommonSections.push_back(!l.empty() && l[0] != ';' ? RemoveCharFromText(l, ' ') : l);
  SetSkinName(FSkinName);
}

void TkSkinManager::ReleaseBroadcasts(bool Repaint, bool AllowAnimation) {
  (void)Repaint;
  FBroadcastsHeld = false;
  // The animation setting is switched off just for this update and then put back, so the user's
  // choice survives.
  const bool was = AnimEffects.SkinChanging.Active;
  if (!AllowAnimation) AnimEffects.SkinChanging.Active = false;
  UpdateSkin(AllowAnimation);
  AnimEffects.SkinChanging.Active = was;
}

void TkSkinManager::UpdateSkin(bool Animate) {
  if (FActive) BroadcastSkinApplied(Animate);
}

// Makes loaded tables the skin in use. The order matters: forms are frozen while they still show
// the old look, indexes are refreshed before the forms ask for them, scSkinLoaded goes out, and
// only then is the skin marked active and the repaint sent.
void TkSkinManager::BroadcastSkinApplied(bool Animate) {
  if (FLoading) return;
  if (SkinServices().FreeAllGlowEffects) SkinServices().FreeAllGlowEffects();
  if (Animate) FreezeFormsForSkinChange(this);
  if (SkinServices().ResetMenuBorderWidth) SkinServices().ResetMenuBorderWidth();
  // Off until each form has had the message, so code that checks it does not work with a skin that
  // is only half taken up.
  FTables.SkinData.Active = false;
  {
    TFlagGuard b(BroadcastingSkin);
    CacheCommonIndexes();
    BroadcastToAllForms(SuiteMessage, SuiteWParam(scSkinLoaded), reinterpret_cast<LPARAM>(this));
  }
  FTables.SkinData.Active = true;
  if (IsDefault() && !DialogHookSet()) InstallDialogHook();
  // The forms were frozen above, so the refresh is told not to freeze them again; it still
  // finishes the animation.
  if (Animate) BroadcastSkinRefresh(false);
}

// The forms get scSkinUnloaded while the old tables are still filled, and the tables are emptied
// after that. FActive is left to the caller.
void TkSkinManager::BroadcastSkinRemoved() {
  TFlagGuard u(FUnloadingSkin);
  if (SkinServices().FreeAllGlowEffects) SkinServices().FreeAllGlowEffects();
  RemoveDialogHook();
  FTables.SkinData.Active = false;
  BroadcastToAllForms(SuiteMessage, SuiteWParam(scSkinUnloaded), reinterpret_cast<LPARAM>(this));
  FTables = TkSkinTables();
}

void TkSkinManager::BroadcastSkinRefresh(bool Animate) {
  // The pointer travels with each message, so a receiver can compare it with its own manager.
  const LPARAM self = reinterpret_cast<LPARAM>(this);
  BroadcastToAllForms(SuiteMessage, SuiteWParam(scFadeDone), self);
  // During loading the forms just repaint; freezing and finishing an animation are left out.
  if (FLoading) {
    BroadcastToAllForms(SuiteMessage, SuiteWParam(scRepaintSkin), self);
  } else {
    if (Animate) FreezeFormsForSkinChange(this);
    BroadcastToAllForms(SuiteMessage, SuiteWParam(scRepaintSkin), self);
    FinishSkinChangeAnimation(this, true);
  }
  // These windows are redrawn directly, frame and children included, and at once because of
  // RDW_UPDATENOW. Handles that are no longer windows are passed over.
  for (HWND w : DialogProviderWindows())
    if (IsWindow(w) && IsWindowVisible(w))
      RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
}

// ---- hot control ----

void TkSkinManager::SetHotWindow(HWND Wnd) {
  // At most one thing is hot, a window or a graphic control. A hot graphic control has to let go
  // first, and if it refuses because the mouse is still above it, the request for the window is
  // dropped.
  if (Wnd == FHotWindow) return;
  if (FHotGraphic) {
    SetHotGraphicControl(nullptr);
    if (FHotGraphic) return;
  }
  const HWND old = FHotWindow;
  // Stored before the messages go out, so a handler that calls back with the same window returns
  // at once instead of looping.
  FHotWindow = Wnd;
  const LPARAM self = reinterpret_cast<LPARAM>(this);
  // The old window may have been destroyed since it became hot, hence IsWindow.
  if (old && IsWindow(old)) SendSuiteCommand(old, scMouseOut, self);
  if (Wnd) SendSuiteCommand(Wnd, scMouseIn, self);
}

void TkSkinManager::SetHotGraphicControl(TControl* Control) {
  if (Control == FHotGraphic) return;
  if (!Control && FHotGraphic) {
    // A control whose skin data says the mouse is still above keeps the hot state.
    auto* d = reinterpret_cast<TkCommonData*>(FHotGraphic->Perform(SuiteMessage, SuiteWParam(scAskSkinData), 0));
    // Applies only to clearing the hot control; replacing it with another control is not refused.
    if (d && d->IsMouseOver) return;
  }
  TControl* old = FHotGraphic;
  FHotGraphic = Control;
  if (Control) FHotWindow = nullptr;
  if (old) old->Perform(SuiteMessage, SuiteWParam(scMouseOut), reinterpret_cast<LPARAM>(this));
}

// ---- shadows ----

namespace {
// The built-in shadow of a form: 33 x 33, a soft black edge of 9 pixels around a clear middle.
TkBitmap32 BuiltInShadow(bool ActiveForm) {
  TkBitmap32 b(33, 33, 0);
  const double peak = ActiveForm ? 90.0 : 50.0;
  for (int y = 0; y < 33; ++y)
    for (int x = 0; x < 33; ++x) {
      // Distance in pixels from the clear middle, which spans 9 to 23 on both axes: 9 + 15 + 9 =
      // 33. For x = 8 or x = 24 dx is 1, for x = 0 or x = 32 it is 9, and inside the middle it is
      // 0.
      const int dx = std::max({9 - x, x - 23, 0}), dy = std::max({9 - y, y - 23, 0});
      const double d = std::sqrt(double(dx * dx + dy * dy)) / 9.0;
      if (d <= 0 || d >= 1) continue;
      // The shade falls off with the square. One pixel out, d is 1/9 and an active form gets 90 *
      // 64/81, rounded to 71; an inactive one gets 40. At d = 1 it has reached zero, so such
      // pixels are skipped.
      const double a = peak * (1 - d) * (1 - d);
      // Alpha sits in the top byte; the colour bytes stay 0, which is black.
      b.At(x, y) = uint32_t(std::lround(a)) << 24;
    }
  return b;
}

TkBitmap32 CutImage(const TkBitmap32& Src, TRect R) {
  TkBitmap32 out(std::max(0, R.Width()), std::max(0, R.Height()));
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 0; x < out.Width(); ++x) {
      const int sx = R.Left + x, sy = R.Top + y;
      // Parts of R outside the source are not read; those pixels keep the value the new bitmap
      // started with.
      if (sx >= 0 && sy >= 0 && sx < Src.Width() && sy < Src.Height()) out.At(x, y) = Src.At(sx, sy);
    }
  return out;
}
}  // namespace

// Relies on ConstData.ExtBorderMask, so CacheCommonIndexes calls it after filling the indexes.
// When borders are off, only ShadowSize is zeroed and the bitmaps stay as they were; users should
// go by the size.
void TkSkinManager::PrepareShadowTemplates() {
  if (!FActive || !ExtendedBorders()) {
    ShadowSize = TRect(0, 0, 0, 0);
    return;
  }
  const int m = ConstData.ExtBorderMask;
  if (!IsMaskIndexValid(m)) {
    ActiveShadow = BuiltInShadow(true);
    InactiveShadow = BuiltInShadow(false);
    ShadowSize = TRect(9, 9, 9, 9);
  } else {
    const TkMaskData& mk = FTables.ma[size_t(m)];
    const int fo = FTables.SkinData.FormOffset;
    if (FTables.SkinData.BorderMode != 0) ShadowSize = TRect(4 * fo, 4 * fo, 4 * fo, 4 * fo);
    else ShadowSize = TRect(mk.ML - fo, mk.MT - fo, mk.MR - fo, mk.MB - fo);
    const int w = MaskImageWidth(mk), h = MaskImageHeight(mk);
    const TkBitmap32& src = MaskBitmap(mk);
    const TRect s = mk.SourceRect;
    InactiveShadow = CutImage(src, TRect(s.Left, s.Top, s.Left + w, s.Top + h));
    // Frames lie side by side, so the active look is cut one image width further right. A mask
    // with a single frame serves both states.
    ActiveShadow = mk.FrameCount <= 1 ? InactiveShadow : CutImage(src, TRect(s.Left + w, s.Top, s.Left + 2 * w, s.Top + h));
  }
  if (FTables.SkinData.Version <= 7.6) {
    for (TkBitmap32* b : {&ActiveShadow, &InactiveShadow})
      for (uint32_t& p : b->Pixels())
        if (p == 0x00FFFFFFu) p = 0;
  }
}

// ---- hooks ----

void TkSkinManager::InstallDialogHook() {
  if (FDialogHook || !IsDefault() || !SkinServices().DialogHookProc) return;
  // The hook covers the calling thread only, so this must run on the thread that owns the windows.
  // If Windows refuses, the handle stays null and a later call may try again.
  FDialogHook = SetWindowsHookExA(WH_CBT, SkinServices().DialogHookProc, nullptr, GetCurrentThreadId());
}

void TkSkinManager::RemoveDialogHook() {
  if (!FDialogHook) return;
  // Menu adapters go while the hook is still set, dialog providers after it is gone. Without a
  // hook neither is freed here, as the function has already returned.
  if (SkinServices().FreeMenuAdapters) SkinServices().FreeMenuAdapters();
  UnhookWindowsHookEx(FDialogHook);
  FDialogHook = nullptr;
  if (SkinServices().FreeDialogProviders) SkinServices().FreeDialogProviders();
}

namespace {
bool IsMenuWindow(HWND W) {
  char cls[16] = {};
  // "#32768" is the class name Windows gives its menu windows. A longer name is cut to fit the 16
  // bytes, and 15 remaining characters can't equal these six.
  return W && GetClassNameA(W, cls, sizeof cls) > 0 && std::strcmp(cls, "#32768") == 0;
}

TCustomForm* VisibleMainForm() {
  TCustomForm* f = Application ? Application->MainForm() : nullptr;
  return f && f->HandleAllocated() && IsWindowVisible(f->Handle()) ? f : nullptr;
}

void RestoreWithoutSystemAnimation() {
  if (Application) Application->Restore();
}
}  // namespace

// Returns true for theme changes and, with skinned popups on, for the two menu messages. All other
// messages return false, including those it acts upon.
bool TkSkinManager::ManagerMainWindowHook(TMessage& M) {
  switch (M.Msg) {
    case WM_THEMECHANGED: return true;
    case CM_ACTIVATE:
      if (Screen)
        for (int i = Screen->FormCount() - 1; i >= 0; --i)
          if (Screen->Forms(i)->HandleAllocated()) SendSuiteCommand(Screen->Forms(i)->Handle(), scPaintAnimFrame);
      return false;
    case MenuItemShowing:
    case MenuWindowShowing: {
      if (!FSkinnedPopups) return false;
      const auto& s = SkinServices();
      void* item = M.Msg == MenuItemShowing ? reinterpret_cast<void*>(M.LParam) : nullptr;
      // One message carries the menu item, whose window must be looked up; the other carries the
      // window itself and has no item. A popup that isn't found is null and fails IsMenuWindow.
      HWND popup = M.Msg == MenuItemShowing ? (s.FindPopupWindow ? s.FindPopupWindow(item) : nullptr)
                                            : reinterpret_cast<HWND>(M.LParam);
      if (IsMenuWindow(popup) && s.ApplyPopupBorder) s.ApplyPopupBorder(popup, item);
      return true;
    }
    case WM_WINDOWPOSCHANGED: {
      const auto* wp = reinterpret_cast<const WINDOWPOS*>(M.LParam);
      // Only the hiding of the main window matters, and the next test narrows it to an application
      // that is terminating: this plays the closing animation.
      if (!wp || !(wp->flags & SWP_HIDEWINDOW) || !LayeredWindowsAvailable()) return false;
      if (!AnimEffects.FormHide.Active || AnimEffects.FormHide.Time == 0 || !Application || !Application->Terminated())
        return false;
      if (IsIconic(Application->Handle())) return false;
      TCustomForm* f = VisibleMainForm();
      TkFormProviderLink* p = FindProvider(f);
      if (!p || !p->DrawNonClientArea() || !p->AllowAnimation() || p->SkipAnimation) return false;
      // Set before the animation is played, so another hide message that arrives meanwhile fails
      // the test above and does not start a second one.
      p->SkipAnimation = true;
      p->HiddenByHook = true;
      p->ProviderState |= fsImageReady;
      p->SetBorderRegion();
      PlayFormHideAnimation(p);
      return false;
    }
    case WM_SYSCOMMAND: {
      if (!FTables.SkinData.Active) return false;
      TCustomForm* main = Application ? Application->MainForm() : nullptr;
      TkFormProviderLink* p = FindProvider(main);
      if (!p) return false;
      // Windows uses the low four bits of this value itself, so they are masked off before
      // comparing: 0xF022 becomes 0xF020, which is SC_MINIMIZE.
      switch (M.WParam & 0xFFF0) {
        case SC_MINIMIZE:
          // Recorded before the early exits, so the last command is known even when no animation
          // follows.
          LastWindowCommand = WindowCommandMinimize;
          if (IsIconic(Application->Handle()) || !VisibleMainForm()) return false;
          if (!AnimEffects.Minimizing.Active) return false;
          if (p->DrawNonClientArea()) p->SkipAnimation = true;
          return false;
        case SC_RESTORE:
          LastWindowCommand = WindowCommandRestore;
          // Undoes what the WM_WINDOWPOSCHANGED branch set when it hid the form: the mark itself
          // and the image-ready state.
          if (p->HiddenByHook) {
            p->HiddenByHook = false;
            p->ProviderState &= ~uint32_t(fsImageReady);
            RestoreWithoutSystemAnimation();
          }
          return false;
        default: LastWindowCommand = WindowCommandOther; return false;
      }
    }
    default: return false;
  }
}

bool VersionSwitchGiven(const std::vector<std::string>& Args) {
  for (const auto& a : Args)
    if (AsciiUpperCase(a) == "/KCVER") return true;
  return false;
}

std::string VersionNotice() { return "Skin engine, version " + TkSkinManager::Version(); }

// Stored skins are listed in every mode; mode 0 adds folders that hold Options.dat, mode 1 packed
// files, mode 2 both. A name that exists in several forms is listed once for each.
std::vector<std::string> TkSkinManager::ListAvailableSkins(int Mode, std::string& FirstName) const {
  std::vector<std::string> names;
  FirstName.clear();
  for (const auto& s : InternalSkins.Items) {
    // FirstName is the first one met, with stored skins ahead of the directory, and not the first
    // in the sorted result. Within a directory the order of entries is up to the file system.
    if (FirstName.empty()) FirstName = s.Name;
    names.push_back(s.Name);
  }
  std::error_code ec;
  const std::string dir = NormalizeSkinDirectory();
  if (std::filesystem::is_directory(dir, ec)) {
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
      const std::string n = e.path().filename().string();
      if (n.empty() || n[0] == '.') continue;
      std::string found;
      if (e.is_directory(ec)) {
        if ((Mode == 0 || Mode == 2) && std::filesystem::is_regular_file(e.path() / "Options.dat", ec)) found = n;
      } else if ((Mode == 1 || Mode == 2) && e.path().extension() == ".ksz") {
        found = n.substr(0, n.find('.'));
      }
      if (found.empty()) continue;
      if (FirstName.empty()) FirstName = found;
      names.push_back(found);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// ---- look-ups ----

const TkSkinManager::TLookupIndex& TkSkinManager::Lookup() const {
  if (!FLookup) FLookup = std::make_unique<TLookupIndex>();
  TLookupIndex& x = *FLookup;
  // SwapIn marks the index stale, but BroadcastSkinRemoved empties the tables without doing so;
  // there the changed sizes cause the rebuild. Code that renames entries in place would have to
  // set FLookupStale itself.
  if (x.Sections == FTables.gd.size() && x.Masks == FTables.ma.size() && x.Patterns == FTables.pa.size() &&
      !FLookupStale)
    return x;
  x = TLookupIndex();
  x.Sections = FTables.gd.size();
  x.Masks = FTables.ma.size();
  x.Patterns = FTables.pa.size();
  // emplace leaves an existing entry alone, so of two sections with the same name the first one
  // counts. Masks, textures and patterns follow the same rule.
  for (size_t i = 0; i < FTables.gd.size(); ++i) x.SectionByName.emplace(FTables.gd[i].SectionName, int(i));
  for (size_t k = 0; k < FTables.ma.size(); ++k) {
    const auto& m = FTables.ma[k];
    x.Mask.emplace(TLookupIndex::Key(m.SectionName, m.KeyName), int(k));
    // Textures have their own map because a section may hold another kind of image under the same
    // key. With such a mask at 3 and a texture at 5, Mask leads to 3 and Texture to 5.
    if (m.ImageKind == 1) x.Texture.emplace(TLookupIndex::Key(m.SectionName, m.KeyName), int(k));
  }
  for (size_t k = 0; k < FTables.pa.size(); ++k)
    x.Pattern.emplace(TLookupIndex::Key(FTables.pa[k].SectionName, FTables.pa[k].KeyName), int(k));
  FLookupStale = false;
  return x;
}

int TkSkinManager::FindSectionIndex(const std::string& Name) const {
  if (Name.empty()) return -1;
  const auto& map = Lookup().SectionByName;
  const auto it = map.find(Name);
  return it == map.end() ? -1 : it->second;
}

namespace {
// Follows PARENTCLASS from section i until Match finds an entry; a circle of parents ends as -1.
// Section names are unique, so a walk longer than there are sections has gone round a circle.
template <class F>
int FindInherited(const std::vector<TkGeneralData>& gd, const std::unordered_map<std::string, int>& SectionByName,
                  int i, std::string S, F Match) {
  // Needs a valid section to start from: with i = -1 nothing is tried, even if S has entries of
  // its own. For two sections A and B that name each other as parent, A, B and A are tried in
  // steps 0 to 2, then the walk ends as -1.
  for (size_t steps = 0; i >= 0 && !S.empty() && steps <= gd.size(); ++steps) {
    const int r = Match(S);
    if (r >= 0) return r;
    if (i >= int(gd.size())) return -1;
    const std::string parent = gd[size_t(i)].ParentClass;
    if (parent.empty() || parent == S) return -1;
    const auto it = SectionByName.find(parent);
    // A parent that is named but has no section ends the walk before Match is asked about it.
    i = it == SectionByName.end() ? -1 : it->second;
    S = parent;
  }
  return -1;
}

// For every section, the first entry Own finds from it up its parents (−1 when the chain ends or
// closes into a circle first), each section visited once whatever the chains look like.
template <class F>
std::vector<int> ResolveAlongParents(const std::vector<TkGeneralData>& gd,
                                     const std::unordered_map<std::string, int>& SectionByName, F Own) {
  // Different from -1, which is a finished answer meaning that nothing is inherited.
  constexpr int Unknown = -2;
  const size_t n = gd.size();
  std::vector<int> parent(n, -1), result(n, Unknown);
  for (size_t i = 0; i < n; ++i) {
    const std::string& p = gd[i].ParentClass;
    // A section that names itself as parent is treated as having none, as in FindInherited.
    if (p.empty() || p == gd[i].SectionName) continue;
    if (const auto it = SectionByName.find(p); it != SectionByName.end()) parent[i] = it->second;
  }
  std::vector<char> onPath(n, 0);
  std::vector<int> path;
  // Say section 0 inherits from 1, 1 from 2, and only 2 has an entry, 7. Starting at 0, the walk
  // puts 0 and 1 on the path and finds 7 at 2, so all three get 7. Starts 1 and 2 then stop at
  // their stored results.
  for (size_t start = 0; start < n; ++start) {
    int found = -1;
    for (int j = int(start); j >= 0; j = parent[size_t(j)]) {
      if (result[size_t(j)] != Unknown) {
        found = result[size_t(j)];
        break;
      }
      // Back at a section of this same walk, so it is a circle. Everything on the path was already
      // found to have no entry of its own, and -1 is right for all of it.
      if (onPath[size_t(j)]) break;
      if (const int r = Own(gd[size_t(j)].SectionName); r >= 0) {
        found = r;
        result[size_t(j)] = r;
        break;
      }
      onPath[size_t(j)] = 1;
      path.push_back(j);
    }
    for (const int p : path) {
      result[size_t(p)] = found;
      onPath[size_t(p)] = 0;
    }
    path.clear();
  }
  return result;
}
}  // namespace

int TkSkinManager::FindMaskInherited(int SectionIndex, const std::string& SectionName, const std::string& Prop) const {
  // With no masks at all the index need not be built; the texture and pattern versions leave early
  // in the same way.
  if (FTables.ma.empty()) return -1;
  const TLookupIndex& x = Lookup();
  return FindInherited(FTables.gd, x.SectionByName, SectionIndex, SectionName,
                       [&](const std::string& S) { return TLookupIndex::Find(x.Mask, S, Prop); });
}

int TkSkinManager::FindTextureInherited(int SectionIndex, const std::string& SectionName,
                                        const std::string& Prop) const {
  if (FTables.ma.empty()) return -1;
  const TLookupIndex& x = Lookup();
  return FindInherited(FTables.gd, x.SectionByName, SectionIndex, SectionName,
                       [&](const std::string& S) { return TLookupIndex::Find(x.Texture, S, Prop); });
}

int TkSkinManager::FindPatternInherited(int SectionIndex, const std::string& SectionName,
                                        const std::string& Prop) const {
  if (FTables.pa.empty()) return -1;
  const TLookupIndex& x = Lookup();
  return FindInherited(FTables.gd, x.SectionByName, SectionIndex, SectionName,
                       [&](const std::string& S) { return TLookupIndex::Find(x.Pattern, S, Prop); });
}

int TkSkinManager::FindMaskExact(const std::string& SectionName, const std::string& Prop) const {
  // Does not follow parents and, unlike the inherited look-ups, also finds masks whose section
  // name has no entry in the section table.
  if (SectionName.empty()) return -1;
  return TLookupIndex::Find(Lookup().Mask, SectionName, Prop);
}

void TkSkinManager::CacheCommonIndexes() {
  TkcCommonIndexes& C = ConstData;
  // Cleared first, so whatever the new skin lacks keeps its default instead of an index into the
  // previous tables.
  C = TkcCommonIndexes();
  if (!FActive) {
    PrepareShadowTemplates();
    return;
  }
  // Most common indexes are kept in 16 bits, so the section and mask tables must stay below 32768
  // entries for these values to fit.
  auto sec = [&](const char* N) { return int16_t(FindSectionIndex(N)); };
  auto mask = [&](int S, const char* N, const char* P) { return int16_t(FindMaskInherited(S, N, P)); };
  auto tex = [&](int S, const char* N, const char* P) { return int16_t(FindTextureInherited(S, N, P)); };
  C.GlobalInfoIndex = sec(GlobalInfo);
  if (C.GlobalInfoIndex >= 0) {
    static const char* checks[9] = {"BOXCHECKED",     "BOXUNCHECKED", "BOXGRAYED",      "RADIOCHECKED", "RADIOUNCHECKED",
                                    "RADIOGRAYED",    "SMALLCHECKED", "SMALLUNCHECKED", "SMALLGRAYED"};
    for (int i = 0; i < 9; ++i) C.CheckMasks[size_t(i)] = mask(C.GlobalInfoIndex, GlobalInfo, checks[i]);
    C.ExtBorderMask = mask(C.GlobalInfoIndex, GlobalInfo, "EXBORDER");
    C.GripMask = mask(C.GlobalInfoIndex, GlobalInfo, "GRIPIMAGE");
    C.GripHorzMask = mask(C.GlobalInfoIndex, GlobalInfo, "GRIPHORZ");
    C.GripVertMask = mask(C.GlobalInfoIndex, GlobalInfo, "GRIPVERT");
  }
  C.ComboButtonIndex = FindSectionIndex("COMBOBTN");
  // Button frame and combo glyph are looked up in the named section alone, while the two textures
  // below may come from a parent.
  C.ComboButtonMask = FindMaskExact("COMBOBTN", "BORDERSMASK");
  C.ComboButtonTexture = FindTextureInherited(C.ComboButtonIndex, "COMBOBTN", "PATTERN");
  C.ComboButtonHotTexture = FindTextureInherited(C.ComboButtonIndex, "COMBOBTN", "HOTPATTERN");
  C.ComboGlyphMask = FindMaskExact("COMBOBOX", "GLYPHMASK");
  static const char* tabs[4] = {"TABTOP", "TABBOTTOM", "TABLEFT", "TABRIGHT"};
  for (int i = 0; i < 4; ++i) {
    C.TabIndexes[size_t(i)] = sec(tabs[i]);
    C.TabMasks[size_t(i)] = mask(C.TabIndexes[size_t(i)], tabs[i], "BORDERSMASK");
  }
  static const char* btns[4] = {"SCROLLBTNTOP", "SCROLLBTNBOTTOM", "SCROLLBTNLEFT", "SCROLLBTNRIGHT"};
  for (int i = 0; i < 4; ++i) C.ScrollButtonIndexes[size_t(i)] = sec(btns[i]);
  static const char* sliders[2] = {"SCROLLSLIDERV", "SCROLLSLIDERH"};
  for (int i = 0; i < 2; ++i) C.SliderIndexes[size_t(i)] = sec(sliders[i]);
  for (int i = 0; i < 4; ++i) {
    // A missing section gives -1, for which mask also returns -1; the arrow glyph is then left at
    // its default.
    const int s = C.ScrollButtonIndexes[size_t(i)];
    C.ScrollButtonMasks[size_t(i)] = mask(s, btns[i], "BORDERSMASK");
    if (s >= 0) C.ScrollArrowMasks[size_t(i)] = mask(s, btns[i], "GLYPHMASK");
  }
  for (int i = 0; i < 2; ++i) {
    const int s = C.SliderIndexes[size_t(i)];
    C.SliderMasks[size_t(i)] = mask(s, sliders[i], "BORDERSMASK");
    if (s >= 0) C.SliderGlyphs[size_t(i)] = mask(s, sliders[i], "GLYPHMASK");
  }
  for (int i = 0; i < 4; ++i) {
    C.ScrollButtonTextures[size_t(i)] = mask(C.ScrollButtonIndexes[size_t(i)], btns[i], "PATTERN");
    C.ScrollButtonHotTextures[size_t(i)] = mask(C.ScrollButtonIndexes[size_t(i)], btns[i], "HOTPATTERN");
  }
  // Horizontal comes first here, unlike in SliderIndexes: entries 0 and 1 are the normal and hot
  // pattern of SCROLLSLIDERH, 2 and 3 those of SCROLLSLIDERV.
  C.SliderTextures = {mask(C.SliderIndexes[1], sliders[1], "PATTERN"), mask(C.SliderIndexes[1], sliders[1], "HOTPATTERN"),
                      mask(C.SliderIndexes[0], sliders[0], "PATTERN"), mask(C.SliderIndexes[0], sliders[0], "HOTPATTERN")};
  static const char* titles[11] = {"BICONCLOSE", "BICLOSEALONE", "BICONMAX",  "BICONNORM", "BICONMIN", "BICONHELP",
                                   "SICONCLOSE", "SICONMAX",     "SICONNORM", "SICONMIN",  "SICONHELP"};
  for (int i = 0; i < 11; ++i) C.TitleButtonMasks[size_t(i)] = mask(C.GlobalInfoIndex, GlobalInfo, titles[i]);
  static const char* bars[4] = {"SCROLLBAR1H", "SCROLLBAR1V", "SCROLLBAR2H", "SCROLLBAR2V"};
  for (int i = 0; i < 4; ++i) {
    const int s = C.ScrollBarIndexes[size_t(i)] = sec(bars[i]);
    C.ScrollBarMasks[size_t(i)] = mask(s, bars[i], "BORDERSMASK");
    C.ScrollBarTextures[size_t(i)] = mask(s, bars[i], "PATTERN");
    C.ScrollBarHotTextures[size_t(i)] = mask(s, bars[i], "HOTPATTERN");
  }
  C.WebButtonIndex = FindSectionIndex("WEBBUTTON");
  (void)tex;
  CacheSectionPartIndexes();
  // Last, since it reads the border mask index stored above.
  PrepareShadowTemplates();
}

void TkSkinManager::CacheSectionPartIndexes() {
  // Every section at once, key by key: a section's part is its own or its parent's, so long
  // chains of inheriting sections are followed once, not once per section.
  const TLookupIndex& x = Lookup();
  auto along = [&](const std::unordered_map<std::string, int>& Map, const char* Prop) {
    // No entry of this kind exists, so each section gets -1 without walking the parents.
    if (Map.empty()) return std::vector<int>(FTables.gd.size(), -1);
    return ResolveAlongParents(FTables.gd, x.SectionByName,
                               [&](const std::string& S) { return TLookupIndex::Find(Map, S, Prop); });
  };
  // Each vector has one element per section, in the order of the section table, so the loop below
  // can use the same i for all of them.
  const std::vector<int> frame = along(x.Mask, "BORDERSMASK"), tl = along(x.Mask, "IMGTOPLEFT"),
                         tr = along(x.Mask, "IMGTOPRIGHT"), bl = along(x.Mask, "IMGBTMLEFT"),
                         br = along(x.Mask, "IMGBTMRIGHT"), pattern = along(x.Texture, "PATTERN"),
                         hot = along(x.Texture, "HOTPATTERN");
  for (size_t i = 0; i < FTables.gd.size(); ++i) {
    // The global section keeps the part indexes it already has.
    if (int(i) == ConstData.GlobalInfoIndex) continue;
    auto& g = FTables.gd[i];
    g.FrameMaskIndex = frame[i];
    g.ImgTL = tl[i];
    g.ImgTR = tr[i];
    g.ImgBL = bl[i];
    g.ImgBR = br[i];
    g.TextureIndex = g.Props[0].TextureIndex = pattern[i];
    // The hot texture is set only for sections with more than one state; otherwise Props[1] stays
    // as loaded.
    if (g.States > 1) g.Props[1].TextureIndex = hot[i];
  }
}

// The margin set in the mask wins, then the slice width, then the whole image: with ML = 0 and a
// slice width of 5 the result is 5. Index isn't checked, so callers must pass a valid one. This
// one also changes the mask, raising a frame count of 0 to 1 before the image width is asked for.
int TkSkinManager::MaskMarginLeft(int Index) {
  auto& m = FTables.ma[size_t(Index)];
  if (m.FrameCount == 0) m.FrameCount = 1;
  return m.ML > 0 ? m.ML : m.SliceWidth > 0 ? m.SliceWidth : MaskImageWidth(m);
}
int TkSkinManager::MaskMarginRight(int Index) {
  const auto& m = FTables.ma[size_t(Index)];
  return m.MR > 0 ? m.MR : m.SliceWidth > 0 ? m.SliceWidth : MaskImageWidth(m);
}
int TkSkinManager::MaskMarginTop(int Index) {
  const auto& m = FTables.ma[size_t(Index)];
  // The slice width serves the vertical margins too; only the last resort differs, being the image
  // height.
  return m.MT > 0 ? m.MT : m.SliceWidth > 0 ? m.SliceWidth : MaskImageHeight(m);
}
int TkSkinManager::MaskMarginBottom(int Index) {
  const auto& m = FTables.ma[size_t(Index)];
  return m.MB > 0 ? m.MB : m.SliceWidth > 0 ? m.SliceWidth : MaskImageHeight(m);
}

// The reference points into the tables or to the mask's own bitmap, so it must not be kept across
// a load or an unload.
const TkBitmap32& TkSkinManager::MaskBitmap(const TkMaskData& M) const {
  return M.OwnBitmap ? *M.OwnBitmap : FTables.MasterBitmap;
}

// ---- colour queries ----

TColor TkSkinManager::GlobalSectionColor() const {
  const int i = ConstData.GlobalInfoIndex;
  return IsSectionIndexValid(i) ? ColorToRGB(FTables.gd[size_t(i)].Color) : ColorToRGB(clBtnFace);
}
TColor TkSkinManager::GlobalSectionFontColor() const {
  const int i = ConstData.GlobalInfoIndex;
  // Without a global section the result is the key value clSkinKey and not a system colour, so
  // callers have to be ready for it.
  return IsSectionIndexValid(i) ? ColorToRGB(FTables.gd[size_t(i)].FontColor[0]) : clSkinKey;
}
TColor TkSkinManager::GlobalSectionHotColor() const {
  const int i = ConstData.GlobalInfoIndex;
  return IsSectionIndexValid(i) ? ColorToRGB(FTables.gd[size_t(i)].HotColor) : ColorToRGB(clWindow);
}
TColor TkSkinManager::EditFontColor() const {
  const int i = FindSectionIndex("EDIT");
  return i >= 0 ? ColorToRGB(FTables.gd[size_t(i)].Props[0].FontColor[0]) : clWindowText;
}
TColor TkSkinManager::SelectionColor(bool Hot) const {
  const int s = FindSectionIndex("SELECTION");
  TColor c = -1;
  if (s >= 0) {
    const auto& g = FTables.gd[size_t(s)];
    // The hot entry is used only if the section has at least two states; otherwise Hot makes no
    // difference.
    c = g.Props[Hot && g.States >= 2 ? 1 : 0].Color;
  }
  // Both -1 and the key colour count as not set, and then the hot colour of MENUITEM stands in.
  if (c == -1 || c == clSkinKey) {
    const int m = FindSectionIndex("MENUITEM");
    if (m < 0) return clHighlight;
    c = FTables.gd[size_t(m)].HotColor;
    // White is refused as well here, though a white set in SELECTION itself is accepted. The
    // system highlight is then returned as it is, without ColorToRGB.
    if (c == clSkinKey || c == 0xFFFFFF || c == -1) return clHighlight;
  }
  return ColorToRGB(c);
}
TColor TkSkinManager::SelectionFontColor(bool Hot) const {
  const int s = FindSectionIndex("SELECTION");
  if (s >= 0) {
    const auto& g = FTables.gd[size_t(s)];
    const TColor c = g.Props[Hot && g.States >= 2 ? 1 : 0].FontColor[0];
    if (c != -1 && c != clSkinKey) return c;
  }
  // Falls back in the same order as SelectionColor, which keeps text and background from the same
  // section when both are set there.
  const int m = FindSectionIndex("MENUITEM");
  if (m >= 0) {
    const TColor c = FTables.gd[size_t(m)].HotFontColor[0];
    if (c != -1 && c != clSkinKey) return ColorToRGB(c);
  }
  return clHighlightText;
}

}  // namespace skin
