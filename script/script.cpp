/*
 * Holds the tables of names a script runs against, its source lines, and the calls that compile
 * and run it. Names are upper-cased and entered in a list that gets a hash index once it grows; a
 * later entry hides an earlier one of the same name, and lookup climbs from a routine's table to
 * the enclosing ones. Each entry is stamped with the owner current at registration, by which
 * groups of names are later dropped. Module registration may be put off until a table is first
 * used, so the methods that look up or enter names run the waiting modules first. Tables own their
 * entries.
 */
#include "script/script.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <set>

#include "classlib/persistent.h"
#include "classlib/sysutils.h"
#include "script/il_parser.h"
#include "script/statements.h"
#include "script/type_helpers.h"

std::unique_ptr<TscRTTIModule> ScCreateSysFunctions(TscScript* Script);
std::unique_ptr<TscRTTIModule> ScCreateIniModule(TscScript* Script);
std::unique_ptr<TscRTTIModule> ScCreateClassesModule(TscScript* Script);

std::vector<TscModuleFactory>& RTTIModuleList() {
  // The engine's own modules in their order: system library, INI files, class library. Hosts
  // append theirs (graphics through ScRegisterGraphicsBindings, forms and controls, report
  // classes) before the first AddRTTI.
  static std::vector<TscModuleFactory> List{[](TscScript* S) { return ScCreateSysFunctions(S); },
                                            [](TscScript* S) { return ScCreateIniModule(S); },
                                            [](TscScript* S) { return ScCreateClassesModule(S); }};
  // The list is shared by all scripts, and being local to the function it exists by the time the
  // first caller asks for it.
  return List;
}

namespace {

// Maps letters of the Latin and Cyrillic alphabets; other characters stay.
std::string MapCase(const std::string& S, bool Up) {
  std::string R;
  R.reserve(S.size());
  for (size_t I = 0; I < S.size();) {
    unsigned char C = static_cast<unsigned char>(S[I]);
    if (C < 0x80) {
      if (Up && C >= 'a' && C <= 'z') C = static_cast<unsigned char>(C - 32);
      else if (!Up && C >= 'A' && C <= 'Z') C = static_cast<unsigned char>(C + 32);
      R += char(C);
      ++I;
      continue;
    }
    if ((C & 0xE0) == 0xC0 && I + 1 < S.size()) {
      // Joins the two UTF-8 bytes into one code point. For D1 8F this gives 0x44F; upper case
      // takes off 0x20, and 0x42F is written back as D0 AF.
      unsigned Cp = ((C & 0x1F) << 6) | (static_cast<unsigned char>(S[I + 1]) & 0x3F);
      if (Up) {
        if (Cp >= 0x430 && Cp <= 0x44F) Cp -= 0x20;
        else if (Cp >= 0x450 && Cp <= 0x45F) Cp -= 0x50;
      } else {
        if (Cp >= 0x410 && Cp <= 0x42F) Cp += 0x20;
        else if (Cp >= 0x400 && Cp <= 0x40F) Cp += 0x50;
      }
      R += char(0xC0 | (Cp >> 6));
      R += char(0x80 | (Cp & 0x3F));
      I += 2;
      continue;
    }
    R += char(C);
    ++I;
  }
  return R;
}

}  // namespace

std::string ScUpperCase(const std::string& S) { return MapCase(S, true); }
std::string ScLowerCase(const std::string& S) { return MapCase(S, false); }

TscScope::TscScope(TscScript* AScript)
    : MainBlock(this, TscSourcePos(), std::string()), FScript(AScript) {}

TscScope::~TscScope() {
  // Entries still in the table are freed with it; whoever wants to keep one must take it out
  // first.
  for (auto& E : FNames) delete E.Item;
}

TscScript::TscScript(TComponent* AOwner) : TComponent(AOwner), TscScope(this) {}

TscScript::~TscScript() {
  // The script's own items go first, then the modules with what they registered. The two loops
  // after that catch modules and entries added without the module registration.
  Clear();
  ReleaseModules();
  for (TscRTTIModule* M : FModules) delete M;
  for (auto& E : FNames) delete E.Item;
  // Emptied so that the base destructor, which runs next, does not free the same items again.
  FNames.clear();
}

