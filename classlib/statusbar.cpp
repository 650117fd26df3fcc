// TStatusBar with its TStatusPanel panels.
#include "classlib/statusbar.h"

#include <algorithm>
#include <cstring>

#include "classlib/comctrls.h"
#include "classlib/imglist.h"
#include "platform/controls/controls.h"

// ---- TStatusBar ----

void TStatusPanel::SetText(const std::string& V) {
  // Like the other setters of a panel, stores the value and has the bar send its panels again;
  // without a window that does nothing until CreateWnd.
  FText = V;
  FOwner->UpdatePanels();
}
void TStatusPanel::SetWidth(int V) {
  FWidth = V;
  FOwner->UpdatePanels();
}
void TStatusPanel::SetStyle(TStatusPanelStyle V) {
  FStyle = V;
  FOwner->UpdatePanels();
}
void TStatusPanel::SetBevel(TStatusPanelBevel V) {
  FBevel = V;
  FOwner->UpdatePanels();
}
void TStatusPanel::SetAlignment(TAlignment V) {
  FAlignment = V;
  FOwner->UpdatePanels();
}
// Searches the bar by address, so the result follows the current order; -1 when the bar does not
// hold this panel.
int TStatusPanel::Index() const {
  for (int i = 0; i < FOwner->PanelCount(); ++i)
    if (FOwner->Panels(i) == this) return i;
  return -1;
}

TStatusBar::TStatusBar(TComponent* AOwner) : TWinControl(AOwner) {
  RegisterCommonControls();
  FControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
  FControlStyle.Exclude(csCaptureMouse);
  SetColor(clBtnFace);
  SetBounds(0, 0, 200, 19);
  SetAlign(alBottom);
  FCanvas = std::make_unique<TCanvas>();
}
TStatusBar::~TStatusBar() { LeaveParent(this); }

void TStatusBar::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  CreateSubClass(P, "msctls_statusbar32");
  // Stops the native bar from placing itself at its parent's bottom; the library's alignment does
  // that.
  P.Style |= CCS_NORESIZE;
  if (FSizeGrip) P.Style |= SBARS_SIZEGRIP;
}
void TStatusBar::CreateWnd() {
  TWinControl::CreateWnd();
  // A new window knows no parts, so the panels are sent to it again.
  UpdatePanels();
}

TStatusPanel* TStatusBar::AddPanel() {
  FPanels.push_back(std::make_unique<TStatusPanel>(this));
  UpdatePanels();
  // The panel lives on the heap, so this pointer survives growth of the vector; ClearPanels ends
  // it.
  return FPanels.back().get();
}
void TStatusBar::ClearPanels() {
  FPanels.clear();
  UpdatePanels();
}
void TStatusBar::SetSimplePanel(bool V) {
  FSimplePanel = V;
  UpdatePanels();
}
void TStatusBar::SetSimpleText(const std::string& V) {
  FSimpleText = V;
  if (HandleAllocated()) SendMessageA(FHandle, SB_SETTEXTA, SB_SIMPLEID, LPARAM(V.c_str()));
}
void TStatusBar::SetSizeGrip(bool V) {
  if (FSizeGrip == V) return;
  FSizeGrip = V;
  if (HandleAllocated()) RecreateWnd();
}

// Sends the whole state on each call instead of tracking changes, so it may be called at any time,
// with or without a window.
void TStatusBar::UpdatePanels() {
  if (!HandleAllocated()) return;
  // A bar without panels falls back to the simple mode and shows SimpleText.
  bool simple = FSimplePanel || FPanels.empty();
  SendMessageA(FHandle, SB_SIMPLE, simple, 0);
  SendMessageA(FHandle, SB_SETTEXTA, SB_SIMPLEID, LPARAM(FSimpleText.c_str()));
  if (FPanels.empty()) return;
  std::vector<int> rights;
  int x = 0;
  for (size_t i = 0; i < FPanels.size(); ++i) {
    x += FPanels[i]->Width();
    // The control wants right edges, not widths, and -1 runs to the window's end: widths 50, 80
    // and 60 give 50, 130 and -1.
    rights.push_back(i + 1 == FPanels.size() ? -1 : x);
  }
  SendMessageA(FHandle, SB_SETPARTS, WPARAM(rights.size()), LPARAM(rights.data()));
  for (size_t i = 0; i < FPanels.size(); ++i) {
    TStatusPanel* p = FPanels[i].get();
    // A lowered bevel is the control's normal look and needs no flag.
    UINT flags = p->Bevel() == TStatusPanelBevel::pbNone ? SBT_NOBORDERS : p->Bevel() == TStatusPanelBevel::pbRaised ? SBT_POPOUT : 0;
    if (p->Style() == TStatusPanelStyle::psOwnerDraw) {
      // The panel's address travels as item data and comes back in itemData when CN_DRAWITEM asks
      // for the drawing.
      SendMessageA(FHandle, SB_SETTEXTA, WPARAM(i) | flags | SBT_OWNERDRAW, LPARAM(p));
    } else {
      // The native bar reads alignment from leading tabs: one centres the text, two push it right.
      std::string t = (p->Alignment() == TAlignment::taCenter ? "\t" : p->Alignment() == TAlignment::taRightJustify ? "\t\t" : "") + p->Text();
      SendMessageA(FHandle, SB_SETTEXTA, WPARAM(i) | flags, LPARAM(t.c_str()));
    }
  }
}

void TStatusBar::WndProc(TMessage& M) {
  if (M.Msg == CN_DRAWITEM) {
    auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(M.LParam);
    TStatusPanel* p = reinterpret_cast<TStatusPanel*>(d->itemData);
    if (OnDrawPanel && p) {
      // The DC is only lent: its state is saved here and restored after the canvas has let go of
      // it, so fonts and colours set by the handler do not leak into the bar's own drawing.
      int saved = SaveDC(d->hDC);
      FCanvas->SetHandle(d->hDC);
      FCanvas->Font()->Assign(Font());
      FCanvas->Brush()->SetColor(Color());
      OnDrawPanel(this, p, TRect(d->rcItem.left, d->rcItem.top, d->rcItem.right, d->rcItem.bottom));
      FCanvas->SetHandle(nullptr);
      RestoreDC(d->hDC, saved);
    }
    // Answered even without a handler; the panel then stays blank.
    M.Result = TRUE;
    return;
  }
  if (M.Msg == WM_SIZE) {
    TWinControl::WndProc(M);
    // The last panel stretches to the right edge, so a new size needs a full repaint.
    Invalidate();
    return;
  }
  TWinControl::WndProc(M);
}
