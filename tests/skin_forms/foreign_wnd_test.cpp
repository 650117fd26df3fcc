// Adapters of other component families, reached only through property names: small grid
// classes here publish the colour properties those families have. The skin's colours go in and
// the grid's own come back; missing properties are skipped; a gradient without colour comes back
// as the button face; alternating rows take the skin's pair; the combo-edit button rectangle;
// a data-aware grid's thumb position.
#include <mutex>

#include "classlib/forms.h"
#include "classlib/stdctrls.h"
#include "classlib/typinfo.h"
#include "platform/controls/controls.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_bitmap.h"
#include "skin/forms/foreign_wnd.h"
#include "tests/skin_forms/forms_fixture.h"

using namespace skin;

namespace {

// FixedGradientFrom starts at 0x1FFFFFFF, the value LookGridColoursAndAGradientWithoutColour
// treats as no colour. The other three differ from each other, so a value restored to the wrong
// property would show.
class TTestLook : public TPersistent {
public:
  TColor FixedGradientFrom = 0x1FFFFFFF, FixedGradientTo = 0x00AA00, FixedGradientMirrorFrom = 0x000011,
         FixedGradientMirrorTo = 0x000022;
};

// A plain grid: fixed colour, title font, footer, title and indicator colours only.
class TTestGrid : public TWinControl {
public:
  // The title font gets a colour of its own before an adapter exists, so there is something to
  // compare once the adapter is detached.
  explicit TTestGrid(TComponent* AOwner) : TWinControl(AOwner) { FTitleFont.SetColor(0x000077); }
  // Hands out the member itself despite the const getter, so a colour set through the property
  // lands in this grid's font. The grid keeps ownership.
  TFont* TitleFont() const { return const_cast<TFont*>(&FTitleFont); }
  void SetTitleFont(TFont* F) { FTitleFont.Assign(F); }
  TColor FixedColor = 0x111111, FooterColor = 0x222222, FooterCellColor = 0x333333, TitleColor = 0x444444,
         IndicatorIconColor = 0x555555;
  // Low words of the WM_VSCROLL messages that reached the control's own window procedure, oldest
  // first.
  std::vector<int> VScrollCodes;

protected:
  void WndProc(TMessage& Message) override {
    // Noted before the inherited handling, which still runs, so recording does not alter how the
    // grid scrolls.
    if (Message.Msg == WM_VSCROLL) VScrollCodes.push_back(LOWORD(Message.WParam));
    TWinControl::WndProc(Message);
  }

private:
  TFont FTitleFont;
};

// A grid with a look object and the selection and line colours that go with it.
class TTestLookGrid : public TTestGrid {
public:
  using TTestGrid::TTestGrid;
  TTestLook* ControlLook() const { return const_cast<TTestLook*>(&FLook); }
  // Does nothing: the look is changed in place through the pointer from ControlLook, and assigning
  // the property leaves FLook as it was.
  void SetControlLook(TTestLook*) {}
  TColor GridLineColor = 0x666666, GridFixedLineColor = 0x777777, SelectionColor = 0x888888,
         SelectionTextColor = 0x999999;

private:
  TTestLook FLook;
};

// The second family: alternating rows.
class TTestEhGrid : public TTestGrid {
public:
  using TTestGrid::TTestGrid;
  // Equal by default, so a new grid counts as having no alternating rows until a test sets the two
  // apart.
  TColor EvenRowColor = 0xFFFFFF, OddRowColor = 0xFFFFFF;
};

// A data-aware grid: it has a data source.
class TTestDataGrid : public TTestGrid {
public:
  using TTestGrid::TTestGrid;
  // Stays 0 throughout; the published name is what tells this class from TTestGrid.
  int DataSource = 0;
};

// The order must match the names given to RegisterEnum below, since they are listed by position.
enum class TTestHeaderOption { hoOwnerDraw, hoVisible };
using TTestHeaderOptions = TSet<TTestHeaderOption>;

class TTestVETColors : public TPersistent {
public:
  // Published as plain int fields, unlike the TColor fields of the grids.
  int CompressedTextColor = 0x0000AA, FileTextColor = 0x0000BB, FolderTextColor = 0x0000CC;
};

class TTestHeader : public TPersistent {
public:
  TTestHeaderOptions Options;
  int SortDirection = 0;
  // VirtualTreePrintsItsClientBelowTheHeader counts on this 17 for the offset of the client under
  // a visible header.
  int Height = 17;
};

class TTestColumn : public TPersistent {
public:
  std::string Text = "Имя";
};

// A virtual tree: its colour object, header and the two header events.
class TTestVTree : public TWinControl {
public:
  using TWinControl::TWinControl;
  TTestVETColors* VETColors() const { return const_cast<TTestVETColors*>(&FColors); }
  void SetVETColors(TTestVETColors*) {}
  TTestHeader* Header() const { return const_cast<TTestHeader*>(&FHeader); }
  void SetHeader(TTestHeader*) {}
  // Both events start empty. The tree never fires them itself; the tests call them directly and
  // check by bool whether a handler is set.
  TkcVTAdvancedHeaderPaintEvent OnAdvancedHeaderDraw;
  TkcVTHeaderPaintQueryElementsEvent OnHeaderDrawQueryElements;

protected:
  // Its client area printed: a 4 x 4 red square at the client's origin.
  void WndProc(TMessage& Message) override {
    // WParam carries the target DC. The square is drawn at 0,0 of that DC, so where it ends up in
    // a picture shows how the sender moved the origin. Returning here keeps inherited painting out
    // of the result.
    if (Message.Msg == WM_PRINTCLIENT) {
      HBRUSH b = CreateSolidBrush(RGB(255, 0, 0));
      RECT r{0, 0, 4, 4};
      FillRect(reinterpret_cast<HDC>(Message.WParam), &r, b);
      DeleteObject(b);
      return;
    }
    TWinControl::WndProc(Message);
  }

private:
  TTestVETColors FColors;
  TTestHeader FHeader;
};

// Publishes the classes under the names the adapters look up; a renamed string here would simply
// make that property missing for them. SetUp calls this for each test, and the once flag lets the
// definitions run a single time per process. Base classes are defined ahead of the classes derived
// from them.
void RegisterForeignTestClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    DefineClass<TTestLook, TPersistent>("TTestLook")
        .Field("FixedGradientFrom", &TTestLook::FixedGradientFrom)
        .Field("FixedGradientTo", &TTestLook::FixedGradientTo)
        .Field("FixedGradientMirrorFrom", &TTestLook::FixedGradientMirrorFrom)
        .Field("FixedGradientMirrorTo", &TTestLook::FixedGradientMirrorTo);
    DefineClass<TTestGrid, TWinControl>("TTestGrid")
        .Field("FixedColor", &TTestGrid::FixedColor)
        .ObjectProperty("TitleFont", &TTestGrid::TitleFont, &TTestGrid::SetTitleFont)
        .Field("FooterColor", &TTestGrid::FooterColor)
        .Field("FooterCellColor", &TTestGrid::FooterCellColor)
        .Field("TitleColor", &TTestGrid::TitleColor)
        .Field("IndicatorIconColor", &TTestGrid::IndicatorIconColor);
    DefineClass<TTestLookGrid, TTestGrid>("TTestLookGrid")
        .ObjectProperty("ControlLook", &TTestLookGrid::ControlLook, &TTestLookGrid::SetControlLook)
        .Field("GridLineColor", &TTestLookGrid::GridLineColor)
        .Field("GridFixedLineColor", &TTestLookGrid::GridFixedLineColor)
        .Field("SelectionColor", &TTestLookGrid::SelectionColor)
        .Field("SelectionTextColor", &TTestLookGrid::SelectionTextColor);
    DefineClass<TTestEhGrid, TTestGrid>("TTestEhGrid")
        .Field("EvenRowColor", &TTestEhGrid::EvenRowColor)
        .Field("OddRowColor", &TTestEhGrid::OddRowColor);
    DefineClass<TTestDataGrid, TTestGrid>("TTestDataGrid").Field("DataSource", &TTestDataGrid::DataSource);
    // Registered ahead of TTestHeader, whose Options field is a set of this enum.
    RegisterEnum<TTestHeaderOption>("TTestHeaderOption", {"hoOwnerDraw", "hoVisible"});
    DefineClass<TTestVETColors, TPersistent>("TTestVETColors")
        .Field("CompressedTextColor", &TTestVETColors::CompressedTextColor)
        .Field("FileTextColor", &TTestVETColors::FileTextColor)
        .Field("FolderTextColor", &TTestVETColors::FolderTextColor);
    DefineClass<TTestHeader, TPersistent>("TTestHeader")
        .Field("Options", &TTestHeader::Options)
        .Field("SortDirection", &TTestHeader::SortDirection)
        .Field("Height", &TTestHeader::Height);
    DefineClass<TTestColumn, TPersistent>("TTestColumn").Field("Text", &TTestColumn::Text);
    DefineClass<TTestVTree, TWinControl>("TTestVTree")
        .ObjectProperty("VETColors", &TTestVTree::VETColors, &TTestVTree::SetVETColors)
        .ObjectProperty("Header", &TTestVTree::Header, &TTestVTree::SetHeader)
        .Event("OnAdvancedHeaderDraw", &TTestVTree::OnAdvancedHeaderDraw)
        .Event("OnHeaderDrawQueryElements", &TTestVTree::OnHeaderDrawQueryElements);
  });
}

