/*
 * Skins a combo box and its list while the native windows go on doing the work. The combo first
 * paints itself; then the frame, the selected text of the list style and the drop button are laid
 * over it from the cache bitmap. The list gets its adapter only when the combo receives
 * WM_CTLCOLORLISTBOX, which names the list window, and that adapter paints the list's border and
 * scroll bars. The combo keeps the list's window and adapter as a pair, and both are given up
 * together when the skin is unloaded or the combo's adapter is destroyed.
 */
#include "skin/forms/combo_wnd.h"

#include <algorithm>

#include "classlib/stdctrls.h"
#include "platform/controls/controls.h"
#include "skin/core/control_paint.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_regions.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"
#include "skin/forms/dialog_hook.h"

namespace skin {

namespace {
// The messages a drop-down list sends itself when it starts and ends tracking the mouse.
constexpr UINT ListTrackBegin = 0x1AE, ListTrackEnd = 0x1AF;
constexpr DWORD ComboExRtlReading = 0x2000;

// The style bits that hold the combo's type (simple, drop-down or drop-down list).
constexpr DWORD ComboTypeMask = CBS_SIMPLE | CBS_DROPDOWN | CBS_DROPDOWNLIST;

// The types are the numbers 1, 2 and 3, and CBS_DROPDOWNLIST (3) has the bits of both others, so
// callers compare the whole result and do not test single bits.
int ComboType(HWND Wnd) { return int(GetWindowLongA(Wnd, GWL_STYLE) & ComboTypeMask); }

TRect ComboWindowRect(HWND Wnd) {
  RECT r{};
  GetWindowRect(Wnd, &r);
  return TRect(r.left, r.top, r.right, r.bottom);
}
}  // namespace

// Takes the selected item from the list. With no selection, or when the item's length can't be
// read, the window's own text is returned, which is what the user typed in a combo with an edit.
std::string ComboSelectedText(HWND Combo) {
  const LRESULT sel = SendMessageA(Combo, CB_GETCURSEL, 0, 0);
  if (sel >= 0) {
    const LRESULT len = SendMessageA(Combo, CB_GETLBTEXTLEN, WPARAM(sel), 0);
    if (len >= 0) {
      // One more character is reserved for the closing null and cut off again: a 3-letter item
      // uses a buffer of 4. A failed read returns a negative count, which the clamp turns into an
      // empty text.
      std::string s(size_t(len) + 1, '\0');
      const LRESULT got = SendMessageA(Combo, CB_GETLBTEXT, WPARAM(sel), reinterpret_cast<LPARAM>(s.data()));
      s.resize(size_t(std::clamp<LRESULT>(got, 0, len)));
      return s;
    }
  }
  const int n = GetWindowTextLengthA(Combo);
  std::string s(size_t(std::max(n, 0)) + 1, '\0');
  s.resize(size_t(std::max(0, GetWindowTextA(Combo, s.data(), n + 1))));
  return s;
}

// ---- the combo ----

TkcComboBoxWnd::~TkcComboBoxWnd() {
  // The list's adapter goes first, while the combo is still attached. The brushes go last, because
  // the list may paint with them for as long as it can ask this adapter for its colours.
  FreeListAdapter();
  Leave();
  for (auto& [c, b] : FListBrushes) DeleteObject(b);
}

void TkcComboBoxWnd::FreeListAdapter() {
  if (!ListAdapter) return;
  TkcScrollWnd* a = ListAdapter;
  DetachScrollAdapter(ListWnd, true, false, a);
  ListAdapter = nullptr;
  // Clearing the window matters too: ColorListBox makes a new adapter only while ListWnd is null.
  ListWnd = nullptr;
}

// Gives the button in window coordinates, two pixels inside the border. For a window of 120 x 24
// and a scroll bar width of 17 it is 101 to 118 across and 2 to 22 down; with right-to-left
// reading it starts at 2.
void TkcComboBoxWnd::GetButtonRect(TRect& R) {
  const TRect w = ComboWindowRect(AdaptedWnd);
  // The CBS_DROPDOWN bit is also part of CBS_DROPDOWNLIST, so both kinds have a button; a simple
  // combo gets a width of zero, and PaintComboButton then returns early.
  const int bw = (GetWindowLongA(AdaptedWnd, GWL_STYLE) & CBS_DROPDOWN) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
  R.Left = (GetWindowLongA(AdaptedWnd, GWL_EXSTYLE) & ComboExRtlReading) ? 2 : w.Width() - bw - 2;
  R.Top = 2;
  R.Right = R.Left + bw;
  R.Bottom = w.Height() - 2;
}

void TkcComboBoxWnd::PaintComboButton(HDC DC) {
  TkSkinManager* M = SkinManager;
  if (!M || !SkinData->CacheBitmap || SkinData->CacheBitmap->Width() == 0) return;
  TRect b;
  GetButtonRect(b);
  if (b.Width() <= 0 || b.Height() <= 0) return;
  // An open list shows the button pressed, whatever the mouse is doing.
  const int state = (ListWnd && IsWindowVisible(ListWnd)) ? 2
                    : (SkinData->IsHotOrFocused() || M->HotWindow() == AdaptedWnd) ? 1
                                                                                    : 0;
  // The button is drawn on a copy, so the cache keeps the bare background. Each later repaint of
  // the button can start from it instead of drawing over the last button.
  TkBitmap32 copy(SkinData->CacheBitmap->Width(), SkinData->CacheBitmap->Height());
  CopyRect(copy, 0, 0, *SkinData->CacheBitmap, TRect(0, 0, copy.Width(), copy.Height()));
  const TkcCommonIndexes& C = M->ConstData;
  if (M->IsSectionIndexValid(C.ComboButtonIndex)) {
    // The cache at the button's place is the background, so see-through parts of the button show
    // the combo behind them.
    TkcCacheInfo bg = BuildCacheInfo(SkinData->CacheBitmap.get(), b.Left, b.Top);
    TkBitmap32 piece(b.Width(), b.Height());
    PaintSectionWithBorder(C.ComboButtonIndex, C.ComboButtonMask, C.ComboButtonTexture, C.ComboButtonHotTexture, "COMBOBTN",
                           bg, state, TRect(0, 0, b.Width(), b.Height()), TPoint(0, 0), piece, M);
    CopyRect(copy, b.Left, b.Top, piece, TRect(0, 0, b.Width(), b.Height()));
  }
  if (M->IsMaskIndexValid(C.ComboGlyphMask)) {
    const TkMaskData& g = M->ma()[size_t(C.ComboGlyphMask)];
    const int gw = MaskImageWidth(g), gh = MaskImageHeight(g);
    // The glyph is centred across the button but in the height of the whole window.
    DrawMaskGlyph(copy, b.Left + (b.Width() - gw) / 2, (copy.Height() - gh) / 2, g, state, BuildCacheInfo(&copy, 0, 0));
  }
  BlitToDc(DC, b.Left, b.Top, b.Width(), b.Height(), copy, b.Left, b.Top);
}

void TkcComboBoxWnd::RepaintComboButton() {
  // The button's rectangle counts from the window's corner, so a window device is needed and not a
  // client one.
  HDC dc = GetWindowDC(AdaptedWnd);
  if (!dc) return;
  PaintComboButton(dc);
  ReleaseDC(AdaptedWnd, dc);
}

void TkcComboBoxWnd::PaintComboText() {
  if (!SkinData->CacheBitmap || SkinData->CacheBitmap->Width() == 0) return;
  TkBitmap32& cache = *SkinData->CacheBitmap;
  TRect b;
  GetButtonRect(b);
  const bool rtl = GetWindowLongA(AdaptedWnd, GWL_EXSTYLE) & ComboExRtlReading;
  // The text keeps three pixels from the border and ends where the button begins: 3 to 101 in a
  // combo 120 wide with its button at 101. With right-to-left reading it starts behind the button
  // instead.
  RECT r{rtl ? b.Right : 3, 3, rtl ? cache.Width() - 3 : b.Left, cache.Height() - 3};
  if (r.right <= r.left || r.bottom <= r.top) return;
  const std::string text = ComboSelectedText(AdaptedWnd);
  TkBitmapDc dc(cache);
  if (!dc.Dc()) return;
  // A hosted combo uses its control's font and another one asks its window. A null answer leaves
  // the device's default font in place.
  HFONT font = SkinData->HostControl ? SkinData->HostControl->Font()->Handle()
                                     : reinterpret_cast<HFONT>(SendMessageA(AdaptedWnd, WM_GETFONT, 0, 0));
  HFONT old = font ? SelectObject(dc.Dc(), font) : nullptr;
  const UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (rtl ? DT_RIGHT | DT_RTLREADING : 0);
  // Only the list style shows its selection highlighted here, and only while the combo itself has
  // the focus.
  if (ComboType(AdaptedWnd) == CBS_DROPDOWNLIST && GetFocus() == AdaptedWnd) {
    HBRUSH hb = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
    FillRect(dc.Dc(), &r, hb);
    DeleteObject(hb);
    SetBkMode(dc.Dc(), TRANSPARENT);
    SetTextColor(dc.Dc(), GetSysColor(COLOR_HIGHLIGHTTEXT));
    RECT t{r.left + 1, r.top + 1, r.right, r.bottom};
    DrawTextA(dc.Dc(), text.c_str(), int(text.size()), &t, fmt);
    DrawFocusRect(dc.Dc(), &r);
  } else {
    SetBkMode(dc.Dc(), TRANSPARENT);
    TColor fc = 0;
    if (SkinManager && SkinManager->IsSectionIndexValid(SkinData->SectionIndex))
      fc = SkinManager->gd()[size_t(SkinData->SectionIndex)].FontColor[0];
    SetTextColor(dc.Dc(), ColorToRGB(fc));
    DrawTextA(dc.Dc(), text.c_str(), int(text.size()), &r, fmt);
  }
  // The font belongs to the control or the window, so it is taken out of the device before the
  // device goes away.
  if (old) SelectObject(dc.Dc(), old);
  // The text was drawn through the device and has to be brought back into the cache, which
  // PaintComboFrame then copies to the window.
  dc.StoreInto(cache);
}

void TkcComboBoxWnd::PrepareSimpleComboCache() {
  const TRect w = ComboWindowRect(AdaptedWnd);
  // Only the upper part is pictured, not the list below it: an item height of 15 gives 23.
  const int H = int(SendMessageA(AdaptedWnd, CB_GETITEMHEIGHT, 0, 0)) + 8;
  SkinData->PrepareCacheBitmap();
  SkinData->CacheBitmap->SetSize(std::max(0, w.Width()), std::max(0, H));
  TkBitmap32& c = *SkinData->CacheBitmap;
  TkSkinManager* M = SkinManager;
  const TColor border = M ? M->SkinData().BorderColor : TColor(0xFF00FF);
  // The plain look with a one-pixel border needs both a dialog and a border colour from the skin.
  // The value 0xFF00FF, also used when there is no manager, leads to the ordinary skin painting.
  if (CreatedInDialog && border != TColor(0xFF00FF)) {
    FillArgbRect(c, TRect(0, 0, c.Width(), c.Height()), TColor(GetSysColor(COLOR_WINDOW)), 255);
    FillArgbFrame(c, TRect(0, 0, c.Width(), c.Height()), 1, 1, 1, 1, border);
  } else {
    TkcCacheInfo pci;
    SkinData->GetParentCacheInfo(pci);
    PaintSkinDataItem(*SkinData, pci, SkinData->IsHotOrFocused() ? 1 : 0, TRect(0, 0, c.Width(), c.Height()),
                      PosInParent, c, true);
  }
}

// Hands out one brush for each colour and keeps it until the destructor. The list goes on using
// the brush after the message has returned, so it can't be deleted at once, and making a new one
// for each message would pile up handles.
HBRUSH TkcComboBoxWnd::ListBrush(TColor Color) {
  auto it = FListBrushes.find(Color);
  if (it != FListBrushes.end()) return it->second;
  HBRUSH b = CreateSolidBrush(ColorToRGB(Color));
  FListBrushes[Color] = b;
  return b;
}

void TkcComboBoxWnd::ColorListBox(TMessage& Message) {
  // Making the adapter resizes the list and can bring this message in again; the flag stops the
  // nested call before a second adapter is made.
  if (ListOpening) return;
  ListOpening = true;
  // The edit adapter answers first, and its result stands unless the skin's colours replace it
  // below.
  TkcEditWnd::SkinWndProc(Message);
  if (!ListWnd && Message.LParam) {
    ListWnd = reinterpret_cast<HWND>(Message.LParam);
    if (!ListAdapter) {
      // InDialogSetup is changed only around the creation, so that the list is set up as the combo
      // was, and is then put back for adapters made later.
      const bool saved = InDialogSetup;
      if (!SkinData->HostControl) InDialogSetup = CreatedInDialog;
      ListAdapter = TkcComboListWnd::CreateEx(ListWnd, nullptr, SkinData->SkinManager(), "EDIT",
                                             SendMessageA(AdaptedWnd, CB_GETCOUNT, 0, 0) > 0,
                                             ComboType(AdaptedWnd) == CBS_SIMPLE);
      InDialogSetup = saved;
    }
  }
  if (ListWnd) {
    TkcSectionInfo info;
    // With -1 as the start value, a list that does not answer counts as having no section and
    // keeps the result it has.
    info.Index = -1;
    SendSuiteCommand(ListWnd, scAskSectionIndex, reinterpret_cast<LPARAM>(&info));
    TkSkinManager* M = SkinManager;
    if (M && M->IsSectionIndexValid(info.Index) && !CreatedInDialog) {
      const TkGeneralData& g = M->gd()[size_t(info.Index)];
      HDC dc = reinterpret_cast<HDC>(Message.WParam);
      // A negative font colour means that the text colour is left alone.
      if (g.FontColor[0] >= 0) SetTextColor(dc, ColorToRGB(g.FontColor[0]));
      SetBkColor(dc, ColorToRGB(g.Color));
      // For this message the result is the brush that Windows fills the list's background with.
      Message.Result = reinterpret_cast<LRESULT>(ListBrush(g.Color));
    }
  }
  ListOpening = false;
}

// One named handler per message; a handler answers true when the message ends there, otherwise
// it goes on to the edit adapter's procedure.
void TkcComboBoxWnd::SkinWndProc(TMessage& Message) {
  if (Detached || !SkinData || !SkinData->HasActiveSkin(false)) {
    TkcEditWnd::SkinWndProc(Message);
    return;
  }
  if (Message.Msg == SuiteMessage) {
    ComboSuiteCommand(Message);
    return;
  }
  if (!ComboMessage(Message)) TkcEditWnd::SkinWndProc(Message);
}

// Every suite command goes on to the edit adapter; some are followed up here.
void TkcComboBoxWnd::ComboSuiteCommand(TMessage& Message) {
  switch (SuiteSubCommand(uint32_t(Message.WParam))) {
    case scSkinUnloaded: SkinUnloaded(Message); return;
    case scMouseIn: ChainAndRepaintButton(Message); return;
    case scMouseOut: ChainAndRepaintButton(Message); return;
    default: TkcEditWnd::SkinWndProc(Message); return;
  }
}

bool TkcComboBoxWnd::ComboMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SETFOCUS: ChainAndRepaintButton(Message); return true;
    case WM_LBUTTONUP: ChainAndRepaintButton(Message); return true;
    case WM_KILLFOCUS: FocusLeft(Message); return true;
    case CM_EXIT: FocusLeft(Message); return true;
    case WM_PAINT: ComboPaint(Message); return true;
    case WM_ERASEBKGND: Message.Result = 1; return true;
    case WM_DRAWITEM: WMDrawItem(Message); return true;
    case WM_NCCALCSIZE: WMNcCalcSize(Message); return true;
    case WM_COMMAND: ComboCommand(Message); return true;
    case CN_COMMAND: ComboCommand(Message); return true;
    case WM_CTLCOLORLISTBOX: ColorListBox(Message); return true;
    case CM_MOUSEENTER: return CMMouseEnter(Message);
    case CM_MOUSELEAVE: return CMMouseLeave(Message);
    default: return false;
  }
}

