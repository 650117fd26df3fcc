// Options and styles, variables, data sets and the layout of aligned children.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "report/dataset.h"
#include "report/options.h"
#include "report/report.h"
#include "report/variables.h"
#include "report/startup.h"
#include "classlib/forms.h"
#include "report_fixture.h"

namespace {

// FormatSettings is shared by the whole process. Each test runs with '.' as decimal separator,
// whatever the system locale, and the earlier value is put back afterwards.
class ModelTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterReportFixture();
    FSavedSeparator = FormatSettings.DecimalSeparator;
    FormatSettings.DecimalSeparator = '.';
  }
  void TearDown() override { FormatSettings.DecimalSeparator = FSavedSeparator; }
  char FSavedSeparator = '.';
};

TEST_F(ModelTest, OptionDefaultsAndWhatClearAndAssignTouch) {
  TrptEngineOptions E;
  EXPECT_TRUE(E.ConvertNulls);
  EXPECT_EQ(E.MaxMemSize, 10);
  EXPECT_TRUE(E.DestroyForms);
  E.SetSilentMode(true);
  EXPECT_EQ(E.NewSilentMode, simSilent);
  // SilentMode() is a yes/no view of NewSilentMode: setting it true stores simSilent, and
  // simReThrow reads back as false.
  E.NewSilentMode = simReThrow;
  EXPECT_FALSE(E.SilentMode());
  TrptEngineOptions Other;
  Other.DestroyForms = false;
  Other.Assign(&E);
  EXPECT_FALSE(Other.DestroyForms);  // not copied
  EXPECT_EQ(Other.NewSilentMode, simReThrow);

  TrptPreviewOptions P;
  // 4095 is the twelve lowest bits, so the default set holds the buttons with ordinals 0 to 11;
  // pbNoClose is not among them.
  EXPECT_EQ(P.Buttons.Bits(), 4095u);
  EXPECT_TRUE(P.Buttons.Contains(pbExportQuick));
  EXPECT_FALSE(P.Buttons.Contains(pbNoClose));
  P.Zoom = 2;
  P.OutlineWidth = 10;
  P.Clear();
  EXPECT_EQ(P.OutlineWidth, 120);
  EXPECT_EQ(double(P.Zoom), 2.0);  // outside the outline and cache group

  TrptPrintOptions R;
  EXPECT_EQ(R.Printer, "Default");
  EXPECT_EQ(R.SplitOverlap, 3);
  R.SwapPageSize = true;
  R.Copies = 4;
  // Clear is a partial reset here as well: Copies returns to 1 while SwapPageSize keeps the value
  // set above.
  R.Clear();
  EXPECT_TRUE(R.SwapPageSize);
  EXPECT_EQ(R.Copies, 1);
}

TEST_F(ModelTest, PasswordsAreStoredScrambled) {
  std::string Stored = ScramblePassword("Секрет1");
  // Scrambling keeps the length in bytes, so a stored password takes exactly the space of the
  // plain one.
  EXPECT_EQ(Stored.size(), std::string("Секрет1").size());
  EXPECT_NE(Stored, "Секрет1");
  EXPECT_EQ(UnscramblePassword(Stored), "Секрет1");
}

TEST_F(ModelTest, StyleSheetsRoundTripAndRefuseDuplicateNames) {
  TrptStyles Sheet(nullptr);
  Sheet.Name = "Печать";
  TrptStyleItem* Title = Sheet.Add();
  Title->SetName("Title");
  Title->Color = clTeal;
  Title->Font()->SetStyle(TFontStyles{fsBold});
  Title->Font()->SetSize(16);
  TrptStyleItem* Note = Sheet.Add();
  Note->SetName("Note");
  // Names are compared without letter case, so "TITLE" collides with "Title". The refused call
  // must leave the old name in place.
  EXPECT_THROW(Note->SetName("TITLE"), Exception);
  EXPECT_EQ(Note->Name(), "Note");
  TStringStream S;
  Sheet.SaveToStream(S);
  EXPECT_NE(S.DataString().find("<style Name=\"Печать\">"), std::string::npos) << S.DataString();

  TrptStyles Back(nullptr);
  // A new stream over the saved text starts reading at the beginning, while S stands behind what
  // it has just written.
  TStringStream In(S.DataString());
  Back.LoadFromStream(In);
  EXPECT_EQ(Back.Name, "Печать");
  // ASSERT rather than EXPECT, because the lines below index items 0 and 1 and must not run with
  // fewer.
  ASSERT_EQ(Back.Count(), 2);
  EXPECT_EQ(Back.Find("title"), Back.Items(0));
  EXPECT_EQ(Back.Items(0)->Color, clTeal);
  EXPECT_EQ(Back.Items(0)->Font()->Size(), 16);
  EXPECT_TRUE(Back.Items(0)->Font()->Style().Contains(fsBold));
  // Note was given no colour, so this checks that the default also survives saving and loading.
  EXPECT_EQ(Back.Items(1)->Color, clNone);
  TStringList Names;
  Back.GetList(&Names);
  EXPECT_EQ(Names.CommaText(), "Title,Note");

  // Another root leaves the sheet empty.
  TStringStream Other("<?xml version=\"1.0\"?><styles Name=\"x\"><item Name=\"a\"/></styles>");
  Back.LoadFromStream(Other);
  EXPECT_EQ(Back.Count(), 0);
}

