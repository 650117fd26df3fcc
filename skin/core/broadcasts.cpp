/*
 * Keeps the list of skinned forms, sends messages to them and to other windows of the program, and
 * carries the forms through a skin change. The change has three stages that must run in order:
 * CaptureFormsForSkinChange pictures the old look, FreezeFormsForSkinChange shows that picture and
 * stops redrawing, and FinishSkinChangeAnimation turns redrawing on again and plays the change.
 * Flags in each provider's ProviderState pass the progress from one stage to the next.
 * ApplyEditorPreview, apart from this, switches a manager to a skin described in a binary record.
 */
#include "skin/core/broadcasts.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/user/icon.h"
#include "skin/core/animations.h"
#include "skin/core/suite_helpers.h"

namespace skin {

// Title height for which FinishSkinChangeAnimation last maximized a form again; a different height
// triggers the next time.
int32_t LastMaxTitleHeight = 0;

namespace {
struct TkAppIcons {
  std::unique_ptr<TIcon> Small, Large;
  TkAppIcons() {
    const HICON app = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(uintptr_t(IDI_APPLICATION)));
    if (!app) return;
    Small = Scaled(app, 16);
    Large = Scaled(app, 32);
  }
  static std::unique_ptr<TIcon> Scaled(HICON Icon, int Size) {
    // LoadIconA returns a shared icon that must not be destroyed, so each size gets a copy of its
    // own. If loading or copying fails the pointer stays null, and callers of AppSmallIcon and
    // AppLargeIcon must expect that.
    const HICON h = static_cast<HICON>(CopyImage(Icon, IMAGE_ICON, Size, Size, 0));
    if (!h) return nullptr;
    auto I = std::make_unique<TIcon>();
    I->SetHandle(h);
    return I;
  }
};
TkAppIcons& AppIcons() {
  static TkAppIcons Icons;
  return Icons;
}
}  // namespace

TIcon* AppSmallIcon() { return AppIcons().Small.get(); }
TIcon* AppLargeIcon() { return AppIcons().Large.get(); }
// The icons are loaded once, when the holder is first used, so after this call both accessors
// return null for good.
void FreeAppIcons() {
  AppIcons().Small.reset();
  AppIcons().Large.reset();
}

namespace {
std::vector<TCustomForm*>& Registry() {
  static std::vector<TCustomForm*> r;
  return r;
}
std::function<std::vector<HWND>()>& DialogWindows() {
  static std::function<std::vector<HWND>()> f;
  return f;
}
bool Registered(TCustomForm* F) {
  const auto& r = Registry();
  return std::find(r.begin(), r.end(), F) != r.end();
}
// A form without a window yet gets the message by Perform: a broadcast makes no windows.
void SendToForm(TCustomForm* F, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (F->HandleAllocated()) SendMessageA(F->Handle(), Msg, WParam, LParam);
  else F->Perform(Msg, WParam, LParam);
  BroadcastToChildControls(F, Msg, WParam, LParam);
}
}  // namespace

void RegisterSkinnedForm(TCustomForm* Form) { Registry().push_back(Form); }

void UnregisterSkinnedForm(TCustomForm* Form) {
  auto& r = Registry();
  for (size_t i = 0; i < r.size();) {
    if (r[i] == Form) {
      // The last entry fills the gap and i stays put, so the moved entry is tested too. Removing A
      // from {A, B, A, C} gives {C, B, A} and then {C, B}: duplicates go, but the order is not
      // kept.
      r[i] = r.back();
      r.pop_back();
    } else {
      ++i;
    }
  }
}

// This is the live list, not a copy. Code that sends messages while walking it should copy it
// first, since a handler may register or unregister forms.
const std::vector<TCustomForm*>& SkinnedForms() { return Registry(); }

void SetDialogProviderWindows(std::function<std::vector<HWND>()> Windows) { DialogWindows() = std::move(Windows); }
std::vector<HWND> DialogProviderWindows() { return DialogWindows() ? DialogWindows()() : std::vector<HWND>(); }

// Asks the form's window by message and takes the answer as a pointer. A form without a window
// yields null, and no window is created for the question.
TkFormProviderLink* FindProvider(TCustomForm* Form) {
  if (!Form || Destroying(Form) || !Form->HandleAllocated()) return nullptr;
  return reinterpret_cast<TkFormProviderLink*>(SendSuiteCommand(Form->Handle(), scFindProvider));
}

void BroadcastToSkinnedForms(UINT Msg, WPARAM WParam, LPARAM LParam) {
  // A copy: a form may unregister while it handles the message.
  const std::vector<TCustomForm*> forms = Registry();
  // Registered compares pointers alone and must come before Destroying, because an earlier handler
  // may have freed the form f points to.
  for (TCustomForm* f : forms)
    if (f && Registered(f) && !Destroying(f)) SendToForm(f, Msg, WParam, LParam);
  for (HWND w : DialogProviderWindows())
    if (IsWindow(w) && IsWindowVisible(w)) SendMessageA(w, Msg, WParam, LParam);
}

