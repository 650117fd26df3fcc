// Layout reading and writing: every property kind round-trips; malformed layouts fail clearly.
#include "classlib/filer.h"
#include "classlib/radiogroup.h"
#include "classlib/stdctrls.h"
#include "tests/classlib_visual/visual_fixture.h"

namespace {

// Feeds layout text to ReadComponentText, checks the components it builds, and compares what
// WriteComponentText produces from them. Small component and collection classes supply the
// property kinds the tests need, and a guarded registration routine makes their names known to the
// reader and must run before a layout that uses them. Bindings connect names in the text to
// pointers and callbacks in the test. Round-trip tests write a form, read the text into a second
// form and write again, so a value lost on either side shows as a difference. Failure tests catch
// EReadError and look for the expected part of its message.
class TTestItem : public TCollectionItem {
 public:
  using TCollectionItem::TCollectionItem;
  // Starts at the same value that is registered as its default, so an item whose layout leaves
  // Width out reads as 0.
  int Width = 0;
  std::string Title;
};

class TTestWidget : public TGraphicControl {
 public:
  // The collection gets its items from this lambda, so every element it creates is a TTestItem.
  // The tests' static_casts from Items(i) depend on that.
  explicit TTestWidget(TComponent* AOwner)
      : TGraphicControl(AOwner), Columns(this, [](TCollection* C) { return new TTestItem(C); }) {}
  TCollection* GetColumns() { return &Columns; }
  TOwnedCollection Columns;
  double Ratio = 0;
  // Needs 64 bits: the layout's 12345678901 does not fit a 32-bit integer.
  int64_t Big = 0;
  // Holds raw bytes as well as text; the layout gives it a block that starts with a zero byte.
  std::string Note;
};

// Keeps what its published properties cannot say through DefineProperties: a text, a list of
// names, a binary block and a collection written the standard way.
class TDataHolder : public TComponent {
 public:
  explicit TDataHolder(TComponent* AOwner)
      : TComponent(AOwner), Items(this, [](TCollection* C) { return new TTestItem(C); }) {}
  std::string Identifier;
  std::vector<std::string> Sources;
  std::string Data;
  TOwnedCollection Items;
  // Each entry pairs a reading and a writing lambda with a flag saying whether there is something
  // to store. The flags are computed when this method runs, so they describe the component as it
  // is at that moment. The lambdas capture this and work directly on the fields. Call the base
  // method first, so that what TComponent itself defines is kept.
  void DefineProperties(TFiler* Filer) override {
    TComponent::DefineProperties(Filer);
    Filer->DefineProperty("Identifier", [this](TReader* R) { Identifier = R->ReadString(); },
                          [this](TWriter* W) { W->WriteString(Identifier); }, !Identifier.empty());
    Filer->DefineProperty(
        "DataSources",
        [this](TReader* R) {
          // Reading replaces the names already held; without this they would be added to the old
          // ones.
          Sources.clear();
          // The begin and end calls bracket the loop: EndOfList only makes sense inside an opened
          // list, and ReadListEnd consumes its close so that the next property starts in the right
          // place. The writer below mirrors the same bracket.
          R->ReadListBegin();
          while (!R->EndOfList()) Sources.push_back(R->ReadString());
          R->ReadListEnd();
        },
        [this](TWriter* W) {
          W->WriteListBegin();
          for (const std::string& s : Sources) W->WriteString(s);
          W->WriteListEnd();
        },
        !Sources.empty());
    Filer->DefineBinaryProperty(
        "Data",
        [this](TStream& S) {
          // The string is sized from the stream first, because ReadBuffer fills existing storage.
          // An empty block leaves an empty string and skips the read.
          Data.assign(size_t(S.Size()), '\0');
          if (!Data.empty()) S.ReadBuffer(Data.data(), int32_t(Data.size()));
        },
        [this](TStream& S) { S.WriteBuffer(Data.data(), int32_t(Data.size())); }, !Data.empty());
    // The name in the layout is Rows although the field is Items. Reader and writer both work on
    // the one collection owned by this component.
    Filer->DefineProperty("Rows", [this](TReader* R) { R->ReadCollection(&Items); },
                          [this](TWriter* W) { W->WriteCollection(&Items); }, Items.Count() > 0);
  }
};

// Records whether its properties are set while the layout reader holds it in csReadingState.
class TStateProbe : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  int Probe() const { return FProbe; }
  // Takes a note of the control's state at the moment of each assignment, so a value set by the
  // layout reader can be told from one set by ordinary code.
  void SetProbe(int V) {
    FProbe = V;
    SeenReading.push_back(ControlState().Contains(csReadingState));
  }
  // One entry per SetProbe call, in call order: true if csReadingState was set at the time.
  std::vector<bool> SeenReading;