// The skin's list goes with the skin: the list gets its plain border back.
void TkcComboBoxWnd::SkinUnloaded(TMessage& Message) {
  // Compared before the message goes on, because handling the unload may change SkinManager. The
  // command is passed on in any case, and only the combo's own skin going away touches the list.
  const bool forUs = reinterpret_cast<TkSkinManager*>(Message.LParam) == SkinManager;
  TkcEditWnd::SkinWndProc(Message);
  if (!forUs || !ListWnd) return;
  const LONG s = GetWindowLongA(ListWnd, GWL_STYLE);
  SetWindowLongA(ListWnd, GWL_STYLE, LONG((DWORD(s) & ~DWORD(WS_THICKFRAME)) | WS_BORDER));
  FreeListAdapter();
}

void TkcComboBoxWnd::ChainAndRepaintButton(TMessage& Message) {
  // The message is handled first, so that the button is drawn with the new focus and hot state.
  TkcEditWnd::SkinWndProc(Message);
  RepaintComboButton();
}

// The combo keeps the focus look while the focus is in its own edit.
void TkcComboBoxWnd::FocusLeft(TMessage& Message) {
  auto* owner = dynamic_cast<TWinControl*>(SkinData->HostControl);
  // Only a hosted combo can keep the look: the window that now has the focus must be a direct
  // child of this one. A combo without a host control loses it at once.
  SkinData->HasFocus = owner && GetFocus() && GetParent(GetFocus()) == AdaptedWnd;
  SkinData->BackgroundDirty = true;
  // Goes to the window's own procedure and not to the edit adapter, so the focus flag set above
  // stays as it is.
  Message.Result = CallPrevWndProc(Message);
  if (HasStateImages(SkinData) && owner && owner->CanFocus() && owner->TabStop())
    SendMessageA(owner->Handle(), WM_NCPAINT, 0, 0);
  RepaintComboButton();
}

