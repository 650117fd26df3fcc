#include "report/component.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "classlib/controls.h"
#include "classlib/typinfo.h"
#include "report/report.h"
#include "report/xml_serializer.h"

bool FloatDiffers(long double A, long double B) { return std::fabs(A - B) > 0.0001L; }

long double RoundTo8Digits(long double X) { return std::nearbyint(X * 1e8L) / 1e8L; }

namespace {

std::string Attr(const std::string& Name, const std::string& Value) { return " " + Name + "=\"" + Value + "\""; }

int StyleBits(TFontStyles S) {
  return (S.Contains(fsBold) ? 1 : 0) | (S.Contains(fsItalic) ? 2 : 0) | (S.Contains(fsUnderline) ? 4 : 0) |
         (S.Contains(fsStrikeOut) ? 8 : 0);
}

}  // namespace

std::string FontDiff(TFont* Font, TFont* Reference, const std::string& Prefix) {
  std::string Out;
  if (Font->Name() != Reference->Name()) Out += Attr(Prefix + "Font.Name", XmlEscape(Font->Name()));
  if (Font->Size() != Reference->Size()) Out += Attr(Prefix + "Font.Size", IntToStr(Font->Size()));
  if (Font->Color() != Reference->Color()) Out += Attr(Prefix + "Font.Color", IntToStr(int64_t(Font->Color())));
  if (Font->Style() != Reference->Style()) Out += Attr(Prefix + "Font.Style", IntToStr(StyleBits(Font->Style())));
  if (Font->Charset() != Reference->Charset()) Out += Attr(Prefix + "Font.Charset", IntToStr(Font->Charset()));
  return Out;
}

// ---- TrptComponent

TComponent* TrptComponent::OwnerFor(TComponent* AOwner) {
  if (auto* R = dynamic_cast<TrptComponent*>(AOwner)) return R->Report();
  return AOwner;
}

TrptComponent::TrptComponent(TComponent* AOwner) : TComponent(OwnerFor(AOwner)), FFont(std::make_unique<TFont>()) {
  FFont->SetPixelsPerInch(96);
  FFont->SetName("Arial");
  FFont->SetSize(10);
  FFont->SetColor(TColor(0));
  FFont->SetCharset(DEFAULT_CHARSET);
  FFont->OnChange = [this](TObject*) { PropagateFont(); };
  SetParentFont(true);
  if (auto* P = dynamic_cast<TrptComponent*>(AOwner)) SetParent(P);
}

TrptComponent::~TrptComponent() {
  FFont->OnChange = nullptr;
  SetParent(nullptr);
  Clear();
  // Children kept by Clear (introduced by an ancestor) go now; they are not owned by this object.
  while (!FObjects.empty()) FObjects.back()->SetParent(nullptr);
}

void TrptComponent::SetParent(TrptComponent* NewParent) {
  if (NewParent != FParent) {
    if (FParent) {
      auto& L = FParent->FObjects;
      L.erase(std::find(L.begin(), L.end(), this));
    }
    if (NewParent) NewParent->FObjects.push_back(this);
    FParent = NewParent;
  }
  if (FParent) SetParentFont(FParentFont);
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
  FFont->Assign(Value);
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
  size_t I = 0;
  while (I < FObjects.size()) {
    TrptComponent* C = FObjects[I];
    if (C->ComponentState().Contains(csAncestor)) {
      C->Clear();
      ++I;
    } else {
      delete C;  // leaves the list through its destructor
    }
  }
}

void TrptComponent::SetName(const std::string& NewName) {
  if (SameText(NewName, Name())) return;
  if (!NewName.empty()) {
    if (TrptReport* R = Report()) {
      TrptComponent* Other = R->FindObject(NewName);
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

void TrptComponent::SetBounds(long double ALeft, long double ATop, long double AWidth, long double AHeight) {
  SetLeft(ALeft);
  SetTop(ATop);
  SetWidth(AWidth);
  SetHeight(AHeight);
}

TrptReport* TrptComponent::Report() const {
  for (const TrptComponent* C = this; C; C = C->FParent)
    if (auto* R = dynamic_cast<const TrptReport*>(C)) return const_cast<TrptReport*>(R);
  return nullptr;
}

long double TrptComponent::AbsLeft() const { return FParent ? FLeft + FParent->AbsLeft() : FLeft; }

long double TrptComponent::AbsTop() const { return FParent ? FTop + FParent->AbsTop() : FTop; }

const std::vector<TrptComponent*>& TrptComponent::AllObjects() {
  FAllObjects.clear();
  // Depth-first pre-order without recursion, so deep trees cannot exhaust the stack.
  std::vector<std::pair<const TrptComponent*, size_t>> Stack{{this, 0}};
  while (!Stack.empty()) {
    auto& [Node, Next] = Stack.back();
    if (Next >= Node->FObjects.size()) {
      Stack.pop_back();
      continue;
    }
    TrptComponent* Child = Node->FObjects[Next++];
    FAllObjects.push_back(Child);
    Stack.emplace_back(Child, 0);
  }
  return FAllObjects;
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
  std::string Stem = NameStem;
  if (Stem.empty()) {
    Stem = ClassName();
    for (const char* Part : {"Trpt", "View"})
      if (size_t P = Stem.find(Part); P != std::string::npos) Stem.erase(P, 4);
  }
  for (int N = 1;; ++N) {
    std::string Candidate = Stem + std::to_string(N);
    if (Names.IndexOf(Candidate) < 0) {
      SetName(Candidate);
      return;
    }
  }
}

std::string TrptComponent::DiffAgainstOriginal(TrptComponent* T) {
  std::string Out;
  if (FloatDiffers(T->Left(), Left())) Out += Attr("l", FloatToStr(Left()));
  if (DiffAlwaysWritesTop() || FloatDiffers(T->Top(), Top())) Out += Attr("t", FloatToStr(Top()));
  if (FloatDiffers(T->Width(), Width()) && !WidthFollowsText()) Out += Attr("w", FloatToStr(Width()));
  if (FloatDiffers(T->Height(), Height())) Out += Attr("h", FloatToStr(Height()));
  if (Visible() != T->Visible()) Out += Attr("Visible", VariantToXml(Variant(Visible())));
  if (!ParentFont()) Out += FontDiff(Font(), T->Font());
  if (ParentFont() != T->ParentFont()) Out += Attr("ParentFont", VariantToXml(Variant(ParentFont())));
  if (Tag != T->Tag) Out += Attr("Tag", IntToStr(int64_t(Tag)));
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

// ---- registration

void RegisterReportClasses() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    RegisterVisualClasses();
    DefineClass<TrptComponent, TComponent>("TrptComponent").NoFactory();
    DefineClass<TrptReportComponent, TrptComponent>("TrptReportComponent")
        .NoFactory()
        .Field("Description", &TrptReportComponent::Description);
    DefineClass<TrptReport, TrptComponent>("TrptReport");
  });
}
