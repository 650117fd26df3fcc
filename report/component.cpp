#include "report/component.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_set>

#include "classlib/controls.h"
#include "classlib/filer.h"
#include "classlib/forms.h"
#include "classlib/typinfo.h"
#include "platform/gdi/gdi.h"
#include "report/dataset.h"
#include "report/registries.h"
#include "report/report.h"
#include "report/xml_document.h"
#include "report/xml_serializer.h"

bool FloatDiffers(long double A, long double B) { return std::fabs(A - B) > 0.0001L; }

long double RoundTo8Digits(long double X) { return std::nearbyint(X * 1e8L) / 1e8L; }

namespace {


int StyleBits(TFontStyles S) {
  return (S.Contains(fsBold) ? 1 : 0) | (S.Contains(fsItalic) ? 2 : 0) | (S.Contains(fsUnderline) ? 4 : 0) |
         (S.Contains(fsStrikeOut) ? 8 : 0);
}

}  // namespace

std::string FontDiff(TFont* Font, TFont* Reference, const std::string& Prefix) {
  std::string Out;
  if (Font->Name() != Reference->Name()) Out += XmlAttr(Prefix + "Font.Name", XmlEscape(Font->Name()));
  if (Font->Size() != Reference->Size()) Out += XmlAttr(Prefix + "Font.Size", IntToStr(Font->Size()));
  if (Font->Color() != Reference->Color()) Out += XmlAttr(Prefix + "Font.Color", IntToStr(int64_t(Font->Color())));
  if (Font->Style() != Reference->Style()) Out += XmlAttr(Prefix + "Font.Style", IntToStr(StyleBits(Font->Style())));
  if (Font->Charset() != Reference->Charset()) Out += XmlAttr(Prefix + "Font.Charset", IntToStr(Font->Charset()));
  return Out;
}

// ---- TrptComponent

namespace {
// Takes C out of its parent's list, looking from the end: children are freed last first and
// moved out of a band in reverse, so the one going is found at once and nothing moves after it.
void Unlist(std::vector<TrptComponent*>& L, TrptComponent* C) {
  auto It = std::find(L.rbegin(), L.rend(), C);
  if (It != L.rend()) L.erase(std::next(It).base());
}
}  // namespace

TComponent* TrptComponent::OwnerFor(TComponent* AOwner) {
  if (auto* R = dynamic_cast<TrptComponent*>(AOwner)) return R->Report();
  return AOwner;
}

TrptComponent::TrptComponent(TComponent* AOwner) : TComponent(OwnerFor(AOwner)) {
  FFont.SetPixelsPerInch(96);
  FFont.SetName("Arial");
  FFont.SetSize(10);
  FFont.SetColor(TColor(0));
  FFont.SetCharset(DEFAULT_CHARSET);
  FFont.OnChange = [this](TObject*) { PropagateFont(); };
  SetParentFont(true);
  if (auto* P = dynamic_cast<TrptComponent*>(AOwner)) SetParent(P);
}

TrptComponent::~TrptComponent() {
  FFont.OnChange = nullptr;
  // Out of the parent's list only: the tree below goes with this object, so its report is not
  // worth setting anew.
  if (FParent) {
    Unlist(FParent->FObjects, this);
    ++FParent->FObjectsVersion;
    FParent = nullptr;
  }
  FreeChildren();
  // Children kept by Clear (introduced by an ancestor) go now; they are not owned by this object.
  while (!FObjects.empty()) FObjects.back()->SetParent(nullptr);
}

void TrptComponent::SetParent(TrptComponent* NewParent) {
  if (NewParent != FParent) {
    RefuseParentBelow(NewParent);
    if (FParent) {
      Unlist(FParent->FObjects, this);
      ++FParent->FObjectsVersion;
    }
    if (NewParent) {
      NewParent->FObjects.push_back(this);
      ++NewParent->FObjectsVersion;
    }
    FParent = NewParent;
    // A report is its own; any other object takes its new parent's.
    if (TrptReport* Now = FReport == this ? FReport : NewParent ? NewParent->FReport : nullptr; Now != FReport)
      SetReportOfTree(Now);
    if (NewParent) NoteForeignObjects();
  }
  if (FParent) SetParentFont(FParentFont);
}