TEST_F(ModelTest, VariablesAndArrays) {
  TrptVariables V;
  EXPECT_TRUE(V.Variables("Total").IsNull());
  EXPECT_EQ(V.Count(), 0);  // reading adds nothing
  V.SetVariables("Total", Variant(int32_t(5)));
  // The second spelling finds the first variable and overwrites its value: the count stays 1 and 5
  // becomes 6.
  V.SetVariables("TOTAL", Variant(int32_t(6)));
  EXPECT_EQ(V.Count(), 1);
  EXPECT_EQ(V.Variables("total").AsInteger(), 6);
  TrptVariable* Twin = V.Add();  // a second variable of the same name is never found
  Twin->Name = "Total";
  Twin->Value = Variant(int32_t(9));
  EXPECT_EQ(V.Variables("Total").AsInteger(), 6);

  TrptArray A;
  A.SetVariables(Variant(int32_t(1)), Variant("one"));
  // An array index matches by value across types: the entry stored under the integer 1 is found,
  // and below replaced, through the string "1".
  EXPECT_EQ(A.Variables(Variant("1")).AsString(), "one");
  A.SetVariables(Variant("1"), Variant("uno"));
  EXPECT_EQ(A.Count(), 1);
  EXPECT_TRUE(A.Variables(Variant(int32_t(2))).IsNull());
}

TEST_F(ModelTest, DataSetRanges) {
  // One row is a range, the number of Next calls after First, and the state expected then. With
  // three records the third Next sets Eof but leaves RecNo at 2, the last record; with none, First
  // is already at Eof. A reLast range has no count to stop it, so five steps reach record 5.
  struct TCase {
    TrptRangeEnd End;
    int Count;
    int Nexts;
    int RecNo;
    bool Eof;
  } Cases[] = {
      {reCount, 3, 0, 0, false}, {reCount, 3, 2, 2, false}, {reCount, 3, 3, 2, true},
      {reCount, 0, 0, 0, true},  {reLast, 3, 5, 5, false},
  };
  TrptUserDataSet D(nullptr);
  int NextEvents = 0;
  D.OnNext = [&](TObject*) { ++NextEvents; };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Count << " records, " << C.Nexts << " steps");
    D.RangeEnd = C.End;
    D.RangeEndCount = C.Count;
    NextEvents = 0;
    // First must reset both RecNo and Eof, since one data set serves all rows and the previous row
    // may have ended at Eof.
    D.First();
    for (int I = 0; I < C.Nexts; ++I) D.Next();
    EXPECT_EQ(D.RecNo, C.RecNo);
    EXPECT_EQ(D.Eof(), C.Eof);
    // In a counted range OnNext fires only for steps that reach another record: 3 records and 3
    // steps give min(3, 2) = 2 events, and 0 records give none. With reLast every step fires.
    EXPECT_EQ(NextEvents, C.End == reCount ? std::min(C.Nexts, std::max(C.Count - 1, 0)) : C.Nexts);
  }
  // A reLast data set ends when its event says so.
  D.OnCheckEOF = [](TObject* S, bool& Eof) { Eof = static_cast<TrptDataSet*>(S)->RecNo >= 4; };
  // The last row left the set on reLast at record 5, and 5 >= 4 makes the handler report the end.
  EXPECT_TRUE(D.Eof());
  D.RangeEnd = reCount;
  D.RangeEndCount = 7;
  EXPECT_EQ(D.RecordCount(), 7);
  // The count is known in advance only for a range from the first record; starting at the current
  // one reports 0 although RangeEndCount is still 7.
  D.RangeBegin = rbCurrent;
  EXPECT_EQ(D.RecordCount(), 0);
}

