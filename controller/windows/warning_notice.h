#pragma once
// The notice (TForm17) the settings windows show modally before they make a new settings
// file with default values.
#include "classlib/forms.h"
#include "skin/controls/button.h"
#include "skin/controls/label.h"

class TForm17 : public TForm {
public:
  explicit TForm17(TComponent* AOwner);
  skin::TkLabel *Label1 = nullptr, *Label2 = nullptr;
  skin::TkButton* Button1 = nullptr;  // "OK": closes the notice
};
