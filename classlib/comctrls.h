#pragma once
// Common controls over the native classes, one header per family; this one brings them all in
// and registers them with the layout reader.
#include "classlib/commonctl.h"
#include "classlib/listview.h"
#include "classlib/progressbar.h"
#include "classlib/statusbar.h"
#include "classlib/tabcontrol.h"
#include "classlib/trackbar.h"
#include "classlib/treeview.h"
#include "classlib/updown.h"

void RegisterCommonControls();