 private:
  int FProbe = 0;
};

// Several tests call this in one process, so the flag lets only the first call define the classes.
// A new test class belongs here, after the class it names as its base, as TTestItem follows
// TCollectionItem.
void RegisterTestClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterVisualClasses();
  DefineClass<TCollection, TPersistent>("TCollection").NoFactory();
  DefineClass<TCollectionItem, TPersistent>("TCollectionItem").NoFactory();
  DefineClass<TTestItem, TCollectionItem>("TTestItem")
      .Field("Width", &TTestItem::Width).Default(0)
      .Field("Title", &TTestItem::Title).Default(std::string());
  // Columns has a getter and no setter, so a layout fills the collection the widget already owns
  // instead of putting another in its place.
  DefineClass<TTestWidget, TGraphicControl>("TTestWidget")
      .ObjectProperty("Columns", &TTestWidget::GetColumns, nullptr)
      .Field("Ratio", &TTestWidget::Ratio).Default(0.0)
      .Field("Big", &TTestWidget::Big).Default(int64_t(0))
      .Field("Note", &TTestWidget::Note).Default(std::string());
  // No properties are listed here because all four of its values travel through DefineProperties.
  DefineClass<TDataHolder, TComponent>("TDataHolder");
  // Registered with its setter, not as a plain field, because the recording happens inside
  // SetProbe.
  DefineClass<TStateProbe, TGraphicControl>("TStateProbe").Property("Probe", &TStateProbe::Probe, &TStateProbe::SetProbe);
}

// This is a raw string, so \" and \n inside Caption reach the layout reader as backslash sequences
// and it has to decode them. The names after @ must match the handlers in TBound::Bindings, and
// the component names must match its fields. The second column leaves out Title to exercise a
// missing value.
const char* kLayout = R"(// a form with every kind of property
Form1 : TForm {
  Left = 10
  Top = 20
  Width = 400
  Height = 300
  Caption = "Окно \"тест\"\n2"
  Color = clBtnFace
  Font.Name = "Arial"
  Font.Style = [fsBold, fsItalic]
  KeyPreview = True
  OnShow = @FormShow
  PopupMenu1 : TPopupMenu {
    Item1 : TMenuItem {
      Caption = "Один"
      ShortCut = 16463
      OnClick = @ItemClick
    }
  }
  Timer1 : TTimer {
    Interval = 500
    OnTimer = @TimerTick
  }
  Panel1 : TPanel {
    Left = 5
    Top = 6
    Width = 200
    Height = 50
    Align = alTop
    Anchors = [akLeft, akTop, akRight]
    BevelOuter = bvLowered
    PopupMenu = PopupMenu1
    Color = $00FF00
    Label1 : TLabel {
      Caption = "Метка"
      Transparent = True
      OnClick = @LabelClick
    }
  }
  Widget1 : TTestWidget {
    Left = 1
    Top = 60
    Width = 30
    Height = 30
    Ratio = 0.125
    Big = 12345678901
    Note = #00FF41#
    Columns = ( { Width = 50 Title = "a" } { Width = 60 } )
  }
}
)";

// Receives what a layout binds: pointers to named components and a log of the events fired. The
// handlers capture this, so the object must stay in place for as long as the form may call them.
struct TBound {
  TPanel* Panel1 = nullptr;
  TLabel* Label1 = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  TTestWidget* Widget1 = nullptr;
  // Handlers append here, so a test can check the order of events as well as their number.
  std::vector<std::string> Calls;
  // The pointers start as null and the reader fills them in, which is why the tests assert on them
  // before use. Each callback is wrapped in TNotifyEvent because a handler's type has to fit the
  // event it is bound to.
  TLayoutBindings Bindings() {
    TLayoutBindings b;
    b.Field("Panel1", Panel1).Field("Label1", Label1).Field("PopupMenu1", PopupMenu1).Field("Widget1", Widget1);
    b.Handler("FormShow", TNotifyEvent([this](TObject*) { Calls.push_back("show"); }));
    b.Handler("ItemClick", TNotifyEvent([this](TObject*) { Calls.push_back("item"); }));
    b.Handler("LabelClick", TNotifyEvent([this](TObject*) { Calls.push_back("label"); }));
    b.Handler("TimerTick", TNotifyEvent([this](TObject*) { Calls.push_back("tick"); }));
    return b;
  }
};

