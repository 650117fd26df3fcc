#include "report/utils.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>

#include "classlib/collection.h"
#include "classlib/filer.h"
#include "classlib/forms.h"
#include "classlib/typinfo.h"
#include "report/bands.h"
#include "report/memo_view.h"
#include "report/message_boxes.h"
#include "report/picture_utils.h"
#include "report/report.h"
#include "report/resources.h"
#include "report/xml_serializer.h"
#include "test_watchdog.h"

namespace {

std::vector<std::string> Items(const TStrings& L) {
  std::vector<std::string> Out;
  for (int i = 0; i < L.Count(); ++i) Out.push_back(L.Strings(i));
  return Out;
}

TEST(RectAreaTest, TouchingAreasDoNotOverlapAndTheCommonStretchIsCut) {
  struct Case {
    long double L1, R1, L2, R2;
    bool Overlap;
  } Cases[] = {
      {10, 50, 30, 80, true},
      {10, 50, 50, 80, false},         // touching
      {10, 50, 50.00005L, 80, false},  // within the tolerance
      {10, 50, 49.999L, 80, true},
      {30, 80, 10, 50, true},
      {10, 50, 60, 80, false},
  };
  for (const Case& C : Cases) {
    TrptRectArea A(C.L1, C.L1, C.R1, C.R1), B(C.L2, C.L2, C.R2, C.R2);
    EXPECT_EQ(A.OverlapsHorizontally(B), C.Overlap) << double(C.L2);
    EXPECT_EQ(A.OverlapsVertically(B), C.Overlap) << double(C.L2);
  }
  TrptRectArea A(10, 5, 50, 7), B(30, 100, 80, 200);
  std::unique_ptr<TrptRectArea> Common(A.HorizontalOverlap(B));
  ASSERT_TRUE(Common);
  EXPECT_EQ(Common->Left, 30);
  EXPECT_EQ(Common->Right, 50);
  EXPECT_EQ(Common->Top, 0);
  EXPECT_EQ(Common->Bottom, 0);
  EXPECT_EQ(A.HorizontalOverlap(TrptRectArea(50, 0, 60, 0)), nullptr);
}

// An object's area is its place on the page: a text object inside a band is offset by the band.
TEST(RectAreaTest, AReportObjectsAreaIsWhereItStandsOnThePage) {
  RegisterReportClasses();
  TrptReport Report;
  auto* Page = new TrptReportPage(&Report);
  auto* Band = new TrptMasterData(Page);
  Band->SetBounds(0, 100, 700, 40);
  auto* Memo = new TrptMemoView(Band);
  Memo->SetBounds(10, 5, 40, 20);
  TrptRectArea Area(Memo);
  EXPECT_EQ(Area.Left, 10);
  EXPECT_EQ(Area.Top, 105);
  EXPECT_EQ(Area.Right, 50);
  EXPECT_EQ(Area.Bottom, 125);
}

TEST(StreamTextTest, Crc32AndHexRoundTrip) {
  TStringStream S("123456789");
  S.SetPosition(3);
  EXPECT_EQ(StreamCrc32(S), 0xCBF43926u);
  EXPECT_EQ(S.Position(), 3);

  TStringStream Bytes(std::string("\x00\x7F\xAB\xFF", 4));
  std::string Hex = StreamToHex(Bytes);
  EXPECT_EQ(Hex, "007FABFF");
  EXPECT_EQ(Bytes.Position(), 4);

  // Written at position 0, the tail kept, lower case taken, an odd last digit ignored.
  TStringStream Target("zzzzzz");
  HexToStream("41ab4", Target);
  EXPECT_EQ(Target.DataString(), "A\xABzzzz");

  TMemoryStream Empty;
  EXPECT_EQ(StreamToHex(Empty), "");
  HexToStream("", Empty);
  EXPECT_EQ(Empty.Size(), 0);
}

TEST(NumberTextTest, TextToFloatTakesEitherSeparatorAndIgnoresBlanks) {
  char Saved = FormatSettings.DecimalSeparator;
  FormatSettings.DecimalSeparator = '.';
  EXPECT_EQ(TextToFloat("1,5"), 1.5L);
  EXPECT_EQ(TextToFloat("1.5"), 1.5L);
  EXPECT_EQ(TextToFloat(" - 2 , 25 "), -2.25L);
  EXPECT_THROW(TextToFloat("abc"), EConvertError);
  EXPECT_THROW(TextToFloat(""), EConvertError);

  EXPECT_EQ(FloatToText(2.5L), "2.50");
  EXPECT_EQ(FloatToText(-3), "-3");
  EXPECT_EQ(FloatToText(12), "12");
  FormatSettings.DecimalSeparator = ',';
  EXPECT_EQ(FloatToText(2.5L), "2,50");
  EXPECT_EQ(TextToFloat("1.5"), 1.5L);
  FormatSettings.DecimalSeparator = Saved;
}

TEST(ListTextTest, SplitByCharAndPageRanges) {
  TStringList L;
  SplitByChar("a;b;;c", L, ';');
  EXPECT_EQ(Items(L), (std::vector<std::string>{"a", "b", "", "c"}));
  SplitByChar("a;", L, ';');
  EXPECT_EQ(Items(L), (std::vector<std::string>{"a"}));
  SplitByChar("", L, ';');
  EXPECT_EQ(L.Count(), 0);

  struct Case {
    const char* Text;
    int Pages;
    std::vector<std::string> Expected;
  } Cases[] = {
      {"1,3,5-12", 20, {"1", "3", "5", "6", "7", "8", "9", "10", "11", "12"}},
      {"5-", 7, {"5", "6", "7"}},
      {"7-5", 9, {}},
      {"   ", 9, {}},
      {" 2 , 2 ", 9, {"2", "2"}},
      // ranges are clipped to the pages that exist, however far they reach
      {"1-99999999", 3, {"1", "2", "3"}},
      {"2-2147483647", 3, {"2", "3"}},
      {"0-2", 3, {"1", "2"}},
      {"2147483647", 3, {"2147483647"}},
      // a range past the last page still selects nothing rather than every page
      {"5-9", 3, {"5"}},
  };
  for (const Case& C : Cases) {
    ParsePageRanges(C.Text, L, C.Pages);
    EXPECT_EQ(Items(L), C.Expected) << C.Text;
  }
  EXPECT_THROW(ParsePageRanges("1,x", L, 3), EConvertError);
  // A short text of repeated ranges lists as many pages as a run can make, and no more.
  auto Repeated = [](const std::string& Piece, int Times) {
    std::string T = Piece;
    for (int I = 1; I < Times; ++I) T += "," + Piece;
    return T;
  };
  ParsePageRanges(Repeated("1-250", 400), L, 255);
  EXPECT_EQ(L.Count(), MaxListedPages);
  EXPECT_EQ(L.Strings(L.Count() - 1), "250");
  for (const std::string& Text : {Repeated("1-255", 100000), Repeated("7", MaxListedPages + 1)}) {
    try {
      ParsePageRanges(Text, L, 255);
      ADD_FAILURE() << "no error for " << Text.size() << " characters";
    } catch (const EConvertError& E) {
      EXPECT_NE(E.Message().find("more than 100000 pages"), std::string::npos) << E.Message();
    }
  }
}

TEST(BracketTest, ExtractBracketedFollowsNestingAndQuotes) {
  struct Case {
    const char* Text;
    const char* Open;
    const char* Close;
    int Start;
    const char* Result;
    int StartAfter, EndAfter;
  } Cases[] = {
      {"[a[b]c]", "[", "]", 1, "a[b]c", 1, 7},
      {"x [a] y", "[", "]", 3, "a", 3, 5},
      {"[a']'b]", "[", "]", 1, "a']'b", 1, 7},       // a closing mark in quotes does not count
      {"[a\"]\"b]", "[", "]", 1, "a\"]\"b", 1, 7},
      {"x[a]", "[", "]", 1, "", 1, 1},               // not at an opening mark
      {"[ab", "[", "]", 1, "a", 1, 3},               // unbalanced: EndPos beyond nothing closed
      {"<%a%>", "<%", "%>", 1, "a", 1, 5},           // marks of two characters
  };
  for (const Case& C : Cases) {
    int Start = C.Start, End = 0;
    EXPECT_EQ(ExtractBracketed(C.Text, C.Open, C.Close, Start, End), C.Result) << C.Text;
    EXPECT_EQ(Start, C.StartAfter) << C.Text;
    EXPECT_EQ(End, C.EndAfter) << C.Text;
  }
  int Start = 1, End = 0;
  EXPECT_EQ(ExtractBracketedW(u"[а[б]в]", u"[", u"]", Start, End), u"а[б]в");
  EXPECT_EQ(End, 7);
}

TEST(BracketTest, ReplaceBracketedReplacesLeftToRightAndStopsAtAnUnclosedMark) {
  struct Case {
    const char* Text;
    const char* Open;
    const char* Close;
    const char* Result;
  } Cases[] = {
      {"a [1] b [2]", "[", "]", "a <1> b <2>"},
      {"[a][b]", "[", "]", "<a><b>"},
      {"[[a]b] c", "[", "]", "<[a]b> c"},              // nested marks belong to the outer expression
      {"[a']'b] c", "[", "]", "<a']'b> c"},            // a closing mark in quotes does not count
      {"[a] [b", "[", "]", "<a> [b"},                  // an unclosed mark and the rest stay text
      {"[a\"] [b]", "[", "]", "<a\"] [b>"},            // an open quote hides marks up to the text's last one
      {"[a\"] [b", "[", "]", "[a\"] [b"},              // ... and with no mark there the rest stays text
      {"] x [", "[", "]", "] x ["},
      {"[", "[", "]", "["},
      {"", "[", "]", ""},
      {"no marks", "[", "]", "no marks"},
      {"<%a%>b<%c", "<%", "%>", "<a>b<%c"},          // marks of two characters
      {"a [b] c", "<%", "%>", "a [b] c"},
  };
  auto Angle = [](const std::string& E) { return "<" + E + ">"; };
  for (const Case& C : Cases) EXPECT_EQ(ReplaceBracketed(C.Text, C.Open, C.Close, Angle), C.Result) << C.Text;
  // A value is not scanned again, even when it holds marks itself.
  EXPECT_EQ(ReplaceBracketed("[x] [y]", "[", "]", [](const std::string& E) { return "[" + E + E + "]"; }),
            "[xx] [yy]");
  EXPECT_EQ(ReplaceBracketedW(u"я [б] в", u"[", u"]", [](const std::u16string& E) { return u"«" + E + u"»"; }),
            u"я «б» в");
}

// The message-box mode shows a box only where the program has an application. Both states are
// set up here, whatever earlier cases of the process left behind.
TEST(ReportErrorTest, SilentModeDecides) {
  TExpectedMessageBoxes Boxes;
  EXPECT_NO_THROW(ReportError(simSilent, "quiet"));
  try {
    ReportError(simReThrow, "loud");
    FAIL() << "no exception";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "loud");
  }
  {
    // Without an application there is no box to show; nothing is raised either.
    TApplication* Made = std::exchange(Application, nullptr);
    EXPECT_NO_THROW(ReportError(simMessageBoxes, "box"));
    Application = Made;
  }
  EXPECT_TRUE(Boxes.Seen().empty());
  TCaseApplication App;
  orvalin_test::Watched([] { ReportError(simMessageBoxes, "box"); });
  ASSERT_EQ(Boxes.Seen().size(), 1u);
  EXPECT_EQ(Boxes.Seen()[0].Caption, "Error");
  EXPECT_EQ(Boxes.Seen()[0].Text, "box");
}

