/*
 * Report object trees are written as XML text and read back here, and the resulting text, property
 * values and collected errors are compared. A view class defined below is registered with the
 * serializer, and the fixture sets a fixed decimal separator around each test. Most tests go
 * through the Save and Load helpers, which pass a string stream to the root object; the fixture's
 * Build makes the tree whose saved form is kTemplate. Later tests call the serializer directly for
 * single objects, differences against a reference object, inherited elements and prepared
 * attribute plans.
 */
#include "report/xml_serializer.h"

#include <gtest/gtest.h>

#include <mutex>

#include "report/report.h"
#include "report/utils.h"

namespace {

// The order matters: files may hold the ordinal instead of the name, so 0, 1 and 2 are the
// readable numbers and 3 is the first one refused.
enum class TTestAlign { taNone, taLeft, taClient };

// A printable object with a property of every kind the templates use.
class TrptTestView : public TrptReportComponent {
public:
  explicit TrptTestView(TComponent* AOwner) : TrptReportComponent(AOwner) { Lines.SetText(""); }
  void RenderTo(TCanvas*, long double, long double, long double, long double) override {}
  TStringList* GetLines() { return &Lines; }
  // Copies the strings into the view's own list, so two views never share one list after an
  // assignment.
  void SetLines(TStringList* Value) { Lines.Assign(Value); }
  TrptComponent* Link() const { return FLink; }
  void SetLink(TrptComponent* Value) { FLink = Value; }
  // Counts the calls, so tests can check that a read or a tree copy tells each object exactly once
  // that it is complete.
  void Loaded() override { ++LoadedCalls; }

  // The initial values of Align and Count have to equal the defaults given at registration. A
  // value equal to its default is left out of the saved text, so an object read back keeps
  // whatever its initialiser gave it.
  TTestAlign Align = TTestAlign::taNone;
  std::string Caption;
  int32_t Count = 0;
  TStringList Lines;
  int LoadedCalls = 0;

private:
  // A plain reference to another object of the tree; the view does not delete it.
  TrptComponent* FLink = nullptr;
};

// SetUp calls this before each test, while the class and enumeration need registering once per
// process, hence the once flag.
void RegisterTestView() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    RegisterReportClasses();
    RegisterEnum<TTestAlign>("TTestAlign", {"taNone", "taLeft", "taClient"});
    // The order of this chain is the order of the attributes in the saved text, so moving an entry
    // changes what kTemplate must say. Left, Top, Width and Height have no default and are written
    // even when 0. Font is stored only while the view does not use its parent's font.
    DefineClass<TrptTestView, TrptReportComponent>("TrptTestView")
        .Property("Left", &TrptComponent::Left, &TrptComponent::SetLeft)
        .Property("Top", &TrptComponent::Top, &TrptComponent::SetTop)
        .Property("Width", &TrptComponent::Width, &TrptComponent::SetWidth)
        .Property("Height", &TrptComponent::Height, &TrptComponent::SetHeight)
        .Field("Align", &TrptTestView::Align).Default(TTestAlign::taNone)
        .Field("Caption", &TrptTestView::Caption)
        .Field("Count", &TrptTestView::Count).Default(0)
        .ObjectProperty("Font", &TrptComponent::Font, &TrptComponent::SetFont)
        .Stored(std::function<bool(TrptTestView*)>([](TrptTestView* V) { return !V->ParentFont(); }))
        .Property("ParentFont", &TrptComponent::ParentFont, &TrptComponent::SetParentFont).Default(true)
        .ObjectProperty("Lines", &TrptTestView::GetLines, &TrptTestView::SetLines)
        .ObjectProperty("Link", &TrptTestView::Link, &TrptTestView::SetLink)
        .Property("Visible", &TrptComponent::Visible, &TrptComponent::SetVisible).Default(true);
  });
}

std::string Save(TrptComponent* Root, bool SaveDefaults = false) {
  TStringStream S;
  Root->SaveToStream(S, true, SaveDefaults);
  return S.DataString();
}

