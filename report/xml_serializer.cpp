/*
 * Turns trees of report objects into XML elements whose attributes are property values, and
 * rebuilds objects from such text. Writing runs from WriteRootComponent through WriteElement and
 * GetPropsString to WriteProps, which leaves out values equal to a default or to those of a
 * reference object. Reading splits the text into attributes and hands them to ApplyAttribute;
 * object references are queued, since their targets may not exist yet. FinishTree then reads the
 * deferred binary data, resolves the references and calls Loaded, in that order. TrptAttributePlan
 * converts an attribute text once, so that ApplyPlan can set it on many objects. Owner is the
 * component against which names and paths are resolved throughout.
 */
#include "report/xml_serializer.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "classlib/collection.h"
#include "classlib/filer.h"
#include "classlib/forms.h"
#include "classlib/widestrings.h"
#include "platform/core/codepage.h"
#include "report/report.h"
#include "report/resources.h"
#include "report/utils.h"

namespace {

// The list text without one final line break (kept when the text is that break alone).
std::string WithoutFinalBreak(std::string Text) {
  // One break goes at most: "a\r\n\r\n" becomes "a\r\n", so an empty last line survives.
  if (Text.size() > 2 && Text.compare(Text.size() - 2, 2, "\r\n") == 0) Text.resize(Text.size() - 2);
  return Text;
}

// The defined properties of an object in the class library's streaming format.
void WriteDefinedPropertiesTo(TMemoryStream& M, TPersistent* P, TComponent* Root) {
  TWriter W(M);
  W.SetRoot(Root);
  W.WriteDefinedProperties(P);
}

// Reads name after name from the decoded bytes and offers each to the object. A false answer ends
// the loop, because nothing here could skip the value and find the next name. Properties read
// before that point stay set.
void ReadDefinedPropertiesHex(TPersistent* P, TComponent* Root, const std::string& Hex) {
  TMemoryStream M;
  HexToStream(Hex, M);
  M.SetPosition(0);
  TReader R(M);
  R.SetRoot(Root);
  try {
    while (!R.AtEnd()) {
      std::string Name = R.ReadStr();
      if (!R.ReadDefinedProperty(P, Name)) break;
    }
  } catch (const std::exception&) {
    // The first unreadable property ends the data.
  }
}

// The flag is asked first; a property without a function is stored by the flag alone.
bool IsStoredFor(PPropInfo P, TObject* O) { return P->StoredFlag && (!P->StoredFn || P->StoredFn(O)); }

// Gives values of different variant types one integer form, so that a value, a reference value and
// a declared default can be compared. A character counts as its unsigned first byte: "A" gives 65,
// and bytes above 127 stay positive.
int64_t Ordinal(PPropInfo P, const Variant& V) {
  if (P->Kind == TTypeKind::tkChar) {
    std::string S = V.AsString();
    return S.empty() ? 0 : uint8_t(S[0]);
  }
  if (V.Type() == varBoolean) return V.AsBoolean() ? 1 : 0;
  return V.AsInt64();
}

// The written form has to suit ApplyAttribute: enumerations go by name, while a character goes as
// its number, "65" for "A", which is read back with StrToInt. An enumeration without type
// information also falls back to its number.
std::string OrdinalText(PPropInfo P, int64_t Value) {
  if (P->Kind == TTypeKind::tkEnumeration) {
    if (P->IsBoolean) return Value ? "True" : "False";
    if (const TEnumInfo* E = P->EnumInfo()) return E->NameOf(int(Value));
  }
  return IntToStr(Value);
}

// Calls F(Name, Value) for each attribute of an attribute text, values as written (escaped).
template <class F>
void ForEachAttribute(const std::string& Text, F&& Visit) {
  // For the text Left="10" Top="5" the callback gets Left with 10, then Top with 5. The scan ends
  // without an error at the first piece that lacks a name, an equals sign or an opening quote;
  // pairs before it have been delivered by then.
  size_t I = 0;
  while (I < Text.size()) {
    while (I < Text.size() && Text[I] == ' ') ++I;
    size_t Eq = Text.find('=', I);
    if (Eq == std::string::npos) break;
    std::string Name = TrimRight(Text.substr(I, Eq - I));
    if (Name.empty()) break;
    size_t Open = Text.find('"', Eq);
    if (Open == std::string::npos) break;
    size_t Close = Text.find('"', Open + 1);
    if (Close == std::string::npos) Close = Text.size();
    std::string Value = Text.substr(Open + 1, Close - Open - 1);
    I = Close + 1;
    Visit(Name, Value);
  }
}

}  // namespace

// Stream may be null when just attribute text or single elements are exchanged, as CopyTreeFrom
// does. WriteObject needs it, and so do WriteRootComponent and ReadRootComponent when called
// without an item.
TrptXMLSerializer::TrptXMLSerializer(TStream* Stream) : FStream(Stream) {
  // Ignoring duplicates works on a sorted list, so both settings belong together: a message raised
  // by many objects is kept once. The messages come out in sorted order, not in the order they
  // arose.
  Errors.SetSorted(true);
  Errors.Duplicates = dupIgnore;
}

// ---- writing

std::string TrptXMLSerializer::ReferenceText(TComponent* C) const { return ComponentPath(Owner, C); }

