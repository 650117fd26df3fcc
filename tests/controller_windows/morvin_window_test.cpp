// The Morvin settings window against a simulated Morvin: the two blocks read and written back
// unchanged, the key and delay marks, and its settings file.
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "controller/settings_files.h"
#include "controller/windows/balloons.h"
#include "controller/windows/morvin_settings_window.h"
#include "skin/controls/combo_box.h"
#include "skin/controls/edit.h"
#include "window_fixture.h"

namespace {

using controller::MorvinBlock;
using controller::TSettingsValues;

class MorvinWindowTest : public ControllerWindowTest {
protected:
  void SetUp() override {
    ControllerWindowTest::SetUp();
    Window = new TForm12(nullptr, *Wire);
    Forms.push_back(Window);
    HookPrompts(Window->Prompts);
    Window->BindLinkHooks(Link->Hooks);
  }
  void TearDown() override {
    PumpUntil([] { return !TForm12::Busy; });
    ControllerWindowTest::TearDown();
  }
  void Run(int Op) {
    Window->StartOperation(Op);
    PumpUntil([] { return !TForm12::Busy; });
  }
  skin::TkDecimalSpinEdit* Field(const char* N) { return Window->Fields.Value(N); }
  void Tick(const char* N, bool On) { Window->Fields.Check(N)->SetChecked(On); }
  // A Morvin whose two blocks hold Values (the defaults where none is given).
  static std::shared_ptr<devsim::TSimController> MorvinWith(const TSettingsValues& Values) {
    return ControllerWith(2, &controller::MorvinBlock, 2, Values);
  }
  void Plug(std::shared_ptr<devsim::TSimController> C) {
    Window->Show();
    Device = Bench->PlugMorvin(C);
    Settle();
    ASSERT_EQ(Wire->DeviceKind.load(), controller::dkMorvin);
  }
  TForm12* Window = nullptr;
  std::shared_ptr<devsim::TSimDevice> Device;
};

TEST_F(MorvinWindowTest, ReadingAndWritingBackUnchangedKeepsTheMemoryByteForByte) {
  auto C = MorvinWith({{"ComboBox1", 1}, {"ComboBox4", 2}, {"kDecimalSpinEdit21", 234.5}});
  C->Blocks[1][15] = 0x01;  // deceleration raw 461: 0.0996 g, shown as 0,10
  C->Blocks[1][16] = 0xCD;
  const auto Before = C->Blocks;
  ASSERT_NO_FATAL_FAILURE(Plug(C));
  Run(1);
  EXPECT_NEAR(double(Field("kDecimalSpinEdit11")->Value()), 51.0 / 512, 1e-9) << "kept as the controller holds it";
  EXPECT_EQ(double(Field("kDecimalSpinEdit21")->Value()), 234.5);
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

// The Morvin pulled out and plugged back in: the panel follows it both ways. A read or write
// clicked while the window's job runs is answered in words, and the job goes on to its end.
TEST_F(MorvinWindowTest, ThePanelFollowsAReplugAndAClickDuringAJobIsAnswered) {
  auto C = MorvinWith({{"kDecimalSpinEdit21", 234.5}});
  ASSERT_NO_FATAL_FAILURE(Plug(C));
  EXPECT_EQ(Window->Panel1->Caption(), "Контроллер подключен");
  Bench->Unplug(Device);
  Settle();
  EXPECT_EQ(Window->Panel1->Caption(), "Контроллер не подключен");
  Device = Bench->PlugMorvin(C);
  Settle();
  EXPECT_EQ(Window->Panel1->Caption(), "Контроллер подключен");
  EXPECT_EQ(Window->Panel1->Color(), TColor(0x008000));
  TGate Gate;
  C->OnRequest = [&](const uint8_t* Q) {
    if (Q[4] == 1) Gate.Hold();  // a block read
  };
  Gate.Arm();
  Window->StartOperation(1);
  PumpUntil([&] { return Gate.Reached.load(); });
  Window->StartOperation(2);
  Gate.Release();
  PumpUntil([] { return !TForm12::Busy; });
  C->OnRequest = nullptr;
  std::vector<std::string> L = LinesOf(Window->Memo1->Lines());
  EXPECT_EQ(std::count(L.begin(), L.end(), "Контроллер занят, повторите команду"), 1) << ::testing::PrintToString(L);
  EXPECT_EQ(double(Field("kDecimalSpinEdit21")->Value()), 234.5);
}

// What the user types reaches the Morvin as its coding's bytes: the acceleration with its offset,
// the deceleration coded from 512 down, tenths and hundredths, a key selector's index; -0,30 in
// the deceleration is refused (it went out as 02 9A).
TEST_F(MorvinWindowTest, TypedValuesReachTheControllerAsTheirCodingsBytes) {
  const TFieldBytes Cases[] = {
      {"kDecimalSpinEdit12", "9,99", 1, 0, {0x15, 0xFB}},  // 9.99 * 512 + 512 = 5626.88
      {"kDecimalSpinEdit12", "1", 1, 0, {0x04, 0x00}},
      {"kDecimalSpinEdit12", "0,5", 1, 0, {0x03, 0x00}},    // typed through its "0"
      {"kDecimalSpinEdit13", "1", 1, 2, {0x00, 0x64}},      // hundredths
      {"kDecimalSpinEdit11", "0,99", 1, 15, {0x00, 0x05}},  // 512 - 506.88
      {"kDecimalSpinEdit11", "0,01", 1, 15, {0x01, 0xFB}},  // 512 - 5.12
      {"kDecimalSpinEdit11", "-0,3", 1, 15, {}},
      {"kDecimalSpinEdit21", "999", 2, 19, {0x27, 0x06}},  // tenths of a metre
      {"kDecimalSpinEdit21", "50", 2, 19, {0x01, 0xF4}},
  };
  auto C = MorvinWith({});
  ASSERT_NO_FATAL_FAILURE(Plug(C));
  Run(1);
  ExpectFieldBytes(Window->Fields, *C, Cases, [&] { Run(2); });
  auto Expected = C->Blocks;
  Window->Fields.Combo("ComboBox3")->SetItemIndex(2);
  Run(2);
  Expected[2][13] = 2;
  EXPECT_EQ(C->Blocks, Expected);
}

// The write sends the values checked at the click: a value typed while the worker runs (out of
// range, here 1234,5 m) is not sent.
TEST_F(MorvinWindowTest, AValueTypedAfterTheWriteClickIsNotSentUnchecked) {
  auto C = MorvinWith({{"kDecimalSpinEdit21", 234.5}});
  const auto Before = C->Blocks;
  ASSERT_NO_FATAL_FAILURE(Plug(C));
  Run(1);
  Window->StartOperation(2);
  Type(Field("kDecimalSpinEdit21"), "1234,5");
  PumpUntil([] { return !TForm12::Busy; });
  EXPECT_EQ(C->Blocks, Before);
  EXPECT_EQ(LinesOf(Window->Memo1->Lines()).back(), "Выход с потока записи");
}

// A key byte the controller holds that names no protection key shows as no key, and the write is
// refused naming its selector: the controller never gets the selector's "nothing" as a byte.
TEST_F(MorvinWindowTest, ASelectorShowingNoKeyStopsAWrite) {
  auto C = MorvinWith({{"ComboBox1", 0xFF}});
  ASSERT_NO_FATAL_FAILURE(Plug(C));
  Run(1);
  ASSERT_EQ(Window->Fields.Combo("ComboBox1")->ItemIndex(), -1);
  const auto Before = C->Blocks;
  const size_t Requests = C->Requests.size();
  Asked.clear();
  Run(2);
  EXPECT_EQ(C->Requests.size(), Requests) << "nothing is sent";
  EXPECT_EQ(C->Blocks, Before);
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0],
            "Настройки не записаны в контроллер!\rНедопустимое значение: «Разделение ракеты, ключ» "
            "(Пиротехника)\rКлюч не выбран");
  EXPECT_EQ(Window->ActiveControl(), Window->Fields.Combo("ComboBox1"));
}