void Load(TrptComponent* Root, const std::string& Text) {
  // Errors are read from the report's list; a message box would wait for a click once another
  // test has made the application.
  auto* Report = dynamic_cast<TrptReport*>(Root);
  // A root that is not a report has no such option. The value chosen for it is never used, because
  // setting and restoring the mode both depend on the same pointer.
  const TrptSilentMode Mode = Report ? Report->EngineOptions()->NewSilentMode : simSilent;
  if (Report) Report->EngineOptions()->NewSilentMode = simSilent;
  TStringStream S(Text);
  Root->LoadFromStream(S);
  if (Report) Report->EngineOptions()->NewSilentMode = Mode;
}

class SerializerTest : public ::testing::Test {
protected:
  // Numbers are written in the locale's form; the expected texts use a decimal point.
  void SetUp() override {
    RegisterTestView();
    // The separator is global to the process and some tests switch it to a comma, so the earlier
    // value is kept here and put back in TearDown for whatever runs next.
    FSavedSeparator = FormatSettings.DecimalSeparator;
    FormatSettings.DecimalSeparator = '.';
  }
  void TearDown() override { FormatSettings.DecimalSeparator = FSavedSeparator; }
  char FSavedSeparator = '.';

  // The view is created under the given parent as its owner, so callers keep a plain pointer and
  // do not delete it.
  TrptTestView* View(TrptComponent* Parent, const std::string& Name) {
    auto* V = new TrptTestView(Parent);
    V->SetName(Name);
    return V;
  }

  // A small template: a page with a framed memo-like view that has its own font and two lines.
  void Build(TrptReport& Report) {
    // Both dates are set to fixed values because they appear in the saved text, which is compared
    // as a whole with kTemplate.
    Report.ReportOptions()->CreateDate = 45000;
    Report.ReportOptions()->LastChange = 45000.5;
    TrptTestView* Page = View(&Report, "Page1");
    Page->SetBounds(0, 0, 793.7, 1122.52);
    TrptTestView* Memo = View(Page, "Memo1");
    Memo->SetBounds(37.8, 18.9, 120, 22.5);
    Memo->Caption = "Тарво \"A\" <1>";
    Memo->Align = TTestAlign::taLeft;
    Memo->Lines.SetText("a\r\nb");
    Memo->Description = "note";
    TFont Bold;
    Bold.SetName("Arial");
    // The template stores the height in pixels instead of the size: 10 points at 96 dots per inch
    // is 10 * 96 / 72 = 13.3, written as Font.Height -13.
    Bold.SetSize(10);
    Bold.SetColor(TColor(0));
    Bold.SetStyle(TFontStyles{fsBold});
    Memo->SetFont(&Bold);
    // Shape1 is created after Memo1 and so stands after it in the file. Reading Memo1 therefore
    // meets a name whose object does not exist yet, which makes the link a forward reference.
    Memo->SetLink(View(Page, "Shape1"));
  }
};

// The exact text Build's report saves as, also used as input for loading. Page1 has no Font
// attributes because it uses its parent's font, and Count is missing because it is 0, its default.
// Shape1 still lists its four zero bounds, which have no default.
const char* const kTemplate =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<TrptReport Version=\"4.9.31\" IniFile=\"\\Software\\Orvalin\\Reports\" PreviewOptions.Zoom=\"1\""
    " PrintOptions.Printer=\"Default\" ReportOptions.CreateDate=\"45000\" ReportOptions.Description.Text=\"\""
    " ReportOptions.LastChange=\"45000.5\" ScriptLanguage=\"PasScript\""
    " ScriptText.Text=\"begin&#13;&#10;&#13;&#10;end.\""
    " PropData=\"0844617461736574730100095661726961626C65730100055374796C650100\">\r\n"
    "  <TrptTestView Name=\"Page1\" Left=\"0\" Top=\"0\" Width=\"793.7\" Height=\"1122.52\" Lines.Text=\"\">\r\n"
    "    <TrptTestView Name=\"Memo1\" Description=\"note\" Left=\"37.8\" Top=\"18.9\" Width=\"120\" Height=\"22.5\""
    " Align=\"taLeft\" Caption=\"Тарво &#34;A&#34; &#60;1&#62;\" Font.Color=\"0\" Font.Height=\"-13\""
    " Font.Name=\"Arial\" Font.Style=\"1\" ParentFont=\"False\" Lines.Text=\"a&#13;&#10;b\" Link=\"Shape1\"/>\r\n"
    "    <TrptTestView Name=\"Shape1\" Left=\"0\" Top=\"0\" Width=\"0\" Height=\"0\" Lines.Text=\"\"/>\r\n"
    "  </TrptTestView>\r\n"
    "</TrptReport>\r\n";

