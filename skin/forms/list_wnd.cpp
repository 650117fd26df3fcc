/*
 * Skins list views and tree views on top of the edit adapter, which supplies the frame and scroll
 * bars. A list view message passes through three stages: suite commands and pre-handling, which
 * may end it, then the edit adapter's procedure, then follow-up work if the adapter is still
 * attached. The report header is a window of its own, subclassed through a heap-allocated
 * TkcHeaderLink that routes its messages to HeaderProc and can outlive the adapter. HotColumn and
 * DownColumn hold item indices, while ColumnRect and ColumnAtPoint work with display positions, so
 * callers translate between the two. The tree view adapter only replaces colours and background
 * erasing.
 */
#include "skin/forms/list_wnd.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "classlib/comctrls.h"
#include "classlib/forms.h"
#include "classlib/imglist.h"
#include "platform/controls/controls.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_paint.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"
#include "skin/forms/dialog_hook.h"

namespace skin {

// The header's subclass. It outlives the adapter when a later subclass sits above it on the
// header: then it only passes messages on, and frees itself after the header's WM_NCDESTROY.
struct TkcHeaderLink {
  TkcListViewWnd* Owner = nullptr;
  HWND Header = nullptr;
  WNDPROC Prev = nullptr;
  WNDPROC Stub = nullptr;
  // Counts the calls of Proc now running. Header messages nest, and the link must not be freed
  // while an outer call still has to read it.
  int Depth = 0;
  // ReleaseHeader also sets this when it unhooks a living header from inside a running call.
  bool Dead = false;  // the header is gone: free after the last call returns

  static LRESULT Proc(void* Self, HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    auto* L = static_cast<TkcHeaderLink*>(Self);
    ++L->Depth;
    LRESULT r = 0;
    if (L->Owner) {
      r = L->Owner->HeaderProc(Msg, WParam, LParam);
    } else {
      r = L->Prev ? CallWindowProcA(L->Prev, Wnd, Msg, WParam, LParam) : 0;
      if (Msg == WM_NCDESTROY) L->Dead = true;
    }
    --L->Depth;
    // HeaderProc may have called ReleaseHeader, which clears Owner and sets Dead while Depth is
    // above 0. The outermost call then frees the link here, so nothing may touch L afterwards.
    if (L->Dead && L->Depth == 0 && !L->Owner) {
      FreeProcInstance(L->Stub);
      delete L;
    }
    return r;
  }
};

namespace {

// Header texts are read into a buffer of this size (the terminating zero included).
constexpr int ListHeaderTextMax = 129;
bool ListIsReport(int Style) { return Style == int(TViewStyle::vsReport); }
bool ListIsList(int Style) { return Style == int(TViewStyle::vsList); }

TRect ListItemRect0(HWND Wnd) {
  RECT r{};
  // LVM_GETITEMRECT reads the wanted part of the item from the left field before it fills the
  // rectangle. An empty list gives an empty rectangle, which makes the scroll steps computed from
  // it 0.
  r.left = LVIR_BOUNDS;
  if (!SendMessageA(Wnd, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r))) return TRect(0, 0, 0, 0);
  return TRect(r.left, r.top, r.right, r.bottom);
}

// The thumb position a SB_THUMBTRACK carries: the full position in LParam when the skinned bars
// sent it, else the high word of WParam.
int ListTrackPos(const TMessage& Message) {
  // The high word holds only 16 bits, so a position such as 70000 arrives whole only through
  // LParam. An LParam of 0 falls back to the high word.
  return Message.LParam ? int(Message.LParam) : int(int16_t(HIWORD(Message.WParam)));
}

}  // namespace

int ListViewStyleOf(HWND Wnd, TControl* Owner) {
  // An owner that is a list view control answers by itself; for a missing or different owner the
  // window is asked. Views without a case of their own, such as tiles, count as the list style.
  if (auto* lv = dynamic_cast<TCustomListView*>(Owner)) {
    return int(lv->ViewStyle());
  }
  switch (DWORD(SendMessageA(Wnd, LVM_GETVIEW, 0, 0))) {
    case LV_VIEW_ICON: return int(TViewStyle::vsIcon);
    case LV_VIEW_DETAILS: return int(TViewStyle::vsReport);
    case LV_VIEW_SMALLICON: return int(TViewStyle::vsSmallIcon);
    default: return int(TViewStyle::vsList);
  }
}

// ---- list view ----

