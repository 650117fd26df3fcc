/*
 * Turns a settings record into the texts and ticks its window would show, and writes such a
 * display into a loaded report template. A fill runs through one TFiller, which looks up report
 * objects by name, sets their texts, moves unit labels, switches marks and colours rows. The
 * template must be loaded first, since the fill creates no objects. Where several switches govern
 * one row, the order of the colour calls decides the result. A missing object throws in the middle
 * of a fill, and what was written before it stays.
 */
#include "controller/printouts/settings_printout.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "assets/embedded.h"
#include "classlib/streams.h"
#include "common/text_helpers.h"
#include "platform/core/codepage.h"
#include "report/memo_view.h"
#include "report/report.h"
#include "report/shapes.h"

namespace controller {

std::string TSettingsDisplay::Text(const std::string& Control) const {
  auto It = Texts.find(Control);
  return It == Texts.end() ? std::string() : It->second;
}

bool TSettingsDisplay::Checked(const std::string& Control) const {
  auto It = Checks.find(Control);
  return It != Checks.end() && It->second;
}

namespace {

std::string ShownValue(double V, int Decimals) {
  // One decimal turns 2.5 into "2,5". Without decimals the value is rounded by the current
  // rounding mode, by default halves to even: 2.5 gives "2" and 3.5 gives "4".
  if (Decimals > 0) return FormatFixedComma(Decimals, V);
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%.0f", std::nearbyint(V));
  return Buf;
}

// Collects the fields of the given blocks into one display, keyed by control name. The coding
// decides whether a field becomes a tick or a text.
TSettingsDisplay DisplayOf(std::span<const TSettingsBlock* const> Blocks, const TSettingsValues& Values) {
  TSettingsDisplay D;
  for (const TSettingsBlock* B : Blocks)
    for (const TSettingsField& F : B->Fields) {
      auto It = Values.find(F.Control);
      // A field the record lacks makes no entry, and later reads as an empty text or an unticked
      // box.
      if (It == Values.end()) continue;
      // The comparison is exact: 1 ticks the box, while 0 or 2 stores false. Fields coded M or K
      // make no entry at all.
      if (F.Coding == TFieldCoding::F)
        D.Checks[F.Control] = It->second == 1;
      else if (F.Coding != TFieldCoding::M && F.Coding != TFieldCoding::K)
        D.Texts[F.Control] = ShownValue(It->second, FieldDecimals(F.Coding));
    }
  return D;
}

// The beacon condition's radio buttons, for choices 0..3.
const char* const kBeaconButtons[] = {"kRadioButton4", "kRadioButton1", "kRadioButton2", "kRadioButton3"};

}  // namespace

TSettingsDisplay TarvoSettingsDisplay(const TSettingsValues& Values) {
  const TSettingsBlock* Blocks[] = {&TarvoBlock(1), &TarvoBlock(2), &TarvoBlock(3)};
  TSettingsDisplay D = DisplayOf(Blocks, Values);
  auto It = Values.find(BeaconConditionControl);
  // The array index is the choice, and the button numbers do not follow it: choice 0 ticks
  // kRadioButton4, choice 2 ticks kRadioButton2. All four entries are written; a missing value or
  // one such as 5 leaves them all false.
  for (int Choice = 0; Choice < 4; ++Choice)
    D.Checks[kBeaconButtons[Choice]] = It != Values.end() && It->second == Choice;
  return D;
}

TSettingsDisplay SelkaSettingsDisplay(const TSettingsValues& Values) {
  const TSettingsBlock* Blocks[] = {&SelkaBlock(1), &SelkaBlock(2)};
  return DisplayOf(Blocks, Values);
}

namespace {

// One value row of a printout: its value object, its unit label (none for a bare count), and
// the control it shows. The row's caption is the value's name + "Cap".
struct TRow {
  const char* Value;
  const char* Unit;
  const char* Source;
};

// Writes one display into one report. It keeps references to the constructor's arguments and
// copies none of them, so it must not outlive the fill call that made it.
class TFiller {
public:
  TFiller(TrptReport& Report, const TSettingsDisplay& Window, const TTextWidth& Measure)
      : FReport(Report), FWindow(Window), FMeasure(Measure) {}