void TrptComponent::SetReportOfTree(TrptReport* R) {
  std::vector<TrptComponent*> Pending{this};
  while (!Pending.empty()) {
    TrptComponent* C = Pending.back();
    Pending.pop_back();
    C->FReport = R;
    for (TrptComponent* Child : C->FObjects)
      if (Child->FReport != Child) Pending.push_back(Child);
  }
}

void TrptComponent::SetLeft(long double Value) {
  if (DesignerMode && Restrictions.Contains(rfDontMove)) return;
  FLeft = Value;
}

void TrptComponent::SetTop(long double Value) {
  if (DesignerMode && Restrictions.Contains(rfDontMove)) return;
  FTop = Value;
}

void TrptComponent::SetWidth(long double Value) {
  if (DesignerMode && Restrictions.Contains(rfDontSize)) return;
  FWidth = Value;
}

void TrptComponent::SetHeight(long double Value) {
  if (DesignerMode && Restrictions.Contains(rfDontSize)) return;
  FHeight = Value;
}

void TrptComponent::SetFont(TFont* Value) {
  FFont.Assign(Value);
  FParentFont = false;
}

void TrptComponent::SetParentFont(bool Value) {
  if (Value && FParent) SetFont(FParent->Font());
  FParentFont = Value;
}

void TrptComponent::SetVisible(bool Value) { FVisible = Value; }

void TrptComponent::PropagateFont() {
  FParentFont = false;
  for (TrptComponent* C : FObjects)
    if (C->ParentFont()) C->SetParentFont(true);
}

void TrptComponent::Clear() {
  // Only objects with children free something: the engine fills the copies it makes afresh.
  if (!FObjects.empty()) RefuseWhilePrinted("Clear");
  FreeChildren();
}

void TrptComponent::FreeChildren() {
  // Last first, as an owner frees its components: each leaves the end of the list (the first
  // first moved all the others along, the square of the children).
  for (size_t I = FObjects.size(); I > 0; I = std::min(I, FObjects.size())) {
    TrptComponent* C = FObjects[--I];
    if (C->ComponentState().Contains(csAncestor)) C->Clear();
    else delete C;  // leaves the list through its destructor
  }
}

void TrptComponent::NoteForeignObjects() {
  TrptReport* R = FParent->Report();
  if (!R || R->ForeignObjectsInTree) return;
  std::vector<const TrptComponent*> Pending{this};
  while (!Pending.empty()) {
    const TrptComponent* C = Pending.back();
    Pending.pop_back();
    if (C->Owner() != R) {
      R->ForeignObjectsInTree = true;
      return;
    }
    Pending.insert(Pending.end(), C->FObjects.begin(), C->FObjects.end());
  }
}

void TrptComponent::SetName(const std::string& NewName) {
  if (SameText(NewName, Name())) return;
  if (!NewName.empty()) {
    if (TrptReport* R = Report()) {
      // The report owns the objects of its tree and knows their names; only an object that came
      // from elsewhere makes the whole tree to be searched.
      TrptComponent* Other = nullptr;
      if (R->ForeignObjectsInTree) {
        Other = R->FindObject(NewName);
      } else if (auto* Owned = dynamic_cast<TrptComponent*>(R->FindComponent(NewName));
                 Owned && Owned != R && Owned->Report() == R) {
        Other = Owned;
      }
      if (Other && Other != this) throw EComponentError("prDupl");
      if (IsAncestor())
        throw EComponentError("Could not rename " + Name() + ", it was introduced in the ancestor report");
    }
  }
  TComponent::SetName(NewName);
}