TkcListViewWnd::~TkcListViewWnd() { Leave(); }

void TkcListViewWnd::AfterConstruction() {
  TkcEditWnd::AfterConstruction();
  HotColumn = DownColumn = -1;
  // A header that exists already is hooked now; one created later is caught by WMParentNotify.
  if (HWND h = FindWindowExA(AdaptedWnd, nullptr, "SysHeader32", nullptr)) HookHeader(h);
}

void TkcListViewWnd::SaveOriginalColors() {
  TkcEditWnd::SaveOriginalColors();
  // These replace whatever the edit adapter stored, because a list view keeps its colours itself
  // and gives them out by message.
  OriginalColor = TColor(SendMessageA(AdaptedWnd, LVM_GETBKCOLOR, 0, 0));
  OriginalFontColor = TColor(SendMessageA(AdaptedWnd, LVM_GETTEXTCOLOR, 0, 0));
}

void TkcListViewWnd::RestoreOriginalColors() {
  SendMessageA(AdaptedWnd, LVM_SETTEXTCOLOR, 0, LPARAM(GetSysColor(COLOR_WINDOWTEXT)));
  // The header gets its old procedure back before the final invalidation, so that it repaints
  // itself without the skin. HeaderWnd is null from here on, which is why the header is looked up
  // again at the end.
  ReleaseHeader();
  TkcEditWnd::RestoreOriginalColors();
  // A plain window has no owner control that takes its colours back: the list view does.
  if (!SkinData || !SkinData->HostControl) {
    SendMessageA(AdaptedWnd, LVM_SETBKCOLOR, 0, LPARAM(ColorToRGB(OriginalColor)));
    SendMessageA(AdaptedWnd, LVM_SETTEXTBKCOLOR, 0, LPARAM(ColorToRGB(OriginalColor)));
    SendMessageA(AdaptedWnd, LVM_SETTEXTCOLOR, 0, LPARAM(ColorToRGB(OriginalFontColor)));
  }
  if (HWND h = FindWindowExA(AdaptedWnd, nullptr, "SysHeader32", nullptr)) InvalidateRect(h, nullptr, TRUE);
}

void TkcListViewWnd::ApplySkinColors() {
  TkcEditWnd::ApplySkinColors();
  // In a dialog the list keeps the system window colours, and the section's colours are not used.
  if (CreatedInDialog) {
    SendMessageA(AdaptedWnd, LVM_SETBKCOLOR, 0, LPARAM(GetSysColor(COLOR_WINDOW)));
    SendMessageA(AdaptedWnd, LVM_SETTEXTBKCOLOR, 0, LPARAM(GetSysColor(COLOR_WINDOW)));
    SendMessageA(AdaptedWnd, LVM_SETTEXTCOLOR, 0, LPARAM(GetSysColor(COLOR_WINDOWTEXT)));
    return;
  }
  TkSkinManager* M = TkSkinManager::DefaultManager();
  if (SkinManager) M = SkinManager;
  if (!M || !SkinData || !M->IsSectionIndexValid(SkinData->SectionIndex)) return;
  const TkGeneralData& g = M->gd()[size_t(SkinData->SectionIndex)];
  const COLORREF bk = ColorToRGB(g.Color);
  // This runs at WM_PAINT, so each colour is compared first and sent only when it differs from the
  // one the window already has.
  if (COLORREF(SendMessageA(AdaptedWnd, LVM_GETBKCOLOR, 0, 0)) != bk)
    SendMessageA(AdaptedWnd, LVM_SETBKCOLOR, 0, LPARAM(bk));
  if (COLORREF(SendMessageA(AdaptedWnd, LVM_GETTEXTBKCOLOR, 0, 0)) != bk)
    SendMessageA(AdaptedWnd, LVM_SETTEXTBKCOLOR, 0, LPARAM(bk));
  const COLORREF fc = ColorToRGB(g.FontColor[0]);
  if (COLORREF(SendMessageA(AdaptedWnd, LVM_GETTEXTCOLOR, 0, 0)) != fc)
    SendMessageA(AdaptedWnd, LVM_SETTEXTCOLOR, 0, LPARAM(fc));
}

