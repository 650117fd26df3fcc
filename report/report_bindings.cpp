// The report engine's binding module: unit constants, enumerations and sets, report classes with
// their script members, the global variables object and the date part functions.
#include "report/report_bindings.h"

#include <cmath>
#include <map>
#include <memory>

#include "classlib/forms.h"
#include "classlib/jpeg.h"
#include "classlib/lists.h"
#include "classlib/sysutils.h"
#include "classlib/widestrings.h"
#include "platform/core/codepage.h"
#include "png/png_picture.h"
#include "report/bands.h"
#include "report/dataset.h"
#include "report/dmp.h"
#include "report/engine.h"
#include "report/memo_view.h"
#include "report/options.h"
#include "report/outline.h"
#include "report/prepared_pages.h"
#include "report/report.h"
#include "report/shapes.h"
#include "report/unicode_utils.h"
#include "report/variables.h"
#include "script/binding_helpers.h"
#include "script/graphics_bindings.h"
#include "script/stream_objects.h"

// Parameter lists of handlers that capture: "[X] SC_METHOD_TAIL { ... }".
#define SC_METHOD_TAIL (TObject * Obj, const TscClassRef*, const std::string& Name, TscMethodHelper* M)->Variant
// There is no method helper in this list, so a getter has no script arguments to read. A property
// that takes an index is registered with SC_METHOD_TAIL instead and finds its index in ARG(0).
#define SC_GET_TAIL (TObject * Obj, const TscClassRef*, const std::string&)->Variant
// The assigned value arrives as V. The return type is left to deduction, so a setter body simply
// ends without a return.
#define SC_SET_TAIL (TObject * Obj, const TscClassRef*, const std::string&, const Variant& V)

namespace {

using namespace scbind;

// Compared with the memo font's character set by the Text setter of AddViews: under a font with
// this value, assigned text is taken as UTF-8 without testing its bytes.
constexpr int kDefaultCharset = 1;

// Engine measures are long double; they are narrowed here, so a script sees them with the
// precision of a double.
Variant Ext(long double V) { return Variant(double(V)); }
// The cast pins the Variant constructor to the 32-bit integer. Enumerations are cast to int by the
// caller first, as FieldType does.
Variant Int(int V) { return Variant(int32_t(V)); }
// The way out for engine text: UTF-16 inside, UTF-8 in scripts. Setters take the opposite way
// through Utf8ToUtf16, so a property needs both halves to round-trip.
Variant Text16(const std::u16string& S) { return Variant(Utf16ToUtf8(S)); }

TStream& NeedStream(TscMethodHelper* M, int I) {
  TStream* S = ScStreamOf(M->GetParamValue(I));
  if (!S) throw Exception("Stream required");
  return *S;
}

// Tells UTF-8 text from 8-bit text by the bit patterns of its bytes. "é" as C3 A9 passes: C3
// announces one more byte and A9 begins with the bits 10. A lone E9 fails, since it announces two
// bytes that do not follow. Empty and plain ASCII text pass.
bool IsUtf8(const std::string& S) {
  size_t I = 0;
  while (I < S.size()) {
    unsigned char C = static_cast<unsigned char>(S[I]);
    // The number of continuation bytes the lead byte announces: 0 for ASCII, then 1, 2 or 3 for
    // the leading bits 110, 1110 and 11110. The value 4 stands for any other byte, for instance a
    // continuation byte where a lead is due: A9 matches none of the tests.
    size_t More = C < 0x80 ? 0 : (C >> 5) == 6 ? 1 : (C >> 4) == 14 ? 2 : (C >> 3) == 30 ? 3 : 4;
    if (More == 4 || S.size() - I <= More) return false;
    for (size_t K = 1; K <= More; ++K)
      if ((static_cast<unsigned char>(S[I + K]) >> 6) != 2) return false;
    // Moves past the lead byte and its continuations, so the next byte examined must be a lead
    // again.
    I += More + 1;
  }
  return true;
}

// Joins the names as "A, B, C", the form AddEnum and AddEnumSet are given. The order of Names is
// kept, because a name's place in the list is what gives the script constant its value.
std::string NamesOf(const TEnumInfo* E) {
  std::string R;
  for (const std::string& N : E->Names) R += (R.empty() ? "" : ", ") + N;
  return R;
}

// The names come from the engine's own enumerations, so a script's constant always has the
// ordinal (or set bit) the property it is assigned to expects.
template <class E>
void AddEnumOf(TscScript* S, const char* TypeName) {
  // An enumeration without registered information is skipped silently: the script then lacks the
  // type and its constants.
  if (const TEnumInfo* Info = EnumInfoOf<E>()) S->AddEnum(TypeName, NamesOf(Info));
}
// E is the element enumeration while TypeName is the name of the set, as in TrptFrameType entered
// under "TrptFrameTypes".
template <class E>
void AddSetOf(TscScript* S, const char* TypeName) {
  if (const TEnumInfo* Info = EnumInfoOf<E>()) S->AddEnumSet(TypeName, NamesOf(Info));
}

// Which selects the part: 0 the day, 1 the month, any other value the year. AddFunctions passes 0,
// 1 and 2, so the numbers must be changed in both places together.
int DatePart(const Variant& V, int Which) {
  int Y = 0, M = 0, D = 0;
  DecodeDate(V.AsDateTime(), Y, M, D);
  return Which == 0 ? D : Which == 1 ? M : Y;
}

// The factory in RegisterReportScriptBindings makes an instance for the script it is given, and
// the constructor enters everything into that script. Some handlers capture this to reach FLists,
// so the module has to live as long as the script can call them.
class TReportModule : public TscRTTIModule {
public:
  explicit TReportModule(TscScript* S);

private:
  // Lists handed to scripts for a component's Objects/AllObjects, refilled on each read.
  TList* ListFor(TrptComponent* C, bool All);
  void AddConstants();
  void AddEnums();
  void AddGraphicsAndLists();
  void AddDataSets();
  void AddComponents();
  void AddViews();
  void AddBandsAndPages();
  void AddOptionsAndCollections();
  void AddReport();
  void AddEngineAndOutline();
  void AddFunctions();