// Appends one attribute for each property that differs from R, or from its default when R is null.
// Sub-objects are written by recursion with a longer prefix, so the Name of a sub-object Font
// becomes Font.Name. R must be of a class that has Obj's properties, because the getters found for
// Obj are called on R too.
void TrptXMLSerializer::WriteProps(TObject* Obj, const std::string& Prefix, TObject* R, std::string& Out) {
  auto Put = [&](const std::string& Name, const std::string& Value) {
    Out += ' ';
    Out += Prefix;
    Out += Name;
    Out += "=\"";
    Out += Value;
    Out += '"';
  };
  for (PPropInfo P : GetPropList(Obj)) {
    if (!IsStoredFor(P, Obj) || P->Kind == TTypeKind::tkMethod) continue;
    if (P->Kind == TTypeKind::tkClass) {
      if (!P->GetObject) continue;
      TObject* Sub = P->GetObject(Obj);
      TObject* RSub = R ? P->GetObject(R) : nullptr;
      // A null value has no class to test, so the reference's value is asked as well; otherwise a
      // component link that was cleared against the reference could not be told from an empty
      // sub-object.
      if (auto* C = dynamic_cast<TComponent*>(Sub); C || (!Sub && dynamic_cast<TComponent*>(RSub))) {
        auto* RC = dynamic_cast<TComponent*>(RSub);
        // Without a reference only links that are set are written. With one, a cleared link
        // becomes "nil" and a changed one its path; two components count as the same when their
        // names match, letter case ignored.
        if (!R) {
          if (C) Put(P->Name, XmlEscape(ReferenceText(C)));
        } else if (!C && RC) {
          Put(P->Name, "nil");
        } else if (C && !(RC && SameText(C->Name(), RC->Name()))) {
          Put(P->Name, XmlEscape(ReferenceText(C)));
        }
      } else if (auto* L = dynamic_cast<TStrings*>(Sub)) {
        std::string Text = WithoutFinalBreak(L->Text());
        auto* RL = dynamic_cast<TStrings*>(RSub);
        // With no reference the list is written even when empty, so that reading replaces lines a
        // new object may start with.
        if (!R || !RL || Text != WithoutFinalBreak(RL->Text())) Put(P->Name + ".Text", XmlEscape(Text));
      } else if (dynamic_cast<TWideStrings*>(Sub)) {
        // A text object's lines follow as "Text".
      } else if (Sub) {
        // RSub may be null here; the nested properties are then compared with their defaults.
        WriteProps(Sub, Prefix + P->Name + ".", RSub, Out);
      }
      continue;
    }
    if (!P->Get) continue;
    Variant V = P->Get(Obj);
    Variant RV = R ? P->Get(R) : Variant();
    switch (P->Kind) {
      case TTypeKind::tkInteger: case TTypeKind::tkChar: case TTypeKind::tkSet: case TTypeKind::tkInt64:
      case TTypeKind::tkEnumeration: {
        int64_t Value = Ordinal(P, V);
        // With a reference the declared default plays no part. For a default of 5 and a value of
        // 5, a reference holding 7 gets the value written, while no reference leaves it out. A
        // property without a declared default is written whenever there is no reference.
        bool Same = R ? Value == Ordinal(P, RV) : P->HasDefault && Value == Ordinal(P, P->Default);
        if (!Same || SaveDefaultValues) Put(P->Name, OrdinalText(P, Value));
        break;
      }
      case TTypeKind::tkFloat: {
        double Value = V.AsDouble();
        // A float without a reference is written even when it is zero. Against one, 10.0000005
        // passes for 10 unless FExactReference asks for equality.
        bool Same = R && (FExactReference ? Value == RV.AsDouble() : std::fabs(Value - RV.AsDouble()) < 0.000001);
        if (!Same || SaveDefaultValues) Put(P->Name, FloatToStr(Value));
        break;
      }
      case TTypeKind::tkString: {
        std::string Value = V.AsString();
        bool Same = R ? Value == RV.AsString() : Value.empty();
        if (!Same || SaveDefaultValues) Put(P->Name, XmlEscape(Value));
        break;
      }
      case TTypeKind::tkVariant: {
        std::string Value = VarToStr(V);
        // Variants are compared as text, so the number 1 equals the string "1"; under
        // FExactReference the types must match too.
        bool Same = R && Value == VarToStr(RV) && (!FExactReference || V.Type() == RV.Type());
        if (!Same || SaveDefaultValues) Put(P->Name, XmlEscape(Value));
        break;
      }
      default:
        break;
    }
  }
  // A text object's lines are not in the attributes made by the loop above, which passes over wide
  // string lists. They are compared and written here as UTF-8, under the plain name that
  // ApplyAttribute looks for.
  if (auto* C = dynamic_cast<TrptComponent*>(Obj)) {
    if (TWideStrings* Lines = C->TextLines()) {
      std::string Text = WithoutFinalBreak(Utf16ToUtf8(Lines->Text()));
      auto* RC = dynamic_cast<TrptComponent*>(R);
      TWideStrings* RLines = RC ? RC->TextLines() : nullptr;
      if (!RLines || Text != WithoutFinalBreak(Utf16ToUtf8(RLines->Text()))) Put("Text", XmlEscape(Text));
    }
  }
  // What the object streams through its defined properties has no attribute of its own, so the
  // whole block goes out as hex digits. The reference's block is produced the same way and the two
  // are compared by checksum; an object that streams nothing gets no attribute.
  if (auto* P = dynamic_cast<TPersistent*>(Obj)) {
    TMemoryStream Data;
    WriteDefinedPropertiesTo(Data, P, Owner);
    if (Data.Size() > 0) {
      auto* RP = dynamic_cast<TPersistent*>(R);
      bool Same = false;
      if (RP) {
        TMemoryStream RData;
        WriteDefinedPropertiesTo(RData, RP, Owner);
        Same = StreamCrc32(RData) == StreamCrc32(Data);
      }
      // Writing left the position at the end of the data, so it goes back to the start for the
      // conversion.
      Data.SetPosition(0);
      if (!Same) Put("PropData", StreamToHex(Data));
    }
  }
}

// Collects the attributes of one object. An explicit Reference wins; without one, OnGetAncestor is
// asked by name, for report components only, and a null answer means comparing with defaults. A
// result that is not empty begins with a blank, which lets callers join it directly to a class
// name or a Name attribute.
std::string TrptXMLSerializer::GetPropsString(TObject* Obj, const std::string& Prefix, TObject* Reference) {
  auto* C = dynamic_cast<TrptComponent*>(Obj);
  if (!Reference && C && OnGetAncestor) {
    TrptComponent* Ancestor = nullptr;
    OnGetAncestor(C->Name(), Ancestor);
    Reference = Ancestor;
  }
  auto* RC = dynamic_cast<TrptComponent*>(Reference);
  // Both objects are marked for as long as their getters are called. The marks must come off on an
  // exception too, or the objects would go on behaving as if they were being written.
  if (C) C->WritingNow = true;
  if (RC) RC->WritingNow = true;
  std::string Out;
  try {
    WriteProps(Obj, Prefix, Reference, Out);
  } catch (...) {
    if (C) C->WritingNow = false;
    if (RC) RC->WritingNow = false;
    throw;
  }
  if (C) C->WritingNow = false;
  if (RC) RC->WritingNow = false;
  return Out;
}

