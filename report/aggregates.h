#pragma once
// Totals printed in footers: the SUM, AVG, MIN, MAX and COUNT calls found in the text objects of
// footer bands, fed by the engine after every record of the data band they count, reset after
// the band that prints them, and held back while a keep-together block may still move.
#include <memory>
#include <string>
#include <vector>

#include "classlib/variant.h"

class TrptReport;
class TrptComponent;
class TrptBand;
class TrptReportPage;

enum TrptAggregateKind { akSum = 0, akAvg = 1, akMin = 2, akMax = 3, akCount = 4 };

struct TrptAggregateItem {
  TrptAggregateKind Kind = akSum;
  TrptBand* Band = nullptr;          // the data band counted
  std::string Expression;
  bool CountInvisible = false, RunningTotal = false, InPageFooter = false;
  std::vector<Variant> ColumnValues;  // per vertical column, made on first use
  std::vector<int> ColumnCounts;
  int Count = 0;
  Variant Value = Variant::MakeNull();
  bool KeepActive = false;
  int SavedCount = 0;
  Variant SavedValue = Variant::MakeNull();
  int KeepCount = 0;
  Variant KeepValue = Variant::MakeNull();
  std::string HolderName, CallText;
  TrptBand* PrintingBand = nullptr;
  int Column = 0;

  void Reset(bool Force = false);
  Variant Result() const;
};

// Parses "NAME(arg, ...)": the kind and the arguments split at top-level commas.
TrptAggregateKind AggregateKindOf(const std::string& Name);
std::vector<std::string> SplitAggregateArgs(const std::string& Args);

class TrptAggregateList {
public:
  explicit TrptAggregateList(TrptReport* Report) : FReport(Report) {}
  void Clear() { FItems.clear(); }
  void CollectFromPage(TrptReportPage* Page);
  void AccumulateBand(TrptBand* Band, int Column);
  void RestoreBand(TrptBand* Band);
  void ResetBand(TrptBand* Band);
  void BeginKeepAll();
  void EndKeepAll();
  void ResetAll();
  Variant ValueOf(TrptBand* PrintingBand, int Column, int Flags, TrptBand* DataBand, const std::string& Expression,
                  const std::string& Name);
  int Count() const { return int(FItems.size()); }
  const TrptAggregateItem& Items(int I) const { return *FItems[size_t(I)]; }

private:
  void ScanChain(TrptBand* Band, TrptBand* Default);
  void ScanExpression(const std::string& Text, TrptBand* Default, TrptComponent* Holder, int Depth);
  void Register(const std::string& Call, TrptBand* Default, TrptComponent* Holder);
  void Accumulate(TrptAggregateItem& I);

  TrptReport* FReport;
  std::vector<std::unique_ptr<TrptAggregateItem>> FItems;
};
