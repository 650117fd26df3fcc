/*
 * Finds the aggregate calls written in a report's memos and keeps their totals while the report
 * runs. CollectFromPage walks the footers and vertical bands, and each SUM, AVG, MIN, MAX or COUNT
 * found in their expressions becomes an item in FItems. AccumulateBand then feeds the items tied
 * to a data band, ResetBand restarts those shown by a printing band, and ValueOf looks up a
 * result. An item therefore has two bands: the one that is counted and the one that prints the
 * total. Collection has to come first, since later calls only touch registered items.
 */
#include "report/aggregates.h"

#include <cstring>

#include "classlib/sysutils.h"
#include "platform/core/codepage.h"
#include "report/bands.h"
#include "report/memo_view.h"
#include "report/report.h"
#include "report/utils.h"

namespace {

// Digits are passed over before a word but do not end one, so 2*SUM(x) yields the word SUM, while
// SUM2 is one word and no aggregate. An opening parenthesis ends a word yet is not skipped,
// because its content is scanned separately.
bool Skippable(unsigned char C) {
  return (C >= 1 && C <= 32) || (C >= '0' && C <= '9') || std::strchr("!#$%&*+,-./=[]^|", C) != nullptr;
}
bool WordEnd(unsigned char C) { return (C >= 1 && C <= 32) || std::strchr("!#$%&(*+,-./=[]^|", C) != nullptr; }

// Index just past the bracket matching the one at Pos (quotes protect brackets).
size_t MatchClose(const std::string& S, size_t Pos, char Open, char Close) {
  int Depth = 0;
  for (size_t I = Pos; I < S.size(); ++I) {
    char C = S[I];
    if (C == '"' || C == '\'') {
      size_t E = S.find(C, I + 1);
      // An unclosed quote protects everything after it, so no bracket can match and the end of the
      // text is returned.
      if (E == std::string::npos) return S.size();
      I = E;
    } else if (C == Open) {
      // Only the requested pair is counted. For "(a,(b))" from position 0 the depth goes 1, 2, 1,
      // 0 and the result is 7.
      ++Depth;
    } else if (C == Close && --Depth == 0) {
      return I + 1;
    }
  }
  return S.size();
}

}  // namespace

// Any other name counts as akCount, so ScanExpression checks the word before registering a call.
TrptAggregateKind AggregateKindOf(const std::string& Name) {
  std::string N = UpperCase(Trim(Name));
  if (N == "SUM") return akSum;
  if (N == "AVG") return akAvg;
  if (N == "MIN") return akMin;
  if (N == "MAX") return akMax;
  return akCount;
}

std::vector<std::string> SplitAggregateArgs(const std::string& Args) {
  std::vector<std::string> Out;
  std::string Cur;
  int Depth = 0;
  for (size_t I = 0; I < Args.size(); ++I) {
    char C = Args[I];
    if (C == '"' || C == '\'') {
      size_t E = Args.find(C, I + 1);
      // An unclosed quote takes the rest of the text into the current argument.
      if (E == std::string::npos) E = Args.size() - 1;
      Cur += Args.substr(I, E - I + 1);
      I = E;
      continue;
    }
    if (C == '(') ++Depth;
    if (C == ')') --Depth;
    // Commas inside parentheses belong to the argument: "IIF(a,b),Band1" splits into "IIF(a,b)"
    // and "Band1".
    if (C == ',' && Depth == 0) {
      Out.push_back(Trim(Cur));
      Cur.clear();
      continue;
    }
    Cur += C;
  }
  // Blank input gives no arguments, but a trailing comma gives an empty last one: "a," becomes "a"
  // and "".
  if (!Trim(Cur).empty() || !Out.empty()) Out.push_back(Trim(Cur));
  return Out;
}

void TrptAggregateItem::Reset(bool Force) {
  // A running total that has counted something survives ordinary resets; only a forced one clears
  // it.
  if (!Force && RunningTotal && Count != 0) return;
  Count = 0;
  Value = Variant::MakeNull();
  ColumnValues.clear();
  ColumnCounts.clear();
}

