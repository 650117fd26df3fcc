/*
 * Lets the report's own logic be tested without layout, drawing or stored pages.
 * RegisterReportFixture describes the fixture classes and sets the two factories, so it has to run
 * before a report builds its engine and pages. A run then walks the report's objects and notes the
 * text of each memo, while the pages count how often they are cleared and printed. FixtureEngine
 * and FixturePages give a test access to those records.
 */
#pragma once
// Small stand-ins for the classes above the report's spine: a view that aligns itself, a text
// object with lines, a data page, and an engine and prepared pages that record what they see.
#include <mutex>
#include <string>
#include <vector>

#include "classlib/typinfo.h"
#include "classlib/widestrings.h"
#include "platform/core/codepage.h"
#include "report/report.h"

// A view with an Align value and a text of its own.
class TrptFixtureMemo : public TrptReportComponent {
public:
  explicit TrptFixtureMemo(TComponent* AOwner) : TrptReportComponent(AOwner) {}
  void RenderTo(TCanvas*, long double, long double, long double, long double) override {}
  bool IsAlignedView() const override { return true; }
  TrptBandAlign ViewAlign() const override { return Align; }
  // Hands out the memo's own list, so a change made through the pointer shows up in Text() at
  // once.
  TWideStrings* TextLines() override { return &Lines; }
  // The list ends its text with a line break, and one such break is cut off: "a\r\nb\r\n" gives
  // "a\r\nb". The size test comes first because size() - 2 would wrap around on a shorter string
  // and make compare throw.
  std::string Text() const {
    std::string T = Utf16ToUtf8(Lines.Text());
    if (T.size() >= 2 && T.compare(T.size() - 2, 2, "\r\n") == 0) T.resize(T.size() - 2);
    return T;
  }
  void SetText(const std::string& S) { Lines.SetText(Utf8ToUtf16(S)); }

  TrptBandAlign Align = baNone;
  TWideStrings Lines;
  std::string OnBeforePrint;
};

class TrptFixturePage : public TrptReportComponent {
public:
  using TrptReportComponent::TrptReportComponent;
  void RenderTo(TCanvas*, long double, long double, long double, long double) override {}
  bool IsPage() const override { return true; }
};

// Answers true to IsPage as well, which it inherits, so code that must tell the two apart has to
// ask IsDataPage.
class TrptFixtureDataPage : public TrptFixturePage {
public:
  using TrptFixturePage::TrptFixturePage;
  bool IsDataPage() const override { return true; }
};

// An engine whose Run evaluates the texts of every fixture memo (as the layout would) and
// records them; aggregates answer their arguments.
class TFixtureEngine : public TrptCustomEngine {
public:
  using TrptCustomEngine::TrptCustomEngine;
  void FinishPage() override {}
  void NewColumn() override {}
  void NewPage() override {}
  void ShowBand(TrptComponent*) override {}
  void ShowBandOfClass(const std::string&) override {}
  long double HeaderHeight() override { return 0; }
  long double FooterHeight() override { return 0; }
  long double FreeSpace() override { return 0; }
  // The answer spells out the call, so a test can see what was passed: "SUM" over "x" with flags 1
  // gives "SUM(x,Band1,1)" for a band named Band1, and "SUM(x,-,1)" for a null band.
  Variant CalcAggregate(const std::string& Name, const std::string& Expression, TrptComponent* Band,
                        int32_t Flags) override {
    return Variant(Name + "(" + Expression + "," + (Band ? Band->Name() : std::string("-")) + "," +
                   std::to_string(Flags) + ")");
  }
  // Seen is emptied first and so describes the latest run alone, while Runs adds up over all of
  // them. RunActive is set during the walk, as code that asks whether a run is going on would
  // expect.
  bool Run() override {
    ++Runs;
    Seen.clear();
    RunActive = true;
    // Entries follow the order of AllObjects and look like "Memo1=Hello"; objects that are not
    // fixture memos are skipped.
    for (TrptComponent* C : OwnerReport->AllObjects())
      if (auto* M = dynamic_cast<TrptFixtureMemo*>(C)) Seen.push_back(M->Name() + "=" + M->Text());
    RunActive = false;
    return RunResult;
  }

  int Runs = 0;
  // Set to false by a test that wants Run to report failure; the texts are recorded all the same.
  bool RunResult = true;
  std::vector<std::string> Seen;
};