void BroadcastToAllForms(UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Application) {
    // Handling the message may free forms: the walk goes over the forms there were and passes
    // over those that have gone since, so that every remaining form hears it exactly once.
    std::vector<TComponent*> all;
    for (int i = 0; i < Application->ComponentCount(); ++i) all.push_back(Application->Components(i));
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      bool still = false;
      // The pointer is looked up among the current components before the cast, since dynamic_cast
      // on a freed object is undefined.
      for (int i = 0; i < Application->ComponentCount() && !still; ++i) still = Application->Components(i) == *it;
      auto* f = still ? dynamic_cast<TCustomForm*>(*it) : nullptr;
      if (!f || f->FormStyle() == TFormStyle::fsMDIChild || Destroying(f) || f->ComponentState().Contains(csLoading))
        continue;
      // A form that reports itself skinned is left to BroadcastToSkinnedForms at the end, so it
      // does not hear the message twice.
      if (SendSuiteCommandToControl(f, scIsSkinned) == 1) continue;
      SendToForm(f, Msg, WParam, LParam);
    }
  }
  BroadcastToSkinnedForms(Msg, WParam, LParam);
}

namespace {
bool ApplicationMinimized() { return Application && IsIconic(Application->Handle()); }

// The forms whose provider belongs to Manager and that take part in a skin-change stage.
std::vector<std::pair<TCustomForm*, TkFormProviderLink*>> ChangeForms(TkSkinManager* Manager, bool Freezing) {
  std::vector<std::pair<TCustomForm*, TkFormProviderLink*>> out;
  // The registry is copied because FindProvider sends a message to each candidate form.
  for (TCustomForm* f : std::vector<TCustomForm*>(Registry())) {
    if (!f || Destroying(f) || f->FormStyle() == TFormStyle::fsMDIChild || f->Parent()) continue;
    if (Freezing && !dynamic_cast<TForm*>(f)) continue;
    // Freezing works on real windows, so it needs one that is visible on screen; capturing goes by
    // the form's own Visible property.
    const bool visible = Freezing ? f->HandleAllocated() && IsWindowVisible(f->Handle()) : f->Visible();
    if (!visible || f->WindowState() == TWindowState::wsMinimized) continue;
    TkFormProviderLink* p = FindProvider(f);
    if (p && p->SkinManager() == Manager) out.emplace_back(f, p);
  }
  return out;
}

void StartRunningForDefault(TkSkinManager* Manager) {
  if (Manager->IsDefault() && Manager->AnimEffects.SkinChanging.Active) AnimationRunning = true;
}
}  // namespace

void CaptureFormsForSkinChange(TkSkinManager* Manager) {
  if (!Manager || ApplicationMinimized()) return;
  StartRunningForDefault(Manager);
  for (auto [f, p] : ChangeForms(Manager, false)) {
    // Forms without a border window get no picture, but are still marked as being in an animation.
    if (p->BorderWindow()) {
      p->ProviderState |= fsCoverCaptured;
      p->CoverImage = std::make_unique<TkBitmap32>();
      p->PaintFormImage(*p->CoverImage);
    }
    p->InAnimation = true;
  }
}

void FreezeFormsForSkinChange(TkSkinManager* Manager) {
  if (!Manager || ApplicationMinimized()) return;
  StartRunningForDefault(Manager);
  for (auto [f, p] : ChangeForms(Manager, true)) {
    p->InAnimation = true;
    p->ProviderState |= fsFrozenForChange;
    // The old look goes up before redrawing is turned off, so the picture covers the form while
    // the skin is exchanged.
    if (p->BorderWindow() && p->CoverImage) {
      p->ShowInBorderWindow(*p->CoverImage, FormShownAlpha(f));
      p->SetBorderRegion();
    }
    SendMessageA(f->Handle(), WM_SETREDRAW, 0, 0);
  }
}

