// Both printouts filled from generated settings records, printed to PDF through the printer
// layer and read back: every value beside its caption with its unit after it, every mark shown
// exactly when its setting is on, and the rows that do not apply greyed on the prepared page.
#include <algorithm>
#include <map>

#include "printout_fixture.h"

namespace printout_test {
namespace {

// A value row as the printout shows it: caption, value object, the control it shows, unit.
struct TRow {
  // Matched as the tail of the words left of the value, so text from another column on the same
  // line does no harm. Captions repeat within a table, so a row is identified by its value object
  // instead.
  const char* Caption;
  // Name of the report object, used both to find its place in the template and to label a failing
  // row.
  const char* Value;
  // Key into the display's Texts, from which the expected text is taken, so no expected number is
  // written in these tables.
  const char* Source;
  const char* Unit;  // "" when the row has none
};

// Control names belong to one window: kDecimalSpinEdit12 feeds Memo35 here but parOsAcc in
// kSelkaRows, so a row can't be copied between the tables without checking its source.
const TRow kTarvoRows[] = {
    {"Время тестирования*:", "Memo35", "kDecimalSpinEdit12", "мин"},
    {"Время работы в активном режиме:", "Memo50", "kDecimalSpinEdit3", "мин"},
    {"Количество пакетов в секунду:", "Memo63", "kDecimalSpinEdit4", ""},
    {"Время работы в режиме энергосбережения*:", "Memo76", "kDecimalSpinEdit6", "мин"},
    {"Количество пакетов в секунду:", "Memo85", "kDecimalSpinEdit5", ""},
    {"Ускорение:", "parOsAcc", "kDecimalSpinEdit13", "g"},
    {"Время ускорения:", "parOsTimeFix", "kDecimalSpinEdit14", "сек"},
    {"Таймер имитации оконч. работы двигателя*:", "parOsImitMotor", "kDecimalSpinEdit19", "сек"},
    {"Таймер имитации апогея*:", "parOsImitApog", "kDecimalSpinEdit18", "сек"},
    {"Таймер имитации конца спуска ракеты*:", "parOsLand", "kDecimalSpinEdit22", "сек"},
    {"Перепад высоты:", "parOsBarAlt", "kDecimalSpinEdit9", "м"},
    {"Постоянная времени фильтра:", "parOsBarFlt", "kDecimalSpinEdit10", "сек"},
    {"Таймер имитации окончания работы двигателя*:", "parOsBarImitEng", "kDecimalSpinEdit11", "сек"},
    {"Допустимый угол отклонения от вертикали:", "parVsAngel", "kDecimalSpinEdit1", "град"},
    {"Время фиксации:", "parVsTimeFix", "kDecimalSpinEdit16", "сек"},
    {"Задержка отключения аварийной системы:", "Memo43", "kDecimalSpinEdit15", "сек"},
    {"Задержка выброса тормозного парашюта:", "parVsTormPar", "kDecimalSpinEdit23", "сек"},
    {"Ускорение торможения:", "parEoAcc", "kDecimalSpinEdit24", "g"},
    {"Время фиксации:", "parEoTimeFix", "kDecimalSpinEdit25", "сек"},
    {"Время блокировки барометра*:", "parEoBlockBaro", "kDecimalSpinEdit28", "сек"},
    {"Уменьшение высоты от максимальной, не менее:", "parOaDeltaAlt", "kDecimalSpinEdit8", "м"},
    {"Постоянная времени фильтра:", "parOaFlt", "kDecimalSpinEdit7", "сек"},
    {"Задержка выброса тормозного парашюта:", "parTpTimeout", "kDecimalSpinEdit2", "сек"},
    {"Время работы воспламенителя:", "parVvTime", "kDecimalSpinEdit20", "сек"},
    {"Допустимый разброс по высоте:", "parLndDeltaAlt", "kDecimalSpinEdit27", "м"},
    {"Постоянная времени фильтра:", "parLndFlt", "kDecimalSpinEdit33", "сек"},
    {"Время определения приземления:", "parLndTimeFix", "kDecimalSpinEdit26", "сек"},
};

const TRow kSelkaRows[] = {
    {"Ускорение:", "parOsAcc", "kDecimalSpinEdit12", "g"},
    {"Время ускорения:", "parOsTimeFix", "kDecimalSpinEdit13", "сек"},
    {"Таймер имитации оконч. работы двигателя*:", "parOsImitMotor", "kDecimalSpinEdit5", "сек"},
    {"Таймер имитации апогея*:", "parOsImitApog", "kDecimalSpinEdit14", "сек"},
    {"Таймер имитации конца спуска ракеты*:", "parOsLand", "kDecimalSpinEdit22", "сек"},
    {"Перепад высоты:", "parOsBarAlt", "kDecimalSpinEdit1", "м"},
    {"Постоянная времени фильтра:", "parOsBarFlt", "kDecimalSpinEdit2", "сек"},
    {"Таймер имитации окончания работы двигателя*:", "parOsBarImitEng", "kDecimalSpinEdit4", "сек"},
    {"Допустимый угол отклонения от вертикали:", "parVsAngel", "kDecimalSpinEdit6", "град"},
    {"Время фиксации:", "parVsTimeFix", "kDecimalSpinEdit10", "сек"},
    {"Задержка отключения аварийной системы:", "Memo10", "kDecimalSpinEdit23", "сек"},
    {"Задержка выброса тормозного парашюта:", "parVsTormPar", "kDecimalSpinEdit16", "сек"},
    {"Задержка выброса основного парашюта:", "parVsMainPar", "kDecimalSpinEdit17", "сек"},
    {"Ускорение торможения:", "parEoAcc", "kDecimalSpinEdit11", "g"},
    {"Время фиксации:", "parEoTimeFix", "kDecimalSpinEdit3", "сек"},
    {"Время блокировки барометра*:", "parEoBlockBaro", "kDecimalSpinEdit9", "сек"},
    {"Уменьшение высоты от максимальной, не менее:", "parOaDeltaAlt", "kDecimalSpinEdit8", "м"},
    {"Постоянная времени фильтра:", "parOaFlt", "kDecimalSpinEdit7", "сек"},
    {"Время работы воспламенителя:", "parVvTime", "kDecimalSpinEdit15", "сек"},
    {"Задержка выброса тормозного парашюта:", "parTpTimeout", "kDecimalSpinEdit18", "сек"},
    {"Таймаут блокировки барометра*:", "ParMpBlockBaro", "kDecimalSpinEdit19", "сек"},
    {"Постоянная времени фильтра барометра:", "ParMpFltBaro", "kDecimalSpinEdit31", "сек"},
    {"Высота выброса основного парашюта:", "ParMpParAlt", "kDecimalSpinEdit21", "м"},
    {"Выброс парашюта по времени*:", "ParMpParTime", "kDecimalSpinEdit20", "сек"},
    {"Допустимый разброс по высоте:", "parLndDeltaAlt", "kDecimalSpinEdit27", "м"},
    {"Постоянная времени фильтра:", "parLndFlt", "kDecimalSpinEdit33", "сек"},
    {"Время определения приземления:", "parLndTimeFix", "kDecimalSpinEdit26", "сек"},
};

// Pairs a shape on the printout with the check box or radio button that decides whether it is
// shown.
struct TMark {
  const char* Shape;
  const char* Source;
};
// The first four entries are radio buttons, of which one at a time is on; the mark test sets them
// apart from the check boxes that follow.
const TMark kTarvoMarks[] = {{"Shape35", "kRadioButton4"}, {"Shape37", "kRadioButton1"}, {"Shape39", "kRadioButton2"},
                                 {"Shape41", "kRadioButton3"}, {"Shape20", "kCheckBox7"},    {"Shape22", "kCheckBox6"},
                                 {"Shape24", "kCheckBox5"},    {"Shape26", "kCheckBox14"},   {"Shape28", "CheckBox2"}};
const TMark kSelkaMarks[] = {{"Shape20", "kCheckBox6"}, {"Shape22", "kCheckBox1"}, {"Shape24", "kCheckBox5"},
                                 {"Shape26", "kCheckBox14"}, {"Shape28", "kCheckBox3"}, {"Shape30", "kCheckBox2"}};

// Everything the shared tests need to run one printout: Record makes the settings, Display turns
// them into texts and ticks, and Fill puts those into the report loaded for Window.
struct TModel {
  const char* Window;
  TSettingsDisplay (*Display)(const TSettingsValues&);
  void (*Fill)(TrptReport&, const TSettingsDisplay&, const controller::TTextWidth&);
  TSettingsValues (*Record)();
  std::vector<TRow> Rows;
  std::vector<TMark> Marks;
  const char* EmptyField;  // a value control left empty
};

// The empty field here belongs to parLndTimeFix, a row with a unit, so the test can check that the
// unit is still printed without a value.
const TModel kTarvo{"TForm24",
                    controller::TarvoSettingsDisplay,
                    controller::FillTarvoSettingsReport,
                    TarvoRecord,
                    {std::begin(kTarvoRows), std::end(kTarvoRows)},
                    {std::begin(kTarvoMarks), std::end(kTarvoMarks)},
                    "kDecimalSpinEdit26"};
// The empty field feeds parLndDeltaAlt, which also has a unit.
const TModel kSelka{"TForm15",
                    controller::SelkaSettingsDisplay,
                    controller::FillSelkaSettingsReport,
                    SelkaRecord,
                    {std::begin(kSelkaRows), std::end(kSelkaRows)},
                    {std::begin(kSelkaMarks), std::end(kSelkaMarks)},
                    "kDecimalSpinEdit27"};

// Template positions are in pixels at 96 to the inch and pdftotext gives points at 72, so 200
// pixels become 150 points.
constexpr double kPt = 72.0 / 96;  // points per report pixel

// The parameter is a pointer to one of the constant models above, so each test body runs once per
// printout.
class PrintoutPdfTest : public PrintoutTest, public ::testing::WithParamInterface<const TModel*> {};

// Works by position: for each row it gathers the printed words at the height of the value object,
// then splits them into caption, value and unit by their horizontal place.
TEST_P(PrintoutPdfTest, EveryValueStandsAfterItsCaptionWithItsUnitBehindIt) {
  const TModel& M = *GetParam();
  TSettingsDisplay D = M.Display(M.Record());
  // One field left empty, printed as the window shows it: nothing, with the unit still in place.
  D.Texts.erase(M.EmptyField);
  // The text measure passed to Fill is a default one, so no window or label takes part in placing
  // the units here.
  auto R = Load(M.Window);
  M.Fill(*R, D, {});
  std::map<std::string, TRect> Where;
  // Places are read from the report's own objects after the fill, since OnPaper looks names up in
  // the report and not in the prepared pages.
  for (const TRow& Row : M.Rows) Where[Row.Value] = OnPaper(*R, Row.Value);
  Prepared(*R);
  PrintPdf(*R);
  const std::vector<TWord> All = Words();
  // Stops here if pdftotext gave no words, instead of failing once for each row.
  ASSERT_FALSE(All.empty());

  for (const TRow& Row : M.Rows) {
    SCOPED_TRACE(Row.Value);
    const std::string Text = D.Text(Row.Source);
    const TRect Box = Where[Row.Value];
    // The middle of the object in points: a box from 200 to 220 pixels gives 210 * 0.75 = 157.5.
    const double Mid = (Box.Top + Box.Bottom) / 2.0 * kPt;
    // The words on the row's line, left to right.
    std::vector<TWord> Line;
    // Words whose middle is less than 3 points (4 pixels) away count as the same line, which
    // allows for text not sitting exactly in the centre of its box.
    for (const TWord& W : All)
      if (std::abs(W.Mid() - Mid) < 3) Line.push_back(W);
    // The searches below take the first match, and the caption is joined in this order, so both
    // need the words sorted by their left edge.
    std::sort(Line.begin(), Line.end(), [](const TWord& A, const TWord& B) { return A.X0 < B.X0; });
    // The value where its object starts (after the 2-pixel inset); the caption ends before it.
    const double ValueX = (Box.Left + 2) * kPt;
    // With the object at 300 pixels, ValueX is 302 * 0.75 = 226.5, and a word starting between 225
    // and 228 is taken as the value.
    auto Value = std::find_if(Line.begin(), Line.end(), [&](const TWord& W) { return std::abs(W.X0 - ValueX) < 1.5; });
    // For an empty value this stays at the start of the object, so the distance to the unit is
    // then measured from there.
    double ValueEnd = ValueX;
    if (Text.empty()) {
      // Without a value, the unit may itself have moved close enough to be found at this place;
      // any other word here is an error.
      ASSERT_TRUE(Value == Line.end() || Value->Text == Row.Unit) << "an empty field prints nothing";
    } else {
      // Must end the test on failure, because Value is dereferenced next.
      ASSERT_NE(Value, Line.end()) << "no value at the value object's place";
      EXPECT_EQ(Value->Text, Text);
      ValueEnd = Value->X1;
    }
    std::string Caption;
    const TWord* Last = nullptr;
    // The comma operator keeps both assignments under the if; as the words are sorted, Last ends
    // as the caption word nearest to the value.
    for (const TWord& W : Line)
      if (W.X1 <= ValueX) Caption += (Caption.empty() ? "" : " ") + W.Text, Last = &W;
    ASSERT_NE(Last, nullptr);
    // The size is checked first: with a line shorter than the caption the subtraction would wrap
    // around and compare would throw. Both lengths are in bytes, so Cyrillic text compares
    // correctly.
    EXPECT_TRUE(Caption.size() >= strlen(Row.Caption) &&
                Caption.compare(Caption.size() - strlen(Row.Caption), std::string::npos, Row.Caption) == 0)
        << Caption;
    // 6 points are 8 pixels on the report.
    EXPECT_LT(ValueX - Last->X1, 6) << "the caption ends at the value";
    // The first word starting clearly after the value; the half point keeps a word that begins
    // right at ValueEnd from being taken for the unit.
    auto Unit = std::find_if(Line.begin(), Line.end(), [&](const TWord& W) { return W.X0 > ValueEnd + 0.5; });
    if (*Row.Unit) {
      ASSERT_NE(Unit, Line.end());
      EXPECT_EQ(Unit->Text, Row.Unit);
      // Four pixels between the value's text and the unit's: never touching, never far.
      EXPECT_GT(Unit->X0 - ValueEnd, 1.5);
      // The intended 4 pixels are 3 points, so 1.5 to 6.5 leaves room for differences in how text
      // is measured.
      EXPECT_LT(Unit->X0 - ValueEnd, 6.5);
    } else if (Unit != Line.end()) {
      // 20 points are about 27 pixels, far more than the gap allowed before a unit, so a stray
      // unit after a count fails here.
      EXPECT_GT(Unit->X0 - ValueEnd, 20) << "nothing follows a bare count but the next column";
    }
  }
}

// Judges the marks from the rendered picture and not from object properties, so a shape set
// visible but not drawn would still fail.
TEST_P(PrintoutPdfTest, EachMarkShowsExactlyWhenItsSettingIsOn) {
  const TModel& M = *GetParam();
  // Two fills with opposite switches: the second must not keep anything of the first.
  for (int Pass = 0; Pass < 2; ++Pass) {
    SCOPED_TRACE(Pass);
    TSettingsDisplay D = M.Display(M.Record());
    std::map<std::string, bool> On;
    int I = 0;
    // Every other mark is on, and the second pass swaps them: for Selka, Shape20, Shape24 and
    // Shape28 show in pass 0, and Shape22, Shape26 and Shape30 in pass 1.
    for (const TMark& Mark : M.Marks) On[Mark.Source] = (I++ + Pass) % 2 == 0;
    // Exactly one activation condition of the beacon is selected.
    if (M.Window == std::string("TForm24")) {
      for (const char* B : {"kRadioButton4", "kRadioButton1", "kRadioButton2", "kRadioButton3"}) On[B] = false;
      // Overrides the alternation for the radio buttons: pass 0 shows Shape39 and pass 1 shows
      // Shape41, while Shape35 and Shape37 stay hidden in both.
      On[Pass == 0 ? "kRadioButton2" : "kRadioButton3"] = true;
    }
    // Written over whatever ticks Display derived from the record, so each mark's state comes from
    // On alone.
    for (auto& [Control, State] : On) D.Checks[Control] = State;
    auto R = Load(M.Window);
    M.Fill(*R, D, {});
    std::map<std::string, TRect> Where;
    for (const TMark& Mark : M.Marks) Where[Mark.Shape] = OnPaper(*R, Mark.Shape);
    Prepared(*R);
    PrintPdf(*R);
    // The picture is rendered at 96 dpi, so report pixels index it directly and kPt is not needed.
    const TGrey G = Picture();
    // Picture gives a zero width when the rendered file is not the 8-bit grey format it reads.
    ASSERT_GT(G.W, 0);
    for (const TMark& Mark : M.Marks) {
      const TRect B = Where[Mark.Shape];
      const int Centre = G.At((B.Left + B.Right) / 2.0, (B.Top + B.Bottom) / 2.0);
      // The outer box around it is always drawn.
      const double EdgeX = B.Left - (B.Right - B.Left) / 2.0;
      int Edge = 255;
      // Takes the darkest of five samples across the expected edge, so a thin line may lie up to 2
      // pixels off.
      for (double X = EdgeX - 2; X <= EdgeX + 2; X += 1) Edge = std::min(Edge, G.At(X, (B.Top + B.Bottom) / 2.0));
      EXPECT_LT(Edge, 128) << Mark.Shape << ": the box of the mark";
      // A grey level from 80 to 200 fails either way, so a half-drawn mark can't pass as shown or
      // as hidden.
      if (On[Mark.Source])
        EXPECT_LT(Centre, 80) << Mark.Shape << " should be shown";
      else
        EXPECT_GT(Centre, 200) << Mark.Shape << " should be hidden";
    }
  }
}

// The window name becomes the last part of the test name, which must hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Models, PrintoutPdfTest, ::testing::Values(&kTarvo, &kSelka),
                         [](const auto& Info) { return std::string(Info.param->Window); });

// ---- greying

// The texts of a value row: caption, value and unit.
std::vector<std::string> RowTexts(const std::string& Value, const std::string& Unit = "") {
  // Relies on the template naming a caption object after its value with Cap added, as in
  // parVsAngelCap for parVsAngel.
  std::vector<std::string> T{Value + "Cap", Value};
  if (!Unit.empty()) T.push_back(Unit);
  return T;
}

// One step of a greying run: the switches to set over the record, and the groups of objects
// expected to turn grey.
struct TGreyCase {
  const char* Name;
  std::map<std::string, bool> Switches;
  std::vector<std::vector<std::string>> Grey;  // every other text object prints black
};

class PrintoutGreyTest : public PrintoutTest {
protected:
  // Fills the same report case after case (so nothing may remain of the case before) and checks
  // the colour of every text object of the prepared page.
  void Check(const TModel& M, const std::vector<TGreyCase>& Cases) {
    // Loaded once, outside the loop, so a colour left by one case shows up as an error in the
    // next.
    auto R = Load(M.Window);
    for (const TGreyCase& C : Cases) {
      SCOPED_TRACE(C.Name);
      // The display is made anew for each case, so only the report itself can carry anything over.
      TSettingsDisplay D = M.Display(M.Record());
      for (const auto& [Control, On] : C.Switches) D.Checks[Control] = On;
      M.Fill(*R, D, {});
      std::set<std::string> Grey;
      // Groups are merged into a set, so an object listed under two reasons is expected once.
      for (const auto& Texts : C.Grey) Grey.insert(Texts.begin(), Texts.end());
      TrptReportPage* Page = Prepared(*R);
      ASSERT_NE(Page, nullptr);
      std::set<std::string> Seen;
      for (TrptComponent* O : Page->AllObjects()) {
        // Only text objects carry the greying; shapes and other components are skipped.
        auto* Memo = dynamic_cast<TrptCustomMemoView*>(O);
        if (!Memo) continue;
        // This comparison is case-sensitive, unlike FindObject, so names in the cases must be
        // spelled exactly as in the template.
        const bool IsGrey = Grey.count(Memo->Name()) > 0;
        if (IsGrey) Seen.insert(Memo->Name());
        EXPECT_EQ(Memo->Font()->Color(), IsGrey ? clScrollBar : clBlack) << Memo->Name();
      }
      // Without this, a name that matches no object on the page would never be compared and its
      // case would still pass.
      EXPECT_EQ(Seen, Grey) << "greyed objects missing from the page";
    }
  }
};

// The order of the cases matters: grey cases are followed by ones where the same rows must be
// black again.
TEST_F(PrintoutGreyTest, TarvoRowsAreGreyedWhileTheirSettingIsOff) {
  // Memo63 and Memo85 are packet counts without a unit object; the two notes grey together with
  // these rows.
  const std::vector<std::string> Search[] = {
      RowTexts("Memo35", "Memo38"), RowTexts("Memo50", "Memo53"), RowTexts("Memo63"), RowTexts("Memo76", "Memo79"),
      RowTexts("Memo85"),           {"noteTest", "noteMode"}};
  const std::vector<std::string> Baro[] = {RowTexts("parOsBarAlt", "Memo24"), RowTexts("parOsBarFlt", "Memo27"),
                                           RowTexts("parOsBarImitEng", "Memo30"), {"noteBaroStart"}};
  const std::vector<std::string> Emergency[] = {RowTexts("parVsAngel", "Memo36"), RowTexts("parVsTimeFix", "Memo39"),
                                                RowTexts("Memo43", "Memo45"), RowTexts("parVsTormPar", "Memo42")};
  // CheckBox2 is off even here, and the case that uses this map unchanged expects nothing grey:
  // that switch has a mark but no rows of its own.
  const std::map<std::string, bool> AllOn = {{"kRadioButton2", true}, {"kRadioButton4", false}, {"kCheckBox7", true},
                                             {"kCheckBox6", true},    {"kCheckBox5", true},     {"kCheckBox14", true},
                                             {"CheckBox2", false}};
  std::vector<TGreyCase> Cases;
  Cases.push_back({"beacon off", AllOn, {std::begin(Search), std::end(Search)}});
  Cases.back().Switches["kRadioButton2"] = false;
  Cases.back().Switches["kRadioButton4"] = true;
  Cases.push_back({"everything on", AllOn, {}});
  // The beacon stays on in this case, so the Search rows must remain black while the rows of the
  // four boxes grey.
  TGreyCase Off{"switches off", AllOn, {RowTexts("parOsImitMotor", "Memo14"), RowTexts("parOsImitApog", "Memo17")}};
  for (const char* Box : {"kCheckBox7", "kCheckBox6", "kCheckBox5", "kCheckBox14"}) Off.Switches[Box] = false;
  Off.Grey.insert(Off.Grey.end(), std::begin(Baro), std::end(Baro));
  Off.Grey.insert(Off.Grey.end(), std::begin(Emergency), std::end(Emergency));
  Cases.push_back(Off);
  // Turns off kCheckBox7 alone, which ties it to the engine timer row: the apogee timer, grey in
  // the case before, must be black again.
  TGreyCase OnlyApogee{"engine timer off", AllOn, {RowTexts("parOsImitMotor", "Memo14")}};
  OnlyApogee.Switches["kCheckBox7"] = false;
  Cases.push_back(OnlyApogee);
  Check(kTarvo, Cases);
}

// Checks rows that depend on two switches: an emergency delay is black only while both the
// emergency system and its own parachute are on.
TEST_F(PrintoutGreyTest, SelkaDelayRowsFollowTheEmergencySystemAndTheirOwnParachute) {
  const std::vector<std::string> EmOthers[] = {RowTexts("parVsAngel", "Memo36"), RowTexts("parVsTimeFix", "Memo39"),
                                               RowTexts("Memo10", "Memo13")};
  // Kept apart from EmOthers because each of these two also greys when its own parachute is off.
  const auto EmDrogue = RowTexts("parVsTormPar", "Memo42"), EmMain = RowTexts("parVsMainPar", "Memo45");
  // Lock is separate from MainRest because it greys when either parachute is off.
  const auto Drogue = RowTexts("parTpTimeout", "Memo73"), Lock = RowTexts("ParMpBlockBaro", "Memo77");
  const std::vector<std::string> MainRest[] = {RowTexts("ParMpFltBaro", "Memo80"), RowTexts("ParMpParAlt", "Memo83"),
                                               RowTexts("ParMpParTime", "Memo86"), {"noteMain"}};
  const std::map<std::string, bool> AllOn = {{"kCheckBox6", true},  {"kCheckBox1", true}, {"kCheckBox5", true},
                                             {"kCheckBox14", true}, {"kCheckBox3", true}, {"kCheckBox2", true}};
  // Copies AllOn and applies the changes, so each case names only the switches that differ.
  auto With = [&](std::map<std::string, bool> Changes) {
    std::map<std::string, bool> S = AllOn;
    for (auto& [K, V] : Changes) S[K] = V;
    return S;
  };
  std::vector<TGreyCase> Cases;
  Cases.push_back({"everything on", AllOn, {}});
  // The emergency system on, the drogue off: only the emergency drogue delay of its rows greys;
  // the main parachute's barometer lock greys with the drogue, its other rows stay black.
  Cases.push_back({"drogue off", With({{"kCheckBox3", false}}), {EmDrogue, Drogue, {"noteDrogue"}, Lock}});
  // Mirrors the drogue case: the emergency row of the main parachute and Lock grey, while the
  // drogue's own rows stay black.
  TGreyCase MainOff{"main off", With({{"kCheckBox2", false}}), {EmMain, Lock}};
  MainOff.Grey.insert(MainOff.Grey.end(), std::begin(MainRest), std::end(MainRest));
  Cases.push_back(MainOff);
  // Both delays grey though both parachutes are on; the parachutes' own rows, Lock included, stay
  // black.
  TGreyCase EmOff{"emergency off", With({{"kCheckBox14", false}}), {EmDrogue, EmMain}};
  EmOff.Grey.insert(EmOff.Grey.end(), std::begin(EmOthers), std::end(EmOthers));
  Cases.push_back(EmOff);
  // Rows with several reasons to be grey are listed once, as having more than one switch off
  // changes nothing for them.
  TGreyCase AllOff{"everything off",
                   With({{"kCheckBox6", false}, {"kCheckBox1", false}, {"kCheckBox5", false}, {"kCheckBox14", false},
                         {"kCheckBox3", false}, {"kCheckBox2", false}}),
                   {RowTexts("parOsImitMotor", "Memo14"), RowTexts("parOsImitApog", "Memo17"),
                    RowTexts("parOsBarAlt", "Memo24"), RowTexts("parOsBarFlt", "Memo27"),
                    RowTexts("parOsBarImitEng", "Memo30"), {"noteBaroStart"}, EmDrogue, EmMain, Drogue,
                    {"noteDrogue"}, Lock}};
  AllOff.Grey.insert(AllOff.Grey.end(), std::begin(EmOthers), std::end(EmOthers));
  AllOff.Grey.insert(AllOff.Grey.end(), std::begin(MainRest), std::end(MainRest));
  Cases.push_back(AllOff);
  // Repeats the first case after everything was grey, so any row not set back to black fails here.
  Cases.push_back({"everything on again", AllOn, {}});
  Check(kSelka, Cases);
}

// ---- the settings record as the window shows it

TEST(PrintoutDisplayTest, ValuesShowTheDecimalsOfTheirFieldWithADecimalComma) {
  // The number of decimals belongs to the field and not to the value: 2 prints as 2,00 in
  // kDecimalSpinEdit13 but as 2 in kDecimalSpinEdit15.
  TSettingsValues V = {{"kDecimalSpinEdit13", 2.0},  {"kDecimalSpinEdit18", 10},   {"kDecimalSpinEdit26", 5},
                       {"kDecimalSpinEdit14", 0.3},  {"kDecimalSpinEdit24", 0.05}, {"kDecimalSpinEdit15", 2},
                       {"kCheckBox5", 1},            {"kCheckBox14", 0},           {"BeaconCondition", 3}};
  TSettingsDisplay D = controller::TarvoSettingsDisplay(V);
  // The last pair names a control with no entry in the record, which must read as an empty text
  // and not as zero.
  const std::pair<const char*, const char*> Texts[] = {{"kDecimalSpinEdit13", "2,00"}, {"kDecimalSpinEdit18", "10,0"},
                                                       {"kDecimalSpinEdit26", "5"},    {"kDecimalSpinEdit14", "0,30"},
                                                       {"kDecimalSpinEdit24", "0,05"}, {"kDecimalSpinEdit15", "2"},
                                                       {"kDecimalSpinEdit12", ""}};
  for (auto [Control, Text] : Texts) EXPECT_EQ(D.Text(Control), Text) << Control;
  EXPECT_TRUE(D.Checked("kCheckBox5"));
  EXPECT_FALSE(D.Checked("kCheckBox14"));
  // BeaconCondition is a single value spread over four buttons: 3 ticks kRadioButton3 and leaves
  // the others off.
  EXPECT_TRUE(D.Checked("kRadioButton3"));
  for (const char* B : {"kRadioButton4", "kRadioButton1", "kRadioButton2"}) EXPECT_FALSE(D.Checked(B)) << B;
  // A beacon byte that names no choice ticks no button.
  V["BeaconCondition"] = 7;
  // Made again from the changed record, since D holds the texts and ticks of the earlier
  // conversion.
  D = controller::TarvoSettingsDisplay(V);
  for (const char* B : {"kRadioButton4", "kRadioButton1", "kRadioButton2", "kRadioButton3"})
    EXPECT_FALSE(D.Checked(B)) << B;
}

// ---- bad templates

TEST_F(PrintoutTest, AFillNamesTheObjectItsTemplateLacks) {
  // Both printouts have an object of this name, so one damaged template each is enough.
  for (const TModel* M : {&kTarvo, &kSelka}) {
    auto R = Load(M->Window);
    delete R->FindObject("parVsTimeFix");
    try {
      M->Fill(*R, M->Display(M->Record()), {});
      // Reached only if Fill returns normally; filling an incomplete template must throw.
      ADD_FAILURE() << M->Window << ": a template without parVsTimeFix was filled";
    } catch (const controller::EPrintoutTemplateError& E) {
      // The quotes are part of the search, so a message naming parVsTimeFixCap would not be
      // accepted.
      EXPECT_NE(std::string(E.what()).find("\"parVsTimeFix\""), std::string::npos) << E.what();
    }
  }
}

// The names are spelled differently from kSelkaRows, which has ParMpBlockBaro and the like, so
// they are found only if FindObject ignores letter case.
TEST_F(PrintoutTest, TheMainParachuteValuesAreFoundWhateverTheirLetterCase) {
  auto R = Load("TForm15");
  for (const char* Name : {"parmpblockbaro", "PARMPFLTBARO", "parMpParAlt", "parmpPartime"})
    EXPECT_NE(R->FindObject(Name), nullptr) << Name;
}

}  // namespace
}  // namespace printout_test