// Names the element by class, or "inherited" for an object that comes from an ancestor; reading
// takes the latter as an order to find an existing object and not to create one. The root gets no
// Name attribute, since the reader is given the root object and need not look it up.
void TrptXMLSerializer::WriteElement(TrptComponent* O, TrptXMLItem* Item, bool IsRoot, bool SaveChildren,
                                     bool ForceClassNames) {
  Item->Name = O->IsAncestor() && !ForceClassNames ? "inherited" : O->ClassName();
  std::string Props = GetPropsString(O, "");
  Item->Text = IsRoot ? Props : "Name=\"" + O->Name() + "\"" + Props;
  if (!SaveChildren) return;
  // Children need their Name, because ReadElementAlone searches for an existing object by it
  // before creating one.
  for (TrptComponent* Child : O->Objects()) WriteElement(Child, Item->Add(), false, true, ForceClassNames);
}

// Writes one object without its children as its differences from Fresh. The exact comparison keeps
// float changes below the usual tolerance and changes of a variant's type, and it is switched off
// again on every way out so that later writing uses the tolerance.
void TrptXMLSerializer::WriteCopyElement(TrptComponent* O, TrptXMLItem* Item, TObject* Fresh) {
  Item->Name = O->IsAncestor() ? "inherited" : O->ClassName();
  FExactReference = true;
  std::string Props;
  try {
    Props = GetPropsString(O, "", Fresh);
  } catch (...) {
    FExactReference = false;
    throw;
  }
  FExactReference = false;
  Item->Text = "Name=\"" + O->Name() + "\"" + Props;
}

// Fills Item when the caller gives one and leaves the stream alone; otherwise builds a document of
// its own and saves it to FStream.
void TrptXMLSerializer::WriteRootComponent(TrptComponent* Root, bool SaveChildren, TrptXMLItem* Item,
                                           bool ForceClassNames) {
  // An Owner set beforehand stays, so a part of a report can be written with references relative
  // to the whole report.
  if (!Owner) Owner = Root;
  if (Item) {
    WriteElement(Root, Item, true, SaveChildren, ForceClassNames);
    return;
  }
  TrptXMLDocument Doc;
  Doc.IndentOutput = true;
  WriteElement(Root, Doc.Root(), true, SaveChildren, ForceClassNames);
  Doc.SaveToStream(*FStream);
}

// The blank that starts the attributes also ends the class name, and ReadObject splits the text
// there. An object with nothing to write gives its class name alone.
std::string TrptXMLSerializer::ObjectText(TObject* Obj) { return Obj->ClassName() + GetPropsString(Obj, ""); }

void TrptXMLSerializer::WriteObject(TObject* Obj) {
  std::string S = "<" + ObjectText(Obj) + "/>";
  FStream->WriteBuffer(S.data(), int32_t(S.size()));
}

// ---- reading

PPropInfo TrptXMLSerializer::PropertyOf(TClass Class, const std::string& Name) {
  auto& Known = FPropertiesOf[Class];
  auto It = Known.find(Name);
  if (It == Known.end()) It = Known.emplace(Name, Class->FindProperty(Name)).first;
  return It->second;
}

// The entry keeps a bare pointer to Obj, so the object has to live until FixupReferences runs, or
// be taken out with ForgetFixupsOf first.
void TrptXMLSerializer::AddFixup(TObject* Obj, PPropInfo TargetProperty, const std::string& Value) {
  FPendingFixups.push_back({Obj, TargetProperty, Value});
}

// To be called before Obj is freed; a queued entry left behind would later set a property on a
// dead object.
void TrptXMLSerializer::ForgetFixupsOf(const TObject* Obj) {
  std::erase_if(FPendingFixups, [Obj](const TrptFixupItem& F) { return F.Obj == Obj; });
}

// Sets the queued references and empties the queue. A name is looked for in the tree below
// FFixupScope, or below Owner without a scope, and then as a path through FindComponentByPath. A
// setter or search that throws an Exception costs one reference and leaves a message in Errors.
void TrptXMLSerializer::FixupReferences() {
  // The first object of each name (ASCII letter case ignored), as FindObject answers: one look
  // through the tree for all references, not one for each.
  auto Key = [](std::string Name) {
    for (char& C : Name)
      if (C >= 'a' && C <= 'z') C = char(C - 32);
    return Name;
  };
  std::unordered_map<std::string, TrptComponent*> FirstOfName;
  if (Owner && !FPendingFixups.empty()) {
    // try_emplace keeps the entry that came first, so the scope object itself wins over an object
    // below it with the same name.
    if (FFixupScope) FirstOfName.try_emplace(Key(FFixupScope->Name()), FFixupScope);
    for (TrptComponent* C : (FFixupScope ? FFixupScope : Owner)->AllObjects())
      FirstOfName.try_emplace(Key(C->Name()), C);
  }
  for (const TrptFixupItem& F : FPendingFixups) {
    try {
      auto Named = FirstOfName.find(Key(F.Value));
      TComponent* Found = Named != FirstOfName.end() ? Named->second : nullptr;
      // Catches what the table cannot hold: dotted paths to forms and frames, and components that
      // are not report objects.
      if (!Found) Found = FindComponentByPath(Owner, F.Value);
      // "nil" and names of nothing leave the property alone.
      if (Found && F.TargetProperty->SetObject) F.TargetProperty->SetObject(F.Obj, Found);
    } catch (const Exception& E) {
      Errors.Add(E.Message());
    }
  }
  ClearFixups();
}

