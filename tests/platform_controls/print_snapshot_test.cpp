// WM_PRINT snapshots of every control class: what the control prints into a memory DC is
// exactly what it shows on the screen (frame, client, children), so a skin can take a copy.
#include <functional>

#include "tests/platform_controls/fixture.h"

namespace {

// Compares, for a table of controls, the pixels a control prints through WM_PRINT with the pixels
// its parent's surface holds for it. Each case creates one child, fills it, forces a full repaint
// and pumps messages; then Shown cuts the control's rectangle out of the surface while Print
// renders it into a fresh bitmap. Both return row-major pixels with the top byte cleared, so they
// can be compared index by index. The pump has to come before Shown, which reads only what has
// already been painted.
constexpr uint32_t kUnpainted = 0x00FF00FF;  // the snapshot's colour before the control prints

class PrintSnapshotTest : public ControlTest {
 protected:
  // The pixels of window h as printed into a fresh DIB of its size.
  static std::vector<uint32_t> Print(HWND h, int w, int ht) {
    HDC mem = CreateCompatibleDC(nullptr);
    BITMAPINFO bi;
    bi.bmiHeader.biWidth = w;
    // A negative height makes the DIB top-down, so pixel (x, y) is at y * w + x, the layout Shown
    // builds. A positive height would store the bottom row first.
    bi.bmiHeader.biHeight = -ht;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, ToObj(bmp));
    auto* px = static_cast<uint32_t*>(bits);
    // A pixel the control fails to print keeps this colour and so counts as a difference, unless
    // the screen has the same colour there.
    std::fill(px, px + size_t(w) * size_t(ht), kUnpainted);
    // The surface shows frame, background and child windows together, so all of them are
    // requested. Without PRF_NONCLIENT, for example, the border of the WS_EX_CLIENTEDGE cases
    // would stay unpainted.
    SendMessageA(h, WM_PRINT, WPARAM(mem), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
    // The pixels belong to the bitmap, so they are copied out before DeleteObject.
    std::vector<uint32_t> out(px, px + size_t(w) * size_t(ht));
    for (uint32_t& p : out) p &= 0x00FFFFFF;
    // GDI does not delete a bitmap that is still selected into a DC, hence the old one goes back
    // first.
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    return out;
  }
  // The pixels of window h as the screen shows them.
  std::vector<uint32_t> Shown(HWND h, int w, int ht) {
    const uint32_t* px = nullptr;
    int sw = 0, sh = 0;
    std::vector<uint32_t> out(size_t(w) * size_t(ht), 0);
    // Without a surface the result is an all-black image, and the caller's comparison reports the
    // difference.
    if (!GetWindowSurface(Parent, &px, &sw, &sh)) return out;
    RECT pr, r;
    GetWindowRect(Parent, &pr);
    GetWindowRect(h, &r);
    for (int y = 0; y < ht; ++y)
      for (int x = 0; x < w; ++x) {
        // Both rectangles are in screen coordinates, so their difference is the control's place on
        // the surface. With pr.left = 100 and r.left = 113, column 5 of the control is read from
        // surface column 18.
        int sx = r.left - pr.left + x, sy = r.top - pr.top + y;
        // Parts of the control outside the surface stay 0 and are not read.
        if (sx >= 0 && sy >= 0 && sx < sw && sy < sh) out[size_t(y) * size_t(w) + size_t(x)] = px[size_t(sy) * size_t(sw) + size_t(sx)] & 0x00FFFFFF;
      }
    return out;
  }
};

TEST_F(PrintSnapshotTest, EveryControlPrintsWhatItShows) {
  struct Case {
    const char* Class;
    DWORD Style;
    DWORD ExStyle;
    int W, H;
    // May be null, for a control that is compared just as created.
    std::function<void(HWND)> Fill;
  } cases[] = {
      {"BUTTON", BS_PUSHBUTTON, 0, 90, 25, nullptr},
      {"BUTTON", BS_AUTOCHECKBOX, 0, 120, 20, [](HWND h) { SendMessageA(h, BM_SETCHECK, BST_CHECKED, 0); }},
      {"STATIC", SS_LEFT, 0, 120, 16, nullptr},
      {"EDIT", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 120, 22, nullptr},
      {"LISTBOX", WS_VSCROLL, WS_EX_CLIENTEDGE, 120, 80,
       [](HWND h) {
         for (const char* s : {"Альфа", "Бета", "Гамма", "Дельта", "Эпсилон", "Дзета", "Эта"})
           SendMessageA(h, LB_ADDSTRING, 0, LPARAM(s));
         SendMessageA(h, LB_SETCURSEL, 1, 0);
       }},
      {"COMBOBOX", CBS_DROPDOWNLIST, 0, 120, 24,
       [](HWND h) {
         SendMessageA(h, CB_ADDSTRING, 0, LPARAM("Красный"));
         SendMessageA(h, CB_SETCURSEL, 0, 0);
       }},
      {"COMBOBOX", CBS_DROPDOWN, 0, 120, 24, nullptr},
      {"SCROLLBAR", SBS_HORZ, 0, 150, 17,
       [](HWND h) {
         SendMessageA(h, SBM_SETRANGE, 0, 100);
         SendMessageA(h, SBM_SETPOS, 30, TRUE);
       }},
      {"msctls_progress32", 0, 0, 150, 18, [](HWND h) { SendMessageA(h, PBM_SETPOS, 60, 0); }},
      {"msctls_updown32", 0, 0, 18, 30, nullptr},
      {"msctls_trackbar32", TBS_AUTOTICKS, 0, 150, 30, [](HWND h) { SendMessageA(h, TBM_SETPOS, TRUE, 40); }},
      {"msctls_statusbar32", CCS_NORESIZE, 0, 200, 20,
       [](HWND h) {
         // Each entry is the right edge of a part: the first spans 0 to 80, and -1 stretches the
         // second to the end of the bar.
         int parts[] = {80, -1};
         SendMessageA(h, SB_SETPARTS, 2, LPARAM(parts));
         SendMessageA(h, SB_SETTEXTA, 0, LPARAM("Готово"));
         SendMessageA(h, SB_SETTEXTA, 1, LPARAM("COM3"));
       }},
      {"SysHeader32", 0, 0, 200, 22,
       [](HWND h) {
         for (const char* t : {"Время", "Высота"}) {
           HDITEMA it;
           it.mask = HDI_TEXT | HDI_WIDTH;
           it.cxy = 80;
           it.pszText = const_cast<char*>(t);
           // An index past the end appends, so the columns keep the order of the list.
           SendMessageA(h, HDM_INSERTITEMA, 99, LPARAM(&it));
         }
       }},
      {"SysListView32", LVS_REPORT, WS_EX_CLIENTEDGE, 200, 100,
       [](HWND h) {
         LVCOLUMNA col;
         col.mask = LVCF_TEXT | LVCF_WIDTH;
         col.cx = 90;
         col.pszText = const_cast<char*>("Имя");
         SendMessageA(h, LVM_INSERTCOLUMNA, 0, LPARAM(&col));
         for (const char* t : {"Первый", "Второй"}) {
           LVITEMA it;
           it.mask = LVIF_TEXT;
           it.iItem = 99;
           it.pszText = const_cast<char*>(t);
           SendMessageA(h, LVM_INSERTITEMA, 0, LPARAM(&it));
         }
       }},
      {"SysTreeView32", TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT, WS_EX_CLIENTEDGE, 150, 100,
       [](HWND h) {
         TVINSERTSTRUCTA ins;
         ins.hParent = TVI_ROOT;
         ins.hInsertAfter = TVI_LAST;
         ins.item.mask = TVIF_TEXT;
         ins.item.pszText = const_cast<char*>("Корень");
         // The returned handle becomes the parent of the second item, and expanding it makes that
         // child row visible to the comparison.
         auto root = reinterpret_cast<HTREEITEM>(SendMessageA(h, TVM_INSERTITEMA, 0, LPARAM(&ins)));
         ins.hParent = root;
         ins.item.pszText = const_cast<char*>("Ветка");
         SendMessageA(h, TVM_INSERTITEMA, 0, LPARAM(&ins));
         SendMessageA(h, TVM_EXPAND, TVE_EXPAND, LPARAM(root));
       }},
      {"SysTabControl32", 0, 0, 200, 80,
       [](HWND h) {
         for (const char* t : {"Высота", "Скорость"}) {
           TCITEMA it;
           it.mask = TCIF_TEXT;
           it.pszText = const_cast<char*>(t);
           SendMessageA(h, TCM_INSERTITEMA, 99, LPARAM(&it));
         }
       }},
      {"ToolbarWindow32", CCS_NORESIZE, 0, 200, 28,
       [](HWND h) {
         // The toolbar has to know the size of TBBUTTON before any buttons are added.
         SendMessageA(h, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
         TBBUTTON b[2];
         b[0].idCommand = 1;
         b[0].fsState = TBSTATE_ENABLED;
         b[0].iString = INT_PTR("Открыть");
         b[1].idCommand = 2;
         b[1].fsState = TBSTATE_ENABLED;
         b[1].iString = INT_PTR("Печать");
         SendMessageA(h, TB_ADDBUTTONSA, 2, LPARAM(b));
       }},
      {"ComboBoxEx32", CBS_DROPDOWNLIST, 0, 150, 24,
       [](HWND h) {
         COMBOBOXEXITEMA it;
         it.mask = CBEIF_TEXT;
         // An index of -1 appends the item.
         it.iItem = -1;
         it.pszText = const_cast<char*>("Диск C:");
         SendMessageA(h, CBEM_INSERTITEMA, 0, LPARAM(&it));
         SendMessageA(h, CB_SETCURSEL, 0, 0);
       }},
      {"ComboBoxEx32", CBS_DROPDOWN, 0, 150, 24, nullptr},
      {"SysDateTimePick32", 0, 0, 150, 22, nullptr},
      {"SysMonthCal32", 0, 0, 230, 170, nullptr},
  };
  for (auto& c : cases) {
    // Some classes occur twice, so the style is needed to tell which case failed.
    SCOPED_TRACE(std::string(c.Class) + " style " + std::to_string(c.Style));
    HWND h = Child(c.Class, "Текст", c.Style, 10, 10, c.W, c.H, 7);
    ASSERT_NE(h, nullptr);
    if (c.ExStyle) {
      // Changing the style alone does not recompute the frame; SWP_FRAMECHANGED does, and the
      // other flags make the zero position and size ignored.
      SetWindowLongA(h, GWL_EXSTYLE, LONG(c.ExStyle));
      SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
    if (c.Fill) c.Fill(h);
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    PumpMessagesUntilIdle();
    RECT r;
    GetWindowRect(h, &r);
    // The size is measured, not taken from c.W and c.H, because a control may settle on a size
    // other than the one asked for.
    int w = r.right - r.left, ht = r.bottom - r.top;
    std::vector<uint32_t> shown = Shown(h, w, ht), printed = Print(h, w, ht);
    // Counts all mismatches but keeps the position of only the first, in reading order. The -1
    // left when nothing differs also keeps the failure message from indexing the arrays.
    int differ = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < ht; ++y)
      for (int x = 0; x < w; ++x)
        if (shown[size_t(y) * size_t(w) + size_t(x)] != printed[size_t(y) * size_t(w) + size_t(x)] && differ++ == 0) {
          firstX = x;
          firstY = y;
        }
    EXPECT_EQ(differ, 0) << "first at " << firstX << "," << firstY << ": shown " << std::hex
                         << (firstX >= 0 ? shown[size_t(firstY) * size_t(w) + size_t(firstX)] : 0) << ", printed "
                         << (firstX >= 0 ? printed[size_t(firstY) * size_t(w) + size_t(firstX)] : 0);
    // The next case uses the same position and id, so this control has to be gone before it is
    // created.
    DestroyWindow(h);
    PumpMessagesUntilIdle();
  }
}

}  // namespace
