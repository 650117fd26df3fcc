#include "classlib/escape_form.h"

void TEscapeForm::WndProc(TMessage& M) {
  TForm::WndProc(M);  // a Cancel button or a control of the window may take Escape first
  if (M.Msg != CM_DIALOGKEY || M.WParam != VK_ESCAPE || M.Result || Modal()) return;
  Close();
  M.Result = 1;
}
