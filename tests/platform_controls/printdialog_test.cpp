// The print dialog driven by queued keys: printer, page range, copies, refused input, errors of
// the structure, and the printer DC it hands back.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/controls/printdialog.h"
#include "platform/print/print.h"
#include "tests/platform_controls/fixture.h"
#include "tests/support/ui/keys.h"
#include "tests/test_watchdog.h"

namespace {

namespace fs = std::filesystem;

// Captions and texts of the dialogs and message boxes that were activated, in order.
std::vector<std::string> g_shown;

LRESULT RecordActivation(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_ACTIVATE) {
    HWND h = reinterpret_cast<HWND>(w);
    char buf[256] = {};
    GetWindowTextA(h, buf, sizeof buf);
    std::string s = buf;
    if (HWND t = GetDlgItem(h, IDC_MSGBOX_TEXT)) {
      GetWindowTextA(t, buf, sizeof buf);
      s += std::string(": ") + buf;
    }
    g_shown.push_back(s);
  }
  return CallNextHookEx(nullptr, code, w, l);
}

class PrintDialogTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    g_shown.clear();
    Hook = SetWindowsHookExA(WH_CBT, &RecordActivation, nullptr, GetCurrentUiThreadId());
  }
  void TearDown() override {
    UnhookWindowsHookEx(Hook);
    OverrideCupsDestinations(nullptr);
    ControlTest::TearDown();
  }
  static void Keys(std::initializer_list<UINT> keys) { orvalin_test::Keys(keys); }
  // the numbers of the print dialog's fields, on the 0 key
  static void Type(const std::string& s) { orvalin_test::Type(s, '0'); }
  static void Alt(const char* letter) { orvalin_test::Alt(letter); }
  PRINTDLGA Pages(WORD min, WORD max) {
    PRINTDLGA pd;
    pd.hwndOwner = Parent;
    pd.nMinPage = min;
    pd.nMaxPage = max;
    return pd;
  }
  // The message boxes shown, as "caption: text".
  static std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (auto& s : g_shown)
      if (s.find(": ") != std::string::npos) out.push_back(s);
    return out;
  }
  HHOOK Hook = nullptr;
};