TEST_F(SerializerTest, WritesPropertiesInDeclarationOrderLeavingDefaultsOut) {
  TrptReport Report;
  Build(Report);
  EXPECT_EQ(Save(&Report), kTemplate);
}

TEST_F(SerializerTest, TemplatesRoundTrip) {
  // Loading gives a template without a data page one named "Data"; the comparisons leave it out.
  auto WithoutDataPage = [](TrptReport* R) {
    delete R->FindObject("Data");
    return R;
  };
  TrptReport Report;
  Load(&Report, kTemplate);
  ASSERT_NE(Report.FindObject("Data"), nullptr);
  WithoutDataPage(&Report);
  EXPECT_TRUE(Report.Errors.Count() == 0) << Report.Errors.Text();
  // The name is asked for in lower case on purpose: objects are found whatever the case of their
  // letters.
  auto* Memo = dynamic_cast<TrptTestView*>(Report.FindObject("memo1"));
  ASSERT_NE(Memo, nullptr);
  EXPECT_EQ(Memo->Parent(), Report.FindObject("Page1"));
  EXPECT_EQ(Memo->Caption, "Тарво \"A\" <1>");
  EXPECT_EQ(Memo->Lines.Count(), 2);
  EXPECT_EQ(Memo->Lines[1], "b");
  EXPECT_EQ(Memo->Link(), Report.FindObject("Shape1"));  // a reference to an object read later
  EXPECT_FALSE(Memo->ParentFont());
  EXPECT_TRUE(Memo->Font()->Style().Contains(fsBold));
  EXPECT_EQ(double(Memo->Width()), 120.0);
  EXPECT_EQ(Memo->LoadedCalls, 1);
  EXPECT_FALSE(Memo->LoadingNow);
  EXPECT_EQ(Save(&Report), kTemplate);
  // A template written where the decimal separator is a comma reads back anywhere.
  FormatSettings.DecimalSeparator = ',';
  // With a comma as separator 793.7 is written as "793,7". The text is then read with the point
  // restored, so the reader has to accept either character whatever the current setting is.
  std::string CommaText = Save(&Report);
  EXPECT_NE(CommaText.find("Width=\"793,7\""), std::string::npos);
  FormatSettings.DecimalSeparator = '.';
  TrptReport Other;
  Load(&Other, CommaText);
  EXPECT_EQ(Save(WithoutDataPage(&Other)), kTemplate);
  // Loading again replaces the tree instead of adding to it.
  Load(&Report, kTemplate);
  // The four are Page1, Memo1, Shape1 and the "Data" page that loading adds again. Had the old
  // tree been kept, there would be more.
  EXPECT_EQ(Report.AllObjects().size(), 4u);
}

TEST_F(SerializerTest, SaveDefaultValuesWritesEveryValue) {
  TrptReport Report;
  TrptTestView* Page = View(&Report, "Page1");
  std::string Text = Save(&Report, true);
  for (const char* Attr : {" Align=\"taNone\"", " Caption=\"\"", " Count=\"0\"", " ParentFont=\"True\"", " Visible=\"True\""})
    EXPECT_NE(Text.find(Attr), std::string::npos) << Attr;
  EXPECT_EQ(Text.find("Font."), std::string::npos);  // the parent's font is not stored
  (void)Page;
}