TEST_F(VisualTest, LayoutReadsEveryPropertyKindAndBindsFieldsAndHandlers) {
  RegisterTestClasses();
  TForm* f = NewForm();
  TBound b;
  ReadComponentText(f, kLayout, b.Bindings());
  EXPECT_EQ(f->Name(), "Form1");
  EXPECT_EQ(f->Caption(), "Окно \"тест\"\n2");
  EXPECT_EQ(f->Width(), 400);
  EXPECT_EQ(f->Font()->Name(), "Arial");
  EXPECT_EQ(f->Font()->Style(), (TFontStyles{fsBold, fsItalic}));
  EXPECT_TRUE(f->KeyPreview);
  // Stops the test here if a field was not bound, since the lines below dereference all four.
  ASSERT_TRUE(b.Panel1 && b.Label1 && b.PopupMenu1 && b.Widget1);
  EXPECT_EQ(b.Label1->Parent(), b.Panel1);
  EXPECT_EQ(b.Panel1->Parent(), f);
  EXPECT_EQ(b.Panel1->Align(), alTop);
  // The layout says Width = 200, but alTop stretches the panel across its parent, so the client
  // width is expected instead.
  EXPECT_EQ(b.Panel1->Width(), f->ClientWidth());  // aligned once loading ended
  EXPECT_EQ(b.Panel1->Color(), TColor(0x00FF00));
  EXPECT_EQ(b.Panel1->PopupMenu(), b.PopupMenu1);
  EXPECT_EQ(b.PopupMenu1->Items()->Count(), 1);
  EXPECT_EQ(b.PopupMenu1->Items()->Items(0)->ShortCut(), 16463);
  EXPECT_DOUBLE_EQ(b.Widget1->Ratio, 0.125);
  EXPECT_EQ(b.Widget1->Big, 12345678901);
  // #00FF41# is the three bytes 00, FF and 41. The length is given because the text starts with a
  // zero byte, and the literal is split because \xFFA would be taken as one hex escape.
  EXPECT_EQ(b.Widget1->Note, std::string("\0\xFF" "A", 3));
  ASSERT_EQ(b.Widget1->Columns.Count(), 2);
  EXPECT_EQ(static_cast<TTestItem*>(b.Widget1->Columns.Items(1))->Width, 60);
  // The events are fired by hand in the order label, item, show. The exact comparison at the end
  // also shows that reading the layout fired none of them and that the timer has not ticked.
  b.Label1->OnClick(b.Label1);
  b.PopupMenu1->Items()->Items(0)->Click();
  f->Show();
  EXPECT_EQ(b.Calls, (std::vector<std::string>{"label", "item", "show"}));
}

TEST_F(VisualTest, WrittenLayoutReadsBackToTheSameText) {
  RegisterTestClasses();
  TForm* a = NewForm();
  TBound ba;
  ReadComponentText(a, kLayout, ba.Bindings());
  std::string once = WriteComponentText(a);
  TForm* c = NewForm();
  TBound bc;
  ReadComponentText(c, once, bc.Bindings());
  std::string twice = WriteComponentText(c);
  // The two written texts are compared with each other, not with kLayout, because the writer has
  // its own spacing: the source has [fsBold, fsItalic] and the output [fsBold,fsItalic]. A
  // property dropped by the writer would be missing from both texts and still compare equal, so
  // the searches below check for particular ones.
  EXPECT_EQ(once, twice);
  EXPECT_NE(once.find("Note = #00FF41#"), std::string::npos);
  EXPECT_NE(once.find("OnClick = @LabelClick"), std::string::npos);
  EXPECT_NE(once.find("PopupMenu = PopupMenu1"), std::string::npos);
  EXPECT_NE(once.find("Font.Style = [fsBold,fsItalic]"), std::string::npos);
  EXPECT_EQ(bc.Widget1->Columns.Count(), 2);
  EXPECT_EQ(static_cast<TTestItem*>(bc.Widget1->Columns.Items(0))->Title, "a");
}