// The window paints itself first; the skin's frame and button go over it.
void TkcComboBoxWnd::ComboPaint(TMessage& Message) {
  if (!ColorsApplied) ApplySkinColors();
  GetWindowGeometry(this);
  // The native painting also validates the window, so no BeginPaint is needed here. The skin has
  // to follow it, or it would be painted over.
  Message.Result = CallPrevWndProc(Message);
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  const bool fetched = !dc;
  if (fetched) dc = GetWindowDC(AdaptedWnd);
  if (!dc) return;
  PaintComboFrame(dc);
  if (fetched) ReleaseDC(AdaptedWnd, dc);
}

void TkcComboBoxWnd::PaintComboFrame(HDC DC) {
  if (ComboType(AdaptedWnd) == CBS_SIMPLE) {
    PrepareSimpleComboCache();
    const TkBitmapDc src(*SkinData->CacheBitmap);
    // Only a frame three pixels wide is copied, so the edit inside keeps what the window has
    // drawn.
    CopyDcFrame(DC, 0, 0, SkinData->CacheBitmap->Width(), SkinData->CacheBitmap->Height(), src.Dc(), 0, 0, 3);
    return;
  }
  // The cache is marked dirty before the command that prepares it, so that it is built afresh for
  // each paint.
  SkinData->BackgroundDirty = true;
  SendSuiteCommand(AdaptedWnd, scPrepareCache, 0);
  if (!SkinData->CacheBitmap || SkinData->CacheBitmap->Width() <= 0) return;
  if (ComboType(AdaptedWnd) == CBS_DROPDOWNLIST) {
    // The list style shows the selection in the cache, not an edit of its own.
    PaintComboText();
    BlitToDc(DC, 0, 0, SkinData->CacheBitmap->Width(), SkinData->CacheBitmap->Height(), *SkinData->CacheBitmap, 0, 0);
  } else {
    const TkBitmapDc src(*SkinData->CacheBitmap);
    CopyDcFrame(DC, 0, 0, SkinData->CacheBitmap->Width(), SkinData->CacheBitmap->Height(), src.Dc(), 0, 0, 3);
  }
  // The button comes last, since the copy above covers the whole window in the list style and
  // would wipe it out.
  PaintComboButton(DC);
}

