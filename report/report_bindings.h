#pragma once
// What report scripts know of the report engine: the unit constants (fr1cm, clTransparent, the
// report cursors ...), the report enumerations and sets, the report classes with their script
// members, the process-wide variables as "rptGlobalVariables", and DayOf/MonthOf/YearOf.
//
// The binding module joins the script engine's module list once (after the drawing classes, which
// it names as ancestors), so every report script gets it when the report creates its script.
// ReportStartup installs it as ReportScriptBindings(), which every new report calls.
void RegisterReportScriptBindings();