void TrptComponent::SetParentComponent(TComponent* Value) {
  if (auto* P = dynamic_cast<TrptComponent*>(Value)) SetParent(P);
}

void TrptComponent::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  for (TrptComponent* C : FObjects) Proc(C);
}

void TrptComponent::MoveChild(TrptComponent* Child, int NewIndex) {
  auto It = std::find(FObjects.begin(), FObjects.end(), Child);
  if (It == FObjects.end()) return;
  FObjects.erase(It);
  NewIndex = std::clamp(NewIndex, 0, int(FObjects.size()));
  FObjects.insert(FObjects.begin() + NewIndex, Child);
  ++FObjectsVersion;
}

void TrptComponent::SetBounds(long double ALeft, long double ATop, long double AWidth, long double AHeight) {
  SetLeft(ALeft);
  SetTop(ATop);
  SetWidth(AWidth);
  SetHeight(AHeight);
}

namespace {

// Whether C is reached through its parent by any walk that reaches its owner: a report's own
// objects, whose owner is the report at the root of their tree.
bool OwnedByItsReport(const TrptComponent* C) { return C->Owner() == C->Report(); }

// Whether Found answers true for Root or anything freeing Root frees: the objects of its tree
// and, with Owned, the components it owns and theirs, and their trees. Owners and parents make no
// cycle (SetParent refuses one), so the walk ends. Each object is reached from one holder, its
// parent or, outside a tree, its owner; only an object in a tree that something other than its
// report owns has two holders, and is looked at once.
template <class TFound>
bool AnyFreedWith(const TComponent* Root, bool Owned, TFound Found) {
  std::vector<const TComponent*> Pending{Root};
  std::unordered_set<const TComponent*> TwoHolders;
  while (!Pending.empty()) {
    const TComponent* C = Pending.back();
    Pending.pop_back();
    auto* R = dynamic_cast<const TrptComponent*>(C);
    if (Owned && R && R->Parent() && !OwnedByItsReport(R) && !TwoHolders.insert(C).second) continue;
    if (Found(C)) return true;
    if (R) Pending.insert(Pending.end(), R->Objects().begin(), R->Objects().end());
    if (!Owned) continue;
    for (int I = 0; I < C->ComponentCount(); ++I) {
      const TComponent* K = C->Components(I);
      auto* RK = dynamic_cast<const TrptComponent*>(K);
      if (!(RK && RK->Parent() && OwnedByItsReport(RK))) Pending.push_back(K);
    }
  }
  return false;
}

// Whether freeing C frees Target: C holds it (as its parent or its owner) or holds what does.
// Walked up from Target through the holders above it, each once: they are a few, where what C
// frees may be a whole report (a walk down from C at every move made building a chain cubic).
bool Frees(const TComponent* C, const TComponent* Target) {
  std::vector<const TComponent*> Pending{Target};
  std::unordered_set<const TComponent*> Seen{Target};
  while (!Pending.empty()) {
    const TComponent* X = Pending.back();
    Pending.pop_back();
    if (X == C) return true;
    auto* R = dynamic_cast<const TrptComponent*>(X);
    const TComponent* Holders[] = {X->Owner(), R ? R->Parent() : nullptr};
    for (const TComponent* Holder : Holders)
      if (Holder && Seen.insert(Holder).second) Pending.push_back(Holder);
  }
  return false;
}

// How many parents deep below Root its tree goes, looked at until it goes deeper than Limit.
int LevelsBelow(const TrptComponent* Root, int Limit) {
  int Most = 0;
  std::vector<std::pair<const TrptComponent*, int>> Pending{{Root, 0}};
  while (!Pending.empty() && Most <= Limit) {
    auto [C, Level] = Pending.back();
    Pending.pop_back();
    Most = std::max(Most, Level);
    for (const TrptComponent* Child : C->Objects()) Pending.emplace_back(Child, Level + 1);
  }
  return Most;
}

bool HoldsPinned(const TComponent* Root, bool Owned) {
  return AnyFreedWith(Root, Owned, [](const TComponent* C) {
    auto* R = dynamic_cast<const TrptComponent*>(C);
    return R && R->Pinned();
  });
}

std::string CallName(const TComponent* C, const char* Call) {
  auto* R = dynamic_cast<const TrptComponent*>(C);
  const bool IsReport = R && R->Report() == R;
  return (IsReport ? std::string("Report") : C->Name().empty() ? C->ClassName() : C->Name()) + "." + Call;
}

[[noreturn]] void RefuseFree(const TComponent* C, const char* Call) {
  throw Exception(CallName(C, Call) + " is not allowed while the report is being prepared: it would free what " +
                  "the report is printing");
}

}  // namespace