  template <class T>
  T* Find(const std::string& Name) {
    // The cast also yields null for an object of another class, so a name used for the wrong kind
    // of object is reported as missing too.
    auto* Found = dynamic_cast<T*>(FReport.FindObject(Name));
    if (!Found) throw EPrintoutTemplateError("The printout template has no object \"" + Name + "\"");
    return Found;
  }

  // Sets black as well as grey, so filling the same template again undoes an earlier grey.
  void Colour(const std::string& Name, bool Grey) {
    Find<TrptCustomMemoView>(Name)->Font()->SetColor(Grey ? clScrollBar : clBlack);
  }
  void Colour(const TRow& Row, bool Grey) {
    // For the row "parOsAcc" this colours "parOsAccCap", so a template needs such a caption object
    // for each row that gets coloured.
    Colour(std::string(Row.Value) + "Cap", Grey);
    Colour(Row.Value, Grey);
    if (Row.Unit) Colour(Row.Unit, Grey);
  }
  void Colour(std::initializer_list<TRow> Rows, bool Grey) {
    for (const TRow& Row : Rows) Colour(Row, Grey);
  }

  // The control's text as it stands; the unit follows the measured width of the text.
  void Value(const TRow& Row) {
    auto* V = Find<TrptCustomMemoView>(Row.Value);
    const std::string Text = FWindow.Text(Row.Source);
    V->SetText(Utf8ToUtf16(Text));
    // A bare count has no label to place, so its text is not measured.
    if (!Row.Unit) return;
    int Width;
    // An empty function tests false, which is the case when the caller leaves out Measure.
    if (FMeasure) {
      Width = FMeasure(Text);
    } else {
      // CalcWidth works on the text set above, so SetText has to come first. The inset is taken
      // off to leave the text's own width, and the cast drops any fraction.
      Width = int(V->CalcWidth() - V->HorizontalInset());
    }
    // With the value's left edge at 200 and a measured width of 35, the unit starts at 239.
    Find<TrptCustomMemoView>(Row.Unit)->SetLeft(V->Left() + Width + 4);
  }
  void Values(std::initializer_list<TRow> Rows) {
    for (const TRow& Row : Rows) Value(Row);
  }

