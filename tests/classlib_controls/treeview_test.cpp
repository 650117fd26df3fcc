// The tree view's renaming, right-click selection, single expansion, images and item
// custom drawing.
#include <algorithm>
#include <functional>

#include "classlib/comctrls.h"
#include "classlib/imglist.h"
#include "platform/controls/controls.h"
#include "tests/classlib_visual/visual_fixture.h"

namespace {

class TreeViewTest : public VisualTest {
 public:
  void SetUp() override {
    VisualTest::SetUp();
    Form = NewForm(420, 320);
    Form->Show();
    Tree = new TTreeView(Form);
    Tree->SetParent(Form);
    Tree->SetBounds(10, 10, 300, 250);
    TTreeNodes* n = Tree->Items();
    Disk = n->Add(nullptr, "Диск C:");
    Logs = n->AddChild(Disk, "Журналы");
    Other = n->Add(nullptr, "Диск D:");
    Pump();
  }
  static POINT Centre(TControl* c, const TRect& r) { return At(c, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); }
  static void Key(UINT vk, const std::string& text = std::string()) {
    InjectKey(vk, true, text);
    InjectKey(vk, false);
    Pump();
  }
  static void Type(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
      size_t n = i + 1;
      while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
      Key('A', text.substr(i, n - i));
      i = n;
    }
  }
  // Pumps, stepping the message clock, until done() holds or two seconds of it have passed.
  template <class F>
  static bool PumpUntil(F done) {
    for (int t = 0; t < 2000; t += 5) {
      Pump();
      if (done()) return true;
      AdvanceMessageClock(5);
    }
    return false;
  }
  static void WaitPastDoubleClick() {
    AdvanceMessageClock(GetDoubleClickTime() + 50);
    Pump();
  }
  TForm* Form = nullptr;
  TTreeView* Tree = nullptr;
  TTreeNode *Disk = nullptr, *Logs = nullptr, *Other = nullptr;
};

// How a rename ends: the events heard and the text the node keeps. OnEdited may change the
// text the node takes; Cyrillic typed into the editor arrives intact.
TEST_F(TreeViewTest, RenameOutcomes) {
  struct TCase {
    const char* Name;
    std::function<void(TreeViewTest*)> End;
    std::vector<std::string> Heard;
    std::string Kept;
  };
  const std::vector<TCase> cases = {
    {"Enter", [](TreeViewTest*) { Key(VK_RETURN); }, {"editing Диск D:", "edited Полёты"}, "Полёты (2)"},
    {"Escape", [](TreeViewTest*) { Key(VK_ESCAPE); }, {"editing Диск D:", "cancel Диск D:"}, "Диск D:"},
    {"EndEdit accepting", [](TreeViewTest* t) { t->Other->EndEdit(false); }, {"editing Диск D:", "edited Полёты"},
     "Полёты (2)"},
    {"EndEdit cancelling", [](TreeViewTest* t) { t->Other->EndEdit(true); }, {"editing Диск D:", "cancel Диск D:"},
     "Диск D:"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Other->SetText("Диск D:");
    std::vector<std::string> heard;
    Tree->OnEditing = [&](TObject*, TTreeNode* N, bool&) { heard.push_back("editing " + N->Text()); };
    Tree->OnEdited = [&](TObject*, TTreeNode*, std::string& S) {
      heard.push_back("edited " + S);
      S += " (2)";
    };
    Tree->OnCancelEdit = [&](TObject*, TTreeNode* N) { heard.push_back("cancel " + N->Text()); };
    ASSERT_TRUE(Other->EditText());
    Pump();
    EXPECT_TRUE(Tree->IsEditing());
    EXPECT_EQ(Tree->Selected(), Other);
    Type("Полёты");
    c.End(this);
    Pump();
    EXPECT_FALSE(Tree->IsEditing());
    EXPECT_EQ(heard, c.Heard);
    EXPECT_EQ(Other->Text(), c.Kept);
  }
}

TEST_F(TreeViewTest, OnEditingMayRefuse) {
  Tree->OnEditing = [&](TObject*, TTreeNode* N, bool& Allow) { Allow = N != Disk; };
  EXPECT_FALSE(Disk->EditText());
  EXPECT_FALSE(Tree->IsEditing());
  EXPECT_TRUE(Logs->EditText());
  EXPECT_TRUE(Tree->IsEditing());
}

// A click on the selected node's label renames it unless the tree is read-only, also when
// ReadOnly changes after the window exists.
TEST_F(TreeViewTest, ClickRenamesUnlessReadOnly) {
  for (bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly);
    Tree->SetReadOnly(readOnly);
    Tree->SetFocus();
    Disk->SetSelected(true);
    Pump();
    Click(Centre(Tree, Disk->DisplayRect(true)));
    Pump();
    if (readOnly) {
      WaitPastDoubleClick();
      EXPECT_FALSE(Tree->IsEditing());
    } else {
      EXPECT_TRUE(PumpUntil([&] { return Tree->IsEditing(); }));
      Key(VK_ESCAPE);
    }
  }
}