// Follows a dotted name down to the object that owns the last part: for Font.Size, Obj becomes the
// font and Name becomes "Size". Special names are tried first, then the properties of the class. A
// name the class does not know is passed over silently, while a value that cannot be converted
// throws, and the callers ReadProperties and ApplyPlan turn that into a message.
void TrptXMLSerializer::ApplyAttribute(TObject* Obj, const std::string& FullName, const std::string& Value) {
  std::string Name = FullName;
  for (size_t Dot; (Dot = Name.find('.')) != std::string::npos;) {
    TClass SubClass = Obj->ClassType();
    PPropInfo SubProp = SubClass ? PropertyOf(SubClass, Name.substr(0, Dot)) : nullptr;
    TObject* Sub = SubProp && SubProp->Kind == TTypeKind::tkClass && SubProp->GetObject ? SubProp->GetObject(Obj) : nullptr;
    // The dot stays in Name when a part leads to no object, so the rest is looked up as one dotted
    // name.
    if (!Sub) break;
    Obj = Sub;
    Name.erase(0, Dot + 1);
  }
  // Only the short names and "Text" ask what the object is: a cast is costly in a class tree as
  // deep as a text object's, and an object's element names dozens of attributes.
  auto* C = Name.size() == 1 || Name == "Text" ? dynamic_cast<TrptComponent*>(Obj) : nullptr;
  // One-letter names are matched with their letter case; any other letter falls through to the
  // ordinary property search.
  if (C && Name.size() == 1) {
    switch (Name[0]) {
      case 'l': C->SetLeft(ReportRealFromText(Value, FullName, true)); return;
      case 't': C->SetTop(ReportRealFromText(Value, FullName, true)); return;
      case 'w': C->SetWidth(ReportRealFromText(Value, FullName, true)); return;
      case 'h': C->SetHeight(ReportRealFromText(Value, FullName, true)); return;
      case 'u': case 'x':
        // Text of text objects; inside the program every text is UTF-8 either way.
        if (TWideStrings* Lines = C->TextLines()) Lines->SetText(Utf8ToUtf16(XmlUnescape(Value)));
        return;
      default: break;
    }
  }
  // The order matters: the object may itself be a list of strings, or be a report object that has
  // lines. If it is neither, a property called Text is still tried below.
  if (Name == "Text") {
    if (auto* L = dynamic_cast<TStrings*>(Obj)) {
      L->SetText(XmlUnescape(Value));
      return;
    }
    if (auto* W = dynamic_cast<TWideStrings*>(Obj)) {
      W->SetText(Utf8ToUtf16(XmlUnescape(Value)));
      return;
    }
    if (TWideStrings* Lines = C ? C->TextLines() : nullptr) {
      Lines->SetText(Utf8ToUtf16(XmlUnescape(Value)));
      return;
    }
  }
  // While a tree is read the data waits in FPendingPropData until FinishTree, when the tree's
  // objects exist; otherwise it is read at once. Either way the name does not reach the property
  // search.
  if (Name == "PropData") {
    if (auto* P = dynamic_cast<TPersistent*>(Obj)) {
      if (FDeferPropData) FPendingPropData.emplace_back(P, Value);
      else ReadDefinedPropertiesHex(P, Owner, Value);
    }
    return;
  }
  // A report keeps its name, whatever the text says.
  if (SameText(Name, "Name") && dynamic_cast<TrptReport*>(Obj)) return;
  // The class library's font publishes its height only; diff texts give the size in points.
  if (SameText(Name, "Size"))
    if (auto* F = dynamic_cast<TFont*>(Obj)) {
      F->SetSize(StrToInt(Value));
      return;
    }
  TClass Class = Obj->ClassType();
  PPropInfo P = Class ? PropertyOf(Class, Name) : nullptr;
  if (!P || !P->Writable()) return;
  switch (P->Kind) {
    case TTypeKind::tkEnumeration: {
      int32_t N;
      const TEnumInfo* E = P->IsBoolean ? nullptr : P->EnumInfo();
      // Numbers are tried before names. For a boolean, any number but 0 means true, so "2" sets
      // true; the range check applies to enumerations with type information.
      if (TryStrToInt(Value, N)) {
        // An ordinal outside the enumeration would leave the object holding no value of its type.
        if (E && (N < 0 || size_t(N) >= E->Names.size()))
          throw EPropertyConvertError("Invalid property value " + Value + " for " + FullName);
        P->Set(Obj, P->IsBoolean ? Variant(N != 0) : Variant(N));
      } else if (P->IsBoolean) P->Set(Obj, Variant(StrToBool(Value)));
      else if (E && E->ValueOf(Value) >= 0) P->Set(Obj, Variant(int32_t(E->ValueOf(Value))));
      else throw EPropertyConvertError("Invalid property value " + Value + " for " + FullName);
      break;
    }
    case TTypeKind::tkFloat:
      // The engine's reals of extended precision are its lengths; its doubles are dates.
      P->Set(Obj, Variant(ReportRealFromText(Value, FullName, P->TypeName == "Extended")));
      break;
    case TTypeKind::tkString:
      // Text inside the program is UTF-8 already; it is stored as it stands.
      P->Set(Obj, Variant(XmlUnescape(Value)));
      break;
    case TTypeKind::tkClass:
      // The value is a name or path whose object may come later in the text, so it is queued and
      // not searched for now.
      AddFixup(Obj, P, XmlUnescape(Value));
      break;
    case TTypeKind::tkVariant:
      P->Set(Obj, Variant(XmlUnescape(Value)));
      break;
    case TTypeKind::tkChar:
      // The counterpart of OrdinalText: "65" becomes "A".
      P->Set(Obj, Variant(std::string(1, char(StrToInt(Value)))));
      break;
    case TTypeKind::tkInteger: case TTypeKind::tkSet:
      P->Set(Obj, Variant(int32_t(StrToInt(Value))));
      break;
    case TTypeKind::tkInt64:
      P->Set(Obj, Variant(StrToInt64(Value)));
      break;
    default:
      break;
  }
}

// ---- attribute plans

