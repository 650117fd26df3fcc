// Skinned popup menus: hooking (our handlers only, never the application's), item measures, and
// an open popup painted from MAINMENU, ICOLINE and MENUITEM with its window adapter.
#include "classlib/menus.h"
#include "classlib/sysutils.h"
#include "platform/user/display_backend.h"
#include "skin/forms/dialog_hook.h"
#include "skin/forms/skinable_menus.h"
#include "tests/skin_forms/forms_fixture.h"
#include "tests/test_watchdog.h"

using namespace skin;
using formstest::Heard;

namespace {

class SkinnedMenus : public formstest::FormsTest {
protected:
  void SetUp() override {
    SkinServices() = TkSkinServices();
    FormsTest::SetUp();
    // MAINMENU: grey with a 3-pixel border from the master bitmap's blue; ICOLINE yellow;
    // MENUITEM clear (the popup's background shows), hot red.
    ASSERT_EQ(skintest::LoadStoredSkin(
                  *M,
                  "[GLOBALINFO]\nMASTERBITMAP=M.BMP\nCOLOR=12632256\nBORDERCOLOR=8421504\n"
                  "[MAINMENU]\nCOLOR=12632256\nBORDERSMASK=^0000^0000^0040^0010^0003^0003^0003^0003^1^0^0^0\n"
                  "[ICOLINE]\nCOLOR=65535\n[MENUITEM]\nCOLOR=16777215\nTRANSPARENCY=100\nHOTCOLOR=255\nHOTTRANSPARENCY=0\n",
                  {{"M.BMP", skintest::MakeBmp(40, 10, 0x0000CC)}}),
              "");
    InstallFormSkinningServices();
    F = NewForm();
    Menu = new TPopupMenu(F);
    for (const char* c : {"Открыть", "Сохранить", "-", "Выход"}) {
      auto* i = new TMenuItem(Menu);
      i->SetCaption(c);
      Menu->Items()->Add(i);
    }
    Menu->Items()->Items(3)->SetShortCut(ShortCut('Q', false, true, false));
    Helper = formstest::NewRecordingWindow(nullptr, WS_POPUP, 10, 10);
  }
  void TearDown() override {
    Heard().OnLook = nullptr;
    DestroyWindow(Helper);
    FormsTest::TearDown();
    SkinServices() = TkSkinServices();
    SetMenuWindowAdapterFactory(nullptr);
  }
  // The popup skinned and its form shown.
  TkSkinableMenus* HookAndShow() {
    TkSkinableMenus* menus = SkinableMenusOf(M);
    menus->HookMenu(Menu, true);
    F->Show();
    Pump();
    return menus;
  }
  // The window rows each item of the popup starts at, and where the last one ends.
  std::vector<int> ItemTops(TkSkinableMenus* Menus) {
    TBitmap scratch(10, 10);
    std::vector<int> top{3};
    for (int i = 0; i < Menu->Items()->Count(); ++i) {
      int w = 0, h = 0;
      Menus->MeasurePopupItem(Menu->Items()->Items(i), scratch.Canvas(), w, h);
      top.push_back(top.back() + h);
    }
    return top;
  }
  // "Справка" as the first item of a second column.
  TMenuItem* AddSecondColumn() {
    auto* help = new TMenuItem(Menu);
    help->SetCaption("Справка");
    help->SetBreak(TMenuBreak::mbBreak);
    Menu->Items()->Add(help);
    return help;
  }
  TForm* F = nullptr;
  TPopupMenu* Menu = nullptr;
  HWND Helper = nullptr;
};

// Puts the locale's reading direction back after a test that changed it.
struct TLocaleBack {
  bool Was = SysLocale.MiddleEast;
  ~TLocaleBack() { SysLocale.MiddleEast = Was; }
};

// The fixture's skin with an EXTRALINE section (green).
const char* const ExtraLineSkin =
    "[GLOBALINFO]\nMASTERBITMAP=M.BMP\nCOLOR=12632256\nBORDERCOLOR=8421504\n"
    "[MAINMENU]\nCOLOR=12632256\nBORDERSMASK=^0000^0000^0040^0010^0003^0003^0003^0003^1^0^0^0\n"
    "[ICOLINE]\nCOLOR=65535\n[MENUITEM]\nCOLOR=16777215\nTRANSPARENCY=100\nHOTCOLOR=255\nHOTTRANSPARENCY=0\n"
    "[EXTRALINE]\nCOLOR=32768\n";

TEST_F(SkinnedMenus, HookingKeepsTheApplicationsOwnHandlers) {
  bool own = false;
  Menu->Items()->Items(1)->OnMeasureItem = [&own](TObject*, TCanvas*, int&, int&) { own = true; };
  TkSkinableMenus* menus = SkinableMenusOf(M);
  menus->HookMenu(Menu, true);
  EXPECT_TRUE(Menu->OwnerDraw());
  EXPECT_TRUE(Menu->Items()->Items(0)->OnMeasureItem);
  int w = 0, h = 0;
  Menu->Items()->Items(1)->OnMeasureItem(Menu->Items()->Items(1), nullptr, w, h);
  EXPECT_TRUE(own) << "an item with its own handler keeps it";
  menus->HookMenu(Menu, false);
  EXPECT_FALSE(Menu->OwnerDraw());
  EXPECT_FALSE(Menu->Items()->Items(0)->OnMeasureItem);
  EXPECT_TRUE(Menu->Items()->Items(1)->OnMeasureItem) << "unhooking removes only ours";
}

TEST_F(SkinnedMenus, ItemMeasures) {
  TkSkinableMenus* menus = SkinableMenusOf(M);
  TBitmap bmp(10, 10);
  TCanvas* c = bmp.Canvas();
  int w = 0, h = 0;
  menus->MeasurePopupItem(Menu->Items()->Items(2), c, w, h);
  EXPECT_EQ(h, 2) << "a divider";
  menus->MeasurePopupItem(Menu->Items()->Items(0), c, w, h);
  EXPECT_GE(h, 16 + 2 * 2 + 2) << "glyph column, margins";
  const int plain = w;
  menus->MeasurePopupItem(Menu->Items()->Items(3), c, w, h);
  EXPECT_GT(w, plain) << "the shortcut text widens the item";
  auto* caption = new TMenuItem(Menu);
  caption->SetCaption("--");
  Menu->Items()->Add(caption);
  EXPECT_TRUE(TkSkinableMenus::IsCaptionItem(caption));
  EXPECT_FALSE(TkSkinableMenus::IsCaptionItem(Menu->Items()->Items(2)));
}

// "Файл"-style popup: opened, looked at while open, closed with Escape.
TEST_F(SkinnedMenus, OpenPopupIsPaintedFromTheSkin) {
  SkinableMenusOf(M)->HookMenu(Menu, true);
  F->Show();
  Pump();
  HWND popup = nullptr;
  bool adapted = false;
  uint32_t frame = 0, icoLine = 0, item = 0;
  int looks = 0;
  Heard().OnLook = [&] {
    popup = FindWindowA("#32768", nullptr);
    if (!popup) return;
    const uint32_t* px = nullptr;
    int w = 0, h = 0;
    if (++looks == 1) {
      adapted = dynamic_cast<TkcMnuWnd*>(GetWindowAdapter(popup)) != nullptr;
      if (GetWindowSurface(popup, &px, &w, &h) && w > 40 && h > 20) {
        frame = px[size_t(h / 2) * size_t(w) + 1] & 0xFFFFFF;
        icoLine = px[size_t(3 + 5) * size_t(w) + 3 + 6] & 0xFFFFFF;
        item = px[size_t(3 + 5) * size_t(w) + size_t(w - 12)] & 0xFFFFFF;
      }
      formstest::ShotWindow(popup, "popup_menu");
    }
    InjectKey(VK_ESCAPE, true);
    InjectKey(VK_ESCAPE, false);
  };
  PostMessageA(Helper, WM_USER + 50, 0, 0);
  orvalin_test::WatchedSteps([&] { Menu->Popup(200, 200); });
  Pump();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(adapted);
  EXPECT_EQ(frame, 0x0000CCu) << "the MAINMENU border";
  EXPECT_EQ(icoLine, 0xFFFF00u) << "the ICOLINE column";
  EXPECT_EQ(item, 0xC0C0C0u) << "a clear MENUITEM shows the popup's MAINMENU background";
  EXPECT_TRUE(MenuAdapters().empty()) << "the popup adapters go with the last popup";
}

}  // namespace

