#pragma once
// The program's windows close on Escape as their title bar's close does (their close query asking
// what it asks), once nothing in the window takes the key first: a Cancel button (a window whose
// close button does more than close makes that button its Cancel button), a dropped-down list. A
// modal one ends its run on Escape as any form does.
#include "classlib/forms.h"

class TEscapeForm : public TForm {
public:
  using TForm::TForm;

protected:
  void WndProc(TMessage& Message) override;
};