Variant TrptAggregateItem::Result() const {
  int C = Count;
  Variant V = Value;
  // Once column totals exist they take the place of the plain total, and Column selects which one
  // is read.
  if (!ColumnValues.empty()) {
    C = ColumnCounts.at(size_t(Column));
    V = ColumnValues.at(size_t(Column));
  }
  Variant R = V;
  // For an average, Value holds the sum: 30 over a count of 3 gives 10. A count of 0 gives null,
  // which the last step turns into 0.
  if (Kind == akAvg) R = (C == 0 || V.IsNull()) ? Variant::MakeNull() : V / Variant(int32_t(C));
  if (Kind == akCount) R = Variant(int32_t(C));
  if (R.IsNull()) return Variant(int32_t(0));
  return R;
}

// Decides which data band a call counts when it names none. Footers and group footers default to
// their own data band, vertical bands to themselves, and the page footer, column footer and
// summary to the page's first band.
void TrptAggregateList::CollectFromPage(TrptReportPage* Page) {
  auto ScanData = [&](TrptBand* B) {
    auto Self = [&](auto&& Me, TrptBand* D) -> void {
      ScanChain(D->Footer, D);
      if (D->Group)
        for (TrptBand* G : D->Group->LinkedBands) ScanChain(G->Footer, D);
      for (TrptBand* L : D->LinkedBands) Me(Me, L);
      if (D->Vertical) ScanChain(D, D);
    };
    Self(Self, B);
  };
  for (TrptBand* B : Page->SubBands) ScanData(B);
  for (TrptBand* B : Page->VSubBands) ScanData(B);
  if (!Page->SubBands.empty()) {
    TrptBand* First = Page->SubBands.front();
    ScanChain(Page->FindBand<TrptPageFooter>(), First);
    ScanChain(Page->FindBand<TrptColumnFooter>(), First);
    ScanChain(Page->FindBand<TrptReportSummary>(), First);
  }
}

void TrptAggregateList::ScanChain(TrptBand* Band, TrptBand* Default) {
  for (TrptBand* B = Band; B; B = B->Child()) {
    for (TrptComponent* C : B->Objects()) {
      auto* M = dynamic_cast<TrptCustomMemoView*>(C);
      if (!M || !M->AllowExpressions) continue;
      std::string Text = Utf16ToUtf8(M->Text());
      std::string Delims = M->ExpressionDelimiters;
      size_t Comma = Delims.find(',');
      // Delimiters are stored as one string split at the first comma: "<%,%>" gives "<%" and "%>".
      // Without a comma, square brackets apply.
      std::string Open = Comma == std::string::npos ? "[" : Delims.substr(0, Comma);
      std::string Close = Comma == std::string::npos ? "]" : Delims.substr(Comma + 1);
      // Searching for an empty opening delimiter would match at every position.
      if (Open.empty() || Close.empty()) continue;
      size_t From = 0;
      while (true) {
        size_t At = Text.find(Open, From);
        if (At == std::string::npos) break;
        int Start = int(At) + 1, End = 0;
        std::string Expr = ExtractBracketed(Text, Open, Close, Start, End);
        ScanExpression(Expr, Default, M, 0);
        // An end that is not past the opening delimiter means no progress; going on would find the
        // same delimiter forever.
        if (End <= int(At)) break;
        From = size_t(End);
      }
    }
  }
}