TrptAttributePlan::TrptAttributePlan(TObject* Sample, const std::string& Body) {
  // Body is a class name, a blank and attributes, as ObjectText produces. Sample should be an
  // object of that class, because paths and property types are worked out on it. The steps keep
  // property descriptions and converted values but no pointer to Sample, so the plan does not
  // depend on its lifetime.
  const std::string Text = Trim(Body);
  const size_t Blank = Text.find(' ');
  // Without a blank the whole text is the class name, and the plan has a class but no steps.
  FClass = FindClass(Text.substr(0, Blank));
  if (Blank == std::string::npos) return;
  using K = TStepKind;
  ForEachAttribute(Text.substr(Blank + 1), [&](const std::string& FullName, const std::string& Raw) {
    TStep Step;
    Step.Name = FullName;
    Step.Raw = Raw;
    // What ApplyAttribute does with the attribute, worked out on the sample; anything but a
    // plain value stays text (Kind Text).
    auto Plan = [&]() -> bool {
      TObject* Obj = Sample;
      std::string Name = FullName;
      for (size_t Dot; (Dot = Name.find('.')) != std::string::npos;) {
        TClass C = Obj->ClassType();
        PPropInfo P = C ? C->FindProperty(Name.substr(0, Dot)) : nullptr;
        if (!P || P->Kind != TTypeKind::tkClass || !P->GetObject) return false;
        TObject* Sub = P->GetObject(Obj);
        if (!Sub) return false;
        Step.Path.push_back(P);
        Obj = Sub;
        Name.erase(0, Dot + 1);
      }
      auto* C = dynamic_cast<TrptComponent*>(Obj);
      if (C && Name.size() == 1) {
        switch (Name[0]) {
          case 'l':
            Step.Kind = K::Left;
            break;
          case 't':
            Step.Kind = K::Top;
            break;
          case 'w':
            Step.Kind = K::Width;
            break;
          case 'h':
            Step.Kind = K::Height;
            break;
          case 'u':
          case 'x':
            Step.Kind = K::Lines;
            Step.Wide = Utf8ToUtf16(XmlUnescape(Raw));
            return true;
          default:
            break;
        }
        // Kind is still Text unless one of the four length letters matched above.
        if (Step.Kind != K::Text) {
          Step.Real = ReportRealFromText(Raw, FullName, true);
          return true;
        }
      }
      if (Name == "Text") {
        if (dynamic_cast<TStrings*>(Obj)) {
          Step.Kind = K::StringsText;
          Step.Str = XmlUnescape(Raw);
          return true;
        }
        if (dynamic_cast<TWideStrings*>(Obj) || (C && C->TextLines())) {
          Step.Kind = dynamic_cast<TWideStrings*>(Obj) ? K::WideText : K::Lines;
          Step.Wide = Utf8ToUtf16(XmlUnescape(Raw));
          return true;
        }
      }
      // These need the work ApplyAttribute does on the actual object, so they stay text.
      if (Name == "PropData" || (SameText(Name, "Name") && dynamic_cast<TrptReport*>(Obj)) ||
          (SameText(Name, "Size") && dynamic_cast<TFont*>(Obj)))
        return false;
      TClass Class = Obj->ClassType();
      PPropInfo P = Class ? Class->FindProperty(Name) : nullptr;
      if (!P || !P->Set) return false;
      Step.Prop = P;
      Step.Kind = K::Property;
      switch (P->Kind) {
        case TTypeKind::tkEnumeration: {
          int32_t N;
          const TEnumInfo* E = P->IsBoolean ? nullptr : P->EnumInfo();
          if (TryStrToInt(Raw, N)) {
            // Left as text, so that ApplyAttribute raises its message for every object read.
            if (E && (N < 0 || size_t(N) >= E->Names.size())) return false;
            Step.Value = P->IsBoolean ? Variant(N != 0) : Variant(N);
          } else if (P->IsBoolean) Step.Value = Variant(StrToBool(Raw));
          else if (E && E->ValueOf(Raw) >= 0) Step.Value = Variant(int32_t(E->ValueOf(Raw)));
          else return false;
          return true;
        }
        case TTypeKind::tkFloat:
          Step.Value = Variant(ReportRealFromText(Raw, FullName, P->TypeName == "Extended"));
          return true;
        case TTypeKind::tkString:
        case TTypeKind::tkVariant:
          Step.Value = Variant(XmlUnescape(Raw));
          return true;
        case TTypeKind::tkChar:
          Step.Value = Variant(std::string(1, char(StrToInt(Raw))));
          return true;
        case TTypeKind::tkInteger:
        case TTypeKind::tkSet:
          Step.Value = Variant(int32_t(StrToInt(Raw)));
          return true;
        case TTypeKind::tkInt64:
          Step.Value = Variant(StrToInt64(Raw));
          return true;
        // Component references end up here: each object needs its own queued entry, which
        // ApplyAttribute makes.
        default:
          return false;
      }
    };
    bool Planned = false;
    try {
      Planned = Plan();
    } catch (const Exception&) {
      // Refused: read as text each time, so each read reports it.
    }
    // A converted step no longer needs its text, which is dropped to save memory.
    if (Planned) {
      Step.Name.clear();
      Step.Raw.clear();
    } else {
      // Plan may have filled in a path, a kind or a property before it gave up. Starting afresh
      // matters: a step left with kind Property and no value would be applied as if it were
      // complete.
      Step = TStep{};
      Step.Name = FullName;
      Step.Raw = Raw;
    }
    FSteps.push_back(std::move(Step));
  });
}

// Applies the steps in the order of the text. Root must be of the class the plan was made for, as
// the casts below are not checked. A step that throws an Exception adds its message to Errors and
// the remaining steps still run.
void TrptXMLSerializer::ApplyPlan(const TrptAttributePlan& Plan, TObject* Root) {
  using K = TrptAttributePlan::TStepKind;
  for (const TrptAttributePlan::TStep& Step : Plan.FSteps) {
    try {
      TObject* Obj = Root;
      for (PPropInfo P : Step.Path)
        if (Obj) Obj = P->GetObject(Obj);
      // Text steps go back through ApplyAttribute from Root with the full dotted name, since their
      // path was discarded.
      if (!Obj || Step.Kind == K::Text) {
        ApplyAttribute(Root, Step.Name, Step.Raw);
        continue;
      }
      // The plan gave the component kinds only to attributes of report objects.
      auto C = [Obj] { return static_cast<TrptComponent*>(Obj); };
      switch (Step.Kind) {
        case K::Left:
          C()->SetLeft(Step.Real);
          break;
        case K::Top:
          C()->SetTop(Step.Real);
          break;
        case K::Width:
          C()->SetWidth(Step.Real);
          break;
        case K::Height:
          C()->SetHeight(Step.Real);
          break;
        case K::Lines:
          // The lines are asked for again on each object, because the plan accepts the short names
          // without checking that the sample has any.
          if (TWideStrings* Lines = C()->TextLines()) Lines->SetText(Step.Wide);
          break;
        case K::StringsText:
          static_cast<TStrings*>(Obj)->SetText(Step.Str);
          break;
        case K::WideText:
          static_cast<TWideStrings*>(Obj)->SetText(Step.Wide);
          break;
        case K::Property:
          Step.Prop->Set(Obj, Step.Value);
          break;
        case K::Text:
          break;
      }
    } catch (const Exception& E) {
      Errors.Add(E.Message());
    }
  }
}

// Creates an object from a plan and then reads MoreText over it, so an attribute present in both
// ends with the value from MoreText. Finish also runs when reading throws: it clears the queue of
// pointers to this object and lowers the loading mark. Loaded is called last, once references are
// set, and not for a report.
TObject* TrptXMLSerializer::ReadObject(TComponent* AOwner, const TrptAttributePlan& Plan, const std::string& MoreText) {
  Owner = dynamic_cast<TrptComponent*>(AOwner);
  TObject* Obj = Plan.Class()->CreateInstance(AOwner);
  auto* C = dynamic_cast<TrptComponent*>(Obj);
  auto Finish = [&] {
    FixupReferences();
    if (C) {
      C->LoadingNow = false;
      if (!dynamic_cast<TrptReport*>(C)) C->Loaded();
    }
  };
  if (C) C->LoadingNow = true;
  try {
    ApplyPlan(Plan, Obj);
    ReadProperties(MoreText, Obj);
  } catch (...) {
    Finish();
    throw;
  }
  Finish();
  return Obj;
}