// One text holds several kinds of damage, so the checks also show that a bad element or attribute
// does not stop what follows it: Page1 has an unreadable Width, yet its Height and Count are still
// set.
TEST_F(SerializerTest, BadElementsAndAttributesAreCollectedAndReadingGoesOn) {
  TrptReport Report;
  Load(&Report,
       "<?xml version=\"1.0\" encoding=\"utf-8\"?><TrptReport>"
       "<TrptNoSuchView Name=\"Ghost\"><TrptTestView Name=\"Lost\"/></TrptNoSuchView>"
       "<inherited Name=\"FromAncestor\"><TrptTestView Name=\"AlsoLost\"/></inherited>"
       "<TrptTestView Name=\"Page1\" Width=\"abc\" Height=\"5,5\" Count=\"7\" Align=\"taBogus\" Link=\"Nobody\">"
       "<TrptTestView Name=\"Memo1\" Caption=\"first\"/>"
       "<TrptTestView Name=\"MEMO1\" Count=\"3\"/>"
       "<TrptTestView Name=\"Memo2\"/>"
       "<TrptReport Name=\"Inner\"><TrptTestView Name=\"InInner\"/></TrptReport>"
       "</TrptTestView></TrptReport>");
  std::string Errors = Report.Errors.Text();
  EXPECT_NE(Errors.find("Cannot find class TrptNoSuchView"), std::string::npos) << Errors;
  // A report is only the root of its tree (one inside a page made prepared pages that could not
  // be opened again once saved).
  EXPECT_NE(Errors.find("A report cannot hold another report: TrptReport in Page1"), std::string::npos) << Errors;
  EXPECT_EQ(Report.FindObject("InInner"), nullptr);
  EXPECT_NE(Errors.find("abc"), std::string::npos) << Errors;
  EXPECT_NE(Errors.find("taBogus"), std::string::npos) << Errors;
  // An element that cannot be made into an object is skipped with all it contains. The children do
  // not move up to the parent, though their own class is known.
  EXPECT_EQ(Report.FindObject("Lost"), nullptr);
  EXPECT_EQ(Report.FindObject("AlsoLost"), nullptr);
  auto* Page = dynamic_cast<TrptTestView*>(Report.FindObject("Page1"));
  ASSERT_NE(Page, nullptr);
  EXPECT_EQ(double(Page->Height()), 5.5);
  EXPECT_EQ(Page->Count, 7);
  // A reference to a name that no object has leaves the property null.
  EXPECT_EQ(Page->Link(), nullptr);
  // The second element of the same name updates the object made for the first.
  auto* Memo = dynamic_cast<TrptTestView*>(Report.FindObject("Memo1"));
  // The second element gives only Count, so the Caption set by the first has to survive the
  // update.
  EXPECT_EQ(Memo->Caption, "first");
  EXPECT_EQ(Memo->Count, 3);
  // Memo1 and Memo2: "MEMO1" went into the existing object, and the inner report was refused.
  EXPECT_EQ(Page->Objects().size(), 2u);
}

// A number read for an enumeration must be one of its ordinals: a damaged prepared report
// ("RangeEnd=\"8\"" of a three-value enumeration) left its object holding no value of the type.
TEST_F(SerializerTest, EnumerationOrdinalsOutsideTheTypeAreRefused) {
  struct Case {
    const char* Value;
    bool Accepted;
    TTestAlign Expected;
  };
  // For refused values the expected result is taLeft, the value set beforehand, not the type's
  // default taNone. That tells a value left alone from one that was reset.
  const Case Cases[] = {
      {"2", true, TTestAlign::taClient}, {"0", true, TTestAlign::taNone},  {"taClient", true, TTestAlign::taClient},
      {"3", false, TTestAlign::taLeft},  {"-1", false, TTestAlign::taLeft}, {"8", false, TTestAlign::taLeft},
  };
  for (const Case& C : Cases) {
    TrptReport Report;
    // Two elements share the name V, so the second updates the object made by the first. Align is
    // 1 before the tested value arrives, and a refusal must leave it so.
    Load(&Report, std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><TrptReport>"
                              "<TrptTestView Name=\"Page1\"><TrptTestView Name=\"V\" Align=\"1\"/>"
                              "<TrptTestView Name=\"V\" Align=\"") +
                      C.Value + "\"/></TrptTestView></TrptReport>");
    auto* V = dynamic_cast<TrptTestView*>(Report.FindObject("V"));
    ASSERT_NE(V, nullptr) << C.Value;
    EXPECT_EQ(V->Align, C.Expected) << C.Value;
    const std::string Errors = Report.Errors.Text();
    // Compares two conditions: the error must be listed when the value is refused and must be
    // absent when it is accepted.
    EXPECT_EQ(Errors.find(std::string("Invalid property value ") + C.Value) != std::string::npos, !C.Accepted)
        << C.Value << ": " << Errors;
  }
}