std::string TscScript::Text() const {
  // Every line ends with CR LF, the last one included, as a string list's text does.
  return Lines.JoinedBy("\r\n");
}

void TscScript::SetText(const std::string& S) { Lines.SetText(S); }
void TscScript::SetText(std::string&& S) { Lines.TakeText(std::move(S)); }

void TscScriptLines::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) Error("List index out of bounds", Index);
}

void TscScriptLines::CheckRoom(size_t Chars) {
  // Line ends are kept as 32-bit offsets, which bounds the total number of characters.
  if (Chars > UINT32_MAX) throw EOutOfMemory("Out of memory");
}

std::string TscScriptLines::Strings(int Index) const {
  CheckIndex(Index);
  // All lines lie end to end in one string without their breaks; a line runs from its start to its
  // entry in FEnds.
  return FChars.substr(StartOf(Index), FEnds[size_t(Index)] - StartOf(Index));
}

void TscScriptLines::SetStrings(int Index, const std::string& S) {
  CheckIndex(Index);
  const size_t Start = StartOf(Index), Length = FEnds[size_t(Index)] - Start;
  CheckRoom(FChars.size() - Length + S.size());
  FChars.replace(Start, Length, S);
  // This line and the ones after it shift by the difference in length. With "ab" and "c" the ends
  // are 2 and 3; putting "xyz" in the first line makes them 3 and 4.
  for (size_t I = size_t(Index); I < FEnds.size(); ++I) FEnds[I] = uint32_t(FEnds[I] - Length + S.size());
}

void TscScriptLines::Insert(int Index, const std::string& S) {
  if (Index < 0 || Index > Count()) Error("List index out of bounds", Index);
  CheckRoom(FChars.size() + S.size());
  const size_t Start = StartOf(Index);
  FChars.insert(Start, S);
  // The new line enters as an empty one ending where it starts, then the loop moves it and its
  // followers. Inserting "x" between "ab" and "c" turns the ends 2, 3 into 2, 2, 3 and then 2, 3,
  // 4.
  FEnds.insert(FEnds.begin() + Index, uint32_t(Start));
  for (size_t I = size_t(Index); I < FEnds.size(); ++I) FEnds[I] = uint32_t(FEnds[I] + S.size());
  // Whether the given text lacked its last break matters only for the line that was last then; a
  // new last line counts as ended.
  if (Index + 1 == Count()) FEndsInBreak = true;
}

void TscScriptLines::Delete(int Index) {
  CheckIndex(Index);
  const size_t Start = StartOf(Index), Length = FEnds[size_t(Index)] - Start;
  FChars.erase(Start, Length);
  FEnds.erase(FEnds.begin() + Index);
  for (size_t I = size_t(Index); I < FEnds.size(); ++I) FEnds[I] = uint32_t(FEnds[I] - Length);
  if (Index == Count()) FEndsInBreak = true;
}

void TscScriptLines::Clear() {
  // Swapping with an empty object gives the memory back, which clearing alone need not do.
  std::string().swap(FChars);
  std::vector<uint32_t>().swap(FEnds);
  FEndsInBreak = true;
}

void TscScriptLines::SetText(std::string_view Value) { TakeText(std::string(Value)); }

namespace {
// Where each line ends (its CR or LF, or End), asked for line after line from the text's start.
// The next LF is looked for once and kept until the lines have passed it: looked for again from
// every line, a text of CR-only line ends was read to its end once per line.
class TLineEnds {
public:
  explicit TLineEnds(const char* End) : FEnd(End) {}
  const char* At(const char* P) {
    // Positions must not go backwards between calls: a kept LF is replaced only once the caller
    // has passed it.
    if (!FNextLF || FNextLF < P) {
      FNextLF = static_cast<const char*>(std::memchr(P, '\n', size_t(FEnd - P)));
      if (!FNextLF) FNextLF = FEnd;
    }
    // A CR is looked for only up to the next LF, so whichever comes first ends the line.
    const char* CR = static_cast<const char*>(std::memchr(P, '\r', size_t(FNextLF - P)));
    return CR ? CR : FNextLF;
  }

private:
  const char* const FEnd;
  const char* FNextLF = nullptr;
};
// The position after the one line break at P (CR LF, CR or LF).
const char* AfterBreak(const char* P, const char* End) {
  // CR LF counts as one break, but LF CR as two: "a", LF, CR, "b" gives three lines with an empty
  // one between.
  if (P < End && *P == '\r') ++P;
  if (P < End && *P == '\n') ++P;
  return P;
}
}  // namespace