TEST_F(ModelTest, UserDataSetFieldsAndNames) {
  TrptReport Report;
  // The report owns the data set and frees it, so the test has no delete.
  auto* D = new TrptUserDataSet(&Report);
  D->Fields()->SetText("Name\r\nValue");
  D->OnGetValue = [](const std::string& F, Variant& V) { V = Variant("first " + F); };
  D->OnNewGetValue = [](TObject*, const std::string& F, Variant& V) { V = Variant("second " + F); };
  // Both value events are set, and the answer of OnNewGetValue is the one that counts.
  EXPECT_EQ(D->Value("Name").AsString(), "second Name");
  EXPECT_EQ(D->DisplayText("Name"), "second Name");
  EXPECT_EQ(D->FieldsCount(), 2);
  EXPECT_TRUE(D->HasField("VALUE"));
  EXPECT_FALSE(D->HasField("Other"));
  // The first SetName also fills the still empty user name. From then on the two are independent,
  // as the rename below shows.
  D->SetName("Sensors");
  EXPECT_EQ(D->UserName(), "Sensors");
  D->SetName("Renamed");
  EXPECT_EQ(D->UserName(), "Sensors");  // a set user name stays
  EXPECT_THROW(D->SetUserName("  "), Exception);
  EXPECT_EQ(D->UserName(), "Sensors");
}

TEST_F(ModelTest, EachReportFindsItsOwnDataSet) {
  TrptReport A, B;
  auto* InA = new TrptUserDataSet(&A);
  InA->SetUserName("Points");
  auto* InB = new TrptUserDataSet(&B);
  InB->SetUserName("Points");
  // Both reports hold a set called "Points", so only the report argument can tell them apart. An
  // empty name finds nothing.
  EXPECT_EQ(FindGlobalDataSet(nullptr, "points", &A), InA);
  EXPECT_EQ(FindGlobalDataSet(nullptr, "Points", &B), InB);
  EXPECT_EQ(FindGlobalDataSet(nullptr, "", &A), nullptr);
  // The first argument is the fallback: when no report is given, or the name is unknown in the
  // report, that same set comes back.
  EXPECT_EQ(FindGlobalDataSet(InA, "Points", nullptr), InA);
  EXPECT_EQ(FindGlobalDataSet(InA, "None", &B), InA);
  // The report's list resolves names through its own report and forgets freed data sets.
  TrptDataSetItem* Item = B.DataSets.Add();
  Item->SetDataSetName("POINTS");
  EXPECT_EQ(Item->DataSet(), InB);
  // Once resolved, the item reports the data set's own spelling, not the "POINTS" it was given.
  EXPECT_EQ(Item->DataSetName(), "Points");
  B.SetDataSet(InB);
  // Both references, the list item and the report's own data set, must go when the set is freed;
  // otherwise they would point to freed memory.
  delete InB;
  EXPECT_EQ(B.DataSets.Count(), 0);
  EXPECT_EQ(B.DataSet(), nullptr);
}

// Data sets of no report answer to every report's name search, the first made first; freeing some
// (first, middle, last) leaves the others in the order they were made.
TEST_F(ModelTest, FreedDataSetsLeaveTheOthersInTheOrderTheyWereMade) {
  TrptReport Report;
  std::vector<std::unique_ptr<TrptUserDataSet>> Sets;
  for (int I = 0; I < 5; ++I) {
    Sets.push_back(std::make_unique<TrptUserDataSet>(nullptr));
    Sets.back()->SetUserName("Shared");
  }
  auto Found = [&] { return FindGlobalDataSet(nullptr, "shared", &Report); };
  EXPECT_EQ(Found(), Sets[0].get());
  for (int Freed : {0, 2, 1}) {
    // reset leaves an empty slot, so the indices of the other sets stay valid. Live sets after
    // each round: 1 2 3 4 5, then 1 3 4 5 6, then 3 4 5 6 7.
    Sets[size_t(Freed)].reset();
    auto Made = std::make_unique<TrptUserDataSet>(nullptr);
    Made->SetUserName("Shared");
    Sets.push_back(std::move(Made));
  }
  // Left: 3, 4 and the three made later, in that order.
  for (size_t Next : {3u, 4u, 5u, 6u, 7u}) {
    // Each pass frees the set just found, so the next search must move on to the following one.
    EXPECT_EQ(Found(), Sets[Next].get()) << Next;
    Sets[Next].reset();
  }
  EXPECT_EQ(Found(), nullptr);
}

// Makes a memo inside Parent with the given alignment. The bounds are only the starting place; the
// tests read the final one after LayoutAlignedChildren.
TrptFixtureMemo* Aligned(TrptComponent* Parent, TrptBandAlign A, long double L, long double T, long double W,
                         long double H) {
  auto* M = new TrptFixtureMemo(Parent);
  M->Align = A;
  M->SetBounds(L, T, W, H);
  return M;
}