// Reals of a file are lengths within a page's scale (or dates): 1e308 in one coordinate made the
// drawing's rounding fail on every repaint and a band split over pages without end.
TEST_F(SerializerTest, RealsBeyondWhatTheFormatMeansAreRefused) {
  struct Case {
    const char* Attribute;
    const char* Value;
    bool Accepted;
  };
  // The limit for a length is 1000000 on either side of zero, with the limit itself allowed. A
  // comma or a point may mark the decimals, and the short names h, l and w are checked like the
  // full ones. 1e4000 lies beyond the range of a double.
  const Case Cases[] = {
      {"Height", "1000000", true},         {"Height", "-1000000", true},     {"Height", "1000000,0001", false},
      {"Height", "-1000000.0001", false},  {"Height", "1e308", false},       {"Height", "-1e308", false},
      {"Height", "1e4000", false},         {"h", "999999,5", true},          {"h", "1e308", false},
      {"l", "-1e308", false},              {"w", "1.7976931348623157e308", false},
  };
  for (const Case& C : Cases) {
    TrptReport Report;
    // All three lengths are first set to 5 in the same element and the tested attribute comes
    // last, so a refused value shows as an unchanged 5.
    Load(&Report, std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><TrptReport>"
                              "<TrptTestView Name=\"Page1\"><TrptTestView Name=\"V\" Left=\"5\" Width=\"5\" Height=\"5\" ") +
                      C.Attribute + "=\"" + C.Value + "\"/></TrptTestView></TrptReport>");
    auto* V = dynamic_cast<TrptTestView*>(Report.FindObject("V"));
    ASSERT_NE(V, nullptr) << C.Value;
    // The first letter picks the property to check: l for Left, w for Width, and anything else,
    // here "Height" or "h", for Height.
    const long double Read = C.Attribute[0] == 'l' ? V->Left() : C.Attribute[0] == 'w' ? V->Width() : V->Height();
    const std::string Errors = Report.Errors.Text();
    if (C.Accepted) {
      EXPECT_EQ(double(Read), double(TextToFloat(C.Value))) << C.Attribute << "=" << C.Value;
      EXPECT_EQ(Errors, "") << C.Attribute << "=" << C.Value;
    } else {
      EXPECT_EQ(double(Read), 5.0) << C.Attribute << "=" << C.Value;
      // The message names the attribute as the file spells it, so a bad h is reported "for h", not
      // "for Height".
      EXPECT_NE(Errors.find(std::string("Invalid property value ") + C.Value + " for " + C.Attribute),
                std::string::npos)
          << C.Attribute << "=" << C.Value << ": " << Errors;
    }
  }
  // Reals that are no lengths are the report's dates: from 0001-01-01 to the end of 9999-12-31.
  const struct {
    const char* Value;
    bool Accepted;
  } Dates[] = {{"2958465,99", true}, {"2958466", false}, {"-693593", true}, {"-693593,5", false}, {"1e308", false}};
  // Dates have their own range: 2958465.99 is far above the 1000000 allowed for a length and is
  // still accepted, while 2958466, the start of the next day, is not.
  for (const auto& D : Dates) {
    TrptReport Report;
    Load(&Report, std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><TrptReport ReportOptions.CreateDate=\"") +
                      D.Value + "\"/>");
    EXPECT_EQ(Report.Errors.Count() == 0, D.Accepted) << D.Value << ": " << Report.Errors.Text();
    if (D.Accepted) {
      EXPECT_EQ(Report.ReportOptions()->CreateDate, double(TextToFloat(D.Value))) << D.Value;
    }
  }
}