void TscScriptLines::TakeText(std::string&& Value) {
  // Checked before anything is cleared, so a text that is too long leaves the old lines in place.
  CheckRoom(Value.size());
  Clear();
  FEndsInBreak = Value.empty() || Value.back() == '\n' || Value.back() == '\r';
  // Split as TStrings::SetText does: a line ends at CR LF, CR or LF, and a trailing line break
  // makes no empty last line. The characters move to the front over the line breaks.
  const char* const End = Value.data() + Value.size();
  size_t Lines = 0;
  TLineEnds Counted(End);
  // A first pass only counts the lines, so that the ends are reserved once at their final number.
  for (const char* P = Value.data(); P < End; P = AfterBreak(Counted.At(P), End)) ++Lines;
  FEnds.reserve(Lines);
  FChars = std::move(Value);
  char* To = FChars.data();
  // Taken again after the move, since a short string's characters may lie at another address than
  // they did in the argument.
  const char* const Chars = FChars.data();
  // the characters move only to places before the line being split, never over a kept LF
  TLineEnds Split(Chars + FChars.size());
  for (const char *P = Chars, *Stop = Chars + FChars.size(); P < Stop;) {
    const char* Break = Split.At(P);
    // Source and target can overlap, hence memmove. For "ab", CR LF, "c" the "c" moves from 4 to
    // 2, the ends become 2 and 3, and the string is cut to 3.
    if (To != P) std::memmove(To, P, size_t(Break - P));
    To += Break - P;
    FEnds.push_back(uint32_t(To - Chars));
    P = AfterBreak(Break, Stop);
  }
  FChars.resize(size_t(To - Chars));
}

std::string TscScriptLines::JoinedBy(std::string_view Break) const {
  std::string R;
  R.reserve(FChars.size() + FEnds.size() * Break.size());
  for (int I = 0; I < Count(); ++I) {
    R.append(FChars, StartOf(I), FEnds[size_t(I)] - StartOf(I));
    R += Break;
  }
  return R;
}

void TscScope::AddEntry(const std::string& Name, TscCustomVariable* Item) {
  // Waiting modules enter their names first, so the new entry stands after them and hides a
  // module's name instead of being hidden by it.
  RegisterPendingModules();
  std::string Key = ScUpperCase(Name);
  if (Item) Item->RegisteredBy = RegistrationOwner;
  FNames.push_back(TEntry{std::move(Key), Item});
  if (!FIndex) {
    // Small tables are scanned without an index. The first entry past the limit builds it for all
    // names, the new one included.
    if (FNames.size() > ScannedEntries) Reindex();
  } else if (!FNames.back().Key.empty()) {
    IndexEntry(FNames.size() - 1);
  }
}

// Finds the slot holding the key, or the free slot where it would go, stepping on from the hashed
// place. A slot holds the entry's position plus one, 0 meaning free. The mask needs a slot count
// that is a power of two, and the loop ends only because some slot is always free.
size_t TscScope::SlotOf(std::string_view Key) const {
  const std::vector<uint32_t>& Slots = FIndex->Slots;
  const size_t Mask = Slots.size() - 1;
  for (size_t At = std::hash<std::string_view>()(Key) & Mask;; At = (At + 1) & Mask)
    if (Slots[At] == 0 || FNames[Slots[At] - 1].Key == Key) return At;
}