TEST_F(TreeViewTest, RightClickSelectsOnlyWhenAsked) {
  Disk->SetSelected(true);
  std::vector<std::string> changes;
  Tree->OnChange = [&](TObject*, TTreeNode* N) { changes.push_back(N->Text()); };
  auto rightClick = [&](TTreeNode* node) {
    POINT p = Centre(Tree, node->DisplayRect(true));
    InjectMouseMove(p);
    InjectMouseButton(p, TInputButton::Right, true);
    InjectMouseButton(p, TInputButton::Right, false);
    Pump();
  };
  rightClick(Other);
  EXPECT_EQ(Tree->Selected(), Disk);
  Tree->RightClickSelect = true;
  rightClick(Other);
  EXPECT_EQ(Tree->Selected(), Other);
  EXPECT_EQ(changes, (std::vector<std::string>{"Диск D:"}));
}

TEST_F(TreeViewTest, AutoExpandOpensTheSelectionAndClosesTheBranchLeft) {
  TTreeNode* more = Tree->Items()->AddChild(Other, "Архив");
  Tree->SetAutoExpand(true);
  Tree->SetFocus();
  Click(Centre(Tree, Disk->DisplayRect(true)));
  Pump();
  EXPECT_TRUE(Disk->Expanded());
  Key(VK_DOWN);  // into the open branch: it stays open
  EXPECT_EQ(Tree->Selected(), Logs);
  EXPECT_TRUE(Disk->Expanded());
  Key(VK_DOWN);
  EXPECT_EQ(Tree->Selected(), Other);
  EXPECT_FALSE(Disk->Expanded());
  EXPECT_TRUE(Other->Expanded());
  (void)more;
}

// The item handler sees the selected node after it is painted and may paint over it, as a
// skin paints its selection; a handler refusing the default drawing leaves the item unpainted.
TEST_F(TreeViewTest, AdvancedCustomDrawItemPaintsOverTheSelection) {
  Other->SetSelected(true);
  std::vector<std::string> post;
  bool skipDisk = false;
  Tree->OnAdvancedCustomDrawItem = [&](TCustomTreeView* Sender, TTreeNode* Node, TCustomDrawState State,
                                       TCustomDrawStage Stage, bool&, bool& DefaultDraw) {
    if (Stage == TCustomDrawStage::cdPrePaint && Node == Disk && skipDisk) DefaultDraw = false;
    if (Stage != TCustomDrawStage::cdPostPaint) return;
    if (State.Contains(TCustomDrawStateItem::cdsSelected)) {
      post.push_back(Node->Text());
      TCanvas* c = Sender->Canvas();
      c->Brush()->SetColor(TColor(0x0000FF));  // red
      c->FillRect(Node->DisplayRect(true));
    }
  };
  Tree->Invalidate();
  Pump();
  ASSERT_FALSE(post.empty());
  EXPECT_EQ(post.back(), "Диск D:");
  TRect r = Other->DisplayRect(true);
  TPoint inForm = Form->ScreenToClient(Tree->ClientToScreen(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2)));
  POINT ip = ImagePoint(Form, inForm.X, inForm.Y);
  EXPECT_EQ(Pixel(Form, ip.x, ip.y) & 0xFFFFFF, 0xFF0000u);

  // the text of an item whose default drawing is refused is not painted
  auto inkIn = [&](TTreeNode* node) {
    TRect d = node->DisplayRect(true);
    int ink = 0;
    for (int y = d.Top; y < d.Bottom; ++y)
      for (int x = d.Left; x < d.Right; ++x) {
        TPoint f = Form->ScreenToClient(Tree->ClientToScreen(TPoint(x, y)));
        POINT p = ImagePoint(Form, f.X, f.Y);
        if ((Pixel(Form, p.x, p.y) & 0xFFFFFF) != Rgb(GetSysColor(COLOR_WINDOW))) ++ink;
      }
    return ink;
  };
  EXPECT_GT(inkIn(Disk), 0);
  skipDisk = true;
  Tree->Invalidate();
  Pump();
  EXPECT_EQ(inkIn(Disk), 0);
}