void TrptComponent::RefuseWhilePrinted(const char* Call) const {
  if (PinsHeld.load(std::memory_order_relaxed) != 0 && HoldsPinned(this, false)) RefuseFree(this, Call);
}

void TrptComponent::RefuseFreeWhilePrinted(const TComponent* C) {
  if (PinsHeld.load(std::memory_order_relaxed) != 0 && HoldsPinned(C, true)) RefuseFree(C, "Free");
}

void TrptComponent::RefuseParentBelow(const TrptComponent* NewParent) const {
  // An object that holds nothing (the engine moves thousands of them) holds only itself.
  const bool Holds = !FObjects.empty() || ComponentCount() > 0;
  if (NewParent == this || (NewParent && Holds && Frees(this, NewParent)))
    throw Exception(CallName(this, "Parent") + " is not allowed: it would put the object inside itself");
  if (!NewParent) return;
  const int Room = MaxObjectDepth - 1 - NewParent->Depth();
  if (Room < 0 || (!FObjects.empty() && LevelsBelow(this, Room) > Room))
    throw Exception(DeeperThanAllowed(CallName(this, "Parent")));
}

std::string DeeperThanAllowed(const std::string& Call) {
  return Call + " is not allowed: it would nest the report's objects deeper than " + IntToStr(MaxObjectDepth);
}

int TrptComponent::Depth() const {
  int D = 0;
  for (const TrptComponent* P = FParent; P; P = P->FParent) ++D;
  return D;
}

void TrptComponent::RefuseMoveWhilePrinted(const TrptComponent* NewParent) const {
  if (NewParent == FParent) return;
  RefuseParentBelow(NewParent);
  // The report being prepared stands in no other tree, from its main script on: freeing that
  // tree would free it.
  auto* R = dynamic_cast<const TrptReport*>(this);
  if (!(R && R->Preparing) && (PinsHeld.load(std::memory_order_relaxed) == 0 || !HoldsPinned(this, false))) return;
  throw Exception(CallName(this, "Parent") + " is not allowed while the report is being prepared: it would move " +
                  "what the report is printing");
}

TrptComponent* TrptComponent::Page() const {
  for (const TrptComponent* C = this; C; C = C->FParent)
    if (C->IsPage()) return const_cast<TrptComponent*>(C);
  return nullptr;
}

long double TrptComponent::AbsLeft() const {
  return FParent && !FParent->PlacesChildrenAbsolutely() ? FLeft + FParent->AbsLeft() : FLeft;
}

long double TrptComponent::AbsTop() const {
  return FParent && !FParent->PlacesChildrenAbsolutely() ? FTop + FParent->AbsTop() : FTop;
}

