/*
 * Takes over the painting of a class-library toolbar by assigning its two custom-draw events and
 * filtering its window messages. One cached bitmap of the whole window, frame included, is the
 * shared background: the bar and its frame are copied from it, and each button is composed over it
 * off-screen before being blitted. Ordinary paints go through the standard processing, which
 * raises the events, while a change of hot or dropped button is drawn at once through
 * RepaintButton. HotIndex and DroppedButton carry the mouse and menu state, and must be updated
 * before that call because the drawing code reads them. Events are hooked when the adapter is
 * built or a skin loads, and unhooked on unload and destruction.
 */
#include "skin/forms/toolbar_cls_wnd.h"

#include <algorithm>

#include "platform/controls/controls.h"
#include "skin/core/animations.h"
#include "skin/core/colors.h"
#include "skin/core/control_paint.h"
#include "skin/core/skin_border.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_regions.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"
#include "skin/forms/adapter_fonts.h"

namespace skin {

namespace {

}  // namespace

int ToolButtonPaintState(bool MarkedOrIndeterminate, TCustomDrawState State) {
  if (MarkedOrIndeterminate || State.Contains(TCustomDrawStateItem::cdsSelected) ||
      State.Contains(TCustomDrawStateItem::cdsChecked))
    return 2;
  // Disabled on its own must still count as the normal look. So an empty set and {cdsDisabled}
  // both give 0, while {cdsHot} or {cdsDisabled, cdsHot} gives 1.
  TCustomDrawState disabledOnly;
  disabledOnly.Include(TCustomDrawStateItem::cdsDisabled);
  return (State.Empty() || State == disabledOnly) ? 0 : 1;
}

TkcToolBarClsWnd::~TkcToolBarClsWnd() {
  Leave();
  // The bar must not call into a freed adapter.
  UnhookEvents();
}

void TkcToolBarClsWnd::AfterConstruction() {
  TkcMainWnd::AfterConstruction();
  HotIndex = -1;
  // The cast yields null when the host is some other control. The adapter then stays unhooked, and
  // the methods that can run in that state test ToolBar first.
  ToolBar = dynamic_cast<TToolBar*>(SkinData->HostControl);
  if (ToolBar) {
    HookEvents();
    if (FSection.empty()) SkinData->SetSkinSection("TOOLBAR");
  }
}

void TkcToolBarClsWnd::HookEvents() {
  if (!ToolBar) return;
  // Both lambdas capture the raw this pointer, so they must be cleared before the adapter dies.
  // Assigning them again merely replaces the earlier pair, which makes repeated hooking harmless.
  ToolBar->OnAdvancedCustomDraw = [this](TToolBar* S, const TRect& R, TCustomDrawStage St, bool& D) {
    DrawToolBar(S, R, St, D);
  };
  ToolBar->OnAdvancedCustomDrawButton = [this](TToolBar* S, TToolButton* B, TCustomDrawState St, TCustomDrawStage Sg,
                                               TTBCustomDrawFlags& F, bool& D) { DrawButton(S, B, St, Sg, F, D); };
  EventsHooked = true;
}

void TkcToolBarClsWnd::UnhookEvents() {
  // Without the flag, a second call would wipe handlers that someone else had assigned after this
  // adapter let go.
  if (!ToolBar || !EventsHooked) return;
  ToolBar->OnAdvancedCustomDraw = nullptr;
  ToolBar->OnAdvancedCustomDrawButton = nullptr;
  EventsHooked = false;
}

bool TkcToolBarClsWnd::Designing() const { return ToolBar && ToolBar->ComponentState().Contains(csDesigning); }

int TkcToolBarClsWnd::ArrowPartWidth(const TToolButton* Button) const {
  // Only drop-down buttons have a separate arrow part. With a 17 pixel scroll bar it is 15 wide,
  // and DrawButton leaves the remaining width to the image and caption.
  return Button && Button->Style() == tbsDropDown ? GetSystemMetrics(SM_CXVSCROLL) - 2 : 0;
}

// Maps the client area into window coordinates, the system the cache uses. A window at (100, 50)
// whose client origin is at screen (102, 52), with a 200 by 26 client area, gives (2, 2, 202, 28).
TRect TkcToolBarClsWnd::ClientRectInWindow() const {
  RECT c{}, w{};
  GetClientRect(AdaptedWnd, &c);
  GetWindowRect(AdaptedWnd, &w);
  // Equal sizes mean there is no frame, so the offset is zero and no mapping is needed.
  if (c.right == w.right - w.left && c.bottom == w.bottom - w.top) return TRect(0, 0, c.right, c.bottom);
  POINT o{0, 0};
  ClientToScreen(AdaptedWnd, &o);
  const int dx = o.x - w.left, dy = o.y - w.top;
  return TRect(dx, dy, dx + c.right, dy + c.bottom);
}

void TkcToolBarClsWnd::PrepareCache() {
  // The geometry comes first because the extents and the position in the parent used below depend
  // on it. The bitmap spans the window, not just the client area, since PaintFrame takes the
  // border from it.
  GetWindowGeometry(this);
  const int W = WindowExtentX, H = WindowExtentY;
  SkinData->PrepareCacheBitmap();
  SkinData->CacheBitmap->SetSize(W, H);
  TkcCacheInfo parent;
  GetWindowParentCacheInfo(AdaptedWnd, parent);
  PaintSkinDataItem(*SkinData, parent, 0, TRect(0, 0, W, H), PosInParent, *SkinData->CacheBitmap, true);
  // Cleared only after painting, so that later paints reuse the bitmap until something marks it
  // dirty again.
  SkinData->BackgroundDirty = false;
}

void TkcToolBarClsWnd::DrawToolBar(TToolBar* Sender, const TRect& ARect, TCustomDrawStage Stage, bool& DefaultDraw) {
  // Without an active skin the toolbar is told to draw itself, so the handler can stay attached
  // while skinning is off.
  if (Detached || !SkinData->HasActiveSkin(false)) {
    DefaultDraw = true;
    return;
  }
  SkinData->PaintLocked = SkinData->IsUpdating();
  // Default drawing is refused for the later stages and during an update too; otherwise the native
  // look would come through over the skin.
  DefaultDraw = false;
  if (Stage != TCustomDrawStage::cdPrePaint || SkinData->PaintLocked || !Sender) return;
  if (SkinData->BackgroundDirty || !SkinData->CacheBitmap || SkinData->CacheBitmap->Empty()) PrepareCache();
  FillControlCorners(*SkinData, 0, AllCorners);
  HDC dc = Sender->Canvas()->Handle();
  if (!dc) return;
  // The cache is read from the client's offset inside the window, while the canvas starts at the
  // client's own corner.
  const TRect client = ClientRectInWindow();
  CopyCacheExceptChildren(Sender, SkinData, TRect(client.Left, client.Top, client.Right, client.Bottom), ARect, dc, false,
                          0, 0);
  BroadcastEndUpdate(Sender);
  // A client area smaller than the window means there is a frame. The message leads to WMNcPaint,
  // which draws that frame from the same cache; a wParam of 1 stands for the whole window.
  if (client.Left != 0 || client.Top != 0 || client.Width() != WindowExtentX || client.Height() != WindowExtentY)
    SendMessageA(AdaptedWnd, WM_NCPAINT, 1, 0);
}

void TkcToolBarClsWnd::DrawButton(TToolBar* Sender, TToolButton* Button, TCustomDrawState State,
                                  TCustomDrawStage Stage, TTBCustomDrawFlags& Flags, bool& DefaultDraw) {
  if (Detached || !SkinData->HasActiveSkin(false)) {
    DefaultDraw = true;
    return;
  }
  DefaultDraw = false;
  if (Stage != TCustomDrawStage::cdPrePaint || !Sender || !Button) return;
  TkSkinManager* M = SkinData->SkinManager();
  if (!M) return;
  // A non-flat bar gets its hot look from HotIndex here, so callers may pass an empty state and
  // still see the hot button drawn correctly.
  if (!Sender->Flat() && !Designing() && Button->Index() == HotIndex) State.Include(TCustomDrawStateItem::cdsHot);
  Flags.Include(TTBCustomDrawFlag::tbNoEdges);
  Flags.Include(TTBCustomDrawFlag::tbNoEtchedEffect);
  RECT ir{};
  // The rectangle starts at zero, so a failed query gives an empty size and the button is skipped
  // below.
  SendMessageA(AdaptedWnd, TB_GETITEMRECT, WPARAM(Button->Index()), reinterpret_cast<LPARAM>(&ir));
  const int bw = ir.right - ir.left, bh = ir.bottom - ir.top;
  if (bw <= 0 || bh <= 0) return;
  if (SkinData->BackgroundDirty || !SkinData->CacheBitmap || SkinData->CacheBitmap->Empty()) PrepareCache();
  // Everything is layered in this bitmap and reaches the screen in one blit, which avoids flicker.
  // The order matters: background, border, caption, image, arrow, then the disabled effect.
  TkBitmap32 item(bw, bh);
  const int state = ToolButtonPaintState(Button->Marked() || Button->Indeterminate(), State);
  const TRect client = ClientRectInWindow();
  // Button positions are client coordinates but the cache is in window coordinates, so the
  // background description carries the client's offset.
  const TkcCacheInfo bg = BuildCacheInfo(SkinData->CacheBitmap.get(), client.Left, client.Top);
  const int sec = M->FindSectionIndex("TOOLBUTTON");
  PaintSectionBackground(sec, "TOOLBUTTON", bg, state, TRect(0, 0, bw, std::min(bh, Button->Height())),
                         TPoint(Button->Left(), Button->Top()), item, M, -1, -1, TColor(0xFF00FF));
  const int mask = M->FindMaskInherited(sec, "TOOLBUTTON", "BORDERSMASK");
  // The border and caption cover only the plain part. A 38 pixel drop-down button with a 15 pixel
  // arrow leaves 23 for them.
  const int arrowW = ArrowPartWidth(Button), plainW = bw - arrowW;
  if (M->IsMaskIndexValid(mask))
    PaintMaskNineSlice(item, TRect(0, 0, plainW, bh), BuildCacheInfo(&item, 0, 0), M->ma()[size_t(mask)], state, true);

  if (Sender->ShowCaptions() && !Button->Caption().empty()) {
    const TkTextFont font = TextFontOfControl(Sender);
    TCustomImageList* images = Sender->Images();
    TRect tr;
    if (Sender->List()) {
      // In list mode the caption stands beside the image: a 16 pixel image moves its left edge to
      // 22. Without an image list, or for a button with no image, it starts at 1.
      tr = TRect(images ? (Button->ImageIndex() < 0 ? 1 : images->Width() + 6) : 1, 2, plainW - 2, bh - 2);
    } else if (images) {
      const int textH = FontTextSize(font, "A").cy;
      // Centres the image, a gap of 3 and the text line as one block. With a height of 40, a 16
      // pixel image and 13 pixel text, the block starts at 4 and the text at 23.
      const int top = (bh - images->Height() - textH - 3) / 2 + images->Height() + 3;
      tr = TRect(0, top, plainW, top + textH);
    } else {
      tr = TRect(0, 0, plainW, bh);
    }
    // A pressed caption moves one pixel right and down.
    if (state == 2) tr = TRect(tr.Left + 1, tr.Top + 1, tr.Right + 1, tr.Bottom + 1);
    DrawArgbText(item, Button->Caption(), false, tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                 ResolveFontSectionIndex(Button, sec, M, state), state > 0, M, ColorToRGB(clBtnText), font);
  }
  // GlyphPainter may be unset, and calling an empty std::function throws, so it is tested along
  // with the image index range.
  if (Sender->Images() && Button->ImageIndex() >= 0 && Button->ImageIndex() < Sender->Images()->Count() && GlyphPainter)
    GlyphPainter(Sender, Button, State, item);

  if (arrowW > 0) {
    const int glyph = M->FindMaskInherited(M->FindSectionIndex("SCROLLBTNBOTTOM"), "SCROLLBTNBOTTOM", "GLYPHMASK");
    if (M->IsMaskIndexValid(glyph)) {
      // The arrow has its own state: it looks pressed while its menu is open, even if the rest of
      // the button does not. That is why DroppedButton must be set before a repaint.
      const int arrowState = ((Button == DroppedButton && Button->DropdownMenu()) || Button->Down())
                                 ? 2
                                 : (State.Contains(TCustomDrawStateItem::cdsHot) ? 1 : 0);
      if (M->IsMaskIndexValid(mask))
        PaintMaskNineSlice(item, TRect(plainW, 0, bw, bh), BuildCacheInfo(&item, 0, 0), M->ma()[size_t(mask)],
                           arrowState, true);
      const TkMaskData& g = M->ma()[size_t(glyph)];
      // For a 15 pixel arrow part and an 8 pixel glyph the left edge is plainW + 4: half of the
      // spare 4 pixels, plus 2.
      DrawMaskGlyph(item, (arrowW - MaskImageWidth(g) - 3) / 2 + plainW + 2, (Sender->ButtonHeight() - MaskImageHeight(g)) / 2,
                    g, arrowState, BuildCacheInfo(&item, 0, 0));
    }
  }
  // Applied last so that the caption, image and arrow are affected along with the background.
  if (!Button->Enabled() || Button->Indeterminate())
    ApplyDisabledKind(item, 1, TColor(ColorToRGB(Sender->Color())), bg, TPoint(Button->Left(), Button->Top()));
  // The target position is in client coordinates, so the canvas DC must have its origin at the
  // client corner.
  if (HDC dc = Sender->Canvas()->Handle()) BlitToDc(dc, Button->Left(), Button->Top(), bw, bh, item, 0, 0);
}

// Draws one button at once, without waiting for a paint message. HotIndex and DroppedButton must
// already hold their new values.
void TkcToolBarClsWnd::RepaintButton(int Index) {
  if (!ToolBar || Index < 0 || Index >= ToolBar->ButtonCount()) return;
  TToolButton* b = ToolBar->Buttons(Index);
  if (!b->Visible()) return;
  HDC dc = GetWindowDC(AdaptedWnd);
  if (!dc) return;
  const int saved = SaveDC(dc);
  const TRect client = ClientRectInWindow();
  // A window DC starts at the frame's corner; moving the origin makes DrawButton's client
  // coordinates fit.
  SetViewportOrgEx(dc, client.Left, client.Top, nullptr);
  ToolBar->Canvas()->SetHandle(dc);
  TTBCustomDrawFlags flags;
  bool def = false;
  // The state goes in empty, so a checked look held only in the draw state would be lost. The
  // mouse handlers therefore pass over buttons that are down.
  DrawButton(ToolBar, b, TCustomDrawState(), TCustomDrawStage::cdPrePaint, flags, def);
  // The canvas must give up the handle before the DC is released, or it would keep a dead one.
  ToolBar->Canvas()->SetHandle(nullptr);
  RestoreDC(dc, saved);
  ReleaseDC(AdaptedWnd, dc);
}

int TkcToolBarClsWnd::ButtonAt(POINT P) const {
  if (!ToolBar) return -1;
  for (int i = 0; i < ToolBar->ButtonCount(); ++i) {
    RECT r{};
    // A button whose rectangle can't be had, such as a hidden one, is passed over.
    if (!SendMessageA(AdaptedWnd, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r))) continue;
    // Right and bottom edges are exclusive, so a point on the border of two adjoining buttons
    // belongs to the second.
    if (P.x < r.left || P.x >= r.right || P.y < r.top || P.y >= r.bottom) continue;
    const TToolButtonStyle s = ToolBar->Buttons(i)->Style();
    // The first rectangle hit settles the search; a separator there answers -1.
    return (s == tbsButton || s == tbsCheck || s == tbsDropDown) ? i : -1;
  }
  return -1;
}