TEST_F(VisualTest, MalformedLayoutsFailWithTheLine) {
  RegisterTestClasses();
  struct Case {
    const char* Text;
    const char* Message;
  } cases[] = {
      {"F : TForm {\n  Width =\n}", "line 3: value expected"},
      {"F : TForm {\n  X : TNoSuchClass { }\n}", "line 2: class TNoSuchClass not found"},
      {"F : TForm {\n  Wdth = 5\n}", "line 2: Property Wdth does not exist"},
      {"F : TForm {\n  OnShow = @Nope\n}", "line 2: handler Nope not found"},
      {"F : TForm {\n  P : TPanel {\n    Align = alSideways\n  }\n}", "line 3: unknown value alSideways"},
      {"F : TForm {\n  Caption = \"open\n}", "line 2: unterminated string"},
      {"F : TForm {\n  Width = 99999999999\n}", "line 2: number 99999999999 out of range"},
      {"F : TForm {\n  P : TPanel { }\n  P : TPanel { }\n}", "line 3: A component named P already exists"},
      {"F : TForm {\n  P : TPanel {\n    PopupMenu = Missing\n  }\n}", "line 3: component Missing not found"},
      {"F : TForm {\n  Width = 5", "'}' expected"},
      {"F : TForm {\n  OnShow = @Show\n}", "line 2: handler Show does not fit OnShow"},
  };
  for (auto& c : cases) {
    // Each case gets a new form, so components left by a read that failed halfway cannot affect
    // the next one.
    TForm* f = NewForm();
    TLayoutBindings b;
    // Takes an int where OnShow needs a TNotifyEvent. The name is found but the type does not fit,
    // which the last case expects as a different error from an unknown handler.
    b.Handler("Show", std::function<void(int)>([](int) {}));
    try {
      ReadComponentText(f, c.Text, b);
      ADD_FAILURE() << "no error for: " << c.Text;
    } catch (const EReadError& e) {
      EXPECT_NE(e.Message().find(c.Message), std::string::npos) << e.Message();
    }
  }
  // a field the layout does not have is an error too
  TForm* f = NewForm();
  // Stays null: the layout has no component called Nowhere, and the read must throw instead of
  // leaving the pointer unset without notice.
  TPanel* missing = nullptr;
  TLayoutBindings b;
  b.Field("Nowhere", missing);
  EXPECT_THROW(ReadComponentText(f, "F : TForm { }", b), EReadError);
}

// A layout nested deeper, or holding more components, than the reader takes is refused with its
// line, before the reader's descent runs out of stack or the announcements of every new component
// to all its siblings grow out of proportion.
TEST_F(VisualTest, LayoutsNestedTooDeepOrTooLargeAreRefused) {
  RegisterTestClasses();
  auto Nested = [](int Depth) {
    std::string T = "F : TForm {\n";
    for (int I = 0; I < Depth; ++I) T += "P" + std::to_string(I) + " : TPanel {\n";
    return T + std::string(size_t(Depth), '}') + "\n}\n";
  };
  auto Values = [](int Depth) {
    return "F : TForm {\n  D : TDataHolder {\n    DataSources = " + std::string(size_t(Depth), '(') +
           std::string(size_t(Depth), ')') + "\n  }\n}\n";
  };
  auto Many = [](int Count) {
    std::string T = "F : TForm {\n";
    for (int I = 0; I < Count; ++I) T += "  L" + std::to_string(I) + " : TLabel { }\n";
    return T + "}\n";
  };
  const struct Case {
    std::string Text;
    std::string Message;
  } cases[] = {
      {Nested(MaxLayoutComponents - 1), "Layout line 52: nested more than 50 levels deep"},
      {Values(100000), "Layout line 3: nested more than 50 levels deep"},
      {Many(MaxLayoutComponents + 1), "Layout line 10002: more than 10000 components"},
  };
  for (const Case& c : cases) {
    TForm* f = NewForm();
    try {
      ReadComponentText(f, c.Text, TLayoutBindings());
      ADD_FAILURE() << "no error for: " << c.Message;
    } catch (const EReadError& e) {
      EXPECT_NE(e.Message().find(c.Message), std::string::npos) << e.Message();
    }
  }
  // As deep as the bound reads.
  TForm* f = NewForm();
  ReadComponentText(f, Nested(MaxLayoutNesting), TLayoutBindings());
  int Depth = 0;
  // Follows the first child from the form down to the innermost panel, which has no controls and
  // ends the loop. Each step adds one, so the result counts panels without the form. The cast
  // holds because Nested creates nothing but panels.
  for (TWinControl* W = f; W->ControlCount() > 0; W = static_cast<TWinControl*>(W->Controls(0))) ++Depth;
  EXPECT_EQ(Depth, MaxLayoutNesting);
}

