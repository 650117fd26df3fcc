#include "classlib/escape_form.h"

void TEscapeForm::WndProc(TMessage& M) {
  if (M.Msg != CM_DIALOGKEY || M.WParam != VK_ESCAPE || Modal()) {
    TForm::WndProc(M);
    return;
  }
  TForm::WndProc(M);  // a Cancel button or a control of the window may take it
  if (M.Result) return;
  Close();
  M.Result = 1;
}
