/*
 * Builds a small report in memory for each test, runs it and flattens the prepared pages into
 * plain records that can be compared. SetUp makes the report and its pages, Records, Band and Memo
 * hang objects on them, Prepare runs the report, and Printed and TextsOf read back the result. The
 * helpers return raw pointers into the tree held by Report, so these die with it.
 */
#pragma once
// A report on an A4 page with 10 mm margins, a user data set of numbered records, helpers that
// add bands and text objects, and a reader of the prepared pages as (page, object, top, text).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "report/bands.h"
#include "report/engine.h"
#include "report/memo_view.h"
#include "report/prepared_pages.h"
#include "report/report.h"
#include "report/startup.h"

struct TPrintedText {
  int Page;
  std::string Name;
  long double Top;  // on the page, pixels
  std::string Text;
};

class EngineTest : public ::testing::Test {
protected:
  // Some tests call this again to start over: the new report replaces the old one, and Page then
  // points into the new one. The engine factory is set before the report is made.
  void SetUp() override {
    ReportStartup();
    EngineFactory() = [](TrptReport* R) { return std::make_unique<TrptEngine>(R); };
    RegisterPreparedPages();
    Report = std::make_unique<TrptReport>();
    Report->EngineOptions()->NewSilentMode = simSilent;
    Report->EngineOptions()->DestroyForms = false;
    // Made before Page1, so PageAt(0) in Records finds this page and the data sets stay off the
    // printed one.
    auto* DataPage = new TrptDataPage(Report.get());
    DataPage->SetName("Data");
    Page = new TrptReportPage(Report.get());
    Page->SetName("Page1");
    Page->LeftMargin = Page->RightMargin = Page->TopMargin = Page->BottomMargin = 10;
  }

  // A data set of Count records with the fields N (1, 2 ...) and whatever Field gives.
  TrptUserDataSet* Records(const std::string& Name, int Count,
                           std::function<Variant(int Rec, const std::string& Field)> Field = nullptr) {
    auto* D = new TrptUserDataSet(Report->PageAt(0));
    D->SetName(Name);
    D->RangeEnd = reCount;
    D->RangeEndCount = Count;
    D->OnGetValue = [D, Field](const std::string& F, Variant& V) {
      // RecNo counts from 0, so the first record gives N = 1. N never reaches Field, and without
      // Field other names leave V untouched.
      if (F == "N") V = Variant(int32_t(D->RecNo + 1));
      else if (Field) V = Field(D->RecNo, F);
    };
    Report->DataSets.Add()->SetDataSet(D);
    return D;
  }

  template <class B>
  B* Band(const std::string& Name, long double Top, long double Height, TrptReportPage* On = nullptr) {
    auto* X = new B(On ? On : Page);
    X->SetName(Name);
    X->SetTop(Top);
    X->SetHeight(Height);
    return X;
  }

  TrptMemoView* Memo(TrptComponent* Parent, const std::string& Name, const std::string& Text, long double Top = 0,
                     long double Height = 18, long double Left = 0, long double Width = 200) {
    auto* M = new TrptMemoView(Parent);
    M->SetName(Name);
    M->SetBounds(Left, Top, Width, Height);
    M->SetText(Utf8ToUtf16(Text));
    return M;
  }

  // Any error line fails the test here, so tests that expect a refusal call Report->Prepare()
  // themselves.
  bool Prepare() {
    bool Ok = Report->Prepare();
    EXPECT_EQ(Report->Errors.Count(), 0) << Report->Errors.Text();
    return Ok;
  }

  TrptPreviewPages* Pages() { return static_cast<TrptPreviewPages*>(Report->PreviewPages.get()); }

  static std::string Trimmed(const std::u16string& S) {
    std::string T = Utf16ToUtf8(S);
    while (!T.empty() && (T.back() == '\n' || T.back() == '\r')) T.pop_back();
    return T;
  }

  // Every text object of every prepared page, in page order, then document order.
  std::vector<TPrintedText> Printed() {
    std::vector<TPrintedText> Out;
    for (int P = 0; P < Pages()->Count(); ++P) {
      TrptComponent* Pg = Pages()->GetPage(P);
      for (TrptComponent* C : Pg->AllObjects())
        if (auto* M = dynamic_cast<TrptCustomMemoView*>(C)) {
          long double Top = M->Top();
          // Tops are relative to the parent: a memo at 5 in a band at 40 gives 45. The walk stops
          // at the page, whose own top is not added.
          for (TrptComponent* Up = M->Parent(); Up && Up != Pg; Up = Up->Parent()) Top += Up->Top();
          Out.push_back({P, M->Name(), Top, Trimmed(M->Text())});
        }
    }
    return Out;
  }

  std::vector<std::string> TextsOf(const std::string& Name) {
    std::vector<std::string> Out;
    for (const TPrintedText& T : Printed())
      if (T.Name == Name) Out.push_back(T.Text);
    return Out;
  }

  std::unique_ptr<TrptReport> Report;
  TrptReportPage* Page = nullptr;
};
