#pragma once
// TscScript: the script component. Hosts register names, set the text and the language,
// compile, then execute or call functions.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "classlib/persistent.h"
#include "classlib/strings.h"
#include "script/items.h"
#include "script/statements.h"
#include "script/value.h"

class TscScript;
class TscScope;
class TscStatement;
class TscClassVariable;

// A binding module: registers names into a script in its constructor.
class TscRTTIModule {
public:
  explicit TscRTTIModule(TscScript* AScript) : Script(AScript) {}
  virtual ~TscRTTIModule() = default;
  TscScript* Script;
};

using TscModuleFactory = std::function<std::unique_ptr<TscRTTIModule>(TscScript*)>;
// Process-wide list of binding modules run by AddRTTI, in order; the system library is first.
std::vector<TscModuleFactory>& RTTIModuleList();
// Where the system library's ShowMessage goes. The engine alone has no windows and writes the
// message to the standard error stream; the dialog bindings point it at the message dialog.
std::function<void(const std::string&)>& ScShowMessageHandler();

using TscGetUnitEvent = std::function<void(TscScript* Sender, const std::string& UnitName, std::string& UnitText)>;
using TscRunLineEvent = std::function<void(TscScope* Sender, const std::string& UnitName, const std::string& SourcePos)>;

// Upper case of a name the way the name table compares (ASCII and Cyrillic letters).
std::string ScUpperCase(const std::string& S);
std::string ScLowerCase(const std::string& S);

// The program text as lines: the characters of all lines in one string and where each line ends,
// a few bytes a line instead of a string each (a long script has a hundred thousand lines). It
// keeps no objects beside its lines.
class TscScriptLines : public TStrings {
public:
  int Count() const override { return int(FEnds.size()); }
  std::string Strings(int Index) const override;
  void SetStrings(int Index, const std::string& S) override;
  void Insert(int Index, const std::string& S) override;
  void Delete(int Index) override;
  void Clear() override;
  void SetText(std::string_view Value) override;
  // The same as SetText, splitting the text where it lies.
  void TakeText(std::string&& Value);
  // Every line followed by Break.
  std::string JoinedBy(std::string_view Break) const;
  std::string Text() const override { return JoinedBy(LineBreak); }
  // False when the text last set ended without a line break (its last line then has none,
  // although Text, as a string list's, ends every line with one).
  bool EndsInBreak() const { return FEndsInBreak; }

private:
  size_t StartOf(int Index) const { return Index > 0 ? FEnds[size_t(Index - 1)] : 0; }
  void CheckIndex(int Index) const;
  // Refuses a text whose line ends would not fit their 32 bits.
  static void CheckRoom(size_t Chars);
  std::string FChars;
  std::vector<uint32_t> FEnds;  // where each line's characters end in FChars
  bool FEndsInBreak = true;
};

// A set of line numbers, a bit a line: every statement of a long script records its line.
class TscLineSet {
public:
  void Insert(int Line) {
    if (Line < 1) {
      FOther.insert(Line);
      return;
    }
    if (size_t(Line) >= FBits.size()) FBits.resize(std::max(size_t(Line) + 1, FBits.size() * 2));
    FBits[size_t(Line)] = true;
  }
  bool Contains(int Line) const {
    return Line < 1 ? FOther.count(Line) > 0 : size_t(Line) < FBits.size() && FBits[size_t(Line)];
  }

private:
  std::vector<bool> FBits;
  std::set<int> FOther;  // numbers below 1, from a host's program tree
};

// A table of names and the run state of the code that reads it: a whole script's (TscScript), or
// a routine's parameters, Result and locals. A routine's scope is only this: a script of many
// small routines pays a few words for each, not a script object.
class TscScope {
public:
  // AScript: the script this scope is, nullptr for a routine's.
  explicit TscScope(TscScript* AScript = nullptr);
  ~TscScope();
  TscScope(const TscScope&) = delete;
  TscScope& operator=(const TscScope&) = delete;

  // The script this scope is (nullptr: a routine's scope).
  TscScript* AsScript() const { return FScript; }

  uintptr_t RegistrationOwner = 0;
  bool BreakRequested = false;
  bool ContinueRequested = false;
  bool ExitRequested = false;
  bool Running = false;
  bool IsMainProgram = false;
  bool StopRequested = false;
  TscScope* ParentScript = nullptr;
  TscScope* CurrentProgram = nullptr;
  TscStatement MainBlock;
  // Statements notified so far (NotifyRunLine), so that a loop can tell a pass that notified none.
  uint64_t RunLineCount = 0;

