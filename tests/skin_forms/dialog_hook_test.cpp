// The dialog hook: which forms, dialogs and menu windows it reaches, which adapter each dialog
// child gets, and the provider list.
#include <algorithm>

#include "platform/controls/controls.h"
#include "platform/user/display_backend.h"
#include "skin/core/broadcasts.h"
#include "skin/forms/dialog_hook.h"
#include "tests/skin_forms/forms_fixture.h"
#include "tests/test_watchdog.h"

using namespace skin;

namespace {

// Fixture that watches the dialog hook through the factories the hook calls. Forms records the
// forms handed to the run-time provider factory and Dialogs the windows handed to the frame
// factory, so a test creates a window and then checks whether it was recorded. The tests call
// InstallFormSkinningServices themselves, since the moment of installing is part of what is
// tested.
class DialogHook : public formstest::FormsTest {
protected:
  void SetUp() override {
    // Cleared before the base set-up so that services installed by an earlier test are not in
    // place when this one makes its manager.
    SkinServices() = TkSkinServices();
    FormsTest::SetUp();
    // The provider is a plain component owned by the form, so it is freed with the form and the
    // test needs no clean-up of its own.
    SetRuntimeProviderFactory([this](TCustomForm* F) -> TComponent* {
      Forms.push_back(F);
      return new TComponent(F);
    });
    // Records the window but still builds the real children watcher, so the dialog's children go
    // through the normal choice of adapter.
    SetDialogFrameFactory([this](HWND W, TkSkinManager* Mgr, TkcProvider* P) -> TkcMainWnd* {
      Dialogs.push_back(W);
      return NewDialogChildrenWatcher(W, Mgr, P);
    });
  }
  // Windows go first, while the manager and its hook still exist; the factories go after the base
  // tear-down because two of them capture this fixture and must not outlive it.
  void TearDown() override {
    // Tests may destroy a dialog themselves and leave its handle in Owned, hence the IsWindow
    // check.
    for (HWND w : Owned)
      if (IsWindow(w)) DestroyWindow(w);
    FormsTest::TearDown();  // the manager removes its hook and frees the dialog providers
    SetRuntimeProviderFactory(nullptr);
    SetDialogFrameFactory(nullptr);
    SetMenuWindowAdapterFactory(nullptr);
    // The loop ends at TreeView inclusive, so it relies on that being the last kind; a kind added
    // after it would keep its factory into the next test.
    for (int k = 0; k <= int(TkcDialogAdapterKind::TreeView); ++k) SetDialogAdapterFactory(TkcDialogAdapterKind(k), nullptr);
    SkinServices() = TkSkinServices();
  }
  // A modeless dialog from a template; ToolBar adds a toolbar child.
  HWND NewDialog(bool ToolBar = false, bool Visible = true) {
    // The hook runs inside the create call, so Dialogs is already up to date when this returns and
    // callers need no message pump. The dialog procedure returns 0 to leave all messages to the
    // default handling.
    TDialogTemplate t;
    t.Caption = "Проба";
    if (Visible) t.Style |= WS_VISIBLE;
    t.Add("Edit", "текст", 10, WS_BORDER, 10, 10, 100, 20);
    t.Add("Static", "простой", 11, 0xB, 10, 40, 100, 20);
    t.Add("Button", "OK", IDOK, 0, 10, 70, 60, 24);
    if (ToolBar) t.Add("ToolbarWindow32", "", 12, 0, 0, 0, 100, 24);
    HWND d = CreateDialogIndirectParamA(nullptr, t, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; }, 0);
    Owned.push_back(d);
    return d;
  }
  // A released provider leaves a null slot in the list, so the list's size and the number of live
  // providers can differ.
  size_t LiveProviders() const {
    const auto& l = DialogProviders();
    return size_t(std::count_if(l.begin(), l.end(), [](TkcProvider* p) { return p != nullptr; }));
  }
  std::vector<TCustomForm*> Forms;
  std::vector<HWND> Dialogs;
  std::vector<HWND> Owned;
};