void TrptAggregateList::ScanExpression(const std::string& Text, TrptBand* Default, TrptComponent* Holder,
                                       int Depth) {
  if (Depth > 16) return;  // variables naming each other
  std::string T = Trim(Text);
  // A text that is just a variable's name is replaced by the variable's value, so aggregates
  // hidden in variables are found too.
  if (int I = FReport->Variables.IndexOf(T); I >= 0 && !T.empty()) {
    Variant V = FReport->Variables.Items(I)->Value;
    ScanExpression(V.IsNull() ? std::string() : VarToStr(V), Default, Holder, Depth + 1);
    return;
  }
  TrptDataSet* DS = nullptr;
  std::string Field;
  FReport->SplitDataField(T, DS, Field);
  // A plain data field holds no call, and its name must not be searched for words such as SUM.
  if (DS && !Field.empty()) return;
  const std::string& S = Text;
  size_t I = 0;
  while (I < S.size()) {
    unsigned char C = static_cast<unsigned char>(S[I]);
    if (Skippable(C)) {
      ++I;
    } else if (C == '"' || C == '\'') {
      size_t E = S.find(char(C), I + 1);
      I = E == std::string::npos ? S.size() : E + 1;
    } else if (C == '(' || C == '<') {
      size_t E = MatchClose(S, I, char(C), C == '(' ? ')' : '>');
      ScanExpression(S.substr(I + 1, E > I + 1 ? E - I - 2 : 0), Default, Holder, Depth + 1);
      I = E;
    } else {
      size_t Start = I;
      while (I < S.size() && !WordEnd(static_cast<unsigned char>(S[I]))) ++I;
      std::string Word = S.substr(Start, I - Start);
      std::string Up = UpperCase(Word);
      bool IsAggregate = Up == "SUM" || Up == "MIN" || Up == "MAX" || Up == "AVG" || Up == "COUNT";
      if (!IsAggregate) {
        // Variables used inside a larger expression are followed as well, one level deeper.
        if (!Word.empty() && FReport->Variables.IndexOf(Word) >= 0) ScanExpression(Word, Default, Holder, Depth + 1);
        if (I == Start) ++I;
        continue;
      }
      size_t P = I;
      while (P < S.size() && S[P] == ' ') ++P;
      // An aggregate name without a parenthesis after it is not a call and is passed over.
      if (P < S.size() && S[P] == '(') {
        size_t E = MatchClose(S, P, '(', ')');
        Register(S.substr(Start, E - Start), Default, Holder);
        // Jumps past the whole call, so aggregates nested in its arguments get no item of their
        // own.
        I = E;
      }
    }
  }
}

void TrptAggregateList::Register(const std::string& Call, TrptBand* Default, TrptComponent* Holder) {
  auto Item = std::make_unique<TrptAggregateItem>();
  size_t Paren = Call.find('(');
  Item->Kind = AggregateKindOf(Call.substr(0, Paren));
  std::string Inner = Call.substr(Paren + 1);
  if (!Inner.empty() && Inner.back() == ')') Inner.pop_back();
  std::vector<std::string> Args = SplitAggregateArgs(Inner);
  auto Arg = [&](size_t K) { return K < Args.size() ? Args[K] : std::string(); };
  // COUNT has no expression, so its band comes first. SUM(x,Band1,3) sets both flags, counting
  // invisible bands and keeping a running total; COUNT(Band1,2) sets only the running total.
  size_t BandArg = Item->Kind == akCount ? 0 : 1;
  if (Item->Kind != akCount) Item->Expression = Arg(0);
  int Flags = Trim(Arg(BandArg + 1)).empty() ? 0 : StrToIntDef(Trim(Arg(BandArg + 1)), 0);
  Item->CountInvisible = (Flags & 1) != 0;
  Item->RunningTotal = (Flags & 2) != 0;
  Item->Band = dynamic_cast<TrptBand*>(Arg(BandArg).empty() ? nullptr : FReport->FindObject(Arg(BandArg)));
  // A missing name, an unknown one or an object that is not a band falls back to the default band.
  if (!Item->Band) Item->Band = Default;
  Item->PrintingBand = dynamic_cast<TrptBand*>(Holder->Parent());
  // A memo may sit inside another object; when its host is a footer or summary, that band is the
  // one that prints the total.
  if (TrptBand* Host = dynamic_cast<TrptBand*>(Holder->HostBand))
    if (dynamic_cast<TrptReportSummary*>(Host) || dynamic_cast<TrptPageFooter*>(Host) ||
        dynamic_cast<TrptFooter*>(Host) || dynamic_cast<TrptGroupFooter*>(Host))
      Item->PrintingBand = Host;
  Item->InPageFooter = dynamic_cast<TrptPageFooter*>(Item->PrintingBand) != nullptr;
  Item->CallText = Trim(Call);
  Item->HolderName = Holder->Name();
  Item->Reset(true);
  FItems.push_back(std::move(Item));
}