TEST(ComponentPathTest, NamesInTheRootAndInTheReportsOwner) {
  TComponent Holder(nullptr);
  Holder.SetName("Holder");
  auto* Report = new TrptReport(&Holder);
  Report->SetName("Report1");
  auto* Sibling = new TComponent(&Holder);
  Sibling->SetName("Sibling");
  auto* Inner = new TComponent(Report);
  Inner->SetName("Inner");

  EXPECT_EQ(FindComponentByPath(Report, "Inner"), Inner);
  EXPECT_EQ(FindComponentByPath(Report, "Sibling"), Sibling);  // through the report's owner
  EXPECT_EQ(FindComponentByPath(Report, "Nothing"), nullptr);
  EXPECT_EQ(FindComponentByPath(nullptr, "Inner"), nullptr);
  EXPECT_EQ(FindComponentByPath(Report, "NoForm.Inner"), nullptr);

  EXPECT_EQ(ComponentPath(Report, nullptr), "");
  EXPECT_EQ(ComponentPath(Report, Inner), "Inner");
  EXPECT_EQ(ComponentPath(Report, Sibling), "Sibling");
  TComponent Other(nullptr);
  auto* Stranger = new TComponent(&Other);
  Stranger->SetName("Stranger");
  EXPECT_EQ(ComponentPath(Report, Stranger), "");  // an owner that is no form or frame
}

