// The skinned list and tree views: items, selection and MultiSelect painted with the skin's
// "SELECTION" section, the user's own item drawing kept, the skinned column header (hot and
// pressed sections, column clicks, divider drags with their events), the standard look without
// a skin, and layouts.
#include "boxes_fixture.h"
#include "buttons_fixture.h"
#include "classlib/streaming.h"
#include "platform/controls/controls.h"
#include "platform/user/display_backend.h"
#include "skin/controls/list_views.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/glyphs.h"
#include "skin/core/skin_paint.h"

using namespace skin;

namespace {
// Shows list and tree views on real forms, drives them with injected mouse and keyboard input, and
// compares single screen pixels with faces painted straight from the skin. A test usually loads
// the skin, lets NewList or NewTree build the form, changes properties, and calls Pump so that
// messages and painting are done before PixelOf reads the screen. Expected colours are taken from
// the loaded skin or from system colours, so most checks do not depend on one skin's values. Form
// holds the form built last; tests that build several hide the earlier one first.
class ListViewTest : public BoxesTest {
protected:
  TkListView* NewList(TViewStyle Style, std::initializer_list<const char*> Items) {
    Form = NewForm(360, 260);
    auto* lv = new TkListView(Form);
    lv->SetParent(Form);
    lv->SetBounds(10, 10, 300, 200);
    lv->SetViewStyle(Style);
    // The selection stays visible without the focus, so tests can select an item from code and
    // read its pixels without focusing the list.
    lv->SetHideSelection(false);
    if (Style == TViewStyle::vsReport) {
      // The columns fill 0 to 119 and 120 to 199 from the row's left edge. The tests' offsets rest
      // on this: 119 is the first column's last pixel, and 190 lies in the second column beyond
      // its short text.
      lv->AddColumn("Файл", 120);
      lv->AddColumn("Размер", 80);
    }
    for (const char* s : Items) {
      TListItem* it = lv->Items()->Add();
      it->SetCaption(s);
      // Added in each view style, although only the report view has a column to show it in.
      it->SubItems()->Add("12");
    }
    Form->Show();
    Pump();
    return lv;
  }
  // The pixel in the middle of the left part of item I's caption.
  uint32_t CaptionPixel(TkListView* lv, int I) {
    const TRect r = lv->Items()->Item(I)->DisplayRect();
    return PixelOf(lv, r.Left + 20, (r.Top + r.Bottom) / 2);
  }
  // The selection face the skin gives a W x H item in a state, at (X, Y).
  uint32_t SelectionFace(int State, int W, int H, int X, int Y) {
    // Paints the section into a bitmap of the item's size with no background handed over, then
    // reads one pixel. X and Y count from the item's corner, not the list's. The mask drops the
    // alpha byte so the result can be compared with PixelOf. State 0 is the selection without the
    // focus, state 1 the focused one.
    const int s = Manager->FindSectionIndex("SELECTION");
    TkBitmap32 b(W, H);
    PaintSectionItem(s, "SELECTION", EmptyCacheInfo, State, TRect(0, 0, W, H), TPoint(0, 0), b, Manager.get());
    return b.At(X, Y) & 0xFFFFFF;
  }
  // Replaced on each call of NewList, so pixels of an earlier list must be read before the next
  // one is built.
  TForm* Form = nullptr;
};

TEST_F(ListViewTest, SelectedItemsShowTheSkinsSelection) {
  LoadProgramSkin();
  // An absent section has a negative index. Stopping here avoids comparing the screen with a face
  // that was never painted.
  ASSERT_GE(Manager->FindSectionIndex("SELECTION"), 0);
  TkListView* lv = NewList(TViewStyle::vsList, {"flight_001.log", "flight_002.log", "flight_003.log"});
  lv->SetMultiSelect(true);
  lv->Items()->Item(0)->SetSelected(true);
  lv->Items()->Item(2)->SetSelected(true);
  Pump();
  Shot(Form, "list_view_skinned");
  EXPECT_EQ(lv->Color(), Manager->gd()[size_t(Manager->FindSectionIndex("EDIT"))].Color) << "the section's colour";
  const TRect r = lv->Items()->Item(0)->DisplayRect();
  // the left edge of the selection face, where no text lies
  const TRect label = TRect(r.Left, r.Top, r.Right, r.Bottom);
  // edge0 and edge2 hold a pixel's colour, with 0 for nothing found; edge1 is a count of pixels
  // that differ from the list's colour.
  uint32_t edge0 = 0, edge2 = 0, edge1 = 0;
  // Walks right along the item's middle until a pixel differs from the list's colour, then samples
  // that column one pixel below the item's top, above the text. The search gives up after 25
  // pixels and leaves edge0 at 0, which the check below reports.
  for (int x = label.Left; x < label.Left + 25 && !edge0; ++x)
    if (PixelOf(lv, x, (r.Top + r.Bottom) / 2) != Rgb(ColorToRGB(lv->Color()))) edge0 = PixelOf(lv, x, r.Top + 1);
  const TRect r2 = lv->Items()->Item(2)->DisplayRect(), r1 = lv->Items()->Item(1)->DisplayRect();
  for (int x = r2.Left; x < r2.Left + 25 && !edge2; ++x)
    if (PixelOf(lv, x, (r2.Top + r2.Bottom) / 2) != Rgb(ColorToRGB(lv->Color()))) edge2 = PixelOf(lv, x, r2.Top + 1);
  for (int x = r1.Left; x < r1.Right; ++x) edge1 += PixelOf(lv, x, r1.Top + 1) != Rgb(ColorToRGB(lv->Color()));
  EXPECT_NE(edge0, 0u);
  EXPECT_EQ(edge0, edge2) << "both selected items look alike";
  EXPECT_EQ(edge1, 0u) << "the unselected item between them keeps the list's colour";
  // the whole selection, inside its frame, is the section's face
  const uint32_t face = SelectionFace(0, 40, r.Height(), 1, r.Height() / 2);
  // The caption interrupts the face along this row, so a few matching pixels among the 60 are
  // enough; asking for all of them would fail on the letters.
  int faceLike = 0;
  for (int x = r.Left; x < r.Left + 60; ++x) faceLike += PixelOf(lv, x, r.Top + r.Height() / 2) == face;
  EXPECT_GT(faceLike, 3);
}

TEST_F(ListViewTest, MultiSelectFollowsClicksWithCtrl) {
  TkListView* lv = NewList(TViewStyle::vsList, {"a.log", "b.log", "c.log"});
  lv->SetMultiSelect(true);
  std::vector<std::string> events;
  // Each change becomes the caption plus a sign, so selecting the first item is noted as "a.log+"
  // and deselecting it as "a.log-".
  lv->OnSelectItem = [&](TObject*, TListItem* I, bool S) { events.push_back(I->Caption() + (S ? "+" : "-")); };
  auto clickItem = [&](int I, bool Ctrl) {
    const TRect r = lv->Items()->Item(I)->DisplayRect();
    // Puts a second of message time between clicks, longer than the usual double-click interval,
    // so each one counts as a single click.
    AdvanceMessageClock(1000);
    // The key goes down before the click and up after it, so the click is handled while Ctrl is
    // held.
    if (Ctrl) InjectKey(VK_CONTROL, true);
    Click(At(lv, r.Left + 10, (r.Top + r.Bottom) / 2));
    if (Ctrl) InjectKey(VK_CONTROL, false);
    Pump();
  };
  clickItem(0, false);
  clickItem(2, true);
  EXPECT_EQ(lv->SelCount(), 2);
  EXPECT_TRUE(lv->Items()->Item(0)->Selected());
  EXPECT_TRUE(lv->Items()->Item(2)->Selected());
  // A click without Ctrl replaces the whole selection: two selected items become one.
  clickItem(1, false);
  EXPECT_EQ(lv->SelCount(), 1);
  EXPECT_EQ(lv->Selected(), lv->Items()->Item(1));
  // The two selecting clicks give one event each and the last click at least one more. Only the
  // first two are compared, so the order in which the last click deselects and selects is left
  // open.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0], "a.log+");
  EXPECT_EQ(events[1], "c.log+");
}

TEST_F(ListViewTest, TheUsersItemDrawingIsKeptAndGivenBack) {
  LoadProgramSkin();
  Form = NewForm(360, 260);
  auto* lv = new TkListView(Form);
  int userCalls = 0;
  // Set before SetParent gives the control a window, so it is already in place when the skin's own
  // handler is installed. It leaves the bool argument alone: having a handler at all is enough to
  // keep the skin's face off the item.
  lv->OnAdvancedCustomDrawItem = [&](TCustomListView*, TListItem*, TCustomDrawState, TCustomDrawStage, bool&) {
    ++userCalls;
  };
  lv->SetParent(Form);
  lv->SetBounds(10, 10, 300, 200);
  lv->SetViewStyle(TViewStyle::vsList);
  lv->SetHideSelection(false);
  lv->Items()->Add()->SetCaption("x.log");
  lv->Items()->Item(0)->SetSelected(true);
  Form->Show();
  Pump();
  EXPECT_GT(userCalls, 0) << "the user's handler draws instead of the skin";
  const TRect r = lv->Items()->Item(0)->DisplayRect();
  const uint32_t face = SelectionFace(0, 40, r.Height(), 1, r.Height() / 2);
  // The item is selected, so without the user's handler the skin's face would show along this row.
  // ASSERT stops at the first match and names its column.
  for (int x = r.Left; x < r.Left + 40; ++x) ASSERT_NE(PixelOf(lv, x, r.Top + r.Height() / 2), face) << x;
  Manager->SetActive(false);
  // The control learns of the change through this message, which carries the manager that went
  // inactive. The counter is reset only afterwards, so calls made while painting do not count
  // below.
  Suite(lv, scSkinUnloaded, LPARAM(Manager.get()));
  userCalls = 0;
  bool def = true;
  ASSERT_TRUE(bool(lv->OnAdvancedCustomDrawItem));
  // Called by hand rather than by painting, so exactly one call is expected.
  lv->OnAdvancedCustomDrawItem(lv, lv->Items()->Item(0), TCustomDrawState(), TCustomDrawStage::cdPrePaint, def);
  EXPECT_EQ(userCalls, 1) << "the user's handler is the control's handler again";
  EXPECT_EQ(lv->Color(), clWindow);
}

TEST_F(ListViewTest, HeaderSectionsComeFromTheSkinAndTrackTheMouse) {
  LoadProgramSkin();
  TkListView* lv = NewList(TViewStyle::vsReport, {"a.log", "b.log"});
  ASSERT_NE(lv->HeaderWindow(), nullptr);
  Pump();
  Shot(Form, "list_view_report");
  const TRect c0 = lv->HeaderItemRect(0);
  ASSERT_GT(c0.Height(), 0);
  // the skin tool's COLHEADER faces
  TkBitmap32 faces[3];
  // The index is the header state: 0 at rest, 1 under the mouse, 2 pressed. Each face is made at
  // the column's own size and over the list's colour, so it can be compared pixel by pixel with
  // the screen.
  for (int st = 0; st < 3; ++st) {
    faces[st] = buttonstest::SkinShot("COLHEADER", st, c0.Width(), c0.Height(), Rgb(ColorToRGB(lv->Color())));
    ASSERT_FALSE(faces[st].Empty());
  }
  auto face = [&](int State, int X, int Y) { return faces[State].At(X, Y) & 0xFFFFFF; };
  // The header is a window of its own. Its screen position minus the form's gives the offset
  // inside the form, where Pixel reads; X and Y count from the header's corner.
  auto headerPixel = [&](int X, int Y) {
    RECT wr;
    GetWindowRect(lv->HeaderWindow(), &wr);
    RECT fr;
    GetWindowRect(Form->Handle(), &fr);
    return Pixel(Form, wr.left - fr.left + X, wr.top - fr.top + Y);
  };
  // Near the column's right end, at 116 of 120, clear of the caption at the left and of the
  // column's last pixels.
  const int px = c0.Width() - 4, py = c0.Height() / 2;
  EXPECT_EQ(headerPixel(px, py), face(0, px, py));
  // the strip right of the last column is an empty section of the same skin
  const TRect c1 = lv->HeaderItemRect(1);
  // The columns end at 200 and the list is 300 wide, so 230 falls in the strip that belongs to no
  // column.
  EXPECT_EQ(headerPixel(c1.Right + 30, py), face(0, px, py));
  // hot under the mouse, pressed while held
  RECT hw;
  // Injected mouse positions are screen coordinates, so the column offsets are added to the
  // header's screen corner.
  GetWindowRect(lv->HeaderWindow(), &hw);
  InjectMouseMove(POINT{hw.left + c0.Left + 10, hw.top + py});
  Pump();
  EXPECT_EQ(lv->HoverColumn(), 0);
  EXPECT_EQ(headerPixel(px, py), face(1, px, py));
  int clicked = -1;
  lv->OnColumnClick = [&](TObject*, TListColumn* C) { clicked = C->Index(); };
  InjectMouseButton(POINT{hw.left + c0.Left + 10, hw.top + py}, TInputButton::Left, true);
  Pump();
  EXPECT_EQ(lv->DownColumn(), 0);
  EXPECT_EQ(headerPixel(px, py), face(2, px, py));
  // The click is reported on release. The mouse has not moved, so the section goes back to the hot
  // face, not to the resting one.
  InjectMouseButton(POINT{hw.left + c0.Left + 10, hw.top + py}, TInputButton::Left, false);
  Pump();
  EXPECT_EQ(lv->DownColumn(), -1);
  EXPECT_EQ(clicked, 0);
  EXPECT_EQ(headerPixel(px, py), face(1, px, py));
  lv->SetHighlightHeaders(false);
  InjectMouseMove(POINT{hw.left + c1.Left + 10, hw.top + py});
  Pump();
  EXPECT_EQ(headerPixel(c1.Left + px - c0.Left, py), face(0, px, py)) << "no hot sections without HighlightHeaders";
}

TEST_F(ListViewTest, DraggingADividerReportsTheResize) {
  LoadProgramSkin();
  TkListView* lv = NewList(TViewStyle::vsReport, {"a.log"});
  ASSERT_NE(lv->HeaderWindow(), nullptr);
  std::vector<std::string> events;
  auto note = [&](const char* What) {
    // What is captured by value because the returned handler outlives this call and its parameter;
    // events is captured by reference because every handler appends to the same list.
    return [&, What](TCustomListView*, int C, int W) { events.push_back(std::string(What) + " " + std::to_string(C) + " " + std::to_string(W)); };
  };
  lv->OnBeginColumnResize = note("begin");
  lv->OnColumnResize = note("track");
  lv->OnEndColumnResize = note("end");
  RECT hw;
  GetWindowRect(lv->HeaderWindow(), &hw);
  const TRect c0 = lv->HeaderItemRect(0);
  const int y = hw.top + c0.Height() / 2;
  // One pixel inside the column's right edge, where a press takes hold of the divider instead of
  // the column.
  InjectMouseMove(POINT{hw.left + c0.Right - 1, y});
  InjectMouseButton(POINT{hw.left + c0.Right - 1, y}, TInputButton::Left, true);
  Pump();
  EXPECT_EQ(lv->DownColumn(), -1) << "a press on a divider holds no column down";
  // The mouse goes from Right - 1 to Right + 29, 30 pixels in all, so the column grows from 120 to
  // 150.
  InjectMouseMove(POINT{hw.left + c0.Right + 29, y});
  Pump();
  InjectMouseButton(POINT{hw.left + c0.Right + 29, y}, TInputButton::Left, false);
  Pump();
  ASSERT_GE(events.size(), 3u) << ::testing::PrintToString(events);
  // rfind with position 0 tests only the start of the string, so the width given with the first
  // event is left open.
  EXPECT_EQ(events.front().rfind("begin 0", 0), 0u) << events.front();
  // The drag may report several widths on its way; one of them has to be the final 150.
  EXPECT_NE(std::find(events.begin(), events.end(), "track 0 150"), events.end()) << ::testing::PrintToString(events);
  EXPECT_EQ(events.back(), "end 0 150");
  EXPECT_EQ(lv->Columns(0)->Width(), 150);
}

TEST_F(ListViewTest, WithoutSkinTheStandardSelectionShows) {
  TkListView* lv = NewList(TViewStyle::vsList, {"a.log", "b.log"});
  lv->Items()->Item(1)->SetSelected(true);
  Pump();
  const TRect r = lv->Items()->Item(1)->DisplayRect();
  int highlight = 0;
  // Read one pixel below the item's top, where the letters hardly interrupt the highlight.
  for (int x = r.Left; x < r.Right; ++x) highlight += PixelOf(lv, x, r.Top + 1) == Rgb(ColorToRGB(clHighlight));
  EXPECT_GT(highlight, 5);
  EXPECT_EQ(lv->Color(), clWindow);
}

TEST_F(ListViewTest, ReadsAndWritesItsPropertiesInLayouts) {
  // Makes the class names in the text below known before the reader meets them.
  RegisterListViewControls();
  TForm* f = NewForm();
  ReadComponentText(f,
                    "Form1 : TForm {\n"
                    "  Files : TkListView { Left = 4  Top = 4  Width = 200  Height = 120  ViewStyle = vsList\n"
                    "    MultiSelect = True  ReadOnly = True  HideSelection = False  HighlightHeaders = False\n"
                    "    RowSelect = True  HotTrack = True  FlatScrollBars = True\n"
                    "    SkinData.SkinSection = \"EDIT\" }\n"
                    "  Tree : TkTreeView { Left = 4  Top = 130  Width = 200  Height = 100  SkinData.SkinSection = \"BAR\" }\n"
                    "}\n",
                    TLayoutBindings());
  auto* lv = dynamic_cast<TkListView*>(f->FindComponent("Files"));
  auto* tv = dynamic_cast<TkTreeView*>(f->FindComponent("Tree"));
  ASSERT_NE(lv, nullptr);
  ASSERT_NE(tv, nullptr);
  EXPECT_EQ(lv->ViewStyle(), TViewStyle::vsList);
  EXPECT_TRUE(lv->MultiSelect());
  EXPECT_FALSE(lv->HighlightHeaders());
  EXPECT_TRUE(lv->RowSelect());
  EXPECT_TRUE(lv->HotTrack());
  EXPECT_TRUE(lv->FlatScrollBars());
  EXPECT_EQ(tv->SkinData()->SkinSection(), "BAR");
  const std::string text = WriteComponentText(f);
  // Looks for single properties in the written text, so their order and the other lines stay free.
  for (const char* s : {"ViewStyle = vsList", "MultiSelect = True", "HighlightHeaders = False", "SkinData.SkinSection = \"BAR\"",
                        "RowSelect = True", "HotTrack = True", "FlatScrollBars = True"})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
}

TEST_F(ListViewTest, RowSelectPutsTheWholeReportRowOnTheSelectionFace) {
  LoadProgramSkin();
  // Without RowSelect only the first column lies on the selection face; with it the face runs
  // under the second column too. Both cases are checked at the same point.
  struct Case {
    bool RowSelect;
    bool SubItemOnFace;
  } cases[] = {{false, false}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.RowSelect);
    TkListView* lv = NewList(TViewStyle::vsReport, {"flight_001.log", "flight_002.log"});
    lv->SetRowSelect(c.RowSelect);
    lv->Items()->Item(0)->SetSelected(true);
    Pump();
    Shot(Form, c.RowSelect ? "list_view_row_select" : "list_view_no_row_select");
    const TRect row = lv->Items()->Item(0)->DisplayRect();
    const int y = (row.Top + row.Bottom) / 2;
    // the size column's right part, where its text does not reach
    const int x = row.Left + 190;
    // Painted at the full row's size and read at the same offset as the screen pixel, since a face
    // may vary across its width.
    const uint32_t face = SelectionFace(0, row.Width(), row.Height(), x - row.Left, y - row.Top);
    // If the face and the list had the same colour here, the comparison below could not tell the
    // two cases apart.
    ASSERT_NE(face, Rgb(ColorToRGB(lv->Color())));
    EXPECT_EQ(PixelOf(lv, x, y) == face, c.SubItemOnFace);
    // on the face the sub-item's text takes the selection's text colour, not the list's
    const uint32_t text = Rgb(COLORREF(ColorToRGB(lv->Font()->Color())));
    ASSERT_NE(text, Rgb(COLORREF(ColorToRGB(Manager->SelectionFontColor(false)))));
    int ink = 0;
    // Counts pixels of the list's own text colour in the second column. With RowSelect there must
    // be none, as the text has changed colour; without it the "12" supplies some.
    for (int yy = row.Top; yy < row.Bottom; ++yy)
      for (int xx = row.Left + 120; xx < row.Left + 200; ++xx) ink += PixelOf(lv, xx, yy) == text;
    EXPECT_EQ(ink == 0, c.RowSelect);
    // the unselected row keeps the list's colour across
    EXPECT_EQ(PixelOf(lv, x, (lv->Items()->Item(1)->DisplayRect().Top + lv->Items()->Item(1)->DisplayRect().Bottom) / 2),
              Rgb(ColorToRGB(lv->Color())));
    // The next pass builds its own form, and the old one must not stay on the screen beside it.
    Form->Hide();
  }
}

