#pragma once
// Report templates as XML: every report object is one element named by its class, its published
// properties are attributes (values equal to the reference object's, or without one to the
// declared default, are left out), and its children are nested elements. The same attribute
// writer and reader serve single objects of the prepared pages and collection items.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "classlib/strings.h"
#include "classlib/typinfo.h"
#include "report/component.h"
#include "report/xml_document.h"

class TCollection;
class TReader;
class TWriter;

// A reference property to be set once the whole tree is read.
struct TrptFixupItem {
  TObject* Obj = nullptr;
  PPropInfo TargetProperty = nullptr;
  std::string Value;
};

// An object's element body ("Class attributes...") taken apart once: each attribute with the
// property it sets and its value already converted, so that many objects of the class take the
// same values without the text being read again. The prepared pages rebuild every printed object
// from its template object's body this way. Attributes whose meaning depends on more than the
// class (a reference, defined properties, a value the reader refuses) keep their text and are
// read as text each time, with the same result and the same errors.
class TrptAttributePlan {
public:
  // Sample: an object of the body's class, looked at (not changed) to find the sub-objects.
  TrptAttributePlan(TObject* Sample, const std::string& Body);
  TClass Class() const { return FClass; }

private:
  friend class TrptXMLSerializer;
  enum class TStepKind { Left, Top, Width, Height, Lines, StringsText, WideText, Property, Text };
  struct TStep {
    TStepKind Kind = TStepKind::Text;
    std::vector<PPropInfo> Path;  // the sub-objects from the object to the attribute's owner
    PPropInfo Prop = nullptr;
    Variant Value;
    long double Real = 0;
    std::string Str;        // unescaped text of StringsText
    std::u16string Wide;    // Lines, WideText
    std::string Name, Raw;  // the attribute as written, read as text for TStepKind::Text
  };
  TClass FClass = nullptr;
  std::vector<TStep> FSteps;
};

class TrptXMLSerializer {
public:
  // Stream may be null when only single objects or attribute texts are handled.
  explicit TrptXMLSerializer(TStream* Stream);

  // Writes Root (with its subtree when SaveChildren) into Item, or, when Item is null, into a new
  // indented document saved to the stream. Objects from an ancestor report are written as
  // "inherited" unless ForceClassNames.
  void WriteRootComponent(TrptComponent* Root, bool SaveChildren, TrptXMLItem* Item = nullptr,
                          bool ForceClassNames = false);
  // Reads the tree from Item, or from the whole document on the stream, into Root. Malformed XML
  // raises TrptInvalidXMLException; problems with single elements and attributes are collected
  // in Errors and reading goes on.
  void ReadRootComponent(TrptComponent* Root, TrptXMLItem* Item = nullptr);

  // The property attributes of Obj, each preceded by a blank, names prefixed with Prefix.
  std::string GetPropsString(TObject* Obj, const std::string& Prefix, TObject* Reference = nullptr);
  void ReadProperties(const std::string& Text, TObject* Obj);
  // The class name followed by the object's attributes: a complete element body.
  std::string ObjectText(TObject* Obj);
  // Writes "<" ObjectText "/>" to the stream.
  void WriteObject(TObject* Obj);
  // Creates one object from an element body with AOwner as owner.
  TObject* ReadObject(TComponent* AOwner, const std::string& Text, bool KeepReferences = false);
  // The same as ReadObject(AOwner, Body + " " + MoreText) for the body Plan was made from.
  TObject* ReadObject(TComponent* AOwner, const TrptAttributePlan& Plan, const std::string& MoreText);
  // Applies an attribute text to a persistent object and resolves its references.
  void ReadPersistent(TrptComponent* AOwner, TObject* Obj, const std::string& Text);

  // Reads into Root the tree Writer writes of Source (with its children), one element at a time,
  // with the result of writing the tree whole and reading that text back: Root takes Source's
  // values and children, and the tree's text is never held whole.
  void CopyTree(TrptXMLSerializer& Writer, TrptComponent* Source, TrptComponent* Root, bool WithChildren = true);
  // The element CopyTree reads of O when O is not the root of the tree copied (its children
  // left out), kept to be read later by ReadSubtree, with only the values that differ from
  // Fresh, a new object of O's class (as each object read starts from one); a value is left out
  // only when it is exactly Fresh's.
  void WriteCopyElement(TrptComponent* O, TrptXMLItem* Item, TObject* Fresh);
  // Reads elements WriteCopyElement made as a new child of Parent with its descendants, through
  // the steps CopyTree takes; the new child, or null. Next fills in one element at a time, in the
  // order of a walk down the tree (an object, then each child's subtree), and gives the number of
  // its children, so the tree's elements are never held together. Only for a tree that refers
  // to no object of Owner's outside itself: names are looked up in the tree.
  TrptComponent* ReadSubtree(const std::function<size_t(TrptXMLItem&)>& Next, TrptComponent* Parent);