// The program applies its skin before any form exists; the hook must still reach the forms and
// message boxes made afterwards, whichever comes first: this layer's services or the skin.
TEST_F(DialogHook, FormsAndMessageBoxesMadeAfterStartUpAreReached) {
  // The false case has to run first: nothing in the loop uninstalls the services, so after a true
  // pass the check that no hook is set would fail.
  for (bool servicesFirst : {false, true}) {
    SCOPED_TRACE(servicesFirst ? "services before the skin" : "services after the skin");
    Forms.clear();
    Dialogs.clear();
    // Replaces the fixture's manager, because the order of making the manager, loading the skin
    // and installing the services is what varies here.
    delete M;
    M = nullptr;
    if (servicesFirst) InstallFormSkinningServices();
    M = new TkSkinManager();
    ASSERT_EQ(skintest::LoadStoredSkin(*M, formstest::TestSkinOptions(), {{"M.BMP", skintest::MakeBmp(40, 10, 0x808080)}}), "");
    if (!servicesFirst) {
      EXPECT_FALSE(M->DialogHookSet()) << "no hook procedure existed when the skin was applied";
      InstallFormSkinningServices();
    }
    EXPECT_TRUE(M->DialogHookSet());

    TForm* f = NewForm();
    f->Show();
    Pump();
    EXPECT_EQ(std::count(Forms.begin(), Forms.end(), f), 1) << "the form got one run-time provider";

    // The key is queued beforehand because MessageBoxA blocks until the box closes; Return then
    // presses the default button, which gives IDOK.
    InjectKey(VK_RETURN, true);
    InjectKey(VK_RETURN, false);
    EXPECT_EQ(orvalin_test::Watched([&] { return MessageBoxA(f->Handle(), "Файл не является журналом полёта", "Орвалин", MB_OK); }), IDOK);
    ASSERT_EQ(Dialogs.size(), 1u) << "the message box got its frame adapter";
    EXPECT_FALSE(IsWindow(Dialogs[0]));
    f->Hide();
  }
}