TEST_F(ListViewTest, TheItemUnderTheMouseIsHotAndHotTrackSelectsItAfterAPause) {
  LoadProgramSkin();
  TkListView* lv = NewList(TViewStyle::vsReport, {"flight_001.log", "flight_002.log", "flight_003.log"});
  // With whole rows selectable, the mouse over the second column also counts as being on the item,
  // and the hot face reaches the sampled point at 190.
  lv->SetRowSelect(true);
  Pump();
  const uint32_t list = Rgb(ColorToRGB(lv->Color()));
  auto mid = [&](int I) { const TRect r = lv->Items()->Item(I)->DisplayRect(); return (r.Top + r.Bottom) / 2; };
  const TRect row = lv->Items()->Item(1)->DisplayRect();
  const int x = row.Left + 190;
  // half the selection face, half the list's background
  const uint32_t face = SelectionFace(0, row.Width(), row.Height(), x - row.Left, mid(1) - row.Top);
  // Checks red, green and blue separately against the average of face and list, with 2 steps
  // allowed for rounding. A face value of 100 over a list value of 255 wants 177, so 175 to 179
  // pass.
  auto half = [&](uint32_t P) {
    for (int sh : {0, 8, 16}) {
      const int want = (int((face >> sh) & 0xFF) + int((list >> sh) & 0xFF)) / 2;
      if (std::abs(int((P >> sh) & 0xFF) - want) > 2) return false;
    }
    return true;
  };
  InjectMouseMove(At(lv, x, mid(1)));
  Pump();
  Shot(Form, "list_view_hot_row");
  EXPECT_EQ(lv->HotItemIndex(), 1);
  EXPECT_TRUE(half(PixelOf(lv, x, mid(1)))) << std::hex << PixelOf(lv, x, mid(1));
  EXPECT_EQ(PixelOf(lv, x, mid(0)), list);
  // another item takes it over; leaving the list gives it up
  InjectMouseMove(At(lv, x, mid(2)));
  Pump();
  EXPECT_EQ(lv->HotItemIndex(), 2);
  EXPECT_EQ(PixelOf(lv, x, mid(1)), list);
  EXPECT_TRUE(half(PixelOf(lv, x, mid(2))));
  // The list ends at 310 by 210 inside the form, so this point is on the form alone.
  InjectMouseMove(At(Form, 350, 250));
  Pump();
  EXPECT_EQ(lv->HotItemIndex(), -1);
  EXPECT_EQ(PixelOf(lv, x, mid(2)), list);
  // resting on an item selects it only with HotTrack
  for (bool track : {false, true}) {
    SCOPED_TRACE(track);
    lv->SetHotTrack(track);
    InjectMouseMove(At(lv, x, mid(track ? 0 : 2)));
    Pump();
    // The first Pump handles the move and starts the pause, the clock then jumps past it, and the
    // second Pump handles what became due. Without the first one the pause would not have begun
    // when the clock moves.
    AdvanceMessageClock(1000);
    Pump();
    EXPECT_EQ(lv->Selected() != nullptr, track);
  }
  EXPECT_EQ(lv->Selected(), lv->Items()->Item(0));
}

