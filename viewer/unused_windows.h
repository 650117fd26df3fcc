#pragma once
// Windows the program creates and keeps but never shows: TForm7, TForm16 and the empty band
// report window. Each is made from its layout and holds nothing else.
#include "classlib/forms.h"

class TForm7 : public TForm {
 public:
  explicit TForm7(TComponent* AOwner);
};

class TForm16 : public TForm {
 public:
  explicit TForm16(TComponent* AOwner);
};

class TBandReport : public TForm {
 public:
  explicit TBandReport(TComponent* AOwner);
};
