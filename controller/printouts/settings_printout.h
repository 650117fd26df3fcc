#pragma once
// The settings printouts of the Tarvo and Selka controllers: what a settings window shows
// (the displayed text of each value control, the state of each check box and radio button),
// and the fill that writes it into the printout's template: values, unit positions, marks and
// the grey of the rows that do not apply.
#include <functional>
#include <map>
#include <string>

#include "classlib/sysutils.h"
#include "controller/settings_coding.h"

class TrptReport;

namespace controller {

// A settings window as the printout reads it. A value control that is missing reads as an
// empty field, a check box or radio button that is missing as not ticked.
struct TSettingsDisplay {
  std::map<std::string, std::string> Texts;  // value control -> its displayed text
  std::map<std::string, bool> Checks;        // check box or radio button -> ticked

  std::string Text(const std::string& Control) const;
  bool Checked(const std::string& Control) const;
};

// What the settings window of the model shows for a settings record: every value with the
// decimals its field carries (whole numbers, tenths or hundredths) and a decimal comma, the
// switches ticked when their value is 1, and for the Tarvo the beacon condition as its four
// radio buttons (none ticked when the record holds no choice 0..3).
TSettingsDisplay TarvoSettingsDisplay(const TSettingsValues& Values);
TSettingsDisplay SelkaSettingsDisplay(const TSettingsValues& Values);

// Width in pixels of a value's text as the printout window measures it.
using TTextWidth = std::function<int(const std::string& Text)>;

// A template that lacks an object the fill writes to.
class EPrintoutTemplateError : public Exception {
public:
  using Exception::Exception;
};

// Fill the printout template held by Report from what the window shows. Each value object
// gets its control's text unchanged, and its unit label moves to the value's left edge + the
// measured width + 4. Without a measure the value's own text object measures its text. Every
// value, mark and colour that depends on a setting is written, so nothing is left from an earlier
// fill. EPrintoutTemplateError names the first object the template lacks.
void FillTarvoSettingsReport(TrptReport& Report, const TSettingsDisplay& Window, const TTextWidth& Measure = {});
void FillSelkaSettingsReport(TrptReport& Report, const TSettingsDisplay& Window, const TTextWidth& Measure = {});

// Loads the embedded template of a printout ("TForm24" for the Tarvo, "TForm15" for the Selka)
// into Report. EPrintoutTemplateError when the program holds no such template or it does not read.
void LoadPrintoutTemplate(TrptReport& Report, const std::string& WindowClass);

}  // namespace controller