TEST_F(ListViewTest, ADragImageShowsTheItemAsTheListPaintsIt) {
  LoadProgramSkin();
  TkListView* lv = NewList(TViewStyle::vsList, {"flight_001.log", "flight_002.log"});
  lv->Items()->Item(1)->SetSelected(true);
  Pump();
  const TRect r = lv->Items()->Item(1)->DisplayRect();
  // Starts at a position no item has, so the checks below show that the message filled it in. The
  // message returns the image and writes the item's top-left corner here.
  POINT at{-1, -1};
  auto* image = reinterpret_cast<HIMAGELIST>(SendMessageA(lv->Handle(), LVM_CREATEDRAGIMAGE, 1, LPARAM(&at)));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(at.x, r.Left);
  EXPECT_EQ(at.y, r.Top);
  int w = 0, h = 0;
  ASSERT_TRUE(ImageList_GetIconSize(image, &w, &h));
  EXPECT_EQ(ImageList_GetImageCount(image), 1);
  ASSERT_EQ(w, r.Width());
  ASSERT_EQ(h, r.Height());
  TkBitmap32 b(w, h);
  {
    // The image is drawn through a device context made for the bitmap, and StoreInto brings the
    // result back into b before the block ends and the context goes.
    TkBitmapDc dc(b);
    ImageList_Draw(image, 0, dc.Dc(), 0, 0, ILD_NORMAL);
    dc.StoreInto(b);
  }
  // The image list made by the message belongs to the caller, who has to destroy it.
  ImageList_Destroy(image);
  int differ = 0, face = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      differ += (b.At(x, y) & 0xFFFFFF) != PixelOf(lv, r.Left + x, r.Top + y);
      // Counts pixels that are not the list's plain colour. Needing more than one row's worth of
      // them rules out that the image and the screen match only because both are empty.
      face += (b.At(x, y) & 0xFFFFFF) != Rgb(ColorToRGB(lv->Color()));
    }
  EXPECT_EQ(differ, 0) << "the skinned selection, as on the screen";
  EXPECT_GT(face, w);
  // The list has two items, so index 7 names none.
  EXPECT_EQ(SendMessageA(lv->Handle(), LVM_CREATEDRAGIMAGE, 7, LPARAM(&at)), 0) << "no item, no image";
}

