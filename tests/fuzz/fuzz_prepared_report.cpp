// Fuzz target: a prepared report (.vpr) opened into the page store. A file that opens must show:
// every page is built and painted without an error, its outline entries and anchors are read and
// followed, and moved on to a next page as a kept-together block moves them.
#include <cstdint>
#include <string>

#include "classlib/graphics.h"
#include "classlib/streams.h"
#include "fuzz/fuzz_report_mutators.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_report_setup.h"

FUZZ_FIELD_AND_REPEAT_MUTATOR(FuzzMutateReportXml, FuzzXmlPieces)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  FuzzBudget Budget(Size);
  std::unique_ptr<TrptReport> Report = FuzzNewReport();
  try {
    TStringStream In(std::string(reinterpret_cast<const char*>(Data), Size));
    Report->PreviewPages->LoadFromStream(In, false);
  } catch (const std::exception&) {
    return 0;
  }
  auto* Pages = static_cast<TrptPreviewPages*>(Report->PreviewPages.get());
  TrptXMLItem* Root = Pages->Document().Root();
  if (const int I = Root->Find("anchors"); I >= 0) {
    TrptXMLItem* Anchors = Root->Items(I);
    for (int K = 0; K < Anchors->Count() && K < 50; ++K) Pages->GetAnchorPage(Anchors->Items(K)->Prop("text"));
    Pages->MoveAnchorsAfter(-1, 0);
  }
  TrptCustomOutline* Outline = Pages->Outline.get();
  Outline->LevelRoot();
  try {
    for (int I = 0; I < Outline->Count() && I < 50; ++I) {
      std::string Text;
      int Page = 0, Top = 0;
      Outline->GetItem(I, Text, Page, Top);
      if (I + 1 < Outline->Count()) Outline->MoveItemsAfter(Outline->CurrentItem->Items(I), Top);
    }
  } catch (const std::exception& E) {
    FuzzFail(std::string("the outline of an opened file cannot be read: ") + E.what());
  }
  TBitmap Bitmap;
  Bitmap.SetSize(60, 80);
  const int Count = Report->PreviewPages->Count();
  for (int I = 0; I < Count && I < 50; ++I) {
    try {
      Report->PreviewPages->GetPageSize(I);
      Report->PreviewPages->RenderPage(I, Bitmap.Canvas(), 0.05L, 0.05L, 0, 0);
    } catch (const std::exception& E) {
      FuzzFail("page " + std::to_string(I + 1) + " of an opened file cannot be shown: " + E.what());
    }
  }
  return 0;
}
