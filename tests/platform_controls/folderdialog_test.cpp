// The folder browser over a temporary folder tree, driven by queued keys and by its callback.
#include "platform/controls/folderdialog.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/controls/specialfolders.h"
#include "tests/platform_controls/fixture.h"
#include "tests/support/ui/keys.h"
#include "tests/test_watchdog.h"

namespace {

namespace fs = std::filesystem;

// The mounted volumes of this machine the places end with.
std::vector<std::string> Volumes() {
  std::vector<std::string> out;
  for (const TPlace& p : UserPlaces())
    if (p.Kind == TPlaceKind::Volume) out.push_back(p.Path);
  return out;
}

struct TCall {
  UINT Msg;
  std::string Path;  // BFFM_SELCHANGED: the folder selected
};

// What the callback saw, and what it does on BFFM_INITIALIZED.
std::vector<TCall> g_calls;
std::function<void(HWND)> g_onInit;
HWND g_dialog = nullptr;

int Recorder(HWND h, UINT msg, LPARAM l, LPARAM data) {
  EXPECT_EQ(data, LPARAM(0x5EED));
  g_dialog = h;
  TCall c{msg, {}};
  if (msg == BFFM_SELCHANGED) {
    char buf[MAX_PATH];
    if (SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(l), buf)) c.Path = buf;
  }
  g_calls.push_back(c);
  if (msg == BFFM_INITIALIZED && g_onInit) g_onInit(h);
  return 0;
}

std::string ItemText(HWND tree, HTREEITEM h) {
  char buf[MAX_PATH] = {};
  TVITEMA it;
  it.mask = TVIF_TEXT | TVIF_HANDLE;
  it.hItem = h;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  SendMessageA(tree, TVM_GETITEMA, 0, LPARAM(&it));
  return buf;
}

// The texts of an item's children (of the top items for nullptr).
std::vector<std::string> Children(HWND tree, HTREEITEM parent) {
  std::vector<std::string> out;
  HTREEITEM c = reinterpret_cast<HTREEITEM>(
      SendMessageA(tree, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT, LPARAM(parent)));
  for (; c; c = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(c))))
    out.push_back(ItemText(tree, c));
  return out;
}

HTREEITEM Selected(HWND tree) { return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)); }

class FolderDialogTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    Root = fs::temp_directory_path() / ("orvalin_bff_" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root / "alpha" / "inner");
    fs::create_directories(Root / "Beta" / "deep");
    fs::create_directories(Root / ".hidden" / "secret");
    fs::create_directories(Root / ".config");
    std::ofstream(Root / "file.txt") << "x";
    std::ofstream(Root / ".config" / "user-dirs.dirs") << "# special folders\n"
                                                        << "XDG_DOCUMENTS_DIR=\"$HOME/Beta\"\n"
                                                        << "XDG_MUSIC_DIR=\"$HOME/missing\"\n"
                                                        << "XDG_DESKTOP_DIR=\"$HOME\"\n";
    SaveEnv("HOME", Root.string());
    SaveEnv("XDG_CONFIG_HOME", (Root / ".config").string());
    g_calls.clear();
    g_onInit = nullptr;
    g_dialog = nullptr;
    Info.hwndOwner = Parent;
    Info.pszDisplayName = Name;
    Info.lpszTitle = "Выберите каталог для сохранения";
    Info.lpfn = &Recorder;
    Info.lParam = 0x5EED;
  }
  void TearDown() override {
    for (auto& [k, v] : Saved) v.empty() ? unsetenv(k.c_str()) : setenv(k.c_str(), v.c_str(), 1);
    fs::permissions(Root, fs::perms::owner_all, fs::perm_options::add);
    std::error_code ec;
    fs::remove_all(Root, ec);
    g_onInit = nullptr;
    ControlTest::TearDown();
  }
  void SaveEnv(const char* k, const std::string& v) {
    const char* old = std::getenv(k);
    Saved.emplace_back(k, old ? old : "");
    setenv(k, v.c_str(), 1);
  }
  static void Keys(std::initializer_list<UINT> keys) { orvalin_test::Keys(keys); }
  static void Type(const std::string& s) { orvalin_test::Type(s); }
  static void Alt(const char* letter) { orvalin_test::Alt(letter); }
  // Runs the dialog; "" when cancelled.
  std::string Browse() {
    LPITEMIDLIST item = orvalin_test::Watched([&] { return SHBrowseForFolderA(&Info); });
    if (!item) return "";
    char buf[MAX_PATH];
    EXPECT_TRUE(SHGetPathFromIDListA(item, buf));
    ILFree(item);
    return buf;
  }
  std::string P(const fs::path& rel) { return (Root / rel).string(); }
  std::vector<std::string> Selections() {
    std::vector<std::string> out;
    for (auto& c : g_calls)
      if (c.Msg == BFFM_SELCHANGED) out.push_back(c.Path);
    return out;
  }

  fs::path Root;
  std::vector<std::pair<std::string, std::string>> Saved;
  BROWSEINFOA Info;
  char Name[MAX_PATH] = {};
};