void TkcListViewWnd::HookHeader(HWND Header) {
  // One link at a time: a second header, or a repeated call, is ignored until ReleaseHeader has
  // cleared FHeaderLink.
  if (!Header || FHeaderLink) return;
  auto* L = new TkcHeaderLink;
  L->Owner = this;
  L->Header = Header;
  L->Stub = CreateProcInstance(&TkcHeaderLink::Proc, L);
  // The old procedure is stored before the stub is installed, since the stub forwards to it.
  L->Prev = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(Header, GWL_WNDPROC));
  SetWindowLongPtrA(Header, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(L->Stub));
  FHeaderLink = L;
  HeaderWnd = Header;
  InvalidateRect(Header, nullptr, TRUE);
}

void TkcListViewWnd::ReleaseHeader() {
  TkcHeaderLink* L = FHeaderLink;
  // The adapter's fields are cleared first, so a nested or repeated call finds no link and
  // returns. What happens to the link then depends on its state: it stays if another subclass sits
  // above it, is freed at once if none of its calls is running, and otherwise is left for Proc to
  // free.
  FHeaderLink = nullptr;
  HeaderWnd = nullptr;
  HotColumn = DownColumn = -1;
  if (!L) return;
  L->Owner = nullptr;
  const bool alive = !L->Dead && IsWindow(L->Header);
  if (alive && reinterpret_cast<WNDPROC>(GetWindowLongPtrA(L->Header, GWL_WNDPROC)) != L->Stub) {
    // A later subclass sits above: putting the old procedure back would cut it out, so the
    // link stays as a pass-through until the header goes.
    return;
  }
  if (alive) SetWindowLongPtrA(L->Header, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(L->Prev));
  if (L->Depth == 0) {
    FreeProcInstance(L->Stub);
    delete L;
  } else {
    L->Dead = true;  // freed when its running call returns
  }
}

LRESULT TkcListViewWnd::CallHeaderPrev(UINT Msg, WPARAM WParam, LPARAM LParam) {
  // After ReleaseHeader there is no link and the answer is 0, so HeaderProc must forward
  // WM_NCDESTROY before it releases the header.
  if (!FHeaderLink || !FHeaderLink->Prev) return 0;
  return CallWindowProcA(FHeaderLink->Prev, FHeaderLink->Header, Msg, WParam, LParam);
}

TRect TkcListViewWnd::ColumnRect(int I) const {
  RECT r{};
  int item = I;
  // Only a header with draggable columns can show them out of item order. With the order array {2,
  // 0, 1}, position 0 gives the rectangle of item 2; without dragging, the position is used as the
  // item index.
  if (GetWindowLongA(HeaderWnd, GWL_STYLE) & HDS_DRAGDROP) {
    const int n = int(SendMessageA(HeaderWnd, HDM_GETITEMCOUNT, 0, 0));
    if (n > 0) {
      std::vector<int> order(size_t(n), 0);
      if (SendMessageA(HeaderWnd, HDM_GETORDERARRAY, WPARAM(n), reinterpret_cast<LPARAM>(order.data())) && I >= 0 &&
          I < n)
        item = order[size_t(I)];
    }
  }
  if (!SendMessageA(HeaderWnd, HDM_GETITEMRECT, WPARAM(item), reinterpret_cast<LPARAM>(&r))) return TRect(0, 0, 0, 0);
  return TRect(r.left, r.top, r.right, r.bottom);
}

