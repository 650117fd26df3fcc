/*
 * Draws text labels whose font colour follows the default skin manager, with an optional skin
 * section beneath the text. Paint first brings Font to the skin's colour, then paints the section
 * over the parent's background and leaves the text to TCustomLabel, with DoDrawText supplying the
 * disabled look. Setting the colour raises CM_FONTCHANGED, so LabelPainting and LabelFontChanging,
 * shared by the labels, keep one paint from causing another. NewBoundLabel registers the classes
 * and the label factory before it makes its first bound label.
 */
#include "skin/controls/label.h"

#include <mutex>

#include "classlib/typinfo.h"
#include "skin/controls/control_frame.h"
#include "skin/core/common_data.h"
#include "skin/core/skin_paint.h"
#include "skin/core/suite_helpers.h"

namespace skin {

bool LabelPainting = false;
bool LabelFontChanging = false;

namespace {

// The default manager with a skin that labels follow.
TkSkinManager* LabelSkinManager() {
  TkSkinManager* M = TkSkinManager::DefaultManager();
  // A manager counts while it is active, not being destroyed and has sections loaded. Otherwise
  // callers get null and the label is drawn as a plain one.
  return M && !M->BeingDestroyed() && M->Active() && !M->gd().empty() ? M : nullptr;
}

bool FromDefaultManager(LPARAM LParam) {
  TkSkinManager* M = TkSkinManager::DefaultManager();
  // Without a default manager a null LParam would compare equal to it; the null test keeps such a
  // message from passing as the manager's own.
  return M && reinterpret_cast<TkSkinManager*>(LParam) == M;
}

TCustomLabel* MakeSkinnedBoundLabel(TWinControl* Owner, TkBoundLabel* Bound) { return new TkEditLabel(Owner, Bound); }

}  // namespace

TkCustomLabel::TkCustomLabel(TComponent* AOwner) : TCustomLabel(AOwner) { SetTransparent(true); }

void TkCustomLabel::SetSkinSection(const std::string& Value) {
  FSkinSection = Value;
  Repaint();
}

void TkCustomLabel::ApplySkinFontColor() {
  TkSkinManager* M = LabelSkinManager();
  if (!M || !M->SkinData().Active) return;
  const int index = ResolveFontSectionIndex(this, -1, M, 0);
  const TColor c = M->IsSectionIndexValid(index) ? M->gd()[size_t(index)].Props[0].FontColor[0]
                                                 : M->GlobalSectionFontColor();
  // The value 0xFF00FF leaves the font alone. An equal colour is skipped too, since a write raises
  // CM_FONTCHANGED and, outside painting, new bounds and a repaint.
  if (c != TColor(0xFF00FF) && c != Font()->Color()) Font()->SetColor(c);
}

TFont* TkCustomLabel::GetDrawFont() {
  ApplySkinFontColor();
  return Font();
}

TkcCacheInfo TkCustomLabel::ParentBackground() {
  TkcBackgroundInfo info;
  if (Parent()) QueryParentBackground(info, Parent(), false);
  return BackgroundToPaintInfo(info);
}

void TkCustomLabel::Paint() {
  PaintSectionIndex = -1;
  if (ControlDestroying(this)) return;
  if (!LabelPainting) {
    LabelPainting = true;
    GetDrawFont();
    TkSkinManager* M = LabelSkinManager();
    if (!FSkinSection.empty() && M) {
      PaintSectionIndex = M->FindSectionIndex(FSkinSection);
      if (PaintSectionIndex >= 0) {
        // Comes after GetDrawFont, so the colour of the label's own section wins over the one
        // found through its parents.
        const TColor c = M->gd()[size_t(PaintSectionIndex)].Props[0].FontColor[0];
        if (c != Font()->Color()) Font()->SetColor(c);
      }
    }
    LabelPainting = false;
  }
  // The section at index 0 is never painted under a label.
  if (PaintSectionIndex > 0 && Width() > 0 && Height() > 0) {
    TkBitmap32 face(Width(), Height());
    PaintSectionItem(PaintSectionIndex, FSkinSection, ParentBackground(), 0, TRect(0, 0, Width(), Height()),
                     TPoint(Left(), Top()), face, LabelSkinManager());
    BlitToDc(Canvas()->Handle(), 0, 0, Width(), Height(), face, 0, 0);
  }
  TCustomLabel::Paint();
  PaintSectionIndex = -1;
}

void TkCustomLabel::DoDrawText(TRect& Rect, UINT Flags) {
  if (IsEnabledChain() || !LabelSkinManager()) {
    TCustomLabel::DoDrawText(Rect, Flags);
    return;
  }
  std::string text = Caption();
  // DrawText gives an empty text no height and takes a lone "&" as a prefix, so both are measured
  // with a blank added and the label keeps the height of a line.
  if (Flags & DT_CALCRECT) {
    if (text.empty()) text = " ";
    else if (ShowAccelChar() && text == "&") text = "& ";
  }
  if (!ShowAccelChar()) Flags |= DT_NOPREFIX;
  Flags = DrawTextBiDiModeFlags(Flags);
  TCanvas* c = Canvas();
  // The blended colour goes into the canvas's font. Written to Font, it would raise a font change
  // in the middle of the paint and replace the label's real colour.
  c->Font()->Assign(Font());
  c->Font()->SetColor(BlendColors(TColor(ColorToRGB(Font()->Color())), QueryControlColor(Parent()), 0.4));
  c->TextRectEx(Rect, text, Flags);
}

void TkCustomLabel::WndProc(TMessage& M) {
  const bool destroying = ControlDestroying(this);
  if (M.Msg == CM_FONTCHANGED && !destroying && !LabelFontChanging) {
    // A colour set while painting is already in use: no new bounds, no second paint.
    if (LabelPainting) return;
    // While the flag is set, a further font change caused by AdjustBounds goes to the base class
    // instead of coming through here again.
    LabelFontChanging = true;
    AdjustBounds();
    Invalidate();
    LabelFontChanging = false;
    return;
  }
  if (M.Msg == CM_MOUSEENTER && OnMouseEnter) OnMouseEnter(this);
  TCustomLabel::WndProc(M);
  if (M.Msg == SuiteMessage) {
    const uint16_t sub = SuiteSubCommand(uint32_t(M.WParam));
    if (sub == scSkinUnloaded && !destroying && FromDefaultManager(M.LParam) && Font()->Color() != clWindowText)
      Font()->SetColor(clWindowText);
    else if (sub == scRepaintSkin && ComponentState().Contains(csDesigning))
      Invalidate();
  } else if (M.Msg == CM_MOUSELEAVE && OnMouseLeave) {
    OnMouseLeave(this);
  }
}

TkLabel::TkLabel(TComponent* AOwner) : TkCustomLabel(AOwner) { UseSkinColor = true; }

TFont* TkLabel::GetDrawFont() {
  if (!ControlDestroying(this) && UseSkinColor &&
      !(ComponentState().Contains(csDesigning) && LocateOwnerFrame(this)))
    ApplySkinFontColor();
  return Font();
}

void TkLabel::WndProc(TMessage& M) {
  if (M.Msg == SuiteMessage && SuiteSubCommand(uint32_t(M.WParam)) == scSkinUnloaded) {
    // The label keeps a colour of its own when it does not follow the skin.
    if (!ControlDestroying(this) && FromDefaultManager(M.LParam) && UseSkinColor &&
        !(ComponentState().Contains(csDesigning) && LocateOwnerFrame(this)) && Font()->Color() != clWindowText)
      Font()->SetColor(clWindowText);
    // Returning keeps the message from TkCustomLabel::WndProc, which would set clWindowText
    // without asking UseSkinColor.
    return;
  }
  TkCustomLabel::WndProc(M);
}

TkEditLabel::TkEditLabel(TComponent* AOwner, TkBoundLabel* Bound) : TkLabel(AOwner), BoundOwner(Bound) {}

TkEditLabel::~TkEditLabel() {
  // BoundOwner must be null or still alive here, since it is called to forget this label.
  if (BoundOwner) BoundOwner->LabelGone();
}

std::unique_ptr<TkBoundLabel> NewBoundLabel(TWinControl* Control, TkCommonData* SkinData) {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterLabelControls();
    // The factory is set before the first TkBoundLabel is built, so that bound labels get a
    // TkEditLabel from the start. RegisterLabelControls has a once flag of its own, so calling it
    // inside this one does not block.
    SetBoundLabelFactory(MakeSkinnedBoundLabel);
  });
  return std::make_unique<TkBoundLabel>(Control, SkinData);
}

void RegisterLabelControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterVisualClasses();
    RegisterControlFrameTypes();
    DefineClass<TkCustomLabel, TCustomLabel>("TkCustomLabel")
        .NoFactory()
        .Property("SkinSection", &TkCustomLabel::SkinSection, &TkCustomLabel::SetSkinSection)
        .Event("OnMouseEnter", &TkCustomLabel::OnMouseEnter)
        .Event("OnMouseLeave", &TkCustomLabel::OnMouseLeave);
    DefineClass<TkLabel, TkCustomLabel>("TkLabel").Field("UseSkinColor", &TkLabel::UseSkinColor).Default(true);
    DefineClass<TkEditLabel, TkLabel>("TkEditLabel").NoFactory();
  });
}

}  // namespace skin
