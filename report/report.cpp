#include "report/report.h"

TrptReport::TrptReport(TComponent* AOwner) : TrptComponent(AOwner) {
  Errors.SetSorted(true);
  Errors.Duplicates = dupIgnore;
}