TEST_F(FolderDialogTest, KeysWalkIntoTheTreeAndTheCallbackFollows) {
  std::vector<std::string> top;
  g_onInit = [&](HWND dlg) {
    HWND tree = GetDlgItem(dlg, IDC_BFF_TREE);
    top = Children(tree, nullptr);
    char title[128] = {};
    GetDlgItemTextA(dlg, IDC_BFF_TITLE, title, sizeof title);
    EXPECT_STREQ(title, "Выберите каталог для сохранения");
  };
  // home is selected first: open it, down to "alpha", open it, down to "inner", OK
  Keys({VK_RIGHT, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN});
  EXPECT_EQ(Browse(), P("alpha/inner"));
  EXPECT_STREQ(Name, "inner");
  // the home folder, the special folders that exist (not home itself, not a missing one), "/",
  // then the machine's mounted volumes
  std::vector<std::string> want{Root.filename().string(), "Beta", "/"};
  for (const std::string& v : Volumes()) want.push_back(fs::path(v).filename().string());
  EXPECT_EQ(top, want);
  ASSERT_FALSE(g_calls.empty());
  EXPECT_EQ(g_calls[0].Msg, BFFM_INITIALIZED);
  EXPECT_EQ(Selections(), (std::vector<std::string>{Root.string(), P("alpha"), P("alpha/inner")}));
}

TEST_F(FolderDialogTest, HiddenFoldersAndFilesAreLeftOutAndChildrenComeOnExpand) {
  std::vector<std::string> before, after;
  size_t countBefore = 0;
  g_onInit = [&](HWND dlg) {
    HWND tree = GetDlgItem(dlg, IDC_BFF_TREE);
    HTREEITEM home = Selected(tree);
    before = Children(tree, home);  // nothing read before the folder is opened
    countBefore = size_t(SendMessageA(tree, TVM_GETCOUNT, 0, 0));
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(home));
    after = Children(tree, home);
    // opening it again reads nothing twice
    SendMessageA(tree, TVM_EXPAND, TVE_COLLAPSE, LPARAM(home));
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(home));
    EXPECT_EQ(Children(tree, home), after);
  };
  Keys({VK_ESCAPE});
  EXPECT_EQ(Browse(), "");
  EXPECT_TRUE(before.empty());
  EXPECT_EQ(countBefore, 3u + Volumes().size());
  EXPECT_EQ(after, (std::vector<std::string>{"alpha", "Beta"}));  // case-blind order, no ".hidden", no file
}