// Each grid test follows one path: NewGrid makes the control and its Data, an adapter is attached,
// ApplySkinColors writes the skin's values, and DetachAdapter puts the old ones back.
class ForeignAdapters : public formstest::FormsTest {
protected:
  void SetUp() override {
    FormsTest::SetUp();
    RegisterForeignTestClasses();
    // The form is shown and its messages pumped first, so the controls are created on a window
    // that already exists.
    Form = NewForm(300, 200);
    Form->Show();
    Pump();
  }
  template <class G>
  G* NewGrid() {
    // The form owns the control and frees it, so the tests never delete what NewGrid returns.
    auto* g = new G(Form);
    g->SetParent(Form);
    g->SetBounds(10, 10, 200, 120);
    g->HandleNeeded();
    // Assigning Data destroys the one made for the previous grid. A test that calls NewGrid in a
    // loop therefore has to detach the old adapter, which was given that pointer, before the next
    // pass.
    Data = std::make_unique<TkCommonData>(g, nullptr, true);
    Data->HostControl = g;
    Data->SetSkinManager(M);
    return g;
  }
  TForm* Form = nullptr;
  std::unique_ptr<TkCommonData> Data;
};

// Checks the full round trip on a grid without a look object, line colours or row colours, so the
// adapter also has to cope with those names being absent.
TEST_F(ForeignAdapters, APlainGridTakesTheSkinColoursAndGetsItsOwnBack) {
  auto* g = NewGrid<TTestGrid>();
  auto* a = NewAdapter<TkcGridWnd>(g->Handle(), Data.get(), M, "EDIT", true);
  a->ApplySkinColors();
  const TColor skin = M->GlobalSectionColor();
  EXPECT_EQ(g->FixedColor, skin);
  EXPECT_EQ(g->TitleFont()->Color(), M->GlobalSectionFontColor());
  // 12632256 is 0xC0C0C0, whose three bytes are equal, so the check does not depend on the order
  // of red and blue.
  EXPECT_EQ(g->FooterColor, 12632256) << "GLOBALINFO's COLOR as stored";
  EXPECT_EQ(g->TitleColor, 12632256);
  // The expectations below hold only after this call, since until then the properties still carry
  // the skin's colours.
  DetachAdapter(g->Handle(), true, false, a);
  EXPECT_EQ(g->FixedColor, 0x111111);
  EXPECT_EQ(g->TitleFont()->Color(), 0x000077);
  EXPECT_EQ(g->FooterColor, 0x222222);
  EXPECT_EQ(g->FooterCellColor, 0x333333);
  EXPECT_EQ(g->TitleColor, 0x444444);
  EXPECT_EQ(g->IndicatorIconColor, 0x555555);
}