void TscScope::IndexEntry(size_t Entry) {
  std::vector<uint32_t>& Slots = FIndex->Slots;
  // Keeps at least half of the slots free: with 16 slots the ninth name brings 32.
  if (2 * (FIndex->Taken + 1) > Slots.size()) {
    // twice the slots, every name placed again
    std::vector<uint32_t> Old(Slots.size() * 2, 0);
    Old.swap(Slots);
    for (uint32_t Taken : Old)
      if (Taken) Slots[SlotOf(FNames[Taken - 1].Key)] = Taken;
  }
  uint32_t& Slot = Slots[SlotOf(FNames[Entry].Key)];
  if (!Slot) ++FIndex->Taken;
  // A repeated name reuses its slot, which now points to the later entry.
  Slot = uint32_t(Entry + 1);
}

// Slots hold positions in FNames, so removing any entry makes them wrong; the index is then built
// anew, or dropped when the table has become small enough to scan.
void TscScope::Reindex() {
  if (FNames.size() <= ScannedEntries) {
    FIndex.reset();
    return;
  }
  if (FNames.size() >= UINT32_MAX) throw EOutOfMemory("Out of memory");
  FIndex = std::make_unique<TIndex>();
  FIndex->Slots.assign(16, 0);
  for (size_t I = 0; I < FNames.size(); ++I)
    if (!FNames[I].Key.empty()) IndexEntry(I);
}

bool TscScope::Lookup(const std::string& Key, TscCustomVariable*& Item) const {
  if (FIndex) {
    const uint32_t Taken = FIndex->Slots[SlotOf(Key)];
    if (!Taken) return false;
    Item = FNames[Taken - 1].Item;
    return true;
  }
  // Scanned from the end so that the latest entry wins, as it does in the index. Keys must already
  // be in upper case, and an empty key is never found.
  for (size_t I = FNames.size(); I-- > 0;)
    if (!FNames[I].Key.empty() && FNames[I].Key == Key) {
      Item = FNames[I].Item;
      return true;
    }
  return false;
}

template <class Pred>
void TscScope::DropEntries(Pred Drop) {
  // Only takes entries out. The callers collect the items beforehand and delete them afterwards,
  // since the test may still look into them.
  FNames.erase(std::remove_if(FNames.begin(), FNames.end(), Drop), FNames.end());
  Reindex();
}

void TscScript::AddModule(std::unique_ptr<TscRTTIModule> Module) {
  RegisterPendingModules();
  // The newest module stands first, so the list is freed in reverse order of registration.
  FModules.insert(FModules.begin(), Module.release());
}

// Takes the item out without freeing it; from then on it belongs to the caller.
void TscScope::Remove(TscCustomVariable* Item) {
  RegisterPendingModules();
  for (size_t I = 0; I < FNames.size(); ++I)
    if (FNames[I].Item == Item) {
      FNames.erase(FNames.begin() + long(I));
      Reindex();
      return;
    }
}

void TscScope::RegisterPendingModules() const {
  if (FScript) FScript->RunPendingModules();
}

// The nearest enclosing script with a handler gets the event, so a routine's lines are reported
// through the script that contains it.
TscScript* TscScope::RunLineHandler() const {
  for (const TscScope* S = this; S; S = S->ParentScript)
    if (S->FScript && S->FScript->OnRunLine) return S->FScript;
  return nullptr;
}

TscCustomVariable* TscScope::LookupOrAsk(const std::string& Key) const {
  TscCustomVariable* Item = nullptr;
  if (Lookup(Key, Item)) return Item;
  // The host may enter the missing name during the event and answer true, so the table is searched
  // again. It is given the name in upper case.
  if (FScript && FScript->OnUnknownName && FScript->OnUnknownName(Key)) Lookup(Key, Item);
  return Item;
}

TscCustomVariable* TscScope::FindLocal(const std::string& Name) const {
  RegisterPendingModules();
  return LookupOrAsk(ScUpperCase(Name));
}

TscCustomVariable* TscScope::Find(const std::string& Name) const {
  std::string Key = ScUpperCase(Name);
  // The innermost table wins. In each one the waiting modules and the host's event have their turn
  // before the search moves outwards.
  for (const TscScope* S = this; S; S = S->ParentScript) {
    S->RegisterPendingModules();
    if (TscCustomVariable* Item = S->LookupOrAsk(Key)) return Item;
  }
  return nullptr;
}

