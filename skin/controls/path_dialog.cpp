/*
 * Runs a modal folder choice. Execute builds the form from a layout text, fits it to the
 * component's fields, points the tree at the starting folder and takes the answer once the form
 * has closed. The form's handlers share one test, whether the tree's selected path is an existing
 * directory: it drives the enabled state of the buttons and is asked again before a choice counts.
 * The setup order matters: widening for the root buttons comes before anchoring, and the tree's
 * root is set before a folder in it is selected.
 */
#include "skin/controls/path_dialog.h"

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include "classlib/streaming.h"
#include "classlib/sysutils.h"
#include "skin/controls/button.h"
#include "skin/controls/controls_registry.h"
#include "skin/controls/label.h"
#include "skin/controls/scroll_box.h"
#include "skin/controls/shell_icons.h"
#include "skin/controls/shell_tree_view.h"
#include "skin/controls/speed_button.h"
#include "skin/core/bound_label.h"
#include "skin/core/suite_helpers.h"

namespace skin {

namespace {

// Not an owner: Execute sets it for as long as its form lives and then puts back the earlier
// value, so a nested Execute leaves the outer form current again.
TPathDialogForm* OpenPathForm = nullptr;

// The form as stored. Its skin provider (section "DIALOG", size grip, no application icon, no
// title buttons) is attached by the provider layer; the root buttons show no icons, as the system
// has none for these places.
const char* const kPathFormLayout = R"(PathDialogForm : TPathDialogForm {
  Width = 350
  Height = 420
  Caption = "Select directory"
  Constraints.MinHeight = 250
  Constraints.MinWidth = 275
  Position = poScreenCenter
  AutoScroll = False
  kShellTreeView1 : TkShellTreeView {
    Left = 8  Top = 20  Width = 321  Height = 319  Indent = 19  ShowRoot = False  TabOrder = 0
    OnChange = @kShellTreeView1Change
    BoundLabel.Active = True  BoundLabel.Caption = " "  BoundLabel.Indent = 4  BoundLabel.Layout = sclTopLeft
    ObjectTypes = [otFolders, otHidden]  Root = "rfDesktop"  UseShellImages = True  AutoRefresh = False  ShowExt = seSystem
  }
  kBitBtn1 : TkBitBtn { Left = 173  Top = 344  Width = 75  Height = 25  Caption = "OK"  Default = True  ModalResult = 1  TabOrder = 1  OnClick = @kBitBtn1Click }
  kBitBtn2 : TkBitBtn { Left = 250  Top = 344  Width = 75  Height = 25  Caption = "Cancel"  Cancel = True  ModalResult = 2  TabOrder = 2  OnClick = @kBitBtn2Click }
  kBitBtn3 : TkBitBtn { Left = 12  Top = 344  Width = 75  Height = 25  Caption = "Create"  Enabled = False  TabOrder = 3  OnClick = @kBitBtn3Click }
  kScrollBox1 : TkScrollBox { Left = 8  Top = 20  Width = 101  Height = 318  TabOrder = 4  Visible = False  SkinData.SkinSection = "BAR" }
  kLabel1 : TkLabel { Left = 8  Top = 3 }
}
)";

// The error_code form of is_directory answers false for a path that cannot be read instead of
// throwing. Links are followed, so a link to a folder counts as a folder.
bool PathFolderExists(const std::string& Path) {
  std::error_code ec;
  return !Path.empty() && std::filesystem::is_directory(Path, ec);
}

}  // namespace

TPathDialogForm* CurrentPathDialogForm() { return OpenPathForm; }

// ---- the form ----