// A control's combo is painted again at once (the skinned look over what was drawn).
void TkcComboBoxWnd::RedrawHostedNow() {
  if (!SkinData->HostControl) return;
  InvalidateRect(AdaptedWnd, nullptr, FALSE);
  UpdateWindow(AdaptedWnd);
}

void TkcComboBoxWnd::WMDrawItem(TMessage& Message) {
  // The item is drawn by the native procedure first, and a hosted combo then puts its skinned look
  // back over it.
  Message.Result = CallPrevWndProc(Message);
  RedrawHostedNow();
}

void TkcComboBoxWnd::WMNcCalcSize(TMessage& Message) {
  TkcEditWnd::SkinWndProc(Message);
  // Set after the edit adapter has done its own calculation, which would otherwise have the last
  // word. The value matches the three-pixel frame that PaintComboFrame copies.
  FrameLeft = 3;
}

// A closed list lets the button go.
void TkcComboBoxWnd::ComboCommand(TMessage& Message) {
  // The notification code is in the high word. A notification reflected by the class library
  // counts for any type, while a plain WM_COMMAND counts only for the drop-down type.
  if (HIWORD(Message.WParam) == CBN_CLOSEUP && (Message.Msg == CN_COMMAND || ComboType(AdaptedWnd) == CBS_DROPDOWN)) {
    SkinData->BackgroundDirty = true;
    RepaintComboButton();
  }
  TkcEditWnd::SkinWndProc(Message);
}

