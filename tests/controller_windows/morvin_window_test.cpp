// The Morvin settings window against a simulated Morvin: the two blocks read and written back
// unchanged, the key and delay marks, and its settings file.
#include <cstdio>

#include "controller/settings_files.h"
#include "controller/windows/morvin_settings_window.h"
#include "skin/controls/combo_box.h"
#include "skin/controls/edit.h"
#include "windows_fixture.h"

namespace {

using controller::MorvinBlock;
using controller::TSettingsValues;

class MorvinWindowTest : public WindowsTest {
protected:
  void SetUp() override {
    WindowsTest::SetUp();
    Window = new TForm12(nullptr);
    Forms.push_back(Window);
    HookPrompts(Window->Prompts);
    Link->Hooks.MorvinLinkDown = [this] { Window->ShowMorvinLinkDown(); };
  }
  void TearDown() override {
    ServeUntil([] { return !TForm12::Busy; });
    WindowsTest::TearDown();
  }
  void Run(int Op) {
    Window->StartOperation(Op);
    ASSERT_TRUE(ServeUntil([] { return !TForm12::Busy; }));
  }
  skin::TkDecimalSpinEdit* Field(const char* N) { return Window->Fields.Value(N); }
  void Tick(const char* N, bool On) { Window->Fields.Check(N)->SetChecked(On); }
  TForm12* Window = nullptr;
};

TEST_F(MorvinWindowTest, ReadingAndWritingBackUnchangedKeepsTheMemoryByteForByte) {
  auto C = devsim::MakeController(2);
  for (int B = 1; B <= 2; ++B) {
    std::vector<uint8_t> Data(size_t(MorvinBlock(B).Size));
    const controller::TSettingsBlock* One[] = {&MorvinBlock(B)};
    TSettingsValues V = controller::DefaultSettings(One);
    V["ComboBox1"] = 1;
    V["ComboBox4"] = 2;
    V["kDecimalSpinEdit21"] = 1234.5;  // far above the field's limits
    controller::EncodeBlock(MorvinBlock(B), V, Data.data());
    C->Blocks[B] = Data;
  }
  C->Blocks[1][15] = 0xFF;  // deceleration raw 65485: 1.0996 g, above its 0.99 g
  C->Blocks[1][16] = 0xCD;
  const auto Before = C->Blocks;
  Window->Show();
  auto Device = Bench->PlugMorvin(C);
  Settle();
  ASSERT_EQ(controller::DeviceKind.load(), controller::dkMorvin);
  Run(1);
  EXPECT_NEAR(double(Field("kDecimalSpinEdit11")->Value()), 563.0 / 512, 1e-9) << "kept as the controller holds it";
  EXPECT_EQ(double(Field("kDecimalSpinEdit21")->Value()), 1234.5);
  EXPECT_EQ(Window->Fields.Combo("ComboBox1")->ItemIndex(), 1);
  Run(2);
  EXPECT_EQ(C->Blocks, Before);
  std::vector<std::string> L = LinesOf(Window->Memo1->Lines());
  EXPECT_EQ(L, (std::vector<std::string>{"Отладка", "Блок 1 успешно прочитан!", "Блок 2 успешно прочитан!",
                                         "Поток записи запущен", "Блок 1 успешно записан!", "Блок 2 успешно записан!",
                                         "Выход с потока записи"}));
  Bench->Unplug(Device);
  Settle();
  EXPECT_EQ(Window->Panel1->Caption(), "Контроллер не подключен");
}

TEST_F(MorvinWindowTest, PyroEventsTooCloseTogetherAreMarked) {
  struct TCase {
    const char* Name;
    double Separation, Igniter, Drogue, Lock, ByTime;
    bool DrogueMarked, LockMarked, ByTimeMarked;
  };
  const TCase Cases[] = {
      {"drogue 1.7", 0.2, 1.5, 1.7, 5.2, 20, true, false, false},
      {"drogue 1.8", 0.2, 1.5, 1.8, 5.2, 20, false, false, false},
      {"lock 3.3", 0.2, 1.5, 1.8, 3.3, 20, false, true, false},
      {"lock 3.4", 0.2, 1.5, 1.8, 3.4, 20, false, false, false},
      {"by time 5", 0.2, 1.5, 1.8, 5.2, 5, false, false, true},
      {"by time 6", 0.2, 1.5, 1.8, 5.2, 6, false, false, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Field("kDecimalSpinEdit17")->SetValue(C.Separation);
    Field("kDecimalSpinEdit15")->SetValue(C.Igniter);
    Field("kDecimalSpinEdit18")->SetValue(C.Drogue);
    Field("kDecimalSpinEdit19")->SetValue(C.Lock);
    Field("kDecimalSpinEdit20")->SetValue(C.ByTime);
    EXPECT_EQ(Window->Marked("kDecimalSpinEdit18"), C.DrogueMarked);
    EXPECT_EQ(Window->Marked("kDecimalSpinEdit19"), C.LockMarked);
    EXPECT_EQ(Window->Marked("kDecimalSpinEdit20"), C.ByTimeMarked);
  }
}

TEST_F(MorvinWindowTest, SharedKeysAndFourPyroFunctionsAreMarked) {
  Tick("CheckBox1", true);
  Window->Fields.Combo("ComboBox2")->SetItemIndex(1);
  Window->Fields.Combo("ComboBox1")->SetItemIndex(1);
  Window->CheckKeyAssignments();
  EXPECT_TRUE(Window->Marked("ComboBox2"));
  EXPECT_TRUE(Window->Marked("ComboBox1"));
  EXPECT_TRUE(Window->Marked("CheckBox3")) << "four pyro functions on three keys";
  Tick("CheckBox1", false);
  EXPECT_FALSE(Window->Marked("ComboBox1"));
  EXPECT_FALSE(Window->Marked("CheckBox3"));
  EXPECT_TRUE(Field("kDecimalSpinEdit9")->Enabled()) << "without a second stage the barometer lock applies";
}

TEST_F(MorvinWindowTest, TheFileKeepsWhatItReadsBack) {
  Field("kDecimalSpinEdit5")->SetValue(45);
  Field("kDecimalSpinEdit21")->SetValue(200);
  Field("kDecimalSpinEdit20")->SetValue(33);
  Window->Fields.Combo("ComboBox3")->SetItemIndex(1);
  const std::string F = ScratchFile("morvin_keys.cfg");
  NextFile = F;
  ASSERT_TRUE(Window->SaveFile());
  Field("kDecimalSpinEdit5")->SetValue(30);
  Field("kDecimalSpinEdit21")->SetValue(100);
  Field("kDecimalSpinEdit20")->SetValue(10);
  Window->Fields.Combo("ComboBox3")->SetItemIndex(0);
  ASSERT_TRUE(Window->LoadFile());
  EXPECT_EQ(double(Field("kDecimalSpinEdit5")->Value()), 45);
  EXPECT_EQ(double(Field("kDecimalSpinEdit21")->Value()), 200);
  EXPECT_EQ(double(Field("kDecimalSpinEdit20")->Value()), 33);
  EXPECT_EQ(Window->Fields.Combo("ComboBox3")->ItemIndex(), 1);
  const std::string T = ScratchFile("tarvo_for_morvin.cfg");
  controller::SaveTarvoSettingsFile(T, {});
  NextFile = T;
  EXPECT_FALSE(Window->LoadFile());
  EXPECT_EQ(Asked.back(), "Не верный файл настроек!");
}

// The mortar launch group and the second acceleration threshold are part of the window but
// never shown; the groups below close up where the threshold stood.
TEST_F(MorvinWindowTest, TheMortarLaunchGroupExistsButStaysHidden) {
  Window->Show();
  auto* Group = dynamic_cast<TControl*>(Window->FindComponent("gbMortar"));
  ASSERT_NE(Group, nullptr);
  EXPECT_EQ(Group->Caption(), "Минометный старт");
  EXPECT_FALSE(Group->Visible());
  int Edits = 0;
  for (const char* N : {"Edit1", "Edit2", "Edit3", "Edit4", "lblkDecimalSpinEdit1", "kDecimalSpinEdit1",
                        "unitkDecimalSpinEdit1"}) {
    auto* C = dynamic_cast<TControl*>(Window->FindComponent(N));
    ASSERT_NE(C, nullptr) << N;
    EXPECT_EQ(C->Parent(), Group) << N;
    Edits += std::string(N).rfind("Edit", 0) == 0 && dynamic_cast<skin::TkEdit*>(C) != nullptr;
  }
  EXPECT_EQ(Edits, 4);
  // The emergency group ends below its last shown row.
  auto* Emergency = dynamic_cast<TControl*>(Window->FindComponent("gbEmergency"));
  auto* Last = Field("kDecimalSpinEdit2");
  EXPECT_LE(Emergency->Height() - (Last->Top() + Last->Height()), 12);
}

}  // namespace
