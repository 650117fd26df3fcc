#pragma once
// A preview control on a form of the headless screen, bound to a report whose data band prints
// one record per A4 page ("Record N" and whatever Extra gives for the record), and a window that
// stands in for the preview window and notes what the control asks of it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/forms.h"
#include "platform/core/codepage.h"
#include "platform/display/headless.h"
#include "report/bands.h"
#include "report/engine.h"
#include "report/memo_view.h"
#include "report/prepared_pages.h"
#include "report/preview.h"
#include "report/report.h"
#include "report/startup.h"

class TTestHostForm : public TForm, public TrptPreviewHost {
public:
  TTestHostForm() : TForm(nullptr) {}
  void UpdateControls() override { Calls.push_back("UpdateControls"); }
  void UpdateZoom() override { Calls.push_back("UpdateZoom"); }
  void SetCloseCaption(const std::string& Caption) override { Calls.push_back("Close:" + Caption); }
  void ClearProgressText() override { Calls.push_back("ClearProgressText"); }
  void SetOutlineDown(bool Down) override { Calls.push_back(Down ? "Outline:down" : "Outline:up"); }
  void SetThumbnailDown(bool Down) override { Calls.push_back(Down ? "Thumbs:down" : "Thumbs:up"); }
  bool Called(const std::string& Name) const {
    for (const auto& C : Calls)
      if (C == Name) return true;
    return false;
  }
  std::vector<std::string> Calls;
};

class PreviewTest : public ::testing::Test {
protected:
  void SetUp() override {
    UseHeadlessDisplay(1280, 1024);
    InitApplication();
    ReportStartup();
    EngineFactory() = [](TrptReport* R) { return std::make_unique<TrptEngine>(R); };
    RegisterPreparedPages();
    PreviewDialogHooks() = TrptPreviewDialogHooks();
    Report = std::make_unique<TrptReport>();
    Report->EngineOptions()->NewSilentMode = simSilent;
    Report->EngineOptions()->DestroyForms = false;
    auto* DataPage = new TrptDataPage(Report.get());
    DataPage->SetName("Data");
    Page = new TrptReportPage(Report.get());
    Page->SetName("Page1");
    Page->LeftMargin = Page->RightMargin = Page->TopMargin = Page->BottomMargin = 10;
    Form = new TTestHostForm;
    Form->SetBounds(20, 20, 900, 700);
    Preview = new TrptPreview(Form);
    Preview->SetParent(Form);
    Preview->SetAlign(alClient);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    delete Form;
    Report.reset();
    PreviewDialogHooks() = TrptPreviewDialogHooks();
    PumpMessagesUntilIdle();
    DoneApplication();
  }

  static void Pump() {
    Application->ProcessMessages();
    PumpMessagesUntilIdle();
  }

  // Count records, one per page; Extra gives more memo texts of a record (0-based), each an
  // object of its own below the record's line.
  void MakePages(int Count, std::function<std::vector<std::string>(int Rec)> Extra = nullptr) {
    auto* D = new TrptUserDataSet(Report->PageAt(0));
    D->SetName("Recs");
    D->RangeEnd = reCount;
    D->RangeEndCount = Count;
    D->OnGetValue = [D, Extra](const std::string& F, Variant& V) {
      if (F == "N") V = Variant(int32_t(D->RecNo + 1));
      if (F.rfind("E", 0) == 0 && Extra) {
        std::vector<std::string> E = Extra(D->RecNo);
        size_t I = size_t(std::stoi(F.substr(1)));
        V = Variant(I < E.size() ? E[I] : std::string());
      }
    };
    Records = D;
    Report->DataSets.Add()->SetDataSet(D);
    Band = new TrptMasterData(Page);
    Band->SetName("Master1");
    Band->SetTop(40);
    Band->SetHeight(900);
    Band->SetDataSet(D);
    Memo("Row", "Record [Recs.\"N\"]", 0, 300);
    if (Extra) {
      size_t Most = 0;
      for (int R = 0; R < Count; ++R) Most = std::max(Most, Extra(R).size());
      for (size_t I = 0; I < Most; ++I)
        Memo("Extra" + std::to_string(I), "[Recs.\"E" + std::to_string(I) + "\"]", 40 + 30 * long(I), 200);
    }
  }

  TrptMemoView* Memo(const std::string& Name, const std::string& Text, long double Top, long double Left) {
    auto* M = new TrptMemoView(Band);
    M->SetName(Name);
    M->SetBounds(Left, Top, 250, 20);
    M->SetText(Utf8ToUtf16(Text));
    return M;
  }

  // Binds the control and prepares the report into it.
  void Show() {
    Report->SetPreview(Preview);
    ASSERT_TRUE(Report->Prepare()) << Report->Errors.Text();
    Pump();
  }

  TrptPreviewWorkspace* Main() { return Preview->Workspace(); }

  // One pixel of the form's window image (0x00RRGGBB) at a client point of the main page area.
  uint32_t AreaPixel(int X, int Y) {
    const uint32_t* Px = nullptr;
    int W = 0, H = 0;
    HWND Top = GetAncestor(Form->Handle(), GA_ROOT);
    if (!GetWindowSurface(Top, &Px, &W, &H)) return 0xDEADBEEF;
    RECT Wr;
    GetWindowRect(Top, &Wr);
    TPoint S = Main()->ClientToScreen(TPoint(X, Y));
    int Ix = S.X - Wr.left, Iy = S.Y - Wr.top;
    if (Ix < 0 || Iy < 0 || Ix >= W || Iy >= H) return 0xDEADBEEF;
    return Px[size_t(Iy) * size_t(W) + size_t(Ix)] & 0x00FFFFFFu;
  }

  POINT ScreenOf(TControl* C, int X, int Y) {
    TPoint P = C->ClientToScreen(TPoint(X, Y));
    return POINT{P.X, P.Y};
  }

  std::unique_ptr<TrptReport> Report;
  TrptReportPage* Page = nullptr;
  TrptMasterData* Band = nullptr;
  TrptUserDataSet* Records = nullptr;
  TTestHostForm* Form = nullptr;
  TrptPreview* Preview = nullptr;
};
