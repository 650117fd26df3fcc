#pragma once
// The base of every report object: the tree of parents and children, geometry in report units
// (pixels at 96 per inch), naming, lookup by name and font inheritance.
//
// Ownership: an object created with a report object as owner argument is owned (freed) by that
// argument's report and stands in the argument's Objects as its last child; any other owner (a
// form) owns it directly and it has no parent. The tree is the Parent/Objects relation.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/graphics.h"
#include "classlib/persistent.h"
#include "classlib/sets.h"
#include "classlib/streams.h"
#include "classlib/strings.h"
#include "report/utils.h"

class TrptReport;

// Report units per millimetre, centimetre and inch.
constexpr long double fr01cm = 3.77953L;
constexpr long double fr1cm = 37.7953L;
constexpr long double fr1in = 96.0L;
// The colour value meaning "no fill".
constexpr TColor clTransparent = TColor(0x1FFFFFFF);

enum class TrptRestriction { rfDontModify, rfDontSize, rfDontMove, rfDontDelete, rfDontEdit };
using TrptRestrictions = TSet<TrptRestriction>;
constexpr TrptRestriction rfDontModify = TrptRestriction::rfDontModify;
constexpr TrptRestriction rfDontSize = TrptRestriction::rfDontSize;
constexpr TrptRestriction rfDontMove = TrptRestriction::rfDontMove;
constexpr TrptRestriction rfDontDelete = TrptRestriction::rfDontDelete;
constexpr TrptRestriction rfDontEdit = TrptRestriction::rfDontEdit;

// How a view places itself inside its parent (LayoutAlignedChildren).
enum TrptBandAlign { baNone, baLeft, baRight, baCenter, baWidth, baBottom, baClient };

class TrptDataSet;
class TrptDialogPage;

// A text most report objects leave empty (event procedure names, hints, links): one pointer
// until it is set, so a template of many thousands of objects does not carry a string's room for
// each of them. Reads as a std::string; an empty value keeps nothing.
class TrptRareString {
public:
  TrptRareString() = default;
  TrptRareString(const std::string& S) { Assign(S); }
  TrptRareString(const char* S) { Assign(S); }
  TrptRareString(const TrptRareString& O) { Assign(O.str()); }
  TrptRareString& operator=(const TrptRareString& O) {
    if (this != &O) Assign(O.str());
    return *this;
  }
  TrptRareString& operator=(const std::string& S) {
    Assign(S);
    return *this;
  }
  TrptRareString& operator=(const char* S) {
    Assign(S);
    return *this;
  }
  const std::string& str() const { return FText ? *FText : Empty(); }
  operator const std::string&() const { return str(); }
  bool empty() const { return !FText; }
  size_t size() const { return FText ? FText->size() : 0; }
  void clear() { FText.reset(); }
  friend bool operator==(const TrptRareString& A, const std::string& B) { return A.str() == B; }
  friend bool operator==(const TrptRareString& A, const char* B) { return A.str() == B; }
  friend std::string operator+(const std::string& A, const TrptRareString& B) { return A + B.str(); }
  friend std::string operator+(const TrptRareString& A, const std::string& B) { return A.str() + B; }
  friend std::string operator+(const char* A, const TrptRareString& B) { return A + B.str(); }
  friend std::string operator+(const TrptRareString& A, const char* B) { return A.str() + B; }

private:
  static const std::string& Empty() {
    static const std::string E;
    return E;
  }
  void Assign(std::string_view S) {
    if (S.empty()) FText.reset();
    else if (FText) FText->assign(S);
    else FText = std::make_unique<std::string>(S);
  }
  std::unique_ptr<std::string> FText;
};

// Bits of ObjectStyle.
constexpr uint8_t osCopiedToPrepared = 2;  // the object is copied into prepared pages
constexpr uint8_t osWriteAllAttributes = 4;  // prepared pages store all attributes, not a diff