void TrptAggregateList::Accumulate(TrptAggregateItem& I) {
  if (I.Band && !I.Band->Visible() && !I.CountInvisible) return;
  FReport->ActiveObjectName = I.HolderName;
  Variant V = Variant::MakeNull();
  if (I.Kind != akCount) V = FReport->Calc(I.Expression);
  // Booleans count as 1 or 0, so summing a condition gives the number of times it held.
  if (V.Type() == varBoolean) V = Variant(int32_t(V.AsBoolean() ? 1 : 0));
  auto Combine = [&](int& Count, Variant& Value) {
    // Nulls do not weigh on an average: 10, null, 20 gives sum 30 and count 2. The other kinds
    // count the row even when the value is null.
    if (!(I.Kind == akAvg && V.IsNull())) ++Count;
    if (Value.IsNull()) {
      Value = V;
    } else if (!V.IsNull()) {
      switch (I.Kind) {
        case akSum:
        case akAvg: Value = Value + V; break;
        case akMin: if (V < Value) Value = V; break;
        case akMax: if (V > Value) Value = V; break;
        case akCount: break;
      }
    }
  };
  if (I.Column >= 1) {
    if (I.ColumnValues.empty()) {
      // Columns are numbered from 1 to 1000; slot 0 stays unused so that the column number serves
      // as the index.
      I.ColumnValues.assign(1001, Variant::MakeNull());
      I.ColumnCounts.assign(1001, 0);
    }
    if (I.Column > 1000) throw Exception("Too many columns for a total: " + IntToStr(I.Column));
    Combine(I.ColumnCounts[size_t(I.Column)], I.ColumnValues[size_t(I.Column)]);
  } else if (I.KeepActive) {
    // While kept, values gather apart from the total already shown, until EndKeepAll merges them.
    Combine(I.KeepCount, I.KeepValue);
  } else {
    // Saves the state before this one step, which is what RestoreBand goes back to.
    I.SavedCount = I.Count;
    I.SavedValue = I.Value;
    Combine(I.Count, I.Value);
  }
}

void TrptAggregateList::AccumulateBand(TrptBand* Band, int Column) {
  for (auto& I : FItems)
    if (I->Band == Band) {
      I->Column = Column;
      Accumulate(*I);
    }
}

// Undoes only the latest plain accumulation; a second call in a row changes nothing more.
void TrptAggregateList::RestoreBand(TrptBand* Band) {
  for (auto& I : FItems)
    if (I->Band == Band) {
      I->Count = I->SavedCount;
      I->Value = I->SavedValue;
    }
}

void TrptAggregateList::ResetBand(TrptBand* Band) {
  // Matches the band that prints the total, not the one being counted.
  for (auto& I : FItems)
    if (I->PrintingBand == Band) I->Reset();
}

void TrptAggregateList::BeginKeepAll() {
  // An item already being kept is left alone, so a repeated call does not lose what it has
  // gathered.
  for (auto& I : FItems)
    if (I->InPageFooter && !I->KeepActive) {
      I->KeepActive = true;
      I->KeepCount = 0;
      I->KeepValue = Variant::MakeNull();
    }
}

void TrptAggregateList::EndKeepAll() {
  for (auto& I : FItems) {
    if (!I->InPageFooter || !I->KeepActive) continue;
    I->KeepActive = false;
    // Merges as if the values had never been apart: count 3 and sum 30 with kept count 2 and sum
    // 12 become 5 and 42. Minimum and maximum take the better of the two instead.
    I->Count += I->KeepCount;
    if (I->Value.IsNull()) {
      I->Value = I->KeepValue;
    } else if (!I->KeepValue.IsNull()) {
      if (I->Kind == akMin) {
        if (I->KeepValue < I->Value) I->Value = I->KeepValue;
      } else if (I->Kind == akMax) {
        if (I->KeepValue > I->Value) I->Value = I->KeepValue;
      } else {
        I->Value = I->Value + I->KeepValue;
      }
    }
  }
}

void TrptAggregateList::ResetAll() {
  // Forced, so running totals are cleared as well.
  for (auto& I : FItems) I->Reset(true);
}

Variant TrptAggregateList::ValueOf(TrptBand* PrintingBand, int Column, int Flags, TrptBand* DataBand,
                                   const std::string& Expression, const std::string& Name) {
  TrptAggregateKind Kind = AggregateKindOf(Name);
  std::string Expr = Trim(Expression);
  for (auto& I : FItems) {
    if (I->PrintingBand != PrintingBand || I->Kind != Kind || !AnsiSameText(I->Expression, Expr)) continue;
    // Without a data band, the first registered item that fits the other conditions answers.
    if (DataBand && I->Band != DataBand) continue;
    if (I->CountInvisible != ((Flags & 1) != 0) || I->RunningTotal != ((Flags & 2) != 0)) continue;
    // Result reads the column from the item, so it must be set first.
    I->Column = Column;
    return I->Result();
  }
  // Null means that no such call was registered, whereas a registered total without values gives
  // 0.
  return Variant::MakeNull();
}
