/*
 * Runs the skinned radio button and the group box that keeps one such button per item line. A
 * finished press reaches PressCompleted and then SetChecked, where the class library turns the
 * siblings off and the changed buttons are repainted and reported. A group button puts its click
 * to the group's CanModify first; a click let through comes back by OnClick to ButtonClick, which
 * stores the index. Buttons enter FButtons in their constructor and leave it in their destructor,
 * and their place there is the item index. FUpdating marks checks the group makes itself, and
 * nothing is built or arranged while the layout is read.
 */
#include "skin/controls/radio_button.h"

#include <algorithm>
#include <mutex>

#include "classlib/forms.h"
#include "classlib/streaming.h"
#include "classlib/typinfo.h"
#include "platform/controls/controls.h"
#include "skin/core/control_paint.h"
#include "skin/core/skin_border.h"
#include "skin/core/skin_manager.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"

namespace skin {

// ---- the radio button ----

TkRadioButton::TkRadioButton(TComponent* AOwner) : TkBoxButton<TRadioButton>(AOwner, TkControlKind::RadioButton) {
  RegisterRadioControls();
  // Both bitmaps live as long as the button, so the setters and CurrentBitmap use them without a
  // null test. "No glyph" is an empty bitmap, not a null pointer.
  FGlyphChecked = std::make_unique<TBitmap>();
  FGlyphUnChecked = std::make_unique<TBitmap>();
  FSkinData->SetupSkinState();
}

// Finds the buttons to repaint by comparing states before and after the class library's setter.
// With A checked, B.SetChecked(true) records A as true and finds it false afterwards: B is
// repainted and reports first, then A.
void TkRadioButton::SetChecked(bool V) {
  std::vector<std::pair<TkRadioButton*, bool>> before;
  // The list holds this button too, which the loop below passes over. Without a parent there are
  // no siblings to compare.
  if (Parent())
    for (int i = 0; i < Parent()->ControlCount(); ++i)
      if (auto* r = dynamic_cast<TkRadioButton*>(Parent()->Controls(i))) before.push_back({r, r->Checked()});
  const bool was = Checked();
  TRadioButton::SetChecked(V);
  ShowNewState();
  // Setting the value the button already has repaints it but reports nothing.
  if (was != Checked() && OnValueChanged) OnValueChanged(this);
  for (auto& [r, state] : before)
    if (r != this && state != r->Checked()) {
      r->ShowNewState();
      if (r->OnValueChanged) r->OnValueChanged(r);
    }
}

void TkRadioButton::ShowNewState() {
  // Must come before the repaint, or the face of the old state would be shown again from the
  // cache.
  FSkinData->BackgroundDirty = true;
  if (FSkinData->HasActiveSkin(false))
    RepaintWithFade(FFadeTimer, FSkinData.get(), true, AnimEventAllowed(aeMouseUp, AnimatEvents), 1);
  else Repaint();
}

void TkRadioButton::ShowSkinnedState(WPARAM State) {
  // Goes to the class library's WndProc by its qualified name, so the message does not pass
  // through SetCheckMessage, which would start a repaint of its own.
  TMessage m{BM_SETCHECK, State, 0, 0};
  TRadioButton::WndProc(m);
  FSkinData->BackgroundDirty = true;
  // A fade still under way would go on showing the steps towards the earlier state.
  if (FFadeTimer && FFadeTimer->CurrentStep < FFadeTimer->StepCount) StopFade();
}

void TkRadioButton::SetShowFocus(bool V) { SetSizingField(FShowFocus, V); }

void TkRadioButton::SetGlyphChecked(TBitmap* V) {
  // Null empties the bitmap, and the button goes back to the skin's own glyph.
  if (V) FGlyphChecked->Assign(V);
  else FGlyphChecked->SetSize(0, 0);
  AdjustSize();
  // Only the bitmap of the present state is on screen; the other one needs no redraw.
  if (Checked()) FSkinData->RedrawOwner(false);
}

void TkRadioButton::SetGlyphUnChecked(TBitmap* V) {
  if (V) FGlyphUnChecked->Assign(V);
  else FGlyphUnChecked->SetSize(0, 0);
  AdjustSize();
  if (!Checked()) FSkinData->RedrawOwner(false);
}

TBitmap* TkRadioButton::CurrentBitmap() const {
  // The null returned for an empty bitmap is what sends PaintContent on to the skin's mask.
  TBitmap* b = Checked() ? FGlyphChecked.get() : FGlyphUnChecked.get();
  return b->Empty() ? nullptr : b;
}

TRect TkRadioButton::GlyphRect() {
  const TkBoxLayout L = BoxLayout();
  // The width of the checked bitmap decides where the size comes from: zero means the skin's mask
  // for the present state.
  if (FGlyphChecked->Width() <= 0) {
    const int mask = BoxMaskIndex(*FSkinData, Checked() ? "RADIOCHECKED" : "RADIOUNCHECKED");
    const TkSkinManager* m = FSkinData->SkinManager();
    // Without a manager or a valid mask there is nothing to measure, so a plain 16 by 16 box at
    // the origin stands in.
    if (!m || !m->IsMaskIndexValid(mask)) return TRect(0, 0, 16, 16);
    return BoxRectFor(L, BoxMaskSize(*m, mask));
  }
  TSize g{16, 16};
  // The bitmap is a strip of frames side by side, and the box takes one of them. If BoxFrameCount
  // finds 4 frames in a bitmap of 64 by 16, the box is 16 by 16.
  if (TBitmap* b = CurrentBitmap()) g = TSize{b->Width() / BoxFrameCount(b->Width(), b->Height()), b->Height()};
  return BoxRectFor(L, g);
}

void TkRadioButton::PaintContent(TkBitmap32& Cache) {
  const TRect box = GlyphRect();
  PaintBoxCaption(Cache, this, Caption(), *FSkinData, BoxLayout(), box, HotLook(), Focused() && FShowFocus);
  if (TBitmap* b = CurrentBitmap()) {
    PaintBoxBitmap(Cache, b, box, GlyphFrame());
    return;
  }
  const int mask = BoxMaskIndex(*FSkinData, Checked() ? "RADIOCHECKED" : "RADIOUNCHECKED");
  const TkSkinManager* m = FSkinData->SkinManager();
  // The index is used on the mask list directly, so the validity test has to come first.
  if (m && m->IsMaskIndexValid(mask) && Cache.Width() > 0)
    DrawMaskGlyph(Cache, box.Left, box.Top, m->ma()[size_t(mask)], GlyphFrame(), BuildCacheInfo(&Cache, 0, 0), 1);
}

// Checking repaints the button; a press that checks nothing repaints it unpressed.
void TkRadioButton::PressCompleted(bool Armed, bool ByKey) {
  // The short circuit leaves CanModify unasked for a key; a group button has put that question in
  // KeyPress already. SetChecked repaints by itself, so only the other branch needs Repaint.
  if (Armed && (ByKey || CanModify())) SetChecked(true);
  else Repaint();
}

WPARAM TkRadioButton::StandardCheckState() const { return Checked() ? BST_CHECKED : BST_UNCHECKED; }

bool TkRadioButton::HoverFocusMessage(TMessage& M) {
  return !ComponentState().Contains(csDesigning) && TkBoxButton<TRadioButton>::HoverFocusMessage(M);
}

bool TkRadioButton::SkinnedMessage(TMessage& M) {
  switch (M.Msg) {
    case BM_SETSTATE:
      // Answered here, so the standard window does not draw its own pressed look over the skinned
      // face.
      return true;
    case BM_SETCHECK: SetCheckMessage(M); return true;
    default: return SkinnedBoxMessage(M);
  }
}

bool TkRadioButton::PaintFaceEvent(TkPaintInfo& E) {
  // The base call stands first so that the skinned face is painted in either case; the design-time
  // test only changes the answer.
  return TkBoxButton<TRadioButton>::PaintFaceEvent(E) && !ComponentState().Contains(csDesigning);
}

// The class library's answer, then the look follows the new state.
void TkRadioButton::SetCheckMessage(TMessage& M) {
  TRadioButton::WndProc(M);
  FSkinData->BackgroundDirty = true;
  // An older fade is ended and the button shown at once, before the fade to the new state starts
  // below.
  if (FFadeTimer && FFadeTimer->CurrentStep < FFadeTimer->StepCount) {
    StopFade();
    Repaint();
  }
  // Brings the field in line with the message without the setter, so no sibling is turned off and
  // OnValueChanged stays silent.
  if (M.WParam == 0 && Checked()) FChecked = false;
  if (M.WParam == 1 && !Checked()) FChecked = true;
  if (ComponentState().Contains(csDesigning)) FSkinData->RedrawOwner(false);
  else RepaintWithFade(FFadeTimer, FSkinData.get(), true, AnimEventAllowed(aeMouseUp, AnimatEvents), 1);
}

// ---- the group's buttons ----

TkGroupButton::TkGroupButton(TkRadioGroup* Group) : TkRadioButton(Group), FGroup(Group) {
  SkinData()->OwnManager = Group->SkinData()->OwnManager;
  SkinData()->SetSkinSection("CHECKBOX");
  SetAutoSize(false);
  SetShowFocus(true);
  // New buttons go to the end, so the n-th one made belongs to the n-th item.
  Group->FButtons.push_back(this);
  // Hidden until ArrangeButtons has given it its place.
  SetVisible(false);
  SetEnabled(Group->Enabled());
  OnClick = [Group](TObject* S) { Group->ButtonClick(S); };
  SetTabStop(false);
  SkinData()->CustomFont = Group->SkinData()->CustomFont;
  AnimatEvents = Group->AnimatEvents;
  // The parent comes last, so the button joins the group with its section, font and hidden state
  // already set.
  SetParent(Group);
}

TkGroupButton::~TkGroupButton() {
  auto& b = FGroup->FButtons;
  // Taking itself off the list is what lets the delete loop in SetButtonCount come to an end.
  b.erase(std::remove(b.begin(), b.end(), this), b.end());
}

bool TkGroupButton::CanModify() {
  // An OnChanging handler may run a message loop, for example with a dialog. While the flag is up
  // OpeningMessage drops further clicks of this button; it is lowered on an exception too, or the
  // button would stay deaf.
  FInQuery = true;
  bool ok = false;
  try {
    ok = FGroup->CanModify(FGroup->IndexOfButton(this));
  } catch (...) {
    FInQuery = false;
    throw;
  }
  FInQuery = false;
  return ok;
}

// A click the button's window reports waits for the group: none while the layout is read, none
// while another click of this button or the group's question runs, none that the group refuses. A
// click let through holds the button until its message is done; an exception of the question or
// of the click goes to the application.
bool TkGroupButton::OpeningMessage(TMessage& M) {
  if (M.Msg == CN_COMMAND) {
    if (FInClick || FInQuery || ControlLoading(this)) return true;
    const UINT code = HIWORD(M.WParam);
    FInClick = true;
    // The address tells this click from messages nested inside it, so that LastWord releases
    // FInClick for the right one.
    FClickMessage = &M;
    try {
      // Other notification codes, such as those for the focus, pass without the group being asked.
      if ((code == BN_CLICKED || code == BN_DOUBLECLICKED) && !CanModify()) return true;
    } catch (const std::exception& e) {
      if (Application) Application->HandleException(this, e);
      return true;
    }
  }
  return TkRadioButton::OpeningMessage(M);
}

void TkGroupButton::StandardMessage(TMessage& M) {
  if (M.Msg != CN_COMMAND) {
    TkRadioButton::StandardMessage(M);
    return;
  }
  try {
    TkRadioButton::StandardMessage(M);
  } catch (const std::exception& e) {
    if (Application) Application->HandleException(this, e);
  }
}

void TkGroupButton::LastWord(TMessage& M) {
  TkRadioButton::LastWord(M);
  if (&M == FClickMessage) {
    FInClick = false;
    FClickMessage = nullptr;
  }
}

void TkGroupButton::KeyPress(char32_t& Key) {
  TkRadioButton::KeyPress(Key);
  FGroup->KeyPress(Key);
  // Tested after the group's handlers have seen the key: one that sets it to 0 spares the
  // question. A refusal clears the key for whoever reads it next.
  if ((Key == ' ' || Key == 8) && !FGroup->CanModify(FGroup->IndexOfButton(this))) Key = 0;
}

void TkGroupButton::KeyDown(WORD& Key, TShiftState Shift) {
  TkRadioButton::KeyDown(Key, Shift);
  FGroup->KeyDown(Key, Shift);
}

// ---- the group ----

TRect RadioGroupButtonRect(int Index, int Count, int Columns, int GroupWidth, int GroupHeight, int FontHeight) {
  // Column by column, rows rounded up. Index 3 of 5 in 2 columns, group 210 by 118, font height
  // 13: 3 rows, columns 100 wide, 100 pixels left for rows of 33, top 14. The button is column 1,
  // row 0, so its rectangle is (108, 14, 208, 47).
  Columns = std::clamp(Columns, 1, 16);
  // At least one row, so the divisions below hold for a Count of 0.
  const int rows = std::max(1, (Count + Columns - 1) / Columns);
  const int colWidth = (GroupWidth - 10) / Columns;
  const int avail = GroupHeight - FontHeight - 5;
  const int rowHeight = avail / rows;
  // Half of the pixels that do not divide evenly go above the first row: 101 pixels over 3 rows
  // leave 2, so the rows start 1 pixel lower.
  const int top = (avail % rows) / 2 + FontHeight + 1;
  const int col = Index / rows, row = Index % rows;
  const int x = col * colWidth + 8, y = row * rowHeight + top;
  return TRect(x, y, x + colWidth, y + rowHeight);
}

TkRadioGroup::TkRadioGroup(TComponent* AOwner) : TkGroupBox(AOwner) {
  RegisterRadioControls();
  // Assigned, not added to: the group has these two flags only, and csAcceptsControls is not among
  // them.
  FControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
  FItems = std::make_unique<TStringList>();
  FItems->OnChange = [this](TObject*) { ItemsChanged(); };
}

TkRadioGroup::~TkRadioGroup() {
  // The buttons go while FButtons and the group are still whole, since each destructor reaches
  // into the group's list.
  SetButtonCount(0);
  FItems->OnChange = nullptr;
}

void TkRadioGroup::Loaded() {
  // UpdateButtons does nothing while the control counts as loading, so the inherited Loaded has to
  // run first.
  TkGroupBox::Loaded();
  UpdateButtons();
  // a stored index that names no item would report a choice no button shows
  if (FItemIndex < -1 || FItemIndex >= ButtonCount()) FItemIndex = -1;
  if (FItemIndex >= 0) {
    // Keeps ButtonClick from taking the stored choice for a user's click, which would call Changed
    // and Click.
    FUpdating = true;
    FButtons[size_t(FItemIndex)]->SetChecked(true);
    FUpdating = false;
  }
}

void TkRadioGroup::SetItems(TStrings* V) {
  if (V) FItems->Assign(V);
}

void TkRadioGroup::ItemsChanged() {
  if (!ControlLoading(this)) {
    // Limited before the surplus buttons go: index 4 with 3 items left becomes 2, and an empty
    // list gives -1.
    if (FItemIndex >= FItems->Count()) FItemIndex = FItems->Count() - 1;
    UpdateButtons();
  }
  // The buttons are never streamed, so the group calls their Loaded itself.
  for (TkGroupButton* b : FButtons) b->Loaded();
}

int TkRadioGroup::IndexOfButton(const TkGroupButton* B) const {
  const auto it = std::find(FButtons.begin(), FButtons.end(), B);
  // Also -1 for a null pointer, which ButtonClick relies on when the sender is no group button.
  return it == FButtons.end() ? -1 : int(it - FButtons.begin());
}

void TkRadioGroup::SetItemIndex(int V) {
  if (ControlLoading(this)) {
    FItemIndex = V;
    return;
  }
  // With 3 buttons a V of 7 becomes 2; without buttons both limits are -1.
  V = std::clamp(V, -1, ButtonCount() - 1);
  if (V == FItemIndex) return;
  FUpdating = true;
  // Turned off by hand because a V of -1 checks no other button that would do it.
  if (FItemIndex >= 0 && FItemIndex < ButtonCount()) FButtons[size_t(FItemIndex)]->SetChecked(false);
  FItemIndex = V;
  if (FItemIndex >= 0) FButtons[size_t(FItemIndex)]->SetChecked(true);
  FUpdating = false;
}

void TkRadioGroup::SetColumns(int V) {
  V = std::clamp(V, 1, 16);
  if (V == FColumns) return;
  FColumns = V;
  ArrangeButtons();
  Invalidate();
}

bool TkRadioGroup::CanModify(int NewIndex) {
  // Without a handler each change is allowed; a handler refuses by clearing the flag.
  bool allow = true;
  if (OnChanging) OnChanging(this, NewIndex, allow);
  return allow;
}

// Neither loop touches FButtons itself: the constructor adds the button and the destructor removes
// it, which moves ButtonCount towards N.
void TkRadioGroup::SetButtonCount(int N) {
  while (ButtonCount() < N) new TkGroupButton(this);
  while (ButtonCount() > N) delete FButtons.back();
}

void TkRadioGroup::UpdateButtons() {
  if (ControlLoading(this)) return;
  // The count is matched first, since the loop reads one item line per button. Buttons that stay
  // are reused and only get a new caption.
  SetButtonCount(FItems->Count());
  for (int i = 0; i < ButtonCount(); ++i) FButtons[size_t(i)]->SetCaption(FItems->Strings(i));
  ArrangeButtons();
  Invalidate();
}

void TkRadioGroup::ArrangeButtons() {
  if (FButtons.empty() || ControlLoading(this)) return;
  // A one-pixel bitmap supplies a device context for measuring the font, so the group needs no
  // window yet.
  TBitmap probe(1, 1, TPixelFormat::pf24bit);
  probe.Canvas()->Font()->Assign(Font());
  TEXTMETRICA tm{};
  GetTextMetricsA(probe.Canvas()->Handle(), &tm);
  for (int i = 0; i < ButtonCount(); ++i) {
    TkGroupButton* b = FButtons[size_t(i)];
    b->SkinData()->OwnManager = SkinData()->OwnManager;
    b->SetShowFocus(ShowFocus);
    // the buttons follow the group's reading order as its children
    if (b->BiDiMode() != BiDiMode()) b->SetBiDiMode(BiDiMode());
    // A right-to-left button keeps its right edge at its column's right edge. It takes the
    // column's width here, so it starts where a left-to-right one does (reckoned from the width it
    // had before, a new button would stand partly outside the group until the next arrangement).
    const TRect r = RadioGroupButtonRect(i, ButtonCount(), FColumns, Width(), Height(), tm.tmHeight);
    b->SetBounds(r.Right - r.Width(), r.Top, r.Width(), r.Height());
    b->SetVisible(true);
  }
}

void TkRadioGroup::ButtonClick(TObject* Sender) {
  if (FUpdating) return;
  const int index = IndexOfButton(dynamic_cast<TkGroupButton*>(Sender));
  if (index < 0) return;
  // Stored before Changed and Click, so their handlers already read the new index.
  FItemIndex = index;
  Changed();
  Click();
}

// A repainted skin may change the font the buttons are measured with.
bool TkRadioGroup::OpeningMessage(TMessage& M) {
  if (M.Msg == SuiteMessage && SuiteSubCommand(uint32_t(M.WParam)) == scRepaintSkin && FromOwnManager(*SkinData(), M.LParam))
    ArrangeButtons();
  return TkGroupBox::OpeningMessage(M);
}

void TkRadioGroup::EnabledChangeEvent() {
  TkGroupBox::EnabledChangeEvent();
  for (TkGroupButton* b : FButtons) {
    // The group's state is handed to each button, and its cached face is marked stale so that it
    // is composed for the new state.
    b->SetEnabled(Enabled());
    b->SkinData()->BackgroundDirty = true;
  }
}

void TkRadioGroup::FontChangeEvent() {
  TkGroupBox::FontChangeEvent();
  ArrangeButtons();
}

void TkRadioGroup::ResizeEvent() {
  TkGroupBox::ResizeEvent();
  ArrangeButtons();
}

void RegisterRadioControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterCheckBoxControls();
    DefineClass<TkRadioButton, TRadioButton>("TkRadioButton")
        .Property("AutoSize", &TkRadioButton::AutoSize, &TkRadioButton::SetAutoSize).Default(true)
        .Property("Margin", &TkRadioButton::Margin, &TkRadioButton::SetMargin).Default(2)
        .Field("AnimatEvents", &TkRadioButton::AnimatEvents).Default(DefaultAnimatEvents)
        .ObjectProperty("SkinData", &TkRadioButton::SkinData, nullptr)
        .Property("DisabledKind", &TkRadioButton::DisabledKind, &TkRadioButton::SetDisabledKind)
        .Default(DefaultDisabledKind)
        .ObjectProperty("GlyphChecked", &TkRadioButton::GlyphChecked, &TkRadioButton::SetGlyphChecked)
        .ObjectProperty("GlyphUnChecked", &TkRadioButton::GlyphUnChecked, &TkRadioButton::SetGlyphUnChecked)
        .Property("ReadOnly", &TkRadioButton::ReadOnly, &TkRadioButton::SetReadOnly).Default(false)
        .Property("ShowFocus", &TkRadioButton::ShowFocus, &TkRadioButton::SetShowFocus).Default(true)
        .Property("TextIndent", &TkRadioButton::TextIndent, &TkRadioButton::SetTextIndent).Default(0)
        .Property("WordWrap", &TkRadioButton::WordWrap, &TkRadioButton::SetWordWrap).Default(false)
        .Property("VerticalAlign", &TkRadioButton::VerticalAlign, &TkRadioButton::SetVerticalAlign)
        .Default(TvaAlign::vaMiddle)
        .Event("OnValueChanged", &TkRadioButton::OnValueChanged)
        .Property("Checked", &TkRadioButton::Checked, &TkRadioButton::SetChecked).Default(false);
    // The group box is made known before TkRadioGroup, which names it as its base.
    RegisterGroupBoxControls();
    RegisterStringsProperty<TkRadioGroup>("Items", &TkRadioGroup::Items);
    // ItemIndex comes before Items: while the layout is read it is only stored, and Loaded
    // checks its button once the items have made them
    DefineClass<TkRadioGroup, TkGroupBox>("TkRadioGroup")
        .Field("AnimatEvents", &TkRadioGroup::AnimatEvents).Default(DefaultAnimatEvents)
        .Property("Columns", &TkRadioGroup::Columns, &TkRadioGroup::SetColumns).Default(1)
        .Property("ItemIndex", &TkRadioGroup::ItemIndex, &TkRadioGroup::SetItemIndex).Default(-1)
        .Field("ShowFocus", &TkRadioGroup::ShowFocus).Default(true)
        .Custom("Items", TTypeKind::tkString, [](TkRadioGroup* G) { return Variant(G->Items()->Text()); },
                [](TkRadioGroup* G, const Variant& V) { G->Items()->SetText(V.AsString()); })
        .Event("OnChanging", &TkRadioGroup::OnChanging, "TkcIndexChangingEvent");
  });
}

}  // namespace skin