TEST_F(DialogHook, FormRules) {
  InstallFormSkinningServices();
  struct Case {
    const char* Name;
    intptr_t Tag;
    unsigned Rules;
    bool Skinned;
  };
  // The tag is tested as a bit mask. In the low byte -98 is 10011110; -2 is 11111110 and contains
  // all those bits, while -3 is 11111101 and lacks bit 1, so that form is still skinned.
  const Case cases[] = {
      {"plain form", 0, TkSkinManager::srStdForms, true},
      {"tag -98", -98, TkSkinManager::srStdForms, false},
      {"tag -2 holds every bit of -98", -2, TkSkinManager::srStdForms, false},
      {"tag -3 does not", -3, TkSkinManager::srStdForms, true},
      {"forms not in the rules", 0, TkSkinManager::srStdDialogs, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Forms.clear();
    M->SkinningRules = c.Rules;
    TForm* f = NewForm();
    f->Tag = c.Tag;
    f->Show();
    Pump();
    EXPECT_EQ(Forms.size(), c.Skinned ? 1u : 0u);
    // A second activation makes nothing new.
    f->Hide();
    f->Show();
    Pump();
    EXPECT_EQ(Forms.size(), c.Skinned ? 1u : 0u);
    f->Hide();
  }
}

TEST_F(DialogHook, DialogRules) {
  InstallFormSkinningServices();
  // Two visible skinned dialogs: a third is left alone unless it holds a toolbar.
  NewDialog();
  NewDialog();
  EXPECT_EQ(Dialogs.size(), 2u);
  EXPECT_EQ(CountVisibleDialogs(), 2);
  HWND third = NewDialog();
  EXPECT_EQ(Dialogs.size(), 2u);
  EXPECT_EQ(FindProviderByHandle(third), nullptr);
  HWND withBar = NewDialog(true);
  EXPECT_EQ(Dialogs.size(), 3u);
  EXPECT_NE(FindProviderByHandle(withBar), nullptr);

  // The manager's event may refuse a dialog; without srStdDialogs none is skinned.
  for (HWND w : Owned) DestroyWindow(w);
  // Starting again with no open dialogs matters: otherwise the limit of two could refuse the next
  // one and hide whether the event did.
  Owned.clear();
  Dialogs.clear();
  // Allow becomes false for a real handle. If the event were given a null handle the dialog would
  // be accepted and the test would fail, so this also checks the data passed.
  M->OnSysDlgInit = [](TkcSysDlgData& D, bool& Allow) { Allow = D.DlgHandle == nullptr; };
  NewDialog();
  EXPECT_TRUE(Dialogs.empty());
  M->OnSysDlgInit = nullptr;
  M->SkinningRules = TkSkinManager::srStdForms;
  NewDialog();
  EXPECT_TRUE(Dialogs.empty());
}

// Providers of closed dialogs go at the next destroy event, and their slots are taken again: the
// list does not grow with every dialog of a long session.
TEST_F(DialogHook, ProviderListReusesReleasedSlots) {
  InstallFormSkinningServices();
  for (int i = 0; i < 50; ++i) DestroyWindow(NewDialog());
  DestroyWindow(NewDialog());
  EXPECT_EQ(Dialogs.size(), 51u);
  // A provider waits for the next destroy event, so one closed dialog's slot can still be taken
  // when another dialog opens: two slots serve all 51 dialogs.
  EXPECT_LE(DialogProviders().size(), 2u);
  EXPECT_LE(LiveProviders(), 1u);
  // The broadcasts reach the dialog windows through the list.
  HWND d = NewDialog();
  const std::vector<HWND> w = DialogProviderWindows();
  EXPECT_NE(std::find(w.begin(), w.end(), d), w.end());
}

TEST_F(DialogHook, DialogChildrenGetTheAdapterOfTheirClass) {
  InstallFormSkinningServices();
  std::vector<std::pair<TkcDialogAdapterKind, std::string>> made;
  for (auto k : {TkcDialogAdapterKind::Edit, TkcDialogAdapterKind::Button, TkcDialogAdapterKind::Static}) {
    // Stands in for the real adapters and notes the kind chosen. InDialogSetup must hold during
    // this call and be false again once the dialog is made.
    SetDialogAdapterFactory(k, [k, &made](HWND W, TkSkinManager* Mgr, const std::string& Section, bool Repaint) {
      made.emplace_back(k, Section);
      EXPECT_TRUE(InDialogSetup);
      return NewAdapter<TkcMainWnd>(W, nullptr, Mgr, Section, Repaint);
    });
  }
  HWND d = NewDialog();
  ASSERT_NE(FindProviderByHandle(d), nullptr);
  EXPECT_FALSE(InDialogSetup);
  HWND edit = GetDlgItem(d, 10), simple = GetDlgItem(d, 11), ok = GetDlgItem(d, IDOK);
  ASSERT_NE(GetWindowAdapter(edit), nullptr);
  EXPECT_TRUE(GetWindowAdapter(edit)->CreatedInDialog);
  EXPECT_NE(GetWindowAdapter(ok), nullptr);
  EXPECT_EQ(GetWindowAdapter(simple), nullptr) << "a simple static keeps its own look";
  // Three factories are set but two run, for the edit and the button.
  EXPECT_EQ(made.size(), 2u);
  EXPECT_EQ(SendMessageA(edit, SuiteMessage, SuiteWParam(scIsSkinned), 0), 1);
}

TEST_F(DialogHook, ChoiceOfChildAdapterByClassAndStyle) {
  using K = TkcDialogAdapterKind;
  struct Row {
    const char* Class;
    uint32_t Style, ExStyle;
    bool Visible;
    K Kind;
    const char* Section;
  };
  // Several rows settle which rule wins when styles share bits. Static 0xB and 0x3 both give 3
  // under a mask of 3, yet 0xB gets nothing; a static edge outranks the icon; button 0x7 has bit 2
  // set like 0xB, yet is a group box.
  const Row rows[] = {
      {"static", 0xB, 0, true, K::None, ""},
      {"static", 0x3, WS_EX_STATICEDGE, true, K::Edge, "EDIT"},
      {"static", 0x3, 0, true, K::Icon, "CHECKBOX"},
      {"static", 0x7, 0, true, K::Icon, "CHECKBOX"},  // a black frame passes the bit test
      {"static", 0x5, 0, true, K::None, ""},
      {"static", 0xD, 0, true, K::None, ""},
      {"static", 0x0, 0, true, K::Static, "CHECKBOX"},
      {"#32770", 0, 0, true, K::TransPanel, "CHECKBOX"},
      {"edit", 0, 0, true, K::Edit, "EDIT"},
      {"edit", 0, 0, false, K::None, ""},
      {"button", 0x7, 0, true, K::GroupBox, "GROUPBOX"},
      {"button", 0xB, 0, true, K::CheckBox, "CHECKBOX"},  // owner-drawn passes (style and 2) = 2
      {"button", 0x4, 0, true, K::CheckBox, "CHECKBOX"},
      {"button", 0x1, 0, true, K::Button, "BUTTON"},
      {"combobox", 0, 0, true, K::ComboBox, "COMBOBOX"},
      {"combolbox", 0, 0, true, K::ComboList, "COMBOBOX"},
      {"scrollbar", 0x10, 0, true, K::Sizer, "CHECKBOX"},
      {"scrollbar", 0x1, 0, true, K::None, ""},
      {"systabcontrol32", 0, 0, true, K::TabControl, "PAGECONTROL"},
      {"systabcontrol32", 0x2000, 0, true, K::None, ""},
      {"msctls_updown32", 0, 0, true, K::Spin, "SPEEDBUTTON_SMALL"},
      {"listbox", 0, 0, true, K::Edit, "EDIT"},
      {"toolbarwindow32", 0x200, 0, true, K::ToolBar, "BAR"},
      {"toolbarwindow32", 0, 0, true, K::ToolBar, "CHECKBOX"},
      {"msctls_progress32", 0, 0, true, K::None, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.Class) + " " + std::to_string(r.Style));
    const TkcDialogAdapterChoice c = ChooseDialogAdapterKind(r.Class, r.Style, r.ExStyle, r.Visible);
    EXPECT_EQ(c.Kind, r.Kind);
    EXPECT_STREQ(c.Section, r.Section);
  }
  // A hidden edit gets no adapter, but its choice still carries this flag.
  EXPECT_TRUE(ChooseDialogAdapterKind("edit", 0, 0, false).ClientPaintingOn);
  EXPECT_TRUE(ChooseDialogAdapterKind("listbox", 0, 0, true).DialogMode);
  EXPECT_EQ(ChooseDialogAdapterKind("combobox", 0, 0, true).Repaint, TkcRepaint::WhenDialogCached);
}