// Each attribute has its own handler: if a Width cannot be converted, its message goes to Errors
// and the attributes after it are still read.
void TrptXMLSerializer::ReadProperties(const std::string& Text, TObject* Obj) {
  ForEachAttribute(Text, [&](const std::string& Name, const std::string& Value) {
    try {
      ApplyAttribute(Obj, Name, Value);
    } catch (const Exception& E) {
      Errors.Add(E.Message());
    }
  });
}

// Finds or creates the object for one element, without its children, and returns null if the
// element is to be left out. With no Parent the attributes go to Root, which must then be given.
// With a Parent, an object of that name in Owner is updated, and only if there is none is a new
// one created inside Parent. Objects are added to Read parents first, for FinishTree.
TrptComponent* TrptXMLSerializer::ReadElementAlone(TrptXMLItem* E, TrptComponent* Parent, TrptComponent* Root,
                                                   std::vector<TrptComponent*>& Read) {
  bool Inherited = SameText(E->Name, "inherited");
  TClass Class = nullptr;
  if (!Inherited) {
    Class = GetClass(E->Name);
    if (!Class || !Class->InheritsFrom(ClassInfoOf<TrptComponent>())) {
      Errors.Add(ReportResources()->Lookup("xrCantFindClass") + " " + E->Name);
      return nullptr;
    }
  }
  TrptComponent* O = Root;
  if (Parent) {
    // A report is only ever the root of its tree; one inside a page made prepared pages whose
    // saved file could not be opened again.
    if (Class && Class->InheritsFrom(ClassInfoOf<TrptReport>())) {
      Errors.Add("A report cannot hold another report: " + E->Name + " in " + Parent->Name());
      return nullptr;
    }
    O = dynamic_cast<TrptComponent*>(Owner->FindComponent(E->Prop("Name")));
    if (!O) {
      // An "inherited" element names no class, so there is nothing to create when its object is
      // missing.
      if (Inherited) return nullptr;
      // Made in its parent, the object meets the bound Parent keeps: it and what it holds are left out.
      if (Parent->Depth() >= MaxObjectDepth) {
        const std::string Name = E->Prop("Name");
        Errors.Add(DeeperThanAllowed((Name.empty() ? E->Name : Name) + ".Parent"));
        return nullptr;
      }
      try {
        O = dynamic_cast<TrptComponent*>(Class->CreateInstance(Parent));
      } catch (const Exception& Ex) {
        Errors.Add(Ex.Message());
        return nullptr;
      }
      if (!O) return nullptr;
    }
  }
  // Raised before the first attribute is set, so setters can see that the object is being loaded;
  // FinishTree lowers it through the Read list.
  O->LoadingNow = true;
  ReadProperties(E->Text, O);
  Read.push_back(O);
  return O;
}

// An element that is left out takes everything below it along, as its children would have no
// parent.
void TrptXMLSerializer::ReadElement(TrptXMLItem* E, TrptComponent* Parent, TrptComponent* Root,
                                    std::vector<TrptComponent*>& Read) {
  TrptComponent* O = ReadElementAlone(E, Parent, Root, Read);
  if (!O) return;
  for (int I = 0; I < E->Count(); ++I) {
    TrptXMLItem* Child = E->Items(I);
    ReadElement(Child, O, Root, Read);
    // A document loaded by ReadRootComponent is given up piece by piece, so the full XML and the
    // full object tree are not held together. Swapping with an empty string releases the memory,
    // which clearing need not do. Items passed in by a caller are left intact.
    if (FConsumeElements) {
      Child->Clear();
      std::string().swap(Child->Text);
    }
  }
}

// The steps depend on each other: binary data may hold collections whose items queue more
// references, so it is read before FixupReferences, and Loaded comes after both. FDeferPropData
// must be off by now, or such items would add to FPendingPropData while it is being walked.
void TrptXMLSerializer::FinishTree(std::vector<TrptComponent*>& Read) {
  for (auto& [Obj, Hex] : FPendingPropData) ReadDefinedPropertiesHex(Obj, Owner, Hex);
  FPendingPropData.clear();
  FixupReferences();
  // Loaded runs in reading order, parents before children; objects further down the list are still
  // marked as loading at that moment.
  for (TrptComponent* O : Read) {
    O->LoadingNow = false;
    if (!dynamic_cast<TrptReport*>(O)) O->Loaded();
  }
}

// Reads into an existing Root, from Item if given and otherwise from a document loaded out of
// FStream. LegacyStrings is updated only in the second case.
void TrptXMLSerializer::ReadRootComponent(TrptComponent* Root, TrptXMLItem* Item) {
  if (!Owner) Owner = Root;
  std::unique_ptr<TrptXMLDocument> Doc;
  if (!Item) {
    Doc = std::make_unique<TrptXMLDocument>();
    Doc->LoadFromStream(*FStream);
    LegacyStrings = Doc->LegacyHeader();
    Item = Doc->Root();
  }
  std::vector<TrptComponent*> Read;
  FDeferPropData = true;
  // Entries left by an earlier reading that ended in an exception would point to objects of that
  // reading.
  FPendingPropData.clear();
  FConsumeElements = Doc != nullptr;
  try {
    ReadElement(Item, nullptr, Root, Read);
  } catch (...) {
    FDeferPropData = FConsumeElements = false;
    throw;
  }
  FDeferPropData = FConsumeElements = false;
  FinishTree(Read);
}

void TrptXMLSerializer::CopyElement(TrptXMLSerializer& Writer, TrptComponent* Source, TrptComponent* Parent,
                                    TrptComponent* Root, std::vector<TrptComponent*>& Read, bool WithChildren) {
  // The element as the writer puts it into a document; the reader's text of it is the same but
  // for the blank the document puts before the attributes, which reading skips.
  TrptXMLItem E;
  // Only this object is written: the recursion below visits the children itself, so one element at
  // a time exists and no document is built.
  Writer.WriteElement(Source, &E, Parent == nullptr, false, false);
  TrptComponent* O = ReadElementAlone(&E, Parent, Root, Read);
  if (!O || !WithChildren) return;
  for (TrptComponent* Child : Source->Objects()) CopyElement(Writer, Child, O, Root, Read);
}

