// Message dialogs and input boxes answered by queued keys.
#include "classlib/dialogs.h"

#include <unistd.h>

#include <optional>
#include "tests/classlib_visual/visual_fixture.h"
#include "tests/test_watchdog.h"

namespace {

// Each test here queues its whole key sequence first and opens the dialog afterwards, because the
// dialog call returns only once it has been answered. The sequence therefore has to end with a key
// that closes the dialog.
class DialogsTest : public VisualTest {
 protected:
  // Adds a press and a release for each key, in order, without pumping messages. The keys wait
  // until the dialog that opens next takes them.
  static void Queue(const std::vector<UINT>& Keys) {
    for (UINT k : Keys) {
      InjectKey(k, true);
      InjectKey(k, false);
    }
  }
};

TEST_F(DialogsTest, MessageDlgResultsByKeys) {
  struct Case {
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    std::vector<UINT> Keys;
    int Expect;
    // When empty, the case calls the MessageDlg overload without a default button, so both
    // overloads run through one table.
    std::optional<TMsgDlgBtn> Default = std::nullopt;
  } cases[] = {
      {mtConfirmation, mbYesNo, {VK_RETURN}, mrYes},
      {mtConfirmation, mbYesNo, {VK_ESCAPE}, mrNo},  // no Cancel: Escape answers No
      {mtWarning, mbYesNoCancel, {VK_ESCAPE}, mrCancel},
      {mtError, TMsgDlgButtons{mbOK}, {VK_ESCAPE}, mrOk},
      {mtInformation, mbOKCancel, {VK_TAB, VK_RETURN}, mrCancel},
      {mtWarning, mbAbortRetryIgnore, {VK_RIGHT, VK_SPACE}, mrRetry},
      // a default asked for: Enter presses it, the keys move on from it
      {mtConfirmation, mbYesNo, {VK_RETURN}, mrNo, mbNo},
      {mtConfirmation, mbYesNo, {VK_SPACE}, mrNo, mbNo},
      {mtConfirmation, mbYesNo, {VK_LEFT, VK_RETURN}, mrYes, mbNo},
      {mtWarning, mbYesNoCancel, {VK_RETURN}, mrCancel, mbCancel},
      {mtConfirmation, mbYesNo, {VK_RETURN}, mrYes, mbOK},  // not one of the buttons: as without
  };
  for (auto& c : cases) {
    Queue(c.Keys);
    const int answer = orvalin_test::Watched([&] {
      return c.Default ? MessageDlg("Файл изменён. Сохранить?", c.Type, c.Buttons, 0, *c.Default)
                       : MessageDlg("Файл изменён. Сохранить?", c.Type, c.Buttons);
    });
    EXPECT_EQ(answer, c.Expect);
  }
}

TEST_F(DialogsTest, MessageDlgShowsTheTypeTitleAndRussianButtons) {
  std::vector<std::string> texts;
  // The hook callback has to be a plain function pointer, so its lambda cannot capture. This
  // static pointer gives it access to the local vector, and is valid only while the test function
  // runs.
  static std::vector<std::string>* out;
  out = &texts;
  HHOOK hook = SetWindowsHookExA(WH_CBT, [](int code, WPARAM w, LPARAM l) -> LRESULT {
    // Activation is the moment to read the dialog: its buttons already exist, and the queued
    // Escape has not yet closed it. For this code the WPARAM is the handle of the window being
    // activated.
    if (code == HCBT_ACTIVATE) {
      HWND dlg = reinterpret_cast<HWND>(w);
      char buf[128];
      GetWindowTextA(dlg, buf, sizeof buf);
      out->push_back(buf);
      // The fixed order of the ids fixes the order of the collected texts: title, Yes, No, Cancel.
      // A button the dialog lacks adds nothing.
      for (int id : {IDYES, IDNO, IDCANCEL})
        if (HWND b = GetDlgItem(dlg, id)) {
          GetWindowTextA(b, buf, sizeof buf);
          out->push_back(buf);
        }
    }
    // The result has to be passed on, since a nonzero answer to HCBT_ACTIVATE would stop the
    // window from being activated.
    return CallNextHookEx(nullptr, code, w, l);
  }, nullptr, GetCurrentUiThreadId());
  Queue({VK_ESCAPE});
  orvalin_test::Watched([&] { return MessageDlg("Вопрос", mtConfirmation, mbYesNoCancel); });
  UnhookWindowsHookEx(hook);
  // Must stop the test on failure, because the next check forms begin() + 4. More than four
  // entries are accepted, as another activation would add its own texts.
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 4),
            (std::vector<std::string>{"Подтверждение", "&Да", "&Нет", "Отмена"}));
}

