#pragma once
// TWideStrings: a list of UTF-16 lines, each with an object reference (never owned), as the
// report engine keeps the texts of its text objects. Not sorted, no notifications.
#include <string>
#include <vector>

#include "classlib/persistent.h"
#include "classlib/streams.h"

class TWideStrings : public TPersistent {
public:
  TWideStrings() = default;
  ~TWideStrings() override = default;

  int Count() const { return int(FItems.size()); }
  // Out of range: an empty line and nil, without an error.
  std::u16string Strings(int Index) const;
  TObject* Objects(int Index) const;
  // Exactly Insert.
  void SetStrings(int Index, const std::u16string& S) { Insert(Index, S); }
  // Out of range: ignored.
  void SetObjects(int Index, TObject* Obj);
  int Add(const std::u16string& S);
  int AddObject(const std::u16string& S, TObject* Obj);
  void Clear() { FItems.clear(); }
  // EListError for an index out of range.
  void Delete(int Index);
  // The first line equal to S, code unit by code unit; -1 when none.
  int IndexOf(const std::u16string& S) const;
  // Lines do not move: an index inside the list replaces that line's text (its object stays),
  // Count appends; anything else raises Exception "Wide String Out of Bounds".
  void Insert(int Index, const std::u16string& S);
  // Every line followed by CR LF.
  std::u16string Text() const;
  // CR LF, CR, LF and U+2028 each end a line (checked in that order after a line); a NUL ends
  // the text; a break at the very end adds no empty line.
  void SetText(const std::u16string& Value);
  // UTF-16LE after an FF FE mark, else the system's ANSI text (UTF-8 here).
  void LoadFromStream(TStream& Stream);
  // The FF FE mark and the text as UTF-16LE code units (nothing for an empty list), so that
  // LoadFromStream reads back the same lines.
  void SaveToStream(TStream& Stream) const;
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName) const;

  // From another TWideStrings (lines and objects) or a TStrings (lines converted).
  void Assign(TPersistent* Source) override;
  // "Strings" (read only: 8-bit values as ANSI text, others as wide) and "UTF8" (a list of the
  // lines as UTF-8 texts); both only when the list is not empty.
  void DefineProperties(TFiler* Filer) override;

protected:
  void AssignTo(TPersistent* Dest) override;

private:
  struct TItem {
    std::u16string Line;
    TObject* Object = nullptr;
  };
  std::vector<TItem> FItems;
};