void TrptComponent::LayoutAlignedChildren() {
  // Views sorted by their left edge (negative ones first); among equal keys a later child of
  // Objects comes first.
  // Keyed last child first and sorted stably once: inserting each into its place moved the
  // rest of the list along, the square of the band's objects.
  std::vector<std::pair<std::string, TrptComponent*>> Sorted;
  for (auto It = FObjects.rbegin(); It != FObjects.rend(); ++It) {
    TrptComponent* C = *It;
    if (!C->IsAlignedView()) continue;
    std::string Key = C->Left() >= 0 ? "1" + Format("%9.2f", {double(C->Left())})
                                      : "0" + Format("%9.2f", {double(-C->Left())});
    Sorted.emplace_back(std::move(Key), C);
  }
  std::stable_sort(Sorted.begin(), Sorted.end(),
                   [](const auto& A, const auto& B) { return CompareText(A.first, B.first) < 0; });
  auto Overlap = [](TrptComponent* Q, TrptComponent* O) {
    return !(Q->AbsTop() >= O->AbsTop() + O->Height() - 0.0001L || O->AbsTop() >= Q->AbsTop() + Q->Height() - 0.0001L);
  };
  auto AlignToNeighbour = [&](size_t I, int Step) {
    TrptComponent* O = Sorted[I].second;
    TrptComponent* Q = nullptr;
    for (long J = long(I); J >= 0 && J < long(Sorted.size()); J -= Step) {
      TrptComponent* Cand = Sorted[size_t(J)].second;
      if (Cand == O || !Overlap(Cand, O)) continue;
      if (O->ViewAlign() == baWidth) {
        if (Step > 0 && Cand->Left() > O->Left()) continue;
        if (Step < 0 && O->Left() + O->Width() > Cand->Left() + Cand->Width()) continue;
      }
      Q = Cand;
      break;
    }
    long double ParentWidth = Width();
    TrptBandAlign A = O->ViewAlign();
    if (Step > 0 && (A == baLeft || A == baWidth)) O->SetLeft(Q ? Q->Left() + Q->Width() : 0);
    else if (A == baRight) O->SetLeft((Q ? Q->Left() : ParentWidth) - O->Width());
    else if (Step < 0 && A == baWidth) O->SetWidth((Q ? Q->Left() : ParentWidth) - O->Left());
  };
  for (size_t I = 0; I < Sorted.size(); ++I)
    if (TrptBandAlign A = Sorted[I].second->ViewAlign(); A == baLeft || A == baWidth) AlignToNeighbour(I, 1);
  for (size_t I = Sorted.size(); I-- > 0;)
    if (TrptBandAlign A = Sorted[I].second->ViewAlign(); A == baRight || A == baWidth) AlignToNeighbour(I, -1);
  for (TrptComponent* C : FObjects) {
    if (!C->IsAlignedView()) continue;
    switch (C->ViewAlign()) {
      case baCenter: C->SetLeft((Width() - C->Width()) / 2); break;
      case baBottom: C->SetTop(Height() - C->Height()); break;
      case baClient: C->SetBounds(0, 0, Width(), Height()); break;
      default: break;
    }
  }
}

std::vector<TrptComponent*> TrptComponent::AllObjects() const {
  std::vector<TrptComponent*> All;
  // Depth-first pre-order without recursion, so deep trees cannot exhaust the stack.
  std::vector<std::pair<const TrptComponent*, size_t>> Stack{{this, 0}};
  while (!Stack.empty()) {
    auto& [Node, Next] = Stack.back();
    if (Next >= Node->FObjects.size()) {
      Stack.pop_back();
      continue;
    }
    TrptComponent* Child = Node->FObjects[Next++];
    All.push_back(Child);
    ++ObjectsLookedAt;
    Stack.emplace_back(Child, 0);
  }
  return All;
}

TrptComponent* TrptComponent::FindObject(const std::string& AName) {
  for (TrptComponent* C : AllObjects())
    if (SameText(C->Name(), AName)) return C;
  return nullptr;
}

void TrptComponent::CreateUniqueName() {
  TrptComponent* Scope = Report();
  if (!Scope) Scope = FParent ? FParent : this;
  TStringList Names;
  Names.SetSorted(true);
  Names.Duplicates = dupIgnore;
  for (TrptComponent* C : Scope->AllObjects()) Names.Add(C->Name());
  std::string Stem = NameStem.empty() ? DefaultNameStem() : std::string(NameStem);
  for (int N = 1;; ++N) {
    std::string Candidate = Stem + std::to_string(N);
    if (Names.IndexOf(Candidate) < 0) {
      SetName(Candidate);
      return;
    }
  }
}

