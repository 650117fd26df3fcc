// Scripts reach the extended combo box: its items are made and read through ItemsEx.
#include "classlib/comboex.h"
#include "classlib_visual/visual_fixture.h"
#include "script/forms/forms_bindings.h"
#include "script/script_host.h"

namespace {

// Checks that a script can build and read the item collection of an extended combo box. The test
// puts a combo on a form, registers both with a script host and runs one program. The printed
// lines show what the script read back, and the C++ getters show what its assignments left in the
// control.
class ScriptComboExTest : public VisualTest {};

TEST_F(ScriptComboExTest, ItemsExAndStyleAreScriptable) {
  ScRegisterFormsBindings();
  TForm* Form = NewForm();
  Form->SetName("Form1");
  auto* Combo = new TComboBoxEx(Form);
  Combo->SetName("ComboBoxEx1");
  Combo->SetParent(Form);
  auto Host = std::make_unique<TScriptHost>();
  Host->S.AddForm(Form);
  Host->S.AddObject("ComboBoxEx1", Variant(static_cast<TObject*>(Combo)));
  std::string Out = Host->Run("PasScript",
                              "begin\n"
                              " ComboBoxEx1.Style := csExDropDownList;\n"
                              " ComboBoxEx1.ItemsEx.AddItem('Компьютер', 1, 1, -1, 0);\n"
                              " ComboBoxEx1.ItemsEx.AddItem('Диск C:', 2, 3, -1, 1);\n"
                              " ComboBoxEx1.ItemsEx.Insert(0).Caption := 'Рабочий стол';\n"
                              " ComboBoxEx1.ItemIndex := 2;\n"
                              " Print(ComboBoxEx1.ItemsEx.Count); Print(ComboBoxEx1.ItemsEx.Items[ComboBoxEx1.ItemIndex].Caption);\n"
                              " Print(ComboBoxEx1.ItemsEx.Items[2].SelectedImageIndex);\n"
                              " ComboBoxEx1.ItemsEx.Delete(0); Print(ComboBoxEx1.ItemIndex);\n"
                              "end.");
  // The insert at 0 moves the two added items to 1 and 2, so index 2 is the disk with selected
  // image 3. Deleting item 0 shifts the selection along with its item, from 2 to 1.
  EXPECT_EQ(Out, "3\nДиск C:\n3\n1\n");
  EXPECT_EQ(Combo->Style(), TComboBoxExStyle::csExDropDownList);
  EXPECT_EQ(Combo->ItemsEx()->Items(1)->Indent(), 1);
  Host.reset();
}

}  // namespace