TscClassVariable* TscScope::FindClass(const std::string& Name) const { return dynamic_cast<TscClassVariable*>(Find(Name)); }

bool TscScript::Compile() {
  ErrorText.clear();
  TscILParser Compiler(this);
  Compiler.SelectLanguage(SyntaxType);
  // Success is judged by ErrorText alone, whether parsing or building set it.
  if (Compiler.Parse(Text())) Compiler.Build();
  if (ErrorText.empty()) {
    ErrorPosition.clear();
    return true;
  }
  // The compiler reads every line ended by a line break. A text given without its last one has
  // no line after it: an error at its end (an "end" missing) stands after the last line's text.
  const int Count = Lines.Count();
  // With three lines, the last being "foo", an error at "4:1" becomes "3:4". This applies only to
  // errors in the script's own text, not in a named unit.
  if (ErrorUnitName.empty() && !Lines.EndsInBreak() && Count > 0 && ErrorPosition == std::to_string(Count + 1) + ":1")
    ErrorPosition = std::to_string(Count) + ":" + std::to_string(Lines.Strings(Count - 1).size() + 1);
  return false;
}

void TscScript::ClearRunState() { ExitRequested = StopRequested = Running = false; }

void TscScript::Execute() {
  // Flags left by an earlier run (a break outside any loop) must not stop this one.
  BreakRequested = ContinueRequested = false;
  ExitRequested = StopRequested = false;
  Running = IsMainProgram = true;
  try {
    MainBlock.Run();
  } catch (...) {
    ClearRunState();
    BreakRequested = ContinueRequested = false;
    // Memory the machine could not give to a script's values ends the script, not the program.
    try {
      // Throws the caught exception again inside a nested try, so that only bad_alloc is turned
      // into another type and the rest pass on unchanged. The flags are reset by then in either
      // case.
      throw;
    } catch (const std::bad_alloc&) {
      throw EOutOfMemory("Out of memory");
    }
  }
  ClearRunState();
  BreakRequested = ContinueRequested = false;
}

TscValue TscScript::CallFunction(const std::string& Name, const TscValue& Params) {
  TscValue P = Params;
  auto* Proc = dynamic_cast<TscProcVariable*>(FindLocal(Name));
  // An unknown name, or one that is not a procedure of this script's table, gives Null rather than
  // an error.
  if (!Proc) return Variant::MakeNull();
  if (P.IsArray()) {
    int32_t Lo = VarArrayLowBound(P, 1), Hi = VarArrayHighBound(P, 1);
    if (Hi - Lo + 1 > Proc->ParamCount()) throw EListError("List index out of bounds (" + std::to_string(Proc->ParamCount()) + ")");
    // The array may begin at any index: bounds 1 to 2 fill parameters 0 and 1. Fewer values than
    // parameters are accepted, more throw before anything is stored.
    for (int32_t I = Lo; I <= Hi; ++I) Proc->Param(I - Lo)->StoreValue(ScArrayGet(P, &I, 1));
  }
  return Proc->FetchValue();
}

TscValue TscScript::CallFunctionVarParams(const std::string& Name, TscValue& Params) {
  auto* Proc = dynamic_cast<TscProcVariable*>(FindLocal(Name));
  if (!Proc) return Variant::MakeNull();
  TscValue R = CallFunction(Name, Params);
  if (Params.IsArray()) {
    int32_t Lo = VarArrayLowBound(Params, 1), Hi = VarArrayHighBound(Params, 1);
    // After the call each element takes the present value of its parameter, whether or not that
    // one was declared by reference. CallFunction has already checked that the array is not longer
    // than the parameter list.
    for (int32_t I = Lo; I <= Hi; ++I) ScArrayPut(Params, &I, 1, Proc->Param(I - Lo)->Value);
  }
  return R;
}

void TscScope::Terminate() {
  ExitRequested = StopRequested = true;
  // Goes down into the tables of the procedures, so nested routines stop as well. Execute resets
  // the flags of the script when it starts, so a request made before a run does not hold for it.
  for (auto& E : FNames)
    if (auto* P = dynamic_cast<TscProcVariable*>(E.Item)) P->LocalProgram->Terminate();
}