// Attributes Prefix+"Font.Name", "Font.Size", "Font.Color", "Font.Style" (bold 1, italic 2,
// underline 4, strike-out 8) and "Font.Charset" for what differs from Reference.
std::string FontDiff(TFont* Font, TFont* Reference, const std::string& Prefix = "");
// True when two values differ by more than 0.0001.
bool FloatDiffers(long double A, long double B);
// round(X * 1e8) / 1e8, halves to even.
long double RoundTo8Digits(long double X);

// The most parents an object of a report's tree stands below (a report's page stands below one,
// its bands below two). Parent refuses a move that would put the object or anything below it
// deeper, and so the template reader, whose objects are made in their parents: no report tree is
// deeper, so the walks of one that recurse (reading, writing, copying, freeing) stay well within
// the stack, also in the sanitizer build, whose frames are larger.
constexpr int MaxObjectDepth = 1000;
// Call (such as "Row.Parent") + " is not allowed: it would nest the report's objects deeper than"
// MaxObjectDepth.
std::string DeeperThanAllowed(const std::string& Call);

class TrptComponent : public TComponent {
public:
  explicit TrptComponent(TComponent* AOwner);
  ~TrptComponent() override;

  // Order of the virtual operations below matters to subclasses only by name.
  virtual void SetParent(TrptComponent* NewParent);
  virtual void SetLeft(long double Value);
  virtual void SetTop(long double Value);
  virtual void SetWidth(long double Value);
  virtual void SetHeight(long double Value);
  virtual void SetFont(TFont* Value);
  virtual void SetParentFont(bool Value);
  virtual void SetVisible(bool Value);
  // Change handler of Font: the object no longer takes its parent's font, and every child that
  // does takes the new one.
  virtual void PropagateFont();
  virtual const std::vector<TrptComponent*>& GetChildList() const { return FObjects; }
  virtual std::string GetTypeDescription() const { return ClassName(); }
  // The stem of generated names when NameStem is empty: the class name without "Trpt" and "View".
  virtual std::string DefaultNameStem() const;
  // Places the view children by their Align value: left and width snap to the left neighbour,
  // right and width to the right one, then centre, bottom and client.
  virtual void LayoutAlignedChildren();
  // Called for every object before the report script registers it.
  virtual void PrepareHook() {}
  // Frees every child except those introduced by an ancestor report, which are cleared.
  virtual void Clear();
  // Template reading (children are cleared first; problems go to the report's Errors) and
  // writing through the XML serializer.
  virtual void LoadFromStream(TStream& Stream);
  virtual void SaveToStream(TStream& Stream, bool SaveChildren = true, bool SaveDefaultValues = false,
                            bool ForceClassNames = false);
  // The attribute text (" l=..." " t=..." ...) of what differs from the template object T this
  // one was copied from; the prepared pages store it instead of the whole object.
  virtual std::string DiffAgainstOriginal(TrptComponent* T);
  // All stored attributes of the object, followed by the differences to T when T is given.
  virtual std::string AllDiff(TrptComponent* T);
  // Called by the engine for every object of its notify list.
  virtual void EngineNotify(TrptComponent* Band) {}
  // Held for subclasses; nothing calls them.
  virtual void ReservedHook() {}
  virtual int ReservedQuery() { return 0; }
  virtual int ReservedQueryWithArg(intptr_t) { return 0; }
  virtual void ReservedHookWithArg1(intptr_t) {}
  virtual void ReservedHookWithArg2(intptr_t) {}

  // What the layout of aligned children and the serializer ask of the classes above this one:
  // a view answers its Align (IsAlignedView true); a dialog page places its children absolutely;
  // a text object hands out its lines (written as the UTF-8 attribute "Text").
  virtual bool IsAlignedView() const { return false; }
  virtual TrptBandAlign ViewAlign() const { return baNone; }
  virtual bool PlacesChildrenAbsolutely() const { return false; }
  virtual bool IsPage() const { return false; }
  virtual bool IsDataPage() const { return false; }
  virtual class TWideStrings* TextLines() { return nullptr; }
  // The window that hosts the controls of dialog controls placed on this object (a dialog
  // page's form); null for other objects.
  virtual class TWinControl* DialogForm() const { return nullptr; }

