// What the controls that add their own steps to the skinned base's message order do with the
// messages those steps are for, with and without a skin: one row per control and message, each
// read back as the effect a user or the program sees.
#include <functional>
#include <string>

#include "classlib/sysutils.h"
#include "skin/controls/button.h"
#include "skin/controls/check_box.h"
#include "skin/controls/combo_box.h"
#include "skin/controls/edit.h"
#include "skin/controls/group_box.h"
#include "skin/controls/list_views.h"
#include "skin/controls/mask_edit.h"
#include "skin/controls/memo.h"
#include "skin/controls/num_edit.h"
#include "skin/controls/page_control.h"
#include "skin/controls/panel.h"
#include "skin/controls/progress_bar.h"
#include "skin/controls/radio_button.h"
#include "skin/controls/scroll_box.h"
#include "skin/controls/shell_list_view.h"
#include "skin/controls/spin_edit.h"
#include "skin/controls/status_bar.h"
#include "skin/controls/updown.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_bitmap.h"
#include "skin/core/suite_message.h"
#include "tests/skin_controls/control_fixture.h"

using namespace skin;

namespace {

// Counts every paint of the colour grid, plain (Paint) or skinned (PaintToDC).
class CountingColorsPanel : public TkColorsPanel {
public:
  using TkColorsPanel::TkColorsPanel;
  // Counts calls, not repaints: one repaint that went through both overrides would add two. The
  // rows reset it before the messages they measure.
  int Paints = 0;
  void PaintToDC(HDC DC, bool SendEndUpdate) override {
    ++Paints;
    TkColorsPanel::PaintToDC(DC, SendEndUpdate);
  }

protected:
  void Paint() override {
    ++Paints;
    TkColorsPanel::Paint();
  }
};

// Notes the steps its key-down and mouse-down handlers are asked at: the key registered for the
// opening step and the one after the standard window, the mouse left at the skinned step alone.
class StepProbe : public TkSkinned<TPanel> {
public:
  // The key is registered for two steps and the mouse for none, so the mouse shows what the
  // default is. SetupSkinState comes last, once the handlers are registered.
  explicit StepProbe(TComponent* AOwner) : TkSkinned(AOwner, TkControlKind::Panel, false) {
    AskAt(TkHandler::KeyDown, {TkStep::Opening, TkStep::After});
    FSkinData->SetupSkinState();
  }
  // Grows by one word per question, each followed by a space, so the expected strings end in a
  // space as well.
  std::string Asked;

protected:
  // without a skin the plain input step is passed too, where neither handler is registered
  bool PlainTakesSharedPath() const override { return true; }
  // Answers false, as Note does throughout, so the probe watches the message without claiming it
  // and the step after the window can still be reached.
  bool KeyDownEvent(TkKeyInfo& E) override { return Note("key", E.Step); }
  bool MouseDownEvent(TkMouseInfo& E) override { return Note("mouse", E.Step); }

private:
  bool Note(const char* What, TkStep Step) {
    // Indexed by the value of TkStep, so the order of the names must follow the enumeration: 0 is
    // opening, 3 is after. A step added there needs its name here.
    static const char* const names[] = {"opening", "skinned", "plain", "after"};
    Asked += std::string(What) + "@" + names[int(Step)] + " ";
    return false;
  }
};

// The helpers are public, and some inherited members are made public, because the rows of kRows
// are plain lambdas outside the class that reach the fixture through a reference.
class MessageOrderTest : public ctltest::SkinControlTest {
public:
  using SkinControlTest::Add;
  using SkinControlTest::Manager;
  using VisualTest::Pump;
  // Rows compare numbers as text, such as "1.567" and "1234.5", and type them with a point. The
  // separator is global, so it is fixed here and the old one kept for TearDown.
  void SetUp() override {
    SkinControlTest::SetUp();
    SavedSeparator = FormatSettings.DecimalSeparator;
    FormatSettings.DecimalSeparator = '.';
  }
  // Puts the global separator back, so tests that run later in the same process see the one they
  // started with.
  void TearDown() override {
    SkinControlTest::TearDown();
    FormatSettings.DecimalSeparator = SavedSeparator;
  }
  char SavedSeparator = '.';
  // A control of class T on a shown form, the skin on or off.
  template <class T>
  T* Make(bool Skinned, int W = 120, int H = 24) {
    // The form is shown before the control is added and before the skin is turned on, so the
    // control meets the skin as news about an existing window, not at its creation.
    TForm* f = NewForm();
    f->Show();
    T* c = Add<T>(f, 10, 10, W, H);
    // The first skinned call loads the skin; later calls find its name still set and just turn it
    // on again. A plain call does not turn a running skin off, so the caller must have removed it
    // first.
    if (Skinned && Manager->SkinName().empty()) ApplySkin();
    else if (Skinned) Manager->SetActive(true);
    // Lets posted messages and paints finish, so the rows start from a settled control.
    Pump();
    return c;
  }
  // The edit's text after selecting it all and sending Msg.
  static std::string AfterWholeSelection(TCustomEdit* E, UINT Msg) {
    // With everything selected, a cut that is let through empties the text, while one that is
    // refused leaves it as it was. The returned text therefore tells the two apart.
    E->SelectAll();
    E->Perform(Msg, 0, 0);
    return E->Text();
  }
  // Sub is packed into WPARAM and Info travels as LPARAM, where the default null arrives as 0. The
  // answer comes back in decimal, so a row can join it to other text.
  static std::string AfterSuite(TControl* C, uint16_t Sub, void* Info = nullptr) {
    return std::to_string(C->Perform(SuiteMessage, SuiteWParam(Sub), LPARAM(Info)));
  }
  // Another manager's skin loaded, removed and repainted, sent to a container of class T with a
  // panel on it: whether each of the two is still opaque (a panel hearing the news is not).
  template <class T>
  std::string NewsThroughContainer(bool Skinned) {
    // The inner panel is a child of the container and is sent nothing directly, so a change in it
    // proves that the container passed the news on.
    auto* outer = Make<T>(Skinned, 200, 100);
    auto* inner = Add<TkPanel>(outer, 10, 20, 50, 50);
    std::string out;
    for (uint16_t sub : {scSkinLoaded, scSkinUnloaded, scRepaintSkin}) {
      for (TControl* c : {static_cast<TControl*>(outer), static_cast<TControl*>(inner)}) {
        // The opaque flag is set again on both controls before each message. Without that, the
        // first message would leave it cleared and the answers to the next two would say nothing.
        TControlStyle style = c->ControlStyle();
        style.Include(csOpaque);
        // The style was changed in a local copy and has to be written back to take effect.
        c->SetControlStyle(style);
      }
      // LPARAM 0 names no manager, so it does not match the control's own one.
      outer->Perform(SuiteMessage, SuiteWParam(sub), 0);
      // One group of text per message. "1:opaque/see-through " reads as: message 1 left the
      // container opaque, and the panel on it heard the news.
      out += std::to_string(sub) + (outer->ControlStyle().Contains(csOpaque) ? ":opaque" : ":see-through") +
             (inner->ControlStyle().Contains(csOpaque) ? "/opaque " : "/see-through ");
    }
    return out;
  }
  // Whether a control of class T keeps its window when another manager, then its own, removes
  // the skin.
  template <class T>
  std::string WindowAfterUnloads(bool Skinned) {
    // The window handle serves as the window's identity: a control that makes its window again has
    // another handle afterwards.
    auto* c = Make<T>(Skinned, 200, 60);
    const HWND first = c->Handle();
    // Sent straight to the control with no manager named, so the real skin stays as it was and
    // just this control's reaction is measured.
    c->Perform(SuiteMessage, SuiteWParam(scSkinUnloaded), 0);
    const bool kept = c->Handle() == first;
    // Names the control's own manager this time. The result is compared with the very first
    // handle, so the second half speaks of this message alone as long as the first half says the
    // window was kept.
    c->Perform(SuiteMessage, SuiteWParam(scSkinUnloaded), LPARAM(Manager));
    return std::string(kept ? "window kept" : "window made again") +
           (c->Handle() == first ? ", window kept" : ", window made again");
  }
  // The answers to the background and frame messages; then whether WM_PRINT and WM_PAINT, each
  // into a picture of its own, give the face on screen.
  template <class T>
  std::string PaintAnswers(bool Skinned) {
    auto* c = Make<T>(Skinned, 120, 40);
    // The caption is set after Make, so another Pump is needed before the screen can serve as the
    // reference.
    c->SetCaption("Caption");
    Pump();
    return PaintAnswersOf(c);
  }
  // Split from PaintAnswers so that controls which cannot be made on their own, such as a page or
  // a spin edit's button, can be asked the same questions. The screen is read once, before the
  // messages are sent.
  static std::string PaintAnswersOf(TWinControl* c) {
    const std::vector<uint32_t> screen = ControlImage(c);
    // The answer to Msg sent with a picture's DC, and (Compared) whether the picture shows the face.
    auto into = [&](UINT Msg, LPARAM Flags, bool Compared) {
      // The picture starts out solid magenta, so a pixel the control never paints counts as
      // different instead of matching by luck.
      TkBitmap32 pic(c->Width(), c->Height(), 0xFFFF00FFu);
      LRESULT r = 0;
      {
        // The DC lives in a block of its own: StoreInto brings what was drawn into the picture,
        // and the DC is gone before the pixels are compared.
        TkBitmapDc dc(pic);
        r = c->Perform(Msg, WPARAM(dc.Dc()), Flags);
        dc.StoreInto(pic);
      }
      int differ = 0;
      // The alpha byte is masked off and the colour alone compared. There is no tolerance: a
      // single differing pixel gives "not as on screen".
      for (int y = 0; y < pic.Height(); ++y)
        for (int x = 0; x < pic.Width(); ++x)
          differ += (pic.At(x, y) & 0xFFFFFFu) != screen[size_t(y) * size_t(pic.Width()) + size_t(x)];
      // An erase alone does not draw a whole face, so the caller has just the answer returned and
      // the pixel count is ignored.
      if (!Compared) return std::to_string(r);
      return std::to_string(r) + (differ == 0 ? " as on screen" : " not as on screen");
    };
    std::string out = "erase " + into(WM_ERASEBKGND, 0, false);
    // WPARAM 1 asks for the whole frame to be redrawn, and this message gets no picture of ours.
    // It has its own statement, which keeps it between the erase and the print.
    out += ", frame " + std::to_string(c->Perform(WM_NCPAINT, 1, 0));
    // The flags ask for the inside, the frame and the background, but not for child windows:
    // PRF_CHILDREN is left out.
    out += ", print " + into(WM_PRINT, PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND, true);
    // WM_PAINT carries the picture's DC in WPARAM. Controls that paint through the shared path
    // draw into it; one that ignores it leaves the magenta and is reported as different.
    return out + ", paint " + into(WM_PAINT, 0, true);
  }
  // A box's check state after the mouse or Space presses and releases it (Down, Up with WParam
  // Key, 0 for the mouse), read-only or not, with what its user's handlers heard.
  template <class T>
  std::string PressedBox(bool Skinned, UINT Down, UINT Up, WPARAM Key, bool ReadOnly) {
    auto* b = Make<T>(Skinned);
    // Set before the handlers are attached and the messages sent, so it applies to the press as
    // well as the release.
    b->SetReadOnly(ReadOnly);
    // The handlers add to one string, so it keeps the order of the events as well as their kinds.
    std::string heard;
    b->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int X, int Y) {
      heard += " down " + std::to_string(X) + "," + std::to_string(Y);
    };
    b->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { heard += " up"; };
    b->OnDblClick = [&](TObject*) { heard += " double"; };
    b->OnKeyDown = [&](TObject*, WORD& K, TShiftState) { heard += " key down " + std::to_string(K); };
    b->OnKeyUp = [&](TObject*, WORD& K, TShiftState) { heard += " key up " + std::to_string(K); };
    // The point 5,6 has two different numbers, so swapped coordinates would show in "down 5,6". A
    // key message has no point and carries 0.
    const LPARAM at = Key ? 0 : MAKELPARAM(5, 6);
    b->Perform(Down, Key ? Key : MK_LBUTTON, at);
    // Key is 0 for the mouse, which in a release means that no button is held any more.
    b->Perform(Up, Key, at);
    // The state comes first and the events follow: a left click on a free box gives "checked down
    // 5,6 up".
    return std::string(b->Checked() ? "checked" : "unchecked") + heard;
  }
  // Three pages on a shown form; the message sent to the control, then the active page.
  std::string PageAfter(bool Skinned, UINT Msg, WPARAM WParam, bool ToSecondTab, bool Refused) {
    auto* pc = Make<TkPageControl>(Skinned, 240, 120);
    for (const char* c : {"one", "two", "three"}) {
      // The sheets belong to the form and are attached to the control through SetPageControl,
      // which gives them their places in the order made.
      auto* s = new TkTabSheet(pc->Owner());
      s->SetPageControl(pc);
      s->SetCaption(c);
    }
    // The first page is made active before the question handler is attached, so a refusal applies
    // to the message under test and not to this preparation.
    pc->SetActivePage(pc->Pages(0));
    Pump();
    pc->OnPageChanging = [Refused](TObject*, TkTabSheet*, bool& Allow) { Allow = !Refused; };
    // The tab is looked up by the page's tab index, then hit at its centre. The rectangle comes
    // from the control itself, so the row does not depend on caption widths.
    const TRect r = pc->SkinTabRect(pc->Pages(1)->TabIndex(), false);
    const LPARAM at = ToSecondTab ? MAKELPARAM((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2) : 0;
    pc->Perform(Msg, WParam, at);
    // A mouse press is completed by its release at the same point. The key row sends the key-down
    // alone.
    if (Msg == WM_LBUTTONDOWN) pc->Perform(WM_LBUTTONUP, 0, at);
    return "page " + std::to_string(pc->ActivePageIndex());
  }
  // An up-down from 0 to 10 at 5, the mouse moved over the half at Y: the hot half, pressed and
  // held after the press, then the same after Then (the release, or the mouse leaving while held).
  std::string UpDownPress(bool Skinned, int Y, bool LeaveWhileHeld) {
    // At 16 by 24 the halves meet at 12, so the rows' Y of 4 falls in the upper half and 20 in the
    // lower one. X is 8, the middle.
    auto* u = Make<TkUpDown>(Skinned, 16, 24);
    u->SetMin(0);
    u->SetMax(10);
    // Starting at 5 leaves room both ways, so neither limit hides a step.
    u->SetPosition(5);
    Pump();
    // Read again at each stage and joined with bars. "hot 3 held at 6" means part 3 is hot, the
    // button is held and the position has gone from 5 to 6.
    auto state = [u] {
      return "hot " + std::to_string(u->HotPart()) + (u->ButtonHeld ? " held" : "") + " at " +
             std::to_string(u->Position());
    };
    // The pointer is moved for real, so the hot half comes from the control's own tracking.
    // Injected input arrives through the queue, hence the Pump after each action.
    InjectMouseMove(At(u, 8, Y));
    Pump();
    std::string out = state();
    // The position steps on the press: the upper half goes from 5 to 6 here, and the release adds
    // nothing.
    InjectMouseButton(At(u, 8, Y), TInputButton::Left, true);
    Pump();
    out += " | " + state();
    if (LeaveWhileHeld) {
      // Sent directly, so the state can be read at once without a Pump. Leaving clears both the
      // hot part and the hold but keeps the position, and the release that follows changes
      // nothing.
      u->Perform(CM_MOUSELEAVE, 0, 0);
      out += " | " + state();
    }
    InjectMouseButton(At(u, 8, Y), TInputButton::Left, false);
    Pump();
    return out + " | " + state();
  }
  // A spin edit at 5: its upper (Up) or lower arrow pressed with the mouse, one repeat of the held
  // arrow, then released: the value after each, whether the repeat runs, and where the focus is.
  std::string SpinArrowHeld(bool Skinned, bool Up) {
    // A second edit takes the focus first, so "edit focused" after the press proves that pressing
    // the arrow moved it.
    auto* e = Make<TkSpinEdit>(Skinned);
    e->SetValue(5);
    auto* other = Add<TkEdit>(e->Parent(), 10, 60, 80, 24);
    other->SetFocus();
    Pump();
    TkSpinButton* b = e->Button();
    TkTimerSpeedButton* arrow = Up ? b->IncrementButton() : b->DecrementButton();
    // The point is in the spin button's coordinates: across its middle, and down to the middle of
    // the chosen arrow, whose Top counts from the button's top.
    const POINT p = At(b, b->Width() / 2, arrow->Top() + arrow->Height() / 2);
    auto state = [&] {
      // The timer is checked for null because an arrow need not have one at the moment it is
      // asked. No timer and a stopped timer read the same.
      TTimer* t = arrow->AutoRepeatTimer();
      return std::to_string(e->Value()) + (t && t->Enabled() ? " repeating" : "");
    };
    InjectMouseMove(p);
    InjectMouseButton(p, TInputButton::Left, true);
    Pump();
    // Focus and active arrow are reported just for this stage, while the button is down.
    std::string out = state() + (e->Focused() ? ", edit focused" : ", edit not focused") +
                      (b->ActiveArrowButton() == arrow ? ", arrow active" : ", arrow not active");
    // One repeat is run by calling the timer's handler directly, so the row does not wait for real
    // time and gets exactly one step.
    if (TTimer* t = arrow->AutoRepeatTimer()) t->OnTimer()(t);
    out += " | " + state();
    // The release steps once more, even after a repeat. For the upper arrow the value goes 5 on
    // the press, 6 on the repeat and 7 on the release.
    InjectMouseButton(p, TInputButton::Left, false);
    Pump();
    return out + " | " + state();
  }
  // Three pages, the first active: what its page answers.
  TkTabSheet* FirstPage(bool Skinned) {
    auto* pc = Make<TkPageControl>(Skinned, 240, 120);
    for (const char* c : {"one", "two", "three"}) {
      auto* s = new TkTabSheet(pc->Owner());
      s->SetPageControl(pc);
      s->SetCaption(c);
    }
    // The page has to be active before it is asked, as the paint row compares its picture with
    // what is on screen.
    pc->SetActivePage(pc->Pages(0));
    Pump();
    return pc->Sheet(0);
  }
  // A radio group of three items; button Index sends the click its window reports.
  std::string GroupClick(bool Skinned, int Index, std::function<void(int, bool&)> Changing) {
    auto* g = Make<TkRadioGroup>(Skinned, 120, 90);
    g->Items()->SetText("a\nb\nc");
    // The starting choice is made before OnChanging is attached, so the question is first asked
    // for the click.
    g->SetItemIndex(0);
    std::string handled;
    // A handler that throws is reported through the application instead of ending the row. The
    // text kept here then shows that the exception was caught on the way.
    Application->OnException = [&](TObject*, const std::exception& E) { handled = E.what(); };
    g->OnChanging = [&](TObject*, int NewIndex, bool& Allow) { Changing(NewIndex, Allow); };
    // The high word holds BN_CLICKED, as in the notification a button's window sends, so the click
    // takes the same way as a real one without using the mouse.
    g->Buttons(Index)->Perform(CN_COMMAND, MAKEWPARAM(0, BN_CLICKED), 0);
    // The hook refers to a local string, so it must be cleared before this function returns.
    Application->OnException = nullptr;
    return "index " + std::to_string(g->ItemIndex()) + (handled.empty() ? "" : ", handled: " + handled);
  }
};

struct Row {
  // Control and Message do not take part in the comparison. They name the row in a failure's
  // trace.
  const char* Control;
  const char* Message;
  // The message sent (after any setting up) and the effect read back.
  std::function<std::string(MessageOrderTest&, bool Skinned)> Run;
  const char* Plain;  // the effect without a skin
  const char* Skin;   // with one
};

// The fields are filled in order, with the result without a skin before the one with it. Where the
// two texts differ, the skinned path is meant to behave differently, so a change in one column
// should not be copied into the other without thought.
const Row kRows[] = {
    {"spin edit", "WM_CUT, editor disabled",
     [](MessageOrderTest& T, bool S) {
       auto& t = T;
       auto* e = t.Make<TkSpinEdit>(S);
       e->SetText("12");
       // Blocks typing and cutting while the control itself stays enabled, so the text "12" must
       // survive the cut.
       e->EditorEnabled = false;
       return t.AfterWholeSelection(e, WM_CUT);
     },
     "12", "12"},
    {"spin edit", "WM_CUT",
     [](MessageOrderTest& T, bool S) {
       auto& t = T;
       auto* e = t.Make<TkSpinEdit>(S);
       e->SetText("12");
       return t.AfterWholeSelection(e, WM_CUT);
     },
     "", ""},
    {"spin edit", "WM_SIZE",
     [](MessageOrderTest& T, bool S) {
       auto* e = T.Make<TkSpinEdit>(S);
       // The distance from the button's right edge to the end of the client area. It is -1 when
       // the button reaches one pixel past that end.
       auto gap = [e] { return std::to_string(e->ClientWidth() - e->Button()->Left() - e->Button()->Width()); };
       const std::string before = gap();
       e->SetWidth(160);
       // The size message is sent again with the final client size, so the button's place is
       // worked out from the new width: the gap goes from -1 to 0.
       e->Perform(WM_SIZE, 0, MAKELPARAM(e->ClientWidth(), e->ClientHeight()));
       return before + " -> " + gap();
     },
     "-1 -> 0", "-1 -> 0"},
    {"spin edit", "CM_ENABLEDCHANGED",
     [](MessageOrderTest& T, bool S) {
       auto* e = T.Make<TkSpinEdit>(S);
       // Without a skin the button stays visible and its arrows are disabled. With one the button
       // is hidden instead, and its arrows are left enabled.
       e->SetEnabled(false);
       TkSpinButton* b = e->Button();
       return std::string(b->Enabled() ? "enabled" : "disabled") + (b->Visible() ? ", shown" : ", hidden") +
              (b->IncrementButton()->Enabled() ? ", up enabled" : ", up disabled");
     },
     "disabled, shown, up disabled", "disabled, hidden, up enabled"},
    {"spin edit", "CM_EXIT after a lone minus",
     [](MessageOrderTest& T, bool S) {
       auto* e = T.Make<TkSpinEdit>(S);
       // A lone minus can stand while a number is being typed but is not a number itself. Leaving
       // the edit has to settle it, and the text becomes 0.
       e->Perform(WM_SETTEXT, 0, LPARAM("-"));
       e->Perform(CM_EXIT, 0, 0);
       return e->Text();
     },
     "0", "0"},
    {"decimal spin edit", "CM_CHANGED, then CM_EXIT",
     [](MessageOrderTest& T, bool S) {
       auto* e = T.Make<TkDecimalSpinEdit>(S);
       e->SetDecimalPlaces(2);
       e->SetFocus();
       // Typed one character at a time, so each one passes through the edit's key and change
       // handling. The value follows the text unrounded up to 1.567.
       for (char c : std::string("1.567")) e->Perform(WM_CHAR, WPARAM(c), 0);
       const std::string typed = FloatToStr(double(e->Value()));
       // Leaving is what applies the two decimal places: both text and value become 1.57.
       e->Perform(CM_EXIT, 0, 0);
       return typed + " -> " + e->Text() + " " + FloatToStr(double(e->Value()));
     },
     "1.567 -> 1.57 1.57", "1.567 -> 1.57 1.57"},
    {"number edit", "WM_CUT and WM_PASTE, read-only",
     [](MessageOrderTest& T, bool S) {
       auto& t = T;
       auto* e = t.Make<TkCustomNumEdit>(S);
       e->SetValue(34);
       e->SetReadOnly(true);
       e->SetFocus();
       e->SelectAll();
       // Puts the selected text on the clipboard, so that WM_PASTE has something to offer.
       e->CopyToClipboard();
       return t.AfterWholeSelection(e, WM_CUT) + " | " + t.AfterWholeSelection(e, WM_PASTE);
     },
     "34 | 34", "34 | 34"},
    {"number edit", "CM_EXIT after typing",
     [](MessageOrderTest& T, bool S) {
       auto* e = T.Make<TkCustomNumEdit>(S);
       e->Perform(CM_ENTER, 0, 0);
       // Text that arrives while the edit is entered does not reach the stored value yet: it still
       // reads 0 here and becomes 1234.5 on CM_EXIT.
       e->Perform(WM_SETTEXT, 0, LPARAM("1234.5"));
       const std::string typed = FloatToStr(double(e->StoredValue()));
       e->Perform(CM_EXIT, 0, 0);
       return typed + " -> " + FloatToStr(double(e->StoredValue()));
     },
     "0 -> 1234.5", "0 -> 1234.5"},
    {"number edit", "CM_ENABLEDCHANGED",
     [](MessageOrderTest& T, bool S) {
       auto* e = T.Make<TkCustomNumEdit>(S);
       e->SetEnabled(false);
       return std::string(e->EmbeddedButton()->Enabled() ? "button enabled" : "button disabled");
     },
     "button disabled", "button disabled"},
    {"number edit", "suite: background asked",
     [](MessageOrderTest& T, bool S) {
       auto* e = T.Make<TkCustomNumEdit>(S);
       TkcBackgroundInfo info{};
       // A mark no real offset is expected to match. If it is still there afterwards, the control
       // wrote nothing, as happens without a skin; with one the answer is 1 and the offset 3,3.
       info.X = info.Y = -7;
       const std::string r = T.AfterSuite(e, scAskBgInfo, &info);
       return r + " at " + std::to_string(info.X) + "," + std::to_string(info.Y);
     },
     "0 at -7,-7", "1 at 3,3"},
    {"number edit", "suite: updating asked",
     [](MessageOrderTest& T, bool S) {
       auto* e = T.Make<TkCustomNumEdit>(S);
       return T.AfterSuite(e, scAskUpdating);
     },
     "0", "0"},
    {"drag bar", "WM_ACTIVATEAPP off, then on",
     [](MessageOrderTest& T, bool S) {
       auto* b = T.Make<TkDragBar>(S);
       // WPARAM 0 says the application has lost activation and 1 that it has gained it. The font
       // colour must follow both ways, so it is read after each.
       b->Perform(WM_ACTIVATEAPP, 0, 0);
       const bool inactive = b->Font()->Color() == clInactiveCaptionText;
       b->Perform(WM_ACTIVATEAPP, 1, 0);
       return std::string(inactive ? "inactive" : "?") + (b->Font()->Color() == clCaptionText ? ", active" : ", ?");
     },
     "inactive, active", "inactive, active"},
    {"drag bar", "suite: skin unloaded",
     [](MessageOrderTest& T, bool S) {
       auto& t = T;
       auto* b = t.Make<TkDragBar>(S);
       // Red and the parent's background are the opposite of what the message must leave behind,
       // so either one surviving would show.
       b->SetColor(clRed);
       b->ParentBackground = true;
       t.AfterSuite(b, scSkinUnloaded);
       return std::string(b->Color() == clActiveCaption ? "caption colour" : "own colour") +
              (b->ParentBackground ? ", parent's background" : ", own background");
     },
     "caption colour, own background", "caption colour, own background"},
    {"colour panel", "WM_SETFOCUS and WM_KILLFOCUS, a swatch chosen or not",
     [](MessageOrderTest& T, bool S) {
       auto* p = T.Make<CountingColorsPanel>(S, 140, 60);
       std::string out;
       // -1 means no swatch is chosen, and then a focus change has nothing to redraw. With swatch
       // 3 chosen, both gaining and losing the focus repaint.
       for (int index : {-1, 3}) {
         p->SetItemIndex(index);
         MessageOrderTest::Pump();
         // Reset after the Pump, so paints caused by choosing the swatch are not counted. No Pump
         // follows the two messages, so what is counted was painted while they were handled.
         p->Paints = 0;
         p->Perform(WM_SETFOCUS, 0, 0);
         p->Perform(WM_KILLFOCUS, 0, 0);
         out += (out.empty() ? "" : ", ") + std::to_string(p->Paints);
       }
       return out;
     },
     "0, 4", "0, 2"},
    {"radio group button", "CN_COMMAND, the change allowed",
     [](MessageOrderTest& T, bool S) { return T.GroupClick(S, 2, [](int, bool&) {}); }, "index 2", "index 2"},
    {"radio group button", "CN_COMMAND, the change refused",
     [](MessageOrderTest& T, bool S) { return T.GroupClick(S, 2, [](int, bool& Allow) { Allow = false; }); }, "index 0",
     "index 0"},
    {"radio group button", "CN_COMMAND, the question throws",
     [](MessageOrderTest& T, bool S) { return T.GroupClick(S, 2, [](int, bool&) { throw Exception("no"); }); },
     "index 0, handled: no", "index 0, handled: no"},
    {"radio group button", "CN_COMMAND sent again while the question runs",
     [](MessageOrderTest& T, bool S) {
       auto& t = T;
       auto* g = t.Make<TkRadioGroup>(S, 120, 90);
       g->Items()->SetText("a\nb\nc");
       g->SetItemIndex(0);
       int asked = 0;
       g->OnChanging = [&](TObject*, int, bool&) {
         // The second click is sent from inside the question about the first. The count of 1 shows
         // that it asks nothing, and the test on the counter would stop an endless chain if it
         // did.
         if (++asked == 1) g->Buttons(2)->Perform(CN_COMMAND, MAKEWPARAM(0, BN_CLICKED), 0);
       };
       g->Buttons(2)->Perform(CN_COMMAND, MAKEWPARAM(0, BN_CLICKED), 0);
       return "asked " + std::to_string(asked) + ", index " + std::to_string(g->ItemIndex());
     },
     "asked 1, index 2", "asked 1, index 2"},
    {"radio group", "WM_SIZE",
     [](MessageOrderTest& T, bool S) {
       auto* g = T.Make<TkRadioGroup>(S, 120, 90);
       g->Items()->SetText("a\nb");
       // The change in width is reported, not the width itself, so the result is free of the
       // group's margins: 200 - 120 = 80.
       const int before = g->Buttons(0)->Width();
       g->SetWidth(200);
       g->Perform(WM_SIZE, 0, MAKELPARAM(g->ClientWidth(), g->ClientHeight()));
       return std::to_string(g->Buttons(0)->Width() - before);
     },
     "80", "80"},
    {"radio group", "CM_ENABLEDCHANGED",
     [](MessageOrderTest& T, bool S) {
       auto* g = T.Make<TkRadioGroup>(S, 120, 90);
       g->Items()->SetText("a\nb");
       // Only the group is disabled here; the button read below has to follow it.
       g->SetEnabled(false);
       return std::string(g->Buttons(1)->Enabled() ? "enabled" : "disabled");
     },
     "disabled", "disabled"},
    {"panel", "suite: skin news from another manager, heard by the panel and a panel on it",
     [](MessageOrderTest& T, bool S) { return T.NewsThroughContainer<TkPanel>(S); },
     "1:see-through/see-through 2:see-through/see-through 3:opaque/opaque ",
     "1:see-through/see-through 2:see-through/see-through 3:opaque/opaque "},
    {"group box", "suite: skin news from another manager, heard by the box and a panel on it",
     [](MessageOrderTest& T, bool S) { return T.NewsThroughContainer<TkGroupBox>(S); },
     "1:opaque/see-through 2:opaque/see-through 3:opaque/opaque ",
     "1:opaque/see-through 2:opaque/see-through 3:opaque/opaque "},
    {"scroll box", "suite: skin news from another manager, heard by the box and a panel on it",
     [](MessageOrderTest& T, bool S) { return T.NewsThroughContainer<TkScrollBox>(S); },
     "1:opaque/see-through 2:opaque/see-through 3:opaque/opaque ",
     "1:opaque/see-through 2:opaque/see-through 3:opaque/opaque "},
    {"scroll box", "suite: skin removed by another manager, then by its own",
     [](MessageOrderTest& T, bool S) { return T.WindowAfterUnloads<TkScrollBox>(S); }, "window kept, window made again",
     "window kept, window made again"},
    {"status bar", "suite: skin removed by another manager, then by its own",
     [](MessageOrderTest& T, bool S) { return T.WindowAfterUnloads<TkStatusBar>(S); }, "window kept, window made again",
     "window kept, window made again"},
    {"progress bar", "suite: skin loaded and removed by its own manager, marquee style",
     [](MessageOrderTest& T, bool S) {
       auto* b = T.Make<TkProgressBar>(S, 200, 20);
       b->SetStyle(TProgressBarStyle::pbstMarquee);
       // Names the control's own manager, as the message is otherwise no news about its skin. The
       // marquee timer starts only when a skin is really on, and the unload stops it again.
       b->Perform(SuiteMessage, SuiteWParam(scSkinLoaded), LPARAM(T.Manager));
       const bool loaded = b->MarqueeTimer()->Enabled();
       b->Perform(SuiteMessage, SuiteWParam(scSkinUnloaded), LPARAM(T.Manager));
       return std::string(loaded ? "timer on" : "timer off") + (b->MarqueeTimer()->Enabled() ? ", on" : ", off");
     },
     "timer off, off", "timer on, off"},
    {"check box", "WM_LBUTTONDOWN, WM_LBUTTONUP",
     [](MessageOrderTest& T, bool S) { return T.PressedBox<TkCheckBox>(S, WM_LBUTTONDOWN, WM_LBUTTONUP, 0, false); },
     "checked down 5,6 up", "checked down 5,6 up"},
    {"check box", "WM_LBUTTONDOWN, WM_LBUTTONUP, read-only",
     [](MessageOrderTest& T, bool S) { return T.PressedBox<TkCheckBox>(S, WM_LBUTTONDOWN, WM_LBUTTONUP, 0, true); },
     "unchecked down 5,6 up", "unchecked"},
    {"check box", "WM_LBUTTONDBLCLK, WM_LBUTTONUP, read-only",
     [](MessageOrderTest& T, bool S) { return T.PressedBox<TkCheckBox>(S, WM_LBUTTONDBLCLK, WM_LBUTTONUP, 0, true); },
     "unchecked up", "unchecked"},
    {"check box", "WM_RBUTTONDOWN, WM_RBUTTONUP",
     [](MessageOrderTest& T, bool S) { return T.PressedBox<TkCheckBox>(S, WM_RBUTTONDOWN, WM_RBUTTONUP, 0, false); },
     "unchecked down 5,6 up", "unchecked down 5,6 up"},
    {"check box", "WM_KEYDOWN, WM_KEYUP: Space",
     [](MessageOrderTest& T, bool S) { return T.PressedBox<TkCheckBox>(S, WM_KEYDOWN, WM_KEYUP, VK_SPACE, false); },
     "checked key down 32 key up 32", "checked key down 32 key up 32"},
    {"check box", "WM_KEYDOWN, WM_KEYUP: Space, read-only",
     [](MessageOrderTest& T, bool S) { return T.PressedBox<TkCheckBox>(S, WM_KEYDOWN, WM_KEYUP, VK_SPACE, true); },
     "unchecked key down 32 key up 32", "unchecked"},
    {"check box", "WM_KEYDOWN, WM_KEYUP: Return",
     [](MessageOrderTest& T, bool S) { return T.PressedBox<TkCheckBox>(S, WM_KEYDOWN, WM_KEYUP, VK_RETURN, false); },
     "unchecked key down 13 key up 13", "unchecked key down 13 key up 13"},
    {"radio button", "WM_LBUTTONDOWN, WM_LBUTTONUP",
     [](MessageOrderTest& T, bool S) { return T.PressedBox<TkRadioButton>(S, WM_LBUTTONDOWN, WM_LBUTTONUP, 0, false); },
     "checked down 5,6 up", "checked down 5,6 up"},
    {"radio button", "WM_LBUTTONDOWN, WM_LBUTTONUP, read-only",
     [](MessageOrderTest& T, bool S) { return T.PressedBox<TkRadioButton>(S, WM_LBUTTONDOWN, WM_LBUTTONUP, 0, true); },
     "unchecked down 5,6 up", "unchecked up"},
    {"page control", "WM_LBUTTONDOWN, WM_LBUTTONUP on the second tab",
     [](MessageOrderTest& T, bool S) { return T.PageAfter(S, WM_LBUTTONDOWN, MK_LBUTTON, true, false); }, "page 1",
     "page 1"},
    {"page control", "WM_LBUTTONDOWN, WM_LBUTTONUP on the second tab, the change refused",
     [](MessageOrderTest& T, bool S) { return T.PageAfter(S, WM_LBUTTONDOWN, MK_LBUTTON, true, true); }, "page 0",
     "page 0"},
    {"page control", "WM_KEYDOWN: Right",
     [](MessageOrderTest& T, bool S) { return T.PageAfter(S, WM_KEYDOWN, VK_RIGHT, false, false); }, "page 1",
     "page 1"},
    {"page control", "WM_KEYDOWN: Right, the change refused",
     [](MessageOrderTest& T, bool S) { return T.PageAfter(S, WM_KEYDOWN, VK_RIGHT, false, true); }, "page 0", "page 0"},
    {"button", "WM_ERASEBKGND, WM_NCPAINT; WM_PRINT, WM_PAINT into a given DC",
     [](MessageOrderTest& T, bool S) { return T.PaintAnswers<TkButton>(S); },
     "erase 1, frame 0, print 0 as on screen, paint 0 as on screen",
     "erase 0, frame 0, print 0 as on screen, paint 0 as on screen"},
    {"check box", "WM_ERASEBKGND, WM_NCPAINT; WM_PRINT, WM_PAINT into a given DC",
     [](MessageOrderTest& T, bool S) { return T.PaintAnswers<TkCheckBox>(S); },
     "erase 1, frame 0, print 0 as on screen, paint 0 as on screen",
     "erase 1, frame 0, print 0 not as on screen, paint 0 not as on screen"},
    {"radio button", "WM_ERASEBKGND, WM_NCPAINT; WM_PRINT, WM_PAINT into a given DC",
     [](MessageOrderTest& T, bool S) { return T.PaintAnswers<TkRadioButton>(S); },
     "erase 1, frame 0, print 0 as on screen, paint 0 as on screen",
     "erase 1, frame 0, print 0 not as on screen, paint 0 as on screen"},
    {"edit", "WM_ERASEBKGND, WM_NCPAINT; WM_PRINT, WM_PAINT into a given DC",
     [](MessageOrderTest& T, bool S) { return T.PaintAnswers<TkEdit>(S); },
     "erase 1, frame 0, print 0 as on screen, paint 0 not as on screen",
     "erase 1, frame 0, print 0 as on screen, paint 0 as on screen"},
    {"mask edit", "WM_ERASEBKGND, WM_NCPAINT; WM_PRINT, WM_PAINT into a given DC",
     [](MessageOrderTest& T, bool S) { return T.PaintAnswers<TkMaskEdit>(S); },
     "erase 1, frame 0, print 0 as on screen, paint 0 not as on screen",
     "erase 1, frame 0, print 0 as on screen, paint 0 as on screen"},
    {"memo", "WM_ERASEBKGND, WM_NCPAINT; WM_PRINT, WM_PAINT into a given DC",
     [](MessageOrderTest& T, bool S) { return T.PaintAnswers<TkMemo>(S); },
     "erase 1, frame 0, print 0 as on screen, paint 0 not as on screen",
     "erase 1, frame 0, print 0 as on screen, paint 0 not as on screen"},
    {"combo box", "WM_ERASEBKGND, WM_NCPAINT; WM_PRINT, WM_PAINT into a given DC",
     [](MessageOrderTest& T, bool S) { return T.PaintAnswers<TkComboBox>(S); },
     "erase 1, frame 0, print 0 not as on screen, paint 0 not as on screen",
     "erase 1, frame 0, print 0 as on screen, paint 0 as on screen"},
    {"panel", "WM_ERASEBKGND, WM_NCPAINT; WM_PRINT, WM_PAINT into a given DC",
     [](MessageOrderTest& T, bool S) { return T.PaintAnswers<TkPanel>(S); },
     "erase 1, frame 0, print 0 not as on screen, paint 0 as on screen",
     "erase 1, frame 0, print 0 as on screen, paint 0 as on screen"},
    {"group box", "WM_ERASEBKGND, WM_NCPAINT; WM_PRINT, WM_PAINT into a given DC",
     [](MessageOrderTest& T, bool S) { return T.PaintAnswers<TkGroupBox>(S); },
     "erase 1, frame 0, print 0 as on screen, paint 0 as on screen",
     "erase 1, frame 0, print 0 as on screen, paint 0 as on screen"},
    {"scroll box", "WM_ERASEBKGND, WM_NCPAINT; WM_PRINT, WM_PAINT into a given DC",
     [](MessageOrderTest& T, bool S) { return T.PaintAnswers<TkScrollBox>(S); },
     "erase 1, frame 0, print 0 as on screen, paint 0 not as on screen",
     "erase 1, frame 0, print 0 as on screen, paint 0 not as on screen"},
    {"progress bar", "WM_ERASEBKGND, WM_NCPAINT; WM_PRINT, WM_PAINT into a given DC",
     [](MessageOrderTest& T, bool S) { return T.PaintAnswers<TkProgressBar>(S); },
     "erase 1, frame 0, print 0 as on screen, paint 0 as on screen",
     "erase 1, frame 0, print 0 as on screen, paint 0 as on screen"},
    {"status bar", "WM_ERASEBKGND, WM_NCPAINT; WM_PRINT, WM_PAINT into a given DC",
     [](MessageOrderTest& T, bool S) { return T.PaintAnswers<TkStatusBar>(S); },
     "erase 1, frame 0, print 0 as on screen, paint 0 as on screen",
     "erase 1, frame 0, print 0 as on screen, paint 0 as on screen"},
    {"page control", "WM_ERASEBKGND, WM_NCPAINT; WM_PRINT, WM_PAINT into a given DC",
     [](MessageOrderTest& T, bool S) { return T.PaintAnswers<TkPageControl>(S); },
     "erase 1, frame 0, print 0 as on screen, paint 0 as on screen",
     "erase 1, frame 0, print 1 as on screen, paint 0 as on screen"},
    {"list view", "WM_ERASEBKGND, WM_NCPAINT; WM_PRINT, WM_PAINT into a given DC",
     [](MessageOrderTest& T, bool S) { return T.PaintAnswers<TkListView>(S); },
     "erase 1, frame 0, print 0 as on screen, paint 0 not as on screen",
     "erase 1, frame 0, print 0 as on screen, paint 0 not as on screen"},
    {"up-down", "WM_LBUTTONDOWN, WM_LBUTTONUP on the upper half",
     [](MessageOrderTest& T, bool S) { return T.UpDownPress(S, 4, false); },
     "hot 1 at 5 | hot 3 held at 6 | hot 1 at 6", "hot 1 at 5 | hot 3 held at 6 | hot 1 at 6"},
    {"up-down", "WM_LBUTTONDOWN on the lower half, CM_MOUSELEAVE while held, WM_LBUTTONUP",
     [](MessageOrderTest& T, bool S) { return T.UpDownPress(S, 20, true); },
     "hot 2 at 5 | hot 4 held at 4 | hot 0 at 4 | hot 0 at 4",
     "hot 2 at 5 | hot 4 held at 4 | hot 0 at 4 | hot 0 at 4"},
    {"up-down", "WM_LBUTTONDBLCLK, WM_NCLBUTTONDBLCLK on the hot upper half",
     [](MessageOrderTest& T, bool S) {
       auto* u = T.Make<TkUpDown>(S, 16, 24);
       u->SetMax(10);
       u->SetPosition(5);
       // The hot part is set by hand, so the row needs no pointer. A double click then counts as a
       // press: the hot upper half 1 becomes the pressed half 3.
       u->SetHotPart(udpFirstHot);
       const LRESULT r = u->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(8, 4));
       std::string out = std::to_string(r) + " hot " + std::to_string(u->HotPart()) + (u->ButtonHeld ? " held" : "");
       // The hold is taken away before the second message, so the second "held" cannot be left
       // over from the first.
       u->ButtonHeld = false;
       u->SetHotPart(udpSecondHot);
       u->Perform(WM_NCLBUTTONDBLCLK, HTCLIENT, 0);
       return out + ", hot " + std::to_string(u->HotPart()) + (u->ButtonHeld ? " held" : "");
     },
     "0 hot 3 held, hot 4 held", "0 hot 3 held, hot 4 held"},
    {"up-down", "WM_ERASEBKGND, WM_NCPAINT; WM_PRINT, WM_PAINT into a given DC",
     [](MessageOrderTest& T, bool S) { return T.PaintAnswers<TkUpDown>(S); },
     "erase 1, frame 0, print 0 as on screen, paint 0 as on screen",
     "erase 0, frame 0, print 0 as on screen, paint 0 as on screen"},
    {"up-down", "suite: skinned, application and skin news asked",
     [](MessageOrderTest& T, bool S) {
       auto& t = T;
       auto* u = t.Make<TkUpDown>(S, 16, 24);
       // The application's answer is not a fixed number, so it is reduced to "app" or "none". The
       // control answers 1 to the skinned question even without a skin.
       return t.AfterSuite(u, scIsSkinned) + " " + (t.AfterSuite(u, scAskApplication) == "0" ? "none" : "app") + " " +
              std::to_string(u->Perform(SuiteMessage, SuiteWParam(scRepaintSkin), LPARAM(t.Manager)));
     },
     "1 app 0", "1 app 0"},
    {"spin edit", "the upper arrow pressed, repeated while held, released",
     [](MessageOrderTest& T, bool S) { return T.SpinArrowHeld(S, true); },
     "5 repeating, edit focused, arrow active | 6 repeating | 7",
     "5 repeating, edit focused, arrow active | 6 repeating | 7"},
    {"spin edit", "the lower arrow pressed, repeated while held, released",
     [](MessageOrderTest& T, bool S) { return T.SpinArrowHeld(S, false); },
     "5 repeating, edit focused, arrow active | 4 repeating | 3",
     "5 repeating, edit focused, arrow active | 4 repeating | 3"},
    {"spin button", "WM_ERASEBKGND, WM_NCPAINT; WM_PRINT, WM_PAINT into a given DC",
     [](MessageOrderTest& T, bool S) {
       // The button exists as part of its edit, so it is reached through one.
       auto* e = T.Make<TkSpinEdit>(S);
       return MessageOrderTest::PaintAnswersOf(e->Button());
     },
     "erase 1, frame 0, print 0 not as on screen, paint 0 not as on screen",
     "erase 1, frame 0, print 0 not as on screen, paint 0 not as on screen"},
    {"spin button", "its edit disabled: WM_ERASEBKGND, WM_PAINT; WM_GETDLGCODE; suite: updating asked",
     [](MessageOrderTest& T, bool S) {
       auto& t = T;
       auto* e = t.Make<TkSpinEdit>(S);
       // Disabling the edit disables its button, and under a skin hides it too. The messages are
       // performed directly, so they are answered in either case.
       e->SetEnabled(false);
       TkSpinButton* b = e->Button();
       TkBitmap32 pic(b->Width(), b->Height(), 0xFFFF00FFu);
       TkBitmapDc dc(pic);
       // The erase gets the picture's DC, while the paint gets none and uses the window. The third
       // answer, 1, is DLGC_WANTARROWS: the button wants the arrow keys for itself.
       return std::to_string(b->Perform(WM_ERASEBKGND, WPARAM(dc.Dc()), 0)) + " " +
              std::to_string(b->Perform(WM_PAINT, 0, 0)) + " " + std::to_string(b->Perform(WM_GETDLGCODE, 0, 0)) + " " +
              t.AfterSuite(b, scAskUpdating);
     },
     "1 0 1 0", "1 0 1 0"},
    {"tab sheet", "WM_ERASEBKGND, WM_NCPAINT; WM_PRINT, WM_PAINT into a given DC",
     [](MessageOrderTest& T, bool S) { return MessageOrderTest::PaintAnswersOf(T.FirstPage(S)); },
     "erase 1, frame 0, print 0 as on screen, paint 0 not as on screen",
     "erase 1, frame 1, print 0 as on screen, paint 0 as on screen"},
    {"tab sheet", "suite: skinned, updating and background asked",
     [](MessageOrderTest& T, bool S) {
       auto& t = T;
       TkTabSheet* s = t.FirstPage(S);
       // Cleared first, so kind 0 in the result means the page wrote nothing into it. A skinned
       // page answers 1 and fills in kind 1.
       TkcBackgroundInfo info{};
       const std::string r = t.AfterSuite(s, scAskBgInfo, &info);
       return t.AfterSuite(s, scIsSkinned) + " " + t.AfterSuite(s, scAskUpdating) + " " + r + " kind " +
              std::to_string(int(info.Kind));
     },
     "0 0 0 kind 0", "1 0 1 kind 1"},
    {"shell list view", "CN_NOTIFY: renaming a row without a folder begins, ends",
     [](MessageOrderTest& T, bool S) {
       auto* v = T.Make<TkcCustomShellListView>(S, 200, 120);
       NMLVDISPINFOA di{};
       di.hdr.hwndFrom = v->Handle();
       di.hdr.code = LVN_BEGINLABELEDITA;
       // The row is one the list has no folder for, which is the case under test.
       di.item.iItem = 5;
       // For this notification 1 means that the renaming is refused before it begins.
       const LRESULT begin = v->Perform(CN_NOTIFY, 0, LPARAM(&di));
       // The same structure is used again with the new code and text. The answer 0 turns the new
       // name down.
       di.hdr.code = LVN_ENDLABELEDITA;
       di.item.pszText = const_cast<char*>("x");
       const LRESULT end = v->Perform(CN_NOTIFY, 0, LPARAM(&di));
       return std::to_string(begin) + ", " + std::to_string(end);
     },
     "1, 0", "1, 0"},
};