bool TkcComboBoxWnd::CMMouseEnter(TMessage& Message) {
  // A second enter message changes nothing here and simply goes on to the edit adapter.
  if (SkinData->IsMouseOver) return false;
  SkinData->IsMouseOver = true;
  // The flags are set before the message is passed on, so that whatever it paints already has the
  // hot look.
  SkinData->BackgroundDirty = true;
  TkcEditWnd::SkinWndProc(Message);
  RedrawHostedNow();
  return true;
}

// The mouse leaving for the combo's own edit or list stays over the combo.
bool TkcComboBoxWnd::CMMouseLeave(TMessage& Message) {
  if (!SkinData->IsMouseOver) return false;
  POINT c{};
  GetCursorPos(&c);
  const TRect w = ComboWindowRect(AdaptedWnd);
  // The cursor is still inside the combo's rectangle, so the message ends here and the hot look
  // stays.
  if (c.x >= w.Left && c.x < w.Right && c.y >= w.Top && c.y < w.Bottom) return true;
  SkinData->IsMouseOver = false;
  SkinData->BackgroundDirty = true;
  TkcEditWnd::SkinWndProc(Message);
  RedrawHostedNow();
  return true;
}

// ---- the list ----

TkcComboListWnd::TkcComboListWnd(HWND Handle, TkCommonData* Data, TkSkinManager* Manager, const std::string& SkinSection,
                                 bool Repaint)
    : TkcEditWnd(Handle, Data, Manager, SkinSection, Repaint) {}

