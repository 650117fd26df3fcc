// What the four settings windows share, tried in each of them as the user meets it: the mouse
// wheel over the settings.
#include <functional>

#include "controller/windows/first_stage_settings_window.h"
#include "controller/windows/morvin_settings_window.h"
#include "controller/windows/selka_settings_window.h"
#include "controller/windows/tarvo_settings_window.h"
#include "controller/windows/warning_notice.h"
#include "skin/controls/scroll_box.h"
#include "windows_fixture.h"

namespace {

using SettingsWindowsTest = WindowsTest;

// Every wheel notch moves the settings box 15 pixels, whichever control has the focus: a value
// typed a moment before, a key selector or the message list stay as they are.
TEST_F(SettingsWindowsTest, TheWheelScrollsTheSettingsWhicheverControlHasTheFocus) {
  Forms.push_back(new TForm17(nullptr));
  struct TCase {
    const char* Name;
    std::function<TForm*()> Open;  // the window, shown with its settings
    const char* Field;             // a value control typed into
    const char* Typed;
    const char* Other;  // another control focused for a second try (nullptr: none)
  };
  const TCase Cases[] = {
      {"Tarvo",
       [this] {
         auto* W = new TForm6(nullptr);
         HookPrompts(W->Prompts);
         W->Show();
         W->ShowTarvoBlocks(false);
         return W;
       },
       "kDecimalSpinEdit14", "0,5", "Memo1"},
      {"Selka",
       [this] {
         auto* W = new TForm14(nullptr);
         HookPrompts(W->Prompts);
         W->Show();
         W->btnCreate->Click();
         return W;
       },
       "kDecimalSpinEdit13", "0,5", "Memo1"},
      {"Morvin",
       [this] {
         auto* W = new TForm12(nullptr);
         HookPrompts(W->Prompts);
         W->Show();
         return W;
       },
       "kDecimalSpinEdit13", "0,5", "ComboBox3"},
      {"first stage",
       [this] {
         auto* W = new TForm18(nullptr);
         HookPrompts(W->Prompts);
         W->Show();
         W->btnCreate->Click();
         return W;
       },
       "kDecimalSpinEdit14", "0,5", nullptr},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TForm* W = C.Open();
    Forms.push_back(W);
    Serve();
    auto* Box = dynamic_cast<skin::TkScrollBox*>(W->FindComponent("ScrollBox1"));
    auto* E = dynamic_cast<skin::TkDecimalSpinEdit*>(W->FindComponent(C.Field));
    ASSERT_TRUE(Box && E);
    Type(E, C.Typed);
    ASSERT_EQ(W->ActiveControl(), E);
    const long double Value = E->Value();
    Box->VertScrollBar()->SetPosition(0);
    Serve();
    for (int Notch = 0; Notch < 3; ++Notch) {
      InjectMouseWheel(At(Box, 40, 40), -WHEEL_DELTA);
      Serve();
    }
    EXPECT_EQ(Box->VertScrollBar()->Position(), 45);
    EXPECT_EQ(E->Value(), Value);
    EXPECT_EQ(E->Text(), C.Typed);
    InjectMouseWheel(At(Box, 40, 40), WHEEL_DELTA);
    Serve();
    EXPECT_EQ(Box->VertScrollBar()->Position(), 30);
    EXPECT_EQ(E->Value(), Value);
    if (C.Other) {
      auto* O = dynamic_cast<TWinControl*>(W->FindComponent(C.Other));
      ASSERT_NE(O, nullptr);
      O->SetFocus();
      Serve();
      auto* Key = dynamic_cast<skin::TkComboBox*>(O);
      const int Index = Key ? Key->ItemIndex() : -1;
      InjectMouseWheel(At(Box, 40, 40), -WHEEL_DELTA);
      Serve();
      EXPECT_EQ(Box->VertScrollBar()->Position(), 45);
      if (Key) {
        EXPECT_EQ(Key->ItemIndex(), Index);
      }
    }
    W->Hide();
  }
}

}  // namespace