  // Creates the object for a designer, where Restrictions apply.
  template <class T>
  static T* CreateDesigning(TComponent* AOwner, int Flags = 0) {
    T* O = new T(AOwner);
    O->DesignerMode = true;
    O->DesigningFlags(Flags);
    return O;
  }
  // The flags a designer passes to CreateDesigning; most classes ignore them.
  virtual void DesigningFlags(int) {}

  void SetName(const std::string& NewName) override;
  // Form layouts store a report's objects nested under their parents.
  bool HasParent() const override { return FParent != nullptr; }
  TComponent* GetParentComponent() const override { return FParent; }
  void SetParentComponent(TComponent* Value) override;
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;
  // Copies the stored properties of a report object; the target's children are freed.
  void Assign(TPersistent* Source) override;
  // Copies the source with all its children.
  void AssignAll(TrptComponent* Source, bool ForceClassNames = false);
  // AssignAll one object at a time: the same tree and values, without the whole tree's text
  // (a template page of tens of thousands of objects made tens of megabytes of it).
  // WithChildren false copies Source's own values only (never a report).
  void CopyTreeFrom(TrptComponent* Source, bool WithChildren = true);

  // Moves a child to position NewIndex of Objects (clamped).
  void MoveChild(TrptComponent* Child, int NewIndex);
  void SetBounds(long double ALeft, long double ATop, long double AWidth, long double AHeight);
  // The nearest report among this object and its parents, or null: kept as objects move, so
  // asking costs nothing however deep the object stands.
  TrptReport* Report() const { return FReport; }
  // A running engine pins what it holds across the script calls it makes (the report, its pages
  // and bands, the objects of the band it shows, the data sets it walks): a script may not free
  // such an object, or one that holds it, nor move it elsewhere, until the engine lets go.
  void Pin() {
    ++FPins;
    ++PinsHeld;
  }
  void Unpin() {
    --FPins;
    --PinsHeld;
  }
  bool Pinned() const { return FPins != 0; }
  // Raises "Name.Call is not allowed while the report is being prepared ..." when Call would free
  // a pinned object: this one or any of its tree. Clear and LoadFromStream ask.
  void RefuseWhilePrinted(const char* Call) const;
  // The same for freeing C, a component of any class, as a script's Free does: C frees what it
  // owns and what those own, and a report object its tree below it, wherever they stand.
  static void RefuseFreeWhilePrinted(const TComponent* C);
  // The same for a script's move of this object to NewParent: a pinned object stays where the
  // engine found it. First of all, as SetParent does, RefuseParentBelow.
  void RefuseMoveWhilePrinted(const TrptComponent* NewParent) const;
  // Raises "Name.Parent is not allowed: it would put the object inside itself" when NewParent is
  // this object or anything freeing it frees: below it, or owned by it or by what it holds. The
  // objects stay a tree and owners and parents make no cycle, so every walk of them ends. Raises
  // "Name.Parent is not allowed: it would nest the report's objects deeper than MaxObjectDepth"
  // when this object or one below it would stand below more parents than that.
  void RefuseParentBelow(const TrptComponent* NewParent) const;
  // The parents this object stands below.
  int Depth() const;
  // The nearest page among this object and its parents, or null.
  TrptComponent* Page() const;
  long double AbsLeft() const;
  long double AbsTop() const;
  // All descendants, depth first in Objects order (the object itself not included); made on
  // every call.
  std::vector<TrptComponent*> AllObjects() const;
  // The objects AllObjects listed and FindBand looked at, in all reports since the start: the
  // work of searching the tree, counted for tests.
  inline static uint64_t ObjectsLookedAt = 0;
  // The first descendant whose Name equals AName ignoring ASCII letter case; never this object.
  TrptComponent* FindObject(const std::string& AName);
  bool InLoadingState() const { return LoadingNow || ComponentState().Contains(csLoading); }
  bool IsAncestor() const { return FromAncestor || ComponentState().Contains(csAncestor); }
  // Names the object NameStem followed by the first free number in its report.
  void CreateUniqueName();
  // The data set of that user name in the global list, searched for this object's report;
  // null for an empty name, Current when the object has no report or nothing matches.
  TrptDataSet* FindDataSet(TrptDataSet* Current, const std::string& UserName) const;

