/*
 * Builds the notice in its constructor: skin controls are registered before the layout loads, and
 * Button1, null until then, gets its handler only afterwards.
 */
#include "controller/windows/warning_notice.h"

#include "classlib/streaming.h"
#include "controller/windows/link_window.h"
#include "skin/controls/controls_registry.h"

TForm17::TForm17(TComponent* AOwner) : TForm(AOwner) {
  skin::RegisterSkinControls();
  TLayoutBindings B;
  B.Field("Label1", Label1).Field("Label2", Label2).Field("Button1", Button1);
  LoadLayout("TForm17", B);
  Button1->OnClick = [this](TObject*) { SetModalResult(mrOk); };
  OnShow = [this](TObject*) { controller::CentreOnWorkArea(*this); };
}