namespace {

// The selected item is painted in the hot state of MENUITEM.
TEST_F(SkinnedMenus, SelectedItemIsPaintedHot) {
  TkSkinableMenus* menus = SkinableMenusOf(M);
  TBitmap bmp(120, 30);
  TMenuItem* item = Menu->Items()->Items(0);
  ASSERT_NE(menus->GetMenuBorderInfo(item, 126, nullptr, 60), nullptr);  // the popup's record, as its window would
  menus->PaintPopupItem(item, bmp.Canvas(), TRect(0, 0, 120, 22), TOwnerDrawState{TOwnerDrawStateItem::odSelected});
  EXPECT_EQ(GetPixel(bmp.Canvas()->Handle(), 110, 10) & 0xFFFFFF, COLORREF(0x0000FF)) << "red";
}

}  // namespace

namespace {

// A form's main menu: its popups are hooked when the form is first activated, its menu line is
// left to the form's provider.
TEST_F(SkinnedMenus, FormMenusAreHookedAtActivation) {
  auto* main = new TMainMenu(F);
  auto* file = new TMenuItem(main);
  file->SetCaption("Файл");
  main->Items()->Add(file);
  auto* open = new TMenuItem(main);
  open->SetCaption("Открыть");
  file->Add(open);
  F->SetMenu(main);
  F->Show();
  Pump();
  EXPECT_TRUE(open->OnMeasureItem) << "the popup item is skinned";
  EXPECT_FALSE(file->OnMeasureItem) << "the menu line item is the provider's";
  EXPECT_TRUE(main->OwnerDraw());
  EXPECT_TRUE(Menu->OwnerDraw()) << "and so are the form's popup menus";
}

}  // namespace