TPathDialogForm::TPathDialogForm(TComponent* AOwner) : TForm(AOwner) {
  // The layout names its control classes as text, so they are registered before it is read.
  RegisterSkinControls();
  Scaled = false;
  // The bindings join names in the layout to members and handlers. A control or handler renamed in
  // the layout text has to be renamed here as well.
  TLayoutBindings b;
  b.Field("kShellTreeView1", kShellTreeView1).Field("kBitBtn1", kBitBtn1).Field("kBitBtn2", kBitBtn2);
  b.Field("kBitBtn3", kBitBtn3).Field("kScrollBox1", kScrollBox1).Field("kLabel1", kLabel1);
  b.On("kShellTreeView1Change", this, &TPathDialogForm::kShellTreeView1Change);
  b.On("kBitBtn1Click", this, &TPathDialogForm::kBitBtn1Click);
  b.On("kBitBtn2Click", this, &TPathDialogForm::kBitBtn2Click);
  b.On("kBitBtn3Click", this, &TPathDialogForm::kBitBtn3Click);
  ReadComponentText(this, kPathFormLayout, b);
  // Drops the name read from the layout, so that two of these forms under one owner do not carry
  // the same name.
  SetName(std::string());
}

// Replaces the texts from the layout. The constructor does not call it, so a form made without
// Execute shows the stored captions.
void TPathDialogForm::ApplyCaptions() {
  SetCaption("Выбрать директорию");
  kBitBtn1->SetCaption("OK");
  kBitBtn2->SetCaption("Отмена");
  kBitBtn3->SetCaption("Создать");
  kLabel1->SetCaption("Root :");
}

void TPathDialogForm::AddRootButtons() {
  kScrollBox1->SetColor(clAppWorkSpace);
  for (TkcRootFolder f : {TkcRootFolder::rfDesktop, TkcRootFolder::rfMyComputer, TkcRootFolder::rfPersonal,
                          TkcRootFolder::rfNetwork})
    AddRootButton(f);
}

void TPathDialogForm::AddRootButton(TkcRootFolder Folder) {
  // The form owns the button, while the scroll box is only its parent on screen.
  auto* b = new TkSpeedButton(this);
  b->SetHeight(70);
  b->SetLayout(TButtonLayout::blGlyphTop);
  b->SetFlat(true);
  b->SkinData()->SetSkinSection("TOOLBUTTON");
  b->SetCaption(VirtualFolderName(Folder));
  // the place's own picture above its name, from the large shell icons every view shares
  std::string name = RootFolderName(Folder);
  // Without a shell folder for the place the button keeps its caption and simply has no picture.
  // The folder object is needed only to look up the icon index and is freed at the end of the
  // block.
  if (std::unique_ptr<TkcShellFolder> place = MakeRootShellFolder(name, name)) {
    b->SetImages(ShellImages(true));
    b->SetImageIndex(ShellIconIndex(*place, false));
  }
  // RootButtonClick turns this number back into the root folder, which lets one handler serve the
  // whole column.
  b->Tag = int(Folder);
  // below the buttons already there, so that they keep the order they were added in
  b->SetTop(kScrollBox1->ControlCount() * 70);
  // The parent is set after Top, so the count used for Top leaves this button out: the four
  // buttons start at 0, 70, 140 and 210. Top alignment then stacks them in that order.
  b->SetParent(kScrollBox1);
  b->SetAlign(alTop);
  b->OnClick = [this](TObject* Sender) { RootButtonClick(Sender); };
}

// Call it once the form has its final starting width. Anchors hold the distances to the form's
// edges, so widening the form afterwards would stretch the tree and push OK and Cancel along. The
// tree adds right and bottom to the anchors it has and grows with the form; the buttons keep their
// size and follow their corner.
void TPathDialogForm::AnchorControls() {
  DisableAlign();
  kShellTreeView1->SetAnchors(kShellTreeView1->Anchors() + TAnchors{akRight, akBottom});
  kScrollBox1->SetAnchors(kScrollBox1->Anchors() + TAnchors{akBottom});
  kBitBtn1->SetAnchors(TAnchors{akRight, akBottom});
  kBitBtn2->SetAnchors(TAnchors{akRight, akBottom});
  kBitBtn3->SetAnchors(TAnchors{akLeft, akBottom});
  EnableAlign();
}

