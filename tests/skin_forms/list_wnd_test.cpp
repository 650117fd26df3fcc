// List-view and tree-view adapters: the report header painted from the skin, its hot and pressed
// columns in display order, thumb dragging by whole lines, detaching with and without another
// subclass on the header; the adapters the skinned controls keep through the skin services.
#include <tuple>

#include "classlib/comctrls.h"
#include "classlib/extctrls.h"
#include "classlib/stdctrls.h"
#include "platform/controls/controls.h"
#include "platform/user/display_backend.h"
#include "skin/forms/adapter_services.h"
#include "skin/forms/dialog_hook.h"
#include "skin/forms/list_wnd.h"
#include "skin/forms/spin_wnd.h"
#include "tests/skin_forms/forms_fixture.h"

using namespace skin;

namespace {

// The sort arrows' glyph: three 9 x 5 frames in green at (0, 10) of the master bitmap.
std::string ListTestMaster() {
  // The block fills x 0 to 26 and y 10 to 14. Its green is used by no section's colour, so a test
  // can find the arrow by searching for that exact value.
  std::vector<std::tuple<int, int, uint32_t>> px;
  for (int y = 10; y < 15; ++y)
    for (int x = 0; x < 27; ++x) px.emplace_back(x, y, 0x00CC00);
  return skintest::MakeBmp(40, 20, 0x224466, px);
}

class ListAdapters : public formstest::FormsTest {
protected:
  // The services are emptied before the base set-up and installed only once the skin is loaded, so
  // dialogs made by a test meet a complete skin.
  void SetUp() override {
    SkinServices() = TkSkinServices();
    FormsTest::SetUp();
    ASSERT_EQ(skintest::LoadStoredSkin(*M,
                                       "[GLOBALINFO]\nMASTERBITMAP=M.BMP\nCOLOR=12632256\nBORDERCOLOR=10053171\n"
                                       "[DIALOG]\nCOLOR=12632256\n"
                                       "[EDIT]\nCOLOR=13434879\nFONTCOLOR=128\nSTATES=1\n"
                                       "[COLHEADER]\nCOLOR=65535\nFONTCOLOR=0\n"
                                       "[SCROLLBTNTOP]\nCOLOR=0\nGLYPHMASK=@0000@0010@0027@0015@3@0\n"
                                       "[SCROLLBTNBOTTOM]\nCOLOR=0\n",
                                       {{"M.BMP", ListTestMaster()}}),
              "");
    InstallFormSkinningServices();
  }
  // The dialog is destroyed while the manager its adapters use still exists. Factories, services
  // and the scroll tracking state are global; without the reset, a last thumb position would carry
  // over into the next test.
  void TearDown() override {
    if (Dialog) DestroyWindow(Dialog);
    FormsTest::TearDown();
    SetDialogAdapterFactory(TkcDialogAdapterKind::ListView, nullptr);
    SetDialogAdapterFactory(TkcDialogAdapterKind::TreeView, nullptr);
    SkinServices() = TkSkinServices();
    ScrollTrackState() = TkcScrollTrackState();
  }
  // X and Y count from the corner of the dialog's window image, so callers add the child's origin
  // from InImage.
  uint32_t Shown(int X, int Y) { return orvalin_test::WindowPixel(Dialog, X, Y); }
  POINT InImage(HWND Child) { return orvalin_test::InImage(Child); }
  // A dialog with a report-view list view of two columns ("Имя" 100 wide, "Размер" 80).
  HWND MakeReportList(int Rows = 0) {
    TDialogTemplate t;
    t.Caption = "Список";
    t.Style |= WS_VISIBLE;
    t.Add("SysListView32", "", 10, LVS_REPORT | WS_BORDER, 10, 10, 260, 120);
    Dialog = CreateDialogIndirectParamA(nullptr, t, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; }, 0);
    HWND list = GetDlgItem(Dialog, 10);
    const char* names[] = {"Имя", "Размер"};
    const int widths[] = {100, 80};
    // The columns take 100 + 80 = 180 pixels, which leaves a stretch of header without a column at
    // the right for tests to sample at x 200.
    for (int i = 0; i < 2; ++i) {
      LVCOLUMNA c;
      c.mask = LVCF_TEXT | LVCF_WIDTH;
      c.pszText = const_cast<char*>(names[i]);
      c.cx = widths[i];
      SendMessageA(list, LVM_INSERTCOLUMNA, WPARAM(i), reinterpret_cast<LPARAM>(&c));
    }
    for (int r = 0; r < Rows; ++r) {
      // The item only points at this string, which lives until the synchronous SendMessageA below
      // has returned.
      std::string text = "строка " + std::to_string(r);
      LVITEMA it;
      it.mask = LVIF_TEXT;
      it.iItem = r;
      it.pszText = text.data();
      SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
    }
    Pump();
    return list;
  }
  HWND Dialog = nullptr;
};

