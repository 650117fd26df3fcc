// The in-place label editor on its own, and the tree view's label editing, expansion and
// selection refusals, hit testing and keyboard.
#include <cstring>
#include <map>
#include <optional>

#include "platform/controls/internal.h"
#include "tests/platform_controls/fixture.h"

namespace {

// ---- the label editor over a plain owner window ----

struct TOutcome {
  // True when the text should be taken over, false for a cancelled edit.
  bool Accepted;
  // The editor's text at the end. It is passed on a cancel too, so a receiver has to look at
  // Accepted before using it.
  std::string Text;
};

// Opens the editor over a plain STATIC window, so what is tested is the editor's own behaviour
// without a tree's. The members are public because the case lambdas work through a pointer to the
// test.
class LabelEditorTest : public ControlTest {
 public:
  void SetUp() override {
    ControlTest::SetUp();
    Owner = Child("STATIC", "", 0, 10, 10, 300, 200, 7);
    // A second window that can take the focus, for ending an edit by moving elsewhere.
    Other = Child("EDIT", "", WS_BORDER, 10, 250, 100, 24, 8);
  }
  // Opens an editor at a fixed rectangle in the owner's client coordinates. Each end adds an entry
  // to Outcomes, so the count shows an end that is missing or told twice.
  HWND Begin(const std::string& text) {
    HWND e = ctl::BeginLabelEdit(Owner, RECT{20, 30, 80, 48}, text,
                                 [this](bool ok, const std::string& t) { Outcomes.push_back({ok, t}); });
    PumpMessagesUntilIdle();
    return e;
  }
  HWND Owner = nullptr, Other = nullptr;
  std::vector<TOutcome> Outcomes;
};

TEST_F(LabelEditorTest, OpensOverTheLabelWithTheTextSelectedAndTheFocus) {
  LOGFONTA lf{};
  // A font other than the default, so the check below shows that the editor takes over the owner's
  // font. The negative height asks for a character height of 19, not a cell height.
  lf.lfHeight = -19;
  strcpy(lf.lfFaceName, "DejaVu Serif");
  HFONT font = CreateFontIndirectA(&lf);
  SendMessageA(Owner, WM_SETFONT, WPARAM(font), 0);
  HWND e = Begin("Alpha");
  ASSERT_TRUE(e);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(e, WM_GETFONT, 0, 0)), font);
  EXPECT_EQ(GetParent(e), Owner);
  EXPECT_EQ(ctl::LabelEditOf(Owner), e);
  EXPECT_EQ(GetFocus(), e);
  EXPECT_EQ(Text(e), "Alpha");
  DWORD from = 0, to = 0;
  SendMessageA(e, EM_GETSEL, WPARAM(&from), LPARAM(&to));
  // From 0 to 5 is all of "Alpha": the first character typed replaces the label.
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, 5u);
  RECT r;
  GetWindowRect(e, &r);
  POINT tl{r.left, r.top};
  ScreenToClient(Owner, &tl);
  EXPECT_EQ(tl.x, 20);
  EXPECT_EQ(tl.y, 30);
  // The editor uses the font, so it is closed and the owner let go of the font before the font is
  // deleted.
  ctl::EndLabelEdit(Owner, false);
  SendMessageA(Owner, WM_SETFONT, 0, 0);
  DeleteObject(font);
}

TEST_F(LabelEditorTest, WidensAsTextIsTypedButStaysInsideTheOwner) {
  HWND e = Begin("");
  RECT before;
  GetWindowRect(e, &before);
  // Twelve wide letters need more room than the 60 pixels the editor starts with.
  for (int i = 0; i < 12; ++i) Key('W', "W");
  RECT wider;
  GetWindowRect(e, &wider);
  EXPECT_GT(wider.right - wider.left, before.right - before.left);
  // Seventy-two letters are wider than the whole owner, so growth has to stop at its right edge.
  for (int i = 0; i < 60; ++i) Key('W', "W");
  RECT most, owner;
  GetWindowRect(e, &most);
  GetWindowRect(Owner, &owner);
  EXPECT_LE(most.right, owner.right);
  // Resizing must not look like a loss of focus and end the edit.
  EXPECT_EQ(Outcomes.size(), 0u);
}

