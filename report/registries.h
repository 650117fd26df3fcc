#pragma once
// Three process-wide registries by which parts of the report engine announce themselves: the
// report object classes a designer or tool bar may offer (with an image and a category), the
// property editors of a property inspector, and the export filters the preview offers. In this
// program only the dot-matrix objects and the eleven standard editors are registered, and no
// export filter.
#include <functional>
#include <memory>
#include <string>

#include "classlib/collection.h"
#include "classlib/graphics.h"
#include "classlib/sets.h"
#include "classlib/typinfo.h"
#include "report/prop_editors.h"

// Bits of an object entry's category.
constexpr uint8_t ocDataComponent = 1, ocReportObject = 2, ocDialogObject = 4, ocDotMatrixObject = 8;

class TrptObjectItem : public TCollectionItem {
public:
  using TCollectionItem::TCollectionItem;
  TClass ObjectClass = nullptr;
  std::unique_ptr<TBitmap> ButtonBitmap;
  int32_t ImageIndex = 0;
  std::string ButtonHint, ButtonText;  // kept for a designer; empty here
  uint16_t Flags = 0;
  uint8_t Category = 0;
};

class TrptObjectCollection : public TCollection {
public:
  TrptObjectCollection() : TCollection(TCollection::ItemsOf<TrptObjectItem>()) {}
  TrptObjectItem* Items(int Index) const { return static_cast<TrptObjectItem*>(TCollection::Items(Index)); }
  // Nothing when the class is already there with the same flags. The class joins the class
  // registry; an empty category is worked out from the class (data sets and databases 1, dialog
  // controls and components 4, others 2). The bitmap (taken over) is made dormant.
  void AddObjectClass(TClass ClassRef, std::unique_ptr<TBitmap> ButtonBitmap, const std::string& Text1,
                      const std::string& Text2, uint16_t Flags, int32_t ImageIndex, uint8_t Category);
  // Removes every entry of the class.
  void RemoveObjectClass(TClass ClassRef);
};

using TrptPropertyEditorFactory = std::function<std::unique_ptr<TrptPropertyEditor>(TObject* Designer)>;

class TrptPropertyEditorItem : public TCollectionItem {
public:
  using TCollectionItem::TCollectionItem;
  std::string PropertyType;          // the property's type name ("TColor", "String" ...)
  TClass ComponentClass = nullptr;   // null: any class
  std::string PropertyName;          // empty: any property
  std::string EditorClass;           // the editor's class name
  TrptPropertyEditorFactory Create;  // makes the editor
};

class TrptPropertyEditorCollection : public TCollection {
public:
  TrptPropertyEditorCollection() : TCollection(TCollection::ItemsOf<TrptPropertyEditorItem>()) {}
  TrptPropertyEditorItem* Items(int Index) const {
    return static_cast<TrptPropertyEditorItem*>(TCollection::Items(Index));
  }
  // Appended without a duplicate check.
  void AddEditor(const std::string& PropertyType, TClass ComponentClass, const std::string& PropertyName,
                 const std::string& EditorClass, TrptPropertyEditorFactory Create);
};

class TrptExportFilterItem : public TCollectionItem {
public:
  using TCollectionItem::TCollectionItem;
  TObject* Filter = nullptr;
};

class TrptExportFilterCollection : public TCollection {
public:
  TrptExportFilterCollection() : TCollection(TCollection::ItemsOf<TrptExportFilterItem>()) {}
  TrptExportFilterItem* Items(int Index) const { return static_cast<TrptExportFilterItem*>(TCollection::Items(Index)); }
};

TrptObjectCollection* ObjectRegistry();
// Holds the eleven standard editors from its first use.
TrptPropertyEditorCollection* PropertyEditorRegistry();
TrptExportFilterCollection* ExportFilterRegistry();