// Copies the list one string at a time. Comparing Text instead would hide a difference between an
// item holding a line break and two separate items.
std::vector<std::string> Items(TStrings* L) {
  std::vector<std::string> out;
  for (int i = 0; i < L->Count(); ++i) out.push_back(L->Strings(i));
  return out;
}

TEST_F(VisualTest, StringListsTravelItemByItem) {
  // TRadioGroup is written and created again by its class name, so it has to be registered before
  // the text is read back.
  RegisterRadioGroup();
  TForm* a = NewForm();
  a->SetName("F");
  auto* lb = new TListBox(a);
  lb->SetName("ListBox1");
  lb->SetParent(a);
  auto* memo = new TMemo(a);
  memo->SetName("Memo1");
  memo->SetParent(a);
  auto* empty = new TComboBox(a);
  empty->SetName("Combo1");
  empty->SetParent(a);
  auto* rg = new TRadioGroup(a);
  rg->SetName("Group1");
  rg->SetParent(a);
  // Items that one joined text could not keep apart or would need escaped: quotes, a backslash, a
  // line break inside an item, and empty items in the middle and at the end.
  const std::vector<std::string> listItems{"один", "с \"кавычками\"", "", "обратная \\ черта", "две\nстроки", ""};
  for (auto& s : listItems) lb->Items()->Add(s);
  std::vector<std::string> lines;
  for (int i = 0; i < 12; ++i) lines.push_back(i % 3 ? "строка номер " + std::to_string(i) : "");
  for (auto& s : lines) memo->Lines()->Add(s);
  rg->Items()->Add("да");
  rg->Items()->Add("нет");
  std::string once = WriteComponentText(a);
  EXPECT_NE(once.find("Group1 : TRadioGroup {"), std::string::npos) << once;
  EXPECT_NE(once.find("Items.Strings = ( \"да\" \"нет\" )"), std::string::npos) << once;
  EXPECT_NE(once.find("Lines.Strings = (\n"), std::string::npos) << "a long list goes one item a line\n" << once;
  size_t combo = once.find("Combo1 : TComboBox {");
  ASSERT_NE(combo, std::string::npos);
  // Searching on from the combo box, the first "Items" found must be the one inside Group1, so the
  // combo box wrote none of its own. This depends on Group1 being written after Combo1, which is
  // also the order of their creation.
  EXPECT_EQ(once.find("Items", combo), once.find("Items.Strings", once.find("Group1"))) << "an empty list is not written";

  TForm* b = NewForm();
  ReadComponentText(b, once, TLayoutBindings());
  auto* lb2 = dynamic_cast<TListBox*>(b->FindComponent("ListBox1"));
  auto* memo2 = dynamic_cast<TMemo*>(b->FindComponent("Memo1"));
  auto* combo2 = dynamic_cast<TComboBox*>(b->FindComponent("Combo1"));
  auto* rg2 = dynamic_cast<TRadioGroup*>(b->FindComponent("Group1"));
  ASSERT_TRUE(lb2 && memo2 && combo2 && rg2);
  EXPECT_EQ(Items(lb2->Items()), listItems);
  EXPECT_EQ(Items(memo2->Lines()), lines);
  EXPECT_EQ(combo2->Items()->Count(), 0);
  EXPECT_EQ(Items(rg2->Items()), (std::vector<std::string>{"да", "нет"}));
  EXPECT_EQ(WriteComponentText(b), once);

  // reflection, and with it the scripts, still sees one text
  EXPECT_EQ(GetPropValue(rg2, "Items").AsString(), rg2->Items()->Text());
  // The line break after COM2 ends that item and does not start an empty third one.
  SetPropValue(combo2, "Items", Variant(std::string("COM1\r\nCOM2\r\n")));
  EXPECT_EQ(Items(combo2->Items()), (std::vector<std::string>{"COM1", "COM2"}));
}

TEST_F(VisualTest, StringListsInTheOlderOneTextFormStillRead) {
  TForm* f = NewForm();
  ReadComponentText(f, R"(F : TForm {
  L : TListBox {
    Items = "a\nб\r\nc"
  }
  M : TMemo {
    Lines = ""
  }
  C : TComboBox {
    Items.Strings = ( #C0FF# "x" )
  }
})",
                    TLayoutBindings());
  // The one text mixes \n and \r\n, and both must separate items.
  EXPECT_EQ(Items(static_cast<TListBox*>(f->FindComponent("L"))->Items()), (std::vector<std::string>{"a", "б", "c"}));
  EXPECT_EQ(static_cast<TMemo*>(f->FindComponent("M"))->Lines()->Count(), 0);
  // An item may also be given as hex: #C0FF# becomes two bytes that are not valid UTF-8, next to
  // an ordinary quoted item.
  EXPECT_EQ(Items(static_cast<TComboBox*>(f->FindComponent("C"))->Items()),
            (std::vector<std::string>{"\xC0\xFF", "x"}));
}

