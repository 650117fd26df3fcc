#pragma once
// The outline of a prepared report (its table of contents: nested "item" elements with text,
// page and top under the document's "outline" element) and the alias dictionary that maps the
// short element names of prepared pages (m1, b3 ...) to the source objects they were made from.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "classlib/persistent.h"
#include "classlib/strings.h"
#include "report/xml_document.h"

class TrptCustomPreviewPages;

// What the report and the preview know of an outline.
class TrptCustomOutline : public TPersistent {
public:
  explicit TrptCustomOutline(TrptCustomPreviewPages* Pages) : PreviewPages(Pages) {}
  // Children of the current item.
  virtual int Count() const = 0;
  // A new child of the current item, which becomes current.
  virtual void AddItem(const std::string& Text, int Top) = 0;
  virtual void EnterItem(int Index) = 0;
  virtual void LevelRoot() = 0;
  // The parent becomes current, never above the root.
  virtual void LevelUp() = 0;
  // Page and Top keep the caller's values when the entry has none.
  virtual void GetItem(int Index, std::string& Text, int& Page, int& Top) const = 0;
  virtual void MoveItemsAfter(TrptXMLItem* Item, int NewTop) = 0;
  virtual TrptXMLItem* LastItem() const = 0;

  TrptXMLItem* CurrentItem = nullptr;
  TrptCustomPreviewPages* PreviewPages;
};

class TrptOutline : public TrptCustomOutline {
public:
  // Root is the prepared report's document root, OpenPageIndex the page being built.
  TrptOutline(TrptCustomPreviewPages* Pages, TrptXMLItem* Root, std::function<int()> OpenPageIndex)
      : TrptCustomOutline(Pages), FRoot(Root), FOpenPageIndex(std::move(OpenPageIndex)) {}

  int Count() const override { return CurrentItem ? CurrentItem->Count() : 0; }
  // Before any LevelRoot the entries are those of the root level.
  // Before any LevelRoot the entry goes to the root level.
  void AddItem(const std::string& Text, int Top) override;
  // EListError for an index that names no child.
  void EnterItem(int Index) override;
  void LevelRoot() override { CurrentItem = FRoot->FindItem("outline"); }
  void LevelUp() override;
  void GetItem(int Index, std::string& Text, int& Page, int& Top) const override;
  // When a kept-together block moves to the next page: the sibling after Item and its subtree
  // get page + 1 and their tops shifted so the sibling starts at NewTop.
  void MoveItemsAfter(TrptXMLItem* Item, int NewTop) override;
  TrptXMLItem* LastItem() const override;

private:
  TrptXMLItem* FRoot;
  std::function<int()> FOpenPageIndex;
};

class TrptDictionary {
public:
  void Clear();
  // Slot: where the owner keeps an entry whose object it makes only when asked for (Object null).
  void AddEntry(const std::string& Alias, const std::string& SourceName, TObject* Object, int64_t Slot = -1);
  void AddWithNewAlias(const std::string& Prefix, const std::string& SourceName, std::string& Alias, TObject* Object,
                       int64_t Slot = -1);
  // Prefix and the first free number, searched from the largest used step of halving 10000
  // (so m1, m2 ... and, with many aliases, no count from 1 each time).
  std::string NewAlias(const std::string& Prefix) const;
  TObject* ObjectOf(const std::string& Alias) const;
  // The object and slot of an alias; false when the alias is unknown.
  bool Lookup(const std::string& Alias, TObject*& Object, int64_t& Slot) const;
  std::string SourceNameOf(const std::string& Alias) const;

private:
  struct TNameLess {
    bool operator()(const std::string& A, const std::string& B) const { return CompareText(A, B) < 0; }
  };
  struct TSource {
    std::string Name;
    TObject* Object;
    int64_t Slot;
  };
  std::map<std::string, int, TNameLess> FAliases;  // alias -> index into FSourceEntries
  std::vector<TSource> FSourceEntries;
  // Per prefix and starting step, the number NewAlias found last: aliases are only ever added
  // between two Clears, so the next free one is never below it, and a page of thousands of
  // objects of one kind is not counted through from its step again for each.
  mutable std::map<std::string, int, TNameLess> FSearchedUpTo;
};