void TkcToolBarClsWnd::PaintFrame(HDC DC) {
  const TRect client = ClientRectInWindow();
  if (client.Left == 0 && client.Top == 0 && client.Width() == WindowExtentX && client.Height() == WindowExtentY) return;
  if (!SkinData->CacheBitmap || SkinData->CacheBitmap->Empty()) return;
  const int saved = SaveDC(DC);
  // With the client area clipped out, the blit of the whole cache touches only the frame.
  ExcludeClipRect(DC, client.Left, client.Top, client.Right, client.Bottom);
  BlitToDc(DC, 0, 0, WindowExtentX, WindowExtentY, *SkinData->CacheBitmap, 0, 0);
  RestoreDC(DC, saved);
}

// One named handler per message, in three stages: the suite's commands, the messages the skin
// answers itself, then (after the common control messages and the base adapter) what follows the
// standard processing. A handler answers true when the message ends there.
void TkcToolBarClsWnd::SkinWndProc(TMessage& Message) {
  if (Detached || !SkinData) {
    TkcMainWnd::SkinWndProc(Message);
    return;
  }
  // Suite commands come before the active-skin test, so that loading and unloading are handled
  // whatever the skin's present state.
  if (Message.Msg == SuiteMessage && SuiteCommand(Message)) return;
  if (SkinData->HasActiveSkin(false) && SkinnedMessage(Message)) return;
  if (CommonControlMessage(Message, SkinData)) return;
  // Copied first, so that AfterChain sees the values as they arrived even if the processing
  // changes the message.
  const UINT msg = Message.Msg;
  const LPARAM lp = Message.LParam;
  TkcMainWnd::SkinWndProc(Message);
  // Tested again because the processing in between may have detached the adapter or ended the
  // skin.
  if (Detached || !SkinData->HasActiveSkin(false) || !ToolBar) return;
  AfterChain(msg, lp);
}