TEST_F(FolderDialogTest, CallbackSelectsAPathSetsTheStatusAndDisablesOk) {
  // a path, even inside a hidden folder, is opened down to and selected; the only selection
  // report is the one for it
  Info.ulFlags = BIF_STATUSTEXT;
  g_onInit = [&](HWND dlg) {
    SendMessageA(dlg, BFFM_SETSELECTIONA, TRUE, LPARAM(P(".hidden/secret").c_str()));
    SendMessageA(dlg, BFFM_SETSTATUSTEXTA, 0, LPARAM("Сюда будут записаны полёты"));
    char status[128] = {};
    GetDlgItemTextA(dlg, IDC_BFF_STATUS, status, sizeof status);
    EXPECT_STREQ(status, "Сюда будут записаны полёты");
  };
  Keys({VK_RETURN});
  EXPECT_EQ(Browse(), P(".hidden/secret"));
  EXPECT_EQ(Selections(), (std::vector<std::string>{P(".hidden/secret")}));
  EXPECT_EQ(g_calls.front().Msg, BFFM_INITIALIZED);

  // an item selects too; with OK disabled Enter does nothing and Escape cancels
  g_calls.clear();
  LPITEMIDLIST beta = ILCreateFromPathA(P("Beta/deep").c_str());
  ASSERT_NE(beta, nullptr);
  g_onInit = [&](HWND dlg) {
    SendMessageA(dlg, BFFM_SETSELECTIONA, FALSE, LPARAM(beta));
    SendMessageA(dlg, BFFM_ENABLEOK, 0, FALSE);
  };
  Keys({VK_RETURN, VK_ESCAPE});
  EXPECT_EQ(Browse(), "");
  ILFree(beta);
  // Beta is both a top item (a special folder) and under home: the closest top item holds it
  ASSERT_FALSE(Selections().empty());
  EXPECT_EQ(Selections().back(), P("Beta/deep"));
}

TEST_F(FolderDialogTest, NewFolderIsMadeWithAFreeNameThenNamedByTheUser) {
  fs::create_directory(Root / "alpha" / "Новая папка");
  LPITEMIDLIST root = ILCreateFromPathA(P("alpha").c_str());
  Info.pidlRoot = root;
  Info.ulFlags = BIF_NEWDIALOGSTYLE;
  std::vector<std::string> top;
  g_onInit = [&](HWND dlg) { top = Children(GetDlgItem(dlg, IDC_BFF_TREE), nullptr); };
  // the free name is made and selected; Enter keeps it as it is, the next Enter is OK
  Alt("с");
  Keys({VK_RETURN, VK_RETURN});
  EXPECT_EQ(Browse(), P("alpha/Новая папка (2)"));
  EXPECT_TRUE(fs::is_directory(Root / "alpha" / "Новая папка (2)"));
  EXPECT_EQ(top, (std::vector<std::string>{"alpha"}));

  // a name typed over it renames the folder on disk, and the selection follows
  g_calls.clear();
  Alt("с");
  Type("Полёты");
  Keys({VK_RETURN, VK_RETURN});
  EXPECT_EQ(Browse(), P("alpha/Полёты"));
  EXPECT_TRUE(fs::is_directory(Root / "alpha" / "Полёты"));
  EXPECT_FALSE(fs::exists(Root / "alpha" / "Новая папка (3)"));
  EXPECT_EQ(Selections().back(), P("alpha/Полёты"));

  // a name that is taken is refused with a message; the folder keeps its made name
  Alt("с");
  Type("inner");
  Keys({VK_RETURN, VK_RETURN, VK_RETURN});  // accept the label, acknowledge the message, OK
  EXPECT_EQ(Browse(), P("alpha/Новая папка (3)"));
  EXPECT_TRUE(fs::is_directory(Root / "alpha" / "inner"));

  // without the new dialog style, or with BIF_NONEWFOLDERBUTTON, there is no such button
  for (UINT flags : {0u, BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON}) {
    Info.ulFlags = flags;
    bool button = true;
    g_onInit = [&](HWND dlg) { button = GetDlgItem(dlg, IDC_BFF_NEWFOLDER) != nullptr; };
    Alt("с");
    Keys({VK_ESCAPE});
    EXPECT_EQ(Browse(), "");
    EXPECT_FALSE(button);
  }
  EXPECT_FALSE(fs::exists(Root / "alpha" / "inner" / "Новая папка"));
  ILFree(root);
}

