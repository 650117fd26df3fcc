/*
 * Moves a form using its current size, which it keeps.
 */
#include "viewer/viewer_windows.h"

void CentreOnWorkArea(TCustomForm& Form) {
  // A form 1000 wide on an 800 wide area gets x = -100.
  const int x = (Screen->WorkAreaWidth() - Form.Width()) / 2;
  const int y = (Screen->WorkAreaHeight() - Form.Height()) / 2;
  Form.SetBounds(x, y, Form.Width(), Form.Height());
}
