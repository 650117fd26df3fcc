/*
 * Shared steps for skinned window controls, from suite messages to the finished face on the
 * screen. FrameSuiteCommand answers suite sub-commands first, FrameAfterStandard reacts once the
 * standard processing is over, and both work through the control's TkCommonData. Painting runs
 * through PaintCachedControl, which rebuilds the cache bitmap only when BackgroundDirty asks for
 * it and then copies it to the DC. A PrepareCache step can be built from ParentBackgroundReady,
 * PaintFrameFace and ApplyFrameDisabledLook, in that order, since each needs the result of the one
 * before. PaintLocked links the two halves: a skipped paint sets it, and the parent's end of
 * update clears it and repaints.
 */
#include "skin/controls/control_frame.h"

#include <algorithm>
#include <mutex>

#include "classlib/forms.h"
#include "classlib/sysutils.h"
#include "classlib/typinfo.h"
#include "skin/core/animations.h"
#include "skin/core/colors.h"
#include "skin/core/control_paint.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_border.h"
#include "skin/core/suite_helpers.h"

namespace skin {

void RegisterControlFrameTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterSkinDataClasses();
    // TkDisabledKindItem is registered only while reflection does not know it yet, so an earlier
    // registration stands.
    if (!EnumInfoOf<TkDisabledKindItem>()) RegisterEnum<TkDisabledKindItem>("TkDisabledKindItem", {"dkBlended", "dkGrayed"});
    RegisterEnum<TkCaptionLayout>("TkCaptionLayout", {"sclLeft", "sclTopLeft", "sclTopCenter", "sclTopRight", "sclLeftTop",
                                                      "sclBottomLeft", "sclBottomCenter", "sclBottomRight"});
    // Active comes first: a layout makes the label before its font and colour rule are read.
    DefineClass<TkBoundLabel, TPersistent>("TkBoundLabel")
        .Property("Active", &TkBoundLabel::Active, &TkBoundLabel::SetActive)
        .Default(false)
        .Property("Caption", &TkBoundLabel::Caption, &TkBoundLabel::SetCaption)
        .Property("Indent", &TkBoundLabel::Indent, &TkBoundLabel::SetIndent)
        .ObjectProperty("Font", &TkBoundLabel::Font, &TkBoundLabel::SetFont)
        .Property("Layout", &TkBoundLabel::Layout, &TkBoundLabel::SetLayout)
        .Property("MaxWidth", &TkBoundLabel::MaxWidth, &TkBoundLabel::SetMaxWidth)
        .Property("UseSkinColor", &TkBoundLabel::UseSkinColor, &TkBoundLabel::SetUseSkinColor);
  });
}

bool ControlLoading(const TComponent* C) {
  return C && (C->ComponentState().Contains(csLoading) || C->ComponentState().Contains(csReading));
}

bool ControlDestroying(const TComponent* C) { return C && C->ComponentState().Contains(csDestroying); }

// Without a manager the answer is false even for an LParam of 0, so two nulls never count as a
// match.
bool FromOwnManager(const TkCommonData& Data, LPARAM LParam) {
  TkSkinManager* M = Data.SkinManager();
  return M && reinterpret_cast<TkSkinManager*>(LParam) == M;
}

// A control without a parent counts as inside. In a client area 200 wide, a control at Left 150
// with Width 50 ends at 200 and is inside; with Width 51 it is not.
bool ControlInsideParent(const TControl* Control) {
  TWinControl* p = Control ? Control->Parent() : nullptr;
  if (!p) return true;
  const TRect c = p->ClientRect();
  return Control->Left() >= c.Left && Control->Top() >= c.Top && Control->Left() + Control->Width() <= c.Right &&
         Control->Top() + Control->Height() <= c.Bottom;
}

std::optional<bool> CommonSuiteAnswer(TkCommonData& Data, TMessage& Message) {
  switch (SuiteSubCommand(uint32_t(Message.WParam))) {
    case scSkinLoaded:
      if (!FromOwnManager(Data, Message.LParam)) return false;
      CommonControlMessage(Message, &Data);
      return true;
    case scIsSkinned:
      Message.Result = 1;
      return true;
    case scAskApplication:
      Message.Result = reinterpret_cast<LRESULT>(Application);
      return true;
    default:
      return std::nullopt;
  }
}

