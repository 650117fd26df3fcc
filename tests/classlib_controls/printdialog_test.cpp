// TPrintDialog answered by queued keys: the choice reaches its fields and the program's printer.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "classlib/dialogs.h"
#include "classlib/printers.h"
#include "tests/classlib_visual/visual_fixture.h"
#include "tests/support/ui/keys.h"
#include "tests/test_watchdog.h"

namespace {

namespace fs = std::filesystem;

// Runs the print and printer setup dialogs through their modal loops and compares what they leave
// in their own fields with what reaches the global Printer(). Execute does not return until the
// dialog closes, so each answer is queued as keys beforehand and read by the dialog once it is up.
// The fixture gives every test two named printers and a fresh TPrinter, so a choice made in one
// test does not carry into the next. Printer indexes count from zero, with the default printer
// first in the list.
class TPrintDialogTest : public VisualTest {
 protected:
  void SetUp() override {
    VisualTest::SetUp();
    std::vector<TPrinterInfo> cups(2);
    cups[0].Name = "Лазерный";
    cups[0].IsDefault = true;
    cups[1].Name = "Цветной";
    OverrideCupsDestinations(&cups);
    // SetPrinter hands back the printer it replaces; Old keeps it until TearDown.
    Old = SetPrinter(new TPrinter);
  }
  void TearDown() override {
    // Putting Old back returns the test's own TPrinter, and that is the object deleted here.
    delete SetPrinter(Old);
    OverrideCupsDestinations(nullptr);
    VisualTest::TearDown();
  }
  static void Keys(std::initializer_list<UINT> keys) { orvalin_test::Keys(keys); }
  // the numbers of the print dialog's fields, on the 0 key
  static void Type(const std::string& s) { orvalin_test::Type(s, '0'); }
  static void Alt(const char* letter) { orvalin_test::Alt(letter); }
  TPrinter* Old = nullptr;
};

TEST_F(TPrintDialogTest, ExecuteSetsTheChosenPrinterCopiesAndRange) {
  TPrintDialog d(nullptr);
  d.Options = TPrintDialogOptions{TPrintDialogOption::poPageNums};
  d.MinPage = 1;
  d.MaxPage = 12;
  int shown = 0, closed = 0;
  d.OnShow = [&](TObject*) { ++shown; };
  d.OnClose = [&](TObject*) { ++closed; };
  // second printer, pages 3 to 5, four collated copies
  Keys({VK_DOWN});
  Alt("с");
  // Tab leaves the page range button for the first page field; the next Tab goes on to the last
  // page field.
  Keys({VK_TAB});
  Type("3");
  Keys({VK_TAB});
  Type("5");
  Alt("ч");
  Type("4");
  Alt("к");
  Keys({VK_RETURN});
  ASSERT_TRUE(orvalin_test::Watched([&] { return d.Execute(); }));
  EXPECT_EQ(d.PrintRange, prPageNums);
  EXPECT_EQ(d.FromPage, 3);
  EXPECT_EQ(d.ToPage, 5);
  EXPECT_EQ(d.Copies, 4);
  EXPECT_TRUE(d.Collate);
  // One Down from the default printer at index 0 gives index 1.
  EXPECT_EQ(Printer()->PrinterIndex(), 1);
  EXPECT_EQ(Printer()->Printers()[1], "Цветной");
  EXPECT_EQ(Printer()->Copies, 4);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(closed, 1);

  // a cancelled dialog changes neither the dialog nor the printer
  Alt("в");
  // The letter picks all pages, so a dialog that stored choices before OK would show prAllPages
  // below.
  Keys({VK_ESCAPE});
  EXPECT_FALSE(orvalin_test::Watched([&] { return d.Execute(); }));
  EXPECT_EQ(d.PrintRange, prPageNums);
  EXPECT_EQ(Printer()->PrinterIndex(), 1);

  // the next dialog starts from the current printer, the range and the copies: OK keeps them
  Keys({VK_RETURN});
  ASSERT_TRUE(orvalin_test::Watched([&] { return d.Execute(); }));
  EXPECT_EQ(Printer()->PrinterIndex(), 1);
  EXPECT_EQ(d.Copies, 4);
  EXPECT_EQ(d.FromPage, 3);
  EXPECT_EQ(d.ToPage, 5);
}

// Each row presses one button's letter and then Enter. A button that is not offered or is disabled
// must ignore its letter, leaving the starting range and PrintToFile as they were.
TEST_F(TPrintDialogTest, OptionsDecideWhatMayBeChosen) {
  using O = TPrintDialogOption;
  struct Case {
    const char* Name;
    TPrintDialogOptions Options;
    TPrintRange Start;
    const char* Letter;  // the button pressed
    TPrintRange Expect;
    bool ToFile;
  } cases[] = {
      {"no page numbers offered", {}, prAllPages, "с", prAllPages, false},
      {"the selection offered", TPrintDialogOptions{O::poSelection}, prAllPages, "а", prSelection, false},
      {"the selection not offered", {}, prAllPages, "а", prAllPages, false},
      {"all pages chosen again", TPrintDialogOptions{O::poSelection}, prSelection, "в", prAllPages, false},
      {"print to file offered", TPrintDialogOptions{O::poPrintToFile}, prAllPages, "ф", prAllPages, true},
      {"print to file not offered", {}, prAllPages, "ф", prAllPages, false},
      {"print to file shown disabled", TPrintDialogOptions{O::poPrintToFile, O::poDisablePrintToFile}, prAllPages, "ф",
       prAllPages, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new dialog for each row, since the fields keep the previous answer between runs of
    // Execute.
    TPrintDialog d(nullptr);
    d.Options = c.Options;
    d.PrintRange = c.Start;
    d.MinPage = 1;
    d.MaxPage = 4;
    Alt(c.Letter);
    Keys({VK_RETURN});
    ASSERT_TRUE(orvalin_test::Watched([&] { return d.Execute(); }));
    EXPECT_EQ(d.PrintRange, c.Expect);
    EXPECT_EQ(d.PrintToFile, c.ToFile);
  }
  // page settings the dialog cannot show: no dialog, false
  TPrintDialog bad(nullptr);
  bad.Options = TPrintDialogOptions{TPrintDialogOption::poPageNums};
  bad.MinPage = 5;
  bad.MaxPage = 2;
  // No keys are queued here: with the first page 5 above the last page 2, Execute has to return by
  // itself.
  EXPECT_FALSE(orvalin_test::Watched([&] { return bad.Execute(); }));
}

TEST_F(TPrintDialogTest, ThePdfFilePrinterChosenPrintsToAFile) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // directory.
  fs::path home = fs::temp_directory_path() / ("orvalin_tpd_" + std::to_string(::getpid()));
  fs::create_directories(home);
  std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  // The PDF printer writes under HOME, so pointing it at the temporary directory keeps the output
  // out of the user's own files.
  setenv("HOME", home.c_str(), 1);
  TPrintDialog d(nullptr);
  Keys({VK_END, VK_RETURN});  // the last printer: the PDF file printer
  ASSERT_TRUE(orvalin_test::Watched([&] { return d.Execute(); }));
  EXPECT_EQ(Printer()->Printers()[size_t(Printer()->PrinterIndex())], PDF_FILE_PRINTER);
  // The title becomes the file name, which is why the path expected below ends in график.pdf.
  Printer()->Title = "график";
  Printer()->BeginDoc();
  Printer()->Canvas()->Rectangle(10, 10, 200, 100);
  Printer()->EndDoc();
  EXPECT_EQ(Printer()->LastOutputFile(), (home / "график.pdf").string());
  EXPECT_TRUE(fs::exists(home / "график.pdf"));
  setenv("HOME", oldHome.c_str(), 1);
  fs::remove_all(home);
}

TEST_F(TPrintDialogTest, LayoutsAndPropertiesNameItsSettings) {
  RegisterDialogs();
  TForm* f = NewForm();
  ReadComponentText(f, R"(F : TForm {
  PrintDialog1 : TPrintDialog {
    Options = [poPageNums, poSelection]
    PrintRange = prPageNums
    Copies = 3
    MinPage = 1
    MaxPage = 9
  }
})", TLayoutBindings());
  // The cast gives null both for a missing component and for one of another class; the ASSERT then
  // stops before d is used.
  auto* d = dynamic_cast<TPrintDialog*>(f->FindComponent("PrintDialog1"));
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->Options.Contains(TPrintDialogOption::poPageNums));
  EXPECT_TRUE(d->Options.Contains(TPrintDialogOption::poSelection));
  EXPECT_FALSE(d->Options.Contains(TPrintDialogOption::poPrintToFile));
  EXPECT_EQ(d->PrintRange, prPageNums);
  EXPECT_EQ(d->Copies, 3);
  EXPECT_EQ(d->MaxPage, 9);
  // Writing a set property replaces the whole set: the two options from the layout are gone when
  // it is read back.
  SetPropValue(d, "Options", Variant(std::string("[poPrintToFile]")));
  EXPECT_EQ(GetSetProp(d, "Options", true), "[poPrintToFile]");
  EXPECT_EQ(GetEnumProp(d, "PrintRange"), "prPageNums");
}

}  // namespace

namespace {
TEST_F(TPrintDialogTest, PrinterSetupChoosesThePrinterOnly) {
  TPrinterSetupDialog d(nullptr);
  Keys({VK_DOWN, VK_RETURN});
  ASSERT_TRUE(orvalin_test::Watched([&] { return d.Execute(); }));
  EXPECT_EQ(Printer()->PrinterIndex(), 1);
  // cancelled: the printer stays
  Keys({VK_UP, VK_ESCAPE});
  EXPECT_FALSE(orvalin_test::Watched([&] { return d.Execute(); }));
  EXPECT_EQ(Printer()->PrinterIndex(), 1);
}
}  // namespace