  // A plain pointer to the script being filled; the module does not free it.
  TscScript* S;
  // Keyed by component and by the All flag, so Objects and AllObjects of one component are two
  // separate lists. The component pointer serves as a key and is not followed through the map: a
  // later component at the same address finds the old list, which is cleared and refilled on
  // reading. Entries stay until the module is destroyed.
  std::map<std::pair<TrptComponent*, bool>, std::unique_ptr<TList>> FLists;
};

// Returns the same TList for the same component and flag on repeated reads. A script that keeps
// the list and reads the property again sees its list emptied and refilled. It is a snapshot:
// adding to it or deleting from it leaves the component's tree as it was, and the next read
// discards the change. The module owns the list, so the script must not free it.
TList* TReportModule::ListFor(TrptComponent* C, bool All) {
  // The first request for a pair creates an empty pointer here, which the next line fills.
  std::unique_ptr<TList>& L = FLists[{C, All}];
  if (!L) L = std::make_unique<TList>();
  L->Clear();
  for (TrptComponent* O : All ? C->AllObjects() : C->Objects()) L->Add(O);
  return L.get();
}

// The order of the steps carries meaning: a class is entered after the class it names as its
// ancestor, so components come before views and bands, and TrptStretcheable before the memo views.
// Types of properties and parameters are freer: Page names TrptPage in AddComponents, well before
// AddBandsAndPages enters that class.
TReportModule::TReportModule(TscScript* AScript) : TscRTTIModule(AScript), S(AScript) {
  // Comes before the steps because they look up engine classes by name with GetClass.
  RegisterReportClasses();
  AddConstants();
  AddEnums();
  AddGraphicsAndLists();
  AddDataSets();
  AddComponents();
  AddViews();
  AddBandsAndPages();
  AddOptionsAndCollections();
  // The address is passed, so a script works on the object itself and its changes are seen by
  // whoever else uses it. It is cast to TObject* first, the form in which the Variant is to carry
  // an object. Entered after AddOptionsAndCollections, which brings in the class TrptVariables
  // named here.
  S->AddObject("rptGlobalVariables", Variant(static_cast<TObject*>(&rptGlobalVariables())), "TrptVariables");
  AddReport();
  AddEngineAndOutline();
  AddFunctions();
}

// The lengths agree on 96 units to the inch: 96 / 2.54 = 37.7953 for a centimetre, and a tenth of
// either for fr01cm and fr01in. A script multiplies by them, so 2 * fr1cm gives 75.5906.
void TReportModule::AddConstants() {
  for (auto [Name, V] : std::initializer_list<std::pair<const char*, double>>{
           {"fr01cm", 3.77953}, {"fr1cm", 37.7953}, {"fr01in", 9.6}, {"fr1in", 96}, {"fr1CharX", 9.6}, {"fr1CharY", 17}})
    S->AddConst(Name, "Extended", Variant(V));
  // Kept apart from the list above so that the values enter the Variant as int32_t and not as
  // double, in keeping with their declared type Integer.
  for (auto [Name, V] : std::initializer_list<std::pair<const char*, int32_t>>{
           {"clTransparent", 0x1FFFFFFF}, {"crHand", 150}, {"crZoom", 151}, {"crFormat", 152}})
    S->AddConst(Name, "Integer", Variant(V));
}

// The names in quotes are the ones scripts and property declarations use, and they need not equal
// the C++ names. The sets are entered by the plural name of their element type.
void TReportModule::AddEnums() {
  AddEnumOf<TrptStretchMode>(S, "TrptStretchMode");
  AddEnumOf<TrptShiftMode>(S, "TrptShiftMode");
  AddEnumOf<TrptDuplexMode>(S, "TrptDuplexMode");
  // The C++ type and the script type differ here: scripts know TrptBandAlign as TrptAlign.
  AddEnumOf<TrptBandAlign>(S, "TrptAlign");
  AddEnumOf<TrptFrameStyle>(S, "TrptFrameStyle");
  AddSetOf<TrptFrameType>(S, "TrptFrameTypes");
  AddEnumOf<TrptHAlign>(S, "TrptHAlign");
  AddEnumOf<TrptVAlign>(S, "TrptVAlign");
  AddSetOf<TrptRestriction>(S, "TrptRestrictions");
  AddEnumOf<TrptShapeKind>(S, "TrptShapeKind");
  AddSetOf<TrptPreviewButton>(S, "TrptPreviewButtons");
  AddEnumOf<TrptZoomMode>(S, "TrptZoomMode");
  AddEnumOf<TrptPrintPages>(S, "TrptPrintPages");
  AddSetOf<TrptDMPFontStyle>(S, "TrptDMPFontStyles");
  AddEnumOf<TrptRangeBegin>(S, "TrptRangeBegin");
  AddEnumOf<TrptRangeEnd>(S, "TrptRangeEnd");
  AddEnumOf<TrptFieldType>(S, "TrptFieldType");
  AddEnumOf<TrptFormatKind>(S, "TrptFormatKind");
}

void TReportModule::AddGraphicsAndLists() {
  // The result is dropped on purpose: only the class reference is needed here, since the graphics
  // bindings, registered first, bring TGraphic into the script.
  EnsureClass<TGraphic, TPersistent>("TGraphic");
  S->AddClass(EnsureClass<TJPEGImage, TGraphic>("TJPEGImage"), "TGraphic");
  S->AddClass(EnsureClass<TPngPicture, TGraphic>("TPngPicture"), "TGraphic");
  // Without the ancestor in the script, the string list is left out; the picture classes above are
  // entered by then, and the constructor goes on with its next step.
  if (!S->FindClass("TPersistent")) return;
  TscClassVariable* C = S->AddClass(EnsureClass<TWideStrings, TPersistent>("TWideStrings"), "TPersistent");
  if (!C) return;
  // The instance is made from the class the script named, so a descendant that inherits this
  // constructor gets an object of its own type.
  C->AddConstructor("constructor Create", SC_METHOD {
    if (!M->ConstructClass) throw Exception("Class type required");
    return ObjValue(M->ConstructClass->CreateInstance());
  });
  // Handlers capture this helper by value. They run long after this method has returned, so a
  // reference to the local would dangle.
  auto W = [](TObject* O) { return Self<TWideStrings>(O); };
  C->AddMethod("function Add(const S: string): Integer", [W] SC_METHOD_TAIL { return Int(W(Obj)->Add(Utf8ToUtf16(ARG(0).AsString()))); });
  C->AddMethod("function AddObject(const S: string; AObject: TObject): Integer", [W] SC_METHOD_TAIL {
    return Int(W(Obj)->AddObject(Utf8ToUtf16(ARG(0).AsString()), Arg<TObject>(M, 1)));
  });
  C->AddMethod("procedure Clear", [W] SC_METHOD_TAIL {
    W(Obj)->Clear();
    return Variant();
  });
  C->AddMethod("procedure Delete(Index: Integer)", [W] SC_METHOD_TAIL {
    W(Obj)->Delete(ARG(0).AsInteger());
    return Variant();
  });
  C->AddMethod("function IndexOf(const S: string): Integer",
               [W] SC_METHOD_TAIL { return Int(W(Obj)->IndexOf(Utf8ToUtf16(ARG(0).AsString()))); });
  C->AddMethod("procedure Insert(Index: Integer; const S: string)", [W] SC_METHOD_TAIL {
    W(Obj)->Insert(ARG(0).AsInteger(), Utf8ToUtf16(ARG(1).AsString()));
    return Variant();
  });
  C->AddMethod("procedure LoadFromFile(const FileName: string)", [W] SC_METHOD_TAIL {
    W(Obj)->LoadFromFile(ARG(0).AsString());
    return Variant();
  });
  C->AddMethod("procedure LoadFromStream(Stream: TStream)", [W] SC_METHOD_TAIL {
    W(Obj)->LoadFromStream(NeedStream(M, 0));
    return Variant();
  });
  C->AddMethod("procedure SaveToFile(const FileName: string)", [W] SC_METHOD_TAIL {
    W(Obj)->SaveToFile(ARG(0).AsString());
    return Variant();
  });
  C->AddMethod("procedure SaveToStream(Stream: TStream)", [W] SC_METHOD_TAIL {
    W(Obj)->SaveToStream(NeedStream(M, 0));
    return Variant();
  });
  C->AddProperty("Count", "Integer", [W] SC_GET_TAIL { return Int(W(Obj)->Count()); }, nullptr);
  // One handler serves reading and writing. A write arrives under the upper-cased property name
  // with ".SET" appended, the index in ARG(0) and the new value in the parameter after it. A
  // renamed property needs its string in the handler renamed too, or writes would be treated as
  // reads.
  C->AddIndexProperty("Objects", "Integer", "TObject", [W] SC_METHOD_TAIL {
    TWideStrings* L = W(Obj);
    int I = ARG(0).AsInteger();
    if (Name == "OBJECTS.SET") {
      L->SetObjects(I, Arg<TObject>(M, 1));
      return Variant();
    }
    return ObjValue(L->Objects(I));
  });
  C->AddDefaultProperty("Strings", "Integer", "string", [W] SC_METHOD_TAIL {
    TWideStrings* L = W(Obj);
    int I = ARG(0).AsInteger();
    if (Name == "STRINGS.SET") {
      // The line at the index is replaced; its object stays with it.
      TObject* Kept = L->Objects(I);
      // The object has to be read before this line, since deleting the line drops its link. With
      // lines a, b, c and index 1 set to x, the list goes to a, c and then to a, x, c, and the
      // kept object is attached to x again.
      L->Delete(I);
      L->Insert(I, Utf8ToUtf16(ARG(1).AsString()));
      L->SetObjects(I, Kept);
      return Variant();
    }
    return Text16(L->Strings(I));
  });
  C->AddProperty("Text", "string", [W] SC_GET_TAIL { return Text16(W(Obj)->Text()); },
                 [W] SC_SET_TAIL { W(Obj)->SetText(Utf8ToUtf16(V.AsString())); });
}

// Gives scripts the cursor of a dataset: moving it from a script moves the same dataset object the
// report reads, with no copy between them.
void TReportModule::AddDataSets() {
  TscClassVariable* C = S->AddClass(GetClass("TrptDataSet"), "TComponent");
  if (!C) return;
  auto D = [](TObject* O) { return Self<TrptDataSet>(O); };
  // These procedures differ only in the member they call, so a table of member pointers replaces
  // five handlers. "Op = Op" makes a real copy for the lambda, because C++17 does not let a lambda
  // capture a structured binding by its name.
  for (auto [Syntax, Op] : std::initializer_list<std::pair<const char*, void (TrptDataSet::*)()>>{
           {"procedure Open", &TrptDataSet::Open}, {"procedure Close", &TrptDataSet::Close},
           {"procedure First", &TrptDataSet::First}, {"procedure Next", &TrptDataSet::Next},
           {"procedure Prior", &TrptDataSet::Prior}})
    C->AddMethod(Syntax, [D, Op = Op] SC_METHOD_TAIL {
      (D(Obj)->*Op)();
      return Variant();
    });
  C->AddMethod("function Eof: Boolean", [D] SC_METHOD_TAIL { return Variant(D(Obj)->Eof()); });
  C->AddMethod("function FieldsCount: Integer", [D] SC_METHOD_TAIL { return Int(D(Obj)->FieldsCount()); });
  C->AddMethod("function HasField(const fName: String): Boolean",
               [D] SC_METHOD_TAIL { return Variant(D(Obj)->HasField(ARG(0).AsString())); });
  C->AddMethod("function IsBlobField(const fName: String): Boolean",
               [D] SC_METHOD_TAIL { return Variant(D(Obj)->IsBlobField(ARG(0).AsString())); });
  C->AddMethod("function RecordCount: Integer", [D] SC_METHOD_TAIL { return Int(D(Obj)->RecordCount()); });
  // A nil list, or an object that is not a TStrings, makes the call do nothing instead of raising
  // an error.
  C->AddMethod("procedure GetFieldList(List: TStrings)", [D] SC_METHOD_TAIL {
    if (TStrings* L = Arg<TStrings>(M, 0)) D(Obj)->GetFieldList(L);
    return Variant();
  });
  // Read from the dataset at the moment of access. The null setter makes it read-only, so a script
  // changes the record through First, Next and Prior.
  C->AddProperty("RecNo", "Integer", [D] SC_GET_TAIL { return Int(D(Obj)->RecNo); }, nullptr);
  // The final true goes with index properties whose handlers have no ".SET" branch, as with those
  // below and the Items of TrptStyles. Add such a branch before dropping it.
  C->AddIndexProperty("DisplayText", "String", "String",
                      [D] SC_METHOD_TAIL { return Variant(D(Obj)->DisplayText(ARG(0).AsString())); }, true);
  C->AddIndexProperty("DisplayWidth", "String", "Integer",
                      [D] SC_METHOD_TAIL { return Int(D(Obj)->DisplayWidth(ARG(0).AsString())); }, true);
  // Returned as the ordinal. It compares correctly with the script's constants because AddEnums
  // takes their names, in order, from the same enumeration.
  C->AddIndexProperty("FieldType", "String", "TrptFieldType",
                      [D] SC_METHOD_TAIL { return Int(int(D(Obj)->FieldType(ARG(0).AsString()))); }, true);
  C->AddIndexProperty("Value", "String", "Variant", [D] SC_METHOD_TAIL { return D(Obj)->Value(ARG(0).AsString()); }, true);
  S->AddClass(GetClass("TrptUserDataSet"), "TrptDataSet");
  S->AddClass(GetClass("TrptCustomDBDataSet"), "TrptDataSet");
}

void TReportModule::AddComponents() {
  TscClassVariable* C = S->AddClass(GetClass("TrptComponent"), "TComponent");
  // A null class skips these members alone; the classes after the block are entered all the same.
  // AddDataSets, by contrast, returns at this point.
  if (C) {
    auto R = [](TObject* O) { return Self<TrptComponent>(O); };
    C->AddMethod("procedure Clear", [R] SC_METHOD_TAIL {
      R(Obj)->Clear();
      return Variant();
    });
    C->AddMethod("function FindObject(s: String): TrptComponent",
                 [R] SC_METHOD_TAIL { return ObjValue(R(Obj)->FindObject(ARG(0).AsString())); });
    C->AddMethod("procedure LoadFromStream(Stream: TStream)", [R] SC_METHOD_TAIL {
      R(Obj)->LoadFromStream(NeedStream(M, 0));
      return Variant();
    });
    // The handler reads ARG(1) without asking whether it was given, so it relies on the default in
    // the declaration. The two have to stay in step.
    C->AddMethod("procedure SaveToStream(Stream: TStream; SaveChildren: Boolean = True)", [R] SC_METHOD_TAIL {
      R(Obj)->SaveToStream(NeedStream(M, 0), ARG(1).AsBoolean());
      return Variant();
    });
    C->AddMethod("procedure SetBounds(ALeft, ATop, AWidth, AHeight: Extended)", [R] SC_METHOD_TAIL {
      R(Obj)->SetBounds(ARG(0).AsDouble(), ARG(1).AsDouble(), ARG(2).AsDouble(), ARG(3).AsDouble());
      return Variant();
    });
    // Captures the module for ListFor, which keeps the list alive after the getter returns; a list
    // local to the handler would be gone by the time the script used it.
    C->AddProperty("Objects", "TList", [this, R] SC_GET_TAIL { return ObjValue(ListFor(R(Obj), false)); }, nullptr);
    C->AddProperty("AllObjects", "TList", [this, R] SC_GET_TAIL { return ObjValue(ListFor(R(Obj), true)); }, nullptr);
    // Assigning nil detaches the component, since the cast then yields a null parent. The check
    // for a running engine stands before SetParent, so a refused move leaves the tree untouched.
    C->AddProperty(
        "Parent", "TrptComponent", [R] SC_GET_TAIL { return ObjValue(R(Obj)->Parent()); },
        [R] SC_SET_TAIL {
          auto* NewParent = dynamic_cast<TrptComponent*>(ScObject(V));
          R(Obj)->RefuseMoveWhilePrinted(NewParent);
          R(Obj)->SetParent(NewParent);
        });
    C->AddProperty("Page", "TrptPage", [R] SC_GET_TAIL { return ObjValue(R(Obj)->Page()); }, nullptr);
    // Computed from the component's place in the tree and therefore without a setter; a script
    // moves the component through SetBounds or its own coordinates.
    C->AddProperty("AbsLeft", "Extended", [R] SC_GET_TAIL { return Ext(R(Obj)->AbsLeft()); }, nullptr);
    C->AddProperty("AbsTop", "Extended", [R] SC_GET_TAIL { return Ext(R(Obj)->AbsTop()); }, nullptr);
  }
  S->AddClass(GetClass("TrptReportComponent"), "TrptComponent");
  S->AddClass(GetClass("TrptDialogComponent"), "TrptReportComponent");
  if ((C = S->AddClass(GetClass("TrptDialogControl"), "TrptReportComponent")))
    C->AddMethod("procedure SetFocus", SC_METHOD {
      // The control may not exist yet or may have no window of its own. Both give a null pointer
      // here, and the call then does nothing.
      if (auto* W = dynamic_cast<TWinControl*>(Self<TrptDialogControl>(Obj)->Control())) W->SetFocus();
      return Variant();
    });
}

void TReportModule::AddViews() {
  S->AddClass(GetClass("TrptFrameLine"), "TPersistent");
  S->AddClass(GetClass("TrptFrame"), "TPersistent");
  if (TscClassVariable* C = S->AddClass(GetClass("TrptView"), "TrptReportComponent"))
    C->AddProperty("TagStr", "String", SC_GET { return Variant(Self<TrptView>(Obj)->TagStr); },
                   SC_SET { Self<TrptView>(Obj)->TagStr = V.AsString(); });
  S->AddClass(GetClass("TrptShapeView"), "TrptView");
  // Has to precede the memo and line views below, which name it as their ancestor and so inherit
  // CalcHeight.
  if (TscClassVariable* C = S->AddClass(GetClass("TrptStretcheable"), "TrptView"))
    C->AddMethod("function CalcHeight: Extended", SC_METHOD { return Ext(Self<TrptStretcheable>(Obj)->CalcHeight()); });
  S->AddClass(GetClass("TrptHighlight"), "TPersistent");
  S->AddClass(GetClass("TrptFormat"), "TPersistent");
  if (TscClassVariable* C = S->AddClass(GetClass("TrptCustomMemoView"), "TrptStretcheable")) {
    auto Mv = [](TObject* O) { return Self<TrptCustomMemoView>(O); };
    C->AddMethod("function CalcWidth: Extended", [Mv] SC_METHOD_TAIL { return Ext(Mv(Obj)->CalcWidth()); });
    // The setter looks at the font as it is at that moment, so a script that wants 8-bit text
    // decoded must set the character set first. With character set 204, the bytes CF F0 are not
    // UTF-8, as F0 cannot continue CF, and are decoded by the font's set; the same letters sent as
    // UTF-8 pass the test and are converted directly.
    C->AddProperty("Text", "String", [Mv] SC_GET_TAIL { return Text16(Mv(Obj)->Text()); },
                   [Mv] SC_SET_TAIL {
                     TrptCustomMemoView* Memo = Mv(Obj);
                     std::string Value = V.AsString();
                     // Program text is UTF-8; bytes that are not, under a font of another
                     // character set, are that character set's 8-bit text.
                     int Charset = Memo->Font()->Charset();
                     if (Charset != kDefaultCharset && !IsUtf8(Value))
                       Memo->SetText(AnsiToWideByCharset(Value, Charset, 0));
                     else
                       Memo->SetText(Utf8ToUtf16(Value));
                   });
    // Unlike Text, this property takes the bytes for the font's character set in both directions
    // and does not test for UTF-8. The set is looked up on each access, so changing the font
    // between writing and reading can change the bytes that come back.
    C->AddProperty("AnsiText", "String",
                   [Mv] SC_GET_TAIL {
                     TrptCustomMemoView* Memo = Mv(Obj);
                     return Variant(WideToAnsiByCharset(Memo->Text(), Memo->Font()->Charset(), 0));
                   },
                   [Mv] SC_SET_TAIL {
                     TrptCustomMemoView* Memo = Mv(Obj);
                     Memo->SetText(AnsiToWideByCharset(V.AsString(), Memo->Font()->Charset(), 0));
                   });
    // Declared as the string list of AddGraphicsAndLists, so a script reaches single lines through
    // the handlers there, with their UTF-8 conversion. That class has to be in the script for the
    // members to be found.
    C->AddProperty("Lines", "TWideStrings", [Mv] SC_GET_TAIL { return ObjValue(Mv(Obj)->Memo()); },
                   [Mv] SC_SET_TAIL { Mv(Obj)->SetMemo(dynamic_cast<TWideStrings*>(ScObject(V))); });
    C->AddProperty("Value", "Variant", [Mv] SC_GET_TAIL { return Mv(Obj)->Value; }, nullptr);
  }
  for (const char* Name : {"TrptMemoView", "TrptSysMemoView", "TrptDMPMemoView"}) S->AddClass(GetClass(Name), "TrptCustomMemoView");
  S->AddClass(GetClass("TrptCustomLineView"), "TrptStretcheable");
  S->AddClass(GetClass("TrptLineView"), "TrptCustomLineView");
  S->AddClass(GetClass("TrptDMPLineView"), "TrptCustomLineView");
  S->AddClass(GetClass("TrptDMPCommand"), "TrptView");
  // The file is loaded into the view's picture object; the view itself has no part in reading it.
  if (TscClassVariable* C = S->AddClass(GetClass("TrptPictureView"), "TrptView"))
    C->AddMethod("procedure LoadFromFile(filename: String)", SC_METHOD {
      Self<TrptPictureView>(Obj)->Picture()->LoadFromFile(ARG(0).AsString());
      return Variant();
    });
  S->AddClass(GetClass("TrptSubreport"), "TrptView");
}

void TReportModule::AddBandsAndPages() {
  if (TscClassVariable* C = S->AddClass(GetClass("TrptBand"), "TrptReportComponent"))
    C->AddProperty("Overflow", "Boolean", SC_GET { return Variant(Self<TrptBand>(Obj)->Overflow()); }, nullptr);
  // The data band is entered here because the next loop names it as an ancestor.
  for (const char* Name : {"TrptDataBand", "TrptHeader", "TrptFooter"}) S->AddClass(GetClass(Name), "TrptBand");
  for (const char* Name : {"TrptMasterData", "TrptDetailData", "TrptSubdetailData", "TrptDataBand4", "TrptDataBand5", "TrptDataBand6"})
    S->AddClass(GetClass(Name), "TrptDataBand");
  for (const char* Name : {"TrptPageHeader", "TrptPageFooter", "TrptColumnHeader", "TrptColumnFooter", "TrptGroupHeader",
                           "TrptGroupFooter", "TrptReportTitle", "TrptReportSummary", "TrptChild", "TrptOverlay"})
    S->AddClass(GetClass(Name), "TrptBand");
  S->AddClass(GetClass("TrptPage"), "TrptComponent");
  S->AddClass(GetClass("TrptReportPage"), "TrptPage");
  // The dialog's result lives in its form, which ShowModal and ModalResult reach by way of the
  // page.
  if (TscClassVariable* C = S->AddClass(GetClass("TrptDialogPage"), "TrptPage")) {
    // Gives null while the page has no form. ModalResult then reads as mrNone, and a value
    // assigned to it is dropped.
    auto FormOf = [](TObject* O) { return dynamic_cast<TCustomForm*>(Self<TrptDialogPage>(O)->DialogForm()); };
    C->AddMethod("function ShowModal: Integer", SC_METHOD { return Int(Self<TrptDialogPage>(Obj)->ShowModal()); });
    C->AddProperty("ModalResult", "Integer", [FormOf] SC_GET_TAIL {
      TCustomForm* F = FormOf(Obj);
      return Int(F ? F->ModalResult() : mrNone);
    }, [FormOf] SC_SET_TAIL {
      if (TCustomForm* F = FormOf(Obj)) F->SetModalResult(V.AsInteger());
    });
  }
  S->AddClass(GetClass("TrptDMPPage"), "TrptReportPage");
  S->AddClass(GetClass("TrptDataPage"), "TrptPage");
}

void TReportModule::AddOptionsAndCollections() {
  if (TscClassVariable* C = S->AddClass(GetClass("TrptEngineOptions"), "TPersistent"))
    C->AddProperty("DestroyForms", "Boolean", SC_GET { return Variant(Self<TrptEngineOptions>(Obj)->DestroyForms); },
                   SC_SET { Self<TrptEngineOptions>(Obj)->DestroyForms = V.AsBoolean(); });
  for (const char* Name : {"TrptPrintOptions", "TrptPreviewOptions", "TrptReportOptions"}) S->AddClass(GetClass(Name), "TPersistent");
  S->AddClass(GetClass("TrptVariable"), "TCollectionItem");
  // Shared by TrptVariables and TrptArray, whose constructors take no arguments. TrptStyles has
  // its own, because it must be given a report.
  auto Construct = SC_METHOD {
    if (!M->ConstructClass) throw Exception("Class type required");
    return ObjValue(M->ConstructClass->CreateInstance());
  };
  if (TscClassVariable* C = S->AddClass(GetClass("TrptVariables"), "TCollection")) {
    C->AddConstructor("constructor Create", Construct);
    // The default property lets a script index the object directly. The name is converted to a
    // string, while the value passes as the Variant it is, so its type is not changed here.
    C->AddDefaultProperty("Variables", "String", "Variant", SC_METHOD {
      TrptVariables* L = Self<TrptVariables>(Obj);
      if (Name == "VARIABLES.SET") {
        L->SetVariables(ARG(0).AsString(), ARG(1));
        return Variant();
      }
      return L->Variables(ARG(0).AsString());
    });
  }
  S->AddClass(GetClass("TrptStyleItem"), "TCollectionItem");
  if (TscClassVariable* C = S->AddClass(EnsureClass<TrptStyles, TCollection>("TrptStyles"), "TCollection")) {
    auto St = [](TObject* O) { return Self<TrptStyles>(O); };
    // ConstructClass serves only as a check that a class was named; the object made is a plain
    // TrptStyles. CreateInstance would not do, as it has no way to pass the report on.
    C->AddConstructor("constructor Create(AReport: TrptReport)", SC_METHOD {
      if (!M->ConstructClass) throw Exception("Class type required");
      return ObjValue(new TrptStyles(Arg<TrptReport>(M, 0)));
    });
    C->AddDefaultProperty("Items", "Integer", "TrptStyleItem",
                          [St] SC_METHOD_TAIL { return ObjValue(St(Obj)->Items(ARG(0).AsInteger())); }, true);
    C->AddMethod("function Add: TrptStyleItem", [St] SC_METHOD_TAIL { return ObjValue(St(Obj)->Add()); });
    C->AddMethod("function Find(const Name: String): TrptStyleItem",
                 [St] SC_METHOD_TAIL { return ObjValue(St(Obj)->Find(ARG(0).AsString())); });
    C->AddMethod("procedure Apply", [St] SC_METHOD_TAIL {
      St(Obj)->Apply();
      return Variant();
    });
    // As with GetFieldList, an argument that is no TStrings makes the call do nothing.
    C->AddMethod("procedure GetList(List: TStrings)", [St] SC_METHOD_TAIL {
      if (TStrings* L = Arg<TStrings>(M, 0)) St(Obj)->GetList(L);
      return Variant();
    });
    C->AddMethod("procedure LoadFromFile(const FileName: String)", [St] SC_METHOD_TAIL {
      St(Obj)->LoadFromFile(ARG(0).AsString());
      return Variant();
    });
    C->AddMethod("procedure LoadFromStream(Stream: TStream)", [St] SC_METHOD_TAIL {
      St(Obj)->LoadFromStream(NeedStream(M, 0));
      return Variant();
    });
    C->AddMethod("procedure SaveToFile(const FileName: String)", [St] SC_METHOD_TAIL {
      St(Obj)->SaveToFile(ARG(0).AsString());
      return Variant();
    });
    C->AddMethod("procedure SaveToStream(Stream: TStream)", [St] SC_METHOD_TAIL {
      St(Obj)->SaveToStream(NeedStream(M, 0));
      return Variant();
    });
  }
  // The key is passed on as a Variant, so it may be a number or a string, whereas TrptVariables
  // turns its key into a string.
  if (TscClassVariable* C = S->AddClass(GetClass("TrptArray"), "TCollection")) {
    C->AddConstructor("constructor Create", Construct);
    C->AddDefaultProperty("Variables", "Variant", "Variant", SC_METHOD {
      TrptArray* L = Self<TrptArray>(Obj);
      if (Name == "VARIABLES.SET") {
        L->SetVariables(ARG(0), ARG(1));
        return Variant();
      }
      return L->Variables(ARG(0));
    });
  }
}

void TReportModule::AddReport() {
  TscClassVariable* C = S->AddClass(GetClass("TrptReport"), "TrptComponent");
  if (!C) return;
  auto R = [](TObject* O) { return Self<TrptReport>(O); };
  // The null context means the report's own script, and true marks the call as coming from a
  // script, so the expression is evaluated in the surroundings of the caller.
  C->AddMethod("function Calc(const Expr: String): Variant",
               [R] SC_METHOD_TAIL { return R(Obj)->Calc(ARG(0).AsString(), nullptr, true); });
  C->AddMethod("function GetDataset(const Alias: String): TrptDataset",
               [R] SC_METHOD_TAIL { return ObjValue(R(Obj)->GetDataset(ARG(0).AsString())); });
  // The false asks for no exception when the file is not found, so the script has to look at the
  // result.
  C->AddMethod("function LoadFromFile(const FileName: String): Boolean",
               [R] SC_METHOD_TAIL { return Variant(R(Obj)->LoadFromFile(ARG(0).AsString(), false)); });
  C->AddMethod("procedure SaveToFile(const FileName: String)", [R] SC_METHOD_TAIL {
    R(Obj)->SaveToFile(ARG(0).AsString());
    return Variant();
  });
  // Arms the report's timer, so the script goes on before the preparation it asked for has begun.
  // Called during a preparation of the same report, it raises an error that ends the script.
  C->AddMethod("procedure ShowReport", [R] SC_METHOD_TAIL {
    R(Obj)->ShowReport(true);
    return Variant();
  });
  // Writing goes through SetTerminated and not to the field, so whatever the setter does applies
  // to scripts as well.
  C->AddProperty("Terminated", "Boolean", [R] SC_GET_TAIL { return Variant(R(Obj)->Terminated()); },
                 [R] SC_SET_TAIL { R(Obj)->SetTerminated(V.AsBoolean()); });
  // The address of the report's own member: a script may change the contents but cannot put
  // another object in its place, and the pointer is good only as long as the report lives. Styles
  // works the same way.
  C->AddProperty("Variables", "TrptVariables", [R] SC_GET_TAIL { return ObjValue(&R(Obj)->Variables); }, nullptr);
  C->AddProperty("Styles", "TrptStyles", [R] SC_GET_TAIL { return ObjValue(&R(Obj)->Styles); }, nullptr);
}

void TReportModule::AddEngineAndOutline() {
  TscClassVariable* C = S->AddClass(EnsureClass<TrptCustomEngine, TPersistent>("TrptCustomEngine"), "TPersistent");
  if (C) {
    auto E = [](TObject* O) { return Self<TrptCustomEngine>(O); };
    // Anchors live in the prepared pages of the engine's report.
    auto Pages = [](TrptCustomEngine* En) {
      // Null in two cases: the engine has no report, or the report's prepared pages are absent or
      // of another class. Both end in the exception below, so AddAnchor and GetAnchorPage can use
      // the result directly.
      auto* P = En->OwnerReport ? dynamic_cast<TrptPreviewPages*>(En->OwnerReport->PreviewPages.get()) : nullptr;
      if (!P) throw Exception("The report has no prepared pages");
      return P;
    };
    C->AddMethod("procedure AddAnchor(const Text: String)", [E, Pages] SC_METHOD_TAIL {
      Pages(E(Obj))->AddAnchor(ARG(0).AsString());
      return Variant();
    });
    C->AddMethod("procedure NewPage", [E] SC_METHOD_TAIL {
      E(Obj)->NewPage();
      return Variant();
    });
    C->AddMethod("procedure NewColumn", [E] SC_METHOD_TAIL {
      E(Obj)->NewColumn();
      return Variant();
    });
    // The check needs both a run in progress and a band of that very report. A nil band bypasses
    // it and is passed to the engine. The message names the band, or its class if it has no name.
    C->AddMethod("procedure ShowBand(Band: TrptBand)", [E] SC_METHOD_TAIL {
      // The engine shows the bands of the report it prints; another band would be walked with
      // nothing holding it in place.
      TrptCustomEngine* En = E(Obj);
      TrptBand* Band = Arg<TrptBand>(M, 0);
      if (Band && (!En->RunActive || Band->Report() != En->OwnerReport))
        throw Exception("Engine.ShowBand(" + (Band->Name().empty() ? Band->ClassName() : Band->Name()) +
                        ") is not allowed while the report is being prepared: the engine shows only the bands of "
                        "the report it prints");
      En->ShowBand(Band);
      return Variant();
    });
    C->AddMethod("procedure StopReport", [E] SC_METHOD_TAIL {
      E(Obj)->StopReport();
      return Variant();
    });
    C->AddMethod("function FreeSpace: Extended", [E] SC_METHOD_TAIL { return Ext(E(Obj)->FreeSpace()); });
    C->AddMethod("function GetAnchorPage(const Text: String): Integer",
                 [E, Pages] SC_METHOD_TAIL { return Int(Pages(E(Obj))->GetAnchorPage(ARG(0).AsString())); });
  }
  // Adds no members of its own: scripts use a TrptEngine through what TrptCustomEngine was given
  // above.
  S->AddClass(EnsureClass<TrptEngine, TrptCustomEngine>("TrptEngine"), "TrptCustomEngine");
  if ((C = S->AddClass(EnsureClass<TrptCustomOutline, TPersistent>("TrptCustomOutline"), "TPersistent"))) {
    auto O = [](TObject* Ob) { return Self<TrptCustomOutline>(Ob); };
    // The item records the engine's present vertical position, found through the prepared pages
    // and their report, so it points to where printing stands at the call. If a link in that chain
    // is missing, the position is 0. It is rounded to a whole number, halves away from zero: 118.6
    // becomes 119.
    C->AddMethod("procedure AddItem(const Text: String)", [O] SC_METHOD_TAIL {
      TrptCustomOutline* Outline = O(Obj);
      TrptReport* Report = Outline->PreviewPages ? Outline->PreviewPages->Report : nullptr;
      long double Y = Report && Report->Engine ? Report->Engine->CurY : 0;
      Outline->AddItem(ARG(0).AsString(), int(std::lround(double(Y))));
      return Variant();
    });
    C->AddMethod("procedure LevelRoot", [O] SC_METHOD_TAIL {
      O(Obj)->LevelRoot();
      return Variant();
    });
    C->AddMethod("procedure LevelUp", [O] SC_METHOD_TAIL {
      O(Obj)->LevelUp();
      return Variant();
    });
  }
  S->AddClass(EnsureClass<TrptOutline, TrptCustomOutline>("TrptOutline"), "TrptCustomOutline");
}

// Plain functions and not methods, so a script calls them without an object. The last argument
// files them under the category "ctDate".
void TReportModule::AddFunctions() {
  S->AddMethod("function DayOf(Date: TDateTime): Integer", SC_METHOD { return Int(DatePart(ARG(0), 0)); }, "ctDate");
  S->AddMethod("function MonthOf(Date: TDateTime): Integer", SC_METHOD { return Int(DatePart(ARG(0), 1)); }, "ctDate");
  S->AddMethod("function YearOf(Date: TDateTime): Integer", SC_METHOD { return Int(DatePart(ARG(0), 2)); }, "ctDate");
}

}  // namespace

// May be called repeatedly; the flag lets the first call alone do the work. Without it a second
// call would append another factory, and the same classes, constants and functions would be
// entered twice into a script.
void RegisterReportScriptBindings() {
  static bool Done = false;
  if (Done) return;
  Done = true;
  // The drawing classes come first: the pictures here name TGraphic as their ancestor.
  ScRegisterGraphicsBindings();
  // A component a script made is the script's to free, but not while the engine holds it, or
  // holds what it owns or (a report object) what stands in its tree, whatever its class.
  ScAddFreeCheck([](TObject* Obj) {
    // Objects that are not components pass this check without a test. For a component the refusal
    // comes as an exception, before anything is freed.
    if (auto* C = dynamic_cast<TComponent*>(Obj)) TrptComponent::RefuseFreeWhilePrinted(C);
  });
  // What is stored is a factory, not a module: a script gets its own TReportModule when the
  // factory is run for it, and with it its own object lists.
  RTTIModuleList().push_back([](TscScript* S) -> std::unique_ptr<TscRTTIModule> { return std::make_unique<TReportModule>(S); });
}
