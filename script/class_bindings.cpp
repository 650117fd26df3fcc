// Binding modules of the class library: objects, persistent objects, collections, lists,
// string lists, components and the script XML document; and the INI-file classes.
#include <algorithm>
#include <memory>

#include "classlib/collection.h"
#include "classlib/inifiles.h"
#include "classlib/lists.h"
#include "classlib/persistent.h"
#include "classlib/strings.h"
#include "classlib/typinfo.h"
#include "script/binding_helpers.h"
#include "script/languages.h"
#include "script/sc_xml.h"
#include "script/stream_objects.h"
#include "script/script.h"

// Registers constants, enumerations, classes and their members on a TscScript, pairing each
// member's script declaration with a handler that turns script arguments into C++ calls and the
// result into a Variant. All registration happens in the constructors of two modules, which the
// factory functions at the end create. The INI module names TObject as a parent but leaves its
// registration to the classes module. Scripts hold streams inside TscStreamObject wrappers.
// ScStreamOf unwraps them: nil gives nullptr, while another object, or a wrapper without a stream,
// raises EInvalidCast. The pointer it returns is borrowed from the wrapper.
TStream* ScStreamOf(const Variant& V) {
  TObject* O = ScObject(V);
  if (!O) return nullptr;
  auto* S = dynamic_cast<TscStreamObject*>(O);
  if (!S || !S->Stream) throw EInvalidCast("Invalid class typecast");
  return S->Stream;
}