TEST(TempFileTest, MakesAnEmptyFrFileInTheFolder) {
  std::filesystem::path Dir = std::filesystem::temp_directory_path() / ("r1_utils_temp_" + std::to_string(getpid()));
  std::filesystem::create_directories(Dir);
  std::string Name = MakeTempFileName(Dir.string());
  EXPECT_TRUE(std::filesystem::exists(Name));
  EXPECT_EQ(std::filesystem::path(Name).parent_path(), Dir);
  EXPECT_EQ(std::filesystem::path(Name).filename().string().substr(0, 2), "fr");
  EXPECT_EQ(std::filesystem::file_size(Name), 0u);
  std::filesystem::remove_all(Dir);
  EXPECT_THROW(MakeTempFileName("/nonexistent/folder"), EFCreateError);
  EXPECT_FALSE(ModuleFolder().empty());
  EXPECT_EQ(ModuleFolder().back(), '/');
}

// A collection item like a report variable: a name and a value.
class TTestVarItem : public TCollectionItem {
public:
  using TCollectionItem::TCollectionItem;
  std::string Name;
  std::string Value;
  int32_t Kind = 0;
};

void RegisterTestItem() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    DefineClass<TTestVarItem, TCollectionItem>("TTestVarItem")
        .Field("Name", &TTestVarItem::Name)
        .Field("Value", &TTestVarItem::Value)
        .Field("Kind", &TTestVarItem::Kind)
        .Default(0);
  });
}