TkcComboListWnd* TkcComboListWnd::CreateEx(HWND Handle, TkCommonData* Data, TkSkinManager* Manager,
                                           const std::string& Section, bool Repaint, bool Simple) {
  auto* a = new TkcComboListWnd(Handle, Data, Manager, Section, Repaint);
  // Set between the constructor and AfterConstruction, so that messages arriving during the setup
  // already find the right kind of list.
  a->SimpleStyle = Simple;
  a->AfterConstruction();
  RECT r{};
  GetWindowRect(Handle, &r);
  // Records the bounds as they were before the change of size below.
  a->ScreenBounds = TRect(r.left, r.top, r.right, r.bottom);
  // SWP_FRAMECHANGED makes the list work out its frame again, now through this adapter. The list
  // also grows by a pixel, from 100 to 101 for example. The list of a simple combo is part of the
  // combo and keeps its size.
  if (!Simple)
    SetWindowPos(Handle, nullptr, 0, 0, r.right - r.left + 1, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOCOPYBITS | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
  return a;
}

bool TkcComboListWnd::ReleasesCaptureOnButtonUp() const {
  // An open drop-down list holds the mouse capture to notice clicks outside it, so the capture is
  // given up only for a hosted list or a simple one.
  return (SkinData && SkinData->HostControl) || SimpleStyle;
}
bool TkcComboListWnd::PassesButtonUpOn() const { return ReleasesCaptureOnButtonUp(); }

void TkcComboListWnd::PrepareComboListCache() {
  GetWindowGeometry(this);
  // A simple list is prepared through the general command. A drop-down list gets a plain fill with
  // a one-pixel border, for which the skin's indexes and colours are refreshed first.
  if (SimpleStyle) {
    SendSuiteCommand(AdaptedWnd, scPrepareCache, 0);
    return;
  }
  SkinData->RefreshSkinIndexes();
  ApplySkinColors();
  SkinData->PrepareCacheBitmap();
  SkinData->CacheBitmap->SetSize(WindowExtentX, WindowExtentY);
  TkBitmap32& c = *SkinData->CacheBitmap;
  FillArgbRect(c, TRect(0, 0, c.Width(), c.Height()), SkinColor, 255);
  FillArgbFrame(c, TRect(0, 0, c.Width(), c.Height()), 1, 1, 1, 1, EdgeColor);
  SkinData->BackgroundDirty = false;
}

// One named handler per message; a handler answers true when the message ends there, otherwise
// it goes on to the edit adapter's procedure (and a moved list updates its scroll bars).
void TkcComboListWnd::SkinWndProc(TMessage& Message) {
  if (Detached || !SkinData || !SkinData->HasActiveSkin(false)) {
    TkcEditWnd::SkinWndProc(Message);
    return;
  }
  if (ListMessage(Message)) return;
  TkcEditWnd::SkinWndProc(Message);
  // The bars are updated once the list has taken its new place and size.
  if (Message.Msg == WM_WINDOWPOSCHANGED) UpdateScrolls(true);
}

bool TkcComboListWnd::ListMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ERASEBKGND: ListEraseBkgnd(Message); return true;
    case WM_NCCALCSIZE: NcCalcSize(Message); return true;
    case WM_NCPAINT: ListNcPaint(); return true;
    case WM_NCLBUTTONDOWN: NcButtonDownAt(Message); return true;
    case WM_NCLBUTTONDBLCLK: NcButtonDownAt(Message); return true;
    // Scroll messages go straight to the native list, past the edit adapter, and end here.
    case WM_HSCROLL: Message.Result = CallPrevWndProc(Message); return true;
    case WM_VSCROLL: Message.Result = CallPrevWndProc(Message); return true;
    // Only noted here; the message still goes on to the edit adapter.
    case ListTrackBegin: Tracking = true; return false;
    case ListTrackEnd: TrackEnded(); return false;
    case WM_LBUTTONUP: ListLButtonUp(Message); return true;
    default: return false;
  }
}