namespace {

using namespace scbind;

// For parameters where a stream is mandatory. ScStreamOf lets nil through as nullptr, so the test
// here turns that into an exception, and handlers can pass the reference on without a check of
// their own. Handlers that accept nil call ScStreamOf directly instead.
TStream& NeedStream(TscMethodHelper* M, int I) {
  TStream* S = ScStreamOf(M->GetParamValue(I));
  if (!S) throw Exception("Stream required");
  return *S;
}

// The counterpart of NeedStream for the object a method is called on. A wrapper can exist with no
// stream inside, so the pointer is tested on each call before it is dereferenced.
TStream& SelfStream(TObject* Obj) {
  auto* S = Self<TscStreamObject>(Obj);
  if (!S->Stream) throw Exception("Stream required");
  return *S->Stream;
}

// Has no members beyond its constructor, which does all the work by registering on the script it
// is given.
class TClassesModule : public TscRTTIModule {
public:
  explicit TClassesModule(TscScript* S);
};

// Parents are given by name, and each class is added after the block that adds its parent, so keep
// that order when adding one. Within the handlers, ARG(I) is the argument as a Variant, Arg<T>(M,
// I) is the argument as an object pointer, and ObjValue wraps an object for the script. Procedures
// return an empty Variant.
TClassesModule::TClassesModule(TscScript* S) : TscRTTIModule(S) {
  // The open modes 0 to 2 and the share modes from 0x10 up use separate bits, so a script can
  // combine them: fmOpenReadWrite or fmShareDenyWrite is 2 + 0x20 = 0x22. The soFrom values are
  // the numbers that the Seek handler of TStream compares against.
  for (auto [Name, V] : std::initializer_list<std::pair<const char*, int32_t>>{
           {"fmCreate", 0xFFFF}, {"fmOpenRead", 0}, {"fmOpenWrite", 1}, {"fmOpenReadWrite", 2}, {"fmShareExclusive", 0x10},
           {"fmShareDenyWrite", 0x20}, {"fmShareDenyNone", 0x40}, {"soFromBeginning", 0}, {"soFromCurrent", 1}, {"soFromEnd", 2}})
    S->AddConst(Name, "Integer", Variant(V));
  // The order of the names matters. The Duplicates property of TStringList passes the value as a
  // plain number and casts it to the C++ TDuplicates, so both enumerations must list their values
  // in the same order.
  S->AddEnum("TDuplicates", "dupIgnore, dupAccept, dupError");
  S->AddEnum("TPrinterOrientation", "poPortrait, poLandscape");

  // The result of AddClass is tested before members are added, here and in the blocks below. A
  // null result skips the members of that class only, and registration goes on with the next one.
  TscClassVariable* C = S->AddClass(ClassInfoOf<TObject>(), "");
  if (C) {
    // ConstructClass is the class the script is creating, so this one handler can make instances
    // of different classes. Without it there is nothing to instantiate, hence the exception.
    C->AddConstructor("constructor Create", SC_METHOD {
      // A C++ object cannot exist without its constructor: the class's own one runs.
      if (!M->ConstructClass) throw Exception("Class type required");
      return ObjValue(M->ConstructClass->CreateInstance());
    });
    // The order of the steps counts: nil is let through first, then ownership is tested, and
    // ScCheckFree sees the object while it still exists. An exception from either check leaves the
    // handler before the delete.
    C->AddMethod("procedure Free", SC_METHOD {
      // Free of nil does nothing; a freed object never gets here (ScObject refuses it). What a
      // host or another object owns (a document's root, a report's band) is freed by its owner,
      // which would otherwise free it a second time.
      if (!Obj) return Variant();
      if (!ScCreatedByScript(Obj)) throw EInvalidPointer(SObjectNotOwned);
      ScCheckFree(Obj);
      delete Obj;
      return Variant();
    });
    C->AddMethod("function ClassName: String", SC_METHOD { return Variant(Self<TObject>(Obj)->ClassName()); });
  }
  if ((C = S->AddClass(ClassInfoOf<TPersistent>(), "TObject")))
    C->AddMethod("procedure Assign(Source: TPersistent)", SC_METHOD {
      Self<TPersistent>(Obj)->Assign(Arg<TPersistent>(M, 0));
      return Variant();
    });
  // Has no members of its own here, so the returned class variable is not kept. The registration
  // gives the script the type that the Items property of TCollection returns.
  S->AddClass(EnsureClass<TCollectionItem, TPersistent>("TCollectionItem"), "TPersistent");
  if ((C = S->AddClass(EnsureClass<TCollection, TPersistent>("TCollection"), "TPersistent"))) {
    C->AddMethod("procedure Clear", SC_METHOD {
      Self<TCollection>(Obj)->Clear();
      return Variant();
    });
    // A null setter goes with a property that has no write handler; Count changes only through the
    // methods that add or remove entries.
    C->AddProperty("Count", "Integer", SC_GET { return Variant(int32_t(Self<TCollection>(Obj)->Count())); }, nullptr);
    // The closing true accompanies indexed properties whose handler has no branch for writing.
    // Those that do handle a SET name, such as Items of TList, leave it out.
    C->AddDefaultProperty("Items", "Integer", "TCollectionItem", SC_METHOD { return ObjValue(Self<TCollection>(Obj)->Items(ARG(0).AsInteger())); }, true);
  }
  // The list stores bare pointers, and none of these handlers deletes an object when its entry is
  // removed or cleared.
  if ((C = S->AddClass(EnsureClass<TList, TObject>("TList"), "TObject"))) {
    C->AddMethod("function Add(Item: TObject): Integer", SC_METHOD { return Variant(int32_t(Self<TList>(Obj)->Add(Arg<TObject>(M, 0)))); });
    C->AddMethod("procedure Clear", SC_METHOD {
      Self<TList>(Obj)->Clear();
      return Variant();
    });
    C->AddMethod("procedure Delete(Index: Integer)", SC_METHOD {
      Self<TList>(Obj)->Delete(ARG(0).AsInteger());
      return Variant();
    });
    C->AddMethod("function IndexOf(Item: TObject): Integer", SC_METHOD { return Variant(int32_t(Self<TList>(Obj)->IndexOf(Arg<TObject>(M, 0)))); });
    C->AddMethod("procedure Insert(Index: Integer; Item: TObject)", SC_METHOD {
      Self<TList>(Obj)->Insert(ARG(0).AsInteger(), Arg<TObject>(M, 1));
      return Variant();
    });
    C->AddMethod("function Remove(Item: TObject): Integer", SC_METHOD { return Variant(int32_t(Self<TList>(Obj)->Remove(Arg<TObject>(M, 0)))); });
    C->AddProperty("Count", "Integer", SC_GET { return Variant(int32_t(Self<TList>(Obj)->Count())); }, nullptr);
    // One handler serves both reading and writing, and Name tells which. The name arrives in upper
    // case with .SET appended for a write, so the text compared here must follow the property name
    // if that is ever changed.
    C->AddDefaultProperty("Items", "Integer", "TObject", SC_METHOD {
      TList* L = Self<TList>(Obj);
      if (Name == "ITEMS.SET") {
        // On a write the index comes first and the new value after it: List[2] := X arrives with 2
        // as argument 0 and X as argument 1.
        L->Put(ARG(0).AsInteger(), Arg<TObject>(M, 1));
        return Variant();
      }
      return ObjValue(static_cast<TObject*>(L->Items(ARG(0).AsInteger())));
    });
  }
  // No constructor is bound here or on TStringList; the only one along their chain of parents is
  // that of TObject, which creates the instance from the class itself.
  if ((C = S->AddClass(EnsureClass<TStrings, TPersistent>("TStrings"), "TPersistent"))) {
    C->AddMethod("function Add(const S: string): Integer", SC_METHOD { return Variant(int32_t(Self<TStrings>(Obj)->Add(ARG(0).AsString()))); });
    C->AddMethod("function AddObject(const S: string; AObject: TObject): Integer",
                 SC_METHOD { return Variant(int32_t(Self<TStrings>(Obj)->AddObject(ARG(0).AsString(), Arg<TObject>(M, 1)))); });
    C->AddMethod("procedure Clear", SC_METHOD {
      Self<TStrings>(Obj)->Clear();
      return Variant();
    });
    C->AddMethod("procedure Delete(Index: Integer)", SC_METHOD {
      Self<TStrings>(Obj)->Delete(ARG(0).AsInteger());
      return Variant();
    });
    C->AddMethod("function IndexOf(const S: string): Integer", SC_METHOD { return Variant(int32_t(Self<TStrings>(Obj)->IndexOf(ARG(0).AsString()))); });
    C->AddMethod("function IndexOfName(const Name: string): Integer",
                 SC_METHOD { return Variant(int32_t(Self<TStrings>(Obj)->IndexOfName(ARG(0).AsString()))); });
    C->AddMethod("function IndexOfObject(AObject: TObject): Integer",
                 SC_METHOD { return Variant(int32_t(Self<TStrings>(Obj)->IndexOfObject(Arg<TObject>(M, 0)))); });
    C->AddMethod("procedure Insert(Index: Integer; const S: string)", SC_METHOD {
      Self<TStrings>(Obj)->Insert(ARG(0).AsInteger(), ARG(1).AsString());
      return Variant();
    });
    C->AddMethod("procedure InsertObject(Index: Integer; const S: string; AObject: TObject)", SC_METHOD {
      Self<TStrings>(Obj)->InsertObject(ARG(0).AsInteger(), ARG(1).AsString(), Arg<TObject>(M, 2));
      return Variant();
    });
    C->AddMethod("procedure LoadFromFile(const FileName: string)", SC_METHOD {
      Self<TStrings>(Obj)->LoadFromFile(ARG(0).AsString());
      return Variant();
    });
    C->AddMethod("procedure LoadFromStream(Stream: TStream)", SC_METHOD {
      Self<TStrings>(Obj)->LoadFromStream(NeedStream(M, 0));
      return Variant();
    });
    C->AddMethod("procedure SaveToFile(const FileName: string)", SC_METHOD {
      Self<TStrings>(Obj)->SaveToFile(ARG(0).AsString());
      return Variant();
    });
    C->AddMethod("procedure Move(CurIndex, NewIndex: Integer)", SC_METHOD {
      Self<TStrings>(Obj)->Move(ARG(0).AsInteger(), ARG(1).AsInteger());
      return Variant();
    });
    C->AddMethod("procedure SaveToStream(Stream: TStream)", SC_METHOD {
      Self<TStrings>(Obj)->SaveToStream(NeedStream(M, 0));
      return Variant();
    });
    C->AddProperty("CommaText", "string", SC_GET { return Variant(Self<TStrings>(Obj)->CommaText()); },
                   SC_SET { Self<TStrings>(Obj)->SetCommaText(V.AsString()); });
    C->AddProperty("Count", "Integer", SC_GET { return Variant(int32_t(Self<TStrings>(Obj)->Count())); }, nullptr);
    C->AddIndexProperty("Names", "Integer", "string", SC_METHOD { return Variant(Self<TStrings>(Obj)->Names(ARG(0).AsInteger())); }, true);
    // Follows the same pattern as Items of TList: a name of OBJECTS.SET means a write, with the
    // index in argument 0 and the object in argument 1. Any other name is treated as a read.
    C->AddIndexProperty("Objects", "Integer", "TObject", SC_METHOD {
      TStrings* L = Self<TStrings>(Obj);
      if (Name == "OBJECTS.SET") {
        L->SetObjects(ARG(0).AsInteger(), Arg<TObject>(M, 1));
        return Variant();
      }
      return ObjValue(L->Objects(ARG(0).AsInteger()));
    });
    // The index is a string here, not a number. L.Values['a'] := 'b' arrives as VALUES.SET with
    // 'a' in argument 0 and 'b' in argument 1, while a read brings only the key.
    C->AddIndexProperty("Values", "String", "string", SC_METHOD {
      TStrings* L = Self<TStrings>(Obj);
      if (Name == "VALUES.SET") {
        L->SetValues(ARG(0).AsString(), ARG(1).AsString());
        return Variant();
      }
      return Variant(L->Values(ARG(0).AsString()));
    });
    C->AddDefaultProperty("Strings", "Integer", "string", SC_METHOD {
      TStrings* L = Self<TStrings>(Obj);
      if (Name == "STRINGS.SET") {
        L->SetStrings(ARG(0).AsInteger(), ARG(1).AsString());
        return Variant();
      }
      return Variant(L->Strings(ARG(0).AsInteger()));
    });
    C->AddProperty("Text", "string", SC_GET { return Variant(Self<TStrings>(Obj)->Text()); },
                   SC_SET { Self<TStrings>(Obj)->SetText(V.AsString()); });
  }
  if ((C = S->AddClass(EnsureClass<TStringList, TStrings>("TStringList"), "TStrings"))) {
    // The C++ Find needs an int to write into, so a local takes the position and SetParamValue
    // copies it back to the script's var parameter. That happens whether or not the string was
    // found, so a script must look at the result before using Index as a match.
    C->AddMethod("function Find(s: String; var Index: Integer): Boolean", SC_METHOD {
      int Index = 0;
      bool Found = Self<TStringList>(Obj)->Find(ARG(0).AsString(), Index);
      M->SetParamValue(1, Variant(int32_t(Index)));
      return Variant(Found);
    });
    C->AddMethod("procedure Sort", SC_METHOD {
      Self<TStringList>(Obj)->Sort();
      return Variant();
    });
    // Duplicates is a plain field, read and written as a number. The cast does not check the
    // range, so the value relies on the script using the TDuplicates names registered above.
    C->AddProperty("Duplicates", "TDuplicates", SC_GET { return Variant(int32_t(Self<TStringList>(Obj)->Duplicates)); },
                   SC_SET { Self<TStringList>(Obj)->Duplicates = TDuplicates(V.AsInteger()); });
    C->AddProperty("Sorted", "Boolean", SC_GET { return Variant(Self<TStringList>(Obj)->Sorted()); },
                   SC_SET { Self<TStringList>(Obj)->SetSorted(V.AsBoolean()); });
  }
  // The script name TStream stands for the TscStreamObject wrapper, not for the C++ TStream.
  // Handlers therefore reach the real stream through SelfStream for the object itself and through
  // NeedStream for a parameter.
  if ((C = S->AddClass(EnsureClass<TscStreamObject, TObject>("TStream"), "TObject"))) {
    // With a size of 10, a position of 7 and a requested count of 100, Left is 3 and only 3 bytes
    // are allocated and read. A negative count becomes 0. A position past the end would make the
    // difference negative, and the max keeps the upper bound of the clamp from falling below its
    // lower one. The buffer is then cut to what Read returned, so its length matches the result
    // for a successful read.
    C->AddMethod("function Read(var Buffer: string; Count: Longint): Longint", SC_METHOD {
      // The buffer holds what the stream can give, not what the script asks for.
      TStream& Stream = SelfStream(Obj);
      const int64_t Left = std::max<int64_t>(0, Stream.Size() - Stream.Position());
      const auto Count = int32_t(std::clamp<int64_t>(ARG(1).AsInteger(), 0, Left));
      std::string Buf(size_t(Count), '\0');
      int32_t N = Stream.Read(Buf.data(), Count);
      Buf.resize(size_t(std::max(0, N)));
      M->SetParamValue(0, Variant(Buf));
      return Variant(N);
    });
    // A count of 10 with a text of 4 bytes writes 4, and a negative count writes nothing. The
    // result is what the stream reports as written, which a script can compare with the count it
    // asked for.
    C->AddMethod("function Write(Buffer: string; Count: Longint): Longint", SC_METHOD {
      // Never more bytes than the text has.
      std::string Buf = ARG(0).AsString();
      int32_t Count = std::clamp(ARG(1).AsInteger(), 0, int32_t(Buf.size()));
      return Variant(SelfStream(Obj).Write(Buf.data(), Count));
    });
    // Only 1 and 2 are recognised as current position and end. Every other origin, 0 included,
    // counts from the beginning instead of raising an error.
    C->AddMethod("function Seek(Offset: Longint; Origin: Word): Longint", SC_METHOD {
      int O = ARG(1).AsInteger();
      TSeekOrigin Origin = O == 1 ? TSeekOrigin::soCurrent : O == 2 ? TSeekOrigin::soEnd : TSeekOrigin::soBeginning;
      return Variant(int32_t(SelfStream(Obj).Seek(ARG(0).AsInteger(), Origin)));
    });
    C->AddMethod("function CopyFrom(Source: TStream; Count: Longint): Longint",
                 SC_METHOD { return Variant(int64_t(SelfStream(Obj).CopyFrom(NeedStream(M, 0), ARG(1).AsInteger()))); });
    C->AddProperty("Position", "Longint", SC_GET { return Variant(int64_t(SelfStream(Obj).Position())); },
                   SC_SET { SelfStream(Obj).SetPosition(V.AsInt64()); });
    C->AddProperty("Size", "Longint", SC_GET { return Variant(int64_t(SelfStream(Obj).Size())); }, nullptr);
  }
  // Needs a constructor of its own because the stream has to be given a file name and mode. The
  // mode is narrowed to 16 bits, which keeps fmCreate (0xFFFF) intact. The unique_ptr hands the
  // new file stream over to the wrapper, so the script deals with a single object.
  if ((C = S->AddClass(EnsureClass<TscFileStreamObject, TscStreamObject>("TFileStream"), "TStream")))
    C->AddConstructor("constructor Create(Filename: String; Mode: Word)", SC_METHOD {
      return ObjValue(new TscFileStreamObject(std::make_unique<TFileStream>(ARG(0).AsString(), uint16_t(ARG(1).AsInteger()))));
    });
  // These members go through Memory() because the wrapper's general Stream pointer has only the
  // base type, which does not offer the memory stream's own loading and saving calls.
  if ((C = S->AddClass(EnsureClass<TscMemoryStreamObject, TscStreamObject>("TMemoryStream"), "TStream"))) {
    C->AddMethod("procedure Clear", SC_METHOD {
      Self<TscMemoryStreamObject>(Obj)->Memory()->Clear();
      return Variant();
    });
    C->AddMethod("procedure LoadFromStream(Stream: TStream)", SC_METHOD {
      Self<TscMemoryStreamObject>(Obj)->Memory()->LoadFromStream(NeedStream(M, 0));
      return Variant();
    });
    C->AddMethod("procedure LoadFromFile(Filename: String)", SC_METHOD {
      Self<TscMemoryStreamObject>(Obj)->Memory()->LoadFromFile(ARG(0).AsString());
      return Variant();
    });
    C->AddMethod("procedure SaveToStream(Stream: TStream)", SC_METHOD {
      Self<TscMemoryStreamObject>(Obj)->Memory()->SaveToStream(NeedStream(M, 0));
      return Variant();
    });
    C->AddMethod("procedure SaveToFile(Filename: String)", SC_METHOD {
      Self<TscMemoryStreamObject>(Obj)->Memory()->SaveToFile(ARG(0).AsString());
      return Variant();
    });
  }
  // Replaces the constructor without parameters by one that takes an owner and passes it to
  // CreateInstance. Owner has no setter, so a script can choose the owner only at creation.
  if ((C = S->AddClass(ClassInfoOf<TComponent>(), "TPersistent"))) {
    C->AddConstructor("constructor Create(AOwner: TComponent)", SC_METHOD {
      if (!M->ConstructClass) throw Exception("Class type required");
      return ObjValue(M->ConstructClass->CreateInstance(Arg<TComponent>(M, 0)));
    });
    C->AddProperty("Owner", "TComponent", SC_GET { return ObjValue(Self<TComponent>(Obj)->Owner()); }, nullptr);
  }
  if ((C = S->AddClass(EnsureClass<TscXMLItem, TObject>("TscXMLItem"), "TObject"))) {
    C->AddConstructor("constructor Create", SC_METHOD { return ObjValue(new TscXMLItem()); });
    // A nil item is ignored without an error, and the same holds for InsertItem below. The item is
    // handed over as a pointer, not as a copy made here.
    C->AddMethod("procedure AddItem(Item: TscXMLItem)", SC_METHOD {
      if (TscXMLItem* I = Arg<TscXMLItem>(M, 0)) Self<TscXMLItem>(Obj)->AddItem(I);
      return Variant();
    });
    C->AddMethod("procedure Clear", SC_METHOD {
      Self<TscXMLItem>(Obj)->Clear();
      return Variant();
    });
    C->AddMethod("procedure InsertItem(Index: Integer; Item: TscXMLItem)", SC_METHOD {
      if (TscXMLItem* I = Arg<TscXMLItem>(M, 1)) Self<TscXMLItem>(Obj)->InsertItem(ARG(0).AsInteger(), I);
      return Variant();
    });
    C->AddMethod("function Add: TscXMLItem", SC_METHOD { return ObjValue(Self<TscXMLItem>(Obj)->Add()); });
    C->AddMethod("function Find(const Name: String): Integer", SC_METHOD { return Variant(int32_t(Self<TscXMLItem>(Obj)->Find(ARG(0).AsString()))); });
    C->AddMethod("function FindItem(const Name: String): TscXMLItem", SC_METHOD { return ObjValue(Self<TscXMLItem>(Obj)->FindItem(ARG(0).AsString())); });
    C->AddMethod("function Root: TscXMLItem", SC_METHOD { return ObjValue(Self<TscXMLItem>(Obj)->Root()); });
    C->AddProperty("Data", "Integer", SC_GET { return Variant(Self<TscXMLItem>(Obj)->Data); },
                   SC_SET { Self<TscXMLItem>(Obj)->Data = V.AsInteger(); });
    C->AddProperty("Count", "Integer", SC_GET { return Variant(int32_t(Self<TscXMLItem>(Obj)->Count())); }, nullptr);
    // The index is checked before Items is called. With a Count of 3 the valid indexes are 0 to 2,
    // and both -1 and 3 raise EListError with the index in the message.
    C->AddDefaultProperty("Items", "Integer", "TscXMLItem", SC_METHOD {
      TscXMLItem* X = Self<TscXMLItem>(Obj);
      int I = ARG(0).AsInteger();
      if (I < 0 || I >= X->Count()) throw EListError("List index out of bounds (" + std::to_string(I) + ")");
      return ObjValue(X->Items(I));
    }, true);
    // The attribute name serves as the index. A write arrives as PROP.SET with the name in
    // argument 0 and the text in argument 1.
    C->AddIndexProperty("Prop", "String", "String", SC_METHOD {
      TscXMLItem* X = Self<TscXMLItem>(Obj);
      if (Name == "PROP.SET") {
        X->SetProp(ARG(0).AsString(), ARG(1).AsString());
        return Variant();
      }
      return Variant(X->Prop(ARG(0).AsString()));
    });
    C->AddProperty("Name", "String", SC_GET { return Variant(Self<TscXMLItem>(Obj)->Name); },
                   SC_SET { Self<TscXMLItem>(Obj)->Name = V.AsString(); });
    C->AddProperty("Parent", "TscXMLItem", SC_GET { return ObjValue(Self<TscXMLItem>(Obj)->Parent()); }, nullptr);
    C->AddProperty("Text", "String", SC_GET { return Variant(Self<TscXMLItem>(Obj)->Text); },
                   SC_SET { Self<TscXMLItem>(Obj)->Text = V.AsString(); });
  }
  // Saving and loading by stream insist on a real stream, since NeedStream raises an exception for
  // nil. Root is read-only: a script changes the tree through the item it returns and cannot put
  // another item in its place.
  if ((C = S->AddClass(EnsureClass<TscXMLDocument, TObject>("TscXMLDocument"), "TObject"))) {
    C->AddConstructor("constructor Create", SC_METHOD { return ObjValue(new TscXMLDocument()); });
    C->AddMethod("procedure SaveToStream(Stream: TStream)", SC_METHOD {
      Self<TscXMLDocument>(Obj)->SaveToStream(NeedStream(M, 0));
      return Variant();
    });
    C->AddMethod("procedure LoadFromStream(Stream: TStream)", SC_METHOD {
      Self<TscXMLDocument>(Obj)->LoadFromStream(NeedStream(M, 0));
      return Variant();
    });
    C->AddMethod("procedure SaveToFile(const FileName: String)", SC_METHOD {
      Self<TscXMLDocument>(Obj)->SaveToFile(ARG(0).AsString());
      return Variant();
    });
    C->AddMethod("procedure LoadFromFile(const FileName: String)", SC_METHOD {
      Self<TscXMLDocument>(Obj)->LoadFromFile(ARG(0).AsString());
      return Variant();
    });
    C->AddProperty("Root", "TscXMLItem", SC_GET { return ObjValue(Self<TscXMLDocument>(Obj)->Root()); }, nullptr);
  }
}

// Like TClassesModule, it does its work in the constructor.
class TIniModule : public TscRTTIModule {
public:
  explicit TIniModule(TscScript* S);
};

// Registers the common base first, then the two concrete classes that name it as their parent.
// Typed reading and writing is bound on the base; the members added by AddCommon and AddStreams
// are bound separately on each concrete class.
TIniModule::TIniModule(TscScript* S) : TscRTTIModule(S) {
  TscClassVariable* C = S->AddClass(EnsureClass<TCustomIniFile, TObject>("TCustomIniFile"), "TObject");
  // Without the base class the concrete ones would have no parent to refer to, so nothing more is
  // registered.
  if (!C) return;
  // Both classes are looked up here, well before they are added to the script, because the
  // constructor below captures MemClass to recognise a request for the in-memory kind.
  TClass MemClass = EnsureClass<TMemIniFile, TCustomIniFile>("TMemIniFile");
  TClass IniClass = EnsureClass<TIniFile, TCustomIniFile>("TIniFile");
  // The lambda is written out in full because it captures MemClass; the other handlers need no
  // captured values and use SC_METHOD.
  C->AddConstructor("constructor Create(const FileName: String)", [MemClass](TObject*, const TscClassRef*, const std::string&, TscMethodHelper* M) -> Variant {
    std::string File = ARG(0).AsString();
    // Anything that is not TMemIniFile or a descendant becomes a TIniFile, including a request for
    // TCustomIniFile itself and a call with no class set.
    if (M->ConstructClass && M->ConstructClass->InheritsFrom(MemClass)) return ObjValue(new TMemIniFile(File));
    return ObjValue(new TIniFile(File));
  });
  C->AddMethod("function ReadInteger(const Section, Ident: String; Default: LongInt): LongInt",
               SC_METHOD { return Variant(Self<TCustomIniFile>(Obj)->ReadInteger(ARG(0).AsString(), ARG(1).AsString(), ARG(2).AsInteger())); });
  C->AddMethod("procedure WriteInteger(const Section, Ident: String; Value: LongInt)", SC_METHOD {
    Self<TCustomIniFile>(Obj)->WriteInteger(ARG(0).AsString(), ARG(1).AsString(), ARG(2).AsInteger());
    return Variant();
  });
  C->AddMethod("function ReadBool(const Section, Ident: String; Default: Boolean): Boolean",
               SC_METHOD { return Variant(Self<TCustomIniFile>(Obj)->ReadBool(ARG(0).AsString(), ARG(1).AsString(), ARG(2).AsBoolean())); });
  C->AddMethod("procedure WriteBool(const Section, Ident: String; Value: Boolean)", SC_METHOD {
    Self<TCustomIniFile>(Obj)->WriteBool(ARG(0).AsString(), ARG(1).AsString(), ARG(2).AsBoolean());
    return Variant();
  });
  // FromDate marks the number as a date, so the script receives a date value; ReadFloat returns a
  // plain number. The default is passed as a double, the numeric form of TDateTime. ReadDateTime
  // and ReadTime work the same way.
  C->AddMethod("function ReadDate(const Section, Name: String; Default: TDateTime): TDateTime",
               SC_METHOD { return Variant::FromDate(Self<TCustomIniFile>(Obj)->ReadDate(ARG(0).AsString(), ARG(1).AsString(), ARG(2).AsDouble())); });
  C->AddMethod("procedure WriteDate(const Section, Name: String; Value: TDateTime)", SC_METHOD {
    Self<TCustomIniFile>(Obj)->WriteDate(ARG(0).AsString(), ARG(1).AsString(), ARG(2).AsDouble());
    return Variant();
  });
  C->AddMethod("function ReadDateTime(const Section, Name: String; Default: TDateTime): TDateTime",
               SC_METHOD { return Variant::FromDate(Self<TCustomIniFile>(Obj)->ReadDateTime(ARG(0).AsString(), ARG(1).AsString(), ARG(2).AsDouble())); });
  C->AddMethod("procedure WriteDateTime(const Section, Name: String; Value: TDateTime)", SC_METHOD {
    Self<TCustomIniFile>(Obj)->WriteDateTime(ARG(0).AsString(), ARG(1).AsString(), ARG(2).AsDouble());
    return Variant();
  });
  C->AddMethod("function ReadFloat(const Section, Name: String; Default: Double): Double",
               SC_METHOD { return Variant(Self<TCustomIniFile>(Obj)->ReadFloat(ARG(0).AsString(), ARG(1).AsString(), ARG(2).AsDouble())); });
  C->AddMethod("procedure WriteFloat(const Section, Name: String; Value: Double)", SC_METHOD {
    Self<TCustomIniFile>(Obj)->WriteFloat(ARG(0).AsString(), ARG(1).AsString(), ARG(2).AsDouble());
    return Variant();
  });
  C->AddMethod("function ReadTime(const Section, Name: String; Default: TDateTime): TDateTime",
               SC_METHOD { return Variant::FromDate(Self<TCustomIniFile>(Obj)->ReadTime(ARG(0).AsString(), ARG(1).AsString(), ARG(2).AsDouble())); });
  C->AddMethod("procedure WriteTime(const Section, Name: String; Value: TDateTime);", SC_METHOD {
    Self<TCustomIniFile>(Obj)->WriteTime(ARG(0).AsString(), ARG(1).AsString(), ARG(2).AsDouble());
    return Variant();
  });
  // The value 4A6F yields the two bytes 0x4A and 0x6F and returns 2. All bytes are collected
  // before anything goes to the stream. A missing or empty value returns 0, an odd last digit is
  // left out, and a nil stream still gets the byte count as the result.
  C->AddMethod("function ReadBinaryStream(const Section, Name: String; Value: TStream): Integer", SC_METHOD {
    // Hexadecimal text, two digits per byte, as the class library writes binary values.
    std::string Hex = Self<TCustomIniFile>(Obj)->ReadString(ARG(0).AsString(), ARG(1).AsString(), "");
    TStream* Out = ScStreamOf(ARG(2));
    std::string Bytes;
    for (size_t I = 0; I + 1 < Hex.size(); I += 2) {
      // Built up digit by digit: for 4A it goes from 0 to 4, then to 4 * 16 + 10 = 74.
      int V = 0;
      for (char Ch : {Hex[I], Hex[I + 1]}) {
        int D = (Ch >= '0' && Ch <= '9') ? Ch - '0' : (Ch >= 'A' && Ch <= 'F') ? Ch - 'A' + 10 : (Ch >= 'a' && Ch <= 'f') ? Ch - 'a' + 10 : -1;
        // One character that is not a hexadecimal digit rejects the whole value. As writing comes
        // after the loop, the stream is still untouched at this point.
        if (D < 0) return Variant(int32_t(0));
        V = V * 16 + D;
      }
      Bytes += char(V);
    }
    if (Out && !Bytes.empty()) Out->WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
    return Variant(int32_t(Bytes.size()));
  });
  // Reads from the stream's current position, without rewinding it, until Read returns 0 or less.
  // The input goes through a 4096-byte buffer, but the full text, twice as long as the data, is
  // gathered in memory before the single WriteString.
  C->AddMethod("procedure WriteBinaryStream(const Section, Name: String; Value: TStream)", SC_METHOD {
    TStream& In = NeedStream(M, 2);
    std::string Hex;
    char Buf[4096];
    static const char* Digits = "0123456789ABCDEF";
    for (int32_t N; (N = In.Read(Buf, sizeof Buf)) > 0;)
      for (int32_t I = 0; I < N; ++I) {
        // High half first, so 0x4A becomes 4 and then A, the order ReadBinaryStream expects. The
        // cast to unsigned char keeps bytes from 0x80 up from being widened as negative numbers
        // where char is signed.
        Hex += Digits[(static_cast<unsigned char>(Buf[I]) >> 4) & 15];
        Hex += Digits[static_cast<unsigned char>(Buf[I]) & 15];
      }
    Self<TCustomIniFile>(Obj)->WriteString(ARG(0).AsString(), ARG(1).AsString(), Hex);
    return Variant();
  });
  C->AddMethod("function SectionExists(const Section: String): Boolean",
               SC_METHOD { return Variant(Self<TCustomIniFile>(Obj)->SectionExists(ARG(0).AsString())); });
  C->AddMethod("function ValueExists(const Section, Ident: String): Boolean",
               SC_METHOD { return Variant(Self<TCustomIniFile>(Obj)->ValueExists(ARG(0).AsString(), ARG(1).AsString())); });
  // Stores a list as Items0, Items1 and so on plus a Count key; a list of a and b gives Items0=a,
  // Items1=b, Count=2. With IsClear the whole section goes first, unrelated keys included. Without
  // it, entries left from a longer list stay in the file, but ReadTStrings stops at Count. A nil
  // list is written as Count=0.
  C->AddMethod("procedure WriteTStrings(const Section :String; Value :TStrings; IsClear :Boolean = True)", SC_METHOD {
    TCustomIniFile* F = Self<TCustomIniFile>(Obj);
    std::string Section = ARG(0).AsString();
    TStrings* L = Arg<TStrings>(M, 1);
    if (ARG(2).AsBoolean()) F->EraseSection(Section);
    int N = L ? L->Count() : 0;
    for (int I = 0; I < N; ++I) F->WriteString(Section, "Items" + std::to_string(I), L->Strings(I));
    F->WriteInteger(Section, "Count", N);
    return Variant();
  });
  // The reverse of WriteTStrings. Count decides how many entries are read, so a section without it
  // adds none, though IsClear still empties the list. A missing ItemsN key adds an empty string,
  // which keeps later entries at their positions. With IsClear off, the entries are appended. A
  // nil list changes nothing.
  C->AddMethod("function ReadTStrings(const Section :String; Value :TStrings; IsClear :Boolean = True): String;", SC_METHOD {
    TCustomIniFile* F = Self<TCustomIniFile>(Obj);
    std::string Section = ARG(0).AsString();
    TStrings* L = Arg<TStrings>(M, 1);
    int N = F->ReadInteger(Section, "Count", 0);
    if (!L) return Variant(int32_t(0));
    if (ARG(2).AsBoolean()) L->Clear();
    for (int I = 0; I < N; ++I) L->Add(F->ReadString(Section, "Items" + std::to_string(I), ""));
    return Variant(int32_t(0));
  });
  C->AddProperty("FileName", "String", SC_GET { return Variant(Self<TCustomIniFile>(Obj)->FileName()); }, nullptr);

  // The string, section and key members of the two concrete classes.
  auto AddCommon = [](TscClassVariable* K) {
    // The handlers in this lambda work on TCustomIniFile, the shared base, so the same code fits
    // whichever class variable is passed as K.
    K->AddMethod("procedure WriteString(const Section, Ident, Value: String)", SC_METHOD {
      Self<TCustomIniFile>(Obj)->WriteString(ARG(0).AsString(), ARG(1).AsString(), ARG(2).AsString());
      return Variant();
    });
    K->AddMethod("function ReadString(const Section, Ident, Default: String): String;",
                 SC_METHOD { return Variant(Self<TCustomIniFile>(Obj)->ReadString(ARG(0).AsString(), ARG(1).AsString(), ARG(2).AsString())); });
    // Delivers only the values of a section, without their keys. The section is read into a
    // temporary list first, so the caller's list is cleared only after the reading has succeeded.
    // A nil list is accepted and receives nothing.
    K->AddMethod("procedure ReadSectionValuesEx(const Section: String; Strings: TStrings)", SC_METHOD {
      TStringList Temp;
      Self<TCustomIniFile>(Obj)->ReadSectionValues(ARG(0).AsString(), Temp);
      if (TStrings* L = Arg<TStrings>(M, 1)) {
        L->Clear();
        for (int I = 0; I < Temp.Count(); ++I) {
          std::string Line = Temp.Strings(I);
          size_t Eq = Line.find('=');
          // Cuts at the first equals sign, so a=b=c gives b=c. A line without one still adds an
          // empty string, so positions match those of ReadSectionValues.
          L->Add(Eq == std::string::npos ? std::string() : Line.substr(Eq + 1));
        }
      }
      return Variant();
    });
    K->AddMethod("procedure DeleteKey(const Section, Ident: String)", SC_METHOD {
      Self<TCustomIniFile>(Obj)->DeleteKey(ARG(0).AsString(), ARG(1).AsString());
      return Variant();
    });
    // A nil list makes the call do nothing. The test is needed because the C++ method takes the
    // list by reference; ReadSections and ReadSectionValues below are guarded in the same way.
    K->AddMethod("procedure ReadSection(const Section: String; Strings: TStrings)", SC_METHOD {
      if (TStrings* L = Arg<TStrings>(M, 1)) Self<TCustomIniFile>(Obj)->ReadSection(ARG(0).AsString(), *L);
      return Variant();
    });
    K->AddMethod("procedure ReadSections(Strings: TStrings)", SC_METHOD {
      if (TStrings* L = Arg<TStrings>(M, 0)) Self<TCustomIniFile>(Obj)->ReadSections(*L);
      return Variant();
    });
    K->AddMethod("procedure ReadSectionValues(const Section: String; Strings: TStrings)", SC_METHOD {
      if (TStrings* L = Arg<TStrings>(M, 1)) Self<TCustomIniFile>(Obj)->ReadSectionValues(ARG(0).AsString(), *L);
      return Variant();
    });
    K->AddMethod("procedure EraseSection(const Section: String)", SC_METHOD {
      Self<TCustomIniFile>(Obj)->EraseSection(ARG(0).AsString());
      return Variant();
    });
  };
  // The whole file as lines, to and from a stream.
  auto AddStreams = [](TscClassVariable* K) {
    // The source depends on the class. TMemIniFile supplies the lines it holds in memory, while
    // for TIniFile the file is read again from disk under its FileName. A nil object or stream
    // ends the call quietly, unlike the handlers that use NeedStream.
    K->AddMethod("procedure SaveIniFileToStream(oStream: TStream)", SC_METHOD {
      TStream* Out = ScStreamOf(ARG(0));
      if (!Obj || !Out) return Variant();
      TStringList Lines;
      if (auto* Mem = dynamic_cast<TMemIniFile*>(Obj)) Mem->GetStrings(Lines);
      else if (auto* File = dynamic_cast<TIniFile*>(Obj)) Lines.LoadFromFile(File->FileName());
      else return Variant();
      Lines.SaveToStream(*Out);
      return Variant();
    });
    // For TMemIniFile this replaces the content in memory; for TIniFile it overwrites the file on
    // disk. The lines are loaded completely before the target is touched, so an exception while
    // reading the stream leaves the existing content as it was.
    K->AddMethod("procedure LoadIniFileFromStream(oStream: TStream)", SC_METHOD {
      TStream* In = ScStreamOf(ARG(0));
      if (!Obj || !In) return Variant();
      TStringList Lines;
      Lines.LoadFromStream(*In);
      if (auto* Mem = dynamic_cast<TMemIniFile*>(Obj)) Mem->SetStrings(Lines);
      else if (auto* File = dynamic_cast<TIniFile*>(Obj)) Lines.SaveToFile(File->FileName());
      return Variant();
    });
  };
  if (TscClassVariable* K = S->AddClass(MemClass, "TCustomIniFile")) {
    // Creates a TMemIniFile directly, so this class does not depend on the choice made in the base
    // constructor.
    K->AddConstructor("constructor Create(const FileName: String)", SC_METHOD { return ObjValue(new TMemIniFile(ARG(0).AsString())); });
    AddCommon(K);
    // Emptying is done by setting an empty list of lines, which replaces the content through the
    // same call that the SetStrings member uses.
    K->AddMethod("procedure Clear", SC_METHOD {
      Self<TMemIniFile>(Obj)->SetStrings(TStringList());
      return Variant();
    });
    K->AddMethod("procedure GetStrings(List: TStrings)", SC_METHOD {
      if (TStrings* L = Arg<TStrings>(M, 0)) Self<TMemIniFile>(Obj)->GetStrings(*L);
      return Variant();
    });
    // A nil list leaves the content as it is; it does not count as an empty list. Use Clear for
    // that.
    K->AddMethod("procedure SetStrings(List: TStrings)", SC_METHOD {
      if (TStrings* L = Arg<TStrings>(M, 0)) Self<TMemIniFile>(Obj)->SetStrings(*L);
      return Variant();
    });
    AddStreams(K);
  }
  // Adds no constructor, so the one bound on TCustomIniFile is the nearest; its fallback branch
  // creates a TIniFile.
  if (TscClassVariable* K = S->AddClass(IniClass, "TCustomIniFile")) {
    AddCommon(K);
    AddStreams(K);
  }
}

}  // namespace

// The module classes are local to this file, so callers reach them through these two functions.
// Creating a module already registers everything, and the script must not be null because the
// constructors use it at once. The caller owns the returned module.
std::unique_ptr<TscRTTIModule> ScCreateClassesModule(TscScript* Script) { return std::make_unique<TClassesModule>(Script); }
std::unique_ptr<TscRTTIModule> ScCreateIniModule(TscScript* Script) { return std::make_unique<TIniModule>(Script); }
