#pragma once
// The report: root of a template's object tree and owner of all its objects.
#include "classlib/strings.h"
#include "report/component.h"

class TrptReport : public TrptComponent {
public:
  explicit TrptReport(TComponent* AOwner = nullptr);

  // Problems met while preparing or loading, sorted, without duplicates.
  TStringList Errors;
};