TEST_F(FolderDialogTest, TypedPathsAreTakenOrRefused) {
  Info.ulFlags = BIF_EDITBOX;
  struct Case {
    std::string Typed;
    std::string Expect;  // "" = refused, then cancelled
  } cases[] = {
      {"Beta", P("Beta")},              // under the selected folder (home)
      {P("alpha/inner"), P("alpha/inner")},  // absolute
      {"~/alpha", P("alpha")},
      {"нет такой", ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    g_calls.clear();
    std::string shown;
    g_onInit = [&](HWND dlg) {
      char buf[MAX_PATH] = {};
      GetDlgItemTextA(dlg, IDC_BFF_EDIT, buf, sizeof buf);
      shown = buf;
    };
    Alt("п");  // the field, its text selected
    Type(c.Typed);
    if (c.Expect.empty()) Keys({VK_RETURN, VK_RETURN, VK_ESCAPE});  // the warning, then cancel
    else Keys({VK_RETURN});
    EXPECT_EQ(Browse(), c.Expect);
  }
}

TEST_F(FolderDialogTest, UnreadableOrVanishedFoldersShowNoChildren) {
  fs::create_directories(Root / "locked" / "in");
  fs::permissions(Root / "locked", fs::perms::none);
  bool enforced = ::geteuid() != 0;  // permissions do not stop the superuser
  LPITEMIDLIST root = ILCreateFromPathA(Root.c_str());
  Info.pidlRoot = root;
  std::vector<std::string> kids;
  std::vector<std::string> lockedKids;
  g_onInit = [&](HWND dlg) {
    HWND tree = GetDlgItem(dlg, IDC_BFF_TREE);
    HTREEITEM top = Selected(tree);
    kids = Children(tree, top);
    // Beta vanishes after it was listed; opening it finds nothing
    fs::remove_all(Root / "Beta");
    for (HTREEITEM c = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(top))); c;
         c = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(c)))) {
      SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(c));
      if (ItemText(tree, c) == "Beta") {
        EXPECT_TRUE(Children(tree, c).empty());
      }
      if (ItemText(tree, c) == "locked") lockedKids = Children(tree, c);
    }
  };
  Keys({VK_ESCAPE});
  EXPECT_EQ(Browse(), "");
  EXPECT_EQ(kids, (std::vector<std::string>{"alpha", "Beta", "locked"}));
  if (enforced) {
    EXPECT_TRUE(lockedKids.empty());
  }
  ILFree(root);
}

TEST(FolderItems, PathsRoundTripAndBadItemsFail) {
  char buf[MAX_PATH];
  fs::path tmp = fs::temp_directory_path();
  LPITEMIDLIST item = ILCreateFromPathA(tmp.c_str());
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(SHGetPathFromIDListA(item, buf));
  EXPECT_EQ(std::string(buf), fs::canonical(tmp).string());
  ILFree(item);
  EXPECT_EQ(ILCreateFromPathA("/no/such/folder/here"), nullptr);
  EXPECT_EQ(ILCreateFromPathA(""), nullptr);
  EXPECT_FALSE(SHGetPathFromIDListA(nullptr, buf));
  // a folder path longer than MAX_PATH does not fit the caller's buffer
  fs::path deep = tmp / ("orvalin_long_" + std::to_string(::getpid()));
  fs::path p = deep;
  while (p.string().size() <= size_t(MAX_PATH)) p /= std::string(40, 'd');
  fs::create_directories(p);
  LPITEMIDLIST longItem = ILCreateFromPathA(p.c_str());
  ASSERT_NE(longItem, nullptr);
  EXPECT_FALSE(SHGetPathFromIDListA(longItem, buf));
  EXPECT_STREQ(buf, "");
  CoTaskMemFree(longItem);
  fs::remove_all(deep);
}

}  // namespace