void TPathDialogForm::RootButtonClick(TObject* Sender) {
  auto* c = dynamic_cast<TControl*>(Sender);
  if (!c) return;
  kShellTreeView1->SetRoot(RootFolderName(TkcRootFolder(c->Tag)));
  // Asked for directly, so the buttons fit the new root even if the tree reports no change of
  // selection.
  UpdateButtons();
}

void TPathDialogForm::UpdateButtons() {
  const bool folder = PathFolderExists(kShellTreeView1->SelectedFolderPath());
  kBitBtn1->SetEnabled(folder);
  kBitBtn3->SetEnabled(folder);
}

void TPathDialogForm::kShellTreeView1Change(TObject*, TTreeNode*) { UpdateButtons(); }

// While a folder name is being edited, OK ends the edit and not the dialog. The button carries
// ModalResult 1, so mrNone has to be set to keep the form open. EndEdit(false) keeps the typed
// name.
void TPathDialogForm::kBitBtn1Click(TObject*) {
  if (kShellTreeView1->IsEditing()) {
    SetModalResult(mrNone);
    if (TTreeNode* n = kShellTreeView1->Selected()) n->EndEdit(false);
    kShellTreeView1->SetFocus();
    return;
  }
  // a folder removed while the dialog was open is no answer
  if (!PathFolderExists(kShellTreeView1->SelectedFolderPath())) {
    SetModalResult(mrNone);
    // Disables OK and Create, whose state was still that of the vanished folder.
    UpdateButtons();
    return;
  }
  SetModalResult(mrOk);
}

// The counterpart of the OK handler: during an edit the first Cancel throws the typed name away
// and leaves the form open, and a further one closes it.
void TPathDialogForm::kBitBtn2Click(TObject*) {
  if (kShellTreeView1->IsEditing()) {
    SetModalResult(mrNone);
    if (TTreeNode* n = kShellTreeView1->Selected()) n->EndEdit(true);
    return;
  }
  SetModalResult(mrCancel);
}

std::string TPathDialogForm::NextNewFolderName() const {
  const std::string selected = kShellTreeView1->SelectedFolderPath();
  if (selected.empty()) return std::string();
  // The root folder already ends in a slash, so adding one would give "//New folder1".
  const std::string base = selected == "/" ? selected : selected + "/";
  for (int k = 1; k < INT_MAX; ++k) {
    const std::string candidate = base + "New folder" + std::to_string(k);
    std::error_code ec;
    // symlink_status looks at the entry itself, so a link whose target is gone still counts as
    // taken. With "New folder1" present in /home/u the answer is /home/u/New folder2.
    if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ec))) return candidate;
  }
  return std::string();
}

void TPathDialogForm::kBitBtn3Click(TObject*) {
  const std::string name = NextNewFolderName();
  std::error_code ec;
  if (!name.empty()) std::filesystem::create_directory(name, ec);
  // The error code is not looked at; whether the folder exists now decides. This also catches the
  // empty name, since an empty path is never an existing folder.
  if (!PathFolderExists(name)) {
    ShowErrorMessage("Directory " + name + " can`t be created!");
    return;
  }
  TTreeNode* parent = kShellTreeView1->Selected();
  // The tree has to read the parent again before the new folder can be found among its children.
  // The match is by full path, not by the text shown.
  kShellTreeView1->RefreshNode(parent);
  for (TTreeNode* n = parent ? parent->GetFirstChild() : nullptr; n; n = n->GetNextSibling()) {
    TkcShellFolder* f = TkcCustomShellTreeView::FolderOf(n);
    if (!f || f->FullPath() != name) continue;
    kShellTreeView1->SetSelected(n);
    if (kShellTreeView1->CanFocus()) kShellTreeView1->SetFocus();
    n->Expand(false);
    // Opens the new name for editing at once, which is the state the OK and Cancel handlers test
    // for first.
    n->EditText();
    break;
  }
  UpdateButtons();
}

// ---- the component ----

TkPathDialog::TkPathDialog(TComponent* AOwner) : TComponent(AOwner) {}

