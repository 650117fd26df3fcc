/*
 * Builds three forms, each from the layout named after its class, with no fields or handlers
 * bound.
 */
#include "viewer/unused_windows.h"

#include "classlib/streaming.h"

TForm7::TForm7(TComponent* AOwner) : TForm(AOwner) { LoadLayout("TForm7", TLayoutBindings()); }

TForm16::TForm16(TComponent* AOwner) : TForm(AOwner) { LoadLayout("TForm16", TLayoutBindings()); }

TBandReport::TBandReport(TComponent* AOwner) : TForm(AOwner) { LoadLayout("TBandReport", TLayoutBindings()); }