namespace {

// The places the file and folder dialogs share: the mount table gives the volumes, the user's
// folder list the desktop and the special folders.
TEST(PlacesTest, MountedVolumesAreTheUsersDisksAndMountsNotTheSystems) {
  fs::path table = fs::temp_directory_path() / ("orvalin_mounts_" + std::to_string(::getpid()));
  std::ofstream(table) << "proc /proc proc rw 0 0\n"
                          "/dev/sda2 / ext4 rw 0 0\n"
                          "/dev/sda1 /boot/efi vfat rw 0 0\n"
                          "/dev/sda3 /home ext4 rw 0 0\n"
                          "/dev/sdb1 /media/user/ФЛЕШКА\\040USB vfat rw 0 0\n"
                          "/dev/loop3 /snap/core/1 squashfs ro 0 0\n"
                          "/dev/loop4 /media/user/image iso9660 ro 0 0\n"
                          "/dev/sdc1 /data ext4 rw 0 0\n"
                          "server:/share /mnt/nas nfs rw 0 0\n"
                          "tmpfs /run/user/1000 tmpfs rw 0 0\n"
                          "gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw 0 0\n"
                          "/dev/sdb1 /media/user/ФЛЕШКА\\040USB vfat rw 0 0\n"
                          "broken-line\n"
                          "/dev/sdd1 relative ext4 rw 0 0\n";
  EXPECT_EQ(MountedVolumes(table.string()),
            (std::vector<std::string>{"/media/user/ФЛЕШКА USB", "/media/user/image", "/data", "/mnt/nas"}));
  EXPECT_TRUE(MountedVolumes((table / "missing").string()).empty());
  fs::remove(table);
}

TEST(PlacesTest, HomeDesktopUserFoldersRootThenVolumesEachOnce) {
  fs::path home = fs::temp_directory_path() / ("orvalin_places_" + std::to_string(::getpid()));
  fs::create_directories(home / "Стол");
  fs::create_directories(home / "Документы");
  fs::create_directories(home / ".config");
  fs::create_directories(home / "usb");
  std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n"
                                                        "XDG_DESKTOP_DIR=\"$HOME/Стол\"\n"
                                                        "XDG_MUSIC_DIR=\"$HOME/missing\"\n";
  fs::path table = home / "mounts";
  std::ofstream(table) << "/dev/sdb1 " << (home / "usb").string() << " vfat rw 0 0\n"
                       << "/dev/sdc1 /nowhere-at-all ext4 rw 0 0\n";
  const char* oldHome = std::getenv("HOME");
  const char* oldCfg = std::getenv("XDG_CONFIG_HOME");
  std::string savedHome = oldHome ? oldHome : "", savedCfg = oldCfg ? oldCfg : "";
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  std::vector<std::string> seen;
  for (const TPlace& p : UserPlaces(table.string())) seen.push_back(p.Name + " " + p.Path);
  savedHome.empty() ? unsetenv("HOME") : setenv("HOME", savedHome.c_str(), 1);
  savedCfg.empty() ? unsetenv("XDG_CONFIG_HOME") : setenv("XDG_CONFIG_HOME", savedCfg.c_str(), 1);
  std::string h = fs::weakly_canonical(home).string();
  // the desktop before the other folders whatever the list's order; a volume that is not there is left out
  EXPECT_EQ(seen, (std::vector<std::string>{"Домашняя папка " + h, "Рабочий стол " + h + "/Стол",
                                            "Документы " + h + "/Документы", "Файловая система /", "usb " + h + "/usb"}));
  fs::remove_all(home);
}

}  // namespace