void TscScript::Clear() {
  // Names that modules registered survive, so a script can be compiled again without registering
  // them anew. Waiting modules are not run here.
  auto Kept = [](const TEntry& E) { return E.Item && E.Item->RegisteredBy == RegisteredByModules; };
  std::vector<TscCustomVariable*> Items;
  for (const TEntry& E : FNames)
    if (!Kept(E)) Items.push_back(E.Item);
  DropEntries([&](const TEntry& E) { return !Kept(E); });
  // The entries are already out of the table, so nothing freed here can still be found through it.
  for (TscCustomVariable* Item : Items) delete Item;
  MainBlock.Items.clear();
  CodeLines.clear();
  ErrorText.clear();
  ErrorPosition.clear();
  ErrorUnitName.clear();
}

void TscScript::ClearItems(uintptr_t Owner) {
  RegisterPendingModules();
  std::vector<TscCustomVariable*> Items;
  auto Owned = [Owner](const TEntry& E) { return E.Item && E.Item->RegisteredBy == Owner; };
  // Collected from the end, so that the latest registered are freed first.
  for (size_t I = FNames.size(); I-- > 0;)
    if (Owned(FNames[I])) Items.push_back(FNames[I].Item);
  DropEntries(Owned);
  // The event adapters of this table bound to one of those procedures are freed first: the
  // control an adapter was bound to then fires a handler that does nothing instead of running a
  // freed procedure.
  std::set<TscCustomVariable*> Procs(Items.begin(), Items.end());
  std::vector<TscCustomEvent*> Adapters;
  auto BoundToOne = [&Procs](const TEntry& E) {
    auto* Adapter = dynamic_cast<TscCustomEvent*>(E.Item);
    return Adapter && Procs.count(Adapter->Proc) > 0;
  };
  for (size_t I = FNames.size(); I-- > 0;)
    if (BoundToOne(FNames[I])) Adapters.push_back(static_cast<TscCustomEvent*>(FNames[I].Item));
  DropEntries(BoundToOne);
  // An adapter that itself belonged to this owner left the table in the first drop and is in the
  // other list, so none is freed twice.
  for (TscCustomEvent* Adapter : Adapters) delete Adapter;
  for (TscCustomVariable* Item : Items) delete Item;
  MainBlock.Items.clear();
  CodeLines.clear();
}

// Registers the modules at once. Of this and the version on first use, whichever is called first
// takes effect; the other then returns without doing anything.
void TscScript::AddRTTI() {
  if (ModulesRegistered) return;
  RegistrationOwner = RegisteredByModules;
  for (auto& Factory : RTTIModuleList()) AddModule(Factory(this));
  RegistrationOwner = 0;
  ModulesRegistered = true;
}

void TscScript::AddRTTIOnFirstUse() {
  if (ModulesRegistered) return;
  // the factories as they stand now: a host that appends one later does not reach this script
  FPendingModules = RTTIModuleList();
  ModulesRegistered = true;
}

void TscScript::RunPendingModules() const {
  if (FPendingModules.empty()) return;
  std::vector<TscModuleFactory> factories;
  factories.swap(FPendingModules);  // registering enters names, which comes back here
  auto* self = const_cast<TscScript*>(this);
  // The first lookup may come while something registers under its own owner. That owner is put
  // back afterwards, so its later names are not stamped as the modules'.
  const uintptr_t owner = self->RegistrationOwner;
  self->RegistrationOwner = RegisteredByModules;
  for (auto& Factory : factories) self->AddModule(Factory(self));
  self->RegistrationOwner = owner;
}

void TscScript::ReleaseModules() {
  if (!ModulesRegistered) return;
  // Modules that never got to run are dropped instead of being registered just to be freed.
  FPendingModules.clear();
  auto OfModules = [](const TEntry& E) { return E.Item && E.Item->RegisteredBy == RegisteredByModules; };
  std::vector<TscCustomVariable*> Released;
  for (const TEntry& E : FNames)
    if (OfModules(E)) Released.push_back(E.Item);
  DropEntries(OfModules);
  // the modules first, then what they registered
  for (TscRTTIModule* M : FModules) delete M;
  FModules.clear();
  for (TscCustomVariable* Item : Released) delete Item;
  // Allows the modules to be registered again later.
  ModulesRegistered = false;
}