TEST_F(PrintDialogTest, AnswersRangeCopiesAndCollation) {
  struct Case {
    const char* Name;
    DWORD Flags;
    std::function<void()> Input;
    DWORD Range;
    WORD From, To, Copies;
    bool Collate;
  } cases[] = {
      {"enter takes the defaults", 0, [] { Keys({VK_RETURN}); }, PD_ALLPAGES, 0, 0, 1, false},
      {"pages typed",
       0,
       [] {
         Alt("с");
         Keys({VK_TAB});
         Type("2");
         Keys({VK_TAB});
         Type("4");
         Keys({VK_RETURN});
       },
       PD_PAGENUMS, 2, 4, 1, false},
      {"typing a page picks the page range; no end page means one page",
       0,
       [] {
         Keys({VK_TAB, VK_TAB, VK_TAB});  // printer, print to file, range group, from
         Type("3");
         Keys({VK_RETURN});
       },
       PD_PAGENUMS, 3, 3, 1, false},
      {"selection", 0, [] { Alt("а"); Keys({VK_RETURN}); }, PD_SELECTION, 0, 0, 1, false},
      {"copies and collation",
       0,
       [] {
         Alt("ч");  // the label hands the focus to the copies field, its text selected
         Type("12");
         Alt("к");
         Keys({VK_RETURN});
       },
       PD_ALLPAGES, 0, 0, 12, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    PRINTDLGA pd = Pages(1, 9);
    pd.Flags = c.Flags;
    c.Input();
    ASSERT_TRUE(orvalin_test::Watched([&] { return PrintDlgA(&pd); }));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(pd.Flags & (PD_SELECTION | PD_PAGENUMS), c.Range);
    if (c.Range == PD_PAGENUMS) {
      EXPECT_EQ(pd.nFromPage, c.From);
      EXPECT_EQ(pd.nToPage, c.To);
    }
    EXPECT_EQ(pd.nCopies, c.Copies);
    EXPECT_EQ((pd.Flags & PD_COLLATE) != 0, c.Collate);
    EXPECT_STREQ(pd.szPrinterName, PDF_FILE_PRINTER);
    EXPECT_EQ(pd.hDC, nullptr);  // no PD_RETURNDC
  }
  EXPECT_TRUE(IsWindowEnabled(Parent));
}

TEST_F(PrintDialogTest, BadInputIsRefusedAndTheDialogStaysOpen) {
  struct Case {
    const char* From;
    const char* To;
    const char* Copies;  // nullptr: leave 1
    const char* Message;
  } cases[] = {
      {"7", "", nullptr, "Номер страницы должен быть в диапазоне от 2 до 6."},
      {"1", "3", nullptr, "Номер страницы должен быть в диапазоне от 2 до 6."},
      {"3", "9", nullptr, "Номер страницы должен быть в диапазоне от 2 до 6."},
      {"5", "3", nullptr, "Начальная страница не может быть больше конечной."},
      {"3", "4", "0", "Число копий должно быть от 1 до 9999."},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.From) + ".." + c.To);
    g_shown.clear();
    PRINTDLGA pd = Pages(2, 6);
    Alt("с");
    Keys({VK_TAB});
    Type(c.From);
    Keys({VK_TAB});
    Type(c.To);
    if (c.Copies) {
      Alt("ч");
      Type(c.Copies);
    }
    // OK is refused: the message is acknowledged, then the still open dialog is cancelled
    Keys({VK_RETURN, VK_RETURN, VK_ESCAPE});
    EXPECT_FALSE(orvalin_test::Watched([&] { return PrintDlgA(&pd); }));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(Messages(), (std::vector<std::string>{std::string("Печать: ") + c.Message}));
    EXPECT_EQ(pd.Flags, 0u);  // a cancelled dialog changes nothing
    EXPECT_EQ(pd.nCopies, 1);
  }
  // after the refusal the field with the fault has the focus and its text selected: typing
  // replaces it and OK goes through
  PRINTDLGA pd = Pages(2, 6);
  Alt("с");
  Keys({VK_TAB});
  Type("8");
  Keys({VK_RETURN, VK_RETURN});
  Type("5");
  Keys({VK_RETURN});
  ASSERT_TRUE(orvalin_test::Watched([&] { return PrintDlgA(&pd); }));
  EXPECT_EQ(pd.Flags & PD_PAGENUMS, PD_PAGENUMS);
  EXPECT_EQ(pd.nFromPage, 5);
  EXPECT_EQ(pd.nToPage, 5);
}

TEST_F(PrintDialogTest, UnusableStructuresFailWithoutADialog) {
  PRINTDLGA good = Pages(1, 5);
  struct Case {
    const char* Name;
    std::function<void(PRINTDLGA&)> Spoil;
    DWORD Error;
  } cases[] = {
      {"size", [](PRINTDLGA& p) { p.lStructSize = 12; }, CDERR_STRUCTSIZE},
      {"min above max", [](PRINTDLGA& p) { p.nMinPage = 6; }, PDERR_INITFAILURE},
      {"pages outside the limits",
       [](PRINTDLGA& p) {
         p.Flags = PD_PAGENUMS;
         p.nFromPage = 1;
         p.nToPage = 8;
       },
       PDERR_INITFAILURE},
      {"unknown printer", [](PRINTDLGA& p) { std::strcpy(p.szPrinterName, "нет такого"); }, PDERR_PRINTERNOTFOUND},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    PRINTDLGA pd = good;
    c.Spoil(pd);
    EXPECT_FALSE(orvalin_test::Watched([&] { return PrintDlgA(&pd); }));
    EXPECT_EQ(CommDlgExtendedError(), c.Error);
  }
  EXPECT_FALSE(orvalin_test::Watched([] { return PrintDlgA(nullptr); }));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
  EXPECT_TRUE(g_shown.empty());
  // the other common dialogs report through the same code, not leaving an older one standing
  for (auto run : {+[] { return GetOpenFileNameA(nullptr); }, +[] { return ChooseColorA(nullptr); }}) {
    PRINTDLGA bad = good;
    bad.lStructSize = 12;
    orvalin_test::Watched([&] { return PrintDlgA(&bad); });
    EXPECT_FALSE(orvalin_test::Watched(run));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
  }
  // the next good call clears the error
  Keys({VK_ESCAPE});
  EXPECT_FALSE(orvalin_test::Watched([&] { return PrintDlgA(&good); }));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  // equal limits leave no page range to choose: PD_PAGENUMS is not checked against them
  PRINTDLGA one = Pages(1, 1);
  one.Flags = PD_PAGENUMS | PD_NOSELECTION;
  Alt("с");  // disabled: does nothing
  Keys({VK_RETURN});
  ASSERT_TRUE(orvalin_test::Watched([&] { return PrintDlgA(&one); }));
  EXPECT_EQ(one.Flags & (PD_PAGENUMS | PD_SELECTION), PD_ALLPAGES);
}