TEST_F(ListAdapters, ReportHeaderIsPaintedFromTheSkinWithItsSortArrow) {
  HWND list = MakeReportList();
  auto* a = dynamic_cast<TkcListViewWnd*>(GetWindowAdapter(list));
  ASSERT_NE(a, nullptr);
  HWND header = FindWindowExA(list, nullptr, "SysHeader32", nullptr);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(a->HeaderWnd, header);
  HDITEMA it;
  it.mask = HDI_FORMAT;
  // The format is read first so that adding the sort flag keeps the flags the column already has.
  SendMessageA(header, HDM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
  it.fmt |= HDF_SORTUP;
  SendMessageA(header, HDM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it));
  Pump();

  const POINT h = InImage(header);
  RECT hc{};
  GetClientRect(header, &hc);
  ASSERT_GT(hc.bottom, 6);
  const int midY = h.y + hc.bottom / 2;
  // Skin colours are stored as COLORREF and pixels read back as RGB: COLOR=65535 is 0x00FFFF, with
  // red in the low byte, and shows as 0xFFFF00, yellow. The point is at x 176, just inside the
  // second column's right end at 180 and clear of its text.
  EXPECT_EQ(Shown(h.x + 100 + 76, h.y + 2), 0xFFFF00u) << "COLHEADER in the second column";
  EXPECT_EQ(Shown(h.x + 200, h.y + 2), 0xFFFF00u) << "and right of the last column";
  // The green arrow sits in the first column right of its text, and only there.
  int arrowX = -1;
  // The search runs along the header's middle row over both columns and stops at the first green
  // pixel. If there is none, arrowX stays -1 and the next check fails.
  for (int x = 0; x < 180 && arrowX < 0; ++x)
    if (Shown(h.x + x, midY) == 0x00CC00u) arrowX = x;
  EXPECT_GT(arrowX, 20) << "right of the text";
  EXPECT_LT(arrowX, 100) << "inside the sorted column";
  formstest::ShotWindow(Dialog, "list_report_header");
}

TEST_F(ListAdapters, HotAndPressedColumnsFollowTheDisplayOrder) {
  HWND list = MakeReportList();
  auto* a = dynamic_cast<TkcListViewWnd*>(GetWindowAdapter(list));
  ASSERT_NE(a, nullptr);
  HWND header = a->HeaderWnd;
  ASSERT_NE(header, nullptr);
  SetWindowLongA(header, GWL_STYLE, GetWindowLongA(header, GWL_STYLE) | HDS_DRAGDROP);
  // Item 1, 80 wide, now comes first and covers x 0 to 79; item 0 covers 80 to 179. An adapter
  // that ignored the order would report item 0 at x 5 and item 1 at x 175.
  int order[2] = {1, 0};
  SendMessageA(header, HDM_SETORDERARRAY, 2, reinterpret_cast<LPARAM>(order));
  RECT w{};
  GetWindowRect(header, &w);
  struct {
    int X;       // in the header
    int Column;  // the item shown there
  } cases[] = {{5, 1}, {79, 1}, {85, 0}, {175, 0}, {230, -2}};
  // WM_NCHITTEST carries screen coordinates, hence the header's window origin. Past the last
  // column, at x 230, HotColumn is -2, which differs from the -1 it holds when the mouse is not
  // over the header.
  for (const auto& c : cases) {
    SendMessageA(header, WM_NCHITTEST, 0, MAKELPARAM(w.left + c.X, w.top + 3));
    EXPECT_EQ(a->HotColumn, c.Column) << "at x " << c.X;
  }
  // Button messages carry client coordinates, so 90 is used as it is; it falls in item 0, which
  // starts at 80. The release sets DownColumn back to -1.
  SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(90, 3));
  EXPECT_EQ(a->DownColumn, 0);
  SendMessageA(header, WM_LBUTTONUP, 0, MAKELPARAM(90, 3));
  EXPECT_EQ(a->DownColumn, -1);
  // Leaving the header over the list's own area forgets the hot column.
  SendMessageA(list, WM_NCHITTEST, 0, MAKELPARAM(w.left + 20, w.bottom + 30));
  EXPECT_EQ(a->HotColumn, -1);
}