bool FrameSuiteCommand(TWinControl* Control, TkCommonData& Data, TMessage& Message) {
  if (Message.Msg != SuiteMessage) return false;
  // A false from the common part ends the work here too: a skin loaded by another manager leaves
  // with false and never reaches the switch below.
  if (const std::optional<bool> common = CommonSuiteAnswer(Data, Message)) return *common;
  switch (SuiteSubCommand(uint32_t(Message.WParam))) {
    case scSkinUnloaded:
      if (!FromOwnManager(Data, Message.LParam)) return false;
      CommonControlMessage(Message, &Data);
      return true;
    case scRepaintSkin:
      if (!FromOwnManager(Data, Message.LParam)) return false;
      CommonControlMessage(Message, &Data);
      // The shared handler has already run, so the repaint sees its changes. RDW_FRAME makes the
      // border repaint as well, and works only together with RDW_INVALIDATE. A running animation
      // suppresses this redraw.
      if (!AnimationRunning && Control->HandleAllocated() && Control->Visible())
        RedrawWindow(Control->Handle(), nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
      return true;
    case scAskBgNotPlain: Message.Result = 0; return true;
    case scAskBgColor:
      // With an active skin the question stays unanswered and Result untouched, because the plain
      // Color would not match the skinned face.
      if (Data.HasActiveSkin(false)) return false;
      Message.Result = LRESULT(ColorToRGB(Control->Color()));
      return true;
    default: return false;
  }
}

void FrameAfterStandard(TWinControl* Control, TkCommonData& Data, const TMessage& Message) {
  auto ncPaint = [&] {
    if (Control->HandleAllocated()) SendMessageA(Control->Handle(), WM_NCPAINT, 0, 0);
  };
  switch (Message.Msg) {
    case SuiteMessage:
      if (SuiteSubCommand(uint32_t(Message.WParam)) == scParentUpdateDone && Data.IsUpdating()) {
        // The lock is lifted before IsUpdating is asked a second time; a control that still
        // reports an update gets no repaint yet.
        Data.PaintLocked = false;
        if (!Data.IsUpdating()) {
          Control->Repaint();
          ncPaint();
        }
      }
      return;
    case WM_SIZE: ncPaint(); return;
    case WM_KILLFOCUS:
    case CM_EXIT:
      // Both flags must fall before Repaint, because FaceState derives the painted state from hot
      // or focused; the dirty mark then forces a new face instead of the cached one.
      Data.HasFocus = Data.IsMouseOver = false;
      Data.BackgroundDirty = true;
      if (Control->Visible()) Control->Repaint();
      return;
    case WM_SETTEXT:
    case WM_SETFONT:
    case CM_VISIBLECHANGED:
    case CM_ENABLEDCHANGED:
    case CM_TEXTCHANGED:
      if (ControlLoading(Control) || AnimationRunning) return;
      Data.BackgroundDirty = true;
      Control->Repaint();
      ncPaint();
      return;
    default: return;
  }
}

void BoundLabelFollowUp(TkBoundLabel* Label, TControl* Control, TkDisabledKind Kind, const TMessage& Message) {
  if (!Label || !Label->LabelControl() || ControlDestroying(Control)) return;
  TControl* l = Label->LabelControl();
  switch (Message.Msg) {
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED: Label->PlaceLabel(); return;
    case CM_VISIBLECHANGED:
      l->SetVisible(Control->Visible());
      Label->PlaceLabel();
      return;
    case CM_ENABLEDCHANGED:
      // The label is disabled with its control only when the kind contains dkBlended. For a
      // disabled control with just dkGrayed the label stays enabled.
      l->SetEnabled(Control->Enabled() || !Kind.Contains(TkDisabledKindItem::dkBlended));
      Label->PlaceLabel();
      return;
    case CM_BIDIMODECHANGED:
      l->SetBiDiMode(Control->BiDiMode());
      Label->PlaceLabel();
      return;
    default: return;
  }
}

void PaintCachedControl(TWinControl* Control, TkCommonData& Data, HDC DC, const TkCachedPaint& Steps) {
  if (!Control->HandleAllocated()) return;
  HWND wnd = Control->Handle();
  PAINTSTRUCT ps{};
  // BeginPaint is called for validating the update region; its own DC is not used, since it covers
  // only the client area while the face includes the border.
  const bool began = Steps.BeginEndPaint && !AnimationRunning;
  if (began) BeginPaint(wnd, &ps);
  HDC target = DC;
  int saved = 0;
  const bool own = target == nullptr;
  if (own) {
    target = GetWindowDC(wnd);
    saved = SaveDC(target);
  }
  // Every exit after this point must go through finish, so that EndPaint matches BeginPaint. Only
  // a DC fetched here is restored and released; a caller's DC stays the caller's.
  auto finish = [&] {
    if (own) {
      RestoreDC(target, saved);
      ReleaseDC(wnd, target);
    }
    if (began) EndPaint(wnd, &ps);
  };
  if (Steps.PaintWhenSuspended) {
    Data.RecheckUpdating(false);
  } else {
    // A paint skipped here leaves PaintLocked set, and the scParentUpdateDone branch of
    // FrameAfterStandard later makes up for it.
    Data.PaintLocked = Data.IsUpdating();
    if (Data.PaintLocked) {
      finish();
      return;
    }
  }
  TWinControl* parent = Control->Parent();
  // PartlyHidden still holds the value from the previous paint here, so a control that has just
  // moved fully into view is composed once more. The line after next stores the new value, and
  // changing their order would lose that rebuild.
  Data.BackgroundDirty = Data.BackgroundDirty || Data.PartlyHidden ||
                         (parent && SuiteFlag(SendSuiteCommandToControl(parent, scAskHalfVisible)));
  Data.PartlyHidden = !ControlInsideParent(Control);
  // The tests short-circuit: PrepareCache runs only for a dirty background, and not during an
  // urgent repaint with UseUrgent, which shows the old face.
  if (Data.BackgroundDirty && !(Steps.UseUrgent && Data.UrgentRepaint) && Steps.PrepareCache && !Steps.PrepareCache()) {
    finish();
    // Nothing is drawn until the parent's end of update (sub-command 6) brings the repaint.
    Data.PaintLocked = true;
    return;
  }
  if (target && Data.CacheBitmap && !Data.CacheBitmap->Empty()) {
    // The corners are completed before the copy. Children are clipped out before it too, or the
    // face would be drawn over them.
    if (Steps.FillCorners) FillControlCorners(Data, FaceState(Data), AllCorners);
    if (Steps.ExcludeChildren) Steps.ExcludeChildren(target);
    CopyCacheToDc(target, Data, Control->Width(), Control->Height());
  }
  finish();
}

bool ParentBackgroundReady(TControl* Control, TkcCacheInfo& Bg) {
  TkcBackgroundInfo info;
  if (!Control->Parent()) {
    Bg = EmptyCacheInfo;
    Bg.FillColor = TColor(ColorToRGB(Control->Color()));
    return true;
  }
  QueryParentBackground(info, Control->Parent(), false);
  // Kind 3 means the parent cannot supply its background yet; Bg is left as it was, so the caller
  // must not paint from it.
  if (info.Kind == 3) return false;
  Bg = BackgroundToPaintInfo(info);
  return true;
}

void PaintFrameFace(TControl* Control, TkCommonData& Data, const TkcCacheInfo& Bg, int State, bool WithBorder) {
  Data.PrepareCacheBitmap();
  TkBitmap32& cache = *Data.CacheBitmap;
  if (cache.Empty()) return;
  const TRect r(0, 0, cache.Width(), cache.Height());
  // The control's position in its parent lets the parent's background line up with what surrounds
  // the control.
  const TPoint at(Control->Left(), Control->Top());
  if (WithBorder) PaintSkinDataItem(Data, Bg, State, r, at, cache, false);
  else PaintSkinDataBackground(Data, Bg, State, r, at, cache);
}

// Enabled is not checked here, so the caller decides when the look applies. It changes the cache
// itself, so it must run once per freshly composed face.
void ApplyFrameDisabledLook(TControl* Control, TkCommonData& Data, TkDisabledKind Kind, const TkcCacheInfo& Bg) {
  if (!Data.CacheBitmap || Data.CacheBitmap->Empty() || Kind.Empty()) return;
  ApplyDisabledKind(*Data.CacheBitmap, DisabledKindBits(Kind), TColor(ColorToRGB(Control->Color())), Bg,
                    TPoint(Control->Left(), Control->Top()));
}

void CopyCacheFrame(HDC DC, TkCommonData& Data, int W, int H, int Width) {
  if (!DC || Width <= 0 || !Data.CacheBitmap || Data.CacheBitmap->Empty()) return;
  TkBitmapDc src(*Data.CacheBitmap);
  if (src.Dc()) CopyDcFrame(DC, 0, 0, W, H, src.Dc(), 0, 0, Width);
}

void CopyCacheToDc(HDC DC, TkCommonData& Data, int W, int H) {
  if (!DC || !Data.CacheBitmap || Data.CacheBitmap->Empty()) return;
  BlitToDc(DC, 0, 0, W, H, *Data.CacheBitmap, 0, 0);
}

// With FrameWidth 2, W 100 and H 21 the result is (4, 3, 96, 19).
TRect StandardEditTextRect(int FrameWidth, int W, int H) {
  return TRect(FrameWidth + 2, FrameWidth + 1, W - FrameWidth - 2, H - FrameWidth);
}

// Child positions count from the client area, a window DC from the outer corner, so Shift is the
// border width there. With Shift 2, a child at Left 5 and 10 wide is clipped from 7 to 17.
void ExcludeChildRects(HDC DC, TWinControl* Control, int Shift) {
  for (int i = 0; i < Control->ControlCount(); ++i) {
    TControl* c = Control->Controls(i);
    ExcludeClipRect(DC, c->Left() + Shift, c->Top() + Shift, c->Left() + c->Width() + Shift,
                    c->Top() + c->Height() + Shift);
  }
}

TSize MeasureDrawnText(TFont* Font, const std::string& Text, int Width, UINT Flags) {
  if (Text.empty()) return TSize{0, 0};
  TBitmap probe(1, 1, TPixelFormat::pf24bit);
  probe.Canvas()->Font()->Assign(Font);
  RECT r{0, 0, std::max(1, Width), 0};
  // DT_CALCRECT draws nothing and only adjusts r, so the one-pixel bitmap is enough.
  DrawTextA(probe.Canvas()->Handle(), Text.c_str(), -1, &r, Flags | DT_CALCRECT);
  return TSize{r.right - r.left, r.bottom - r.top};
}

// The font, background mode and text colour stay set in DC afterwards; a caller that needs the old
// ones must save them.
void DrawClassicCaption(HDC DC, TFont* Font, const std::string& Text, RECT R, UINT Format, bool Enabled) {
  SelectObject(DC, Font->Handle());
  SetBkMode(DC, TRANSPARENT);
  if (Enabled) {
    SetTextColor(DC, ColorToRGB(Font->Color()));
    DrawTextA(DC, Text.c_str(), -1, &R, Format);
  } else {
    RECT h = R;
    OffsetRect(&h, 1, 1);
    SetTextColor(DC, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextA(DC, Text.c_str(), -1, &h, Format);
    SetTextColor(DC, GetSysColor(COLOR_BTNSHADOW));
    DrawTextA(DC, Text.c_str(), -1, &R, Format);
  }
}

// A null font, an empty name or a height of 0 keeps the defaults of TkTextFont.
TkTextFont TextFontOf(const TFont* Font) {
  TkTextFont f;
  if (!Font) return f;
  if (!Font->Name().empty()) f.Face = Font->Name();
  if (Font->Height() != 0) f.Height = Font->Height();
  f.Bold = Font->Style().Contains(TFontStyle::fsBold);
  f.Underline = Font->Style().Contains(TFontStyle::fsUnderline);
  return f;
}

// The password character is encoded as UTF-8 once and then repeated whole. U+2022 takes the
// three-byte branch and becomes E2 80 A2. A PasswordChar of 0 yields NUL characters, not the plain
// text.
std::string MaskedText(const std::string& Text, char32_t PasswordChar) {
  std::string one;
  const uint32_t c = PasswordChar;
  if (c < 0x80) {
    one = char(c);
  } else if (c < 0x800) {
    one = {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
  } else if (c < 0x10000) {
    one = {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
  } else {
    one = {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)),
           char(0x80 | (c & 0x3F))};
  }
  std::string out;
  for (int i = Length(Text); i > 0; --i) out += one;
  return out;
}

}  // namespace skin