namespace {

struct TPopupImage {
  std::vector<uint32_t> Pixels;
  int Width = 0, Height = 0;
  uint32_t At(int X, int Y) const { return Pixels[size_t(Y) * size_t(Width) + size_t(X)] & 0xFFFFFF; }
};

// Opens the popup, takes its whole window image once it is painted (and a shot of it when named),
// and closes it with Escape.
TPopupImage OpenedPopupImage(TPopupMenu* Menu, HWND Helper, const char* Shot = nullptr) {
  TPopupImage image;
  Heard().OnLook = [&] {
    HWND popup = FindWindowA("#32768", nullptr);
    if (!popup) return;
    const uint32_t* px = nullptr;
    if (image.Pixels.empty() && GetWindowSurface(popup, &px, &image.Width, &image.Height)) {
      image.Pixels.assign(px, px + size_t(image.Width) * size_t(image.Height));
      if (Shot) formstest::ShotWindow(popup, Shot);
    }
    InjectKey(VK_ESCAPE, true);
    InjectKey(VK_ESCAPE, false);
  };
  PostMessageA(Helper, WM_USER + 50, 0, 0);
  orvalin_test::WatchedSteps([&] { Menu->Popup(200, 200); });
  PumpMessagesUntilIdle();
  Heard().OnLook = nullptr;
  return image;
}

// What a popup keeps between openings follows the skin: reopened it paints the same pixels, after
// a change of skin it paints the new skin, and back in the first skin the first pixels again.
TEST_F(SkinnedMenus, PopupPaintsTheSameAcrossReopeningAndSkinChanges) {
  const std::string skinA =
      "[GLOBALINFO]\nMASTERBITMAP=M.BMP\nCOLOR=12632256\nBORDERCOLOR=8421504\n"
      "[MAINMENU]\nCOLOR=12632256\nBORDERSMASK=^0000^0000^0040^0010^0003^0003^0003^0003^1^0^0^0\n"
      "[ICOLINE]\nCOLOR=65535\n[MENUITEM]\nCOLOR=16777215\nTRANSPARENCY=100\nHOTCOLOR=255\nHOTTRANSPARENCY=0\n";
  // The same sections in other colours and a wider border.
  const std::string skinB =
      "[GLOBALINFO]\nMASTERBITMAP=M.BMP\nCOLOR=8421504\nBORDERCOLOR=0\n"
      "[MAINMENU]\nCOLOR=8454016\nBORDERSMASK=^0000^0000^0040^0010^0004^0004^0004^0004^1^0^0^0\n"
      "[ICOLINE]\nCOLOR=16711935\n[MENUITEM]\nCOLOR=16777215\nTRANSPARENCY=100\nHOTCOLOR=255\nHOTTRANSPARENCY=0\n";
  SkinableMenusOf(M)->HookMenu(Menu, true);
  F->Show();
  Pump();
  const TPopupImage first = OpenedPopupImage(Menu, Helper);
  ASSERT_GT(first.Width, 40);
  ASSERT_GT(first.Height, 20);
  EXPECT_EQ(OpenedPopupImage(Menu, Helper).Pixels, first.Pixels) << "reopened in the same skin";

  ASSERT_EQ(skintest::LoadStoredSkin(*M, skinB, {{"M.BMP", skintest::MakeBmp(40, 10, 0x00AA00)}}, "B"), "");
  SkinableMenusOf(M)->HookMenu(Menu, true);
  const TPopupImage other = OpenedPopupImage(Menu, Helper);
  ASSERT_EQ(other.Width, first.Width);
  ASSERT_EQ(other.Height, first.Height);
  EXPECT_EQ(other.At(1, other.Height / 2), 0x00AA00u) << "the new skin's border";
  EXPECT_EQ(other.At(3, other.Height / 2), 0x00AA00u) << "four pixels wide now";
  EXPECT_EQ(other.At(4 + 5, 3 + 5), 0xFF00FFu) << "the new ICOLINE";
  EXPECT_EQ(other.At(other.Width - 12, 3 + 5), 0x80FF80u) << "the new MAINMENU under a clear item";

  ASSERT_EQ(skintest::LoadStoredSkin(*M, skinA, {{"M.BMP", skintest::MakeBmp(40, 10, 0x0000CC)}}, "A"), "");
  SkinableMenusOf(M)->HookMenu(Menu, true);
  EXPECT_EQ(OpenedPopupImage(Menu, Helper).Pixels, first.Pixels) << "back in the first skin";
}


// The extra line: a strip left of a popup's first column, as wide as MenuSupport says, with its
// caption written from the bottom up; the first column's items are wider by it, later columns not.
TEST_F(SkinnedMenus, TheExtraLineShowsLeftOfTheFirstColumn) {
  ASSERT_EQ(skintest::LoadStoredSkin(*M, ExtraLineSkin, {{"M.BMP", skintest::MakeBmp(40, 10, 0x0000CC)}}, "X"), "");
  TMenuItem* help = AddSecondColumn();
  TkSkinableMenus* menus = HookAndShow();
  TBitmap bmp(10, 10);
  auto width = [&](TMenuItem* I) {
    int w = 0, h = 0;
    menus->MeasurePopupItem(I, bmp.Canvas(), w, h);
    return w;
  };
  TMenuItem* open = Menu->Items()->Items(0);
  const int plainOpen = width(open), plainHelp = width(help);
  M->MenuSupport.SetUseExtraLine(true);
  M->MenuSupport.SetExtraLineWidth(20);
  constexpr uint32_t strip = 0x008000, icoLine = 0xFFFF00;
  struct Case {
    const char* What;
    bool Handler, Hide, SkinSelect, Shown;
  } cases[] = {
      {"without a handler the line shows its default caption", false, false, false, true},
      {"a handler may hide it", true, true, false, false},
      {"a handler that leaves it shows it", true, false, false, true},
      {"never for the skin selection menu", true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TMenuItem* asked = nullptr;
    M->OnGetMenuExtraLineData = nullptr;
    if (c.Handler)
      M->OnGetMenuExtraLineData = [&](TMenuItem* First, std::string&, std::string& Caption, TBitmap*&, bool& Visible) {
        asked = First;
        Caption = "&Орвалин";
        Visible = !c.Hide;
      };
    open->SetName(c.SkinSelect ? "SkinSelectItem" : "");
    EXPECT_EQ(width(open), plainOpen + (c.Shown ? 20 : 0)) << "the first column";
    EXPECT_EQ(width(help), plainHelp) << "a later column";
    const TPopupImage image = OpenedPopupImage(Menu, Helper, c.Shown ? "popup_extra_line" : nullptr);
    ASSERT_GT(image.Width, 60);
    EXPECT_EQ(asked, c.Handler && !c.SkinSelect ? open : nullptr) << "asked about the popup's first item";
    EXPECT_EQ(image.At(3 + 1, image.Height / 2) == strip, c.Shown) << "the strip";
    // the icon column right of it runs down unbroken: the skin draws the divider too
    int gaps = 0;
    for (int y = 3; y < image.Height - 3; ++y) gaps += image.At(3 + (c.Shown ? 20 : 0) + 6, y) != icoLine;
    EXPECT_EQ(gaps, 0) << "the icon column right of it";
    int caption = 0;
    for (int y = 3; y < image.Height - 3; ++y)
      for (int x = 3; x < 3 + 20; ++x) caption += image.At(x, y) != strip && image.At(x, y) != icoLine;
    if (c.Shown) {
      EXPECT_GT(caption, 20) << "the caption written up the strip";
    }
  }
}

}  // namespace

namespace {

// Pixels that are none of the popup's plain colours: text and arrows.
bool Ink(uint32_t Px) {
  return Px != 0xC0C0C0u && Px != 0xFFFF00u && Px != 0x008000u && Px != 0x0000CCu && Px != 0x808080u;
}

// A menu that reads right to left, in a right-to-left locale, is the mirror image of the usual
// one: frame, extra line, icon column and divider change sides, captions stand right-aligned
// left of the icon column, the shortcut and the sub-menu's arrow at the left.
TEST_F(SkinnedMenus, ARightToLeftMenuIsTheMirrorImage) {
  ASSERT_EQ(skintest::LoadStoredSkin(*M, ExtraLineSkin, {{"M.BMP", skintest::MakeBmp(40, 10, 0x0000CC)}}, "R"), "");
  M->MenuSupport.SetUseExtraLine(true);
  M->MenuSupport.SetExtraLineWidth(20);
  M->OnGetMenuExtraLineData = [](TMenuItem*, std::string&, std::string& Caption, TBitmap*&, bool&) { Caption.clear(); };
  auto* inner = new TMenuItem(Menu);
  inner->SetCaption("Как...");
  Menu->Items()->Items(1)->Add(inner);
  TBitmap picture(16, 16);
  picture.Canvas()->Brush()->SetColor(TColor(0x0000FF));
  picture.Canvas()->FillRect(TRect(0, 0, 16, 16));
  Menu->Items()->Items(1)->SetBitmap(&picture);
  TkSkinableMenus* menus = HookAndShow();
  const TPopupImage ltr = OpenedPopupImage(Menu, Helper, "popup_left_to_right");
  TLocaleBack back;
  SysLocale.MiddleEast = true;
  Menu->SetBiDiMode(TBiDiMode::bdLeftToRight);
  EXPECT_EQ(OpenedPopupImage(Menu, Helper).Pixels, ltr.Pixels) << "a left-to-right menu keeps its look";
  Menu->SetBiDiMode(TBiDiMode::bdRightToLeft);
  const TPopupImage rtl = OpenedPopupImage(Menu, Helper, "popup_right_to_left");
  ASSERT_EQ(rtl.Width, ltr.Width);
  ASSERT_EQ(rtl.Height, ltr.Height);
  const int W = rtl.Width, H = rtl.Height;
  ASSERT_GT(W, 80);

  const std::vector<int> top = ItemTops(menus);
  // The rows without text, the divider's among them, are exact mirrors.
  const auto mirrored = [&](int Y) {
    for (int x = 0; x < W; ++x)
      if (rtl.At(x, Y) != ltr.At(W - 1 - x, Y)) return false;
    return true;
  };
  for (int y : {0, 2, top[2], top[2] + 1, H - 3, H - 1}) EXPECT_TRUE(mirrored(y)) << "row " << y;
  int line = 0;
  for (int x = 0; x < W; ++x) line += ltr.At(x, top[2]) == 0x808080u;
  EXPECT_GT(line, W / 3) << "the divider's line is in that row";
  EXPECT_EQ(rtl.At(W - 3 - 1, top[3] + 2), 0x008000u) << "the extra line at the right";
  EXPECT_EQ(rtl.At(W - 3 - 20 - 6, top[3] + 2), 0xFFFF00u) << "the icon column left of it";
  EXPECT_EQ(rtl.At(3 + 1, top[3] + 2), 0xC0C0C0u) << "the usual side is plain background";

  // Where the ink of an item's row lies: its leftmost and rightmost column.
  const auto inkSpan = [&](const TPopupImage& I, int Item) {
    int first = W, last = -1;
    for (int y = top[size_t(Item)]; y < top[size_t(Item) + 1]; ++y)
      for (int x = 3; x < W - 3; ++x)
        if (Ink(I.At(x, y))) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
    return std::pair<int, int>{first, last};
  };
  const int glyphColumn = 16 + 2 * 2 + 8;  // glyph, margins and spacing beside the text
  const auto [ltrFirst, ltrLast] = inkSpan(ltr, 0);
  const auto [rtlFirst, rtlLast] = inkSpan(rtl, 0);
  EXPECT_GE(ltrFirst, 3 + 20 + glyphColumn) << "the usual caption starts right of the glyph column";
  EXPECT_LE(rtlLast, W - 3 - 20 - glyphColumn) << "the mirrored one ends left of it";
  EXPECT_NEAR(rtlLast, W - 1 - ltrFirst, 3) << "right-aligned there";
  EXPECT_NEAR(rtlLast - rtlFirst, ltrLast - ltrFirst, 1) << "the text itself is not mirrored";
  EXPECT_LT(inkSpan(rtl, 3).first, 3 + 6 + 3) << "the shortcut at the left";
  EXPECT_GT(inkSpan(ltr, 3).second, W - 3 - 8 - 4) << "the usual shortcut at the right";
  EXPECT_LE(inkSpan(rtl, 1).first, 3 + 9 + 2) << "the sub-menu's arrow at the left";
  // the item's picture in the glyph column, beside the extra line on either side
  const int T = (top[2] - top[1] - 16) / 2, middle = top[1] + T + 8;
  EXPECT_EQ(ltr.At(3 + 20 + std::min(3, T) + 8, middle), 0xFF0000u) << "the usual picture";
  EXPECT_EQ(rtl.At(3 + (W - 6 - 20) - T - 8, middle), 0xFF0000u) << "the mirrored picture";
  EXPECT_GE(inkSpan(ltr, 1).second, W - 3 - 9 - 2) << "the usual arrow at the right";
}

// Items painted away from their popup window (a print of the popup, say) get the record of the
// window they will have, measured from the items, and ask once that the border be put on it.
TEST_F(SkinnedMenus, ItemsPaintedWithoutTheirWindowMeasureThePopup) {
  AddSecondColumn();
  TkSkinableMenus* menus = HookAndShow();
  const TPopupImage shown = OpenedPopupImage(Menu, Helper);
  ASSERT_GT(shown.Width, 40);
  FreeMenuBorderInfos();
  PumpMessagesUntilIdle();
  TBitmap bmp(shown.Width, shown.Height);
  TMenuItem* open = Menu->Items()->Items(0);
  menus->PaintPopupItem(open, bmp.Canvas(), TRect(0, 0, 60, 22), TOwnerDrawState());
  menus->PaintPopupItem(Menu->Items()->Items(1), bmp.Canvas(), TRect(0, 22, 60, 44), TOwnerDrawState());
  const MenuBorderInfo* info = menus->GetMenuBorderInfo(open, 0, nullptr, 0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->Window, nullptr);
  EXPECT_EQ(info->BorderBitmap->Width(), shown.Width) << "two columns, as the window lays them out";
  EXPECT_EQ(info->BorderBitmap->Height(), shown.Height);
  EXPECT_EQ(GetPixel(bmp.Canvas()->Handle(), 50, 3) & 0xFFFFFF, COLORREF(0xC0C0C0)) << "the item painted over MAINMENU";
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, Application->Handle(), MenuItemShowing, MenuWindowShowing, PM_REMOVE));
  EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(open));
  EXPECT_FALSE(PeekMessageA(&m, Application->Handle(), MenuItemShowing, MenuWindowShowing, PM_REMOVE)) << "asked once";

  // An open popup printed: its items build the record without the window, and the skin manager,
  // asked, finds the window and puts the border on it.
  FreeMenuBorderInfos();
  HWND popup = nullptr;
  bool printedWithoutWindow = false, bordered = false;
  int looks = 0;
  Heard().OnLook = [&] {
    popup = FindWindowA("#32768", nullptr);
    if (!popup) return;
    if (++looks == 1) {
      FreeMenuBorderInfos();
      TBitmap print(shown.Width, shown.Height);
      SendMessageA(popup, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(print.Canvas()->Handle()), PRF_CLIENT);
      const MenuBorderInfo* printed = menus->GetMenuBorderInfo(open, 0, nullptr, 0);
      printedWithoutWindow = printed && !printed->Window;
      PostMessageA(Helper, WM_USER + 50, 0, 0);  // after the manager has had its message
      return;
    }
    bordered = menus->GetMenuBorderInfo(nullptr, 0, popup, 0) != nullptr;
    InjectKey(VK_ESCAPE, true);
    InjectKey(VK_ESCAPE, false);
  };
  PostMessageA(Helper, WM_USER + 50, 0, 0);
  orvalin_test::WatchedSteps([&] { Menu->Popup(200, 200); });
  PumpMessagesUntilIdle();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(printedWithoutWindow);
  EXPECT_TRUE(bordered) << "the record is the window's now";
}