void TkcComboListWnd::ListEraseBkgnd(TMessage& Message) {
  // Without a device there is nothing to fill, so the native list answers.
  if (!Message.WParam) {
    Message.Result = CallPrevWndProc(Message);
    return;
  }
  GetWindowGeometry(this);
  RECT r{0, 0, WindowExtentX, WindowExtentY};
  HBRUSH b = CreateSolidBrush(ColorToRGB(SkinColor));
  FillRect(reinterpret_cast<HDC>(Message.WParam), &r, b);
  DeleteObject(b);
  Message.Result = 1;
}

void TkcComboListWnd::ListNcPaint() {
  if (InScrollMessage) return;
  // The cache must be ready before the corners are painted and the two-pixel frame is copied from
  // it. The scroll bars are drawn after the frame, on the same window device, because they too lie
  // outside the client area.
  PrepareComboListCache();
  PaintBorderCorners(SkinData, 0, this);
  HDC dc = GetWindowDC(AdaptedWnd);
  if (!dc) return;
  if (SkinData->CacheBitmap && SkinData->CacheBitmap->Width() > 0) {
    const TkBitmapDc src(*SkinData->CacheBitmap);
    CopyDcFrame(dc, 0, 0, SkinData->CacheBitmap->Width(), SkinData->CacheBitmap->Height(), src.Dc(), 0, 0, 2);
  }
  PaintScrollBars(AdaptedWnd, dc);
  ReleaseDC(AdaptedWnd, dc);
}