  TrptComponent* Parent() const { return FParent; }
  const std::vector<TrptComponent*>& Objects() const { return FObjects; }
  // Grows whenever Objects changes (a child comes, goes or moves): what is looked up among the
  // children may be kept until then.
  uint64_t ObjectsVersion() const { return FObjectsVersion; }
  long double Left() const { return FLeft; }
  long double Top() const { return FTop; }
  long double Width() const { return FWidth; }
  long double Height() const { return FHeight; }
  TFont* Font() const { return &FFont; }
  bool ParentFont() const { return FParentFont; }
  bool Visible() const { return FVisible; }

  // The members of every report object stand widest first, so a template's many thousands of
  // objects carry no padding between them.
  TrptExtRect SavedBounds;
  std::string StoreAlias;
  // The stem of generated names: a text that lives as long as the program (a literal).
  std::string_view NameStem;
  TrptComponent* SourceLink = nullptr;
  TrptComponent* HostBand = nullptr;
  TrptRestrictions Restrictions;
  TrptRareString Description;
  int32_t GroupIndex = 0;
  bool DesignerMode = false;
  bool LoadingNow = false;
  bool PrintingNow = false;
  bool WritingNow = false;
  bool FromAncestor = false;
  uint8_t ObjectStyle = osCopiedToPrepared;

protected:
  // Bands always store their top; text objects that size themselves to their text never store
  // their width.
  virtual bool DiffAlwaysWritesTop() const { return false; }
  virtual bool WidthFollowsText() const { return false; }
  // Frees the children as Clear does, without asking whether that is allowed (the object goes).
  void FreeChildren();

private:
  friend class TrptReport;
  static TComponent* OwnerFor(TComponent* AOwner);

  void NoteForeignObjects();
  // Report() of this object and of its tree below it, up to any report standing in it.
  void SetReportOfTree(TrptReport* R);
  // Pinned objects in all reports: none (no engine running anywhere) answers every refusal at once.
  inline static std::atomic<int64_t> PinsHeld{0};

  long double FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  mutable TFont FFont;
  std::vector<TrptComponent*> FObjects;
  uint64_t FObjectsVersion = 0;
  TrptComponent* FParent = nullptr;
  TrptReport* FReport = nullptr;
  uint32_t FPins = 0;
  bool FParentFont = true;
  bool FVisible = true;
};

// Objects pinned for the life of this holder (TrptComponent::Pin): what the engine holds while a
// script may run. What it pins, it lets go of once; the objects cannot be freed meanwhile.
class TrptPinned {
public:
  TrptPinned() = default;
  explicit TrptPinned(TrptComponent* C) { Add(C); }
  explicit TrptPinned(const std::vector<TrptComponent*>& Objects) : FHeld(Objects) {
    for (TrptComponent* C : FHeld) C->Pin();
  }
  ~TrptPinned() { Release(); }
  TrptPinned(const TrptPinned&) = delete;
  TrptPinned& operator=(const TrptPinned&) = delete;