  void AddFixup(TObject* Obj, PPropInfo TargetProperty, const std::string& Value);
  void FixupReferences();
  void ClearFixups() { FPendingFixups.clear(); }
  // Drops the pending references of an object about to be freed while reading goes on (a
  // collection read a second time, a data set's item removed with its data set).
  void ForgetFixupsOf(const TObject* Obj);

  TStringList Errors;  // sorted, duplicates dropped
  bool LegacyStrings = true;
  TrptComponent* Owner = nullptr;
  bool SaveDefaultValues = false;
  // Gives the ancestor's counterpart of an object, used as reference when writing.
  std::function<void(const std::string& Name, TrptComponent*& Ancestor)> OnGetAncestor;

private:
  void WriteElement(TrptComponent* O, TrptXMLItem* Item, bool IsRoot, bool SaveChildren, bool ForceClassNames);
  void ReadElement(TrptXMLItem* E, TrptComponent* Parent, TrptComponent* Root, std::vector<TrptComponent*>& Read);
  // One element of ReadSubtree's with its descendants; Parent null: their objects are skipped.
  void ReadNextElement(const std::function<size_t(TrptXMLItem&)>& Next, TrptComponent* Parent,
                       std::vector<TrptComponent*>& Read);
  // One element without its children: the object read, or null when its children are skipped.
  TrptComponent* ReadElementAlone(TrptXMLItem* E, TrptComponent* Parent, TrptComponent* Root,
                                  std::vector<TrptComponent*>& Read);
  void CopyElement(TrptXMLSerializer& Writer, TrptComponent* Source, TrptComponent* Parent, TrptComponent* Root,
                   std::vector<TrptComponent*>& Read, bool WithChildren = true);
  // The reading steps that follow a tree's elements: defined properties, references, Loaded.
  void FinishTree(std::vector<TrptComponent*>& Read);
  void ApplyPlan(const TrptAttributePlan& Plan, TObject* Obj);
  void ApplyAttribute(TObject* Obj, const std::string& Name, const std::string& Value);
  // Class's property of Name, each asked for once by this serializer (a class's list of a hundred
  // properties is otherwise searched by name for every attribute read).
  PPropInfo PropertyOf(TClass Class, const std::string& Name);
  void WriteProps(TObject* Obj, const std::string& Prefix, TObject* Reference, std::string& Out);
  std::string ReferenceText(TComponent* C) const;

  TStream* FStream;
  std::vector<TrptFixupItem> FPendingFixups;
  // While a tree is read, defined properties wait for the whole tree: they may name objects
  // that come later (a report's data-set list names data sets on its pages).
  bool FDeferPropData = false;
  // WriteCopyElement's reference: a value is left out only when exactly the reference's.
  bool FExactReference = false;
  // Where references are looked up by name first: the tree ReadSubtree reads (null: Owner's).
  TrptComponent* FFixupScope = nullptr;
  // Set while a tree is read from a document of the reader's own: each element's subtree is
  // emptied once its objects are made.
  bool FConsumeElements = false;
  std::vector<std::pair<TPersistent*, std::string>> FPendingPropData;
  std::unordered_map<TClass, std::unordered_map<std::string, PPropInfo>> FPropertiesOf;
};

// "Name" is looked up in Root (and in the owner of a report root); "Form.Name" and
// "Form.Frame.Name" among the application's forms. Nil when nothing is found; a failure while
// resolving raises EClassNotFound "Missing <Name>".
TComponent* FindComponentByPath(TComponent* Root, const std::string& Name);
// The path FindComponentByPath reads back; empty for nil or an owner it cannot name.
std::string ComponentPath(TComponent* Root, TComponent* Ref);

// The collections behind a report's defined properties ("Datasets", "Variables", "Style").
// Writing: when Serializer is the template serializer writing the report, a list of one long
// string per item (the item's attribute text); else the class library's collection format.
void WriteCollectionData(TCollection* Collection, TWriter& Writer, TComponent* Report, TrptXMLSerializer* Serializer);
// Reading takes both forms; Serializer is the one reading the report, if any.
void ReadCollectionData(TCollection* Collection, TReader& Reader, TrptComponent* Report, TrptXMLSerializer* Serializer);