// A press on the frame goes to the scroll bars with the hit code of its place.
void TkcComboListWnd::NcButtonDownAt(TMessage& Message) {
  // The press carries screen coordinates, just as a hit test expects, so LParam can be used
  // unchanged. NcButtonDown then gets the adapter's own hit code in place of the one that came
  // with the message.
  TMessage hit{WM_NCHITTEST, 0, Message.LParam, 0};
  NcHitTest(hit);
  Message.WParam = WPARAM(hit.Result);
  NcButtonDown(Message);
}

void TkcComboListWnd::TrackEnded() {
  Tracking = false;
  SkinData->BackgroundDirty = true;
}

// A simple combo's list lets the capture go when the button is released over its frame.
void TkcComboListWnd::ListLButtonUp(TMessage& Message) {
  GetWindowGeometry(this);
  // The coordinates are signed, because a captured mouse may be left of or above the client area.
  // With the client's corner at (300, 200), the point (-5, 10) becomes (295, 210) on the screen,
  // which is what the hit test needs.
  POINT p{int16_t(LOWORD(Message.LParam)), int16_t(HIWORD(Message.LParam))};
  ClientToScreen(AdaptedWnd, &p);
  TMessage hit{WM_NCHITTEST, 0, MAKELPARAM(uint16_t(p.x), uint16_t(p.y)), 0};
  // Tested before ButtonUp, so that the answer describes the list as it was when the button came
  // up.
  NcHitTest(hit);
  ButtonUp(Message);
  if (hit.Result != HTNOWHERE && hit.Result != HTCLIENT && SimpleStyle) ReleaseCapture();
}

void RegisterComboDialogAdapters() {
  SetDialogAdapterFactory(TkcDialogAdapterKind::ComboBox,
                          [](HWND W, TkSkinManager* M, const std::string& Section, bool Repaint) -> TkcMainWnd* {
                            return NewAdapter<TkcComboBoxWnd>(W, nullptr, M, Section, Repaint);
                          });
}

}  // namespace skin