namespace {

std::string Without(std::string Name, std::initializer_list<const char*> Parts) {
  for (const char* Part : Parts)
    if (size_t P = Name.find(Part); P != std::string::npos) Name.erase(P, std::string(Part).size());
  return Name;
}

}  // namespace

std::string TrptComponent::DefaultNameStem() const { return Without(ClassName(), {"Trpt", "View"}); }

std::string TrptDialogControl::DefaultNameStem() const { return Without(ClassName(), {"Trpt", "Control"}); }

std::string TrptComponent::DiffAgainstOriginal(TrptComponent* T) {
  std::string Out;
  if (FloatDiffers(T->Left(), Left())) Out += XmlAttr("l", FloatToStr(Left()));
  if (DiffAlwaysWritesTop() || FloatDiffers(T->Top(), Top())) Out += XmlAttr("t", FloatToStr(Top()));
  if (FloatDiffers(T->Width(), Width()) && !WidthFollowsText()) Out += XmlAttr("w", FloatToStr(Width()));
  if (FloatDiffers(T->Height(), Height())) Out += XmlAttr("h", FloatToStr(Height()));
  if (Visible() != T->Visible()) Out += XmlAttr("Visible", VariantToXml(Variant(Visible())));
  if (!ParentFont()) Out += FontDiff(Font(), T->Font());
  if (ParentFont() != T->ParentFont()) Out += XmlAttr("ParentFont", VariantToXml(Variant(ParentFont())));
  if (Tag != T->Tag) Out += XmlAttr("Tag", IntToStr(int64_t(Tag)));
  return Out;
}

std::string TrptComponent::AllDiff(TrptComponent* T) {
  TrptXMLSerializer Serializer(nullptr);
  Serializer.Owner = Report();
  std::string Out = Trim(Serializer.GetPropsString(this, ""));
  if (T) Out += " " + DiffAgainstOriginal(T);
  return Out;
}

// ---- TrptReportComponent

void TrptReportComponent::SaveBeforePrint() { SavedBounds = {Left(), Top(), Width(), Height()}; }

void TrptReportComponent::RestoreAfterPrint() {
  SetBounds(SavedBounds.Left, SavedBounds.Top, SavedBounds.Right, SavedBounds.Bottom);
}

TrptExtRect TrptReportComponent::GetAbsRect() const {
  return {AbsLeft(), AbsTop(), AbsLeft() + Width(), AbsTop() + Height()};
}

// ---- dialog components

TrptDialogComponent::TrptDialogComponent(TComponent* AOwner) : TrptReportComponent(AOwner) {
  ObjectStyle &= uint8_t(~osCopiedToPrepared);
  TrptComponent::SetWidth(28);
  TrptComponent::SetHeight(28);
}

TrptDialogComponent::~TrptDialogComponent() = default;

void TrptDialogComponent::RenderTo(TCanvas* Canvas, long double, long double, long double, long double) {
  SetWidth(28);
  SetHeight(28);
  int X = int(Round(Left())), Y = int(Round(Top()));
  TRect Box{X, Y, X + 28, Y + 28};
  Canvas->Brush()->SetColor(clBtnFace);
  Canvas->FillRect(Box);
  RECT Edge{Box.Left, Box.Top, Box.Right, Box.Bottom};
  DrawEdge(Canvas->Handle(), &Edge, EDGE_RAISED, BF_RECT);
  // The icon the object registry holds for the class, when it holds one.
  TrptObjectCollection* Registry = ObjectRegistry();
  for (int I = 0; I < Registry->Count(); ++I)
    if (TrptObjectItem* Item = Registry->Items(I); Item->ObjectClass == ClassType() && Item->ButtonBitmap) {
      Canvas->Draw(X + 6, Y + 6, Item->ButtonBitmap.get());
      break;
    }
  Canvas->Font()->SetName("Tahoma");
  Canvas->Font()->SetSize(8);
  Canvas->Font()->SetColor(clBlack);
  Canvas->Brush()->SetColor(clWindow);
  int W = Canvas->TextWidth(Name());
  Canvas->TextOut(X + 14 - W / 2, Y + 28 + 4, Name());
}