class TFixturePages : public TrptCustomPreviewPages {
public:
  using TrptCustomPreviewPages::TrptCustomPreviewPages;
  int Count() override { return 0; }
  TrptComponent* GetPage(int) override { return nullptr; }
  TSize GetPageSize(int) override { return {}; }
  void Clear() override { ++Clears; }
  void PrepareStore() override {}
  void AddPreparedObject(TrptComponent*) override {}
  void AddPreparedPage(TrptComponent*) override {}
  void RegisterSourcePage(TrptComponent*) override {}
  void RegisterSourceObject(TrptComponent*) override {}
  void StartPass() override {}
  void DropFirstPassPages() override {}
  void CutObjectsFrom(int) override {}
  void FinishBuild() override {}
  void NextLogicalPage() override {}
  void CloseLogicalPageRun() override {}
  void PasteCutObjects(long double, long double) override {}
  void MoveAnchorsAfter(int, long double) override {}
  void CachePicture(TrptComponent*) override {}
  bool PageHasBand(TrptComponent*) override { return false; }
  int ObjectCountOnPage() override { return 0; }
  int LastAnchorIndex() override { return 0; }
  long double BottomOfBands(long double) override { return 0; }
  // Fixed and different from the total of 7, so a text that mixes up page number and page count is
  // noticed.
  int LogicalPageNumber() override { return 3; }
  int LogicalPageTotal() override { return 7; }
  void InsertBlankPage(int) override {}
  void RemovePage(int) override {}
  void ReplacePage(int, TrptComponent*) override {}
  void RenderPage(int, TCanvas*, long double, long double, long double, long double) override {}
  void HandlePointer(int, TrptPointerInfo&) override {}
  void AppendReport(TrptReport*) override {}
  void LoadFromStream(TStream&, bool) override {}
  void SaveToStream(TStream&) override {}
  bool LoadFromFile(const std::string&, bool) override { return false; }
  void SaveToFile(const std::string&) override {}
  // Counts the call and succeeds: the counter is raised before the comparison, so the first call
  // already compares 1 > 0.
  bool Print() override { return ++Prints > 0; }
  bool Export(TObject*) override { return false; }

  int Clears = 0;
  int Prints = 0;
};

// The work is done once per process, and the factories stay set afterwards. A test that replaces
// them cannot get them back by calling this again.
inline void RegisterReportFixture() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    RegisterReportClasses();
    // The enum may already be registered elsewhere, so it is added only if unknown, and before the
    // class whose Align field uses it.
    if (!EnumInfoOf<TrptBandAlign>())
      RegisterEnum<TrptBandAlign>("TrptBandAlign", {"baNone", "baLeft", "baRight", "baCenter", "baWidth", "baBottom", "baClient"});
    // Memo goes through Text and SetText, so UTF-8 given to the property lands in Lines as UTF-16.
    DefineClass<TrptFixtureMemo, TrptReportComponent>("TrptFixtureMemo")
        .Property("Left", &TrptComponent::Left, &TrptComponent::SetLeft)
        .Property("Top", &TrptComponent::Top, &TrptComponent::SetTop)
        .Property("Width", &TrptComponent::Width, &TrptComponent::SetWidth)
        .Property("Height", &TrptComponent::Height, &TrptComponent::SetHeight)
        .Field("Align", &TrptFixtureMemo::Align).Default(baNone)
        .Property("Memo", &TrptFixtureMemo::Text, &TrptFixtureMemo::SetText).Stored(false)
        .Field("OnBeforePrint", &TrptFixtureMemo::OnBeforePrint);
    // Defined ahead of the data page, which names it as its parent class.
    DefineClass<TrptFixturePage, TrptReportComponent>("TrptFixturePage");
    // Under its own name once the real data page class is known.
    DefineClass<TrptFixtureDataPage, TrptFixturePage>(GetClass("TrptDataPage") ? "TrptFixtureDataPage" : "TrptDataPage");
    // From here on a report that asks the factory for an engine gets the fixture's, tied to that
    // report.
    EngineFactory() = [](TrptReport* R) { return std::make_unique<TFixtureEngine>(R); };
    PreviewPagesFactory() = [](TrptReport* R) { return std::make_unique<TFixturePages>(R); };
  });
}

// The cast is unchecked: it holds only for a report whose engine came from the factory set above.
// The report keeps ownership, so the pointer must not be used after the report is gone.
inline TFixtureEngine* FixtureEngine(TrptReport& R) { return static_cast<TFixtureEngine*>(R.Engine.get()); }
inline TFixturePages* FixturePages(TrptReport& R) { return static_cast<TFixturePages*>(R.PreviewPages.get()); }