bool TkcToolBarClsWnd::SuiteCommand(TMessage& Message) {
  // LParam holds a manager only for some commands. For scAskBgInfo it is a TkcBackgroundInfo
  // pointer, so this comparison means nothing there and is not used.
  const bool forUs = reinterpret_cast<TkSkinManager*>(Message.LParam) == SkinData->SkinManager();
  switch (SuiteSubCommand(uint32_t(Message.WParam))) {
    case scSkinLoaded: HookEvents(); return false;
    case scSkinUnloaded: if (forUs) SkinUnloaded(); return false;
    case scRepaintSkin: if (forUs) DroppedButton = nullptr; return false;
    case scAskBgInfo: AskBgInfo(reinterpret_cast<TkcBackgroundInfo*>(Message.LParam)); return true;
    default: return false;
  }
}

bool TkcToolBarClsWnd::SkinnedMessage(TMessage& Message) {
  switch (Message.Msg) {
    // Outside an update this answers false, and the standard paint then raises the custom-draw
    // events that do the drawing.
    case WM_PAINT: return WMPaint();
    case WM_ERASEBKGND: Message.Result = 1; return true;
    case WM_NCPAINT: WMNcPaint(); return true;
    case WM_PRINT: WMPrint(Message); return true;
    // Only observed: the notification must go on, since custom drawing depends on the later
    // processing.
    case CN_NOTIFY: CNNotify(Message); return false;
    default: return false;
  }
}