  void Add(TrptComponent* C) {
    if (!C) return;
    C->Pin();
    FHeld.push_back(C);
  }
  void Release() {
    for (TrptComponent* C : FHeld) C->Unpin();
    FHeld.clear();
  }
  // The objects in the order they were pinned.
  const std::vector<TrptComponent*>& Objects() const { return FHeld; }

private:
  std::vector<TrptComponent*> FHeld;
};

// An object's reference to a data set: held by pointer while the data set lives (with a free
// notification so its end is heard) and by user name while it is not found; the owner passes its
// Notification on to Removed.
class TrptDataSetLink {
public:
  explicit TrptDataSetLink(TrptComponent* Owner) : FOwner(Owner) {}
  TrptDataSetLink(const TrptDataSetLink&) = delete;
  TrptDataSetLink& operator=(const TrptDataSetLink&) = delete;

  TrptDataSet* Get() const { return FDataSet; }
  void Set(TrptDataSet* Value);
  std::string Name() const;
  void SetName(const std::string& Value);
  // Forgets the data set when AComponent is it.
  void Removed(TComponent* AComponent);

private:
  void Watch(TrptDataSet* Value);
  TrptComponent* FOwner;
  TrptDataSet* FDataSet = nullptr;
  TrptRareString FName;
};

// Everything that can be printed or placed on a dialog page.
class TrptReportComponent : public TrptComponent {
public:
  explicit TrptReportComponent(TComponent* AOwner) : TrptComponent(AOwner) {}

  virtual void RenderTo(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                        long double OffsetY) = 0;
  virtual void SaveBeforePrint();
  virtual void FetchData() {}
  virtual void RestoreAfterPrint();
  virtual std::string GetResolvedText() const { return ""; }
  TrptExtRect GetAbsRect() const;

  // Objects that move down when this one grows; filled by the layout engine.
  std::vector<TrptComponent*> ShiftDependents;
};

// A non-visual object shown as a 28 x 28 icon on a dialog or data page; never printed.
class TrptDialogComponent : public TrptReportComponent {
public:
  explicit TrptDialogComponent(TComponent* AOwner);
  ~TrptDialogComponent() override;
  void RenderTo(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                long double OffsetY) override;
  // "pLeft" and "pTop": the position rounded, stored only inside a report.
  void DefineProperties(TFiler* Filer) override;

  // An optional wrapped component, freed with this object.
  std::unique_ptr<TComponent> Component;
};

class TControl;
class TForm;

// A report object that wraps one window control on a dialog page.
class TrptDialogControl : public TrptReportComponent {
public:
  // Takes ownership of AControl.
  TrptDialogControl(TComponent* AOwner, TControl* AControl = nullptr);
  ~TrptDialogControl() override;
  void SetLeft(long double Value) override;
  void SetTop(long double Value) override;
  void SetWidth(long double Value) override;
  void SetHeight(long double Value) override;
  void SetVisible(bool Value) override;
  void PropagateFont() override;
  void SetParentFont(bool Value) override;
  void SetParent(TrptComponent* NewParent) override;
  void SetName(const std::string& NewName) override;
  void RenderTo(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                long double OffsetY) override;
  // The class name without "Trpt" and "Control".
  std::string DefaultNameStem() const override;

  TControl* Control() const { return FControl; }
  // Replaces the wrapped control (the old one is freed).
  void SetControl(TControl* AControl);
  bool Enabled() const;
  void SetEnabled(bool Value);
  std::string Hint() const;
  void SetHint(const std::string& Value);
  bool ShowHint() const;
  void SetShowHint(bool Value);

private:
  TControl* FControl = nullptr;
};

// The hidden form that hosts the controls of dialog controls without a dialog page; made on
// first use.
TForm* ParentForm();
// Frees the hidden form when it exists (its controls are detached first), and the application
// objects its making brought into a program that had none.
void FreeParentForm();

// Makes the report classes known to the class registry, so templates can create them by name
// (defined with the object classes' properties, in object_classes.cpp, where every class is known).
void RegisterReportClasses();
