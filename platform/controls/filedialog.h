#pragma once
// The parts of the file open and save dialogs beyond those controls.h names: IDC_FD_LIST and
// IDC_FD_PLACES are report-view "SysListView32" windows (the list's columns: name, size,
// modified; a folder's row has image 0), IDC_FD_HIDDEN the check box that shows hidden files.
#include "platform/controls/controls.h"

constexpr int IDC_FD_PLACES = 0x4A0, IDC_FD_HIDDEN = 0x4B0;