// A collection read twice (here the data sets, listed twice in PropData) frees the items of the
// first reading; their references must not be resolved into the freed items afterwards.
TEST_F(SerializerTest, ACollectionReadTwiceKeepsOnlyTheSecondReadingsReferences) {
  const std::string Chunk = "08446174617365747301010C2200000020446174615365743D22526563732220446174615365744E616D653D2252656373220000";
  TrptReport Report;
  Load(&Report, "<?xml version=\"1.0\" encoding=\"utf-8\"?><TrptReport PropData=\"" + Chunk + Chunk +
                    "\"><TrptReportPage Name=\"Page1\"><TrptUserDataSet Name=\"Recs\" UserName=\"Recs\"/>"
                    "</TrptReportPage></TrptReport>");
  // One item, not two: the second reading replaces the first instead of adding to it. Its
  // reference still finds Recs, although that object's element comes after the attribute that
  // names it.
  ASSERT_EQ(Report.DataSets.Count(), 1);
  EXPECT_EQ(Report.DataSets.Items(0)->DataSet(), Report.FindObject("Recs"));
}

TEST_F(SerializerTest, CutOffTemplatesAreRefused) {
  // The serializer raises; a report turns that into its error report (see the report tests).
  TrptTestView Root(nullptr);
  std::string Text = kTemplate;
  EXPECT_THROW(Load(&Root, Text.substr(0, Text.size() / 2)), TrptInvalidXMLException);
  // This cut removes only the root's closing tag and what follows it. Each inner element is
  // complete, and the text must still be refused.
  EXPECT_THROW(Load(&Root, Text.substr(0, Text.find("</TrptReport>"))), TrptInvalidXMLException);
}

TEST_F(SerializerTest, SingleObjectsAndShortAttributes) {
  TrptReport Report;
  TrptTestView* Page = View(&Report, "Page1");
  TrptXMLSerializer S(nullptr);
  S.Owner = &Report;
  // The text starts with the class name, followed by attributes as in a file. The short names l,
  // t, w and h set Left, Top, Width and Height.
  TObject* Obj = S.ReadObject(Page, "TrptTestView l=\"1,5\" t=\"2\" w=\"3.25\" h=\"4\" Caption=\"x&#38;y\"");
  auto* V = dynamic_cast<TrptTestView*>(Obj);
  ASSERT_NE(V, nullptr);
  EXPECT_EQ(V->Parent(), Page);
  EXPECT_EQ(double(V->Left()), 1.5);
  EXPECT_EQ(double(V->Width()), 3.25);
  EXPECT_EQ(V->Caption, "x&y");
  EXPECT_EQ(S.ObjectText(V),
            "TrptTestView Left=\"1.5\" Top=\"2\" Width=\"3.25\" Height=\"4\" Caption=\"x&#38;y\" Lines.Text=\"\"");
  // Against a reference object only the differences are written.
  TrptTestView* Twin = View(Page, "Twin");
  Twin->Assign(V);
  // Twin has a name and V has none, yet nothing is written: the name does not count as a
  // difference.
  EXPECT_EQ(S.GetPropsString(V, "", Twin), "");
  Twin->SetLeft(9);
  Twin->Caption = "other";
  EXPECT_EQ(S.GetPropsString(Twin, "", V), " Left=\"9\" Caption=\"other\"");
  // A single read raises for an unknown class, whereas loading a whole report adds the error to
  // its list and goes on.
  EXPECT_THROW(S.ReadObject(Page, "TrptNoSuchView l=\"1\""), EClassNotFound);
}

TEST_F(SerializerTest, AssignCopiesPropertiesWithoutChildren) {
  TrptReport Report;
  Build(Report);
  auto* Page = dynamic_cast<TrptTestView*>(Report.FindObject("Page1"));
  TrptTestView* Copy = View(&Report, "Copy");
  View(Copy, "OldChild");
  Copy->Assign(Page);
  EXPECT_EQ(double(Copy->Height()), 1122.52);
  EXPECT_EQ(Copy->Name(), "Copy");
  // Page1 has two children, but Assign brings none of them over. It also removes the child the
  // copy already had, which is why OldChild can no longer be found in the report.
  EXPECT_TRUE(Copy->Objects().empty());
  EXPECT_EQ(Report.FindObject("OldChild"), nullptr);
}

