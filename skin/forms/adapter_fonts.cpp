/*
 * Builds the text font record from a control's font, a GDI font handle or a window's WM_GETFONT
 * answer. Whatever the source does not supply keeps the record's own default.
 */
#include "skin/forms/adapter_fonts.h"

namespace skin {

TkTextFont TextFontOfControl(const TControl* Control) {
  TkTextFont f;
  if (!Control || !Control->Font()) return f;
  const TFont* font = Control->Font();
  f.Face = font->Name();
  f.Height = font->Height();
  f.Bold = font->Style().Contains(fsBold);
  f.Underline = font->Style().Contains(fsUnderline);
  return f;
}

TkTextFont TextFontOfHandle(HFONT Font) {
  TkTextFont f;
  LOGFONTA lf{};
  if (Font && GetObjectA(ToObj(Font), sizeof(lf), &lf) > 0) {
    if (lf.lfFaceName[0]) f.Face = lf.lfFaceName;
    if (lf.lfHeight) f.Height = lf.lfHeight;
    // GDI weights are numbers, so a semi-bold 600 stays below FW_BOLD (700) and is drawn as normal
    // text.
    f.Bold = lf.lfWeight >= FW_BOLD;
    f.Underline = lf.lfUnderline;
  }
  return f;
}

TkTextFont TextFontOfWindow(HWND Wnd) {
  return TextFontOfHandle(reinterpret_cast<HFONT>(SendMessageA(Wnd, WM_GETFONT, 0, 0)));
}

TkTextFont TextFontOfWindow(const TControl* Control, HWND Wnd) {
  return Control ? TextFontOfControl(Control) : TextFontOfWindow(Wnd);
}

}  // namespace skin