void FinishSkinChangeAnimation(TkSkinManager* Manager, bool Animate) {
  if (!Manager || ApplicationMinimized()) return;
  if (Manager->IsDefault()) AnimationRunning = false;
  std::vector<std::pair<TCustomForm*, TkFormProviderLink*>> frozen;
  // First pass: redrawing is turned on for every frozen form before the first animation starts.
  // The form's own Visible is tested because default handling of WM_SETREDRAW with 0 takes
  // WS_VISIBLE off the window.
  for (TCustomForm* f : std::vector<TCustomForm*>(Registry())) {
    if (!f || Destroying(f) || f->FormStyle() == TFormStyle::fsMDIChild || f->Parent() || !f->Visible()) continue;
    TkFormProviderLink* p = FindProvider(f);
    // A form that appeared after the freeze lacks the flag and is passed over.
    if (!p || p->SkinManager() != Manager || !(p->ProviderState & fsFrozenForChange)) continue;
    SendMessageA(f->Handle(), WM_SETREDRAW, 1, 0);
    frozen.emplace_back(f, p);
  }
  const auto& anim = Manager->AnimEffects.SkinChanging;
  for (auto [f, p] : frozen) {
    if (f->WindowState() == TWindowState::wsMinimized) {
      p->ProviderState &= ~uint32_t(fsFrozenForChange);
      continue;
    }
    if (Animate) {
      // the change animation ends with the form repainted in its new look; a second repaint
      // right after it would paint every control of the form once more for nothing
      bool repainted = false;
      if (anim.Active) {
        if (p->DrawNonClientArea())
          PlayControlChangeAnimation(f, anim.Time, FormShownAlpha(f), anim.Mode);
        else
          PlayControlChangeAnimation(f, 0, 255, TkcAnimType::atFading);
        // The animation counts as a repaint only if the form still has its window and is visible
        // afterwards.
        repainted = f->HandleAllocated() && f->Visible();
      }
      p->ProviderState &= ~uint32_t(fsCoverCaptured);
      if (p->BorderWindow() && f->WindowState() == TWindowState::wsMaximized &&
          p->MaximizedTitleHeight() != LastMaxTitleHeight) {
        LastMaxTitleHeight = p->MaximizedTitleHeight();
        // SW_SHOWMAXIMIZED activates the window it shows, so the window active before is
        // remembered and restored.
        HWND active = GetActiveWindow();
        const HWND h = f->Handle();
        SetWindowLongA(h, GWL_STYLE, GetWindowLongA(h, GWL_STYLE) & ~LONG(WS_VISIBLE));
        ShowWindow(h, SW_SHOWMAXIMIZED);
        SetWindowLongA(h, GWL_STYLE, GetWindowLongA(h, GWL_STYLE) | LONG(WS_VISIBLE));
        if (active) SetActiveWindow(active);
        // Maximizing again changes the frame after the animation drew it, so the full redraw below
        // is needed once more.
        repainted = false;
      }
      // RDW_UPDATENOW paints before RedrawWindow returns, so the flag is cleared first and
      // painters see the animation as over.
      p->InAnimation = false;
      if (!repainted)
        RedrawWindow(f->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    } else {
      p->ProviderState &= ~uint32_t(fsCoverCaptured);
      SendMessageA(f->Handle(), WM_SETREDRAW, 1, 0);
    }
    p->ProviderState &= ~uint32_t(fsFrozenForChange);
  }
}

// Returns 1 when the record was applied and 0 when it was refused, in which case the manager is
// untouched.
intptr_t ApplyEditorPreview(TkSkinManager& Manager, uintptr_t WParam, const void* Data, size_t DataSize) {
  if (WParam != 7 || !Data || DataSize < PreviewRecordSize) return 0;
  const auto* p = static_cast<const uint8_t*>(Data);
  // The mark is read byte by byte, lowest first, so neither alignment nor the machine's byte order
  // matters; the accepted bytes are 00 A4 00 00.
  const uint32_t magic = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
  if (magic != 0xA400) return 0;
  // Reads up to the first zero byte or the field's full width, so text without a terminator cannot
  // run into the next field.
  auto field = [&](size_t Offset, size_t Size) {
    const char* s = reinterpret_cast<const char*>(p + Offset);
    return std::string(s, strnlen(s, Size));
  };
  // The fields lie end to end: 4 + 128 = 132, 132 + 513 = 645, and the text ends at 645 + 30001 =
  // 30646. PreviewRecordSize must not be smaller than that.
  const std::string name = field(4, 128), dir = field(132, 513), text = field(645, 30001);
  Manager.PreviewMode = true;
  // Broadcasts are held while directory and name change one after the other, so forms are not told
  // of a new directory paired with the old name. PreviewText is set before the change and emptied
  // after it; PreviewMode stays on.
  Manager.HoldBroadcasts();
  Manager.PreviewText = text;
  Manager.SetSkinDirectory(dir);
  Manager.SetSkinName(name);
  Manager.ReleaseBroadcasts(true, false);
  Manager.PreviewText.clear();
  return 1;
}

HWND PreviewWindowHandle = nullptr;
bool PreviewMode = false;
bool ApplyingPreview = false;

// The data of WM_COPYDATA is valid only while the message is handled, which is enough here because
// the record's fields are copied into strings.
void ApplyEditorPreview(TkSkinManager& Manager, TMessage& Message) {
  const auto* cd = reinterpret_cast<const COPYDATASTRUCT*>(Message.LParam);
  Message.Result = Message.Msg == WM_COPYDATA && cd ? ApplyEditorPreview(Manager, Message.WParam, cd->lpData, cd->cbData)
                                                    : 0;
}

}  // namespace skin