// Popup-menu windows get a menu adapter only while popups are skinned, and only once.
TEST_F(DialogHook, MenuWindowsGetAnAdapterWhenPopupsAreSkinned) {
  InstallFormSkinningServices();
  SetMenuWindowAdapterFactory([](HWND W, TkSkinManager* Mgr) { return NewAdapter<TkcMainWnd>(W, nullptr, Mgr, "MAINMENU", false); });
  // Calls the hook procedure directly with a made-up creation record, so no real menu has to be
  // opened.
  auto create = [](HWND W) {
    CREATESTRUCTA cs;
    // Menu windows are identified by the system class atom 0x8000, so this field holds a number
    // and must not be read as a string pointer.
    cs.lpszClass = reinterpret_cast<LPCSTR>(uintptr_t(0x8000));
    cs.style = LONG(WS_POPUP);
    CBT_CREATEWNDA cbt{&cs, nullptr};
    DialogCbtHook(HCBT_CREATEWND, reinterpret_cast<WPARAM>(W), reinterpret_cast<LPARAM>(&cbt));
  };
  HWND a = formstest::NewRecordingWindow(nullptr, WS_POPUP);
  M->SetSkinnedPopups(false);
  create(a);
  EXPECT_TRUE(MenuAdapters().empty());
  M->SetSkinnedPopups(true);
  create(a);
  ASSERT_EQ(MenuAdapters().size(), 1u);
  create(a);  // it answers for itself now
  EXPECT_EQ(MenuAdapters().size(), 1u);
  FreeMenuAdapters();
  EXPECT_TRUE(MenuAdapters().empty());
  // The window still exists here, so a null result shows that freeing the adapter detached it.
  EXPECT_EQ(GetWindowAdapter(a), nullptr);
  DestroyWindow(a);
}

}  // namespace
