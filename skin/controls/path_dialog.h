#pragma once
// The folder picker: TkPathDialog shows a TPathDialogForm (a shell folder tree, optional buttons
// that re-root the tree at a few special folders, OK, Cancel and Create) and hands back the folder
// the user chose.
#include <string>

#include "classlib/comctrls.h"
#include "classlib/forms.h"
#include "classlib/sets.h"
#include "skin/controls/shell_folder.h"

namespace skin {

class TkShellTreeView;
class TkBitBtn;
class TkScrollBox;
class TkLabel;

enum class TSelectDirOpt { sdAllowCreate, sdPerformCreate, sdPrompt };
using TSelectDirOpts = TSet<TSelectDirOpt>;

class TkPathDialog : public TComponent {
public:
  explicit TkPathDialog(TComponent* AOwner);
  // True when the user chose an existing folder with OK; Path then names it. Cancel, or a choice
  // that is no existing folder (any more), answers False and leaves Path alone.
  bool Execute();

  std::string Path;             // in: the folder shown first; out: the folder chosen
  TkcRoot Root = "rfDesktop";   // the tree's root: a root name or a path
  std::string Caption;          // the text above the tree
  bool NoChangeDir = false;     // without it the process's current folder becomes Path first
  bool ShowRootBtns = false;    // the column of root buttons left of the tree
  TSelectDirOpts DialogOptions{TSelectDirOpt::sdAllowCreate, TSelectDirOpt::sdPerformCreate, TSelectDirOpt::sdPrompt};
};

class TPathDialogForm : public TForm {
public:
  explicit TPathDialogForm(TComponent* AOwner);

  TkShellTreeView* kShellTreeView1 = nullptr;
  TkBitBtn *kBitBtn1 = nullptr, *kBitBtn2 = nullptr, *kBitBtn3 = nullptr;
  TkScrollBox* kScrollBox1 = nullptr;
  TkLabel* kLabel1 = nullptr;

  void ApplyCaptions();
  void AddRootButtons();
  void AddRootButton(TkcRootFolder Folder);
  void AnchorControls();
  void RootButtonClick(TObject* Sender);
  // "New folder" + K in the selected folder, for the first K that is not taken; empty when there is
  // no selected folder or every K is taken.
  std::string NextNewFolderName() const;
  // OK and Create are enabled while the selection is an existing folder.
  void UpdateButtons();

  void kShellTreeView1Change(TObject* Sender, TTreeNode* Node);
  void kBitBtn1Click(TObject* Sender);
  void kBitBtn2Click(TObject* Sender);
  void kBitBtn3Click(TObject* Sender);
};

// The form TkPathDialog.Execute has open; nil while none is.
TPathDialogForm* CurrentPathDialogForm();

void RegisterPathDialog();

}  // namespace skin