TEST_F(ModelTest, AlignedChildrenSnapToTheirNeighbours) {
  TrptReport Report;
  auto* Band = new TrptFixturePage(&Report);
  Band->SetBounds(0, 0, 700, 80);
  // Row 0..20: two left-aligned views and a right-aligned one.
  TrptFixtureMemo* Left = Aligned(Band, baLeft, 50, 0, 100, 20);
  TrptFixtureMemo* Next = Aligned(Band, baLeft, 300, 10, 80, 20);
  TrptFixtureMemo* Right = Aligned(Band, baRight, 500, 0, 60, 10);
  // Row 50..60: a left view with nothing on its left, a width view and a plain stop.
  TrptFixtureMemo* Lone = Aligned(Band, baLeft, 400, 50, 30, 10);
  TrptFixtureMemo* Stretch = Aligned(Band, baWidth, 450, 50, 10, 10);
  Aligned(Band, baNone, 600, 50, 50, 10);
  // Next starts at height 10, inside Left's 0 to 20, so it moves to Left's right edge at 100.
  // Right ends at the band's edge: 700 - 60 = 640. Stretch runs from Lone's right edge at 30 to
  // the stop at 600, which gives the width 570.
  Band->LayoutAlignedChildren();
  EXPECT_EQ(double(Left->Left()), 0.0);
  EXPECT_EQ(double(Next->Left()), 100.0);  // the right edge of the view it overlaps
  EXPECT_EQ(double(Right->Left()), 640.0);
  EXPECT_EQ(double(Lone->Left()), 0.0);
  EXPECT_EQ(double(Stretch->Left()), 30.0);  // snaps to Lone, then stretches to the stop
  EXPECT_EQ(double(Stretch->Width()), 570.0);

  auto* Other = new TrptFixturePage(&Report);
  Other->SetBounds(0, 0, 700, 40);
  TrptFixtureMemo* Centre = Aligned(Other, baCenter, 0, 0, 100, 5);
  TrptFixtureMemo* Bottom = Aligned(Other, baBottom, 0, 0, 10, 15);
  TrptFixtureMemo* Client = Aligned(Other, baClient, 5, 5, 10, 10);
  // Centre goes to (700 - 100) / 2 = 300 and Bottom to 40 - 15 = 25. Client gives up its own place
  // and size for those of the parent.
  Other->LayoutAlignedChildren();
  EXPECT_EQ(double(Centre->Left()), 300.0);
  EXPECT_EQ(double(Bottom->Top()), 25.0);
  EXPECT_EQ(double(Client->Width()), 700.0);
  EXPECT_EQ(double(Client->Top()), 0.0);
}

}  // namespace

namespace {

TEST_F(ModelTest, DialogComponentsStoreTheirPlaceAsDefinedProperties) {
  TrptReport Report;
  Report.EngineOptions()->NewSilentMode = simSilent;
  auto* Data = new TrptFixtureDataPage(&Report);
  Data->SetName("Data");
  auto* D = new TrptUserDataSet(Data);
  D->SetName("Points");
  // Left and top are saved as whole numbers, so 60.4 and 19.6 come back as 60 and 20 in the
  // reloaded report.
  D->SetBounds(60.4, 19.6, 5, 5);
  EXPECT_EQ(double(D->Width()), 5.0);
  EXPECT_EQ(D->ObjectStyle & osCopiedToPrepared, 0);  // never printed
  TStringStream S;
  Report.SaveToStream(S);
  EXPECT_NE(S.DataString().find("<TrptUserDataSet Name=\"Points\" UserName=\"Points\""), std::string::npos)
      << S.DataString();
  TrptReport Back;
  Back.EngineOptions()->NewSilentMode = simSilent;
  TStringStream In(S.DataString());
  Back.LoadFromStream(In);
  TrptComponent* Read = Back.FindObject("Points");
  // Stops here on a failed lookup, before Read is dereferenced.
  ASSERT_NE(Read, nullptr);
  EXPECT_EQ(double(Read->Left()), 60.0);
  EXPECT_EQ(double(Read->Top()), 20.0);
  EXPECT_EQ(Read->Parent(), Back.FindObject("Data"));
}

TEST_F(ModelTest, StartupInstallsCursorsClassesAndHooks) {
  ReportStartup();
  EXPECT_NE(LegacyEvents(), nullptr);
  for (const char* Name : {"TrptReport", "TrptUserDataSet", "TrptStyleItem", "TrptVariables"})
    EXPECT_NE(GetClass(Name), nullptr) << Name;
  // Cursors can be checked only when the process has a Screen; without one the rest of the test
  // still counts.
  if (Screen) {
    for (TCursor C : {crHand, crZoom, crFormat}) EXPECT_NE(Screen->Cursors(C), nullptr) << C;
  }
}

}  // namespace

