// A report tree is at most MaxObjectDepth parents deep however it is built: a script's chain of
// moves is refused at the bound with the call named, a template nested deeper is read down to
// it, and a chain at the bound prints, is kept, saved, read back and freed.
#include <string>

#include "classlib/graphics.h"
#include "classlib/streams.h"
#include "engine_fixture.h"
#include "script/script.h"

namespace {

using DepthTest = EngineTest;

// A script that hangs Count new text objects (owned by Keeper) one below the other under Row, in
// Go, called from the main script or left for a band's event.
std::string ChainScript(const std::string& Lang, int Count, bool GoFromMain) {
  const std::string N = std::to_string(Count);
  if (Lang == "PasScript")
    return "var M, Prev: TrptMemoView;\n    I: Integer;\nprocedure Go(Sender: TObject);\nbegin\n  Prev := Row;\n"
           "  for I := 1 to " + N + " do\n  begin\n    M := TrptMemoView.Create(Keeper);\n    M.Parent := Prev;\n"
           "    Prev := M;\n  end;\nend;\n\nbegin\n" + (GoFromMain ? "  Go(nil);\n" : "") + "end.";
  if (Lang == "BasScript")
    return "Dim M\nDim Prev\nDim I\nSub Go(Sender)\n  Prev = Row\n  For I = 1 To " + N +
           "\n    M = TrptMemoView.Create(Keeper)\n    M.Parent = Prev\n    Prev = M\n  Next\nEnd Sub\n" +
           (GoFromMain ? "Go(nil)\n" : "");
  const std::string Loop = "  Prev = Row;\n  for (I = 1; I <= " + N +
                           "; I++) {\n    M = TrptMemoView.Create(Keeper);\n    M.Parent = Prev;\n    Prev = M;\n  }\n";
  if (Lang == "CppScript")
    return "TrptMemoView M, Prev;\nint I;\nvoid Go(TObject Sender) {\n" + Loop + "}\n{\n" +
           (GoFromMain ? "  Go(nil);\n" : "") + "}\n";
  return "var M;\nvar Prev;\nvar I;\nfunction Go(Sender) {\n" + Loop + "}\n" + (GoFromMain ? "Go(nil);\n" : "");
}

const std::string TooDeep = ".Parent is not allowed: it would nest the report's objects deeper than " +
                            std::to_string(MaxObjectDepth);

}  // namespace

// A chain of 10,000 moves, in each script language, from the main script and from a band's event:
// the move past the bound ends the script with the call named; the template is whole and
// everything is freed (the chain with its owner, at the end).
TEST_F(DepthTest, AScriptsChainOfParentsStopsAtTheBound) {
  for (const char* Lang : {"PasScript", "CppScript", "BasScript", "JsScript"})
    for (bool Main : {false, true}) {
      SCOPED_TRACE(std::string(Lang) + (Main ? ", from the main script" : ", from the band"));
      SetUp();
      auto* M = Band<TrptMasterData>("Master1", 40, 20);
      M->SetRowCount(1);
      Memo(M, "Row", "row");
      if (!Main) M->OnBeforePrint = "Go";
      auto Keeper = std::make_unique<TComponent>(nullptr);
      Report->Script->AddObject("Keeper", Variant(static_cast<TObject*>(Keeper.get())), "TComponent");
      Report->ScriptLanguage = Lang;
      Report->ScriptText()->SetText(ChainScript(Lang, 10000, Main));
      EXPECT_FALSE(Report->Prepare());
      const std::string Errors = Report->Errors.Text();
      EXPECT_NE(Errors.find("TrptMemoView" + TooDeep), std::string::npos) << Errors;
      ASSERT_NE(Report->FindObject("Row"), nullptr);
      EXPECT_EQ(Report->FindObject("Row")->Parent(), Report->FindObject("Master1"));
      Report.reset();
      Keeper.reset();
    }
}