// Values the controller holds outside the fields' limits are read as they are, shown red, and
// keep the write from sending anything until they are mended.
TEST_F(MorvinWindowTest, ValuesReadOutOfRangeAreShownRedAndStopAWrite) {
  auto C = MorvinWith({{"kDecimalSpinEdit21", 1234.5}});
  C->Blocks[1][15] = 0xFF;  // deceleration raw 65485: 1.0996 g, above its 0.99 g
  C->Blocks[1][16] = 0xCD;
  const auto Before = C->Blocks;
  ASSERT_NO_FATAL_FAILURE(Plug(C));
  Run(1);
  EXPECT_NEAR(double(Field("kDecimalSpinEdit11")->Value()), 563.0 / 512, 1e-9);
  EXPECT_EQ(double(Field("kDecimalSpinEdit21")->Value()), 1234.5);
  EXPECT_EQ(Field("kDecimalSpinEdit11")->Color(), ctlwin::FieldLightRed);
  EXPECT_EQ(Field("kDecimalSpinEdit21")->Color(), ctlwin::FieldLightRed);
  EXPECT_EQ(Field("kDecimalSpinEdit12")->Color(), ctlwin::FieldWhite);
  const size_t Requests = C->Requests.size();
  Run(2);
  EXPECT_EQ(C->Requests.size(), Requests) << "nothing is sent";
  ASSERT_FALSE(Asked.empty());
  // Both red fields are named in the one box, the first taking the focus.
  const size_t Boxes = Asked.size();
  EXPECT_EQ(Asked.back().rfind("Настройки не записаны в контроллер!\rНедопустимые значения:\r«Ускорение торможения» "
                               "(Определение окончания работы двигателя): от 0,01 до 0,99\r«Высота",
                               0),
            0u)
      << Asked.back();
  EXPECT_EQ(std::count(Asked.back().begin(), Asked.back().end(), '\r'), 3) << Asked.back();
  EXPECT_EQ(Window->ActiveControl(), Field("kDecimalSpinEdit11"));
  Type(Field("kDecimalSpinEdit11"), "0,5");
  Run(2);
  EXPECT_EQ(Asked.size(), Boxes + 1);
  EXPECT_EQ(Asked.back().rfind("Настройки не записаны в контроллер!\rНедопустимое значение: «Высота", 0), 0u)
      << Asked.back();
  Type(Field("kDecimalSpinEdit21"), "300");
  Run(2);
  EXPECT_NE(C->Blocks, Before);
  EXPECT_EQ(LinesOf(Window->Memo1->Lines()).back(), "Выход с потока записи");
}