TEST_F(ListAdapters, DraggingTheThumbScrollsByWholeLines) {
  // Sixty rows are more than the list can show at once, so it has lines to scroll.
  HWND list = MakeReportList(60);
  ASSERT_NE(dynamic_cast<TkcListViewWnd*>(GetWindowAdapter(list)), nullptr);
  formstest::TSubclass above;
  // The counter sits above the adapter, so it sees both the messages the test sends and those sent
  // to the list window while one is handled.
  above.Install(list);
  ScrollTrackState().LastTrackPos = 0;
  // The position travels in the last argument here, and the high word of the WPARAM is zero.
  // Starting from a last position of 0, 5 moves the top line to 5, and the later 2 moves it back
  // by three lines.
  SendMessageA(list, WM_VSCROLL, SB_THUMBTRACK, 5);
  EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 5);
  // The count is taken after the LVM_GETTOPINDEX query, so the difference of 1 below is the
  // WM_VSCROLL itself and nothing more.
  const int calls = above.Calls;
  SendMessageA(list, WM_VSCROLL, SB_THUMBTRACK, 5);
  EXPECT_EQ(above.Calls - calls, 1) << "an unchanged position sends nothing";
  SendMessageA(list, WM_VSCROLL, SB_THUMBTRACK, 2);
  EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 2);
  // The procedure is taken off the window before its instance is freed; the other way round the
  // window would call freed code.
  above.Remove(list);
  FreeProcInstance(above.Self);
}

// Detaching hands the header its own procedure back; with another subclass above the header's
// link, that subclass stays in the chain and keeps hearing the header's messages.
TEST_F(ListAdapters, DetachingLeavesTheHeaderWorking) {
  // Each round ends with the manager inactive and a dialog still open, so the next one first
  // destroys that dialog, which MakeReportList would otherwise overwrite, and switches the skin on
  // again.
  for (bool subclassAbove : {false, true}) {
    SCOPED_TRACE(subclassAbove ? "a subclass above" : "alone");
    if (Dialog) DestroyWindow(Dialog);
    Dialog = nullptr;
    M->SetActive(true);
    Pump();
    HWND list = MakeReportList();
    HWND header = FindWindowExA(list, nullptr, "SysHeader32", nullptr);
    ASSERT_NE(dynamic_cast<TkcListViewWnd*>(GetWindowAdapter(list)), nullptr);
    const POINT h = InImage(header);
    EXPECT_EQ(Shown(h.x + 200, h.y + 2), 0xFFFF00u);
    formstest::TSubclass other;
    if (subclassAbove) other.Install(header);
    M->SetActive(false);
    Pump();
    EXPECT_EQ(GetWindowAdapter(list), nullptr);
    // The header is invalidated so that the pixel read next comes from a fresh paint and not from
    // the skinned one.
    InvalidateRect(header, nullptr, TRUE);
    Pump();
    EXPECT_NE(Shown(h.x + 200, h.y + 2), 0xFFFF00u) << "the native header again";
    if (subclassAbove) {
      const int before = other.Calls;
      SendMessageA(header, WM_NCHITTEST, 0, 0);
      EXPECT_GT(other.Calls, before);
      // Remove succeeds only while this procedure is still the window's own, so it also shows that
      // detaching did not overwrite the subclass above.
      EXPECT_TRUE(other.Remove(header));
      FreeProcInstance(other.Self);
    }
  }
  // The handle is cleared as well, otherwise TearDown would destroy the same window twice.
  DestroyWindow(Dialog);
  Dialog = nullptr;
}

