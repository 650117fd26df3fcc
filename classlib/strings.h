#pragma once
// TStrings (the abstract list of strings with objects) and TStringList (its stored, sortable form).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/persistent.h"
#include "classlib/streams.h"

// How text files are read and written. Files of the older program are Windows-1251; a UTF-8
// byte-order mark found on load always means UTF-8.
enum class TStringsEncoding { seAnsi, seUTF8, seUTF8NoBOM };

class TStrings : public TPersistent {
public:
  // The string list's own storage; derived lists (a list box's items) implement these.
  virtual int Count() const = 0;
  virtual std::string Strings(int Index) const = 0;
  virtual void SetStrings(int Index, const std::string& S);
  virtual TObject* Objects(int Index) const { return nullptr; }
  virtual void SetObjects(int Index, TObject* Obj) {}
  virtual void Insert(int Index, const std::string& S) = 0;
  virtual void InsertObject(int Index, const std::string& S, TObject* Obj);
  virtual void Delete(int Index) = 0;
  virtual void Clear() = 0;
  virtual int Add(const std::string& S);
  virtual int AddObject(const std::string& S, TObject* Obj);
  virtual void Exchange(int Index1, int Index2);
  virtual void Move(int CurIndex, int NewIndex);
  virtual int IndexOf(const std::string& S) const;
  std::string operator[](int Index) const { return Strings(Index); }

  int IndexOfName(const std::string& Name) const;
  int IndexOfObject(TObject* Obj) const;
  // The part before NameValueSeparator ("" for a line without one).
  std::string Names(int Index) const;
  std::string Values(const std::string& Name) const;
  // An empty value deletes the line; otherwise the line is changed or appended.
  void SetValues(const std::string& Name, const std::string& Value);
  std::string ValueFromIndex(int Index) const;
  void SetValueFromIndex(int Index, const std::string& Value);

  // Every line followed by LineBreak.
  virtual std::string Text() const;
  // Splits on CR LF, LF and CR; a trailing line break makes no empty last line.
  virtual void SetText(std::string_view Value);
  std::string CommaText() const;
  void SetCommaText(std::string_view Value);
  std::string DelimitedText() const;
  void SetDelimitedText(std::string_view Value);

  void AddStrings(const TStrings& Strings);
  void Assign(TPersistent* Source) override;
  bool Equals(const TStrings& Other) const;

  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  void LoadFromFile(const std::string& FileName, TStringsEncoding Encoding = TStringsEncoding::seAnsi);
  void LoadFromStream(TStream& Stream, TStringsEncoding Encoding = TStringsEncoding::seAnsi);
  // Writes a temporary file beside the target and renames it, so a failed save leaves the old file.
  void SaveToFile(const std::string& FileName, TStringsEncoding Encoding = TStringsEncoding::seAnsi) const;
  void SaveToStream(TStream& Stream, TStringsEncoding Encoding = TStringsEncoding::seAnsi) const;

  char Delimiter = ',';
  char QuoteChar = '"';
  char NameValueSeparator = '=';
  bool StrictDelimiter = false;
  std::string LineBreak = "\r\n";

protected:
  // Called when the update count goes from 0 to 1 (Updating true) and back (false).
  virtual void SetUpdateState(bool Updating) {}
  // Name comparison used by IndexOf/IndexOfName (case-insensitive by default).
  virtual int CompareStrings(const std::string& S1, const std::string& S2) const;
  [[noreturn]] void Error(const std::string& Message, int Data) const;

private:
  std::string GetDelimited(char Delim, char Quote, bool Strict) const;
  void SetDelimited(std::string_view Value, char Delim, char Quote, bool Strict);
  int FUpdateCount = 0;
};

enum class TDuplicates { dupIgnore, dupAccept, dupError };
constexpr TDuplicates dupIgnore = TDuplicates::dupIgnore;
constexpr TDuplicates dupAccept = TDuplicates::dupAccept;
constexpr TDuplicates dupError = TDuplicates::dupError;

class TStringList;
using TStringListSortCompare = std::function<int(TStringList* List, int Index1, int Index2)>;
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TStringList : public TStrings {
public:
  TStringList() = default;
  ~TStringList() override;

  int Count() const override { return int(FList.size()); }
  std::string Strings(int Index) const override;
  const std::string& StringRef(int Index) const;
  void SetStrings(int Index, const std::string& S) override;
  TObject* Objects(int Index) const override;
  void SetObjects(int Index, TObject* Obj) override;
  // In a sorted list Add finds the place; a duplicate is ignored (returning the existing index),
  // accepted, or refused with EStringListError "String list does not allow duplicates".
  int Add(const std::string& S) override;
  int AddObject(const std::string& S, TObject* Obj) override;
  // Raise EStringListError "Operation not allowed on sorted list" when Sorted.
  void Insert(int Index, const std::string& S) override;
  void InsertObject(int Index, const std::string& S, TObject* Obj) override;
  void Delete(int Index) override;
  void Clear() override;
  void Exchange(int Index1, int Index2) override;
  void Move(int CurIndex, int NewIndex) override;
  int IndexOf(const std::string& S) const override;
  // Binary search of a sorted list: true when found; Index is the match (the first of equal
  // ones) or where S would go.
  bool Find(const std::string& S, int& Index) const;
  virtual void Sort();
  virtual void CustomSort(const TStringListSortCompare& Compare);

  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);
  TDuplicates Duplicates = dupIgnore;

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

protected:
  void SetUpdateState(bool Updating) override;
  int CompareStrings(const std::string& S1, const std::string& S2) const override;
  virtual void Changed();
  virtual void Changing();

private:
  struct TItem {
    std::string S;
    TObject* Obj = nullptr;
  };
  void CheckIndex(int Index) const;
  void InsertItem(int Index, const std::string& S, TObject* Obj);
  std::vector<TItem> FList;
  bool FSorted = false;
  bool FCaseSensitive = false;
};