TEST_F(VisualTest, MalformedStringListsFailWithTheLine) {
  struct Case {
    const char* Text;
    const char* Message;
  } cases[] = {
      {"F : TForm {\n  L : TListBox {\n    Items.Strings = \"a\"\n  }\n}", "line 3: '(' expected"},
      {"F : TForm {\n  L : TListBox {\n    Items.Strings = (\n      \"a\"\n      5\n    )\n  }\n}",
       "line 5: string expected in a list"},
      {"F : TForm {\n  L : TListBox {\n    Items.Strings = ( \"a\" \n  }\n}", "line 4: string expected in a list"},
      {"F : TForm {\n  L : TListBox {\n    Items.Strings = ( \"a\"", "')' expected"},
      {"F : TForm {\n  L : TListBox {\n    Items.Strings = ( \"a )\n  }\n}", "line 3: unterminated string"},
      {"F : TForm {\n  Caption.Strings = ( \"a\" )\n}", "line 2: "},
      {"F : TForm {\n  L : TListBox {\n    Items.Lines = ( \"a\" )\n  }\n}", "line 3: "},
  };
  for (auto& c : cases) {
    TForm* f = NewForm();
    try {
      ReadComponentText(f, c.Text, TLayoutBindings());
      ADD_FAILURE() << "no error for: " << c.Text;
    } catch (const EReadError& e) {
      EXPECT_NE(e.Message().find(c.Message), std::string::npos) << e.Message();
    }
  }
}

TEST_F(VisualTest, NamedLayoutsComeFromTheStoreOrTheProvider) {
  RegisterLayout("TStoredForm", "S : TForm { Caption = \"из памяти\" }");
  // Called with the layout's name. Returning nullopt means there is none, and LoadLayout must turn
  // that into EReadError, as TNoForm checks below. The lookup goes by this name, not by the root
  // name inside the text, which is just S or P.
  SetLayoutProvider([](const std::string& Name) -> std::optional<std::string> {
    if (Name == "TProvidedForm") return std::string("P : TForm { Caption = \"из ресурса\" }");
    return std::nullopt;
  });
  TForm* a = NewForm();
  a->LoadLayout("TStoredForm", TLayoutBindings());
  EXPECT_EQ(a->Caption(), "из памяти");
  TForm* b = NewForm();
  b->LoadLayout("TProvidedForm", TLayoutBindings());
  EXPECT_EQ(b->Caption(), "из ресурса");
  TForm* c = NewForm();
  EXPECT_THROW(c->LoadLayout("TNoForm", TLayoutBindings()), EReadError);
  // The provider was set through a free function, not on a form, so it would stay in force for
  // later tests if it were not cleared.
  SetLayoutProvider(nullptr);
}

}  // namespace