// Stores into the nearest variable of that name in this table or an enclosing one. If there is
// none, a Variant is created in this very table, not in an outer one.
void TscScope::AssignVariable(const std::string& Name, const TscValue& Value) {
  if (TscCustomVariable* Item = Find(Name)) {
    Item->StoreValue(Value);
  } else if (FScript) {
    FScript->AddVariable(Name, "Variant", Value);
  } else {
    // a routine's table: no host hook reads its variables
    const TscVarType Kind = KindOfTypeName("Variant", this);
    TscVariable* V = (Kind == vkString || Kind == vkChar) ? new TscStringVariable(Name, Kind, "Variant")
                                                           : new TscVariable(Name, Kind, "Variant");
    V->StoreValue(Value);
    AddEntry(Name, V);
  }
}

void TscScope::NotifyRunLine(const std::string& UnitName, const std::string& Position) {
  // Counted even when nobody handles the event.
  ++RunLineCount;
  if (TscScript* Handler = RunLineHandler()) Handler->OnRunLine(this, UnitName, Position);
}

void TscScript::RecordCodeLine(const std::string& UnitName, const std::string& Position) {
  // Keeps the line and drops the column: "12:5" records 12 for the unit.
  CodeLines[UnitName].Insert(std::atoi(Position.substr(0, Position.find(':')).c_str()));
}

void TscScript::AddType(const std::string& DeclaredType, TscVarType Kind) {
  // The first registration stays, also when the name is found in an enclosing table.
  if (Find(DeclaredType)) return;
  AddEntry(DeclaredType, new TscTypeVariable(DeclaredType, Kind, DeclaredType));
}

TscClassVariable* TscScript::AddClass(const TscClassRef* AClass, const std::string& Ancestor) {
  // Null tells the caller that nothing was added, either for want of a class or because the name
  // is taken.
  if (!AClass || Find(AClass->ClassName)) return nullptr;
  auto* C = new TscClassVariable(AClass, Ancestor, this);
  AddEntry(AClass->ClassName, C);
  if (TscClassVariable* A = FindClass(Ancestor))
    if (A != C) C->DefaultProperty = A->DefaultProperty;
  return C;
}

void TscScript::AddConst(const std::string& Name, const std::string& DeclaredType, const TscValue& Value) {
  if (Find(Name)) return;
  auto* V = new TscVariable(Name, KindOfTypeName(DeclaredType, this), DeclaredType);
  V->StoreValue(Value);
  V->ReadOnly = true;
  AddEntry(Name, V);
}

namespace {
std::vector<std::string> SplitNames(const std::string& Names) {
  std::vector<std::string> R;
  std::string Cur;
  // The added comma flushes the last name. Blanks and empty parts vanish, so "a, b,,c" gives three
  // names and the gap uses up no number.
  for (char C : Names + ",") {
    if (C == ',') {
      if (!Cur.empty()) R.push_back(Cur);
      Cur.clear();
    } else if (C != ' ') {
      Cur += C;
    }
  }
  return R;
}
}  // namespace

void TscScript::AddEnum(const std::string& DeclaredType, const std::string& Names) {
  AddEntry(DeclaredType, new TscVariable(DeclaredType, vkEnum, DeclaredType));
  int32_t N = 0;
  for (const std::string& S : SplitNames(Names)) {
    auto* V = new TscVariable(S, vkEnum, DeclaredType);
    // Values count up from 0 in the order of the names: "A, B" gives 0 and 1. Unlike constants,
    // these are entered without a check, so they hide earlier entries of the same name.
    V->Value = TscValue(N++);
    V->ReadOnly = true;
    AddEntry(S, V);
  }
}