// An image list freed while the tree shows it leaves the tree without images, not with a
// dangling list.
TEST_F(TreeViewTest, AFreedImageListLeavesTheTree) {
  auto* images = new TImageList(Form);
  TBitmap strip;
  strip.SetSize(32, 16);
  images->Add(&strip, nullptr);
  Tree->SetImages(images);
  Disk->SetImageIndex(1);
  EXPECT_NE(SendMessageA(Tree->Handle(), TVM_GETIMAGELIST, 0, 0), 0);
  TRect withImages = Disk->DisplayRect(true);
  delete images;
  EXPECT_EQ(Tree->Images(), nullptr);
  EXPECT_EQ(SendMessageA(Tree->Handle(), TVM_GETIMAGELIST, 0, 0), 0);
  Tree->Invalidate();
  Pump();
  EXPECT_LT(Disk->DisplayRect(true).Left, withImages.Left);
  // a list made after the tree goes first when the form frees both
  auto* later = new TImageList(Form);
  later->Add(&strip, nullptr);
  Tree->SetImages(later);
  Pump();
}

// A node's images are asked for as the tree paints: the handlers may choose them.
TEST_F(TreeViewTest, ImagesAreAskedForAsTheTreePaints) {
  auto* images = new TImageList(Form);
  TBitmap strip;
  strip.SetSize(48, 16);
  images->Add(&strip, nullptr);
  Tree->SetImages(images);
  Other->SetImageIndex(2);
  Tree->OnGetImageIndex = [](TObject*, TTreeNode* N) {
    if (N->HasChildren()) N->SetImageIndex(N->Expanded() ? 1 : 0);
  };
  Tree->OnGetSelectedIndex = [](TObject*, TTreeNode* N) { N->SetSelectedIndex(N->ImageIndex() + 10); };
  auto shown = [&](TTreeNode* n, UINT mask) {
    TVITEMA it;
    it.mask = mask;
    it.hItem = n->ItemId();
    SendMessageA(Tree->Handle(), TVM_GETITEMA, 0, LPARAM(&it));
    return mask == TVIF_IMAGE ? it.iImage : it.iSelectedImage;
  };
  EXPECT_EQ(shown(Disk, TVIF_IMAGE), 0);
  Disk->Expand(false);
  EXPECT_EQ(shown(Disk, TVIF_IMAGE), 1);
  EXPECT_EQ(shown(Other, TVIF_IMAGE), 2);
  EXPECT_EQ(shown(Other, TVIF_SELECTEDIMAGE), 12);
  Other->SetOverlayIndex(0);
  EXPECT_EQ(Other->OverlayIndex(), 0);
  TVITEMA it;
  it.mask = TVIF_STATE;
  it.hItem = Other->ItemId();
  SendMessageA(Tree->Handle(), TVM_GETITEMA, 0, LPARAM(&it));
  EXPECT_EQ(it.state & TVIS_OVERLAYMASK, INDEXTOOVERLAYMASK(1));
}

std::vector<std::string> Texts(TTreeNode* first) {
  std::vector<std::string> out;
  for (TTreeNode* n = first; n; n = n->GetNextSibling()) out.push_back(n->Text());
  return out;
}

