#pragma once
// The script engine's XML tree: grammars and program trees live in it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/system.h"

class TStream;

// Attribute form of a text: LF, CR, ", &, <, > become "&#n;" (and "&quot;" becomes "&#34;").
std::string ScXmlEscape(const std::string& S);
// Decodes "&#n;" and "&quot;" only; every other ampersand stays.
std::string ScXmlUnescape(const std::string& S);

class TscXMLItem : public TObject {
public:
  TscXMLItem() = default;
  ~TscXMLItem() override;
  TscXMLItem(const TscXMLItem&) = delete;
  TscXMLItem& operator=(const TscXMLItem&) = delete;

  int32_t Data = 0;
  std::string Name;
  std::string Text;

  TscXMLItem* Parent() const { return FParent; }
  int Count() const { return int(FItems.size()); }
  TscXMLItem* Items(int Index) const { return FItems.at(size_t(Index)); }

  void Clear();
  TscXMLItem* Add();
  void AddItem(TscXMLItem* Item);
  void InsertItem(int Index, TscXMLItem* Item);
  // Detaches Item from this item without freeing it.
  void RemoveItem(TscXMLItem* Item);
  void Delete(int Index);
  // Index of the first child named Name (ignoring case), or -1.
  int Find(const std::string& Name) const;
  // That child, or a new child of that name appended.
  TscXMLItem* FindItem(const std::string& Name);
  // The child without creating one; nullptr when absent.
  TscXMLItem* FindChild(const std::string& Name) const;
  std::string Prop(const std::string& Name) const;
  void SetProp(const std::string& Name, const std::string& Value);
  TscXMLItem* Root();
  void Assign(const TscXMLItem* Source);

private:
  TscXMLItem* FParent = nullptr;
  std::vector<TscXMLItem*> FItems;
};

class TscXMLDocument : public TObject {
public:
  TscXMLDocument();
  ~TscXMLDocument() override;
  bool IndentOutput = false;
  TscXMLItem* Root() const { return FRoot.get(); }

  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream) const;
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName) const;
  // Text forms used by the compiler; same rules as the stream forms.
  void LoadFromString(const std::string& Text);
  std::string SaveToString() const;

private:
  std::unique_ptr<TscXMLItem> FRoot;
};
