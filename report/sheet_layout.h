#pragma once
// How report pages and printer sheets meet when they differ in size (lengths in millimetres):
// a large page split over several sheets, or several small pages joined on one sheet.
struct TrptSheetLayout {
  int Across = 1, Down = 1;
  bool Turned = false;  // the sheet is used in landscape
};

// Sheets a page needs: per direction the whole count, one more when the rest is 11 mm or more
// (a small rest is left to the overlap); the sheet is turned when that needs fewer sheets.
TrptSheetLayout SplitLayout(double PaperWidth, double PaperHeight, double SheetWidth, double SheetHeight);

// Pages a sheet takes: per direction only as many as fit whole (at least one), since pages are
// drawn unscaled; the sheet is turned when it then takes more pages. (Across, Down) are on the
// sheet as used.
TrptSheetLayout JoinLayout(double PaperWidth, double PaperHeight, double SheetWidth, double SheetHeight);

// Sheets a page needs on a printer with unprintable margins (Left, Top, Right, Bottom) and an
// overlap between neighbouring sheets: when a direction takes more than one sheet, each sheet
// gives up the overlap and the two margins of that direction (left and right across, top and
// bottom down), and the page is counted again on what remains.
TrptSheetLayout SplitLayoutWithMargins(double PaperWidth, double PaperHeight, double SheetWidth, double SheetHeight,
                                       double Left, double Top, double Right, double Bottom, double Overlap);