TEST_F(MessageOrderTest, EveryStepAControlAddsHasItsEffectWithAndWithoutASkin) {
  for (const Row& r : kRows) {
    // Without a skin first, then with one, each on a form of its own made by the row.
    for (bool skinned : {false, true}) {
      SCOPED_TRACE(std::string(r.Control) + " / " + r.Message + (skinned ? " / skin" : " / no skin"));
      EXPECT_EQ(r.Run(*this, skinned), skinned ? r.Skin : r.Plain);
      // The skin must be off before the next row, because Make does not turn it off for a plain
      // run.
      if (skinned) RemoveSkin();
      // The forms are deleted last made first, so rows do not see each other's windows, and the
      // list is then emptied so that no deleted form stays in it.
      for (auto it = Forms.rbegin(); it != Forms.rend(); ++it) delete *it;
      Forms.clear();
    }
  }
}

TEST_F(MessageOrderTest, ATypedHandlerIsAskedOnlyAtTheStepsItWasRegisteredFor) {
  for (bool skinned : {false, true}) {
    SCOPED_TRACE(skinned ? "skin" : "no skin");
    auto* probe = Make<StepProbe>(skinned);
    probe->Perform(WM_KEYDOWN, 'A', 0);
    // The press is followed by its release, so the probe is not left with the button down. The
    // release itself notes nothing.
    probe->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    probe->Perform(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    // Without a skin the message passes the plain step, for which neither handler is registered,
    // and the step after the window is not asked either. That leaves just the key's opening step.
    EXPECT_EQ(probe->Asked, skinned ? "key@opening key@after mouse@skinned " : "key@opening ");
    if (skinned) RemoveSkin();
  }
}

}  // namespace