TEST_F(SerializerTest, AncestorObjectsAreWrittenAsInheritedDifferences) {
  TrptReport Ancestor;
  TrptTestView* Base = View(&Ancestor, "Memo1");
  Base->SetBounds(1, 2, 3, 4);
  Base->Caption = "base";
  TrptReport Report;
  TrptTestView* Memo = View(&Report, "Memo1");
  Memo->SetBounds(1, 2, 3, 4);
  Memo->Caption = "changed";
  Memo->FromAncestor = true;
  TStringStream Out;
  TrptXMLSerializer S(&Out);
  // The writer asks this handler for the ancestor's object of the same name and writes only what
  // differs from it. The bounds are equal in both, so Caption is the only property in the element.
  S.OnGetAncestor = [&](const std::string& Name, TrptComponent*& Found) { Found = Ancestor.FindObject(Name); };
  S.WriteRootComponent(&Report, true);
  EXPECT_NE(Out.DataString().find("<inherited Name=\"Memo1\" Caption=\"changed\"/>"), std::string::npos)
      << Out.DataString();
  TStringStream Forced;
  TrptXMLSerializer F(&Forced);
  // With the last argument true the object is written under its class name with its bounds,
  // although FromAncestor is still set and no handler supplies an ancestor.
  F.WriteRootComponent(&Report, true, nullptr, true);
  EXPECT_NE(Forced.DataString().find("<TrptTestView Name=\"Memo1\" Left=\"1\""), std::string::npos)
      << Forced.DataString();
  // Read into a report holding the inherited object, the element updates it.
  TrptReport Derived;
  TrptTestView* Kept = View(&Derived, "Memo1");
  TStringStream In(Out.DataString());
  TrptXMLSerializer R(&In);
  R.ReadRootComponent(&Derived);
  EXPECT_EQ(Kept->Caption, "changed");
  // A count of one shows that the inherited element created no second Memo1.
  EXPECT_EQ(Derived.AllObjects().size(), 1u);
}

TEST_F(SerializerTest, DiffTextsReproduceTheCopy) {
  TrptReport Report;
  TrptTestView* Page = View(&Report, "Page1");
  TrptTestView* Original = View(Page, "Memo1");
  Original->SetBounds(10, 20, 30, 40);
  TrptTestView* Copy = View(Page, "Copy1");
  Copy->Assign(Original);
  EXPECT_EQ(Copy->DiffAgainstOriginal(Original), "");
  // Left differs by only 0.00005, which is small enough to be treated as equal, so no l attribute
  // is expected below. Top and Height differ by more and are written; Width is the same.
  Copy->SetBounds(10.00005, 25.5, 30, 41);
  Copy->SetVisible(false);
  Copy->Tag = 7;
  TFont Big;
  Big.SetName("Arial");
  Big.SetSize(14);
  Big.SetColor(TColor(255));
  Big.SetStyle(TFontStyles{fsBold, fsUnderline});
  Copy->SetFont(&Big);
  std::string Diff = Copy->DiffAgainstOriginal(Original);
  // This form differs from a saved file: bounds use their short names, booleans are 0 or 1, and
  // the font gives its size instead of its height. Style is a bit set, with bold 1 and underline 4
  // making 5.
  EXPECT_EQ(Diff,
            " t=\"25.5\" h=\"41\" Visible=\"0\" Font.Size=\"14\" Font.Color=\"255\" Font.Style=\"5\""
            " ParentFont=\"0\" Tag=\"7\"");
  // Applied to another copy of the original, the text gives back the changed object.
  TrptTestView* Again = View(Page, "Again1");
  Again->Assign(Original);
  TrptXMLSerializer S(nullptr);
  S.Owner = &Report;
  S.ReadProperties(Diff, Again);
  EXPECT_TRUE(S.Errors.Count() == 0) << S.Errors.Text();
  // Again has Left 10 and Copy has 10.00005, so an empty result again depends on the tolerance for
  // small differences.
  EXPECT_EQ(Again->DiffAgainstOriginal(Copy), "");
  EXPECT_EQ(Again->Font()->Size(), 14);
  EXPECT_EQ(Again->Tag, 7);
  // The whole attribute list, then the differences.
  EXPECT_EQ(Again->AllDiff(nullptr).substr(0, 17), "Tag=\"7\" Left=\"10\"");
  EXPECT_NE(Again->AllDiff(Original).find(" t=\"25.5\""), std::string::npos);
}