namespace {

TEST_F(VisualTest, PictureDataTravelsAsBinaryInTheLayout) {
  RegisterTestClasses();
  TBitmap bmp(4, 3, pf24bit);
  bmp.Canvas()->Brush()->SetColor(clRed);
  bmp.Canvas()->FillRect(TRect(0, 0, 4, 3));
  TMemoryStream s;
  bmp.SaveToStream(s);
  // Picture data starts with the kind of graphic, ended by a zero byte, and the bitmap's own
  // stream follows. The zero is appended separately with an explicit length so that it becomes
  // part of the string.
  std::string data = std::string("bmp", 3) + std::string(1, '\0') +
                     std::string(reinterpret_cast<const char*>(s.Memory()), size_t(s.Size()));
  std::string hex;
  // Going through unsigned char keeps every byte in 0 to 255. A signed char holding FF would be
  // widened to a negative int and print as more than the two digits that fit in b beside the
  // terminator.
  for (unsigned char c : data) {
    char b[3];
    snprintf(b, sizeof b, "%02X", c);
    hex += b;
  }
  std::string text = "F : TForm {\n  I : TImage {\n    Width = 4\n    Height = 3\n    Picture.Data = #" + hex + "#\n  }\n}\n";
  TForm* f = NewForm();
  ReadComponentText(f, text, TLayoutBindings());
  auto* img = dynamic_cast<TImage*>(f->FindComponent("I"));
  ASSERT_NE(img, nullptr);
  ASSERT_NE(img->Picture()->Graphic(), nullptr);
  EXPECT_EQ(img->Picture()->Width(), 4);
  EXPECT_EQ(img->Picture()->Height(), 3);
  // Both sides go through ColorToRGB, so the pixel and the constant are compared as plain RGB
  // values.
  EXPECT_EQ(ColorToRGB(img->Picture()->Bitmap()->Canvas()->Pixels(1, 1)), ColorToRGB(clRed));
  std::string out = WriteComponentText(f);
  // 62 6D 70 00 is "bmp" and its zero byte, so the writer puts the kind in front again.
  EXPECT_NE(out.find("Picture.Data = #626D7000"), std::string::npos);
  // a picture of an unknown kind is refused with the line
  TForm* g = NewForm();
  // 78 79 7A 00 spells the kind "xyz", followed by a single data byte.
  EXPECT_THROW(ReadComponentText(g, "F : TForm {\n  I : TImage {\n    Picture.Data = #78797A0001#\n  }\n}", TLayoutBindings()),
               EReadError);
}

TEST_F(VisualTest, DefinedPropertiesRoundTripThroughTheLayout) {
  RegisterTestClasses();
  TForm* f = NewForm();
  f->SetName("F");
  auto* h = new TDataHolder(f);
  h->SetName("Holder");
  h->Identifier = "Высота \"1\"";
  h->Sources = {"Src1", "Src2"};
  // Seventy bytes running down from 255 to 186, all above the ASCII range, so treating the block
  // as text or as signed values would show. The first four give the FFFEFDFC looked for below.
  for (int i = 0; i < 70; ++i) h->Data += char(255 - i);
  auto* row = static_cast<TTestItem*>(h->Items.Add());
  row->Width = 5;
  row->Title = "строка";
  std::string text = WriteComponentText(f);
  EXPECT_NE(text.find("    Identifier = \"Высота \\\"1\\\"\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    DataSources = ( \"Src1\" \"Src2\" )\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    Data = #FFFEFDFC"), std::string::npos) << text;
  EXPECT_NE(text.find("Title = \"строка\""), std::string::npos) << text;

  TForm* g = NewForm();
  ReadComponentText(g, text, TLayoutBindings());
  auto* back = dynamic_cast<TDataHolder*>(g->FindComponent("Holder"));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Identifier, h->Identifier);
  EXPECT_EQ(back->Sources, h->Sources);
  EXPECT_EQ(back->Data, h->Data);
  ASSERT_EQ(back->Items.Count(), 1);
  EXPECT_EQ(static_cast<TTestItem*>(back->Items.Items(0))->Width, 5);
  EXPECT_EQ(static_cast<TTestItem*>(back->Items.Items(0))->Title, "строка");
  // Equal text also covers what is not compared field by field above.
  EXPECT_EQ(WriteComponentText(g), text);

  // nothing to store writes nothing
  auto* empty = new TDataHolder(g);
  empty->SetName("Empty");
  std::string again = WriteComponentText(g);
  size_t at = again.find("Empty : TDataHolder {\n");
  ASSERT_NE(at, std::string::npos);
  // The brace closes right after the heading, so any stored property would break the match. The
  // two spaces before it are the indentation of a component directly inside the form.
  const std::string bare = "Empty : TDataHolder {\n  }\n";
  EXPECT_EQ(again.substr(at, bare.size()), bare);
}

TEST_F(VisualTest, MalformedDefinedPropertiesFailWithTheLine) {
  RegisterTestClasses();
  struct TCase {
    const char* Name;
    const char* Text;
    const char* Message;
  };
  const TCase cases[] = {
      {"unknown name", "F : TForm {\n  H : TDataHolder {\n    Nonsense = 1\n  }\n}", "Layout line 3"},
      {"text where a list belongs", "F : TForm {\n  H : TDataHolder {\n    DataSources = \"a\"\n  }\n}", "Layout line 3"},
      {"text where binary data belongs", "F : TForm {\n  H : TDataHolder {\n\n    Data = \"a\"\n  }\n}", "Layout line 4"},
      {"unclosed list", "F : TForm {\n  H : TDataHolder {\n    DataSources = ( \"a\"\n  }\n}", "Layout line"},
  };
  for (const TCase& c : cases) {
    TForm* f = NewForm();
    try {
      ReadComponentText(f, c.Text, TLayoutBindings());
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const EReadError& e) {
      EXPECT_NE(e.Message().find(c.Message), std::string::npos) << c.Name << ": " << e.Message();
    }
  }
}

