// Scripts that reach a form, set properties of its controls, bind their events and get them
// fired by the window system; dialogs answered by queued keys.
#include <unistd.h>

#include "classlib/dialogs.h"
#include "classlib/stdctrls.h"
#include "classlib_visual/visual_fixture.h"
#include "script/forms/forms_bindings.h"
#include "script/script_host.h"
#include "tests/test_watchdog.h"

namespace {

// Runs script programs against live class library controls and checks both what they print and
// what they leave in the C++ objects. SetUp registers the bindings, builds a form with five
// controls and calls NewHost, which makes a script that knows them by name. Run executes a program
// and returns its output, while handlers fired afterwards add their lines to Host->Out. Events are
// raised by injected input, by the control itself or by calling the event member directly. The
// dialog tests need no form: they queue the answering keys before the script opens its dialog.
class ScriptFormsTest : public VisualTest {
 protected:
  void SetUp() override {
    VisualTest::SetUp();
    ScRegisterFormsBindings();
    Form = NewForm();
    Form->SetName("Form1");
    Button = Add<TButton>("Button1", 10, 10, 80, 25);
    Edit = Add<TEdit>("Edit1", 10, 50, 120, 22);
    Panel = Add<TPanel>("Panel1", 150, 10, 100, 60);
    Combo = Add<TComboBox>("ComboBox1", 10, 90, 120, 22);
    List = Add<TListBox>("ListBox1", 150, 90, 120, 80);
    Combo->Items()->SetText("a\nb\nc");
    List->Items()->SetText("x\ny\nz");
    NewHost();
  }
  // A fresh script that knows the form and, by name, every component the form owns.
  void NewHost() {
    // The assignment destroys the previous host after the new one is built, and the old program's
    // event adapters go with it. Handlers still stored in the controls are then without a program.
    Host = std::make_unique<TScriptHost>();
    Host->S.AddForm(Form);
    // The loop sees just the components the form owns at this moment, so a test that creates
    // another one has to name it and call NewHost again.
    for (int I = 0; I < Form->ComponentCount(); ++I)
      Host->S.AddObject(Form->Components(I)->Name(), Variant(static_cast<TObject*>(Form->Components(I))));
  }
  void TearDown() override {
    // The script program owns the adapters: the events are emptied before it goes.
    for (TComponent* C : {static_cast<TComponent*>(Form), static_cast<TComponent*>(Button), static_cast<TComponent*>(Edit)})
      if (auto* Ctl = dynamic_cast<TControl*>(C)) Ctl->OnClick = nullptr;
    Form->OnCloseQuery = nullptr;
    Form->OnClose = nullptr;
    Form->OnShow = nullptr;
    Form->OnCanResize = nullptr;
    Edit->OnKeyPress = nullptr;
    Edit->OnKeyDown = nullptr;
    Edit->OnChange = nullptr;
    Panel->OnResize = nullptr;
    Panel->OnMouseDown = nullptr;
    Panel->OnMouseMove = nullptr;
    // The host holds plain pointers to the form's components, so it goes while they still exist,
    // ahead of the base fixture's teardown.
    Host.reset();
    VisualTest::TearDown();
  }
  template <class T>
  T* Add(const char* Name, int X, int Y, int W, int H) {
    // The form is owner as well as parent: ownership lists the control in Components, where
    // NewHost finds it, and the parent places it inside the form.
    auto* C = new T(Form);
    C->SetName(Name);
    C->SetParent(Form);
    C->SetBounds(X, Y, W, H);
    return C;
  }
  std::string Run(const std::string& Text) {
    // Handlers add to Out between runs. Emptying it here lets a test compare just what this
    // program and the events after it print.
    Host->Out.clear();
    std::string R = Host->Run("PasScript", Text);
    return R;
  }
  static void Keys(const std::vector<UINT>& Ks) {
    for (UINT K : Ks) {
      InjectKey(K, true);
      InjectKey(K, false);
    }
  }

