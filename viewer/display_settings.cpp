/*
 * Chooses the smoothing factors by precedence: filter off beats the for-all choice, which beats
 * the individual choices; a listed series number outside the factor array is skipped.
 */
#include "viewer/display_settings.h"

#include "common/text_helpers.h"

void ComputeSmoothingFactors(bool FilterOn, int32_t AllIndex, const std::string& AllText,
                             const std::vector<TSeriesSmoothingChoice>& PerSeries, TSmoothingFactors& Factors) {
  if (!FilterOn) {
    Factors.fill(0);
  } else if (AllIndex > 0) {
    Factors.fill(SmoothingFactorFromText(AllText));
  } else {
    for (const TSeriesSmoothingChoice& c : PerSeries)
      if (c.Series >= 0 && c.Series < int32_t(Factors.size())) Factors[size_t(c.Series)] = SmoothingFactorFromText(c.Text);
  }
}