// After the standard processing: the hot button follows the mouse, a closed drop-down lets its
// button go.
void TkcToolBarClsWnd::AfterChain(UINT Msg, LPARAM LParam) {
  switch (Msg) {
    case WM_SIZE: WMSize(); break;
    case WM_MOUSEMOVE: WMMouseMove(LParam); break;
    case CN_DROPDOWNCLOSED: CNDropDownClosed(); break;
    case CM_MOUSELEAVE: CMMouseLeave(); break;
    default: break;
  }
}

void TkcToolBarClsWnd::SkinUnloaded() {
  UnhookEvents();
  DroppedButton = nullptr;
}

// A child asks for the bar's background: the cache, placed at the client's offset in the window.
void TkcToolBarClsWnd::AskBgInfo(TkcBackgroundInfo* Info) {
  if (!Info) return;
  GetWindowGeometry(this);
  SkinData->FillBackgroundInfo(*Info, 0, AdaptedWnd);
  const TRect client = ClientRectInWindow();
  // The filled-in origin refers to the window, while a child's position counts from the client
  // corner.
  Info->X += client.Left;
  Info->Y += client.Top;
}

// While the skin is updating the window is only validated.
bool TkcToolBarClsWnd::WMPaint() {
  if (!SkinData->IsUpdating()) return false;
  PAINTSTRUCT ps{};
  // BeginPaint validates the update region; without it Windows would keep sending WM_PAINT until
  // the update ended.
  BeginPaint(AdaptedWnd, &ps);
  EndPaint(AdaptedWnd, &ps);
  return true;
}

