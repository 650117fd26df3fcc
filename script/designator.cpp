#include "script/designator.h"

#include "classlib/sysutils.h"
#include "script/script.h"

std::unique_ptr<TscDesignator> ScBuildDeferredDesignator(TscDesignator* Owner);

TscDesignator::TscDesignator(TscScope* AProgram) : TscCustomVariable(std::string(), vkVariant, std::string()), Program(AProgram) {}
TscDesignator::~TscDesignator() = default;

void TscDesignator::FinalizeKind() {
  for (auto& It : Items) {
    It->Proc = ScItemAs<TscProcVariable>(It->Ref);
    It->Helper = ScItemAs<TscCustomHelper>(It->Ref);
    It->Nested = ScItemAs<TscDesignator>(It->Ref);
    It->Class = ScItemAs<TscClassVariable>(It->Ref);
    It->HasVarParams = false;
    if (It->Ref)
      for (auto& P : It->Ref->Params)
        if (P->IsVar) It->HasVarParams = true;
  }
  DesignatorKind = 0;
  LinkedItem = nullptr;
  IndexExpr = nullptr;
  ArrayHelper = nullptr;
  IndexItem = nullptr;
  if (Items.empty()) return;
  TscCustomVariable* Last = Items.back()->Ref;
  if (Last) {
    Kind = Last->Kind;
    DeclaredType = Last->DeclaredType;
    if (Kind == vkConstructor) {
      Kind = vkClass;
      DeclaredType = Items.size() >= 2 && Items[Items.size() - 2]->Ref ? Items[Items.size() - 2]->Ref->DeclaredType.Str() : std::string();
    }
    ReadOnly = Last->ReadOnly;
  }
  if (DeferredSource) return;
  auto* First = ScItemAs<TscVariable>(Items[0]->Ref);
  if (Items.size() == 1 && First && Items[0]->Args.empty()) {
    DesignatorKind = 1;
    LinkedItem = First;
  } else if (Items.size() == 2 && ScItemAs<TscStringVariable>(Items[0]->Ref) && First->Kind != vkArray &&
             Items[0]->Args.empty() && Items[1]->Args.size() == 1) {  // a character of a text, not an array element
    DesignatorKind = 2;
    LinkedItem = First;
    IndexExpr = Items[1]->Args[0].get();
  } else if (Items.size() == 2 && First && First->Kind == vkArray && Items[0]->Args.empty() &&
             ScItemAs<TscArrayHelper>(First->LinkedItem) && Items[1]->Ref == First->LinkedItem) {
    DesignatorKind = 3;
    LinkedItem = First;
    ArrayHelper = static_cast<TscArrayHelper*>(First->LinkedItem);
    IndexItem = Items[1].get();
  }
}

bool TscDesignator::IsOneStep() const {
  if (DeferredSource || DesignatorKind != 0 || Items.size() != 1 || !ResultWanted) return false;
  const TscDesignatorItem* It = Items[0].get();
  return It->Ref && It->Args.empty() && It->Ref->Params.empty() && !It->Nested && !It->Proc && !It->Helper &&
         !It->HasVarParams;
}

void TscDesignator::ResolveDeferred() {
  std::unique_ptr<TscDesignator> Built = ScBuildDeferredDesignator(this);
  Items.swap(Built->Items);
  DeferredSource.reset();
  FinalizeKind();
}

TscValue TscDesignator::FetchValue() {
  if (DeferredSource) ResolveDeferred();
  switch (DesignatorKind) {
    case 1: return LinkedItem->FetchValue();
    case 2: return TscValue(ScCharAt(LinkedItem->FetchValue().AsString(), IndexExpr->FetchValue().AsInt64()));
    case 3: {
      ArrayHelper->ParentItem = LinkedItem;
      ArrayHelper->OwnerValue = TscValue();
      for (size_t J = 0; J < IndexItem->Args.size() && J < ArrayHelper->Params.size(); ++J)
        ArrayHelper->Params[J]->Value = IndexItem->Args[J]->FetchValue();
      return ArrayHelper->FetchValue();
    }
    default: return WalkChain(nullptr, false);
  }
}

void TscDesignator::StoreValue(const TscValue& V) {
  if (DeferredSource) ResolveDeferred();
  switch (DesignatorKind) {
    case 1: LinkedItem->StoreValue(V); return;
    case 2: {
      std::string S = LinkedItem->FetchValue().AsString();
      ScSetCharAt(S, IndexExpr->FetchValue().AsInt64(), V.AsString());
      LinkedItem->StoreValue(TscValue(S));
      return;
    }
    case 3: {
      ArrayHelper->ParentItem = LinkedItem;
      for (size_t J = 0; J < IndexItem->Args.size() && J < ArrayHelper->Params.size(); ++J)
        ArrayHelper->Params[J]->Value = IndexItem->Args[J]->FetchValue();
      ArrayHelper->StoreValue(V);
      return;
    }
    default: WalkChain(&V, true);
  }
}