TEST_F(VisualTest, ControlsAreInReadingStateWhileTheirPropertiesAreRead) {
  RegisterTestClasses();
  TForm* f = NewForm();
  ReadComponentText(f, "F : TForm {\n  P : TStateProbe {\n    Probe = 1\n  }\n}", TLayoutBindings());
  auto* p = dynamic_cast<TStateProbe*>(f->FindComponent("P"));
  ASSERT_NE(p, nullptr);
  // A single true means that the reader called the setter exactly once, and did so while
  // csReadingState was set.
  EXPECT_EQ(p->SeenReading, std::vector<bool>{true});
  // The state must be gone from both the control and the form once reading returns, otherwise
  // later assignments would still look like loading. The direct SetProbe call below confirms it by
  // recording false.
  EXPECT_FALSE(p->ControlState().Contains(csReadingState));
  EXPECT_FALSE(f->ControlState().Contains(csReadingState));
  p->SetProbe(2);
  EXPECT_EQ(p->SeenReading, (std::vector<bool>{true, false}));
}

TEST_F(VisualTest, FramesOwnWhatTheirBodiesHold) {
  RegisterTestClasses();
  const std::string text =
      "F : TForm {\n"
      "  Frame1 : TFrame {\n"
      "    Left = 0\n"
      "    Top = 0\n"
      "    Width = 200\n"
      "    Height = 100\n"
      "    Menu1 : TPopupMenu {\n"
      "    }\n"
      "    Label1 : TLabel {\n"
      "      Left = 4\n"
      "      Top = 4\n"
      "      Width = 40\n"
      "      Height = 13\n"
      "      Caption = \"one\"\n"
      "      PopupMenu = Menu1\n"
      "    }\n"
      "  }\n"
      "  Frame2 : TFrame {\n"
      "    Left = 0\n"
      "    Top = 100\n"
      "    Width = 200\n"
      "    Height = 100\n"
      "    Menu1 : TPopupMenu {\n"
      "    }\n"
      "    Label1 : TLabel {\n"
      "      Left = 4\n"
      "      Top = 4\n"
      "      Width = 40\n"
      "      Height = 13\n"
      "      Caption = \"two\"\n"
      "      PopupMenu = Menu1\n"
      "    }\n"
      "  }\n"
      "}\n";
  TForm* f = NewForm();
  ReadComponentText(f, text, TLayoutBindings());
  auto* frame1 = dynamic_cast<TFrame*>(f->FindComponent("Frame1"));
  auto* frame2 = dynamic_cast<TFrame*>(f->FindComponent("Frame2"));
  ASSERT_NE(frame1, nullptr);
  ASSERT_NE(frame2, nullptr);
  // The form does not own the labels, the frames do. That is what allows both frames to hold a
  // Label1 and a Menu1, where two components of one name directly in a form are refused.
  EXPECT_EQ(f->FindComponent("Label1"), nullptr);
  auto* l1 = dynamic_cast<TLabel*>(frame1->FindComponent("Label1"));
  auto* l2 = dynamic_cast<TLabel*>(frame2->FindComponent("Label1"));
  ASSERT_NE(l1, nullptr);
  ASSERT_NE(l2, nullptr);
  EXPECT_EQ(l1->Parent(), frame1);
  EXPECT_EQ(l2->Caption(), "two");
  // references inside a frame find the frame's own components
  EXPECT_EQ(l1->PopupMenu(), frame1->FindComponent("Menu1"));
  EXPECT_EQ(l2->PopupMenu(), frame2->FindComponent("Menu1"));
  EXPECT_TRUE(frame1->ComponentState().Contains(csInline));
  // written back, each frame holds its own components again
  std::string out = WriteComponentText(f);
  // Frame2's heading divides the output: one Label1 must come before it and another after it. If
  // the labels were written at form level, the deeper indentation in the searched text would not
  // match.
  size_t second = out.find("  Frame2 : TFrame {\n");
  ASSERT_NE(second, std::string::npos) << out;
  EXPECT_NE(out.find("    Label1 : TLabel {\n"), std::string::npos);
  EXPECT_LT(out.find("    Label1 : TLabel {\n"), second);
  EXPECT_NE(out.find("    Label1 : TLabel {\n", second), std::string::npos);
  TForm* g = NewForm();
  ReadComponentText(g, out, TLayoutBindings());
  EXPECT_EQ(WriteComponentText(g), out);
}

}  // namespace