void TkcToolBarClsWnd::WMNcPaint() {
  if (AnimationRunning) return;
  SkinData->RecheckUpdating(false);
  GetWindowGeometry(this);
  if (SkinData->BackgroundDirty || !SkinData->CacheBitmap || SkinData->CacheBitmap->Empty()) PrepareCache();
  if (HDC dc = GetWindowDC(AdaptedWnd)) {
    PaintFrame(dc);
    ReleaseDC(AdaptedWnd, dc);
  }
}

// The frame from the cache, then the client painted in its place.
void TkcToolBarClsWnd::WMPrint(TMessage& Message) {
  SkinData->PaintLocked = false;
  GetWindowGeometry(this);
  if (SkinData->BackgroundDirty || !SkinData->CacheBitmap || SkinData->CacheBitmap->Empty()) PrepareCache();
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  if (!dc) return;
  PaintFrame(dc);
  const TRect client = ClientRectInWindow();
  const int saved = SaveDC(dc);
  POINT old{};
  // Offsetting, rather than setting, the origin keeps any shift the caller already made in its DC.
  OffsetViewportOrgEx(dc, client.Left, client.Top, &old);
  IntersectClipRect(dc, 0, 0, client.Width(), client.Height());
  // The caller's DC travels in wParam, so the client is drawn there instead of on the screen.
  SendMessageA(AdaptedWnd, WM_PAINT, Message.WParam, Message.LParam);
  RestoreDC(dc, saved);
}