// Does the work of ReadRootComponent with a live object as the source. Writer names references
// relative to its own Owner and this serializer resolves them relative to its Owner, so links
// inside the source lead to the matching copies.
void TrptXMLSerializer::CopyTree(TrptXMLSerializer& Writer, TrptComponent* Source, TrptComponent* Root,
                                 bool WithChildren) {
  if (!Owner) Owner = Root;
  if (!Writer.Owner) Writer.Owner = Source;
  std::vector<TrptComponent*> Read;
  FDeferPropData = true;
  FPendingPropData.clear();
  try {
    CopyElement(Writer, Source, nullptr, Root, Read, WithChildren);
  } catch (...) {
    FDeferPropData = false;
    throw;
  }
  FDeferPropData = false;
  FinishTree(Read);
}

// Next fills in one element and returns its number of children, parents coming before children.
// When an element is left out, its children are still fetched, with a null Parent: if it has
// three, skipping those calls would make them pass for its siblings.
void TrptXMLSerializer::ReadNextElement(const std::function<size_t(TrptXMLItem&)>& Next, TrptComponent* Parent,
                                        std::vector<TrptComponent*>& Read) {
  TrptXMLItem E;
  const size_t Children = Next(E);
  TrptComponent* O = Parent ? ReadElementAlone(&E, Parent, nullptr, Read) : nullptr;
  for (size_t I = 0; I < Children; ++I) ReadNextElement(Next, O, Read);
}

// Builds one subtree inside Parent and returns its top object, or null if the top element was left
// out.
TrptComponent* TrptXMLSerializer::ReadSubtree(const std::function<size_t(TrptXMLItem&)>& Next,
                                              TrptComponent* Parent) {
  if (!Owner) Owner = Parent;
  std::vector<TrptComponent*> Read;
  FDeferPropData = true;
  FPendingPropData.clear();
  try {
    ReadNextElement(Next, Parent, Read);
  } catch (...) {
    FDeferPropData = false;
    throw;
  }
  FDeferPropData = false;
  // The tree refers only to its own objects or to none of Owner's.
  FFixupScope = Read.empty() ? nullptr : Read.front();
  FinishTree(Read);
  FFixupScope = nullptr;
  return Read.empty() ? nullptr : Read.front();
}

// Creates an object from its class name and attributes; blank text gives null. With KeepReferences
// the queued references are dropped unresolved, so those properties stay as the new object has
// them.
TObject* TrptXMLSerializer::ReadObject(TComponent* AOwner, const std::string& Text, bool KeepReferences) {
  Owner = dynamic_cast<TrptComponent*>(AOwner);
  std::string Body = Trim(Text);
  if (Body.empty()) return nullptr;
  size_t Blank = Body.find(' ');
  std::string ClassName = Body.substr(0, Blank);
  TObject* Obj = FindClass(ClassName)->CreateInstance(AOwner);
  auto* C = dynamic_cast<TrptComponent*>(Obj);
  auto Finish = [&] {
    if (KeepReferences) ClearFixups();
    else FixupReferences();
    if (C) {
      C->LoadingNow = false;
      if (!dynamic_cast<TrptReport*>(C)) C->Loaded();
    }
  };
  if (C) C->LoadingNow = true;
  try {
    ReadProperties(Blank == std::string::npos ? std::string() : Body.substr(Blank + 1), Obj);
  } catch (...) {
    Finish();
    throw;
  }
  Finish();
  return Obj;
}

// Reads attributes into an object that already exists and resolves its references at once, so
// their targets must exist by now.
void TrptXMLSerializer::ReadPersistent(TrptComponent* AOwner, TObject* Obj, const std::string& Text) {
  Owner = AOwner;
  ReadProperties(Text, Obj);
  FixupReferences();
}

// ---- template reading and writing of report objects

void TrptComponent::LoadFromStream(TStream& Stream) {
  // Comes before Clear, so that an exception here leaves the contents untouched.
  if (!FObjects.empty()) RefuseWhilePrinted("LoadFromStream");
  Clear();
  TrptXMLSerializer Serializer(&Stream);
  Serializer.Owner = Report();
  TrptReport* R = Report();
  // Loads can nest, so the previous serializer is put back afterwards. This also has to happen on
  // an exception, since the report would otherwise keep a pointer to a local object that is gone.
  TrptXMLSerializer* Outer = R ? R->CurrentSerializer : nullptr;
  if (R) R->CurrentSerializer = &Serializer;
  try {
    Serializer.ReadRootComponent(this);
  } catch (...) {
    if (R) R->CurrentSerializer = Outer;
    throw;
  }
  if (R) {
    R->CurrentSerializer = Outer;
    for (int I = 0; I < Serializer.Errors.Count(); ++I) R->Errors.Add(Serializer.Errors[I]);
  }
}

void TrptComponent::SaveToStream(TStream& Stream, bool SaveChildren, bool SaveDefaultValues, bool ForceClassNames) {
  TrptXMLSerializer Serializer(&Stream);
  Serializer.Owner = Report();
  Serializer.SaveDefaultValues = SaveDefaultValues;
  // Applies when a whole report with an ancestor is saved: each object is compared with the one of
  // the same name in the ancestor's copy. An object the copy lacks is compared with defaults.
  if (auto* R = dynamic_cast<TrptReport*>(this); R && R->AncestorCopy) {
    TrptReport* Copy = R->AncestorCopy.get();
    Serializer.OnGetAncestor = [R, Copy](const std::string& Name, TrptComponent*& Ancestor) {
      Ancestor = SameText(Name, R->Name()) ? Copy : Copy->FindObject(Name);
    };
  }
  TrptReport* R = Report();
  TrptXMLSerializer* Outer = R ? R->CurrentSerializer : nullptr;
  if (R) R->CurrentSerializer = &Serializer;
  try {
    Serializer.WriteRootComponent(this, SaveChildren, nullptr, ForceClassNames);
  } catch (...) {
    if (R) R->CurrentSerializer = Outer;
    throw;
  }
  if (R) R->CurrentSerializer = Outer;
}

void TrptComponent::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TrptComponent*>(Source);
  if (!S) {
    TComponent::Assign(Source);
    return;
  }
  TMemoryStream M;
  // Default values are written out as well, so the result does not rest on what Clear leaves in
  // the target. Children are not copied.
  S->SaveToStream(M, false, true, false);
  M.SetPosition(0);
  LoadFromStream(M);
}

// Copies through a stream like Assign, but with all children. ForceClassNames writes classes in
// place of "inherited", which lets the target create objects it does not have; without it, such
// elements are left out.
void TrptComponent::AssignAll(TrptComponent* Source, bool ForceClassNames) {
  TMemoryStream M;
  Source->SaveToStream(M, true, true, ForceClassNames);
  M.SetPosition(0);
  LoadFromStream(M);
}