TEST_F(ForeignAdapters, LookGridColoursAndAGradientWithoutColour) {
  auto* g = NewGrid<TTestLookGrid>();
  auto* a = NewAdapter<TkcGridWnd>(g->Handle(), Data.get(), M, "EDIT", true);
  a->ApplySkinColors();
  const TColor skin = M->GlobalSectionColor(), hot = M->GlobalSectionHotColor();
  EXPECT_EQ(g->ControlLook()->FixedGradientTo, skin);
  // The gradient starts halfway between the section colour and its hot colour and ends at the
  // plain section colour.
  EXPECT_EQ(g->ControlLook()->FixedGradientFrom, BlendColors(skin, hot, 0.5));
  EXPECT_EQ(g->SelectionColor, M->SelectionColor(true));
  EXPECT_EQ(g->GridFixedLineColor, M->SkinData().BorderColor);
  DetachAdapter(g->Handle(), true, false, a);
  // The one value here that does not return as it went in: 0x1FFFFFFF was stored, 0xFF00000F comes
  // back. The others return unchanged.
  EXPECT_EQ(g->ControlLook()->FixedGradientFrom, TColor(0xFF00000F)) << "no colour comes back as the button face";
  EXPECT_EQ(g->ControlLook()->FixedGradientTo, 0x00AA00);
  EXPECT_EQ(g->GridLineColor, 0x666666);
  EXPECT_EQ(g->SelectionTextColor, 0x999999);
}