// A typed value outside the field's limits is marked as the other windows mark it: red, with
// the balloon naming the range (-0,30 in a 0,01..0,99 field is no deceleration).
TEST_F(MorvinWindowTest, ATypedValueOutOfRangeIsMarkedWithItsBalloon) {
  Window->Show();
  struct TCase {
    const char* Control;
    const char* Typed;
    bool Red;
    const char* Range;
  };
  const TCase Cases[] = {
      {"kDecimalSpinEdit11", "-0,3", true, "от 0,01 до 0,99"},
      {"kDecimalSpinEdit11", "0,3", false, nullptr},
      {"kDecimalSpinEdit21", "1000", true, "от 50 до 999"},
      {"kDecimalSpinEdit21", "999", false, nullptr},
      {"kDecimalSpinEdit13", "0,09", true, "от 0,1 до 1,0"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Control) + " " + C.Typed);
    Type(Field(C.Control), C.Typed);
    EXPECT_EQ(Field(C.Control)->Color(), C.Red ? ctlwin::FieldLightRed : ctlwin::FieldWhite);
    if (C.Red) {
      EXPECT_EQ(ctlwin::Balloons().LastShown().Text,
                std::string("*Введено не допустимое значение\rДопустимый диапазон ") + C.Range);
    }
  }
}

