/*
 * Lets controls and windows talk through one message, SuiteMessage, whose WPARAM carries a
 * sub-command and an argument. Window handles are reached with SendMessage and windowless controls
 * with Perform; the answer is the result or is written into a record passed by pointer. The flag,
 * colour and background queries and the update broadcasts rest on this, and the background queries
 * fall back to a colour or to direct painting when nothing answers. The other helpers wrap system
 * settings, waiting, alignment and published properties.
 */
#include "skin/core/suite_helpers.h"

#include <cstdio>

#include "classlib/sysutils.h"
#include "classlib/typinfo.h"
#include "platform/core/synch.h"
#include "skin/core/animations.h"
#include "skin/core/skin_manager.h"

namespace skin {

int MessageBoxPosX = -1;
int MessageBoxPosY = -1;

// BroadcastToChildControls asks this about unskinned child windows; true keeps the broadcast out
// of that child's subtree. While it is unset, no subtree is held back.
std::function<bool(TControl*)> SectionFilter;

namespace {
WPARAM SuiteW(uint16_t Sub, uint16_t Arg) { return WPARAM(SuiteWParam(Sub, Arg)); }
}  // namespace

LRESULT SendSuiteCommand(HWND Wnd, uint16_t Sub, LPARAM LParam, uint16_t Arg) {
  return SendMessageA(Wnd, SuiteMessage, SuiteW(Sub, Arg), LParam);
}

// A windowed control is reached only through a handle that already exists. Without one, or during
// its destruction, the result is 0, which a caller can't tell from a plain "no".
LRESULT SendSuiteCommandToControl(TControl* Control, uint16_t Sub, LPARAM LParam, uint16_t Arg) {
  if (!Control) return 0;
  if (auto* w = dynamic_cast<TWinControl*>(Control)) {
    if (Destroying(w) || !w->HandleAllocated()) return 0;
    return SendMessageA(w->Handle(), SuiteMessage, SuiteW(Sub, Arg), LParam);
  }
  return Control->Perform(SuiteMessage, SuiteW(Sub, Arg), LParam);
}

bool QuerySuiteCommand(TControl* Control, uint16_t Sub) {
  // Only the low byte counts as the answer, so a result of 0x100 reads as false.
  return (SendSuiteCommandToControl(Control, Sub, 0) & 0xFF) != 0;
}

bool QueryWindowFlag(HWND Wnd, uint16_t Sub) { return SuiteFlag(SendSuiteCommand(Wnd, Sub, 0)); }

// Only a control that answers scIsSkinned with exactly 1 is asked for its background; for others
// Color() is used. A null control gives clSkinKey.
TColor QueryControlColor(TControl* Control) {
  if (!Control) return clSkinKey;
  if (SendSuiteCommandToControl(Control, scIsSkinned) == 1)
    return ColorToRGB(TColor(Control->Perform(SuiteMessage, SuiteW(scAskBgColor, 0), clSkinKey)));
  return ColorToRGB(Control->Color());
}

TColor QueryWindowColor(HWND Wnd) {
  if (!Wnd) return clSkinKey;
  return ColorToRGB(TColor(SendSuiteCommand(Wnd, scAskBgColor, clSkinKey)));
}

// Windowless children and skinned windows get the message. An unskinned window is not sent it, but
// its children are searched in turn, so skinned controls nested in plain panels are still found.
void BroadcastToChildControls(TWinControl* Control, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (!Control) return;
  for (int i = 0; i < Control->ControlCount(); ++i) {
    TControl* c = Control->Controls(i);
    // A dying child is passed over; the ones after it still need the message.
    if (!c || Destroying(c)) continue;
    auto* w = dynamic_cast<TWinControl*>(c);
    if (!w || !w->HandleAllocated()) {
      c->Perform(Msg, WParam, LParam);
    } else if (QuerySuiteCommand(w, scIsSkinned)) {
      // The children of a skinned window are not visited from here.
      SendMessageA(w->Handle(), Msg, WParam, LParam);
    } else if (!(SectionFilter && SectionFilter(w))) {
      BroadcastToChildControls(w, Msg, WParam, LParam);
    }
  }
}

namespace {
struct TChildMessage {
  HWND Parent;
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
};
BOOL SendToDirectChild(HWND Wnd, LPARAM Data) {
  const auto* m = reinterpret_cast<const TChildMessage*>(Data);
  // EnumChildWindows also reports grandchildren and deeper windows, so the parent is compared to
  // keep to direct children.
  if (GetParent(Wnd) == m->Parent) SendMessageA(Wnd, m->Msg, m->WParam, m->LParam);
  return TRUE;
}
}  // namespace

void BroadcastToChildWindows(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  // m can live on the stack because EnumChildWindows returns only after its last callback.
  TChildMessage m{Wnd, Msg, WParam, LParam};
  EnumChildWindows(Wnd, SendToDirectChild, reinterpret_cast<LPARAM>(&m));
}

// Nothing is sent while an animation runs. Graphic controls are passed over, and a child window is
// told only if it has a handle and is showing.
void BroadcastEndUpdate(TWinControl* Control) {
  if (AnimationRunning || !Control) return;
  for (int i = 0; i < Control->ControlCount(); ++i) {
    TControl* c = Control->Controls(i);
    if (!c || Destroying(c) || dynamic_cast<TGraphicControl*>(c)) continue;
    if (auto* w = dynamic_cast<TWinControl*>(c)) {
      if (w->HandleAllocated() && w->Showing()) SendSuiteCommand(w->Handle(), scParentUpdateDone, 0);
    } else {
      QuerySuiteCommand(c, scParentUpdateDone);
    }
  }
}

void BroadcastEndUpdateToWindows(HWND Wnd) {
  for (HWND c = GetTopWindow(Wnd); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetWindowLongA(c, GWL_STYLE) & WS_CHILD) SendSuiteCommand(c, scParentUpdateDone, 0);
}

void RequestControlAdapters(TControl* Control) {
  if (!Control) return;
  const TComponentState s = Control->ComponentState();
  // Controls in the designer or still loading are left alone; the others are announced to their
  // form by address, provided the form has a window.
  if (s.Contains(csDesigning) || s.Contains(csLoading)) return;
  if (TCustomForm* f = Control->GetParentForm(); f && f->HandleAllocated())
    SendMessageA(f->Handle(), SuiteMessage, SuiteW(scAttachAdapters, 0), reinterpret_cast<LPARAM>(Control));
}

// A windowless control needs no handle, but either sort must have a parent, be past creation and
// loading, and not be in destruction.
bool CanPaintControl(TControl* Control) {
  if (!Control) return false;
  if (auto* w = dynamic_cast<TWinControl*>(Control); w && !w->HandleAllocated()) return false;
  const TControlState cs = Control->ControlState();
  if (cs.Contains(csCreating) || cs.Contains(csReadingState)) return false;
  const TComponentState s = Control->ComponentState();
  if (s.Contains(csLoading) || s.Contains(csDestroying)) return false;
  return Control->Parent() != nullptr;
}

// The search starts at C itself, so a form finds itself. It climbs owners, not visual parents.
TCustomForm* LocateOwnerForm(TComponent* C) {
  for (; C; C = C->Owner())
    if (auto* f = dynamic_cast<TCustomForm*>(C)) return f;
  return nullptr;
}

// For a popup window GetParent gives the owner, so the climb also leads from an owned dialog to
// its owner. A window without either is returned as it is.
HWND GetTopParentWindow(HWND Wnd) {
  for (HWND p = GetParent(Wnd); p; p = GetParent(Wnd)) Wnd = p;
  return Wnd;
}

TRect GetClientAreaInWindow(HWND Wnd) {
  RECT c{}, w{};
  POINT o{0, 0};
  GetClientRect(Wnd, &c);
  ClientToScreen(Wnd, &o);
  GetWindowRect(Wnd, &w);
  // Both origins are in screen coordinates, so their difference is the client area's place in the
  // window: a window at (100, 50) with its client origin at (104, 80) gives (4, 30).
  const int dx = o.x - w.left, dy = o.y - w.top;
  return TRect(c.left + dx, c.top + dy, c.right + dx, c.bottom + dy);
}

namespace {
TColor DefaultGlobalColor() {
  TkSkinManager* m = TkSkinManager::DefaultManager();
  return m ? m->GlobalSectionColor() : clBtnFace;
}

// An unanswered query that asked for painting: the window (or control) paints itself into the
// record's DC, its origin at the asker's place.
template <class TSend>
void PaintIntoRecord(TkcBackgroundInfo& Info, TSend Send) {
  if (!Info.Dc) return;
  const int saved = SaveDC(Info.Dc);
  // The shift comes before the clip because IntersectClipRect takes logical coordinates. With
  // Info.X = 10, logical x = 10 lands on device x = 0, so adding X and Y to R clips to R's own
  // place in the asker's DC. RestoreDC undoes both.
  OffsetViewportOrgEx(Info.Dc, -Info.X, -Info.Y, nullptr);
  IntersectClipRect(Info.Dc, Info.R.Left + Info.X, Info.R.Top + Info.Y, Info.R.Right + Info.X, Info.R.Bottom + Info.Y);
  Send(WM_ERASEBKGND, reinterpret_cast<WPARAM>(Info.Dc));
  Send(WM_PAINT, reinterpret_cast<WPARAM>(Info.Dc));
  RestoreDC(Info.Dc, saved);
}
}  // namespace

bool QueryWindowBackground(TkcBackgroundInfo& Info, HWND Wnd, bool PaintIntoDc) {
  // The fallback goes by the flag the record arrived with, so it is read before the parameter
  // overwrites it.
  const bool askedToPaint = Info.PaintIntoDc;
  Info.Kind = 0;
  Info.PaintIntoDc = PaintIntoDc;
  SendSuiteCommand(Wnd, scAskBgInfo, reinterpret_cast<LPARAM>(&Info));
  if (Info.Kind != 0) return true;
  if (askedToPaint) {
    PaintIntoRecord(Info, [&](UINT Msg, WPARAM W) { SendMessageA(Wnd, Msg, W, 0); });
  } else {
    // The result stays false, but Info now holds a usable colour. After painting instead, Kind
    // remains 0 and the picture is already in the DC.
    Info.Kind = 1;
    Info.Color = DefaultGlobalColor();
  }
  return false;
}

bool QueryParentBackground(TkcBackgroundInfo& Info, TControl* Control, bool PaintIntoDc) {
  if (!Control) return false;
  Info.Kind = 0;
  Info.PaintIntoDc = PaintIntoDc;
  const WPARAM w = SuiteW(scAskBgInfo, 0);
  auto* win = dynamic_cast<TWinControl*>(Control);
  if (win && win->HandleAllocated()) SendMessageA(win->Handle(), SuiteMessage, w, reinterpret_cast<LPARAM>(&Info));
  else Control->Perform(SuiteMessage, w, reinterpret_cast<LPARAM>(&Info));
  if (Info.Kind != 0) return true;
  if (PaintIntoDc) {
    PaintIntoRecord(Info, [&](UINT Msg, WPARAM W) { Control->Perform(Msg, W, 0); });
  } else {
    Info.Kind = 1;
    const TColor c = TColor(Control->Perform(SuiteMessage, SuiteW(scAskBgColor, 0), 0));
    // An answer of 0 counts as no answer, and the control's own Color takes its place.
    Info.Color = c != 0 ? c : ColorToRGB(Control->Color());
  }
  return false;
}

// ---- system queries, files and published properties ----

namespace {
// The layout has to match the system's ANIMATIONINFO: two 4-byte fields, with cbSize set to 8
// before the call.
struct TAnimationInfo {
  UINT cbSize = 8;
  int iMinAnimate = 0;
};
}  // namespace

bool IsMinAnimationEnabled() {
  TAnimationInfo a;
  return SystemParametersInfoA(SPI_GETANIMATION, 8, &a, 0) && a.iMinAnimate != 0;
}

bool SetMinAnimationEnabled(bool On) {
  TAnimationInfo a;
  a.iMinAnimate = On ? -1 : 0;
  // With 0 as the last argument, the change is neither saved in the user's profile nor announced
  // to other windows.
  return SystemParametersInfoA(SPI_SETANIMATION, 8, &a, 0) != FALSE;
}

bool ReadCursorPos(TPoint& P) {
  POINT p{};
  if (!GetCursorPos(&p)) return false;
  P = TPoint(p.x, p.y);
  return true;
}

void WaitProcessingMessages(uint32_t Ms, const std::function<uint32_t()>& Ticks) {
  auto now = [&] { return Ticks ? Ticks() : uint32_t(GetTickCount()); };
  const uint32_t start = now();
  // Messages are processed at least once, even for Ms = 0. The unsigned difference survives a wrap
  // of the tick counter: from 0xFFFFFFF0 to 0x10 it is 32.
  do {
    if (Application) Application->ProcessMessages();
  } while (uint32_t(now() - start) < Ms);
}

void ShowErrorMessage(const std::string& Text) {
  if (SkinServices().ShowErrorBox) SkinServices().ShowErrorBox(Text);
  else std::fprintf(stderr, "%s\n", Text.c_str());
}

bool FolderExists(const std::string& Path) { return DirectoryExists(Path); }

std::string GetAppFolder() { return TkSkinManager::AppFolder(); }

bool SafeHasProp(TObject* Obj, const std::string& Name) { return Obj && GetPropInfo(Obj, Name) != nullptr; }

TObject* SafeGetObjectProp(TObject* Obj, const std::string& Name) {
  return SafeHasProp(Obj, Name) ? GetObjectProp(Obj, Name) : nullptr;
}

// -1 reports a missing object or property, so a property that really holds -1 looks the same.
int SafeGetOrdProp(TObject* Obj, const std::string& Name) {
  return SafeHasProp(Obj, Name) ? int(GetOrdProp(Obj, Name)) : -1;
}

void SafeSetOrdProp(TObject* Obj, const std::string& Name, int Value) {
  if (SafeHasProp(Obj, Name)) SetOrdProp(Obj, Name, Value);
}

bool SetPropHasElement(TObject* Obj, const std::string& SetProp, const std::string& ElementName) {
  if (!SafeHasProp(Obj, SetProp)) return false;
  const std::string text = GetSetProp(Obj, SetProp, false);
  size_t start = 0;
  // Whole names between commas are compared, so part of a name does not match. In "akLeft,akTop"
  // the second pass starts at 7 and compares "akTop".
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    if (text.compare(start, end - start, ElementName) == 0) return true;
    start = end + 1;
  }
  return false;
}