TEST(CollectionDataTest, TemplateFormRoundTripsAndStandardFormDecodesMarkedBytes) {
  RegisterTestItem();
  TrptReport Report;
  TCollection Source(TCollection::ItemsOf<TTestVarItem>());
  auto* A = static_cast<TTestVarItem*>(Source.Add());
  A->Name = "Total";
  A->Value = "Сумма \"1\"";
  A->Kind = 2;
  static_cast<TTestVarItem*>(Source.Add())->Name = "Empty";

  TrptXMLSerializer Writing(nullptr);
  TMemoryStream S;
  {
    TWriter W(S);
    WriteCollectionData(&Source, W, &Report, &Writing);
  }
  // One long string (value type 12) per item.
  const auto* Bytes = static_cast<const uint8_t*>(S.Memory());
  EXPECT_EQ(Bytes[0], uint8_t(TValueType::vaList));
  EXPECT_EQ(Bytes[1], uint8_t(TValueType::vaList));
  EXPECT_EQ(Bytes[2], uint8_t(TValueType::vaLString));

  S.SetPosition(0);
  TCollection Target(TCollection::ItemsOf<TTestVarItem>());
  Target.Add();  // replaced
  TReader R(S);
  ReadCollectionData(&Target, R, &Report, nullptr);
  ASSERT_EQ(Target.Count(), 2);
  auto* B = static_cast<TTestVarItem*>(Target.Items(0));
  EXPECT_EQ(B->Name, "Total");
  EXPECT_EQ(B->Value, "Сумма \"1\"");
  EXPECT_EQ(B->Kind, 2);
  EXPECT_EQ(static_cast<TTestVarItem*>(Target.Items(1))->Name, "Empty");

  // The class library's own collection format, with an 8-bit character marked by 0x01.
  TCollection Marked(TCollection::ItemsOf<TTestVarItem>());
  static_cast<TTestVarItem*>(Marked.Add())->Value = std::string("\x01") + char(0xC2 - 128) + "x";
  TMemoryStream S2;
  {
    TWriter W(S2);
    WriteCollectionData(&Marked, W, &Report, nullptr);
  }
  S2.SetPosition(0);
  TReader R2(S2);
  ReadCollectionData(&Target, R2, &Report, nullptr);
  ASSERT_EQ(Target.Count(), 1);
  EXPECT_EQ(static_cast<TTestVarItem*>(Target.Items(0))->Value, "Вx");  // 0xC2 in Windows-1251
}

}  // namespace

namespace {

TEST(PictureUtilsTest, TransparentDrawingLeavesTheKeyColourOut) {
  TBitmap Picture(2, 2, pf24bit);
  Picture.Canvas()->SetPixels(0, 0, clRed);
  Picture.Canvas()->SetPixels(1, 0, clLime);
  Picture.Canvas()->SetPixels(0, 1, clLime);
  Picture.Canvas()->SetPixels(1, 1, clRed);
  for (bool UseDib : {false, true}) {
    TBitmap Target(4, 4, pf24bit);
    Target.Canvas()->Brush()->SetColor(clBlue);
    Target.Canvas()->FillRect(TRect(0, 0, 4, 4));
    DrawTransparentBitmap(Target.Canvas(), TRect(0, 0, 4, 4), &Picture, clLime, UseDib);
    EXPECT_EQ(Target.Canvas()->Pixels(0, 0), clRed) << UseDib;
    EXPECT_EQ(Target.Canvas()->Pixels(3, 0), clBlue) << UseDib;
    EXPECT_EQ(Target.Canvas()->Pixels(0, 3), clBlue) << UseDib;
    EXPECT_EQ(Target.Canvas()->Pixels(3, 3), clRed) << UseDib;
  }
  // Through a work bitmap, as for a printer.
  TBitmap Target(4, 4, pf24bit);
  Target.Canvas()->Brush()->SetColor(clBlue);
  Target.Canvas()->FillRect(TRect(0, 0, 4, 4));
  DrawGraphic(Target.Canvas(), TRect(0, 0, 4, 4), &Picture, true, true, false, clNone);
  EXPECT_EQ(Target.Canvas()->Pixels(3, 0), clLime);
}

}  // namespace