// The skinned system menu shows each command's picture in the glyph column, on the glyph side.
TEST_F(SkinnedMenus, SystemMenuItemsShowTheirCommandsPicture) {
  Menu->SetName("kcSysMenu1");
  Menu->Items()->Items(0)->Tag = SC_CLOSE;
  Menu->Items()->Items(1)->Tag = SC_MINIMIZE;
  Menu->Items()->Items(3)->Tag = 7;  // not a command with a picture
  TkSkinableMenus* menus = HookAndShow();
  const std::vector<int> top = ItemTops(menus);
  // black pixels (the MENUITEM text colour) in the glyph column of an item's row
  const auto picture = [&](const TPopupImage& I, int Item, bool Right) {
    int n = 0;
    for (int y = top[size_t(Item)]; y < top[size_t(Item) + 1]; ++y)
      for (int x = 0; x < 16 + 4; ++x) n += I.At(Right ? I.Width - 4 - x : 3 + x, y) == 0u;
    return n;
  };
  const TPopupImage usual = OpenedPopupImage(Menu, Helper, "popup_system_menu");
  EXPECT_GT(picture(usual, 0, false), 15) << "close";
  EXPECT_GT(picture(usual, 1, false), 15) << "minimise";
  EXPECT_EQ(picture(usual, 3, false), 0) << "no picture for other tags";
  TLocaleBack back;
  SysLocale.MiddleEast = true;
  Menu->SetBiDiMode(TBiDiMode::bdRightToLeft);
  const TPopupImage mirrored = OpenedPopupImage(Menu, Helper);
  EXPECT_EQ(picture(mirrored, 0, true), picture(usual, 0, false)) << "the cross at the right";
  EXPECT_EQ(picture(mirrored, 0, false), 0);
}

}  // namespace