  // The inner square of a mark shows exactly when the control is on; returns that state.
  bool Mark(const char* Shape, const char* Control) {
    // Callers use the returned state to colour the rows under the mark, mostly inverted, because
    // Colour takes true for grey.
    const bool On = FWindow.Checked(Control);
    Find<TrptShapeView>(Shape)->SetVisible(On);
    return On;
  }

private:
  TrptReport& FReport;
  const TSettingsDisplay& FWindow;
  const TTextWidth& FMeasure;
};

}  // namespace

void FillTarvoSettingsReport(TrptReport& Report, const TSettingsDisplay& Window, const TTextWidth& Measure) {
  TFiller F(Report, Window, Measure);
  // Search beacon: the four activation conditions, then its rows, greyed while it is off.
  const bool Off = F.Mark("Shape35", "kRadioButton4");
  // These three only switch their marks; the grey of the search rows hangs on kRadioButton4 alone.
  // If no button is ticked, the rows are black.
  F.Mark("Shape37", "kRadioButton1");
  F.Mark("Shape39", "kRadioButton2");
  F.Mark("Shape41", "kRadioButton3");
  // Kept in a named list because it is used twice, for the colours and for the values. The named
  // list keeps its rows alive until the function ends.
  const std::initializer_list<TRow> Search = {{"Memo35", "Memo38", "kDecimalSpinEdit12"},
                                              {"Memo50", "Memo53", "kDecimalSpinEdit3"},
                                              {"Memo63", nullptr, "kDecimalSpinEdit4"},
                                              {"Memo76", "Memo79", "kDecimalSpinEdit6"},
                                              {"Memo85", nullptr, "kDecimalSpinEdit5"}};
  F.Colour(Search, Off);
  F.Colour("noteTest", Off);
  F.Colour("noteMode", Off);
  // Values are written whatever the colour, so a greyed row still prints its number.
  F.Values(Search);

  // Start of the rocket.
  F.Values({{"parOsAcc", "Memo8", "kDecimalSpinEdit13"}, {"parOsTimeFix", "Memo11", "kDecimalSpinEdit14"}});
  const TRow Motor{"parOsImitMotor", "Memo14", "kDecimalSpinEdit19"}, Apogee{"parOsImitApog", "Memo17", "kDecimalSpinEdit18"};
  // Mark runs first and its result sets the colour: box ticked, square visible, row black; box
  // clear, square hidden, row grey.
  F.Colour(Motor, !F.Mark("Shape20", "kCheckBox7"));
  F.Value(Motor);
  F.Colour(Apogee, !F.Mark("Shape22", "kCheckBox6"));
  F.Value(Apogee);
  // This row hangs on no switch and is not coloured, so it keeps the template's colour.
  F.Value({"parOsLand", "Memo20", "kDecimalSpinEdit22"});

  // Start by the barometer.
  const std::initializer_list<TRow> Baro = {{"parOsBarAlt", "Memo24", "kDecimalSpinEdit9"},
                                            {"parOsBarFlt", "Memo27", "kDecimalSpinEdit10"},
                                            {"parOsBarImitEng", "Memo30", "kDecimalSpinEdit11"}};
  const bool BaroOn = F.Mark("Shape24", "kCheckBox5");
  F.Colour(Baro, !BaroOn);
  F.Colour("noteBaroStart", !BaroOn);
  F.Values(Baro);

  // Abnormal start and the emergency parachute.
  const std::initializer_list<TRow> Emergency = {{"parVsAngel", "Memo36", "kDecimalSpinEdit1"},
                                                 {"parVsTimeFix", "Memo39", "kDecimalSpinEdit16"},
                                                 {"Memo43", "Memo45", "kDecimalSpinEdit15"},
                                                 {"parVsTormPar", "Memo42", "kDecimalSpinEdit23"}};
  F.Colour(Emergency, !F.Mark("Shape26", "kCheckBox14"));
  F.Values(Emergency);

  // Engine burn-out, apogee, parachute, landing.
  F.Values({{"parEoAcc", "Memo48", "kDecimalSpinEdit24"},
            {"parEoTimeFix", "Memo51", "kDecimalSpinEdit25"},
            {"parEoBlockBaro", "Memo54", "kDecimalSpinEdit28"},
            {"parOaDeltaAlt", "Memo61", "kDecimalSpinEdit8"},
            {"parOaFlt", "Memo64", "kDecimalSpinEdit7"},
            {"parTpTimeout", "Memo73", "kDecimalSpinEdit2"}});
  // The returned state is not used: unlike in the Selka fill, the parTpTimeout row keeps its
  // template colour whether the box is ticked or not.
  F.Mark("Shape28", "CheckBox2");
  F.Values({{"parVvTime", "Memo70", "kDecimalSpinEdit20"},
            {"parLndDeltaAlt", "Memo90", "kDecimalSpinEdit27"},
            {"parLndFlt", "Memo93", "kDecimalSpinEdit33"},
            {"parLndTimeFix", "Memo96", "kDecimalSpinEdit26"}});
}

// Works like the Tarvo fill, but has no beacon part and lets the two parachute switches reach back
// into the emergency rows.
void FillSelkaSettingsReport(TrptReport& Report, const TSettingsDisplay& Window, const TTextWidth& Measure) {
  TFiller F(Report, Window, Measure);
  // Start of the rocket.
  F.Values({{"parOsAcc", "Memo8", "kDecimalSpinEdit12"}, {"parOsTimeFix", "Memo11", "kDecimalSpinEdit13"}});
  const TRow Motor{"parOsImitMotor", "Memo14", "kDecimalSpinEdit5"}, Apogee{"parOsImitApog", "Memo17", "kDecimalSpinEdit14"};
  F.Colour(Motor, !F.Mark("Shape20", "kCheckBox6"));
  F.Value(Motor);
  F.Colour(Apogee, !F.Mark("Shape22", "kCheckBox1"));
  F.Value(Apogee);
  F.Value({"parOsLand", "Memo20", "kDecimalSpinEdit22"});

  // Start by the barometer.
  const std::initializer_list<TRow> Baro = {{"parOsBarAlt", "Memo24", "kDecimalSpinEdit1"},
                                            {"parOsBarFlt", "Memo27", "kDecimalSpinEdit2"},
                                            {"parOsBarImitEng", "Memo30", "kDecimalSpinEdit4"}};
  const bool BaroOn = F.Mark("Shape24", "kCheckBox5");
  F.Colour(Baro, !BaroOn);
  F.Colour("noteBaroStart", !BaroOn);
  F.Values(Baro);

  // Abnormal start and the emergency parachutes. A delay row is greyed when the emergency
  // system or its own parachute is off: the parachute boxes below grey them once more.
  const TRow EmDrogue{"parVsTormPar", "Memo42", "kDecimalSpinEdit16"}, EmMain{"parVsMainPar", "Memo45", "kDecimalSpinEdit17"};
  const std::initializer_list<TRow> Emergency = {{"parVsAngel", "Memo36", "kDecimalSpinEdit6"},
                                                 {"parVsTimeFix", "Memo39", "kDecimalSpinEdit10"},
                                                 {"Memo10", "Memo13", "kDecimalSpinEdit23"},
                                                 EmDrogue,
                                                 EmMain};
  // Colours all five rows by the emergency switch. It has to precede the parachute sections,
  // because a later run would turn their grey back to black.
  F.Colour(Emergency, !F.Mark("Shape26", "kCheckBox14"));
  F.Values(Emergency);

  // Engine burn-out and apogee.
  F.Values({{"parEoAcc", "Memo48", "kDecimalSpinEdit11"},
            {"parEoTimeFix", "Memo51", "kDecimalSpinEdit3"},
            {"parEoBlockBaro", "Memo54", "kDecimalSpinEdit9"},
            {"parOaDeltaAlt", "Memo61", "kDecimalSpinEdit8"},
            {"parOaFlt", "Memo64", "kDecimalSpinEdit7"},
            {"parVvTime", "Memo70", "kDecimalSpinEdit15"}});

  // The drogue parachute.
  const TRow Drogue{"parTpTimeout", "Memo73", "kDecimalSpinEdit18"};
  // Kept in a variable because the main parachute's lock row needs it further down.
  const bool DrogueOn = F.Mark("Shape28", "kCheckBox3");
  F.Colour(Drogue, !DrogueOn);
  F.Colour("noteDrogue", !DrogueOn);
  // Only ever adds grey. With the emergency box ticked and the drogue box clear, EmDrogue goes
  // from black to grey; with the emergency box clear, a ticked drogue box leaves it grey.
  if (!DrogueOn) F.Colour(EmDrogue, true);
  F.Value(Drogue);

  // The main parachute; its barometer lock applies only while the drogue is deployed too.
  const TRow Lock{"ParMpBlockBaro", "Memo77", "kDecimalSpinEdit19"};
  const std::initializer_list<TRow> Main = {{"ParMpFltBaro", "Memo80", "kDecimalSpinEdit31"},
                                            {"ParMpParAlt", "Memo83", "kDecimalSpinEdit21"},
                                            {"ParMpParTime", "Memo86", "kDecimalSpinEdit20"}};
  const bool MainOn = F.Mark("Shape30", "kCheckBox2");
  F.Colour(Main, !MainOn);
  F.Colour("noteMain", !MainOn);
  // Lock stays out of the Main list because it needs both switches: with the main parachute on and
  // the drogue off, the Main rows are black and this one is grey.
  F.Colour(Lock, !(MainOn && DrogueOn));
  if (!MainOn) F.Colour(EmMain, true);
  F.Value(Lock);
  F.Values(Main);

  // Landing.
  F.Values({{"parLndDeltaAlt", "Memo90", "kDecimalSpinEdit27"},
            {"parLndFlt", "Memo93", "kDecimalSpinEdit33"},
            {"parLndTimeFix", "Memo96", "kDecimalSpinEdit26"}});
}

void LoadPrintoutTemplate(TrptReport& Report, const std::string& WindowClass) {
  const std::string_view Data = FindEmbeddedAsset("reports/" + WindowClass + ".xml");
  // An empty asset is treated the same as one that was not found.
  if (Data.empty()) throw EPrintoutTemplateError("No printout template for " + WindowClass);
  TStringStream Stream{std::string(Data)};
  Report.LoadFromStream(Stream);
  // Reading problems are looked up in the report's error list after the load; the exception quotes
  // the first one.
  if (Report.Errors.Count() > 0)
    throw EPrintoutTemplateError("The printout template of " + WindowClass + " does not read: " + Report.Errors.Strings(0));
}

}  // namespace controller