bool TkPathDialog::Execute() {
  std::string s = Path;
  // A path of "." or one that is no folder counts as no starting folder: the process keeps its
  // current folder and the tree starts at its first node.
  if (s == "." || !PathFolderExists(s)) s.clear();
  // The result is dropped on purpose: if the change fails, the dialog still opens.
  if (!NoChangeDir && !s.empty()) (void)chdir(s.c_str());

  auto form = std::make_unique<TPathDialogForm>(Application);
  // Declared after the form and so destroyed before it: on every return OpenPathForm is put back
  // before the form it named is freed.
  struct TkOpenPathFormScope {
    TPathDialogForm* Saved;
    explicit TkOpenPathFormScope(TPathDialogForm* F) : Saved(OpenPathForm) { OpenPathForm = F; }
    ~TkOpenPathFormScope() { OpenPathForm = Saved; }
  } scope(form.get());
  form->ApplyCaptions();
  form->kBitBtn3->SetVisible(DialogOptions.Contains(TSelectDirOpt::sdAllowCreate));
  form->kScrollBox1->SetVisible(ShowRootBtns);
  form->kLabel1->SetVisible(ShowRootBtns);
  if (ShowRootBtns) {
    // Makes room for the button column. With the stored width of 101 the shift is 105: the tree
    // moves from 8 to 113 and OK from 173 to 278, and the form grows by the same 105 plus one
    // frame width. Create stays at the left edge.
    const int f = GetSystemMetrics(SM_CXFRAME), w = form->kScrollBox1->Width();
    for (TControl* c : {static_cast<TControl*>(form->kShellTreeView1), static_cast<TControl*>(form->kBitBtn1),
                        static_cast<TControl*>(form->kBitBtn2)})
      c->SetLeft(c->Left() + w + 4);
    form->SetWidth(form->Width() + w + 4 + f);
    form->AddRootButtons();
  }
  form->AnchorControls();

  TkShellTreeView* tree = form->kShellTreeView1;
  tree->BoundLabel()->SetCaption(Caption);
  tree->HandleNeeded();
  // The root comes first, because GoToPath and the first node both depend on what the tree shows
  // below it.
  tree->SetRoot(Root);
  if (!s.empty()) tree->GoToPath(s);
  else if (tree->Items()->Count() > 0) tree->SetSelected(tree->Items()->GetFirstNode());
  // OK answers only for a folder that exists: it starts in the state of the first selection
  form->UpdateButtons();
  if (form->ShowModal() != mrOk) return false;
  // Read while the form still exists, as the tree belongs to it. The folder is tested once more,
  // since it may have gone between the click and this point.
  const std::string chosen = tree->SelectedFolderPath();
  if (!PathFolderExists(chosen)) return false;
  Path = chosen;
  return true;
}

void RegisterPathDialog() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterEnum<TSelectDirOpt>("TSelectDirOpt", {"sdAllowCreate", "sdPerformCreate", "sdPrompt"});
    // The defaults repeat the initialisers in the class and have to change together with them.
    DefineClass<TkPathDialog, TComponent>("TkPathDialog")
        .Field("Path", &TkPathDialog::Path)
        .Default(std::string())
        .Field("Root", &TkPathDialog::Root)
        .Default(std::string("rfDesktop"))
        .Field("Caption", &TkPathDialog::Caption)
        .Default(std::string())
        .Field("NoChangeDir", &TkPathDialog::NoChangeDir)
        .Default(false)
        .Field("ShowRootBtns", &TkPathDialog::ShowRootBtns)
        .Default(false)
        .Field("DialogOptions", &TkPathDialog::DialogOptions)
        .Default(TSelectDirOpts{TSelectDirOpt::sdAllowCreate, TSelectDirOpt::sdPerformCreate, TSelectDirOpt::sdPrompt});
    DefineClass<TPathDialogForm, TForm>("TPathDialogForm").NoFactory();
  });
}

}  // namespace skin