void TrptDialogComponent::DefineProperties(TFiler* Filer) {
  TrptReportComponent::DefineProperties(Filer);
  bool InReport = Report() != nullptr;
  Filer->DefineProperty(
      "pLeft", [this](TReader* R) { SetLeft(R->ReadInteger()); },
      [this](TWriter* W) { W->WriteInteger(int64_t(Round(Left()))); }, InReport);
  Filer->DefineProperty(
      "pTop", [this](TReader* R) { SetTop(R->ReadInteger()); },
      [this](TWriter* W) { W->WriteInteger(int64_t(Round(Top()))); }, InReport);
}

// ---- dialog controls

namespace {

class TParentForm : public TForm {
public:
  TParentForm() : TForm(nullptr) {}
  // WM_USER + 1 makes the control in WParam create its window, WM_USER + 2 destroys it.
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_USER + 1 || Message.Msg == WM_USER + 2) {
      if (auto* C = reinterpret_cast<TWinControl*>(Message.WParam)) {
        if (Message.Msg == WM_USER + 1) C->HandleNeeded();
        else C->DestroyHandle();
      }
      return;
    }
    TForm::WndProc(Message);
  }
};

struct TParentFormState {
  TParentForm* Form = nullptr;
  // The application objects a form brings where the program has none yet (a program without
  // windows of its own): they are the hidden form's and go with it.
  TApplication* MadeApplication = nullptr;
};

TParentFormState& ParentFormInstance() {
  static TParentFormState State;
  return State;
}

}  // namespace

TForm* ParentForm() {
  TParentFormState& S = ParentFormInstance();
  if (!S.Form) {
    const bool HadApplication = Application != nullptr;
    S.Form = new TParentForm();
    S.MadeApplication = HadApplication ? nullptr : Application;
  }
  return S.Form;
}

void FreeParentForm() {
  TParentFormState& S = ParentFormInstance();
  if (!S.Form) return;
  while (S.Form->ControlCount() > 0) S.Form->Controls(S.Form->ControlCount() - 1)->SetParent(nullptr);
  delete S.Form;
  S.Form = nullptr;
  // Only the application the form made, and only while it is still the program's.
  if (S.MadeApplication && S.MadeApplication == Application) DoneApplication();
  S.MadeApplication = nullptr;
}

TrptDialogControl::TrptDialogControl(TComponent* AOwner, TControl* AControl) : TrptReportComponent(AOwner) {
  SetControl(AControl);
}

TrptDialogControl::~TrptDialogControl() { delete FControl; }

void TrptDialogControl::SetControl(TControl* AControl) {
  delete FControl;
  FControl = AControl;
  if (!FControl) return;
  FControl->SetBounds(int(Round(Left())), int(Round(Top())), int(Round(Width())), int(Round(Height())));
  FControl->SetVisible(Visible());
  SetParent(Parent());
}

void TrptDialogControl::SetLeft(long double Value) {
  TrptReportComponent::SetLeft(Value);
  if (FControl) FControl->SetLeft(int(Round(Left())));
}

void TrptDialogControl::SetTop(long double Value) {
  TrptReportComponent::SetTop(Value);
  if (FControl) FControl->SetTop(int(Round(Top())));
}

void TrptDialogControl::SetWidth(long double Value) {
  TrptReportComponent::SetWidth(Value);
  if (FControl) FControl->SetWidth(int(Round(Width())));
}

void TrptDialogControl::SetHeight(long double Value) {
  TrptReportComponent::SetHeight(Value);
  if (FControl) FControl->SetHeight(int(Round(Height())));
}