// Text objects under a band's memo down to the bound: one more is refused, and the chain is
// printed, rebuilt from the prepared page, drawn, kept in a prepared report read back, saved as
// a template of a size in proportion to its objects, read back whole, and freed.
TEST_F(DepthTest, AChainAtTheBoundPrintsSavesLoadsAndFrees) {
  auto* M = Band<TrptMasterData>("Master1", 40, 20);
  M->SetRowCount(1);
  TrptComponent* Prev = Memo(M, "Row", "row");
  ASSERT_EQ(Prev->Depth(), 3);
  while (Prev->Depth() < MaxObjectDepth) Prev = Memo(Prev, "C" + std::to_string(Prev->Depth() + 1), "c", 0, 1, 0, 1);
  try {
    new TrptMemoView(Prev);
    ADD_FAILURE() << "an object below the bound";
  } catch (const Exception& E) {
    EXPECT_NE(E.Message().find(TooDeep), std::string::npos) << E.Message();
  }
  auto* Loose = new TrptMemoView(Report.get());
  Loose->SetParent(nullptr);
  new TrptMemoView(Loose);
  EXPECT_THROW(Loose->SetParent(Prev->Parent()), Exception);
  delete Loose;

  ASSERT_TRUE(Prepare());
  ASSERT_EQ(Pages()->Count(), 1);
  const std::string Deepest = "C" + std::to_string(MaxObjectDepth);
  ASSERT_EQ(TextsOf(Deepest), std::vector<std::string>{"c"});
  TBitmap Bitmap;
  Bitmap.SetSize(60, 80);
  EXPECT_NO_THROW(Pages()->RenderPage(0, Bitmap.Canvas(), 0.1L, 0.1L, 0, 0));
  TMemoryStream Kept;
  Pages()->SaveToStream(Kept);
  {
    TrptReport Other;
    Kept.SetPosition(0);
    Other.PreviewPages->LoadFromStream(Kept, false);
    ASSERT_EQ(Other.PreviewPages->Count(), 1);
    EXPECT_NO_THROW(Other.PreviewPages->RenderPage(0, Bitmap.Canvas(), 0.1L, 0.1L, 0, 0));
  }

  TMemoryStream Saved;
  Report->SaveToStream(Saved);
  EXPECT_LT(Saved.Size(), 400 * MaxObjectDepth);
  TrptReport Loaded;
  Saved.SetPosition(0);
  Loaded.LoadFromStream(Saved);
  EXPECT_EQ(Loaded.Errors.Text(), "");
  ASSERT_NE(Loaded.FindObject(Deepest), nullptr);
  EXPECT_EQ(Loaded.FindObject(Deepest)->Depth(), MaxObjectDepth);
}

// The template reader makes each object in its parent: nested past the bound, the objects below
// it are left out with the refusal among the errors; at the bound the template is read whole.
TEST_F(DepthTest, ATemplateIsReadDownToTheBound) {
  for (int Depth : {MaxObjectDepth, MaxObjectDepth + 1}) {
    SCOPED_TRACE(Depth);
    std::string X = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TrptReport>\n<TrptReportPage Name=\"Page1\">\n";
    for (int D = 2; D <= Depth; ++D) X += "<TrptMemoView Name=\"C" + std::to_string(D) + "\">\n";
    for (int D = 2; D <= Depth; ++D) X += "</TrptMemoView>\n";
    X += "</TrptReportPage>\n</TrptReport>\n";
    TrptReport Read;
    TStringStream In(X);
    Read.LoadFromStream(In);
    const bool Whole = Depth <= MaxObjectDepth;
    const std::string Refusal = "C" + std::to_string(MaxObjectDepth + 1) + TooDeep;
    EXPECT_EQ(Read.Errors.Text().find(Refusal) != std::string::npos, !Whole) << Read.Errors.Text();
    ASSERT_NE(Read.FindObject("C" + std::to_string(MaxObjectDepth)), nullptr);
    EXPECT_EQ(Read.FindObject("C" + std::to_string(MaxObjectDepth + 1)), nullptr);
  }
}