void TscScript::AddEnumSet(const std::string& DeclaredType, const std::string& Names) {
  AddEntry(DeclaredType, new TscVariable(DeclaredType, vkEnum, DeclaredType));
  int N = 0;
  for (const std::string& S : SplitNames(Names)) {
    auto* V = new TscVariable(S, vkEnum, DeclaredType);
    // Each name gets a bit of its own: 1, 2, 4 and so on, to be combined in a set. The list can
    // hold at most 32 names, and the unsigned shift keeps the last of these bits well defined.
    V->Value = TscValue(int32_t(uint32_t(1) << N++));
    V->ReadOnly = true;
    AddEntry(S, V);
  }
  // Classes imported before this set was known get its name for their set properties.
  for (const TEntry& E : FNames)
    if (auto* C = dynamic_cast<TscClassVariable*>(E.Item)) C->NameSetMembers();
}

std::unique_ptr<TscMethodHelper> ScMakeMethodHelper(const std::string& Syntax, TscScript* Script);

TscMethodHelper* TscScript::AddMethod(const std::string& Syntax, TscMethodHandler Handler, const std::string& Category,
                                      const std::string& Description) {
  auto M = ScMakeMethodHelper(Syntax, this);
  M->Handler = std::move(Handler);
  M->Category = Category;
  M->Description = Description.empty() ? M->Name : Description;
  // The table owns the helper from here on; the returned pointer is only for further setup and
  // dies with the entry.
  TscMethodHelper* R = M.release();
  AddEntry(R->Name, R);
  return R;
}

TscMethodHelper* TscScript::AddMethodParams(const std::string& Syntax, TscMethodArrayHandler Handler, const std::string& Category,
                                            const std::string& Description) {
  auto M = ScMakeMethodHelper(Syntax, this);
  // Differs from AddMethod only in the handler it fills.
  M->ArrayHandler = std::move(Handler);
  M->Category = Category;
  M->Description = Description.empty() ? M->Name : Description;
  TscMethodHelper* R = M.release();
  AddEntry(R->Name, R);
  return R;
}

void TscScript::AddObject(const std::string& Name, const TscValue& Obj, const std::string& ClassName) {
  std::string Type = ClassName;
  // Without a given class name the object's own class is used; an object with no known class
  // leaves the type name empty.
  if (Type.empty() && ScObjectClass(Obj)) Type = ScObjectClass(Obj)->ClassName;
  AddVariable(Name, Type, Obj);
}

void TscScript::AddVariable(const std::string& Name, const std::string& DeclaredType, const TscValue& Value) {
  // A name already found here or further out is left alone, value included. Use AssignVariable to
  // change an existing one.
  if (Find(Name)) return;
  TscVarType Kind = KindOfTypeName(DeclaredType, this);
  TscVariable* V = (Kind == vkString || Kind == vkChar) ? new TscStringVariable(Name, Kind, DeclaredType)
                                                         : new TscVariable(Name, Kind, DeclaredType);
  V->StoreValue(Value);
  V->SetValueHook(OnGetVarValue);
  AddEntry(Name, V);
}

void TscScript::AddComponent(TComponent* Component) {
  if (!Component) return;
  TClass Cls = Component->ClassType();
  TscClassVariable* Entry = FindClass(Component->ClassName());
  if (!Entry) {
    const char* Base = nullptr;
    // Climbs from the component's class to the nearest of the three base kinds. A class unknown to
    // the script that descends from none of them is not added at all.
    for (TClass C = Cls; C && !Base; C = C->ClassParent())
      for (const char* Name : {"TForm", "TDataModule", "TFrame"})
        if (C->ClassName == Name) Base = Name;
    if (!Base) return;
    AddClass(Cls, Base);
    Entry = FindClass(Component->ClassName());
    // Still missing when the name is taken by something other than a class, since AddClass then
    // declines.
    if (!Entry) return;
  }
  for (int I = 0; I < Component->ComponentCount(); ++I) {
    TComponent* Owned = Component->Components(I);
    // Owned components are attached to the class entry, not to the variable made below, and each
    // is given under its own name and class.
    Entry->AddComponent(Owned->Name(), Variant(static_cast<TObject*>(Owned)), Owned->ClassName());
  }
  AddObject(Component->Name(), Variant(static_cast<TObject*>(Component)));
}