TEST_F(PrintDialogTest, ChosenPrinterAndDeviceCopiesComeBackWithAPrinterDC) {
  std::vector<TPrinterInfo> cups(2);
  cups[0].Name = "Лазерный";
  cups[1].Name = "Цветной";
  cups[1].IsDefault = true;
  OverrideCupsDestinations(&cups);
  fs::path home = fs::temp_directory_path() / ("orvalin_pd_" + std::to_string(::getpid()));
  fs::create_directories(home);
  std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", home.c_str(), 1);

  // the default printer is preselected: Down moves to the PDF file printer after it
  PRINTDLGA pd = Pages(1, 3);
  pd.Flags = PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE;
  pd.dmCopies = 2;
  Keys({VK_DOWN});
  Alt("к");
  Keys({VK_RETURN});
  ASSERT_TRUE(orvalin_test::Watched([&] { return PrintDlgA(&pd); }));
  EXPECT_STREQ(pd.szPrinterName, PDF_FILE_PRINTER);
  EXPECT_EQ(pd.dmCopies, 2);  // the printer makes the copies ...
  EXPECT_TRUE(pd.dmCollate);
  EXPECT_EQ(pd.nCopies, 1);  // ... the caller prints once
  EXPECT_EQ(pd.Flags & PD_COLLATE, 0u);
  ASSERT_NE(pd.hDC, nullptr);
  DOCINFOA di;
  di.lpszDocName = "отчёт";
  ASSERT_GT(StartDocA(pd.hDC, &di), 0);
  StartPage(pd.hDC);
  RECT r{100, 100, 400, 300};
  FillRect(pd.hDC, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EndPage(pd.hDC);
  ASSERT_GT(EndDoc(pd.hDC), 0);
  EXPECT_EQ(GetPrinterDCOutputFile(pd.hDC), (home / "отчёт.pdf").string());
  std::ifstream f(home / "отчёт.pdf", std::ios::binary);
  std::string pdf((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  DeleteDC(pd.hDC);

  // a named printer is preselected and kept; "print to file" makes its DC write a file
  PRINTDLGA named = Pages(1, 3);
  std::strcpy(named.szPrinterName, "Лазерный");
  named.Flags = PD_RETURNDC;
  Alt("ф");
  Keys({VK_RETURN});
  ASSERT_TRUE(orvalin_test::Watched([&] { return PrintDlgA(&named); }));
  EXPECT_STREQ(named.szPrinterName, "Лазерный");
  EXPECT_EQ(named.Flags & PD_PRINTTOFILE, PD_PRINTTOFILE);
  ASSERT_NE(named.hDC, nullptr);
  di.lpszDocName = "в файл";
  ASSERT_GT(StartDocA(named.hDC, &di), 0);
  StartPage(named.hDC);
  ASSERT_GT(EndDoc(named.hDC), 0);
  EXPECT_TRUE(fs::exists(home / "в файл.pdf"));
  DeleteDC(named.hDC);

  setenv("HOME", oldHome.c_str(), 1);
  fs::remove_all(home);
}

}  // namespace