void TrptDialogControl::SetVisible(bool Value) {
  TrptReportComponent::SetVisible(Value);
  if (FControl) FControl->SetVisible(Value);
}

void TrptDialogControl::PropagateFont() {
  TrptReportComponent::PropagateFont();
  if (FControl) FControl->Font()->Assign(Font());
}

void TrptDialogControl::SetParentFont(bool Value) {
  TrptReportComponent::SetParentFont(Value);
  if (FControl) FControl->SetParentFont(Value);
}

void TrptDialogControl::SetParent(TrptComponent* NewParent) {
  TrptReportComponent::SetParent(NewParent);
  if (!FControl) return;
  TWinControl* Host = nullptr;
  if (auto* DC = dynamic_cast<TrptDialogControl*>(NewParent)) Host = dynamic_cast<TWinControl*>(DC->Control());
  else if (NewParent) Host = NewParent->DialogForm();
  FControl->SetParent(Host ? Host : ParentForm());
}

void TrptDialogControl::SetName(const std::string& NewName) {
  bool Follow = FControl && FControl->ControlStyle().Contains(csSetCaption) && FControl->Caption() == Name() &&
                !InLoadingState();
  TrptReportComponent::SetName(NewName);
  if (Follow) FControl->SetCaption(NewName);
}

bool TrptDialogControl::Enabled() const { return FControl && FControl->Enabled(); }
void TrptDialogControl::SetEnabled(bool Value) {
  if (FControl) FControl->SetEnabled(Value);
}
std::string TrptDialogControl::Hint() const { return FControl ? FControl->Hint() : std::string(); }
void TrptDialogControl::SetHint(const std::string& Value) {
  if (FControl) FControl->SetHint(Value);
}
bool TrptDialogControl::ShowHint() const { return FControl && FControl->ShowHint(); }
void TrptDialogControl::SetShowHint(bool Value) {
  if (FControl) FControl->SetShowHint(Value);
}

void TrptDialogControl::RenderTo(TCanvas* Canvas, long double, long double, long double, long double) {
  if (!FControl) return;
  int W = int(Round(Width())), H = int(Round(Height()));
  if (W <= 0 || H <= 0) return;
  TBitmap Image;
  Image.SetSize(W, H);
  Image.Canvas()->Brush()->SetColor(clBtnFace);
  Image.Canvas()->FillRect(TRect{0, 0, W, H});
  if (auto* Win = dynamic_cast<TWinControl*>(FControl)) {
    Win->PaintTo(Image.Canvas()->Handle(), 0, 0);
  } else {
    FControl->Perform(WM_ERASEBKGND, WPARAM(Image.Canvas()->Handle()), 0);
    FControl->Perform(WM_PAINT, WPARAM(Image.Canvas()->Handle()), 0);
  }
  Canvas->Draw(int(Round(AbsLeft())), int(Round(AbsTop())), &Image);
}

void TrptDataSetLink::Watch(TrptDataSet* Value) {
  if (FDataSet == Value) return;
  if (FDataSet) FDataSet->RemoveFreeNotification(FOwner);
  FDataSet = Value;
  if (FDataSet) FDataSet->FreeNotification(FOwner);
}

void TrptDataSetLink::Set(TrptDataSet* Value) {
  if (FDataSet == Value) return;
  Watch(Value);
  FName = FDataSet ? FDataSet->UserName() : std::string();
}

std::string TrptDataSetLink::Name() const { return FDataSet ? FDataSet->UserName() : FName.str(); }

void TrptDataSetLink::SetName(const std::string& Value) {
  FName = Value;
  Watch(Value.empty() ? nullptr : FOwner->FindDataSet(FDataSet, Value));
}

void TrptDataSetLink::Removed(TComponent* AComponent) {
  if (FDataSet && AComponent == FDataSet) FDataSet = nullptr;
}
