// Edit masks: literals kept, blanks, the caret skipping literals, required positions.
#include "classlib/mask.h"
#include "platform/controls/controls.h"
#include "tests/classlib_visual/visual_fixture.h"

namespace {

class MaskTest : public VisualTest {
 protected:
  TMaskEdit* Edit = nullptr;
  void SetUp() override {
    VisualTest::SetUp();
    TForm* f = NewForm(300, 120);
    f->Show();
    Edit = new TMaskEdit(f);
    Edit->SetParent(f);
    Edit->SetBounds(10, 10, 120, 21);
    Pump();
  }
  void Type(const std::string& S) {
    for (size_t i = 0; i < S.size();) {
      size_t n = i + 1;
      while (n < S.size() && (static_cast<unsigned char>(S[n]) & 0xC0) == 0x80) ++n;
      InjectKey('A', true, S.substr(i, n - i));
      InjectKey('A', false);
      i = n;
    }
    Pump();
  }
  static void Key(UINT Vk) {
    InjectKey(Vk, true);
    InjectKey(Vk, false);
    Pump();
  }
};

TEST_F(MaskTest, TypingFillsTheMaskAroundItsLiterals) {
  struct Case {
    const char* Mask;
    const char* Start;   // Text written first
    const char* Typed;   // from the first position
    const char* EditText;
    const char* Text;
  } cases[] = {
      {"##:##,##", "00:00,00", "1234", "12:34,00", "12:34,00"},
      {"##:##,##", "", "12:3", "12:3_,__", "12:3 ,  "},      // ':' typed on the literal steps over it
      {"##:##,##", "00:00,00", "1x2", "12:00,00", "12:00,00"},  // a letter is refused
      {"AAAAAA;1; ", "", "ff00a", "ff00a ", "ff00a "},
      {">LLL", "", "абв", "АБВ", "АБВ"},
      {"99/99;0;_", "", "1231", "12.31", "1231"},
  };
  for (auto& c : cases) {
    Edit->SetEditMask(c.Mask);
    Edit->SetText(c.Start);
    Edit->SetFocus();
    Pump();
    Edit->SetSelStart(0);
    Type(c.Typed);
    EXPECT_EQ(Edit->EditText(), c.EditText) << c.Mask << " " << c.Typed;
    EXPECT_EQ(Edit->Text(), c.Text) << c.Mask << " " << c.Typed;
  }
}

TEST_F(MaskTest, BackspaceAndDeleteBlankWithoutMovingLiterals) {
  Edit->SetEditMask("##:##,##");
  Edit->SetText("12:34,56");
  Edit->SetFocus();
  Pump();
  Edit->SetSelStart(3);  // just after ':'
  Key(VK_BACK);  // blanks the '2' behind the literal
  EXPECT_EQ(Edit->EditText(), "1_:34,56");
  EXPECT_EQ(Edit->SelStart(), 1);
  Key(VK_DELETE);
  EXPECT_EQ(Edit->EditText(), "1_:34,56");  // already blank
  Key(VK_RIGHT);  // the caret jumps over ':'
  EXPECT_EQ(Edit->SelStart(), 3);
  Key(VK_DELETE);
  EXPECT_EQ(Edit->EditText(), "1_:_4,56");
  EXPECT_EQ(Edit->Text(), "1 : 4,56");
  // typing over a selection blanks it first
  Edit->SetSelStart(0);
  Edit->SetSelLength(8);
  Type("9");
  EXPECT_EQ(Edit->EditText(), "9_:__,__");
}

TEST_F(MaskTest, RequiredPositionsAreCheckedAndChangesReported) {
  Edit->SetEditMask("AAAAAA;1; ");
  Edit->SetCharCase(TEditCharCase::ecUpperCase);
  int changes = 0;
  Edit->OnChange = [&](TObject*) { ++changes; };
  Edit->SetFocus();
  Pump();
  Type("0a");
  EXPECT_EQ(changes, 2);
  EXPECT_THROW(Edit->ValidateEdit(), EDBEditError);
  EXPECT_EQ(Edit->SelStart(), 2);  // the caret waits at the first gap
  Type("BCDE");
  EXPECT_NO_THROW(Edit->ValidateEdit());
  EXPECT_EQ(FormatMaskText("##:##,##", "12:34,5"), "12:34,5_");
  EXPECT_EQ(FormatMaskText("99/99;0;_", "1231"), "12.31");  // literals not saved: the value has none
}

}  // namespace