int TkcListViewWnd::ColumnAtPoint(POINT Screen) const {
  if (!HeaderWnd) return -2;
  RECT w{};
  GetWindowRect(HeaderWnd, &w);
  // Screen coordinates become header coordinates here. Right and bottom edges are exclusive in the
  // test below, so a point on the border of two columns belongs to the right one.
  const TPoint p(Screen.x - w.left, Screen.y - w.top);
  const int n = int(SendMessageA(HeaderWnd, HDM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    const TRect r = ColumnRect(i);
    if (p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom) return i;
  }
  return -2;
}

void TkcListViewWnd::PaintColumn(HDC DC, const TRect& R, int Index) {
  if (R.Width() <= 0 || R.Height() <= 0) return;
  TkBitmap32 bmp(R.Width(), R.Height());
  // While a column is pressed, it alone gets state 2 and no other column shows as hot. The test
  // for Index >= 0 matters because HotColumn can be -2 as well, the same value that marks the free
  // area, which must not light up.
  const int state = DownColumn >= 0 ? (Index == DownColumn ? 2 : 0) : (Index >= 0 && Index == HotColumn ? 1 : 0);
  TkSkinManager* M = SkinManager ? SkinManager : TkSkinManager::DefaultManager();
  TControl* owner = SkinData ? SkinData->HostControl : nullptr;
  const TColor fill = owner ? owner->Color() : TColor(GetSysColor(COLOR_WINDOW));
  const int section = PaintSectionByName(bmp, "COLHEADER", "BUTTON", state, M, fill);

  HDITEMA item;
  char text[ListHeaderTextMax] = {};
  item.mask = HDI_TEXT | HDI_FORMAT | HDI_BITMAP | HDI_IMAGE | HDI_ORDER;
  item.pszText = text;
  item.cchTextMax = ListHeaderTextMax;
  // The free area has no item, so it gets the section background and nothing else.
  const bool haveItem = Index >= 0 && SendMessageA(HeaderWnd, HDM_GETITEMA, WPARAM(Index), reinterpret_cast<LPARAM>(&item));
  if (haveItem && M) {
    TRect tr(4, 1, R.Width() - 4, R.Height() - 1);
    auto* lv = dynamic_cast<TCustomListView*>(owner);
    TCustomImageList* images = lv ? lv->SmallImages() : nullptr;
    const bool useImage = images && (item.fmt & (HDF_IMAGE | HDF_OWNERDRAW)) && item.iImage >= 0;
    // The image takes its width plus a gap of 4, the arrow below its width plus 6; both are taken
    // from the room for the text.
    const int imageW = useImage ? images->Width() + 4 : 0;
    int glyph = -1;
    if (item.fmt & HDF_SORTDOWN) {
      const int s = M->FindSectionIndex("SCROLLBTNBOTTOM");
      glyph = M->FindMaskInherited(s, "SCROLLBTNBOTTOM", "GLYPHMASK");
    } else if (item.fmt & HDF_SORTUP) {
      const int s = M->FindSectionIndex("SCROLLBTNTOP");
      glyph = M->FindMaskInherited(s, "SCROLLBTNTOP", "GLYPHMASK");
    }
    const bool arrow = M->IsMaskIndexValid(glyph);
    const int arrowW = arrow ? MaskImageWidth(M->ma()[size_t(glyph)]) + 6 : 0;
    const int arrowH = arrow ? MaskImageHeight(M->ma()[size_t(glyph)]) : 0;

    TkBitmapDc dc(bmp);
    if (dc.Dc()) {
      HFONT font = reinterpret_cast<HFONT>(SendMessageA(AdaptedWnd, WM_GETFONT, 0, 0));
      HFONT oldFont = font ? SelectObject(dc.Dc(), font) : nullptr;
      const std::string s(text);
      SIZE ext{};
      GetTextExtentPoint32A(dc.Dc(), s.c_str(), int(s.size()), &ext);
      const int textW = ext.cx + 5;
      TRect t = tr;
      switch (item.fmt & 0xFF & HDF_JUSTIFYMASK) {
        case HDF_RIGHT:
          // In a column 100 wide tr runs from 4 to 96. With a text of 40 pixels (textW 45) and an
          // arrow of 9 (arrowW 15), the left edge is 96 - 15 - 45 = 36 and the right edge 81. A
          // long text stops at the image instead of running over it.
          t.Left = std::max(tr.Left + imageW, tr.Right - arrowW - textW);
          t.Right = tr.Right - arrowW;
          break;
        case HDF_CENTER: {
          // The text, image and arrow widths are centred together. With tr from 4 to 96, textW 45,
          // a 16 pixel image (imageW 20) and no arrow, 27 pixels are free: the text starts at 4 +
          // 13 + 20 = 37 and the image at 17.
          const int free = std::max(0, tr.Width() - textW - arrowW - imageW);
          t.Left = tr.Left + free / 2 + imageW;
          t.Right = std::min(tr.Right, t.Left + textW);
          break;
        }
        default:
          t.Left = tr.Left + imageW;
          t.Right = std::min(tr.Right - arrowW, t.Left + textW);
          break;
      }
      // A pressed column's text moves one pixel right and down. The image takes its x from t.Left
      // and so moves along, but its y is shifted separately.
      if (state == 2) t = TRect(t.Left + 1, t.Top + 1, t.Right + 1, t.Bottom + 1);
      SetBkMode(dc.Dc(), TRANSPARENT);
      TColor fc = 0;
      if (M->IsSectionIndexValid(section)) {
        const TkGeneralData& g = M->gd()[size_t(section)];
        // Hot and pressed columns use the hot font colour only when the section has more than one
        // state.
        fc = state > 0 && g.States > 1 ? g.HotFontColor[0] : g.FontColor[0];
      }
      SetTextColor(dc.Dc(), ColorToRGB(fc));
      RECT rr{t.Left, t.Top, t.Right, t.Bottom};
      DrawTextA(dc.Dc(), s.c_str(), int(s.size()), &rr, 0x8064);
      if (useImage) {
        TCanvas canvas;
        canvas.SetHandle(dc.Dc());
        const int y = (tr.Height() - images->Height()) / 2 + tr.Top + (state == 2 ? 1 : 0);
        images->Draw(&canvas, t.Left - imageW, y, item.iImage, !owner || owner->Enabled());
        // The canvas only borrows the DC, so the handle is taken back before the canvas is
        // destroyed.
        canvas.SetHandle(nullptr);
      }
      if (oldFont) SelectObject(dc.Dc(), oldFont);
      dc.StoreInto(bmp);
      // The arrow goes straight into the bitmap, so it is drawn after the DC's pixels have been
      // stored there.
      if (arrow) {
        // The glyph is arrowW - 6 wide, so the second limit keeps it inside the column. In the
        // right-aligned example above, x is min(87, 91) = 87 and the glyph ends at 96.
        const int ax = std::min(t.Right + 6, R.Width() - arrowW + 6);
        DrawMaskGlyph(bmp, ax, tr.Top + (tr.Height() - arrowH) / 2, M->ma()[size_t(glyph)], state,
                      BuildCacheInfo(&bmp, 0, 0));
      }
    }
  }
  BlitToDc(DC, R.Left, R.Top, R.Width(), R.Height(), bmp, 0, 0);
}

void TkcListViewWnd::PaintHeader(HDC DC) {
  const int n = int(SendMessageA(HeaderWnd, HDM_GETITEMCOUNT, 0, 0));
  int right = 0;
  for (int i = 0; i < n; ++i) {
    const TRect r = ColumnRect(i);
    // Columns shrunk to nothing are skipped.
    if (r.Width() <= 0 || r.Height() <= 0) continue;
    // The loop runs over display positions, as ColumnRect expects, but PaintColumn needs the item
    // index for its text and state.
    PaintColumn(DC, r, int(SendMessageA(HeaderWnd, HDM_ORDERTOINDEX, WPARAM(i), 0)));
    right = std::max(right, r.Right);
  }
  RECT c{};
  GetClientRect(HeaderWnd, &c);
  // The rest of the header is painted too, since WM_ERASEBKGND is answered without erasing
  // anything.
  if (c.right > right && c.bottom > 0) PaintColumn(DC, TRect(right, 0, c.right, c.bottom), -2);
}

LRESULT TkcListViewWnd::HeaderProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  // Outside the report view the header keeps its own behaviour, but its destruction must still
  // release the link.
  if (!ListIsReport(ViewStyle())) {
    const LRESULT r = CallHeaderPrev(Msg, WParam, LParam);
    if (Msg == WM_NCDESTROY) ReleaseHeader();
    return r;
  }
  LRESULT result = 0;
  try {
    switch (Msg) {
      case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(HeaderWnd, &ps);
        if (dc) PaintHeader(dc);
        EndPaint(HeaderWnd, &ps);
        return 0;
      }
      case WM_ERASEBKGND:
        return 1;
      case WM_WINDOWPOSCHANGING:
        if (IsWindowVisible(AdaptedWnd)) SendMessageA(AdaptedWnd, WM_NCPAINT, 0, 0);
        return CallHeaderPrev(Msg, WParam, LParam);
      case WM_NCDESTROY:
        result = CallHeaderPrev(Msg, WParam, LParam);
        ReleaseHeader();
        return result;
      case WM_NCHITTEST: {
        result = CallHeaderPrev(Msg, WParam, LParam);
        // The words are read as signed numbers because a monitor left of or above the primary one
        // has negative coordinates: 0xFFF6 is -10.
        const POINT p{int(int16_t(LOWORD(LParam))), int(int16_t(HIWORD(LParam)))};
        const int pos = ColumnAtPoint(p);
        const int col = pos < 0 ? pos : int(SendMessageA(HeaderWnd, HDM_ORDERTOINDEX, WPARAM(pos), 0));
        // Hit tests arrive with pointer movement, so the header is redrawn only when the hot item
        // changes.
        if (col != HotColumn) {
          HotColumn = col;
          InvalidateRect(HeaderWnd, nullptr, FALSE);
        }
        return result;
      }
      case WM_LBUTTONUP:
        DownColumn = -1;
        return CallHeaderPrev(Msg, WParam, LParam);
      case WM_LBUTTONDOWN: {
        HWND header = HeaderWnd;
        result = CallHeaderPrev(Msg, WParam, LParam);
        // The old procedure may lead to the header being released or replaced, so the hit test
        // goes on only if it is still the same window.
        if (!HeaderWnd || HeaderWnd != header) return result;
        HDHITTESTINFO hit;
        hit.pt = POINT{int(int16_t(LOWORD(LParam))), int(int16_t(HIWORD(LParam)))};
        const int item = int(SendMessageA(HeaderWnd, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
        // A press on a divider resizes a column, so no column is shown as pressed.
        DownColumn = (hit.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) ? -1 : item;
        RedrawWindow(HeaderWnd, nullptr, nullptr, RDW_INVALIDATE);
        return result;
      }
      default:
        return CallHeaderPrev(Msg, WParam, LParam);
    }
  } catch (const std::exception& e) {
    // An exception must not pass through the system's window dispatch. It is reported here, and
    // the result reached so far is returned.
    if (Application) Application->HandleException(nullptr, e);
  }
  return result;
}

// The list view's own suite answers, then what it does before and after the edit adapter's
// procedure: skin colours at paint, the header's hot column dropped when the pointer leaves it,
// thumb dragging scrolled by lines or item widths, the header hooked once it is made.
void TkcListViewWnd::SkinWndProc(TMessage& Message) {
  if (Detached || !SkinData) {
    TkcEditWnd::SkinWndProc(Message);
    return;
  }
  if (Message.Msg == SuiteMessage && ListSuiteCommand(Message)) return;
  if (ListBeforeChain(Message)) return;
  TkcEditWnd::SkinWndProc(Message);
  // The edit adapter may have detached this adapter during the call, and the last stage uses
  // SkinData.
  if (!Detached) ListAfterChain(Message);
}

bool TkcListViewWnd::ListSuiteCommand(TMessage& Message) {
  switch (SuiteSubCommand(uint32_t(Message.WParam))) {
    case scRepaintSkin: RepaintSkinWithHeader(Message); return true;
    case scAskSectionIndex: AnswerSectionIndex(Message); return true;
    case scScrollBefore: Message.Result = 1; return true;
    default: return false;
  }
}

// Scroll messages end here because their handlers call the old procedure themselves; the other
// cases only prepare and let the message go on to the edit adapter.
bool TkcListViewWnd::ListBeforeChain(TMessage& Message) {
  switch (Message.Msg) {
    case WM_PAINT: ApplySkinColors(); return false;
    case WM_NCHITTEST: LeaveHeaderHot(); return false;
    case WM_NCPAINT: Message.Result = 0; return false;
    case WM_HSCROLL: WMHScroll(Message); return true;
    case WM_VSCROLL: WMVScroll(Message); return true;
    default: return false;
  }
}

void TkcListViewWnd::ListAfterChain(TMessage& Message) {
  switch (Message.Msg) {
    case WM_STYLECHANGED:
    case LVM_ARRANGE:
    // A new item or another arrangement can change the scroll range. During an update the refresh
    // is left out.
    case LVM_INSERTITEMA: if (!SkinData->IsUpdating()) UpdateScrolls(true); break;
    case WM_LBUTTONUP: ReleaseCapture(); break;
    case WM_PARENTNOTIFY: WMParentNotify(Message); break;
    case WM_PRINT: PrintHeader(Message); break;
    default: break;
  }
}

void TkcListViewWnd::RepaintSkinWithHeader(TMessage& Message) {
  // The command does not come back to the common path, so the edit adapter is called from here.
  // The header is a separate window and needs its own repaint.
  TkcEditWnd::SkinWndProc(Message);
  if (HeaderWnd) InvalidateRect(HeaderWnd, nullptr, FALSE), UpdateWindow(HeaderWnd);
}

void TkcListViewWnd::AnswerSectionIndex(TMessage& Message) {
  if (auto* info = reinterpret_cast<TkcSectionInfo*>(Message.LParam)) info->Index = SkinData->SectionIndex;
  Message.Result = 0;
}

// The pointer is over the list, not the header: no header column stays hot or pressed.
void TkcListViewWnd::LeaveHeaderHot() {
  // Without this test, pointer movement over the list would keep invalidating the header.
  if (HotColumn == -1 && DownColumn == -1) return;
  HotColumn = DownColumn = -1;
  if (HeaderWnd) InvalidateRect(HeaderWnd, nullptr, FALSE);
}

// A dragged thumb scrolls by columns in the list view (item widths), by pixels elsewhere.
void TkcListViewWnd::WMHScroll(TMessage& Message) {
  if (LOWORD(Message.WParam) != SB_THUMBTRACK) {
    Message.Result = CallPrevWndProc(Message);
    return;
  }
  const int pos = ListTrackPos(Message);
  int delta = pos - LastThumbPosition();
  // LVM_SCROLL takes pixels, while the thumb counts columns in the list style. From position 2 to
  // 3 with items 120 wide, the delta is 120.
  if (ListIsList(ViewStyle())) delta *= ListItemRect0(AdaptedWnd).Width();
  // The new position is stored before scrolling, so a message arriving during the scroll measures
  // its delta from there.
  ScrollTrackState().LastTrackPos = pos;
  SendMessageA(AdaptedWnd, LVM_SCROLL, WPARAM(delta), 0);
}

// A dragged thumb scrolls by lines in the report view (item heights), by pixels elsewhere.
void TkcListViewWnd::WMVScroll(TMessage& Message) {
  if (LOWORD(Message.WParam) != SB_THUMBTRACK) {
    // For the control, LParam names a separate scroll bar control; 0 means the window's own bar.
    Message.LParam = 0;
    Message.Result = CallPrevWndProc(Message);
    return;
  }
  const int pos = ListTrackPos(Message);
  if (pos == LastThumbPosition()) return;
  int delta = pos - LastThumbPosition();
  // In the report view the thumb counts lines: from 10 to 13 with items 17 high, the delta is 51
  // pixels.
  if (ListIsReport(ViewStyle())) delta *= ListItemRect0(AdaptedWnd).Height();
  ScrollTrackState().LastTrackPos = pos;
  SendMessageA(AdaptedWnd, LVM_SCROLL, 0, LPARAM(delta));
}

// The report header made after the adapter is subclassed as soon as it exists.
void TkcListViewWnd::WMParentNotify(TMessage& Message) {
  // HeaderWnd is null again after ReleaseHeader, so a header created anew is hooked as well.
  if (LOWORD(Message.WParam) != WM_CREATE || HeaderWnd) return;
  HWND child = reinterpret_cast<HWND>(Message.LParam);
  char cls[96] = {};
  GetClassNameA(child, cls, int(sizeof cls));
  if (std::string(cls) == "SysHeader32") HookHeader(child);
}

// The skinned header goes into the printed picture, inside the frame.
void TkcListViewWnd::PrintHeader(TMessage& Message) {
  if (!HeaderWnd || !ListIsReport(ViewStyle()) || !Message.WParam) return;
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  const int saved = SaveDC(dc);
  POINT old{};
  GetWindowOrgEx(dc, &old);
  // Lowering the origin moves the drawing inwards: with an origin of 0 and a FrameLeft of 2 it
  // becomes -2, and the header's pixel 0 lands at 2. RestoreDC undoes this for the caller.
  SetWindowOrgEx(dc, old.x - FrameLeft, old.y - FrameLeft, nullptr);
  PaintHeader(dc);
  RestoreDC(dc, saved);
}

// ---- tree view ----

void TkcTreeViewWnd::ApplySkinColors() {
  ColorsApplied = true;
  TkSkinManager* M = SkinManager ? SkinManager : TkSkinManager::DefaultManager();
  TColor colour = TColor(GetSysColor(COLOR_WINDOW));
  bool hot = false;
  if (!CreatedInDialog) {
    if (!M || !SkinData || !M->IsSectionIndexValid(SkinData->SectionIndex)) return;
    const TkGeneralData& g = M->gd()[size_t(SkinData->SectionIndex)];
    hot = g.States > 1 && SkinData->IsHotOrFocused();
    colour = hot ? g.HotColor : g.Color;
    if (TControl* owner = SkinData->HostControl) {
      // A custom font or custom colour set on the skin data takes precedence over the section's.
      if (!SkinData->GetCustomFont()) {
        const TColor fc = hot ? g.HotFontColor[0] : g.FontColor[0];
        if (owner->Font()->Color() != fc) owner->Font()->SetColor(fc);
      }
      // If the owner control already has the wanted colour, nothing is sent to the window.
      if (SkinData->GetCustomColor() || owner->Color() == colour) return;
    }
  }
  // Only when it differs: setting it invalidates the window, and painting applies the colours.
  const COLORREF bk = ColorToRGB(colour);
  if (COLORREF(SendMessageA(AdaptedWnd, TVM_GETBKCOLOR, 0, 0)) != bk) SendMessageA(AdaptedWnd, TVM_SETBKCOLOR, 0, LPARAM(bk));
}

void TkcTreeViewWnd::RestoreOriginalColors() {
  TkcEditWnd::RestoreOriginalColors();
  if (IsWindowVisible(AdaptedWnd)) SendMessageA(AdaptedWnd, TVM_SETBKCOLOR, 0, LPARAM(GetSysColor(COLOR_WINDOW)));
}

void TkcTreeViewWnd::SkinWndProc(TMessage& Message) {
  if (Detached || !SkinData) {
    TkcEditWnd::SkinWndProc(Message);
    return;
  }
  if (Message.Msg == WM_ERASEBKGND) {
    auto* tv = dynamic_cast<TCustomTreeView*>(SkinData->HostControl);
    // A control with its own advanced drawing handler erases its background itself, so the skin's
    // fill must not cover it.
    if (tv && tv->OnAdvancedCustomDraw) {
      Message.Result = CallPrevWndProc(Message);
      return;
    }
    TkSkinManager* M = SkinManager ? SkinManager : TkSkinManager::DefaultManager();
    if (M && !SkinData->IsUpdating()) {
      if (SkinData->BackgroundDirty) PrepareEditCache(SkinData, AdaptedWnd, CreatedInDialog);
      // The extents used for the fill below are refreshed first, so that it covers the window's
      // present size.
      GetWindowGeometry(this);
      TColor colour = TColor(GetSysColor(COLOR_WINDOW));
      if (!CreatedInDialog && M->IsSectionIndexValid(SkinData->SectionIndex))
        colour = M->gd()[size_t(SkinData->SectionIndex)].Color;
      HDC dc = Message.WParam ? reinterpret_cast<HDC>(Message.WParam) : GetDC(AdaptedWnd);
      if (dc) {
        FillDcRect(dc, TRect(0, 0, WindowExtentX, WindowExtentY), colour);
        // Only a DC obtained here is released; one passed in WParam belongs to the sender.
        if (!Message.WParam) ReleaseDC(AdaptedWnd, dc);
      }
      Message.Result = 0;
      return;
    }
  }
  // The class library pushes its control's colour into the window again whenever its font
  // changes; painting puts the skin's back first.
  if (Message.Msg == WM_PAINT && SkinData->HasActiveSkin(false)) ApplySkinColors();
  TkcEditWnd::SkinWndProc(Message);
  if (Message.Msg == WM_LBUTTONUP && !Detached) ReleaseCapture();
}

void RefreshTreeViewWndAdapter(TkCommonData* SkinData, TkcTreeViewWnd*& Adapter) {
  if (!SkinData) return;
  auto* owner = dynamic_cast<TWinControl*>(SkinData->HostControl);
  if (!owner) return;
  if (SkinData->HasActiveSkin(false)) {
    // A detached adapter no longer serves its window, so it is replaced. The caller's pointer is
    // updated with each deletion, which lets this function be called repeatedly.
    if (Adapter && Adapter->Detached) {
      delete Adapter;
      Adapter = nullptr;
    }
    if (!Adapter)
      Adapter = NewAdapter<TkcTreeViewWnd>(owner->Handle(), SkinData, SkinData->SkinManager(), SkinData->SkinSection(),
                                           true);
  } else {
    delete Adapter;
    Adapter = nullptr;
  }
}

// Dialog children have no skin data of their own to hand over, so the factories pass null for it,
// along with the manager and section they are given.
void RegisterListDialogAdapters() {
  SetDialogAdapterFactory(TkcDialogAdapterKind::ListView,
                          [](HWND W, TkSkinManager* M, const std::string& Section, bool Repaint) -> TkcMainWnd* {
                            return NewAdapter<TkcListViewWnd>(W, nullptr, M, Section, Repaint);
                          });
  SetDialogAdapterFactory(TkcDialogAdapterKind::TreeView,
                          [](HWND W, TkSkinManager* M, const std::string& Section, bool Repaint) -> TkcMainWnd* {
                            return NewAdapter<TkcTreeViewWnd>(W, nullptr, M, Section, Repaint);
                          });
}

}  // namespace skin