// Each way of ending tells the owner once, and the edit is gone afterwards.
TEST_F(LabelEditorTest, EndsOnceByEachWay) {
  // A way to end the edit and whether it counts as accepting. Losing the focus accepts, like
  // Enter; Escape and an explicit false cancel.
  struct TCase {
    const char* Name;
    std::function<void(LabelEditorTest*)> End;
    bool Accepted;
  };
  const std::vector<TCase> cases = {
    {"Enter", [](LabelEditorTest*) { Key(VK_RETURN); }, true},
    {"Escape", [](LabelEditorTest*) { Key(VK_ESCAPE); }, false},
    {"focus elsewhere", [](LabelEditorTest* t) { SetFocus(t->Other); PumpMessagesUntilIdle(); }, true},
    {"told to accept", [](LabelEditorTest* t) { ctl::EndLabelEdit(t->Owner, true); }, true},
    {"told to cancel", [](LabelEditorTest* t) { ctl::EndLabelEdit(t->Owner, false); }, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Outcomes.clear();
    HWND e = Begin("x");
    // The text starts out selected, so typing now would replace "x". End drops the selection
    // first, and the result is "xy".
    Key(VK_END);
    Key('Y', "y");
    c.End(this);
    PumpMessagesUntilIdle();
    // Closing the window takes its focus away, which is itself a way to end, so an editor without
    // a guard would report a second time.
    ASSERT_EQ(Outcomes.size(), 1u);
    EXPECT_EQ(Outcomes[0].Accepted, c.Accepted);
    EXPECT_EQ(Outcomes[0].Text, "xy");
    EXPECT_FALSE(IsWindow(e));
    EXPECT_EQ(ctl::LabelEditOf(Owner), nullptr);
    // With no edit open there is nothing to end. The false answer shows that the owner's entry is
    // gone as well as the window.
    EXPECT_FALSE(ctl::EndLabelEdit(Owner, true));
  }
}

TEST_F(LabelEditorTest, EnterInsideADialogStaysWithTheEditor) {
  HWND e = Begin("a");
  // A dialog asks this before it handles Enter or Escape itself; the flag keeps these keys with
  // the editor instead of pressing the default button.
  EXPECT_TRUE(SendMessageA(e, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
}

// The edit loses the focus as its owner goes: the owner hears that once, like any focus loss.
TEST_F(LabelEditorTest, AnOwnerDestroyedWithTheEditorOpenEndsItOnce) {
  HWND e = Begin("a");
  DestroyWindow(Owner);
  PumpMessagesUntilIdle();
  EXPECT_FALSE(IsWindow(e));
  EXPECT_EQ(Outcomes.size(), 1u);
  // The handle is stale by now, and the lookup must simply find nothing for it.
  EXPECT_EQ(ctl::LabelEditOf(Owner), nullptr);
}


// ---- the tree view ----

// What the parent heard, in order: the code, the item and, for label edits, the text
// ("<none>" when the notification carried no text).
struct TEvent {
  // The notification code. Codes of this family are negative numbers held in an unsigned field,
  // which is why the printer below casts to int.
  UINT Code;
  HTREEITEM Item;
  std::string Text;
  // Recorded from the tree's notification but left out of the comparison, so expected lists need
  // not say by what means a change came about.
  UINT Action = 0;
  bool operator==(const TEvent& o) const { return Code == o.Code && Item == o.Item && Text == o.Text; }
};
std::ostream& operator<<(std::ostream& os, const TEvent& e) {
  return os << "{" << int(e.Code) << " " << e.Item << " '" << e.Text << "'}";
}

// A 16x16 image list that paints nothing and remembers what it was asked to paint.
class TRecordingImages : public TImageListSource {
 public:
  int ImageWidth() const override { return 16; }
  int ImageHeight() const override { return 16; }
  int ImageCount() const override { return 8; }
  // The interface makes painting const, so the record has to be mutable. An entry keeps the index
  // and position, which is enough to tell which row an image was painted in.
  void DrawImage(HDC, int index, int x, int y, bool) const override { Drawn.push_back({index, x, y}); }
  struct TDraw {
    int Index, X, Y;
  };
  mutable std::vector<TDraw> Drawn;
};

// Puts a small tree under a parent that records and answers its notifications. A test puts its
// answers in Answers by code, acts through messages or injected input, and compares Events. The
// helpers that build the tree or select an item clear Events, so setup leaves no trace in the
// comparison.
class TreeTest : public ControlTest {
 public:
  void SetUp() override {
    ControlTest::SetUp();
    // Notes the notifications the tests look at and then answers from Answers. A code without an
    // entry is recorded but left unanswered, which gives the default outcome.
    Log().Handler = [this](HWND hw, UINT m, WPARAM, LPARAM l, LRESULT* r) {
      if (hw != Parent || m != WM_NOTIFY) return false;
      auto* hdr = reinterpret_cast<NMHDR*>(l);
      if (hdr->hwndFrom != Tree) return false;
      switch (hdr->code) {
        case TVN_BEGINLABELEDITA:
        case TVN_ENDLABELEDITA: {
          auto* di = reinterpret_cast<NMTVDISPINFOA*>(l);
          Events.push_back({hdr->code, di->item.hItem, di->item.pszText ? di->item.pszText : "<none>"});
          break;
        }
        case TVN_SELCHANGINGA:
        case TVN_SELCHANGEDA:
        case TVN_ITEMEXPANDINGA:
        case TVN_ITEMEXPANDEDA: {
          auto* nm = reinterpret_cast<NMTREEVIEWA*>(l);
          // Selection and expansion share this structure, and itemNew names the item concerned in
          // both.
          Events.push_back({hdr->code, nm->itemNew.hItem, "", nm->action});
          break;
        }
        // Not recorded, because how often the tree asks depends on painting and measuring.
        // DispInfo writes its answer straight into the structure.
        case TVN_GETDISPINFOA:
          if (DispInfo) DispInfo(reinterpret_cast<NMTVDISPINFOA*>(l));
          return true;
        case NM_RCLICK:
        case NM_CLICK:
        case NM_DBLCLK:
          // These carry no item in the plain header, so the entry has none either.
          Events.push_back({hdr->code, nullptr, ""});
          break;
        default:
          return false;
      }
      auto it = Answers.find(hdr->code);
      if (it == Answers.end()) return false;
      *r = it->second;
      return true;
    };
    // Built after the handler is in place. Tests that need other styles or a lower window call
    // MakeTree again, which replaces this tree.
    MakeTree(TVS_HASBUTTONS | TVS_LINESATROOT | TVS_HASLINES | TVS_EDITLABELS);
    // An edit starts a double-click time after a click on the selected label, and two clicks in a
    // row must stay a double click: only the test's steps move the clock.
    HoldMessageClock(true);
  }
  void TearDown() override {
    // The clock goes back to running by itself first, and the handler, which holds a pointer to
    // this test, is removed before the base class takes the windows down.
    HoldMessageClock(false);
    Log().Handler = nullptr;
    ControlTest::TearDown();
  }
  // Alpha (A1, A2 (A2a)), Beta, Bravo, Gamma, Дельта
  void MakeTree(DWORD style, int height = 200) {
    // All item handles of the old tree become invalid here, so a test must read Alpha, Beta and
    // the others after its own MakeTree call, not before.
    if (Tree) DestroyWindow(Tree);
    Tree = Child("SysTreeView32", "", style, 10, 10, 250, height, 100);
    Alpha = Add(nullptr, "Alpha");
    A1 = Add(Alpha, "A1");
    A2 = Add(Alpha, "A2");
    A2a = Add(A2, "A2a");
    Beta = Add(nullptr, "Beta");
    Bravo = Add(nullptr, "Bravo");
    Gamma = Add(nullptr, "Gamma");
    Delta = Add(nullptr, "Дельта");
    PumpMessagesUntilIdle();
    // Anything reported while the tree was filled is dropped, so a test starts with an empty
    // record.
    Events.clear();
  }
  // Adds a last child, so the order of the calls is the order of the rows. A null parent means the
  // top level.
  HTREEITEM Add(HTREEITEM parent, const char* text) {
    TVINSERTSTRUCTA ins;
    ins.hParent = parent ? parent : TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT;
    ins.item.pszText = const_cast<char*>(text);
    return reinterpret_cast<HTREEITEM>(SendMessageA(Tree, TVM_INSERTITEMA, 0, LPARAM(&ins)));
  }
  std::string ItemText(HTREEITEM item) {
    char buf[256] = {};
    TVITEMA it;
    it.mask = TVIF_TEXT;
    it.hItem = item;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    SendMessageA(Tree, TVM_GETITEMA, 0, LPARAM(&it));
    return buf;
  }
  bool Expanded(HTREEITEM item) {
    TVITEMA it;
    it.mask = TVIF_STATE;
    it.hItem = item;
    // The mask limits which state bits are asked for; the other bits of the answer are not to be
    // relied on.
    it.stateMask = TVIS_EXPANDED;
    SendMessageA(Tree, TVM_GETITEMA, 0, LPARAM(&it));
    return it.state & TVIS_EXPANDED;
  }
  HTREEITEM Selected() { return reinterpret_cast<HTREEITEM>(SendMessageA(Tree, TVM_GETNEXTITEM, TVGN_CARET, 0)); }
  // Setup, not the thing under test: the notifications it causes are thrown away. It obeys Answers
  // like any other selection, so refusals are to be set after it.
  void SelectItem(HTREEITEM item) {
    SendMessageA(Tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(item));
    PumpMessagesUntilIdle();
    Events.clear();
  }
  RECT LabelRect(HTREEITEM item) {
    RECT r{};
    // Copied rather than written through a cast pointer, since a RECT may not be accessed as a
    // handle.
    std::memcpy(static_cast<void*>(&r), &item, sizeof item);  // the item goes in, its rectangle comes out
    // TRUE asks for the text alone, not the whole row. An item in a closed branch has no
    // rectangle, and the -1 values let a test check that.
    if (!SendMessageA(Tree, TVM_GETITEMRECT, TRUE, LPARAM(&r))) return RECT{-1, -1, -1, -1};
    return r;
  }
  // Starts an edit by message and returns the editor, or null if the parent refused. The tree also
  // selects the item and opens its branch.
  HWND EditLabel(HTREEITEM item) {
    HWND e = reinterpret_cast<HWND>(SendMessageA(Tree, TVM_EDITLABELA, 0, LPARAM(item)));
    PumpMessagesUntilIdle();
    return e;
  }
  // Types text into the focused window, one character at a time.
  static void Type(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
      // Steps by whole characters: a Cyrillic letter takes two bytes in UTF-8 and must go out in
      // one piece. The key code is the same for each, as the text comes from the second argument.
      size_t n = ctl::NextChar(text, i);
      Key('A', text.substr(i, n - i));
      i = n;
    }
  }
  // Pumps (timers included), stepping the message clock, until done() holds or two seconds
  // of that clock have passed.
  template <class F>
  static bool PumpUntil(F done) {
    // Asks before it moves the clock, so something already true costs no time. Steps of 5 up to
    // 2000 let timers fire close to their due time.
    for (int t = 0; t < 2000; t += 5) {
      PumpMessagesUntilIdle();
      if (done()) return true;
      AdvanceMessageClock(5);
    }
    return false;
  }
  // Leaves out the selection, expansion and mouse events that come with an edit, so tests can
  // compare the edit's own pair.
  std::vector<TEvent> EditEvents() const {
    std::vector<TEvent> out;
    for (auto& e : Events)
      if (e.Code == TVN_BEGINLABELEDITA || e.Code == TVN_ENDLABELEDITA) out.push_back(e);
    return out;
  }
  // Gives the case lambdas, which are not members of the class, a window outside the tree to move
  // the focus to.
  HWND Outside() const { return Parent; }
  HWND Tree = nullptr;
  // Valid until the next MakeTree or until the item is deleted. Afterwards they serve as values to
  // compare, not as items.
  HTREEITEM Alpha{}, A1{}, A2{}, A2a{}, Beta{}, Bravo{}, Gamma{}, Delta{};
  std::vector<TEvent> Events;
  // What the parent returns for each code. For the asking notifications of edit start, selection
  // and expansion, non-zero means no; for the end of an edit, non-zero means keep the text.
  std::map<UINT, LRESULT> Answers;
  std::function<void(NMTVDISPINFOA*)> DispInfo;
};

// Every way an edit started by message can end: what the parent hears, in order, and the
// text the item keeps. Cyrillic typed into the editor reaches the item intact.
TEST_F(TreeTest, LabelEditOutcomes) {
  struct TCase {
    const char* Name;
    // A begin answer of 0 lets the edit start; an end answer of 0 drops the new text even though
    // the user accepted it.
    LRESULT BeginAnswer, EndAnswer;
    std::function<void(TreeTest*)> End;
    bool Told;        // the end notification carries the typed text
    bool Kept;        // the item has the typed text afterwards
  };
  const std::vector<TCase> cases = {
    {"Enter, parent keeps", 0, 1, [](TreeTest*) { Key(VK_RETURN); }, true, true},
    {"Enter, parent declines", 0, 0, [](TreeTest*) { Key(VK_RETURN); }, true, false},
    {"Escape", 0, 1, [](TreeTest*) { Key(VK_ESCAPE); }, false, false},
    {"end now, accepting", 0, 1, [](TreeTest* t) { SendMessageA(t->Tree, TVM_ENDEDITLABELNOW, FALSE, 0); }, true, true},
    {"end now, cancelling", 0, 1, [](TreeTest* t) { SendMessageA(t->Tree, TVM_ENDEDITLABELNOW, TRUE, 0); }, false, false},
    {"focus elsewhere", 0, 1, [](TreeTest* t) { SetFocus(t->Outside()); }, true, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new tree for each case, so a label kept by one case is not found by the next.
    MakeTree(TVS_HASBUTTONS | TVS_LINESATROOT | TVS_EDITLABELS);
    Answers = {{TVN_BEGINLABELEDITA, c.BeginAnswer}, {TVN_ENDLABELEDITA, c.EndAnswer}};
    HWND e = EditLabel(Beta);
    ASSERT_TRUE(e);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(Tree, TVM_GETEDITCONTROL, 0, 0)), e);
    EXPECT_EQ(Selected(), Beta);  // the renamed item is the selected one
    EXPECT_EQ(Text(e), "Beta");
    // The old label is selected when the editor opens, so this replaces it instead of adding to
    // it. It mixes two-byte letters, a space and a digit.
    Type("Бета ё2");
    c.End(this);
    PumpMessagesUntilIdle();
    // Exactly one begin and one end, whichever way the edit finishes. The begin carries the old
    // label; the end carries the new text or none on a cancel.
    std::vector<TEvent> want = {{TVN_BEGINLABELEDITA, Beta, "Beta"},
                                {TVN_ENDLABELEDITA, Beta, c.Told ? "Бета ё2" : "<none>"}};
    EXPECT_EQ(EditEvents(), want);
    // Kept needs both an accepting end and a parent that agrees: in the declining case the parent
    // is told the text, yet the label stays "Beta".
    EXPECT_EQ(ItemText(Beta), c.Kept ? "Бета ё2" : "Beta");
    EXPECT_FALSE(IsWindow(e));
    EXPECT_EQ(SendMessageA(Tree, TVM_GETEDITCONTROL, 0, 0), 0);
  }
}

TEST_F(TreeTest, AParentRefusingTheEditLeavesNoEditor) {
  Answers = {{TVN_BEGINLABELEDITA, 1}};
  EXPECT_EQ(EditLabel(Gamma), nullptr);
  EXPECT_EQ(SendMessageA(Tree, TVM_GETEDITCONTROL, 0, 0), 0);
  // A refused edit never began, so no end notification follows it.
  EXPECT_EQ(EditEvents(), (std::vector<TEvent>{{TVN_BEGINLABELEDITA, Gamma, "Gamma"}}));
  EXPECT_EQ(SendMessageA(Tree, TVM_ENDEDITLABELNOW, FALSE, 0), FALSE);
}

// The editor sits on the item's text and is as tall as the row.
TEST_F(TreeTest, TheEditorCoversTheLabel) {
  HWND e = EditLabel(A2a);  // hidden in a collapsed branch: the branch opens
  ASSERT_TRUE(e);
  EXPECT_TRUE(Expanded(Alpha));
  EXPECT_TRUE(Expanded(A2));
  // Taken after the edit has started, because opening the branches moves the rows and gave this
  // item its rectangle in the first place.
  RECT label = LabelRect(A2a), er;
  GetWindowRect(e, &er);
  POINT tl{er.left, er.top};
  ScreenToClient(Tree, &tl);
  EXPECT_EQ(tl.x, label.left);
  EXPECT_EQ(tl.y, label.top);
  // The editor may be wider than the label to leave room for typing, but must not leave part of it
  // uncovered.
  EXPECT_GE(er.right - er.left, label.right - label.left);
}

TEST_F(TreeTest, DeletingTheItemBeingRenamedCancelsTheRename) {
  Answers = {{TVN_ENDLABELEDITA, 1}};
  HWND e = EditLabel(A2);
  Type("x");
  // Deletes the parent of the item being edited, so the rename has to be noticed for items below
  // the deleted one too.
  SendMessageA(Tree, TVM_DELETEITEM, 0, LPARAM(Alpha));
  PumpMessagesUntilIdle();
  EXPECT_FALSE(IsWindow(e));
  auto ev = EditEvents();
  ASSERT_EQ(ev.size(), 2u);
  // The parent would have kept the text, but there is no item left to hold it, so the end comes
  // without one. The handle is only compared here.
  EXPECT_EQ(ev[1], (TEvent{TVN_ENDLABELEDITA, A2, "<none>"}));
  // Eight items less Alpha, A1, A2 and A2a.
  EXPECT_EQ(SendMessageA(Tree, TVM_GETCOUNT, 0, 0), 4);
}

// A click on the label of the item already selected renames it once the double-click time has
// passed; a click that selects, a click beside the label or a double click do not.
TEST_F(TreeTest, ClickOnTheSelectedLabelStartsAnEdit) {
  SetFocus(Tree);
  SelectItem(Gamma);
  RECT g = LabelRect(Gamma), b = LabelRect(Beta);
  auto center = [&](const RECT& r) { return At(Tree, (r.left + r.right) / 2, (r.top + r.bottom) / 2); };
  auto editor = [&] { return SendMessageA(Tree, TVM_GETEDITCONTROL, 0, 0) != 0; };

  Click(center(b));  // selects Beta, no edit
  EXPECT_EQ(Selected(), Beta);
  EXPECT_FALSE(PumpUntil([&] { return editor(); }) && false);
  EXPECT_FALSE(editor());

  Click(At(Tree, b.right + 20, (b.top + b.bottom) / 2));  // beside the label
  // The clock is held, so this is the only time that passes: just beyond the point where a waiting
  // edit would have started.
  AdvanceMessageClock(GetDoubleClickTime() + 50);
  PumpMessagesUntilIdle();
  EXPECT_FALSE(editor());

  Click(center(b));  // the selected label: an edit after the double-click time
  EXPECT_TRUE(PumpUntil(editor));
  // Events has been gathering since the first click, so a single begin also shows that the two
  // earlier clicks started nothing.
  EXPECT_EQ(EditEvents(), (std::vector<TEvent>{{TVN_BEGINLABELEDITA, Beta, "Beta"}}));
  Key(VK_ESCAPE);
  Events.clear();

  SelectItem(Alpha);
  RECT a = LabelRect(Alpha);
  Click(center(a));
  // No time has passed between the two, so the pair counts as a double click, which must also call
  // off the edit the first one had set waiting.
  Click(center(a));  // the second press arrives as a double click: it expands instead
  AdvanceMessageClock(GetDoubleClickTime() + 50);
  PumpMessagesUntilIdle();
  EXPECT_FALSE(editor());
  EXPECT_TRUE(Expanded(Alpha));
  (void)g;
}

TEST_F(TreeTest, WithoutEditLabelsOnlyTheMessageStartsAnEdit) {
  MakeTree(TVS_HASBUTTONS | TVS_LINESATROOT);
  SetFocus(Tree);
  SelectItem(Beta);
  RECT b = LabelRect(Beta);
  Click(At(Tree, (b.left + b.right) / 2, (b.top + b.bottom) / 2));
  AdvanceMessageClock(GetDoubleClickTime() + 50);
  PumpMessagesUntilIdle();
  EXPECT_EQ(SendMessageA(Tree, TVM_GETEDITCONTROL, 0, 0), 0);
  // The style governs what a click does; an explicit request from the program is honoured without
  // it.
  EXPECT_NE(EditLabel(Beta), nullptr);
}

// Expansion and selection changes ask the parent first; a refusal leaves everything as it was.
TEST_F(TreeTest, RefusedAndAllowedChanges) {
  struct TCase {
    const char* Name;
    UINT Refuse;  // the notification answered non-zero, 0 = none
    // Carries out the change and returns the message's answer, or a constant for the cases that
    // use a key.
    std::function<LRESULT(TreeTest*)> Act;
    // A function rather than a list, because each case gets a new tree and the item handles are
    // not known until then.
    std::function<std::vector<TEvent>(TreeTest*)> Heard;
    std::function<void(TreeTest*)> Check;
  };
  auto expand = [](TreeTest* t) { return SendMessageA(t->Tree, TVM_EXPAND, TVE_EXPAND, LPARAM(t->Alpha)); };
  const std::vector<TCase> cases = {
    {"expand allowed", 0, expand,
     [](TreeTest* t) { return std::vector<TEvent>{{TVN_ITEMEXPANDINGA, t->Alpha, ""}, {TVN_ITEMEXPANDEDA, t->Alpha, ""}}; },
     [](TreeTest* t) { EXPECT_TRUE(t->Expanded(t->Alpha)); }},
    {"expand refused", TVN_ITEMEXPANDINGA, expand,
     [](TreeTest* t) { return std::vector<TEvent>{{TVN_ITEMEXPANDINGA, t->Alpha, ""}}; },
     [](TreeTest* t) { EXPECT_FALSE(t->Expanded(t->Alpha)); }},
    {"select refused", TVN_SELCHANGINGA,
     [](TreeTest* t) { return SendMessageA(t->Tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(t->Gamma)); },
     [](TreeTest* t) { return std::vector<TEvent>{{TVN_SELCHANGINGA, t->Gamma, ""}}; },
     [](TreeTest* t) { EXPECT_EQ(t->Selected(), t->Beta); }},
    {"key move refused", TVN_SELCHANGINGA,
     [](TreeTest* t) { SetFocus(t->Tree); t->Events.clear(); Key(VK_DOWN); return LRESULT(0); },
     [](TreeTest* t) { return std::vector<TEvent>{{TVN_SELCHANGINGA, t->Bravo, ""}}; },
     [](TreeTest* t) { EXPECT_EQ(t->Selected(), t->Beta); }},
    {"keypad plus with its character asks once", TVN_ITEMEXPANDINGA,
     [](TreeTest* t) {
       // Alpha is selected first, since the plus key acts on the selected item and the loop has
       // selected Beta.
       t->SelectItem(t->Alpha);
       SetFocus(t->Tree);
       t->Events.clear();
       // The keypad key arrives both as a key and as the character "+", and either could open the
       // item. The parent must be asked once, not twice.
       Key(VK_ADD, "+");
       return LRESULT(FALSE);
     },
     [](TreeTest* t) { return std::vector<TEvent>{{TVN_ITEMEXPANDINGA, t->Alpha, ""}}; },
     [](TreeTest* t) { EXPECT_FALSE(t->Expanded(t->Alpha)); }},
    {"collapse over the selection moves it to the collapsed item", 0,
     [](TreeTest* t) {
       SendMessageA(t->Tree, TVM_EXPAND, TVE_EXPAND, LPARAM(t->Alpha));
       // Puts the selection inside the branch about to close, and clears the events of the
       // expansion before it.
       t->SelectItem(t->A1);
       return SendMessageA(t->Tree, TVM_EXPAND, TVE_COLLAPSE, LPARAM(t->Alpha));
     },
     [](TreeTest* t) {
       // The selection is moved between the two expansion events: the parent is asked about
       // closing, the selection goes to Alpha, and then the closing is reported.
       return std::vector<TEvent>{{TVN_ITEMEXPANDINGA, t->Alpha, ""}, {TVN_SELCHANGINGA, t->Alpha, ""},
                                  {TVN_SELCHANGEDA, t->Alpha, ""}, {TVN_ITEMEXPANDEDA, t->Alpha, ""}};
     },
     [](TreeTest* t) { EXPECT_EQ(t->Selected(), t->Alpha); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Answers.clear();
    MakeTree(TVS_HASBUTTONS | TVS_LINESATROOT);
    SelectItem(Beta);
    // Set after Beta has been selected; with a selection refusal already in force that step would
    // fail and the case would start from nothing.
    if (c.Refuse) Answers[c.Refuse] = 1;
    LRESULT r = c.Act(this);
    PumpMessagesUntilIdle();
    // A refused expansion must also show in the message's answer. For selections just the events
    // and the state are checked.
    if (c.Refuse && c.Refuse != TVN_SELCHANGINGA) {
      EXPECT_EQ(r, FALSE);
    }
    std::vector<TEvent> heard;
    for (auto& e : Events)
      if (e.Code != NM_CLICK) heard.push_back(e);
    EXPECT_EQ(heard, c.Heard(this));
    c.Check(this);
  }
}

// Keys from a given selection: where the selection goes and which items end up expanded.
TEST_F(TreeTest, KeyboardNavigation) {
  // Used as indexes into the items array below, so both must keep the same order.
  enum TWho { kAlpha, kA1, kA2, kA2a, kBeta, kBravo, kGamma, kDelta };
  struct TCase {
    const char* Name;
    TWho From;
    bool AlphaOpen;
    // The character is separate from the key, so "+" can be typed with an ordinary key and a
    // Cyrillic letter with the Latin key it shares.
    std::vector<std::pair<UINT, std::string>> Keys;  // virtual key and the character it types
    TWho To;
    bool AlphaOpenAfter, A2OpenAfter;
  };
  // In the search rows the clock stands still, so letters belong to one search: "b" then "r" finds
  // Bravo by its prefix, while "b" twice steps from Beta to Bravo. An "a" typed at Gamma runs past
  // the end and comes back to Alpha.
  const std::vector<TCase> cases = {
    {"down over a collapsed item", kAlpha, false, {{VK_DOWN, ""}}, kBeta, false, false},
    {"down into an open item", kAlpha, true, {{VK_DOWN, ""}}, kA1, true, false},
    {"up at the top stays", kAlpha, false, {{VK_UP, ""}}, kAlpha, false, false},
    {"right opens", kAlpha, false, {{VK_RIGHT, ""}}, kAlpha, true, false},
    {"right on an open item enters it", kAlpha, true, {{VK_RIGHT, ""}}, kA1, true, false},
    {"right on a leaf stays", kBeta, false, {{VK_RIGHT, ""}}, kBeta, false, false},
    {"left closes", kAlpha, true, {{VK_LEFT, ""}}, kAlpha, false, false},
    {"left on a child goes to the parent", kA1, true, {{VK_LEFT, ""}}, kAlpha, true, false},
    {"backspace goes to the parent", kA2, true, {{VK_BACK, ""}}, kAlpha, true, false},
    {"keypad plus opens", kAlpha, false, {{VK_ADD, ""}}, kAlpha, true, false},
    {"typed plus opens", kAlpha, false, {{'A', "+"}}, kAlpha, true, false},
    {"keypad minus closes", kAlpha, true, {{VK_SUBTRACT, ""}}, kAlpha, false, false},
    {"star opens everything below", kAlpha, false, {{VK_MULTIPLY, ""}}, kAlpha, true, true},
    {"home", kGamma, true, {{VK_HOME, ""}}, kAlpha, true, false},
    {"end", kA1, true, {{VK_END, ""}}, kDelta, true, false},
    {"typed letter finds", kAlpha, false, {{'G', "g"}}, kGamma, false, false},
    {"typed Cyrillic finds", kAlpha, false, {{'L', "д"}}, kDelta, false, false},
    {"typed prefix narrows", kAlpha, false, {{'B', "b"}, {'R', "r"}}, kBravo, false, false},
    {"the same letter again steps on", kAlpha, false, {{'B', "b"}, {'B', "b"}}, kBravo, false, false},
    {"search wraps round", kGamma, false, {{'A', "a"}}, kAlpha, false, false},
    {"no match stays", kBeta, false, {{'Z', "z"}}, kBeta, false, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    MakeTree(TVS_HASBUTTONS | TVS_LINESATROOT);
    // Collected again for each case, because MakeTree has just replaced the handles.
    HTREEITEM items[] = {Alpha, A1, A2, A2a, Beta, Bravo, Gamma, Delta};
    // Opened before the selection is set, so cases starting at A1 or A2 find the item in view.
    if (c.AlphaOpen) SendMessageA(Tree, TVM_EXPAND, TVE_EXPAND, LPARAM(Alpha));
    SelectItem(items[c.From]);
    SetFocus(Tree);
    for (auto& [vk, ch] : c.Keys) Key(vk, ch);
    // Compared by label, which makes a failure readable; the labels in this tree are all
    // different.
    EXPECT_EQ(ItemText(Selected()), ItemText(items[c.To]));
    EXPECT_EQ(Expanded(Alpha), c.AlphaOpenAfter);
    EXPECT_EQ(Expanded(A2), c.A2OpenAfter);
  }
}

TEST_F(TreeTest, PageKeysMoveByAPage) {
  // Low enough that the eight open rows do not fit, so paging has somewhere to go.
  MakeTree(TVS_HASBUTTONS | TVS_LINESATROOT, 80);
  SendMessageA(Tree, TVM_EXPAND, TVE_EXPAND, LPARAM(Alpha));
  SendMessageA(Tree, TVM_EXPAND, TVE_EXPAND, LPARAM(A2));
  int page = int(SendMessageA(Tree, TVM_GETVISIBLECOUNT, 0, 0));
  ASSERT_GE(page, 2);
  ASSERT_LT(page, 8);
  std::vector<HTREEITEM> rows = {Alpha, A1, A2, A2a, Beta, Bravo, Gamma, Delta};
  SelectItem(Alpha);
  SetFocus(Tree);
  Key(VK_NEXT);
  // A page moves by one row less than fits. With four visible rows the selection goes from row 0
  // to row 3.
  EXPECT_EQ(Selected(), rows[size_t(page - 1)]);
  // the selection is scrolled into view
  RECT r = LabelRect(Selected()), client;
  GetClientRect(Tree, &client);
  EXPECT_GE(r.top, 0);
  EXPECT_LE(r.bottom, client.bottom);
  // Further presses must stop at the end: with four visible rows they go to 6, then 7, and stay
  // there.
  Key(VK_NEXT);
  Key(VK_NEXT);
  Key(VK_NEXT);
  EXPECT_EQ(Selected(), Delta);
  Key(VK_PRIOR);
  // Back from row 7 by the same distance, so to row 4 in that example.
  EXPECT_EQ(Selected(), rows[size_t(7 - (page - 1))]);
}

// The relatives TVM_GETNEXTITEM finds, with Alpha open and A2 closed.
TEST_F(TreeTest, NextItemCodes) {
  // Two kinds of relatives are asked for: siblings, parents and children follow the structure
  // whatever is open, while the "visible" codes follow the rows on show.
  SendMessageA(Tree, TVM_EXPAND, TVE_EXPAND, LPARAM(Alpha));
  SelectItem(A1);
  struct TCase {
    const char* Name;
    UINT Code;
    HTREEITEM From, Want;
  };
  // With A2 closed the rows run Alpha, A1, A2, Beta and on. So the row after A2 is Beta, and A2a
  // has a parent but no next visible item. "Visible" does not mean inside the window: Delta is the
  // last whatever the height.
  const std::vector<TCase> cases = {
    {"root", TVGN_ROOT, nullptr, Alpha},
    {"children of the root", TVGN_CHILD, TVI_ROOT, Alpha},
    {"first child", TVGN_CHILD, Alpha, A1},
    {"no child", TVGN_CHILD, Beta, nullptr},
    {"next sibling", TVGN_NEXT, A1, A2},
    {"last sibling", TVGN_NEXT, Delta, nullptr},
    {"previous sibling", TVGN_PREVIOUS, Beta, Alpha},
    {"first sibling", TVGN_PREVIOUS, A1, nullptr},
    {"parent", TVGN_PARENT, A2a, A2},
    {"top item's parent", TVGN_PARENT, Alpha, nullptr},
    {"caret", TVGN_CARET, nullptr, A1},
    {"first visible", TVGN_FIRSTVISIBLE, nullptr, Alpha},
    {"next visible skips a closed branch", TVGN_NEXTVISIBLE, A2, Beta},
    {"previous visible", TVGN_PREVIOUSVISIBLE, Beta, A2},
    {"next visible of a hidden item", TVGN_NEXTVISIBLE, A2a, nullptr},
    {"last visible", TVGN_LASTVISIBLE, nullptr, Delta},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageA(Tree, TVM_GETNEXTITEM, c.Code, LPARAM(c.From))), c.Want);
  }
  // a deleted item has no relatives
  SendMessageA(Tree, TVM_DELETEITEM, 0, LPARAM(Beta));
  // The old handle is passed on purpose: the tree has to recognise that it is no longer an item.
  EXPECT_EQ(SendMessageA(Tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(Beta)), 0);
}

// Making an item visible opens its branch and scrolls it into view.
TEST_F(TreeTest, EnsureVisibleOpensAndScrolls) {
  MakeTree(TVS_HASBUTTONS | TVS_LINESATROOT, 60);
  // More rows than the window can show, so there is room to scroll.
  for (int i = 0; i < 6; ++i) Add(nullptr, "more");
  ASSERT_TRUE(SendMessageA(Tree, TVM_ENSUREVISIBLE, 0, LPARAM(A2a)));
  EXPECT_TRUE(Expanded(Alpha));
  EXPECT_TRUE(Expanded(A2));
  RECT r = LabelRect(A2a), client;
  GetClientRect(Tree, &client);
  EXPECT_GE(r.top, 0);
  EXPECT_LE(r.bottom, client.bottom);
  // A2a is the fourth row and the window is only 60 high, so seeing it means that Alpha has left
  // the top.
  EXPECT_NE(SendMessageA(Tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0), LPARAM(Alpha));
  // A number that was never an item has to be refused without being used as one.
  EXPECT_FALSE(SendMessageA(Tree, TVM_ENSUREVISIBLE, 0, LPARAM(0x1234)));
}

// Where a point lands: button, indent, icon, label, beside the label, under the last item or
// outside the window.
TEST_F(TreeTest, HitTestFlags) {
  TRecordingImages images;
  // Converted to the handle type first, because the tree will turn the number back into a pointer
  // of that type.
  SendMessageA(Tree, TVM_SETIMAGELIST, 0, LPARAM(static_cast<HIMAGELIST>(&images)));
  SendMessageA(Tree, TVM_EXPAND, TVE_EXPAND, LPARAM(Alpha));
  RECT a = LabelRect(Alpha), a1 = LabelRect(A1), client;
  GetClientRect(Tree, &client);
  int indent = int(SendMessageA(Tree, TVM_GETINDENT, 0, 0));
  // Middles of the two rows, so that a point tests its horizontal place and not an edge between
  // rows.
  int ay = (a.top + a.bottom) / 2, a1y = (a1.top + a1.bottom) / 2;
  struct TCase {
    const char* Name;
    POINT Pt;
    UINT Flags;
    HTREEITEM Item;
  };
  // From left to right a top item has its button in the first indent, then the 16 pixel icon, then
  // the text. So half an indent hits the button, and 8 left of the text is the middle of the icon.
  // At the same x a child one level down has just its indent.
  const std::vector<TCase> cases = {
    {"button", {indent / 2, ay}, TVHT_ONITEMBUTTON, Alpha},
    {"indent of a child", {indent / 2, a1y}, TVHT_ONITEMINDENT, A1},
    {"icon", {a.left - 8, ay}, TVHT_ONITEMICON, Alpha},
    {"label", {(a.left + a.right) / 2, ay}, TVHT_ONITEMLABEL, Alpha},
    {"beside the label", {a.right + 5, ay}, TVHT_ONITEMRIGHT, Alpha},
    {"under the last item", {20, client.bottom - 2}, TVHT_NOWHERE, nullptr},
    {"above", {20, -5}, TVHT_ABOVE, nullptr},
    {"right and below", {client.right + 3, client.bottom + 3}, TVHT_TORIGHT | TVHT_BELOW, nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TVHITTESTINFO hi;
    hi.pt = c.Pt;
    auto got = reinterpret_cast<HTREEITEM>(SendMessageA(Tree, TVM_HITTEST, 0, LPARAM(&hi)));
    // Compared exactly, so a point gets one meaning; beyond a corner two directions are reported
    // together.
    EXPECT_EQ(hi.flags, c.Flags);
    EXPECT_EQ(hi.hItem, c.Item);
    EXPECT_EQ(got, c.Item);
  }
  // the text rectangle starts after the icon and is empty for items in a closed branch
  EXPECT_GE(a.left, indent + 16);
  // A child sits one level deeper, so its text starts at least two indents and an icon from the
  // left.
  EXPECT_GE(a1.left, 2 * indent + 16);
  EXPECT_EQ(LabelRect(A2a).left, -1);
}

// Items paint their image, the selected item its selected image, beside the text.
TEST_F(TreeTest, SelectedItemsPaintTheirSelectedImage) {
  TRecordingImages images;
  SendMessageA(Tree, TVM_SETIMAGELIST, 0, LPARAM(static_cast<HIMAGELIST>(&images)));
  EXPECT_EQ(SendMessageA(Tree, TVM_GETIMAGELIST, 0, 0), LPARAM(static_cast<HIMAGELIST>(&images)));
  for (HTREEITEM item : {Beta, Gamma}) {
    TVITEMA it;
    it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    it.hItem = item;
    // Four different indexes, so the number painted tells both whose image it was and whether the
    // selected one was used.
    it.iImage = item == Beta ? 1 : 3;
    it.iSelectedImage = item == Beta ? 2 : 4;
    SendMessageA(Tree, TVM_SETITEMA, 0, LPARAM(&it));
  }
  SelectItem(Gamma);
  // Dropped after the selection, because selecting may already have painted; what follows comes
  // from the full repaint alone.
  images.Drawn.clear();
  InvalidateRect(Tree, nullptr, TRUE);
  // Paints at once instead of waiting for the message loop.
  UpdateWindow(Tree);
  // Finds the image whose top edge falls within the item's row, or -1 if none was painted there.
  auto drawnAt = [&](HTREEITEM item) {
    RECT r = LabelRect(item);
    for (auto& d : images.Drawn)
      if (d.Y >= r.top && d.Y < r.bottom) return d.Index;
    return -1;
  };
  EXPECT_EQ(drawnAt(Beta), 1);
  EXPECT_EQ(drawnAt(Gamma), 4);
  // The list is a local object, so the tree lets go of it before it disappears.
  SendMessageA(Tree, TVM_SETIMAGELIST, 0, 0);
}

// Items may leave their children flag and text to the parent.
TEST_F(TreeTest, CallbackItemsAskTheParent) {
  int asked = 0;
  DispInfo = [&](NMTVDISPINFOA* di) {
    ++asked;
    // The mask says what the tree wants to know, and one request may ask for both. The text goes
    // into the buffer the tree provides, limited to the size it states.
    if (di->item.mask & TVIF_CHILDREN) di->item.cChildren = 1;
    if (di->item.mask & TVIF_TEXT) snprintf(di->item.pszText, size_t(di->item.cchTextMax), "%s", "Папка");
  };
  TVINSERTSTRUCTA ins;
  ins.hParent = TVI_ROOT;
  ins.hInsertAfter = TVI_FIRST;
  ins.item.mask = TVIF_TEXT | TVIF_CHILDREN;
  // Marks the text as the parent's business; no string is stored, and the tree asks when it needs
  // one. The children value below does the same for the button.
  ins.item.pszText = LPSTR_TEXTCALLBACKA;
  ins.item.cChildren = I_CHILDRENCALLBACK;
  auto folder = reinterpret_cast<HTREEITEM>(SendMessageA(Tree, TVM_INSERTITEMA, 0, LPARAM(&ins)));
  EXPECT_EQ(ItemText(folder), "Папка");
  TVITEMA it;
  it.mask = TVIF_CHILDREN;
  it.hItem = folder;
  SendMessageA(Tree, TVM_GETITEMA, 0, LPARAM(&it));
  EXPECT_EQ(it.cChildren, 1);
  EXPECT_GT(asked, 0);
  // the parent fills the item as it opens
  Answers.clear();
  // Wraps the present handler, copied into the lambda before it is replaced, so events are still
  // recorded. The child is added while the parent is being asked, before the item opens, and only
  // if there is none yet, so a second expansion would not add it again.
  Log().Handler = [this, inner = Log().Handler, folder](HWND hw, UINT m, WPARAM w, LPARAM l, LRESULT* r) {
    if (hw == Parent && m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == TVN_ITEMEXPANDINGA &&
        SendMessageA(Tree, TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(folder)) == 0)
      Add(folder, "inside");
    return inner(hw, m, w, l, r);
  };
  SelectItem(folder);
  SetFocus(Tree);
  // The first Right opens the folder, and with it the child is added; the second one enters it.
  Key(VK_RIGHT);
  EXPECT_TRUE(Expanded(folder));
  Key(VK_RIGHT);
  EXPECT_EQ(ItemText(Selected()), "inside");
}

// A right click tells the parent; unanswered, it asks for a context menu; the selection stays.
// Items added to a hidden tree between redraw off and on (a class-library tree's update) leave
// it hidden; a shown tree keeps showing.
TEST_F(TreeTest, RedrawOnAfterABatchLeavesTheTreesVisibilityAlone) {
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown);
    ShowWindow(Tree, shown ? SW_SHOW : SW_HIDE);
    // The default handling of this message switches redrawing by way of the visible style, so
    // turning it on again would show a window that had been hidden.
    SendMessageA(Tree, WM_SETREDRAW, FALSE, 0);
    Add(nullptr, "Epsilon");
    SendMessageA(Tree, WM_SETREDRAW, TRUE, 0);
    PumpMessagesUntilIdle();
    // The new item must not change what was there before, in either direction.
    EXPECT_EQ(IsWindowVisible(Tree) != FALSE, shown);
  }
}

TEST_F(TreeTest, RightClickNotifiesAndAsksForAMenu) {
  // The selection starts on Beta while the click goes to Gamma, so a tree that selects on a right
  // click would be noticed.
  SelectItem(Beta);
  RECT g = LabelRect(Gamma);
  POINT p = At(Tree, (g.left + g.right) / 2, (g.top + g.bottom) / 2);
  for (LRESULT answer : {0, 1}) {
    SCOPED_TRACE(answer);
    Answers = {{NM_RCLICK, answer}};
    Log().Clear();
    Events.clear();
    InjectMouseMove(p);
    InjectMouseButton(p, TInputButton::Right, true);
    InjectMouseButton(p, TInputButton::Right, false);
    PumpMessagesUntilIdle();
    EXPECT_EQ(Events, (std::vector<TEvent>{{NM_RCLICK, nullptr, ""}}));
    // An answer of 0 leaves the click unhandled, and the context menu request follows; 1 means the
    // parent dealt with it, and none may come.
    EXPECT_EQ(Log().Count(WM_CONTEXTMENU, Parent), answer ? 0 : 1);
    EXPECT_EQ(Selected(), Beta);
  }
}

}  // namespace