namespace {
// The locals the running calls of recursive procedures keep aside may hold this much in all.
// Keeping them aside shares their texts and arrays, but the first write of a nested call copies
// what it writes to, so a recursion with a large local array holds one copy per call: the bound
// ends such a recursion with an error long before it fills the memory (and at its full size it
// is reached after a few copies, whatever the array).
constexpr uint64_t kMaxSavedLocalBytes = uint64_t(256) << 20;
thread_local uint64_t GSavedLocalBytes = 0;

// The bytes a value holds beyond itself: a text's characters, an array's elements.
uint64_t HeldBytes(const TscValue& V) {
  if (V.IsString()) return V.RawString().size();
  if (!V.IsArray()) return 0;
  uint64_t Count = 1;
  for (int D = 1; D <= VarArrayDimCount(V); ++D)
    Count *= uint64_t(int64_t(VarArrayHighBound(V, D)) - VarArrayLowBound(V, D) + 1);
  return Count * sizeof(TscValue);
}

// Saves the locals of a procedure that is running already (a recursive call).
struct TSavedLocals {
  TscScope* Local = nullptr;
  std::vector<TscValue> Values;
  uint64_t Bytes = 0;
  void Save(TscProcVariable* P) {
    TscScope* L = P->LocalProgram.get();
    uint64_t B = 0;
    for (int I = 0; I < L->EntryCount(); ++I)
      if (TscCustomVariable* E = L->Entry(I)) B += HeldBytes(E->Value);
    if (GSavedLocalBytes + B > kMaxSavedLocalBytes)
      throw Exception("Stack overflow: the local variables of nested calls hold more than 256 MB");
    Local = L;
    Bytes = B;
    GSavedLocalBytes += B;
    Values.reserve(size_t(Local->EntryCount()));
    for (int I = 0; I < Local->EntryCount(); ++I) {
      TscCustomVariable* E = Local->Entry(I);
      Values.push_back(E ? E->Value : TscValue());
    }
  }
  void Restore() {
    if (!Local) return;
    for (int I = 0; I < Local->EntryCount() && size_t(I) < Values.size(); ++I)
      if (TscCustomVariable* E = Local->Entry(I)) E->Value = Values[size_t(I)];
    Local = nullptr;
    GSavedLocalBytes -= Bytes;
  }
};
}  // namespace

TscValue TscDesignator::WalkChain(const TscValue* NewValue, bool IsWrite) {
  TscValue Current = Variant::MakeNull();
  TscCustomVariable* Previous = nullptr;
  const size_t N = Items.size();
  for (size_t I = 0; I < N; ++I) {
    TscDesignatorItem* It = Items[I].get();
    TscCustomVariable* Ref = It->Ref;
    const bool Last = I + 1 == N;
    if (It->Nested) {
      Previous = Ref;
      Current = Ref->FetchValue();
      continue;
    }
    TSavedLocals Saved;
    if (It->Proc && It->Proc->Executing) Saved.Save(It->Proc);
    try {
      const size_t PC = Ref->Params.size();
      if (PC > 0) {
        // All argument values first, then the stores: an argument may read a parameter.
        TscValue Small[6];
        std::vector<TscValue> Big;
        TscValue* Vals = Small;
        if (PC > 6) {
          Big.resize(PC);
          Vals = Big.data();
        }
        for (size_t J = 0; J < PC && J < It->Args.size(); ++J)
          Vals[J] = Ref->IsMacro ? TscValue(It->Args[J]->Source) : It->Args[J]->FetchValue();
        for (size_t J = 0; J < PC && J < It->Args.size(); ++J) Ref->Params[J]->StoreValue(Vals[J]);
      }
      if (It->Helper) {
        It->Helper->ParentItem = Previous;
        It->Helper->OwnerValue = Current;
        It->Helper->CallerProgram = Program;
        if (Ref->Kind == vkConstructor)
          if (auto* M = dynamic_cast<TscMethodHelper*>(Ref))
            M->ConstructClass = I > 0 && Items[I - 1]->Class ? Items[I - 1]->Class->ClassRef : ScObjectClass(Current);
      }
      Previous = Ref;
      if (IsWrite && Last) {
        Ref->StoreValue(*NewValue);
      } else {
        Ref->ResultWanted = Last ? ResultWanted : true;
        Current = Ref->FetchValue();
        ScNoteObject(Current, Ref->Kind == vkConstructor);
      }
      if (It->HasVarParams) {
        // Take the written values before the outer activation's locals come back, so a
        // var argument that is one of those locals receives what the call wrote.
        std::vector<std::pair<size_t, TscValue>> Out;
        for (size_t J = 0; J < PC && J < It->Args.size(); ++J)
          if (Ref->Params[J]->IsVar) Out.emplace_back(J, Ref->Params[J]->Value);
        Saved.Restore();
        for (auto& [J, V] : Out) It->Args[J]->StoreValue(V);
      }
    } catch (...) {
      Saved.Restore();
      throw;
    }
    Saved.Restore();
  }
  return Current;
}