  // Name table. The table owns the items entered into it; a name entered again hides the
  // earlier entry until the later one is removed.
  void AddEntry(const std::string& Name, TscCustomVariable* Item);
  // Removes the first entry holding Item without freeing it.
  void Remove(TscCustomVariable* Item);
  int EntryCount() const {
    RegisterPendingModules();
    return int(FNames.size());
  }
  TscCustomVariable* Entry(int Index) const {
    RegisterPendingModules();
    return FNames[size_t(Index)].Item;
  }
  TscCustomVariable* FindLocal(const std::string& Name) const;
  TscCustomVariable* Find(const std::string& Name) const;
  TscClassVariable* FindClass(const std::string& Name) const;
  void Terminate();
  // Stores Value into the variable Name finds, or into a new Variant variable of this table.
  void AssignVariable(const std::string& Name, const TscValue& Value);
  void NotifyRunLine(const std::string& UnitName, const std::string& Position);
  // The script whose OnRunLine hears this scope's statements: its own script or the nearest
  // parent with a handler (nullptr: none).
  TscScript* RunLineHandler() const;

protected:
  struct TEntry {
    std::string Key;
    TscCustomVariable* Item;
  };
  void RegisterPendingModules() const;
  // Drops the entries Drop selects (without freeing them) and indexes the rest again.
  template <class Pred>
  void DropEntries(Pred Drop);
  void Reindex();
  // Whether Key has an entry, and the latest one's item.
  bool Lookup(const std::string& Key, TscCustomVariable*& Item) const;
  // The same, asking the script's host (OnUnknownName) when the table has none.
  TscCustomVariable* LookupOrAsk(const std::string& Key) const;
  // The entries in the order they were entered, and, once they are more than a few, the latest
  // entry of each name: entering and finding a name take constant time however many the table
  // holds. A routine's own table (its parameters, Result, a few locals) is searched entry by
  // entry instead: a script of many small routines holds no index for each.
  static constexpr size_t ScannedEntries = 8;
  std::vector<TEntry> FNames;
  // The index: where in FNames each name's latest entry is (plus one; 0: a free slot), in slots
  // a power of two in number and at most half taken, each name in the first free slot from
  // where its hash points (a few bytes a name, not a node of its own and a copy of its text).
  struct TIndex {
    std::vector<uint32_t> Slots;
    size_t Taken = 0;
  };
  std::unique_ptr<TIndex> FIndex;
  // The slot of Key: the one holding its entry, or the free one it would take.
  size_t SlotOf(std::string_view Key) const;
  // Points Key's slot at entry Entry, making room first when the slots are half taken.
  void IndexEntry(size_t Entry);

private:
  TscScript* const FScript;
};

class TscScript : public TComponent, public TscScope {
public:
  explicit TscScript(TComponent* AOwner = nullptr);
  ~TscScript() override;
  TscScript(const TscScript&) = delete;
  TscScript& operator=(const TscScript&) = delete;
  // An item's removal from the name table, not a component's from its owner.
  using TscScope::Remove;

  std::string ErrorText;
  std::string ErrorPosition;
  std::string ErrorUnitName;
  bool ExtendedIdentifiers = false;
  TscScriptLines Lines;
  TscGetUnitEvent OnGetILUnit;
  TscGetUnitEvent OnGetUnit;
  TscRunLineEvent OnRunLine;
  TscGetVariableValueEvent OnGetVarValue;
  bool ModulesRegistered = false;
  std::string SyntaxType = "PasScript";
  // The lines that hold a statement, by unit ("" the script itself).
  std::map<std::string, TscLineSet> CodeLines;
  // Where units are looked for; none given, the current folder.
  std::vector<std::string> UnitFolders;

  // The program text as one string (every line ended by CR LF) and back.
  std::string Text() const;
  void SetText(const std::string& S);
  void SetText(std::string&& S);

  void AddModule(std::unique_ptr<TscRTTIModule> Module);
  // Asked when this table holds no entry for a name (Key upper-cased, as entries are keyed): a
  // host may enter the name only then (names it knows by the thousand, which a script seldom
  // uses) and answer true, and the table is searched again.
  std::function<bool(const std::string& Key)> OnUnknownName;

  bool Compile();
  void Execute();
  TscValue CallFunction(const std::string& Name, const TscValue& Params);
  TscValue CallFunctionVarParams(const std::string& Name, TscValue& Params);
  void Clear();
  // Frees the items registered while RegistrationOwner was Owner (with the event adapters bound
  // to procedures among them) and empties the compiled main block.
  void ClearItems(uintptr_t Owner);
  void AddRTTI();
  // The same registration, made when the name table is first used rather than now: a host that
  // makes scripts which may never run (a report behind a window not yet opened) does not pay for
  // the modules up front. The name table comes out exactly as AddRTTI at this point would make it.
  void AddRTTIOnFirstUse();
  void ReleaseModules();
  void RecordCodeLine(const std::string& UnitName, const std::string& Position);

  // Registration API.
  void AddType(const std::string& DeclaredType, TscVarType Kind);
  TscClassVariable* AddClass(const TscClassRef* AClass, const std::string& Ancestor);
  void AddConst(const std::string& Name, const std::string& DeclaredType, const TscValue& Value);
  void AddEnum(const std::string& DeclaredType, const std::string& Names);
  void AddEnumSet(const std::string& DeclaredType, const std::string& Names);
  TscMethodHelper* AddMethod(const std::string& Syntax, TscMethodHandler Handler, const std::string& Category = std::string(),
                             const std::string& Description = std::string());
  TscMethodHelper* AddMethodParams(const std::string& Syntax, TscMethodArrayHandler Handler,
                                   const std::string& Category = std::string(), const std::string& Description = std::string());
  // Registers Obj under Name as a variable of its class (ClassName or Obj's class name).
  void AddObject(const std::string& Name, const TscValue& Obj, const std::string& ClassName = std::string());
  void AddVariable(const std::string& Name, const std::string& DeclaredType, const TscValue& Value);
  // Registers a form-like component (a form, data module or frame) by its name, with the
  // components it owns as members of its class; any other unregistered class is ignored.
  void AddComponent(TComponent* Component);
  void AddForm(TComponent* Form) { AddComponent(Form); }


private:
  friend class TscScope;
  void ClearRunState();
  // Runs the module factories AddRTTIOnFirstUse took.
  void RunPendingModules() const;
  // The binding modules, the latest first.
  std::vector<TscRTTIModule*> FModules;
  // The module factories AddRTTIOnFirstUse took, still to run; empty when none wait.
  mutable std::vector<TscModuleFactory> FPendingModules;
};
