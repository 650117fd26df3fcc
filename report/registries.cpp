/*
 * Keeps the process-wide lists of report object classes, property editors and export filters. Each
 * accessor returns a static local to its function, built on the first call, so code that registers
 * during start-up does not depend on the order in which units are initialised. Object classes are
 * added by their callers and sorted into categories by ancestry, while the standard editors are
 * entered as their list is built.
 */
#include "report/registries.h"

namespace {
// The walk starts at C itself, so a class counts as its own descendant. A null C gives false.
bool Descends(TClass C, std::initializer_list<const char*> Names) {
  for (; C; C = C->ClassParent())
    for (const char* N : Names)
      if (SameText(C->ClassName, N)) return true;
  return false;
}

template <class E>
TrptPropertyEditorFactory Editor() {
  // The caller owns the editor made here. E needs a constructor taking the designer, which the
  // editors inherit from their base.
  return [](TObject* Designer) { return std::make_unique<E>(Designer); };
}
}  // namespace

void TrptObjectCollection::AddObjectClass(TClass ClassRef, std::unique_ptr<TBitmap> ButtonBitmap,
                                          const std::string& Text1, const std::string& Text2, uint16_t Flags,
                                          int32_t ImageIndex, uint8_t Category) {
  // The same class with other flags gets an entry of its own, and a null class is never treated as
  // a duplicate. On the early return the bitmap is freed with its parameter.
  for (int i = 0; i < Count(); ++i)
    if (ClassRef && Items(i)->ObjectClass == ClassRef && Items(i)->Flags == Flags) return;
  if (ClassRef) RegisterClass(ClassRef);
  auto* Item = static_cast<TrptObjectItem*>(Add());
  Item->ObjectClass = ClassRef;
  Item->ButtonBitmap = std::move(ButtonBitmap);
  Item->ButtonHint = Text1;
  Item->ButtonText = Text2;
  Item->Flags = Flags;
  Item->ImageIndex = ImageIndex;
  Item->Category = Category;
  // A category given by the caller is kept, and an entry without a class stays at 0.
  if (ClassRef && Category == 0) {
    if (Descends(ClassRef, {"TrptDataSet", "TrptCustomDatabase"})) Item->Category = ocDataComponent;
    else if (Descends(ClassRef, {"TrptDialogControl", "TrptDialogComponent"})) Item->Category = ocDialogObject;
    else Item->Category = ocReportObject;
  }
  if (Item->ButtonBitmap) Item->ButtonBitmap->Dormant();
}

void TrptObjectCollection::RemoveObjectClass(TClass ClassRef) {
  // Runs backwards because Delete moves the later entries down; going upwards would skip the one
  // after each removal.
  for (int i = Count() - 1; i >= 0; --i)
    if (Items(i)->ObjectClass == ClassRef) Delete(i);
}

void TrptPropertyEditorCollection::AddEditor(const std::string& PropertyType, TClass ComponentClass,
                                             const std::string& PropertyName, const std::string& EditorClass,
                                             TrptPropertyEditorFactory Create) {
  auto* Item = static_cast<TrptPropertyEditorItem*>(Add());
  Item->PropertyType = PropertyType;
  Item->ComponentClass = ComponentClass;
  Item->PropertyName = PropertyName;
  Item->EditorClass = EditorClass;
  Item->Create = std::move(Create);
}

TrptObjectCollection* ObjectRegistry() {
  static TrptObjectCollection Registry;
  return &Registry;
}

TrptPropertyEditorCollection* PropertyEditorRegistry() {
  static TrptPropertyEditorCollection* Registry = [] {
    // R is static too, so the pointer returned stays valid after the lambda ends.
    static TrptPropertyEditorCollection R;
    TClass Font = ClassInfoOf<TFont>();
    R.AddEditor("TComponentName", nullptr, "Name", "TrptNameProperty", Editor<TrptNameProperty>());
    R.AddEditor("TColor", nullptr, "", "TrptColorProperty", Editor<TrptColorProperty>());
    R.AddEditor("TFont", nullptr, "", "TrptFontProperty", Editor<TrptFontProperty>());
    // The two font entries are tied to TFont and a property name, since "String" and "Integer"
    // alone would fit far too many properties.
    R.AddEditor("String", Font, "Name", "TrptFontNameProperty", Editor<TrptFontNameProperty>());
    R.AddEditor("Integer", Font, "Charset", "TrptFontCharsetProperty", Editor<TrptFontCharsetProperty>());
    R.AddEditor("TModalResult", nullptr, "", "TrptModalResultProperty", Editor<TrptModalResultProperty>());
    R.AddEditor("TShortCut", nullptr, "", "TrptShortCutProperty", Editor<TrptShortCutProperty>());
    R.AddEditor("TCursor", nullptr, "", "TrptCursorProperty", Editor<TrptCursorProperty>());
    R.AddEditor("TDateTime", nullptr, "", "TrptDateTimeProperty", Editor<TrptDateTimeProperty>());
    R.AddEditor("TDate", nullptr, "", "TrptDateProperty", Editor<TrptDateProperty>());
    R.AddEditor("TTime", nullptr, "", "TrptTimeProperty", Editor<TrptTimeProperty>());
    return &R;
  }();
  return Registry;
}

TrptExportFilterCollection* ExportFilterRegistry() {
  static TrptExportFilterCollection Registry;
  return &Registry;
}
