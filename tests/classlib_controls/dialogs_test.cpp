// Message dialogs and input boxes answered by queued keys.
#include "classlib/dialogs.h"
#include "tests/classlib_visual/visual_fixture.h"

namespace {

class DialogsTest : public VisualTest {
 protected:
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
  } cases[] = {
      {mtConfirmation, mbYesNo, {VK_RETURN}, mrYes},
      {mtConfirmation, mbYesNo, {VK_ESCAPE}, mrNo},  // no Cancel: Escape answers No
      {mtWarning, mbYesNoCancel, {VK_ESCAPE}, mrCancel},
      {mtError, TMsgDlgButtons{mbOK}, {VK_ESCAPE}, mrOk},
      {mtInformation, mbOKCancel, {VK_TAB, VK_RETURN}, mrCancel},
      {mtWarning, mbAbortRetryIgnore, {VK_RIGHT, VK_SPACE}, mrRetry},
  };
  for (auto& c : cases) {
    Queue(c.Keys);
    EXPECT_EQ(MessageDlg("Файл изменён. Сохранить?", c.Type, c.Buttons), c.Expect);
  }
}

TEST_F(DialogsTest, MessageDlgShowsTheTypeTitleAndRussianButtons) {
  std::vector<std::string> texts;
  static std::vector<std::string>* out;
  out = &texts;
  HHOOK hook = SetWindowsHookExA(WH_CBT, [](int code, WPARAM w, LPARAM l) -> LRESULT {
    if (code == HCBT_ACTIVATE) {
      HWND dlg = reinterpret_cast<HWND>(w);
      char buf[128];
      GetWindowTextA(dlg, buf, sizeof buf);
      out->push_back(buf);
      for (int id : {IDYES, IDNO, IDCANCEL})
        if (HWND b = GetDlgItem(dlg, id)) {
          GetWindowTextA(b, buf, sizeof buf);
          out->push_back(buf);
        }
    }
    return CallNextHookEx(nullptr, code, w, l);
  }, nullptr, GetCurrentUiThreadId());
  Queue({VK_ESCAPE});
  MessageDlg("Вопрос", mtConfirmation, mbYesNoCancel);
  UnhookWindowsHookEx(hook);
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 4),
            (std::vector<std::string>{"Подтверждение", "&Да", "&Нет", "Отмена"}));
}

TEST_F(DialogsTest, InputQueryTakesTypedCyrillicOrKeepsTheValue) {
  std::string v = "старое";
  InjectKey('A', true, "н");
  InjectKey('A', false);
  InjectKey('A', true, "о");
  InjectKey('A', false);
  Queue({VK_RETURN});
  EXPECT_TRUE(InputQuery("Имя", "Введите имя:", v));
  EXPECT_EQ(v, "но");  // the old text was selected and replaced
  Queue({VK_ESCAPE});
  EXPECT_FALSE(InputQuery("Имя", "Введите имя:", v));
  EXPECT_EQ(v, "но");
  Queue({VK_ESCAPE});
  EXPECT_EQ(InputBox("Имя", "Введите имя:", "по умолчанию"), "по умолчанию");
}

}  // namespace