  TForm* Form = nullptr;
  TButton* Button = nullptr;
  TEdit* Edit = nullptr;
  TPanel* Panel = nullptr;
  TComboBox* Combo = nullptr;
  TListBox* List = nullptr;
  std::unique_ptr<TScriptHost> Host;
};

TEST_F(ScriptFormsTest, ConstantsAndEnumerationsHaveTheirValues) {
  // Members of enumerations print as ordinals, but members of sets print as bit masks so that
  // scripts can add them up. alClient is ordinal 5, while ssDouble is bit 6 and prints as 64, and
  // akBottom is bit 3 and prints as 8.
  EXPECT_EQ(Run("begin Print(crSize); Print(crSizeAll); Print(crHandPoint); Print(VK_F1); Print(VK_F12);"
                " Print(VK_NUMPAD0); Print(VK_DIVIDE); Print(VK_SCROLL); Print(VK_APPS); Print(mrYesToAll);"
                " Print(bsSizeToolWin); Print(taCenter); Print(ssShift); Print(ssCtrl); Print(ssDouble);"
                " Print(alClient); Print(caMinimize); Print(akBottom); Print(mtConfirmation); Print(mbNo); end."),
            "-22\n-22\n-21\n112\n123\n96\n111\n145\n93\n10\n5\n2\n1\n4\n64\n5\n3\n8\n3\n2\n");
}

TEST_F(ScriptFormsTest, ClickAndKeysFromTheWindowSystemRunScriptProcedures) {
  ASSERT_EQ(Run("procedure Clicked(Sender: TObject);\n"
                "begin Print('click ' + TControl(Sender).Name); Edit1.Text := 'clicked'; end;\n"
                "procedure Typed(Sender: TObject; var Key: Char);\n"
                "begin if Key = 'a' then Key := 'A'; if Key = 'q' then Key := ''; end;\n"
                "begin Form1.Show; Button1.OnClick := 'Clicked'; Edit1.OnKeyPress := 'Typed'; end."),
            "");
  Pump();
  Click(At(Button, 5, 5));
  Pump();
  EXPECT_EQ(Host->Out, "click Button1\n");
  EXPECT_EQ(Edit->Text(), "clicked");
  Edit->SetText("");
  Edit->SetFocus();
  Pump();
  // 'a' becomes 'A'; an emptied key is swallowed like #0; 'b' passes unchanged.
  for (UINT K : {'A', 'Q', 'B'}) {
    // The third argument is the text the key produces. The virtual key code is the same for both
    // cases of a letter, so the lower case has to be passed for Typed to meet its 'a' and 'q'.
    InjectKey(K, true, K == 'A' ? "a" : K == 'Q' ? "q" : "b");
    InjectKey(K, false);
  }
  Pump();
  EXPECT_EQ(Edit->Text(), "Ab");
}

TEST_F(ScriptFormsTest, VarArgumentsAreWrittenBackAndShortProceduresGetTheLeadingArguments) {
  ASSERT_EQ(Run("procedure Down(Sender: TObject; var Key: Integer; Shift: Integer);\n"
                "begin Print('down ' + IntToStr(Key) + ' ' + IntToStr(Shift)); Key := 0; end;\n"
                "procedure Mouse(Sender: TObject; Button: Integer; Shift: Integer; X, Y: Integer);\n"
                "begin Print('mouse ' + IntToStr(Button) + ' ' + IntToStr(Shift) + ' ' + IntToStr(X) + ',' + IntToStr(Y)); end;\n"
                "procedure Moved(Sender: TObject; Shift: Integer);\n"
                "begin Print('move ' + IntToStr(Shift)); end;\n"
                "procedure Closing(Sender: TObject; var Action: Integer);\n"
                "begin Action := caNone; end;\n"
                "procedure Sizing(Sender: TObject; var W, H: Integer; var Resize: Boolean);\n"
                "begin W := W * 2; H := 7; end;\n"
                "procedure OnlySender(Sender: TObject);\n"
                "begin Print('only ' + TControl(Sender).Name); end;\n"
                "begin Edit1.OnKeyDown := 'Down'; Panel1.OnMouseDown := 'Mouse'; Panel1.OnMouseMove := 'Moved';\n"
                " Form1.OnClose := 'Closing'; Form1.OnCanResize := 'Sizing'; Form1.OnCloseQuery := 'OnlySender'; end."),
            "");
  WORD Key = VK_RETURN;
  // The event is called directly, which gives exact arguments without a window message. The script
  // sees VK_RETURN as 13 and the shift set as its bits, 1 for ssShift plus 4 for ssCtrl, hence
  // "down 13 5". Its Key := 0 has to come back into the WORD.
  Edit->OnKeyDown(Edit, Key, TShiftState{ssShift, ssCtrl});
  EXPECT_EQ(Key, 0);
  Panel->OnMouseDown(Panel, TMouseButton::mbRight, TShiftState{ssAlt}, 3, 4);
  // Moved declares two of the event's four parameters, so X and Y are dropped. ssLeft is bit 3 and
  // arrives as 8.
  Panel->OnMouseMove(Panel, TShiftState{ssLeft}, 1, 2);
  TCloseAction Action = TCloseAction::caHide;
  Form->OnClose(Form, Action);
  EXPECT_EQ(Action, TCloseAction::caNone);
  int W = 30, H = 40;
  bool Resize = true;
  // Sizing doubles 30 to 60 and replaces 40 with 7. It does not touch Resize, which therefore
  // comes back true.
  Form->OnCanResize(Form, W, H, Resize);
  EXPECT_EQ(W, 60);
  EXPECT_EQ(H, 7);
  EXPECT_TRUE(Resize);
  // A procedure without the var parameter leaves the host's argument as it was.
  bool CanClose = true;
  Form->OnCloseQuery(Form, CanClose);
  EXPECT_TRUE(CanClose);
  EXPECT_EQ(Host->Out, "down 13 5\nmouse 1 2 3,4\nmove 8\nonly Form1\n");
}

TEST_F(ScriptFormsTest, CloseQueryKeepsTheFormOpenAndModalResultEndsShowModal) {
  // Close asks Query first. With Allow False the form stays visible and the script prints True;
  // with Allow True the second Close hides it and prints False.
  ASSERT_EQ(Run("var Allow: Boolean;\n"
                "procedure Query(Sender: TObject; var CanClose: Boolean);\n"
                "begin CanClose := Allow; end;\n"
                "begin Form1.OnCloseQuery := 'Query'; Form1.Show; Allow := False; Form1.Close; Print(Form1.Visible);\n"
                " Allow := True; Form1.Close; Print(Form1.Visible); end."),
            "True\nFalse\n");
  // The program that bound OnCloseQuery is gone: its handler left in the form does nothing.
  Form->Show();
  NewHost();
  Form->Close();
  EXPECT_FALSE(Form->Visible());
  // ShowModal would wait for an answer, so OnShow sets the modal result as soon as the form
  // appears. The loop then ends without any input and returns mrRetry, which is 4.
  ASSERT_EQ(Run("procedure Shown(Sender: TObject);\n"
                "begin TForm(Sender).ModalResult := mrRetry; end;\n"
                "begin Form1.OnCloseQuery := '0'; Form1.OnShow := 'Shown'; Print(Form1.ShowModal); end."),
            "4\n");
}

// A host that compiles its program again clears what it registered, the program's procedures
// included; a control still bound to one of them then does nothing until the new program binds
// it again.
TEST_F(ScriptFormsTest, ClearingAnOwnersItemsUnbindsTheEventsOfItsProcedures) {
  const std::string Program =
      "procedure Clicked(Sender: TObject);\nbegin Print('click ' + TControl(Sender).Name); end;\n"
      "begin Button1.OnClick := 'Clicked'; end.";
  // A nonzero tag, to tell the program's registrations from those made while RegistrationOwner is
  // 0.
  constexpr uintptr_t Owner = 5;
  for (int Round = 1; Round <= 2; ++Round) {
    SCOPED_TRACE("round " + std::to_string(Round));
    // In round one there is nothing under this owner yet. In round two it removes the first
    // program's procedure, so that Clicked can be declared again in the same script.
    Host->S.ClearItems(Owner);
    // What is registered while this is set belongs to Owner, so it has to be in place before Run
    // compiles the program and is put back to 0 afterwards.
    Host->S.RegistrationOwner = Owner;
    ASSERT_EQ(Run(Program), "");
    Host->S.RegistrationOwner = 0;
    ASSERT_TRUE(bool(Button->OnClick));
    // One line per round proves that the button calls the newly compiled procedure, and calls it
    // once.
    Button->OnClick(Button);
    EXPECT_EQ(Host->Out, "click Button1\n");
  }
  Host->S.ClearItems(Owner);
  // Out still holds the click of round two, which would hide whether the next call printed
  // anything.
  Host->Out.clear();
  Button->OnClick(Button);
  EXPECT_EQ(Host->Out, "");
}

TEST_F(ScriptFormsTest, HandlerThatRefiresItsEventIsNotReentered) {
  // The panel starts 100 wide, so setting 120 fires OnResize. The handler makes n 1 and sets the
  // width to 110, a change that would fire the event again. Since every pass would pick a new
  // width, the nested call has to be dropped or the recursion would not end. The output 1 and 110
  // shows that one pass ran and that its resize still took effect.
  ASSERT_EQ(Run("var n: Integer;\n"
                "procedure Resized(Sender: TObject);\n"
                "begin n := n + 1; Panel1.SetBounds(150, 10, 100 + n * 10, 60); end;\n"
                "begin Panel1.OnResize := 'Resized'; Panel1.SetBounds(150, 10, 120, 60); Print(n);"
                " Print(Panel1.Width); end."),
            "1\n110\n");
}

TEST_F(ScriptFormsTest, ControlMembersReachTheClassLibrary) {
  // The script selects rows 0 and 2 together and expects SelCount 2, which a single selection list
  // could not hold.
  List->SetMultiSelect(true);
  EXPECT_EQ(Run("begin\n"
                " Edit1.SetBounds(5, 6, 70, 20); Print(IntToStr(Edit1.Left) + ' ' + IntToStr(Edit1.Width));\n"
                " Print(Edit1.Parent = Form1); Edit1.Parent := Panel1; Print(Edit1.Parent = Panel1);\n"
                " Edit1.Hide; Print(Edit1.Visible); Edit1.Show; Print(Edit1.Visible);\n"
                " ComboBox1.ItemIndex := 2; Print(ComboBox1.ItemIndex);\n"
                " ListBox1.Selected[0] := True; ListBox1.Selected[2] := True; Print(ListBox1.SelCount);\n"
                " Print(ListBox1.Selected[1]); Print(ListBox1.Selected[2]);\n"
                " Form1.ModalResult := mrAbort; Print(Form1.ModalResult); Print(Form1.Canvas <> nil);\n"
                " Application.ProcessMessages; Print(Application.ExeName);\n"
                "end."),
            "5 70\nTrue\nTrue\nFalse\nTrue\n2\n2\nFalse\nTrue\n3\nTrue\n" + [] {
              // readlink does not terminate the buffer, so the string is built from the returned
              // length. A failed call gives -1, which is turned into an empty string.
              char B[4096];
              ssize_t N = readlink("/proc/self/exe", B, sizeof B);
              return std::string(B, size_t(N > 0 ? N : 0));
            }() + "\n");
  EXPECT_EQ(Edit->Parent(), Panel);
  EXPECT_EQ(Combo->ItemIndex(), 2);
  EXPECT_TRUE(List->Selected(2));
}

// Set properties of the class library take the script's set constants, their sums and set
// constructors in either language, read back as the same bits, and refuse another set's constants.
TEST_F(ScriptFormsTest, SetPropertiesAssignFromScripts) {
  using enum TBorderIcon;
  using enum TPrintDialogOption;
  auto* Print = new TPrintDialog(Form);
  Print->SetName("PrintDialog1");
  // Out is the script's view of the four properties as bits, and the last four fields are the same
  // values as C++ sets. For example fsBold is 1 and fsUnderline is 4, which gives 5. The range
  // from akTop to akBottom covers the bits 2, 4 and 8, which gives 14, so a range runs over set
  // members and not over whole numbers.
  struct Case {
    const char* Lang;
    const char* Script;
    const char* Out;
    TFontStyles Style;
    TBorderIcons Icons;
    TAnchors Anchors;
    TPrintDialogOptions Options;
  } Cases[] = {
      {"PasScript",
       "begin Edit1.Font.Style := [fsBold, fsUnderline]; Print(Edit1.Font.Style);\n"
       " Form1.BorderIcons := biSystemMenu + biMaximize; Print(Form1.BorderIcons);\n"
       " Panel1.Anchors := [(akTop)..akBottom]; Print(Panel1.Anchors);\n"
       " PrintDialog1.Options := poPageNums + poSelection; Print(PrintDialog1.Options); end.",
       "5\n5\n14\n6\n",
       {fsBold, fsUnderline},
       {biSystemMenu, biMaximize},
       {akTop, akRight, akBottom},
       {poPageNums, poSelection}},
      {"CppScript",
       "{ Edit1.Font.Style = fsItalic + fsStrikeout; Print(Edit1.Font.Style);\n"
       " Form1.BorderIcons = [biMinimize]; Print(Form1.BorderIcons);\n"
       " Panel1.Anchors = akLeft; Print(Panel1.Anchors);\n"
       " PrintDialog1.Options = [poPrintToFile, poWarning]; Print(PrintDialog1.Options); }",
       "10\n2\n1\n9\n",
       {fsItalic, fsStrikeOut},
       {biMinimize},
       {akLeft},
       {poPrintToFile, poWarning}},
  };
  for (const Case& C : Cases) {
    // The fixture's host was made before PrintDialog1 existed, so a new one is needed for scripts
    // to find it. It also keeps the two languages from sharing a script.
    NewHost();
    // Calls the host directly because the fixture's Run is fixed to PasScript.
    EXPECT_EQ(Host->Run(C.Lang, C.Script), C.Out) << C.Lang;
    EXPECT_EQ(Edit->Font()->Style(), C.Style) << C.Lang;
    EXPECT_EQ(Form->BorderIcons(), C.Icons) << C.Lang;
    EXPECT_EQ(Panel->Anchors(), C.Anchors) << C.Lang;
    EXPECT_EQ(Print->Options, C.Options) << C.Lang;
  }
  NewHost();
  // biMinimize has the value 2, which is also the bit of fsItalic, so a check of the value alone
  // would accept it. The refusal rests on the set's type name, and it is reported at column 7,
  // where Edit1 starts after "begin ".
  EXPECT_EQ(Run("begin Edit1.Font.Style := biMinimize; end."), "error 1:7: Incompatible types: 'TFontStyles', 'TBorderIcons'");
}

TEST_F(ScriptFormsTest, MenuItemsAndTimersBindTheirEvents) {
  auto* Item = new TMenuItem(Form);
  Item->SetName("Item1");
  auto* Timer = new TTimer(Form);
  Timer->SetName("Timer1");
  // The menu item and the timer were created after SetUp, so the script learns their names from a
  // new host.
  NewHost();
  ASSERT_EQ(Run("procedure Picked(Sender: TObject); begin Print('picked ' + TComponent(Sender).Name); end;\n"
                "begin Item1.OnClick := 'Picked'; Timer1.OnTimer := 'Picked'; end."),
            "");
  Item->Click();
  // OnTimer() returns the stored handler, which is called at once instead of waiting for an
  // interval to pass.
  Timer->OnTimer()(Timer);
  EXPECT_EQ(Host->Out, "picked Item1\npicked Timer1\n");
  // TearDown clears the events of the fixture's own controls. These two objects are local to the
  // test, so it has to empty their events before the host goes.
  Item->OnClick = nullptr;
  Timer->SetOnTimer(nullptr);
}

// Dialogs need no form of the script's own.
class ScriptDialogsTest : public VisualTest {};

TEST_F(ScriptDialogsTest, DialogsAnswerTheScript) {
  ScRegisterFormsBindings();
  // Keys are the answers queued before the script starts, and Out is what it prints afterwards.
  // MessageDlg returns modal results: 6 for Yes, 7 for No and 2 for Cancel. A cancelled InputQuery
  // returns False and leaves the variable at 'old', and a cancelled InputBox returns its default.
  struct Case {
    std::vector<UINT> Keys;
    const char* Script;
    const char* Out;
  } Cases[] = {
      {{VK_RETURN}, "begin Print(MessageDlg('Save?', mtConfirmation, mbYes + mbNo, 0)); end.", "6\n"},
      // A message box that takes its Enter: left in the queue, the key would answer the next row.
      {{VK_RETURN}, "begin ShowMessage('Готово'); Print('after'); end.", "after\n"},
      {{'X', VK_RETURN}, "var s: string; begin s := 'old'; Print(InputQuery('T', 'P', s)); Print(s); end.", "True\nx\n"},
      // Yes and No only: Escape answers No, so the set carried exactly those buttons.
      {{VK_ESCAPE}, "begin Print(MessageDlg('Save?', mtConfirmation, mbYes + mbNo, 0)); end.", "7\n"},
      {{VK_ESCAPE}, "begin Print(MessageDlg('Save?', mtWarning, mbYes + mbNo + mbCancel, 0)); end.", "2\n"},
      {{VK_ESCAPE}, "var s: string; begin s := 'old'; Print(InputQuery('T', 'P', s)); Print(s); end.", "False\nold\n"},
      {{VK_ESCAPE}, "begin Print(InputBox('T', 'P', 'default')); end.", "default\n"},
      {{VK_ESCAPE},
       "var d: TOpenDialog; begin d := TOpenDialog.Create(nil); d.FileName := 'a.vpr'; d.Title := 'Open';"
       " Print(d.Execute); Print(d.FileName); d.Free; end.",
       "False\na.vpr\n"},
      {{VK_RETURN},
       "var d: TPrintDialog; begin d := TPrintDialog.Create(nil); d.Options := poPageNums + poSelection;"
       " d.MinPage := 1; d.MaxPage := 9; d.Copies := 2; Print(d.Execute); Print(d.Copies); d.Free; end.",
       "True\n2\n"},
      {{VK_RETURN},
       "var d: TFontDialog; begin d := TFontDialog.Create(nil); d.MaxFontSize := 20;"
       " Print(d.Execute); Print(d.MaxFontSize); d.Free; end.",
       "True\n20\n"},
      {{VK_ESCAPE},
       "var d: TPrinterSetupDialog; begin d := TPrinterSetupDialog.Create(nil); Print(d.Execute); d.Free; end.",
       "False\n"},
      // from the printer to the range buttons, down to the selection the script's options offer
      {{VK_TAB, VK_DOWN, VK_RETURN},
       "var d: TPrintDialog; begin d := TPrintDialog.Create(nil); d.Options := poSelection;"
       " Print(d.Execute); Print(d.PrintRange = prSelection); d.Free; end.",
       "True\nTrue\n"},
  };
  // The script blocks inside its dialog until it is answered, so the keys have to be in the queue
  // first. Each row needs exactly the keys its dialog consumes: one left over would go to the next
  // row's dialog.
  for (const Case& C : Cases) {
    for (UINT K : C.Keys) {
      // Just the letter carries text, as it has to be typed into the input field. Enter, Escape,
      // Tab and Down act through their key codes.
      InjectKey(K, true, K == 'X' ? "x" : "");
      InjectKey(K, false);
    }
    TScriptHost Host;  // a program of its own: compiling into a used script keeps what ran before
    // Run returns after the dialog closes, so a dialog that its keys do not answer would hold the
    // test here.
    EXPECT_EQ(orvalin_test::Watched([&] { return Host.Run("PasScript", C.Script); }), C.Out) << C.Script;
  }
  TScriptHost Host;
  // No key is queued, because the type is refused before a dialog opens. The refusal reaches the
  // script as an exception that its own try block catches and prints.
  EXPECT_EQ(Host.Run("PasScript", "begin try MessageDlg('x', 9, mbOK, 0); except Print(ExceptionMessage); end; end."),
            "Invalid dialog type 9\n");
}

}  // namespace