TEST_F(DialogsTest, InputQueryTakesTypedCyrillicOrKeepsTheValue) {
  std::string v = "старое";
  // The key code is the same for both letters; the third argument carries the text that is
  // entered.
  InjectKey('A', true, "н");
  InjectKey('A', false);
  InjectKey('A', true, "о");
  InjectKey('A', false);
  Queue({VK_RETURN});
  EXPECT_TRUE(orvalin_test::Watched([&] { return InputQuery("Имя", "Введите имя:", v); }));
  EXPECT_EQ(v, "но");  // the old text was selected and replaced
  Queue({VK_ESCAPE});
  EXPECT_FALSE(orvalin_test::Watched([&] { return InputQuery("Имя", "Введите имя:", v); }));
  EXPECT_EQ(v, "но");
  Queue({VK_ESCAPE});
  // InputBox has no success flag: after Escape the caller simply gets back the default it passed
  // in.
  EXPECT_EQ(orvalin_test::Watched([] { return InputBox("Имя", "Введите имя:", "по умолчанию"); }), "по умолчанию");
}

}  // namespace

#include <filesystem>
#include <fstream>

namespace {

// Gives each test a directory of its own with a.txt, b.log and an empty subfolder with a Cyrillic
// name. The tests type names relative to it through InitialDir.
class FileDialogTest : public DialogsTest {
 protected:
  std::filesystem::path Dir;
  void SetUp() override {
    DialogsTest::SetUp();
    // The process id keeps test processes running at the same time apart. Ids get reused, so a
    // leftover directory of the same name is removed before the new one is filled.
    Dir = std::filesystem::temp_directory_path() / ("orvalin_fd_" + std::to_string(::getpid()));
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir / "полёты");
    std::ofstream(Dir / "a.txt") << "a";
    std::ofstream(Dir / "b.log") << "b";
  }
  void TearDown() override {
    std::filesystem::remove_all(Dir);
    DialogsTest::TearDown();
  }
  // Sends one key press per UTF-8 character, not per byte. Continuation bytes have the form
  // 10xxxxxx, so they are added to the character before them: "н" is D0 BD, n moves from i + 1 to
  // i + 2, and both bytes go out in one event.
  static void Type(const std::string& S) {
    for (size_t i = 0; i < S.size();) {
      size_t n = i + 1;
      while (n < S.size() && (static_cast<unsigned char>(S[n]) & 0xC0) == 0x80) ++n;
      InjectKey('A', true, S.substr(i, n - i));
      InjectKey('A', false);
      i = n;
    }
  }
  // Alt stays down around the whole letter press, so the letter acts as a button's accelerator
  // instead of being typed as text.
  static void AltKey(const char* Letter) {
    InjectKey(VK_MENU, true);
    InjectKey('A', true, Letter);
    InjectKey('A', false);
    InjectKey(VK_MENU, false);
  }
};

TEST_F(FileDialogTest, OpenTakesATypedNameAndRefusesAMissingOne) {
  TOpenDialog d(nullptr);
  d.InitialDir = Dir.string();
  d.Filter = "Текст (*.txt)|*.txt|Все файлы|*.*";
  Type("a.txt");
  Queue({VK_RETURN});
  ASSERT_TRUE(orvalin_test::Watched([&] { return d.Execute(); }));
  EXPECT_EQ(d.FileName, (Dir / "a.txt").string());
  // The index counts from 1, so this is the first pair of the filter, *.txt.
  EXPECT_EQ(d.FilterIndex, 1);
  // a missing file: the warning is acknowledged, then the dialog is cancelled
  d.Options.Include(TOpenOption::ofFileMustExist);
  d.FileName.clear();
  Type("нет.txt");
  // The first Enter submits the name, the second closes the warning, and Escape then cancels the
  // file dialog, which is open again.
  Queue({VK_RETURN, VK_RETURN, VK_ESCAPE});
  EXPECT_FALSE(orvalin_test::Watched([&] { return d.Execute(); }));
}