// A tree view of the class library keeps its adapter through the skin services: it erases in the
// section's colour, and goes with the skin.
TEST_F(ListAdapters, TreeViewKeepsItsAdapterThroughTheServices) {
  TForm* f = NewForm(300, 200);
  auto* tv = new TTreeView(f);
  tv->SetParent(f);
  tv->SetBounds(10, 10, 200, 150);
  f->Show();
  Pump();
  TkCommonData data(tv);
  data.HostControl = tv;
  data.HostObject = tv;
  data.OwnManager = M;
  data.SetSkinSection("EDIT");
  // Declared after data, the holder is destroyed before it, so an adapter left by a failed check
  // never outlives the data it was made from.
  std::unique_ptr<TkControlAdapter> held;
  ASSERT_TRUE(SkinServices().RefreshTreeViewWndAdapter);
  SkinServices().RefreshTreeViewWndAdapter(&data, held);
  ASSERT_NE(held, nullptr);
  TkControlAdapter* first = held.get();
  // A refresh with nothing changed has to keep the object, so comparing the pointers is enough to
  // tell keeping from making anew.
  SkinServices().RefreshTreeViewWndAdapter(&data, held);
  EXPECT_EQ(held.get(), first) << "kept, not made again";
  EXPECT_NE(dynamic_cast<TkcTreeViewWnd*>(GetWindowAdapter(tv->Handle())), nullptr);
  InvalidateRect(tv->Handle(), nullptr, TRUE);
  Pump();
  // The control answers in COLORREF order: COLOR=13434879 is 0xCCFFFF. The same colour read from
  // the surface further down is 0xFFFFCC, with red and blue in each other's place.
  EXPECT_EQ(COLORREF(SendMessageA(tv->Handle(), TVM_GETBKCOLOR, 0, 0)), 0xCCFFFFu);
  const uint32_t* px = nullptr;
  int w = 0, hgt = 0;
  HWND top = f->Handle();
  ASSERT_TRUE(GetWindowSurface(top, &px, &w, &hgt));
  RECT tr{}, fr{};
  GetWindowRect(tv->Handle(), &tr);
  GetWindowRect(top, &fr);
  // The tree has no items, so a point 100 pixels in from both edges of the 200 x 150 control shows
  // plain background.
  const int x = tr.left - fr.left + 100, y = tr.top - fr.top + 100;
  EXPECT_EQ(px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF, 0xFFFFCCu) << "the section's COLOR";
  formstest::ShotWindow(tv->Handle(), "tree_view_adapter");
  // Switching the manager off is followed by another refresh, after which the holder is empty and
  // the window has no adapter.
  M->SetActive(false);
  SkinServices().RefreshTreeViewWndAdapter(&data, held);
  EXPECT_EQ(held, nullptr);
  EXPECT_EQ(GetWindowAdapter(tv->Handle()), nullptr);
}

TEST_F(ListAdapters, TheTabScrollerAndScrollBoxSeams) {
  // The up-down of a page control's tabs.
  HWND parent = formstest::NewRecordingWindow();
  HWND ud = CreateWindowExA(0, "msctls_updown32", "", WS_CHILD | WS_VISIBLE | UDS_HORZ, 10, 10, 32, 16, parent, nullptr,
                            nullptr, nullptr);
  ASSERT_NE(ud, nullptr);
  ASSERT_TRUE(SkinServices().CreateSpinAdapter);
  // The caller owns the returned holder: the adapter stays on the up-down for as long as the
  // holder lives, and resetting it detaches the adapter while the window itself goes on.
  auto spin = SkinServices().CreateSpinAdapter(ud, M, "UPDOWNBTN");
  ASSERT_NE(spin, nullptr);
  auto* a = dynamic_cast<TkcSpinWnd*>(GetWindowAdapter(ud));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->WindowExtentX, 32);
  EXPECT_FALSE(spin->WindowDestroyed());
  spin.reset();
  EXPECT_EQ(GetWindowAdapter(ud), nullptr) << "freeing the holder detaches";
  DestroyWindow(parent);

  // A scrolling control gets its bars' adapter once, none while it loads, and loses it with the
  // skin.
  TForm* f = NewForm(300, 200);
  auto* box = new TPanel(f);
  box->SetParent(f);
  box->SetBounds(10, 10, 150, 100);
  f->Show();
  Pump();
  TkCommonData data(box);
  data.HostControl = box;
  data.HostObject = box;
  data.OwnManager = M;
  data.SetSkinSection("EDIT");
  std::unique_ptr<TkControlAdapter> held;
  // The loading state is set by hand to stand for a form still being read. A refresh then leaves
  // the holder empty, and the same call makes the adapter once the state is cleared.
  box->IncludeState(csLoading);
  SkinServices().RefreshScrollWndAdapter(&data, held);
  EXPECT_EQ(held, nullptr) << "not while loading";
  box->ExcludeState(csLoading);
  SkinServices().RefreshScrollWndAdapter(&data, held);
  ASSERT_NE(held, nullptr);
  TkControlAdapter* first = held.get();
  EXPECT_NE(dynamic_cast<TkcScrollWnd*>(GetWindowAdapter(box->Handle())), nullptr);
  SkinServices().RefreshScrollWndAdapter(&data, held);
  EXPECT_EQ(held.get(), first) << "kept, not made again";
  M->SetActive(false);
  SkinServices().RefreshScrollWndAdapter(&data, held);
  EXPECT_EQ(held, nullptr);
}

}  // namespace