// The adapter must tell from the grid's own colours whether its rows alternate. With 0xFFFFFF for
// both, it leaves the pair alone; with 0xFFFFFF and 0xEEEEEE it replaces both, and detaching
// brings back exactly that pair.
TEST_F(ForeignAdapters, SecondFamilyRowsAlternateOnlyWhenTheyDid) {
  struct Row {
    const char* Name;
    TColor Even, Odd;
    bool Alternates;
  };
  const Row rows[] = {{"equal rows", 0xFFFFFF, 0xFFFFFF, false}, {"alternating rows", 0xFFFFFF, 0xEEEEEE, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    auto* g = NewGrid<TTestEhGrid>();
    // Set before the adapter is made, so that these count as the grid's own colours to compare and
    // to restore.
    g->EvenRowColor = r.Even;
    g->OddRowColor = r.Odd;
    auto* a = NewAdapter<TkcGridEhWnd>(g->Handle(), Data.get(), M, "EDIT", true);
    a->ApplySkinColors();
    const TColor hot = M->GlobalSectionHotColor();
    EXPECT_EQ(g->OddRowColor, r.Alternates ? hot : r.Odd);
    // The even rows take a blend of the edit font colour and the hot colour at 0.1, while the odd
    // rows take the hot colour itself.
    EXPECT_EQ(g->EvenRowColor, r.Alternates ? BlendColors(M->EditFontColor(), hot, 0.1) : r.Even);
    DetachAdapter(g->Handle(), true, false, a);
    EXPECT_EQ(g->EvenRowColor, r.Even);
    EXPECT_EQ(g->OddRowColor, r.Odd);
  }
}

TEST_F(ForeignAdapters, DataAwareGridThumbPosition) {
  auto* g = NewGrid<TTestDataGrid>();
  // The scroll bar style and its range are in place before the adapter is created, because the
  // test needs an adapter with a VertBar.
  SetWindowLongA(g->Handle(), GWL_STYLE, GetWindowLongA(g->Handle(), GWL_STYLE) | WS_VSCROLL);
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  // With nMin at 0, nMax at 100 and a page of 10, the highest position is 100 - 10 + 1 = 91, so
  // the 42 used below is not clamped.
  si.nMax = 100;
  si.nPage = 10;
  SetScrollInfo(g->Handle(), SB_VERT, &si, TRUE);
  auto* a = NewAdapter<TkcGridWnd>(g->Handle(), Data.get(), M, "EDIT", true);
  ASSERT_NE(a->VertBar, nullptr);
  // Stands in for a mouse drag. The high word of the WM_VSCROLL below is 0, so a position of 42
  // can only have come from this field.
  a->VertBar->BarInfo.nTrackPos = 42;
  SendMessageA(g->Handle(), WM_VSCROLL, SB_THUMBTRACK, 0);
  SCROLLINFO now{};
  now.cbSize = sizeof(now);
  now.fMask = SIF_POS;
  GetScrollInfo(g->Handle(), SB_VERT, &now);
  EXPECT_EQ(now.nPos, 42) << "the track position is the position at once";
  // Drops the codes of the tracking step, so that what is found next was caused by the end of the
  // scroll.
  g->VScrollCodes.clear();
  SendMessageA(g->Handle(), WM_VSCROLL, SB_ENDSCROLL, 0);
  ASSERT_FALSE(g->VScrollCodes.empty());
  // Looks for the code anywhere in the list, as the grid may get SB_ENDSCROLL too and the order is
  // not part of the check.
  EXPECT_NE(std::find(g->VScrollCodes.begin(), g->VScrollCodes.end(), SB_THUMBPOSITION), g->VScrollCodes.end());
  DetachAdapter(g->Handle(), true, false, a);
}

TEST_F(ForeignAdapters, VirtualTreeGetsTheHeaderPainterOnlyWithoutItsOwn) {
  for (bool own : {false, true}) {
    SCOPED_TRACE(own ? "the tree draws its header itself" : "a tree without a header painter");
    auto* t = NewGrid<TTestVTree>();
    bool ownCalled = false;
    // The tree's own painter has to be set before the adapter is attached, since the adapter
    // decides by its presence whether to install handlers and switch on hoOwnerDraw.
    if (own) t->OnAdvancedHeaderDraw = [&](TObject*, TkcVTHeaderPaintInfo&, uint32_t) { ownCalled = true; };
    auto* a = NewAdapter<TkcVirtualTreeViewWnd>(t->Handle(), Data.get(), M, "EDIT", true);
    a->ApplySkinColors();
    const TColor font = M->gd()[size_t(M->FindSectionIndex("EDIT"))].FontColor[0];
    EXPECT_EQ(t->VETColors()->FileTextColor, font);
    EXPECT_EQ(bool(t->OnHeaderDrawQueryElements), !own);
    EXPECT_EQ(t->Header()->Options.Contains(TTestHeaderOption::hoOwnerDraw), !own);
    if (!own) {
      TkcVTHeaderPaintInfo info;
      // Starts at zero, so the bits compared below are all put there by the adapter's handler.
      uint32_t elements = 0;
      t->OnHeaderDrawQueryElements(t, info, elements);
      EXPECT_EQ(elements, 0x1Bu);
    }
    TkcVTHeaderPaintInfo info;
    // Fires the event as a tree would. In the pass with its own painter this proves that the
    // handler was not replaced; in the other it runs the adapter's painter.
    t->OnAdvancedHeaderDraw(t, info, 1);
    EXPECT_EQ(ownCalled, own);
    DetachAdapter(t->Handle(), true, false, a);
    EXPECT_EQ(bool(t->OnAdvancedHeaderDraw), own) << "only the adapter's own handler goes";
    EXPECT_FALSE(bool(t->OnHeaderDrawQueryElements));
    EXPECT_FALSE(t->Header()->Options.Contains(TTestHeaderOption::hoOwnerDraw));
    EXPECT_EQ(t->VETColors()->FileTextColor, 0x0000BB);
  }
}

TEST_F(ForeignAdapters, VirtualTreeHeaderBackgroundFromTheSkin) {
  auto* t = NewGrid<TTestVTree>();
  auto* a = NewAdapter<TkcVirtualTreeViewWnd>(t->Handle(), Data.get(), M, "EDIT", true);
  a->ApplySkinColors();
  // Lives on the stack for the whole loop, because the paint info holds just a pointer to it.
  TTestColumn column;
  struct Row {
    const char* Name;
    TObject* Column;
    uint32_t Pixel;
  };
  const Row rows[] = {
      {"a column: BUTTON without COLHEADER", &column, 0xC0C0C0},
      {"right of the last column: the tree's own section", nullptr, 0xFFFFFF},
  };
  for (const Row& r : rows) {
    TkBitmap32 target(60, 20);
    TkBitmapDc dc(target);
    ASSERT_NE(dc.Dc(), nullptr);
    TCanvas canvas;
    canvas.SetHandle(dc.Dc());
    TkcVTHeaderPaintInfo info;
    info.TargetCanvas = &canvas;
    info.Column = r.Column;
    // The rectangle spans x 10 to 50 and y 0 to 20, so the pixel sampled at 30,10 is its centre,
    // away from edges a border might colour.
    info.PaintRectangle = TRect(10, 0, 50, 20);
    t->OnAdvancedHeaderDraw(t, info, vtBackground);
    // The canvas lets go of the DC before the DC's owner is destroyed at the end of the pass.
    canvas.SetHandle(nullptr);
    // The drawing is in the DC's surface until now; target has to receive it before its pixels are
    // read.
    dc.StoreInto(target);
    EXPECT_EQ(target.At(30, 10) & 0xFFFFFF, r.Pixel) << r.Name;
  }
  DetachAdapter(t->Handle(), true, false, a);
}

// A printed tree puts its client below its border and a visible header.
TEST_F(ForeignAdapters, VirtualTreePrintsItsClientBelowTheHeader) {
  for (bool header : {false, true}) {
    SCOPED_TRACE(header ? "visible header" : "no header");
    auto* t = NewGrid<TTestVTree>();
    // Done before the adapter is attached and the tree printed, so the header is visible from the
    // start.
    if (header) t->Header()->Options.Include(TTestHeaderOption::hoVisible);
    auto* a = NewAdapter<TkcVirtualTreeViewWnd>(t->Handle(), Data.get(), M, "EDIT", true);
    // The same 200 by 120 that NewGrid gives the control, so window coordinates serve as bitmap
    // coordinates.
    TkBitmap32 target(200, 120);
    {
      TkBitmapDc dc(target);
      ASSERT_NE(dc.Dc(), nullptr);
      SendMessageA(t->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(dc.Dc()), PRF_CLIENT | PRF_NONCLIENT);
      dc.StoreInto(target);
    }
    // The left border width is used for the top border as well. With a border of 2, for instance,
    // the client would start at row 2 without a header and at 2 + 17 = 19 with one.
    const int b = a->GetClientRectInWindow().Left, top = b + (header ? 17 : 0);
    EXPECT_EQ(target.At(b + 1, top + 1) & 0xFFFFFF, 0xFF0000u);
    // With no border and no header the client starts at row 0, and there is no row above it to
    // look at.
    if (top > 0) {
      EXPECT_NE(target.At(b + 1, top - 1) & 0xFFFFFF, 0xFF0000u);
    }
    DetachAdapter(t->Handle(), true, false, a);
  }
}

TEST_F(ForeignAdapters, ComboEditButtonRectangle) {
  auto* combo = new TComboBox(Form);
  combo->SetParent(Form);
  combo->SetBounds(10, 150, 150, 21);
  combo->HandleNeeded();
  // A local instead of the fixture's Data, so the adapter has to be detached before this function
  // ends.
  TkCommonData data(combo, nullptr, true);
  data.HostControl = combo;
  data.SetSkinManager(M);
  TkcWWComboBoxWnd* a = TkcWWComboBoxWnd::CreateForControl(combo, &data, M, "COMBOBOX", true);
  ASSERT_NE(a, nullptr);
  const int k = GetSystemMetrics(SM_CXVSCROLL);
  struct Row {
    const char* Name;
    bool Show, Rtl;
    TRect R;
  };
  // The combo is 150 by 21 and the button keeps 2 pixels off each edge, which gives rows 2 to 19.
  // With a scroll bar width of 17 it spans 131 to 148 on the right, or 2 to 19 on the left.
  // Without a button the rectangle is empty but still placed at 148, the inner right edge.
  const Row rows[] = {
      {"button on the right", true, false, TRect(150 - k - 2, 2, 150 - 2, 19)},
      {"right to left: on the left", true, true, TRect(2, 2, 2 + k, 19)},
      {"no button", false, false, TRect(148, 2, 148, 19)},
  };
  const LONG ex = GetWindowLongA(combo->Handle(), GWL_EXSTYLE);
  for (const Row& r : rows) {
    a->ShowButton = r.Show;
    // Built from the saved style each time, so the right-to-left bit of one row does not carry
    // over to the next.
    SetWindowLongA(combo->Handle(), GWL_EXSTYLE, r.Rtl ? ex | 0x2000 : ex);
    TRect b;
    a->GetButtonRect(b);
    EXPECT_EQ(b, r.R) << r.Name;
  }
  SetWindowLongA(combo->Handle(), GWL_EXSTYLE, ex);
  DetachAdapter(combo->Handle(), true, false, a);
}

}  // namespace