TEST_F(FileDialogTest, SaveAddsTheExtensionAsksBeforeOverwritingAndOpensFolders) {
  TSaveDialog d(nullptr);
  d.InitialDir = Dir.string();
  d.DefaultExt = "log";
  d.Options.Include(TOpenOption::ofOverwritePrompt);
  // DefaultExt turns "b" into "b.log", which SetUp created, so the overwrite question appears and
  // needs the extra key below.
  Type("b");
  Queue({VK_RETURN});
  AltKey("д");  // "Да" in the overwrite question
  ASSERT_TRUE(orvalin_test::Watched([&] { return d.Execute(); }));
  EXPECT_EQ(d.FileName, (Dir / "b.log").string());
  // a folder name opens the folder; the next name is saved inside it
  d.FileName.clear();
  Type("полёты");
  Queue({VK_RETURN});
  // The name gets the default extension and does not exist in the new folder yet, so no overwrite
  // question comes and one Enter is enough.
  Type("запись");
  Queue({VK_RETURN});
  ASSERT_TRUE(orvalin_test::Watched([&] { return d.Execute(); }));
  EXPECT_EQ(d.FileName, (Dir / "полёты" / "запись.log").string());
}

}  // namespace

namespace {

TEST_F(DialogsTest, ColorDialogTakesASwatchOrTypedComponents) {
  TColorDialog d(nullptr);
  d.Color = clRed;
  // the first basic swatch has the focus: Space picks it, Enter accepts
  Queue({VK_SPACE, VK_RETURN});
  ASSERT_TRUE(orvalin_test::Watched([&] { return d.Execute(); }));
  EXPECT_EQ(d.Color, TColor(RGB(255, 128, 128)));
  // Tab to the red field (past the custom swatches), type the three components
  Queue({VK_TAB, VK_TAB});
  // The tabs are separate entries because they have to be sent as real VK_TAB presses that move to
  // the next field, while digits are sent as text.
  for (const char* part : {"12", "\t", "34", "\t", "56"}) {
    if (std::string(part) == "\t") {
      Queue({VK_TAB});
      continue;
    }
    for (const char* c = part; *c; ++c) {
      InjectKey('0', true, std::string(1, *c));
      InjectKey('0', false);
    }
  }
  InjectKey(VK_MENU, true);  // Alt+Н: "Добавить в набор"
  InjectKey('Y', true, "н");
  InjectKey('Y', false);
  InjectKey(VK_MENU, false);
  Queue({VK_TAB, VK_RETURN});  // the focus left on the add button: Tab to OK first
  ASSERT_TRUE(orvalin_test::Watched([&] { return d.Execute(); }));
  EXPECT_EQ(d.Color, TColor(RGB(12, 34, 56)));
  // The hex digits are in the order blue, green, red: 56 is 38, 34 is 22 and 12 is 0C.
  EXPECT_EQ(d.CustomColors()->Values("ColorA"), "38220C");  // blue first
  Queue({VK_ESCAPE});
  EXPECT_FALSE(orvalin_test::Watched([&] { return d.Execute(); }));
  EXPECT_EQ(d.Color, TColor(RGB(12, 34, 56)));
}

}  // namespace

namespace {
TEST_F(DialogsTest, FontDialogTakesSizeAndStylesWithinTheLimits) {
  TFontDialog d(nullptr);
  d.Font()->SetName("Arial");
  d.Font()->SetSize(10);
  // the size (it has the focus), "14", to "bold", check it, OK
  InjectKey('1', true, "1");
  InjectKey('1', false);
  InjectKey('4', true, "4");
  InjectKey('4', false);
  // Tab goes from the size to the bold box, Space checks it and Enter accepts.
  Queue({VK_TAB, VK_SPACE, VK_RETURN});
  ASSERT_TRUE(orvalin_test::Watched([&] { return d.Execute(); }));
  EXPECT_EQ(d.Font()->Name(), "Arial");
  EXPECT_EQ(d.Font()->Size(), 14);
  EXPECT_TRUE(d.Font()->Style().Contains(fsBold));
  EXPECT_FALSE(d.Font()->Style().Contains(fsItalic));
  // a size above the limit comes back at the limit
  d.Options.Include(TFontDialogOption::fdLimitSize);
  d.MaxFontSize = 12;
  // Nothing is typed: the dialog opens with the size 14 from the previous run, and accepting it is
  // enough to bring it down to 12.
  Queue({VK_RETURN});
  ASSERT_TRUE(orvalin_test::Watched([&] { return d.Execute(); }));
  EXPECT_EQ(d.Font()->Size(), 12);
  // cancelled: the font stays
  Queue({VK_TAB, VK_SPACE, VK_ESCAPE});
  EXPECT_FALSE(orvalin_test::Watched([&] { return d.Execute(); }));
  EXPECT_TRUE(d.Font()->Style().Contains(fsBold));
}
}  // namespace