TEST_F(ListViewTest, FlatScrollBarsLoseTheirRaisedEdges) {
  // the standard bars of a list without skin: the raised edges' light pixels go with flat bars
  auto lightInBar = [&](bool Flat) {
    // Forty rows are far more than a list 200 pixels high can show, so the vertical bar appears.
    std::vector<const char*> names(40, "flight.log");
    TkListView* lv = NewList(TViewStyle::vsReport, {});
    for (const char* n : names) lv->Items()->Add()->SetCaption(n);
    lv->SetFlatScrollBars(Flat);
    Pump();
    // The property must also reach the window itself as its extended style bit, not just change
    // the bars' painting.
    EXPECT_EQ((SendMessageA(lv->Handle(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_FLATSB) != 0, Flat);
    RECT cr{};
    GetClientRect(lv->Handle(), &cr);
    int n = 0;
    // the vertical bar lies right of the client area
    for (int y = 0; y < cr.bottom; ++y)
      for (int x = cr.right; x < cr.right + GetSystemMetrics(SM_CXVSCROLL); ++x)
        n += PixelOf(lv, x, y) == Rgb(ColorToRGB(clBtnHighlight));
    Form->Hide();
    return n;
  };
  const int raised = lightInBar(false), flat = lightInBar(true);
  // Without a fair number of light pixels on the raised bar, the comparison with half of them
  // would say nothing.
  EXPECT_GT(raised, 10);
  EXPECT_LT(flat, raised / 2);
}

// ---- tree view ----

class TreeViewTest : public ListViewTest {
protected:
  // Builds a tree with an expanded root, one child and the root selected. The edit below it is
  // there to take the focus away from the tree.
  TkTreeView* NewTree() {
    Form = NewForm(300, 260);
    Edit = new TEdit(Form);
    Edit->SetParent(Form);
    Edit->SetBounds(10, 200, 100, 22);
    auto* tv = new TkTreeView(Form);
    tv->SetParent(Form);
    tv->SetBounds(10, 10, 200, 180);
    TTreeNode* root = tv->Items()->AddChild(nullptr, "Журналы");
    tv->Items()->AddChild(root, "2026");
    root->Expand(false);
    tv->SetSelected(root);
    Form->Show();
    Pump();
    return tv;
  }
  // How many pixels of the selected node's text rectangle show the skin's selection face.
  int SelectionPixels(TkTreeView* tv, int State) {
    // With true the rectangle covers only the node's text, not the whole line, so it has the size
    // of the selection face.
    const TRect r = tv->Selected()->DisplayRect(true);
    const uint32_t face = SelectionFace(State, r.Width(), r.Height(), 0, r.Height() / 2);
    int n = 0;
    for (int x = r.Left; x < r.Right; ++x) n += PixelOf(tv, x, r.Top + r.Height() / 2) == face;
    return n;
  }
  TEdit* Edit = nullptr;
};

TEST_F(TreeViewTest, SelectedNodeShowsTheSkinsSelectionWhileFocused) {
  LoadProgramSkin();
  TkTreeView* tv = NewTree();
  tv->SetFocus();
  Pump();
  Shot(Form, "tree_view_skinned");
  // State 1, because the tree has the focus; the text covers part of the row, so a few pixels are
  // enough.
  EXPECT_GT(SelectionPixels(tv, 1), 3);
  // with HideSelection and the focus elsewhere the standard look stays
  tv->SetHideSelection(true);
  Edit->SetFocus();
  Pump();
  // Neither the unfocused nor the focused face may show once the selection is hidden.
  EXPECT_EQ(SelectionPixels(tv, 0), 0);
  EXPECT_EQ(SelectionPixels(tv, 1), 0);
}

TEST_F(TreeViewTest, AUserHandlerThatDrawsItselfSuppressesTheSkin) {
  LoadProgramSkin();
  Form = nullptr;
  TkTreeView* tv = NewTree();
  int calls = 0;
  tv->SetFocus();
  Pump();
  // Shows first that a tree without a user handler does get the skin's selection, so its absence
  // on the second tree is due to the handler.
  ASSERT_GT(SelectionPixels(tv, 1), 3);
  // installed with the window: the skin handler calls a saved user handler first
  auto skinHandler = tv->OnAdvancedCustomDrawItem;
  ASSERT_TRUE(bool(skinHandler));
  auto* tv2 = new TkTreeView(Form);
  // Given before SetParent, so it is the saved user handler when the skin's handler goes in.
  // Setting the last argument to false says the node is already drawn, and the skin then leaves it
  // alone.
  tv2->OnAdvancedCustomDrawItem = [&](TCustomTreeView*, TTreeNode*, TCustomDrawState, TCustomDrawStage, bool&, bool& D) {
    ++calls;
    D = false;
  };
  tv2->SetParent(Form);
  tv2->SetBounds(220, 10, 70, 180);
  tv2->SetSelected(tv2->Items()->AddChild(nullptr, "Узел"));
  tv2->SetFocus();
  Pump();
  EXPECT_GT(calls, 0);
  const TRect r = tv2->Selected()->DisplayRect(true);
  const uint32_t face = SelectionFace(1, r.Width(), r.Height(), 0, r.Height() / 2);
  for (int x = r.Left; x < r.Right; ++x) EXPECT_NE(PixelOf(tv2, x, r.Top + r.Height() / 2), face) << x;
}

TEST_F(ListViewTest, EveryItemIsPaintedByTheSkin) {
  LoadProgramSkin();
  TkListView* lv = NewList(TViewStyle::vsReport, {"flight_001.log", "flight_002.log"});
  lv->Items()->Item(0)->SetSelected(true);
  // a disabled list shows its unselected texts between the font colour and the list's colour,
  // not in the standard grey of a disabled list
  lv->SetEnabled(false);
  Pump();
  Shot(Form, "list_view_disabled");
  const uint32_t mixed = Rgb(COLORREF(ColorToRGB(MixColorsEvenly(ColorToRGB(lv->Font()->Color()), ColorToRGB(lv->Color())))));
  // The mixed colour has to differ from the standard grey, or the text could not both show the one
  // and lack the other.
  ASSERT_NE(mixed, Rgb(COLORREF(ColorToRGB(clGrayText))));
  // Counts exact matches only, so softened edge pixels of the letters are left out and any count
  // above zero means solid strokes in that colour.
  auto inkIn = [&](const TRect& R, uint32_t Colour) {
    int n = 0;
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x) n += PixelOf(lv, x, y) == Colour;
    return n;
  };
  const TRect row = lv->Items()->Item(1)->DisplayRect();
  // The row split at the column border, 120 pixels from its left, so caption and sub-item are each
  // proved to be painted.
  const TRect caption(row.Left, row.Top, row.Left + 120, row.Bottom), size(row.Left + 120, row.Top, row.Left + 200, row.Bottom);
  EXPECT_GT(inkIn(caption, mixed), 0) << "the caption";
  EXPECT_GT(inkIn(size, mixed), 0) << "the sub-item";
  EXPECT_EQ(inkIn(row, Rgb(COLORREF(ColorToRGB(clGrayText)))), 0);
}

TEST_F(ListViewTest, CheckBoxesStatePicturesAndGridLinesComeFromTheSkin) {
  LoadProgramSkin();
  const int w = SmallCheckBoxWidth(Manager.get()), h = SmallCheckBoxHeight(Manager.get());
  ASSERT_GT(w, 0);
  // The box as the skin draws it, laid over the list's colour so that its see-through parts match
  // the screen. State 0 is the empty box, 1 the ticked one.
  auto box = [&](TkListView* lv, int State) {
    TkBitmap32 b(w, h);
    FillArgbRect(b, TRect(0, 0, w, h), ColorToRGB(lv->Color()), 255);
    DrawSmallCheckBox(TRect(0, 0, w, h), State, true, b, BuildCacheInfo(&b, 0, 0), Manager.get());
    return b;
  };
  // the pixels of item I's box that differ from the skin's box for State
  auto boxDiffers = [&](TkListView* lv, int I, int State, int Inset) {
    const TRect r = lv->Items()->Item(I)->DisplayRect();
    const TkBitmap32 ref = box(lv, State);
    // The box stands Inset pixels from the item's left and is centred in its height: a row of 20
    // and a box of 12 put it 4 pixels down.
    const int x0 = r.Left + Inset, y0 = r.Top + (r.Height() - h) / 2;
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) n += PixelOf(lv, x0 + x, y0 + y) != (ref.At(x, y) & 0xFFFFFF);
    return n;
  };
  struct Case {
    TViewStyle Style;
    int Inset;  // from the item's bounds
  } cases[] = {{TViewStyle::vsReport, 3}, {TViewStyle::vsList, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Style));
    TkListView* lv = NewList(c.Style, {"flight_001.log", "flight_002.log", "flight_003.log"});
    lv->SetCheckboxes(true);
    lv->Items()->Item(1)->SetChecked(true);
    Pump();
    Shot(Form, ("list_view_checkboxes_" + std::to_string(int(c.Style))).c_str());
    // Compares an unchecked item with the ticked box first. If the skin drew both alike, the two
    // checks for 0 below would pass whatever state was shown.
    ASSERT_NE(boxDiffers(lv, 0, 1, c.Inset), 0) << "checked and unchecked boxes differ";
    EXPECT_EQ(boxDiffers(lv, 0, 0, c.Inset), 0) << "an unchecked item shows the skin's empty box";
    EXPECT_EQ(boxDiffers(lv, 1, 1, c.Inset), 0) << "a checked one the skin's ticked box";
    // a click on the box ticks it
    const TRect r0 = lv->Items()->Item(0)->DisplayRect();
    AdvanceMessageClock(1000);
    // Aims at the middle of the box; the clock has moved on so that the click stands alone.
    Click(At(lv, r0.Left + c.Inset + w / 2, (r0.Top + r0.Bottom) / 2));
    Pump();
    EXPECT_TRUE(lv->Items()->Item(0)->Checked());
    EXPECT_EQ(boxDiffers(lv, 0, 1, c.Inset), 0);
    Form->Hide();
  }
  // grid lines in the report view, in the button-face colour
  TkListView* lv = NewList(TViewStyle::vsReport, {"flight_001.log", "flight_002.log"});
  const TRect r = lv->Items()->Item(0)->DisplayRect();
  const uint32_t list = Rgb(ColorToRGB(lv->Color())), grid = Rgb(ColorToRGB(clBtnFace));
  ASSERT_NE(list, grid);
  // The row's last line still has the list's colour here, so the change seen below comes from the
  // grid lines.
  EXPECT_EQ(PixelOf(lv, r.Left + 60, r.Bottom - 1), list);
  lv->SetGridLines(true);
  Pump();
  Shot(Form, "list_view_grid_lines");
  EXPECT_EQ(PixelOf(lv, r.Left + 60, r.Bottom - 1), grid) << "under the row";
  EXPECT_EQ(PixelOf(lv, r.Left + 119, (r.Top + r.Bottom) / 2), grid) << "at the first column's right";
  // without check boxes an item's StateIndex shows its picture
  auto* states = new TImageList(Form);
  // The pictures are plain squares in two colours, at index 0 and 1. The second colour has equal
  // red and blue, so it reads the same as a TColor and as a screen pixel.
  for (TColor col : {TColor(0x00A000), TColor(0xC000C0)}) {
    TBitmap b;
    b.SetSize(16, 16);
    b.Canvas()->Brush()->SetColor(col);
    b.Canvas()->FillRect(TRect(0, 0, 16, 16));
    states->Add(&b, nullptr);
  }
  lv->SetStateImages(states);
  lv->Items()->Item(0)->SetStateIndex(1);
  Pump();
  // StateIndex 1 picks the second picture. It starts 3 pixels in, like the boxes in this view, and
  // 8 more reach the middle of its 16.
  EXPECT_EQ(PixelOf(lv, r.Left + 3 + 8, (r.Top + r.Bottom) / 2), 0xC000C0u);
  const TRect r1 = lv->Items()->Item(1)->DisplayRect();
  EXPECT_EQ(PixelOf(lv, r1.Left + 3 + 8, (r1.Top + r1.Bottom) / 2), list) << "no picture for the other item";
}

}  // namespace