void ToggleSetPropElement(TObject* Obj, const std::string& SetProp, const std::string& ElementName, bool Include) {
  if (!SafeHasProp(Obj, SetProp)) return;
  std::string text = GetSetProp(Obj, SetProp, false);
  if (Include) {
    if (text.find(ElementName) != std::string::npos) return;
    SetSetProp(Obj, SetProp, text + "," + ElementName);
    return;
  }
  size_t p;
  if ((p = text.find("," + ElementName)) != std::string::npos) text.erase(p, ElementName.size() + 1);
  else if ((p = text.find(ElementName + ",")) != std::string::npos) text.erase(p, ElementName.size() + 1);
  else if ((p = text.find(ElementName)) != std::string::npos) text.erase(p, ElementName.size());
  else return;
  SetSetProp(Obj, SetProp, text);
}

UINT TextFlagsForAlignment(TControl* Control, TAlignment Alignment) {
  UINT f = Alignment == TAlignment::taRightJustify ? DT_RIGHT : Alignment == TAlignment::taCenter ? DT_CENTER : 0;
  // In DrawText, DT_VCENTER takes effect only along with DT_SINGLELINE, which is left to the
  // caller.
  f |= DT_VCENTER | DT_EXPANDTABS;
  return Control ? Control->DrawTextBiDiModeFlags(f) : f;
}

// Adds heights for top and bottom alignment and widths for left and right: two visible alTop
// panels of 20 and 30 give 50. Other alignments give 0. Graphic controls count only on request.
int SumAlignedControlSize(TWinControl* Parent, TAlign Align, bool CountGraphic) {
  if (!Parent) return 0;
  int sum = 0;
  for (int i = 0; i < Parent->ControlCount(); ++i) {
    TControl* c = Parent->Controls(i);
    if (!c->Visible() || c->Align() != Align) continue;
    if (!dynamic_cast<TWinControl*>(c) && !(CountGraphic && dynamic_cast<TGraphicControl*>(c))) continue;
    switch (Align) {
      case TAlign::alTop: case TAlign::alBottom: sum += c->Height(); break;
      case TAlign::alLeft: case TAlign::alRight: sum += c->Width(); break;
      default: return 0;
    }
  }
  return sum;
}

// Climbs owners from C itself, so a frame nested in another yields the inner one.
TCustomFrame* LocateOwnerFrame(TComponent* C) {
  for (; C; C = C->Owner())
    if (auto* f = dynamic_cast<TCustomFrame*>(C)) return f;
  return nullptr;
}

}  // namespace skin