// A button going away takes the hot mark along; a dropped-down button keeps its pressed look.
void TkcToolBarClsWnd::CNNotify(TMessage& Message) {
  auto* hdr = reinterpret_cast<NMHDR*>(Message.LParam);
  if (hdr && hdr->code == TBN_DELETINGBUTTON && ToolBar && HotIndex >= ToolBar->ButtonCount() - 1) HotIndex = -1;
  if (!hdr || hdr->code != TBN_DROPDOWN || !ToolBar) return;
  auto* nt = reinterpret_cast<NMTOOLBARA*>(Message.LParam);
  RECT r{};
  if (!SendMessageA(AdaptedWnd, TB_GETRECT, WPARAM(nt->iItem), reinterpret_cast<LPARAM>(&r))) return;
  // The notification names a command id, while Buttons() and RepaintButton take an index.
  const int i = int(SendMessageA(AdaptedWnd, TB_COMMANDTOINDEX, WPARAM(nt->iItem), 0));
  if (i >= 0 && i < ToolBar->ButtonCount()) {
    DroppedButton = ToolBar->Buttons(i);
    RepaintButton(i);
  }
}

// Needs a non-null ToolBar; SkinWndProc checks that before it calls AfterChain.
bool TkcToolBarClsWnd::TracksHotButton() const { return !ToolBar->Flat() && !Designing(); }

void TkcToolBarClsWnd::WMSize() {
  if (!SkinData->IsUpdating()) RedrawWindow(AdaptedWnd, nullptr, nullptr, RDW_INVALIDATE);
}

void TkcToolBarClsWnd::WMMouseMove(LPARAM LParam) {
  if (!TracksHotButton()) return;
  const int i = ButtonAt(POINT{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)});
  // Over a disabled button the previous hot button keeps its mark; over empty space i is -1 and
  // the mark is cleared.
  if (i == HotIndex || (i >= 0 && !ToolBar->Buttons(i)->Enabled())) return;
  const int old = HotIndex;
  // Stored before repainting. Moving from button 2 to 3 thus redraws 2 as normal and 3 as hot.
  HotIndex = i;
  // The old index is checked against the count because buttons may have been removed since it was
  // stored.
  if (old >= 0 && old < ToolBar->ButtonCount() && !ToolBar->Buttons(old)->Down()) RepaintButton(old);
  if (i >= 0 && !ToolBar->Buttons(i)->Down()) RepaintButton(i);
}

void TkcToolBarClsWnd::CNDropDownClosed() {
  if (!DroppedButton) return;
  // Both marks are dropped before the repaint, so the button comes out neither hot nor pressed;
  // its index is read while the pointer is still held.
  HotIndex = -1;
  const int i = DroppedButton->Index();
  DroppedButton = nullptr;
  RepaintButton(i);
}

void TkcToolBarClsWnd::CMMouseLeave() {
  if (!TracksHotButton()) return;
  const int old = HotIndex;
  HotIndex = -1;
  if (old >= 0 && old < ToolBar->ButtonCount() && !ToolBar->Buttons(old)->Down()) RepaintButton(old);
}

}  // namespace skin
