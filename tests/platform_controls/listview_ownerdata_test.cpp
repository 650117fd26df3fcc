// The owner-data list view: it keeps only its items' states and asks its parent for their texts
// and images when it first needs them, and again once told they changed.
#include <set>
#include <string>
#include <vector>
#include <utility>

#include "tests/platform_controls/fixture.h"

namespace {

class OwnerDataTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    Log().Handler = [this](HWND h, UINT m, WPARAM, LPARAM l, LRESULT* r) {
      if (h != Parent || m != WM_NOTIFY) return false;
      auto* n = reinterpret_cast<NMHDR*>(l);
      if (n->code == LVN_ODFINDITEMA) {
        auto* nm = reinterpret_cast<NMLVFINDITEMA*>(l);
        Finds.push_back({nm->iStart, nm->lvfi.psz ? nm->lvfi.psz : ""});
        *r = FindAnswer;
        return true;
      }
      if (n->code != LVN_GETDISPINFOA) return false;
      auto* di = reinterpret_cast<NMLVDISPINFOA*>(l);
      Asked.insert({di->item.iItem, di->item.iSubItem});
      const std::string text = Prefix + std::to_string(di->item.iItem) + (di->item.iSubItem ? "/" + std::to_string(di->item.iSubItem) : "");
      if (di->item.iSubItem == 1) {
        // an owner may point at a text of its own
        Own = text;
        di->item.pszText = Own.data();
      } else {
        snprintf(di->item.pszText, size_t(di->item.cchTextMax), "%s", text.c_str());
      }
      if (di->item.mask & LVIF_IMAGE) di->item.iImage = di->item.iItem % 3;
      *r = 0;
      return true;
    };
  }
  std::string Text(HWND lv, int Item, int Sub = 0) {
    char buf[64] = "";
    LVITEMA it;
    it.mask = LVIF_TEXT;
    it.iItem = Item;
    it.iSubItem = Sub;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    SendMessageA(lv, LVM_GETITEMA, 0, LPARAM(&it));
    return buf;
  }
  std::set<std::pair<int, int>> Asked;
  std::vector<std::pair<int, std::string>> Finds;
  LRESULT FindAnswer = -1;
  std::string Prefix = "строка ";
  std::string Own;
};

TEST_F(OwnerDataTest, ItemsAreAskedForWhenShownAndAgainOnceChanged) {
  HWND lv = Child("SysListView32", "", LVS_REPORT | LVS_OWNERDATA, 10, 10, 300, 200, 40);
  LVCOLUMNA col;
  col.mask = LVCF_TEXT | LVCF_WIDTH;
  col.cx = 120;
  col.pszText = const_cast<char*>("Имя");
  SendMessageA(lv, LVM_INSERTCOLUMNA, 0, LPARAM(&col));
  col.pszText = const_cast<char*>("Размер");
  SendMessageA(lv, LVM_INSERTCOLUMNA, 1, LPARAM(&col));
  SendMessageA(lv, LVM_SETITEMCOUNT, 1000, 0);
  EXPECT_EQ(SendMessageA(lv, LVM_GETITEMCOUNT, 0, 0), 1000);
  EXPECT_TRUE(Asked.empty()) << "nothing is asked before it is needed";
  UpdateWindow(lv);
  PumpMessagesUntilIdle();
  ASSERT_FALSE(Asked.empty());
  EXPECT_TRUE(Asked.count({0, 0}) && Asked.count({0, 1}));
  EXPECT_LT(Asked.size(), 40u) << "only the rows in sight";
  // a row out of sight is asked for when read, once
  Asked.clear();
  EXPECT_EQ(Text(lv, 900), "строка 900");
  EXPECT_EQ(Text(lv, 900, 1), "строка 900/1");
  LVITEMA img;
  img.mask = LVIF_IMAGE;
  img.iItem = 901;
  SendMessageA(lv, LVM_GETITEMA, 0, LPARAM(&img));
  EXPECT_EQ(img.iImage, 901 % 3);
  EXPECT_EQ(Asked, (std::set<std::pair<int, int>>{{900, 0}, {900, 1}, {901, 0}, {901, 1}}));
  // told that rows changed, the view asks for those again and for no other
  Prefix = "новая ";
  Asked.clear();
  SendMessageA(lv, LVM_REDRAWITEMS, 900, 900);
  EXPECT_EQ(Text(lv, 900), "новая 900");
  EXPECT_EQ(Text(lv, 901), "строка 901");
  // a new count keeps the states of the items that remain and asks for every item again
  LVITEMA sel;
  sel.state = sel.stateMask = LVIS_SELECTED;
  SendMessageA(lv, LVM_SETITEMSTATE, 5, LPARAM(&sel));
  SendMessageA(lv, LVM_SETITEMCOUNT, 10, 0);
  EXPECT_EQ(SendMessageA(lv, LVM_GETITEMCOUNT, 0, 0), 10);
  EXPECT_EQ(SendMessageA(lv, LVM_GETITEMSTATE, 5, LVIS_SELECTED), LRESULT(LVIS_SELECTED));
  EXPECT_EQ(Text(lv, 1), "новая 1");
  EXPECT_EQ(Text(lv, 900), "") << "past the end";
}

TEST_F(OwnerDataTest, SearchesAndTypedTextAreAnsweredByTheParent) {
  HWND lv = Child("SysListView32", "", LVS_REPORT | LVS_OWNERDATA, 10, 10, 300, 200, 41);
  SendMessageA(lv, LVM_SETITEMCOUNT, 50, 0);
  LVFINDINFOA f;
  f.flags = LVFI_STRING | LVFI_PARTIAL | LVFI_WRAP;
  f.psz = "стр";
  FindAnswer = 7;
  EXPECT_EQ(SendMessageA(lv, LVM_FINDITEMA, WPARAM(4), LPARAM(&f)), 7);
  FindAnswer = 50;
  EXPECT_EQ(SendMessageA(lv, LVM_FINDITEMA, WPARAM(-1), LPARAM(&f)), -1) << "an answer past the end is none";
  EXPECT_EQ(Finds, (std::vector<std::pair<int, std::string>>{{5, "стр"}, {0, "стр"}}));
  // a typed letter looks from the row after the focused one and chooses the row found
  Finds.clear();
  FindAnswer = 12;
  SetFocus(lv);
  SendMessageA(lv, WM_CHAR, 0x44F /* я */, 0);
  EXPECT_EQ(Finds, (std::vector<std::pair<int, std::string>>{{0, "я"}}));
  EXPECT_EQ(SendMessageA(lv, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 12);
}

}  // namespace