// The launch acceleration is held inside its 0,01..9,99 when the field is left, not at every
// key: a value that starts with a "0" can be typed.
TEST_F(MorvinWindowTest, TheLaunchAccelerationIsHeldInItsLimitsWhenTheFieldIsLeft) {
  Window->Show();
  const std::pair<const char*, const char*> Cases[] = {{"0,5", "0,50"}, {"0", "0,01"}, {"12", "9,99"}, {"2,5", "2,50"}};
  skin::TkDecimalSpinEdit* E = Field("kDecimalSpinEdit12");
  for (auto [Typed, Shown] : Cases) {
    SCOPED_TRACE(Typed);
    Type(E, Typed);
    EXPECT_EQ(E->Text(), Typed) << "the typing stays as typed";
    Field("kDecimalSpinEdit13")->SetFocus();
    Pump();
    EXPECT_EQ(E->Text(), Shown);
  }
}

// A read or a write that the controller's going cuts short says so after the lines of the
// blocks that went through, as the other settings windows do: a write cut at block 2 leaves the
// controller with the new block 1 and its old block 2.
TEST_F(MorvinWindowTest, AReadOrWriteCutByAnUnplugSaysSoAfterTheBlocksThatWentThrough) {
  struct TCase {
    const char* Name;
    int Op, CutAt;
    std::vector<std::string> Lines;
  };
  const TCase Cases[] = {
      {"write cut at block 2",
       2,
       2,
       {"Поток записи запущен", "Блок 1 успешно записан!", "Контроллер не отвечает!", "Ошибка записи настроек!"}},
      {"write cut at block 1", 2, 1, {"Поток записи запущен", "Контроллер не отвечает!", "Ошибка записи настроек!"}},
      {"read cut at block 2",
       1,
       2,
       {"Блок 1 успешно прочитан!", "Контроллер не отвечает! 2", "Ошибка чтения настроек!"}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    auto C = MorvinWith({});
    ASSERT_NO_FATAL_FAILURE(Plug(C));
    Field("kDecimalSpinEdit13")->SetValue(0.5);  // block 1
    Field("kDecimalSpinEdit21")->SetValue(345);  // block 2
    const auto Before = C->Blocks;
    auto Cut = [&Case](const uint8_t* Q) { return Q[4] == Case.Op && Q[5] == Case.CutAt; };
    C->OnRequest = [&, Cut](const uint8_t* Q) {
      if (Cut(Q)) Bench->Unplug(Device);
    };
    C->Ignore = Cut;  // the request the unplug cuts never arrives
    const size_t From = size_t(Window->Memo1->Lines()->Count());
    Run(Case.Op);
    Settle();
    std::vector<std::string> L = LinesOf(Window->Memo1->Lines());
    EXPECT_EQ(std::vector<std::string>(L.begin() + std::ptrdiff_t(From), L.end()), Case.Lines);
    EXPECT_EQ(C->Blocks[1] != Before.at(1), Case.Op == 2 && Case.CutAt == 2) << "block 1 written";
    EXPECT_EQ(C->Blocks[2], Before.at(2));
    C->OnRequest = nullptr;
    C->Ignore = nullptr;
  }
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

// Read from a controller, saved, opened again over other values and written: the controller
// gets back every byte it held, the hidden second acceleration threshold too. A file of the
// kind written before the threshold had its key leaves the threshold as the window holds it.
TEST_F(MorvinWindowTest, ASavedFileOpenedAndWrittenGivesTheControllerBackWhatItHeld) {
  auto C = MorvinWith({{"kDecimalSpinEdit1", 3.0},
                       {"kDecimalSpinEdit12", 1537.0 / 512 - 1},
                       {"kDecimalSpinEdit13", 0.37},
                       {"kDecimalSpinEdit5", 45},
                       {"kDecimalSpinEdit6", 0.7},
                       {"kDecimalSpinEdit21", 350},
                       {"kDecimalSpinEdit27", 7.5},
                       {"CheckBox6", 1},
                       {"ComboBox3", 2}});
  ASSERT_NO_FATAL_FAILURE(Plug(C));
  Run(1);
  const auto Held = C->Blocks;
  const std::string F = ScratchFile("morvin_round_trip.cfg");
  std::remove(F.c_str());
  NextFile = F;
  ASSERT_TRUE(Window->SaveFile());
  auto PutOtherValues = [&] {
    for (int B = 1; B <= 2; ++B) {
      const controller::TSettingsBlock* One[] = {&MorvinBlock(B)};
      Window->Fields.Apply(MorvinBlock(B), controller::DefaultSettings(One));
    }
    Window->Fields.ApplyOne("kDecimalSpinEdit1", 0.5);
  };
  PutOtherValues();
  ASSERT_TRUE(Window->LoadFile());
  Run(2);
  EXPECT_EQ(C->Blocks, Held);
  // Without the threshold's key the file leaves it alone (no 0.01 g from a missing key).
  std::string Text;
  {
    std::ifstream In(F, std::ios::binary);
    for (std::string Line; std::getline(In, Line);)
      if (Line.rfind("parVnShSAcc=", 0) != 0) Text += Line + "\n";
  }
  std::ofstream(F, std::ios::binary) << Text;
  PutOtherValues();
  ASSERT_TRUE(Window->LoadFile());
  EXPECT_EQ(double(Field("kDecimalSpinEdit1")->Value()), 0.5);
  EXPECT_EQ(double(Field("kDecimalSpinEdit5")->Value()), 45);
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

// A file whose keys name no protection key (99, -1), whose switch is neither on nor off and whose
// number lies out of its range: the load names each field in one box; the selectors and the
// switch keep what the window held (never "nothing selected"), the number shows refused. The
// write then sends nothing until the number is mended, and the controller gets real keys only.
TEST_F(MorvinWindowTest, AFileValueTheWindowCannotTakeIsNamedAtTheLoadAndNeverReachesTheController) {
  auto C = MorvinWith({});
  ASSERT_NO_FATAL_FAILURE(Plug(C));
  Window->Fields.Combo("ComboBox2")->SetItemIndex(1);
  Window->Fields.Combo("ComboBox1")->SetItemIndex(2);
  const std::string F = ScratchFile("morvin_bad_keys.cfg");
  std::ofstream(F, std::ios::binary) << "[RecordType]\r\nRecordType=12\r\n[ParamsKesh]\r\nparStage2Key=99\r\n"
                                        "parSpuskRazborKey=-1\r\nparSpuskTormozOn=2\r\nparApogAngel=500\r\n";
  NextFile = F;
  Asked.clear();
  ASSERT_TRUE(Window->LoadFile());
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(
      Asked[0],
      "Файл настроек содержит недопустимые значения:"
      "\r«Угол отклонения от вертикали» (Определение апогея и нештатного полета по углу): в файле 500, "
      "допустимый диапазон от 10 до 70"
      "\r«Защищенный ключ» (Запуск двигателя второй ступени): в файле 99, такого пункта нет; оставлено «Защ. ключ 2»"
      "\r«Разделение ракеты, ключ» (Пиротехника): в файле -1, такого пункта нет; оставлено «Защ. ключ 3»"
      "\r«Включить» (Пиротехника, тормозной парашют): в файле 2, допустимо 0 или 1; оставлено «включено»"
      "\rВыделенные поля не записываются в контроллер, пока их значения не исправлены.");
  EXPECT_EQ(Window->Fields.Combo("ComboBox2")->ItemIndex(), 1);
  EXPECT_EQ(Window->Fields.Combo("ComboBox1")->ItemIndex(), 2);
  EXPECT_TRUE(Window->Fields.Check("CheckBox4")->Checked());
  EXPECT_EQ(double(Field("kDecimalSpinEdit4")->Value()), 500);
  EXPECT_EQ(Field("kDecimalSpinEdit4")->Color(), ctlwin::FieldLightRed);
  const auto Before = C->Blocks;
  Run(2);
  EXPECT_EQ(C->Blocks, Before) << "the refused number stops the write";
  Type(Field("kDecimalSpinEdit4"), "40");
  Run(2);
  TSettingsValues Sent;
  controller::DecodeBlock(MorvinBlock(2), C->Blocks[2].data(), Sent);
  EXPECT_EQ(Sent["ComboBox2"], 1);
  EXPECT_EQ(Sent["ComboBox1"], 2);
  EXPECT_EQ(Sent["CheckBox4"], 1);
}

// A file whose every value is no whole number ("2000,5", "2000abc"), loaded from the menu: the
// window changes nothing (no key's default takes a value's place) and one box names every field
// with the file's text and what the field kept.
TEST_F(MorvinWindowTest, AFileValueThatIsNoWholeNumberIsNamedAtTheLoadAndChangesNothing) {
  Window->Show();
  Tick("CheckBox1", false);
  Window->Fields.Combo("ComboBox2")->SetItemIndex(1);
  const TSettingsValues Before = Window->Fields.ReadAll();
  const std::string F = ScratchFile("morvin_not_whole.cfg");
  std::string Text = "[RecordType]\r\nRecordType=12\r\n[ParamsKesh]\r\n";
  int Read = 0;
  for (const controller::TCfgKey& K : controller::MorvinCfgKeys()) {
    Text += std::string(K.Key) + (Read % 2 ? "=2000abc\r\n" : "=2000,5\r\n");
    Read += K.Read;
  }
  std::ofstream(F, std::ios::binary) << Text;
  NextFile = F;
  Asked.clear();
  Window->NLoadFile->OnClick(Window->NLoadFile);
  EXPECT_EQ(Window->Fields.ReadAll(), Before);
  ASSERT_EQ(Asked.size(), 1u);
  const std::string& Box = Asked[0];
  EXPECT_EQ(Box.rfind("Файл настроек содержит недопустимые значения:\r", 0), 0u) << Box;
  EXPECT_EQ(std::count(Box.begin(), Box.end(), '\r'), Read) << Box;
  for (const char* Line : {
           "\r«Ускорение» (Определение старта): в файле «2000,5», не целое число; оставлено 2\r",
           // the apogee imitation's switch, which the key's default would switch on
           "\r«Определение старта»: в файле «2000,5», допустимо 0 или 1; оставлено «выключено»\r",
           "\r«Защищенный ключ» (Запуск двигателя второй ступени): в файле «2000,5», не целое число; "
           "оставлено «Защ. ключ 2»\r"}) {
    EXPECT_NE(Box.find(Line), std::string::npos) << Line << "\nin\n" << Box;
  }
  EXPECT_EQ(Box.find("Выделенные поля"), std::string::npos) << "no field is shown refused";
}

// The mortar launch group and the second acceleration threshold are part of the window but
// never shown; the groups below close up where the threshold stood.
// The buttons beside the settings do what their labels say, on a plugged-in Morvin: read from it,
// write to it, close; "Настройки по умолчанию" puts back every value the window starts with. The
// window has no printout: its print button is greyed, as are the menu items with nothing to do.
TEST_F(MorvinWindowTest, TheButtonsBesideTheSettingsDoWhatTheirLabelsSay) {
  const TSettingsValues Start = Window->Fields.ReadAll();
  auto C = MorvinWith({{"kDecimalSpinEdit21", 345}, {"kDecimalSpinEdit13", 0.5}, {"ComboBox1", 2}, {"CheckBox1", 1}});
  ASSERT_NO_FATAL_FAILURE(Plug(C));
  auto Press = [&](skin::TkButton* B, const char* Caption) {
    ASSERT_EQ(B->Caption(), Caption);
    ASSERT_TRUE(B->Enabled());
    B->Click();
    PumpUntil([] { return !TForm12::Busy; });
  };
  ASSERT_NO_FATAL_FAILURE(Press(Window->Button2, "Прочитать настройки с контроллера"));
  EXPECT_EQ(double(Field("kDecimalSpinEdit21")->Value()), 345);
  EXPECT_EQ(double(Field("kDecimalSpinEdit13")->Value()), 0.5);
  EXPECT_EQ(Window->Fields.Combo("ComboBox1")->ItemIndex(), 2);
  EXPECT_TRUE(Window->Fields.Check("CheckBox1")->Checked());

  Type(Field("kDecimalSpinEdit21"), "456");
  ASSERT_NO_FATAL_FAILURE(Press(Window->Button1, "Записать настройки в контроллер"));
  TSettingsValues Written;
  controller::DecodeBlock(MorvinBlock(2), C->Blocks[2].data(), Written);
  EXPECT_EQ(Written["kDecimalSpinEdit21"], 456);

  ASSERT_NO_FATAL_FAILURE(Press(Window->Button4, "Настройки по умолчанию"));
  EXPECT_EQ(Window->Fields.ReadAll(), Start);
  EXPECT_FALSE(Window->Fields.Check("CheckBox1")->Checked());
  EXPECT_EQ(Field("kDecimalSpinEdit21")->Color(), ctlwin::FieldWhite);

  EXPECT_EQ(Window->Button3->Caption(), "Печать настроек");
  EXPECT_FALSE(Window->Button3->Enabled());
  for (TMenuItem* Idle : {Window->NSaveDefaults, Window->NPrint, Window->NHelp}) {
    EXPECT_FALSE(Idle->Enabled()) << Idle->Caption();
  }
  ASSERT_NO_FATAL_FAILURE(Press(Window->Button5, "Закрыть"));
  EXPECT_FALSE(Window->Visible());
}

// Leaving the program asks about the user's edits only: settings read from the Morvin, written to
// it, opened or saved in a file, or put back to the start values are none. The window keeps its
// settings while hidden, so it is asked closed as well (shown again for the question).
TEST_F(MorvinWindowTest, LeavingTheProgramAsksOnlyAfterTheUsersEdits) {
  const std::string File = ScratchFile("morvin_asked.cfg");
  controller::SaveSettingsFile(File, controller::RecordTypeMorvin, controller::MorvinCfgKeys(),
                               Window->Fields.ReadAll());
  std::shared_ptr<devsim::TSimController> C;
  auto Read = [&] { Run(1); };
  auto Write = [&] { Run(2); };
  auto Edit = [&] { Type(Field("kDecimalSpinEdit21"), "456"); };
  auto TickSwitch = [&] {
    Window->Fields.Check("CheckBox6")->SetChecked(!Window->Fields.Check("CheckBox6")->Checked());
  };
  auto Open = [&] {
    NextFile = File;
    Window->NLoadFile->OnClick(Window->NLoadFile);
  };
  auto Save = [&] {
    NextFile = ScratchFile("morvin_saved.cfg");
    Window->NSaveFile->OnClick(Window->NSaveFile);
  };
  auto Defaults = [&] { Window->Button4->Click(); };
  auto SilentBlock2 = [&] { C->Ignore = [](const uint8_t* R) { return R[5] == 2; }; };
  auto Close = [&] { Window->Button5->Click(); };
  struct TCase {
    const char* Name;
    std::vector<std::function<void()>> Steps;
    bool Asks;
  } Cases[] = {
      {"read", {Read}, false},
      {"value typed", {Read, Edit}, true},
      {"switch ticked", {Read, TickSwitch}, true},
      {"value typed, window closed", {Read, Edit, Close}, true},
      {"value typed, then read again", {Edit, Read}, false},
      {"value typed, then written", {Edit, Write}, false},
      {"value typed, then a write that fails", {Edit, SilentBlock2, Write}, true},
      {"value typed, then a file opened", {Edit, Open}, false},
      {"value typed, then saved", {Edit, Save}, false},
      {"value typed, then the start values", {Edit, Defaults}, false},
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.Name);
    C = MorvinWith({});
    ASSERT_NO_FATAL_FAILURE(Plug(C));
    for (auto& Step : K.Steps) Step();
    Asked.clear();
    Answer = IDCANCEL;
    EXPECT_EQ(ctlwin::MayLeaveProgram(), !K.Asks);
    EXPECT_EQ(Asked.size(), K.Asks ? 1u : 0u);
    if (K.Asks) {
      EXPECT_EQ(Asked[0], "Настройки были изменены.\rСохранить настройки в файл?");
      EXPECT_TRUE(Window->Visible());
      Answer = IDNO;
      EXPECT_TRUE(ctlwin::MayLeaveProgram());
    }
    Answer = IDYES;
    Bench->Unplug(Device);
    Settle();
  }
}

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
