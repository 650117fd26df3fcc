// Scripts reach a tool bar's buttons and bind their clicks.
#include "classlib/toolbar.h"
#include "classlib_visual/visual_fixture.h"
#include "script/forms/forms_bindings.h"
#include "script/script_host.h"

namespace {

// Checks that a script can restyle, reorder and bind the buttons of a tool bar through the bar
// alone. The program changes the buttons by index and shows the form; a real mouse click
// afterwards has to run the script procedure.
class ScriptToolBarTest : public VisualTest {};

TEST_F(ScriptToolBarTest, ButtonsAreReachedThroughTheBarAndClickIntoTheScript) {
  ScRegisterFormsBindings();
  TForm* Form = NewForm();
  Form->SetName("Form1");
  auto* Bar = new TToolBar(Form);
  Bar->SetName("ToolBar1");
  Bar->SetParent(Form);
  for (const char* Name : {"Open", "Gap", "View"}) {
    auto* B = new TToolButton(Form);
    B->SetName(Name);
    B->SetParent(Bar);
  }
  auto Host = std::make_unique<TScriptHost>();
  Host->S.AddForm(Form);
  // The bar is registered but its buttons are not, so the script can reach them just through
  // Buttons.
  Host->S.AddObject("ToolBar1", Variant(static_cast<TObject*>(Bar)));
  std::string Out = Host->Run("PasScript",
                              "procedure Clicked(Sender: TObject);\n"
                              "begin if TToolButton(Sender).Down then Print('click ' + TControl(Sender).Name + ' down'); end;\n"
                              "begin\n"
                              " Print(ToolBar1.ButtonCount);\n"
                              " ToolBar1.Buttons(1).Style := tbsSeparator;\n"
                              " ToolBar1.Buttons(2).Style := tbsCheck;\n"
                              " ToolBar1.Buttons(2).OnClick := 'Clicked';\n"
                              " ToolBar1.Buttons(2).Index := 0;\n"
                              " Print(ToolBar1.Buttons(0).Name); Print(ToolBar1.Buttons(2).Index);\n"
                              " Form1.Show;\n"
                              "end.");
  // Moving View from index 2 to 0 turns the order Open, Gap, View into View, Open, Gap.
  EXPECT_EQ(Out, "3\nView\n2\n");
  Pump();
  TToolButton* View = Bar->Buttons(0);
  // The point is relative to the bar, so the button's own offset is added. A check button toggles
  // before its click event, which is why the handler finds Down true.
  Click(At(Bar, View->Left() + 5, View->Top() + 5));
  Pump();
  EXPECT_EQ(Host->Out, "3\nView\n2\nclick View down\n");
  EXPECT_EQ(Bar->Buttons(2)->Name(), "Gap");
  EXPECT_EQ(Bar->Buttons(2)->Style(), tbsSeparator);
  // The handler belongs to the script program, so the event is emptied before the host goes.
  View->OnClick = nullptr;
  Host.reset();
}

}  // namespace