#include "classlib/extctrls.h"

namespace {

// A dialog control around a label.
class TrptLabelControl : public TrptDialogControl {
public:
  // The label has no owner of its own; it is handed to the base class, and deleting the component
  // takes it off its form.
  explicit TrptLabelControl(TComponent* AOwner) : TrptDialogControl(AOwner, new TLabel(nullptr)) {}
};

TEST_F(ModelTest, DialogControlsPassTheirStateToTheControl) {
  // Taken before anything here can create the hidden form, because that form may bring an
  // application with it.
  const bool HadApplication = Application != nullptr;
  TrptReport Report;
  auto* Page = new TrptFixturePage(&Report);
  auto* C = new TrptLabelControl(Page);
  // The generated name is the class name without "Trpt" and "Control", followed by the first free
  // number.
  C->CreateUniqueName();
  EXPECT_EQ(C->Name(), "Label1");
  // The control works in whole pixels, so the bounds are rounded: 10.4 to 10 and 20.6 to 21.
  C->SetBounds(10.4, 20.6, 100, 17);
  EXPECT_EQ(C->Control()->Left(), 10);
  EXPECT_EQ(C->Control()->Top(), 21);
  EXPECT_EQ(C->Control()->Parent(), ParentForm());  // no dialog page: the hidden form hosts it
  C->SetVisible(false);
  EXPECT_FALSE(C->Control()->Visible());
  C->SetHint("подсказка");
  EXPECT_EQ(C->Control()->Hint(), "подсказка");
  // The caption follows the name while it equals it.
  C->Control()->SetCaption("Label1");
  // The caption equals the old name, so it is renamed along. "Own text" below differs from the
  // name and is kept.
  C->SetName("Title");
  EXPECT_EQ(C->Control()->Caption(), "Title");
  C->Control()->SetCaption("Own text");
  C->SetName("Other");
  EXPECT_EQ(C->Control()->Caption(), "Own text");
  delete C;
  EXPECT_EQ(ParentForm()->ControlCount(), 0);
  // Freed only after the last control has left it, so that later tests find the process as this
  // one did.
  FreeParentForm();
  EXPECT_EQ(Application != nullptr, HadApplication);  // nor the application the hidden form made
}

}  // namespace

#include "report/registries.h"

namespace {

TEST_F(ModelTest, DialogComponentsDrawAButtonWithTheirRegisteredIcon) {
  auto Icon = std::make_unique<TBitmap>();
  Icon->SetSize(16, 16);
  Icon->Canvas()->Brush()->SetColor(clRed);
  Icon->Canvas()->FillRect(TRect{0, 0, 16, 16});
  // The registry takes over the bitmap, so Icon is empty after this call.
  ObjectRegistry()->AddObjectClass(ClassInfoOf<TrptUserDataSet>(), std::move(Icon), "", "", 0, 0, 0);
  TrptUserDataSet D(nullptr);
  D.SetName("Points");
  D.SetBounds(10, 10, 50, 50);
  TBitmap Page;
  Page.SetSize(100, 100);
  Page.Canvas()->Brush()->SetColor(clWhite);
  Page.Canvas()->FillRect(TRect{0, 0, 100, 100});
  D.RenderTo(Page.Canvas(), 1, 1, 0, 0);
  // Drawing replaces the 50 set above with the fixed button size of 28, which centres the 16-pixel
  // icon at (28 - 16) / 2 = 6. The points tested below are 14, inside the icon's 6 to 22, then 3,
  // on the button face before it, and 40, past the button.
  EXPECT_EQ(double(D.Width()), 28.0);
  EXPECT_EQ(Page.Canvas()->Pixels(10 + 14, 10 + 14), clRed);            // the icon at 6, 6
  EXPECT_EQ(Page.Canvas()->Pixels(10 + 3, 10 + 3), ColorToRGB(clBtnFace));  // the button face
  EXPECT_EQ(Page.Canvas()->Pixels(10 + 40, 10 + 14), clWhite);          // nothing beyond 28 pixels
  // The registry is global, so the class is taken out again. A failed EXPECT does not end the
  // test, so this line is still reached.
  ObjectRegistry()->RemoveObjectClass(ClassInfoOf<TrptUserDataSet>());
}

}  // namespace