// Children sorted by a comparison of the nodes (equal ones keep their order), by text, or by
// OnCompare; below the sorted level only when asked.
TEST_F(TreeViewTest, SortingChildren) {
  TTreeNodes* n = Tree->Items();
  n->Clear();
  TTreeNode* root = n->Add(nullptr, "Корень");
  for (const char* t : {"бета", "Альфа", "гамма", "альфа"}) n->AddChild(root, t);
  TTreeNode* inner = root->GetFirstChild();
  n->AddChild(inner, "я");
  n->AddChild(inner, "а");
  // by length in code points, equal lengths in insertion order
  auto byLength = [](LPARAM a, LPARAM b, LPARAM) {
    auto len = [](LPARAM p) {
      std::string t = reinterpret_cast<TTreeNode*>(p)->Text();
      return std::count_if(t.begin(), t.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    };
    return int(len(a) - len(b));
  };
  ASSERT_TRUE(root->CustomSort(byLength, 0));
  EXPECT_EQ(Texts(root->GetFirstChild()), (std::vector<std::string>{"бета", "Альфа", "гамма", "альфа"}));
  ASSERT_TRUE(root->AlphaSort());
  EXPECT_EQ(Texts(root->GetFirstChild()), (std::vector<std::string>{"Альфа", "альфа", "бета", "гамма"}));
  EXPECT_EQ(Texts(inner->GetFirstChild()), (std::vector<std::string>{"я", "а"}));
  Tree->OnCompare = [](TObject*, TTreeNode* A, TTreeNode* B, int, int& Compare) {
    Compare = AnsiCompareText(B->Text(), A->Text());  // reversed
  };
  ASSERT_TRUE(Tree->AlphaSort(true));
  EXPECT_EQ(Texts(root->GetFirstChild()), (std::vector<std::string>{"гамма", "бета", "Альфа", "альфа"}));
  EXPECT_EQ(Texts(inner->GetFirstChild()), (std::vector<std::string>{"я", "а"}));
  Tree->OnCompare = nullptr;
  ASSERT_TRUE(Tree->AlphaSort(true));
  EXPECT_EQ(Texts(inner->GetFirstChild()), (std::vector<std::string>{"а", "я"}));
}

// Each node leaving the tree is reported once, children first, while its text and data are
// still there.
TEST_F(TreeViewTest, DeletionReportsEveryNodeChildrenFirst) {
  int data = 7;
  Logs->Data = &data;
  Tree->Items()->AddChild(Logs, "Полёт 1");
  std::vector<std::string> gone;
  Tree->OnDeletion = [&](TObject*, TTreeNode* N) {
    gone.push_back(N->Text() + (N->Data == &data ? " (data)" : ""));
  };
  Disk->Delete();
  EXPECT_EQ(gone, (std::vector<std::string>{"Полёт 1", "Журналы (data)", "Диск C:"}));
  gone.clear();
  Tree->Items()->Clear();
  EXPECT_EQ(gone, (std::vector<std::string>{"Диск D:"}));
  EXPECT_EQ(Tree->Items()->Count(), 0);
}

// A layout sets the tree's options; the window follows them.
TEST_F(TreeViewTest, LayoutOptionsReachTheWindow) {
  const char* layout = R"(Form1 : TForm {
  Folders : TTreeView {
    Left = 10
    Top = 10
    Width = 200
    Height = 150
    ReadOnly = True
    ShowLines = False
    AutoExpand = True
    RightClickSelect = True
    Indent = 25
  }
})";
  auto* f = NewForm(300, 220);
  ReadComponentText(f, layout, TLayoutBindings());
  auto* tv = dynamic_cast<TTreeView*>(f->FindComponent("Folders"));
  ASSERT_NE(tv, nullptr);
  f->Show();
  Pump();
  DWORD style = DWORD(GetWindowLongA(tv->Handle(), GWL_STYLE));
  EXPECT_FALSE(style & TVS_EDITLABELS);
  EXPECT_FALSE(style & TVS_HASLINES);
  EXPECT_TRUE(style & TVS_SINGLEEXPAND);
  EXPECT_TRUE(tv->RightClickSelect);
  EXPECT_EQ(SendMessageA(tv->Handle(), TVM_GETINDENT, 0, 0), 25);
}

// Color and Font.Color paint the tree, as a skin sets them.
TEST_F(TreeViewTest, ColoursReachThePainting) {
  Tree->SetColor(TColor(0x203040));
  Tree->Font()->SetColor(TColor(0x00FFFF));  // yellow
  Tree->Invalidate();
  Pump();
  TRect d = Other->DisplayRect(true);
  auto pixel = [&](int x, int y) {
    TPoint f = Form->ScreenToClient(Tree->ClientToScreen(TPoint(x, y)));
    POINT p = ImagePoint(Form, f.X, f.Y);
    return Pixel(Form, p.x, p.y) & 0xFFFFFF;
  };
  EXPECT_EQ(pixel(d.Right + 30, d.Bottom + 40), 0x403020u);  // the background, below the items
  int yellow = 0;
  for (int y = d.Top; y < d.Bottom; ++y)
    for (int x = d.Left; x < d.Right; ++x) yellow += pixel(x, y) == 0xFFFF00u;
  EXPECT_GT(yellow, 0);
}

// A tree destroyed in the middle of a rename goes quietly.
TEST_F(TreeViewTest, DestroyedWhileRenaming) {
  int events = 0;
  Tree->OnEdited = [&](TObject*, TTreeNode*, std::string&) { ++events; };
  Tree->OnCancelEdit = [&](TObject*, TTreeNode*) { ++events; };
  ASSERT_TRUE(Logs->EditText());
  Pump();
  delete Tree;
  Pump();
  EXPECT_EQ(events, 0);
}

}  // namespace
