// Controller settings files: frame, keys, factors, defaults and the refusal of other models.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "classlib/sysutils.h"
#include "controller/settings_files.h"

using namespace controller;
namespace fs = std::filesystem;

namespace {
class SettingsFilesTest : public ::testing::Test {
protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() /
          ("orvalin-cfg-" + std::to_string(getpid()) + "-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }
  std::string File(const char* Name) { return (Dir / Name).string(); }
  static std::string Text(const std::string& F) {
    std::ifstream In(F, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
  }
  static void Write(const std::string& F, const std::string& T) { std::ofstream(F, std::ios::binary) << T; }
  fs::path Dir;
};

TSettingsValues Defaults(const TSettingsBlock& (*Block)(int), int Count) {
  std::vector<const TSettingsBlock*> B;
  for (int i = 1; i <= Count; ++i) B.push_back(&Block(i));
  return DefaultSettings(B);
}

TEST_F(SettingsFilesTest, TarvoFileFrameFactorsAndRoundTrip) {
  TSettingsValues V = Defaults(TarvoBlock, 3);
  V["kDecimalSpinEdit9"] = 5.3;
  V[BeaconConditionControl] = 3;
  SaveTarvoSettingsFile(File("t.cfg"), V);
  std::string T = Text(File("t.cfg"));
  size_t R = T.find("[RecordType]"), Bc = T.find("[Beacon]"), P = T.find("[ParamsLumo]");
  ASSERT_NE(R, std::string::npos);
  EXPECT_LT(R, Bc);
  EXPECT_LT(Bc, P);
  EXPECT_NE(T.find("RecordType=14"), std::string::npos);
  EXPECT_NE(T.find("parShSAcc=2000"), std::string::npos);
  EXPECT_NE(T.find("parShSBaroAlt=53"), std::string::npos);
  EXPECT_NE(T.find("parBeaconLanding=1"), std::string::npos);
  EXPECT_NE(T.find("parBeaconApogee=0"), std::string::npos);
  TSettingsValues Back;
  ASSERT_TRUE(LoadTarvoSettingsFile(File("t.cfg"), Back));
  for (const auto& K : TarvoCfgKeys())
    EXPECT_NEAR(Back[K.Control], V[K.Control], 1e-9) << K.Key;
}

TEST_F(SettingsFilesTest, SelkaFileRoundTripAndFactors) {
  TSettingsValues V = Defaults(SelkaBlock, 2);
  SaveSelkaSettingsFile(File("s.cfg"), V);
  EXPECT_NE(Text(File("s.cfg")).find("parVnStAngel=30000"), std::string::npos);
  EXPECT_NE(Text(File("s.cfg")).find("RecordType=13"), std::string::npos);
  TSettingsValues Back;
  ASSERT_TRUE(LoadSelkaSettingsFile(File("s.cfg"), Back));
  for (const auto& K : SelkaCfgKeys())
    EXPECT_NEAR(Back[K.Control], V[K.Control], 1e-9) << K.Key;
  EXPECT_EQ(Back["kDecimalSpinEdit6"], 30);
}

TEST_F(SettingsFilesTest, MissingKeysReadAsTheirDefaults) {
  Write(File("t.cfg"), "[RecordType]\r\nRecordType=14\r\n[ParamsLumo]\r\nparShSAcc=\r\nparVnStAngel=304\r\n");
  TSettingsValues V;
  ASSERT_TRUE(LoadTarvoSettingsFile(File("t.cfg"), V));
  EXPECT_DOUBLE_EQ(V["kDecimalSpinEdit13"], 2.0);   // a key without a value
  EXPECT_DOUBLE_EQ(V["kDecimalSpinEdit9"], 0.5);    // missing altitude increase: 5 / 10
  EXPECT_DOUBLE_EQ(V["kDecimalSpinEdit10"], 0.3);   // inside its permitted range
  EXPECT_DOUBLE_EQ(V["kDecimalSpinEdit1"], 30);     // tilt read back in whole degrees
  EXPECT_EQ(V[BeaconConditionControl], 2);          // only "apogee" defaults to set
  Write(File("s.cfg"), "[RecordType]\r\nRecordType=13\r\n");
  TSettingsValues S;
  ASSERT_TRUE(LoadSelkaSettingsFile(File("s.cfg"), S));
  EXPECT_DOUBLE_EQ(S["kDecimalSpinEdit19"], 2.5);
  EXPECT_DOUBLE_EQ(S["kDecimalSpinEdit20"], 20);
}

// Every value a file sets is checked as the windows check an edit, key by key in every model's
// table: a value must be a whole number (else the window keeps what it held: the key's default
// in its place would change the setting without a word), a switch must be 1 or 0, a
// protection-key selector must name one of its items (both keep what the window held
// otherwise, never "nothing selected"), a number must lie in its field's range (it is read as
// it stands, for the window to show it refused). The bounds themselves pass, blanks around a
// number are no fault, and a file without a key refuses nothing: a missing key's default is
// valid.
TEST_F(SettingsFilesTest, EveryModelsFileValuesAreCheckedAsTheirFieldsCheckAnEdit) {
  struct TModel {
    const char* Name;
    int32_t RecordType;
    std::span<const TCfgKey> Keys;
    std::span<const TSettingsBlock* const> Fields;
  };
  const TModel Models[] = {
      {"Tarvo", RecordTypeTarvo, TarvoCfgKeys(), TarvoRangeBlocks()},
      {"Selka", RecordTypeSelka, SelkaCfgKeys(), SelkaRangeBlocks()},
      {"Morvin", RecordTypeMorvin, MorvinCfgKeys(), MorvinRangeBlocks()},
      {"first stage", RecordTypeTarvo, FirstStageCfgKeys(), FirstStageRangeBlocks()},
  };
  constexpr double Held = 1234.5;  // what the window holds before the file
  for (const TModel& M : Models) {
    SCOPED_TRACE(M.Name);
    // Marked UTF-8, so that the first stage's key with its Cyrillic letter reads as written here.
    const std::string Header = "\xEF\xBB\xBF[RecordType]\r\nRecordType=" + std::to_string(M.RecordType) + "\r\n";
    Write(File("empty.cfg"), Header);
    std::vector<TCfgRefusal> Refused;
    TSettingsValues V;
    ASSERT_TRUE(LoadSettingsFile(File("empty.cfg"), M.RecordType, M.Keys, V, M.Fields, &Refused));
    EXPECT_TRUE(Refused.empty()) << Refused.size() << " defaults refused, the first " << Refused[0].Key->Key;
    for (const TCfgKey& K : M.Keys) {
      if (!K.Read) continue;
      SCOPED_TRACE(K.Key);
      const TSettingsField* F = nullptr;
      for (const TSettingsBlock* B : M.Fields)
        for (const TSettingsField& Each : B->Fields)
          if (std::string(Each.Control) == K.Control) F = &Each;
      const bool Switch = K.Factor == 0;
      ASSERT_TRUE(Switch || F) << "a number no field checks";
      const bool Selector = F && F->Coding == TFieldCoding::K;
      // Stored values the field refuses and the bounds it takes.
      std::vector<int32_t> Bad, Good;
      if (Switch) {
        Bad = {2, -1};
        Good = {0, 1};
      } else if (Selector) {
        Bad = {-1, int32_t(F->Max) + 1, 99};
        Good = {int32_t(F->Min), int32_t(F->Max)};
      } else {
        Bad = {int32_t(std::lround((F->Max + 1) * K.Factor)), int32_t(std::lround((F->Min - 1) * K.Factor))};
        Good = {int32_t(std::ceil(F->Min * K.Factor - 1e-9)), int32_t(std::floor(F->Max * K.Factor + 1e-9))};
      }
      // The beacon's other switches off, so that no default sets the choice.
      std::string Others;
      if (K.BeaconChoice >= 0)
        for (const TCfgKey& O : M.Keys)
          if (O.BeaconChoice >= 0 && &O != &K) Others += std::string(O.Key) + "=0\r\n";
      auto Load = [&](const std::string& Stored) {
        Write(File("k.cfg"), Header + "[" + K.Section + "]\r\n" + Others + K.Key + "=" + Stored + "\r\n");
        Refused.clear();
        V.clear();
        V[K.Control] = Held;
        EXPECT_TRUE(LoadSettingsFile(File("k.cfg"), M.RecordType, M.Keys, V, M.Fields, &Refused));
      };
      // One of these forms for each key, in turn.
      const std::string G = std::to_string(Good[0]);
      const std::string NotWholeForms[] = {G + ",5", G + "abc", G + ".5", G + " 5", "99999999999", "-", "один"};
      {
        const std::string& NotWhole = NotWholeForms[size_t(&K - M.Keys.data()) % std::size(NotWholeForms)];
        SCOPED_TRACE(NotWhole);
        Load(NotWhole);
        ASSERT_EQ(Refused.size(), 1u);
        EXPECT_EQ(Refused[0].Key, &K);
        EXPECT_EQ(Refused[0].Text, NotWhole);
        EXPECT_TRUE(Refused[0].Kept);
        EXPECT_EQ(V[K.Control], Held) << "the window's value is kept";
      }
      Load(" " + G + "\t");
      EXPECT_TRUE(Refused.empty());
      if (K.BeaconChoice < 0) {
        EXPECT_NE(V[K.Control], Held);
      }
      for (int32_t Stored : Bad) {
        SCOPED_TRACE(Stored);
        Load(std::to_string(Stored));
        ASSERT_EQ(Refused.size(), 1u);
        EXPECT_EQ(Refused[0].Key, &K);
        EXPECT_EQ(Refused[0].Stored, Stored);
        EXPECT_EQ(Refused[0].Kept, Switch || Selector);
        if (Switch || Selector) {
          EXPECT_EQ(V[K.Control], Held) << "the window's value is kept";
        } else {
          EXPECT_NE(V[K.Control], Held) << "a number is read as it stands";
        }
      }
      for (int32_t Stored : Good) {
        SCOPED_TRACE(Stored);
        Load(std::to_string(Stored));
        EXPECT_TRUE(Refused.empty());
        if (K.BeaconChoice < 0) {
          EXPECT_NE(V[K.Control], Held);
        }
      }
    }
  }
}

// A value too large for the file's whole numbers is written at the limit, not wrapped round to
// the other sign.
TEST_F(SettingsFilesTest, ValuesTooLargeForTheFileAreWrittenAtTheLimit) {
  SaveTarvoSettingsFile(File("big.cfg"), {{"kDecimalSpinEdit13", 1e12}, {"kDecimalSpinEdit9", -1e12}});
  EXPECT_NE(Text(File("big.cfg")).find("parShSAcc=2147483647"), std::string::npos);
  EXPECT_NE(Text(File("big.cfg")).find("parShSBaroAlt=-2147483648"), std::string::npos);
}

TEST_F(SettingsFilesTest, BeaconSwitchesLastSetWinsNoneKeepsTheChoice) {
  Write(File("a.cfg"), "[RecordType]\r\nRecordType=14\r\n[Beacon]\r\nparBeaconOff=1\r\nparBeaconStart=1\r\n"
                       "parBeaconApogee=0\r\nparBeaconLanding=0\r\n");
  TSettingsValues V;
  ASSERT_TRUE(LoadTarvoSettingsFile(File("a.cfg"), V));
  EXPECT_EQ(V[BeaconConditionControl], 1);
  Write(File("b.cfg"), "[RecordType]\r\nRecordType=14\r\n[Beacon]\r\nparBeaconOff=0\r\nparBeaconStart=0\r\n"
                       "parBeaconApogee=0\r\nparBeaconLanding=0\r\n");
  V[BeaconConditionControl] = 3;
  ASSERT_TRUE(LoadTarvoSettingsFile(File("b.cfg"), V));
  EXPECT_EQ(V[BeaconConditionControl], 3);
}

TEST_F(SettingsFilesTest, OtherModelsAreRefusedFirstStageIsATarvoFile) {
  SaveSelkaSettingsFile(File("s.cfg"), {});
  TSettingsValues V{{"kDecimalSpinEdit13", 7}};
  EXPECT_FALSE(LoadTarvoSettingsFile(File("s.cfg"), V));
  EXPECT_EQ(V, (TSettingsValues{{"kDecimalSpinEdit13", 7}}));
  Write(File("none.cfg"), "[ParamsLumo]\r\nparShSAcc=3000\r\n");
  EXPECT_FALSE(LoadSelkaSettingsFile(File("none.cfg"), V));
  Write(File("first.cfg"), "[RecordType]\r\nRecordType=14\r\n[ParamsLumo]\r\nparShSAcc=3000\r\nparOnlyFirst=5\r\n");
  ASSERT_TRUE(LoadTarvoSettingsFile(File("first.cfg"), V));
  EXPECT_DOUBLE_EQ(V["kDecimalSpinEdit13"], 3.0);
}

// A save over another model's file keeps the keys it does not write itself, and replaces
// the file in one step: a second name for the old file still shows the old text whole.
TEST_F(SettingsFilesTest, SavingOverAnotherFileKeepsItsForeignKeysAndReplacesItWhole) {
  TSettingsValues Selka = Defaults(SelkaBlock, 2);
  Selka["kDecimalSpinEdit17"] = 4.5;  // the emergency main parachute delay, a Selka-only key
  SaveSelkaSettingsFile(File("x.cfg"), Selka);
  const std::string Old = Text(File("x.cfg"));
  fs::create_hard_link(File("x.cfg"), File("old.cfg"));
  TSettingsValues Tarvo = Defaults(TarvoBlock, 3);
  Tarvo["kDecimalSpinEdit13"] = 3.25;
  SaveTarvoSettingsFile(File("x.cfg"), Tarvo);
  std::string T = Text(File("x.cfg"));
  EXPECT_NE(T.find("RecordType=14"), std::string::npos);
  EXPECT_EQ(T.find("RecordType=13"), std::string::npos);
  EXPECT_NE(T.find("parVnStTimeoutMainPar=4500"), std::string::npos);
  EXPECT_NE(T.find("parSpuskVtorOnOff="), std::string::npos);
  EXPECT_NE(T.find("parShSAcc=3250"), std::string::npos);
  EXPECT_NE(T.find("[Beacon]"), std::string::npos);
  EXPECT_EQ(ReadRecordType(File("x.cfg")), RecordTypeTarvo);
  TSettingsValues Back;
  ASSERT_TRUE(LoadTarvoSettingsFile(File("x.cfg"), Back));
  EXPECT_DOUBLE_EQ(Back["kDecimalSpinEdit13"], 3.25);
  EXPECT_EQ(Text(File("old.cfg")), Old) << "the old file was rewritten in place";
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 2) << "a temporary file stayed";
}

TEST_F(SettingsFilesTest, UnwritableFileRaisesTheIniError) {
  EXPECT_THROW(SaveTarvoSettingsFile((Dir / "missing" / "t.cfg").string(), {}), EIniFileException);
}

}  // namespace