TEST_F(SerializerTest, CopyTreeFromGivesWhatAssignAllGives) {
  TrptReport Report;
  Build(Report);
  auto* Page = dynamic_cast<TrptTestView*>(Report.FindObject("Page1"));
  // Copies outside any report, as the prepared pages keep theirs.
  TrptTestView Whole(nullptr), OneByOne(nullptr);
  Whole.AssignAll(Page);
  OneByOne.CopyTreeFrom(Page);
  // Defaults are written too, so a property that only one of the two ways of copying set cannot
  // hide by being left out.
  EXPECT_EQ(Save(&OneByOne, true), Save(&Whole, true));
  ASSERT_EQ(OneByOne.Objects().size(), 2u);
  auto* Memo = dynamic_cast<TrptTestView*>(OneByOne.Objects()[0]);
  ASSERT_NE(Memo, nullptr);
  // The reference leads to the copy's own object, and each object was told it is loaded once.
  EXPECT_EQ(Memo->Link(), OneByOne.Objects()[1]);
  // The list ends each line with a break, the last one included, so the text is longer than the
  // "a\r\nb" it was set from.
  EXPECT_EQ(Memo->Lines.Text(), "a\r\nb\r\n");
  EXPECT_EQ(Memo->LoadedCalls, 1);
  EXPECT_EQ(dynamic_cast<TrptTestView*>(OneByOne.Objects()[1])->LoadedCalls, 1);
}

TEST_F(SerializerTest, APlanReadsObjectsAsTheirTextDoes) {
  TrptReport Report;
  TrptTestView* Page = View(&Report, "Page1");
  TrptTestView* Shape = View(Page, "Shape1");
  // Body is the part turned into a plan and More is the text given with each read. Together they
  // must act like one text with More at the end, so in the second case Align ends as 1, not
  // taClient.
  const struct {
    const char* Body;
    const char* More;
    bool Refused;
  } Cases[] = {
      {"TrptTestView Left=\"1.5\" Top=\"2\" Width=\"3.25\" Height=\"4\" Caption=\"x&#38;y\""
       " Lines.Text=\"a&#13;&#10;b\" Font.Name=\"Courier\" Font.Style=\"1\" ParentFont=\"False\"",
       "t=\"7\" h=\"5\" Visible=\"0\" Font.Size=\"14\"", false},
      {"TrptTestView Align=\"taClient\" Count=\"12\" Visible=\"False\"", "Align=\"1\" l=\"3\"", false},
      // Refused values are reported by every read, as a read of the text reports them.
      {"TrptTestView Align=\"7\" Count=\"x\" Width=\"1e300\" Font.Nothing=\"1\" Nothing.Text=\"a\"",
       "w=\"2e300\" Align=\"taNowhere\"", true},
      // A reference is looked up for each object.
      {"TrptTestView Link=\"Shape1\" Caption=\"&#34;\"", "", false},
      {"TrptTestView", "Caption=\"only\"", false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Body);
    TrptXMLSerializer Text(nullptr), Planned(nullptr);
    auto* Expected = dynamic_cast<TrptTestView*>(Text.ReadObject(Page, std::string(C.Body) + " " + C.More));
    EXPECT_EQ(Text.Errors.Count() > 0, C.Refused) << Text.Errors.Text();
    const TrptAttributePlan Plan(Shape, C.Body);
    // Reading twice from the same plan shows that the first read neither uses it up nor changes
    // it.
    for (int Read = 0; Read < 2; ++Read) {
      auto* Got = dynamic_cast<TrptTestView*>(Planned.ReadObject(Page, Plan, C.More));
      ASSERT_NE(Got, nullptr);
      EXPECT_EQ(Planned.ObjectText(Got), Text.ObjectText(Expected));
      EXPECT_EQ(Got->Link(), Expected->Link());
      EXPECT_EQ(Got->LoadedCalls, 1);
      EXPECT_EQ(Planned.Errors.Text(), Text.Errors.Text());
      // Cleared so that the second read is compared with its own errors only; otherwise the
      // refused values would be listed twice.
      Planned.Errors.Clear();
      delete Got;
    }
    delete Expected;
  }
}

}  // namespace