void TrptComponent::CopyTreeFrom(TrptComponent* Source, bool WithChildren) {
  // Only a report's own collections look at its current serializer: a report is copied whole.
  if (WithChildren && (dynamic_cast<TrptReport*>(Source) || dynamic_cast<TrptReport*>(this))) {
    AssignAll(Source);
    return;
  }
  // Both serializers get a null stream, since elements pass directly from one to the other.
  Clear();
  // The writer as SaveToStream sets it up with default values, the reader as LoadFromStream.
  TrptXMLSerializer Writer(nullptr);
  Writer.Owner = Source->Report();
  Writer.SaveDefaultValues = true;
  TrptXMLSerializer Reader(nullptr);
  Reader.Owner = Report();
  Reader.CopyTree(Writer, Source, this, WithChildren);
  if (TrptReport* R = Report())
    for (int I = 0; I < Reader.Errors.Count(); ++I) R->Errors.Add(Reader.Errors[I]);
}

// ---- component paths

namespace {
TComponent* FindForm(const std::string& Name) {
  if (!Screen) return nullptr;
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (SameText(Screen->Forms(i)->Name(), Name)) return Screen->Forms(i);
  return nullptr;
}

std::string Segment(const std::string& S) { return S.substr(0, 255); }
}  // namespace

// The number of dots decides: "A" is searched in Root and, for a report, then in its owner; "F.A"
// in the form F; "F.G.A" in the component G of form F. Further dots stay part of the last name.
// Dotted names do not use Root at all.
TComponent* FindComponentByPath(TComponent* Root, const std::string& Name) {
  try {
    size_t Dot = Name.find('.');
    if (Dot == std::string::npos) {
      if (!Root) return nullptr;
      TComponent* Found = Root->FindComponent(Name);
      if (!Found && dynamic_cast<TrptReport*>(Root) && Root->Owner()) Found = Root->Owner()->FindComponent(Name);
      return Found;
    }
    TComponent* Form = FindForm(Name.substr(0, Dot));
    if (!Form) return nullptr;
    std::string Rest = Segment(Name.substr(Dot + 1));
    size_t Dot2 = Rest.find('.');
    if (Dot2 == std::string::npos) return Form->FindComponent(Rest);
    TComponent* Frame = Form->FindComponent(Rest.substr(0, Dot2));
    return Frame ? Frame->FindComponent(Segment(Rest.substr(Dot2 + 1))) : nullptr;
  } catch (const std::exception&) {
    throw EClassNotFound("Missing " + Name);
  }
}

// Gives the text FindComponentByPath can follow back. A component owned by Root, by a report's
// owner or by nobody needs only its name; one on another form becomes "Form.Name", and one on a
// frame "Form.Frame.Name". With any other owner the result is empty.
std::string ComponentPath(TComponent* Root, TComponent* Ref) {
  if (!Ref) return "";
  TComponent* Owner = Ref->Owner();
  if (!Owner || Owner == Root || (dynamic_cast<TrptReport*>(Root) && Owner == Root->Owner())) return Ref->Name();
  if (dynamic_cast<TCustomForm*>(Owner)) return Owner->Name() + "." + Ref->Name();
  if (dynamic_cast<TCustomFrame*>(Owner)) {
    if (Owner->Owner()) return Owner->Owner()->Name() + "." + Owner->Name() + "." + Ref->Name();
    return Owner->Name() + "." + Ref->Name();
  }
  return "";
}

// ---- collections of the report's defined properties

void WriteCollectionData(TCollection* Collection, TWriter& Writer, TComponent* Report, TrptXMLSerializer* Serializer) {
  // The serializer only selects the format. Without it the class library's own collection format
  // is written; with it, a list in which each item is a nested list holding its attribute text.
  if (!Serializer) {
    Writer.WriteCollection(Collection);
    return;
  }
  // A separate serializer with its initial settings is used, so items are written as differences
  // from defaults whatever the caller's serializer is set to.
  TrptXMLSerializer Attributes(nullptr);
  Attributes.Owner = dynamic_cast<TrptComponent*>(Report);
  Writer.WriteListBegin();
  // Ends the outer list even when an item throws, as the destructor runs on every way out.
  struct TCloseList {
    TWriter& W;
    ~TCloseList() { W.WriteListEnd(); }
  } Close{Writer};
  for (int i = 0; i < Collection->Count(); ++i) {
    std::string Text = Attributes.GetPropsString(Collection->Items(i), "");
    Writer.WriteListBegin();
    Writer.WriteValue(TValueType::vaLString);
    // The length goes first, lowest byte first: 300 is written as 44, 1, 0, 0.
    uint8_t Len[4] = {uint8_t(Text.size()), uint8_t(Text.size() >> 8), uint8_t(Text.size() >> 16),
                      uint8_t(Text.size() >> 24)};
    Writer.Write(Len, 4);
    if (!Text.empty()) Writer.Write(Text.data(), int32_t(Text.size()));
    Writer.WriteListEnd();
  }
}

void ReadCollectionData(TCollection* Collection, TReader& Reader, TrptComponent* Report,
                        TrptXMLSerializer* Serializer) {
  // A collection read a second time frees the items of the first reading, references and all.
  if (Serializer)
    for (int i = 0; i < Collection->Count(); ++i) Serializer->ForgetFixupsOf(Collection->Items(i));
  // The next value tells the two formats of WriteCollectionData apart, so either can be read
  // whether or not a serializer is given.
  if (Reader.NextValue() == TValueType::vaCollection) {
    Reader.ReadCollection(Collection);
    for (int i = 0; i < Collection->Count(); ++i) DecodeItemStrings(Collection->Items(i));
    return;
  }
  std::unique_ptr<TrptXMLSerializer> Own;
  // Without the caller's serializer, each item's references are resolved as soon as it is read.
  // With it they join the caller's queue and can name objects that are still to be read.
  if (!Serializer) {
    Own = std::make_unique<TrptXMLSerializer>(nullptr);
    Own->Owner = Report;
  }
  // Frees the old items, so their queued references had to be dropped before this point.
  Collection->Clear();
  Reader.ReadListBegin();
  while (!Reader.EndOfList()) {
    Reader.ReadListBegin();
    TCollectionItem* Item = Collection->Add();
    std::string Text = Reader.ReadString();
    if (Serializer) Serializer->ReadProperties(Text, Item);
    else Own->ReadPersistent(Report, Item, Text);
    Reader.ReadListEnd();
  }
  Reader.ReadListEnd();
}
