#pragma once
// INI files with the Windows private-profile semantics: sections and keys are case-insensitive
// (a TMemIniFile can compare them exactly instead), values are trimmed, and a write changes only its own line, keeping every other section, key,
// comment and blank line where it is. Files are Windows-1251 on disk (UTF-8 with a byte-order
// mark is recognised and kept) and UTF-8 inside.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "classlib/streams.h"
#include "classlib/strings.h"
#include "classlib/sysutils.h"

// The largest INI file read: the program's settings files hold a few hundred keys, some KB; the
// bound leaves room for a file a user keeps notes in and stops a runaway file before it is read.
inline constexpr uint64_t IniFileSizeLimit = uint64_t(4) << 20;

// The lines of one INI file and the edits on them.
class TIniDocument {
public:
  // A missing or unreadable file reads as empty. A file that exists but cannot be read as an INI
  // file (a folder, a FIFO, no permission, a binary file with zero bytes, more than
  // IniFileSizeLimit bytes) also sets LoadProblem, the reason.
  void Load(const std::string& FileName);
  // Raises EIniFileException "Unable to write to %s" when the file cannot be written, and
  // when it is the file this document failed to read: what it holds is never replaced unseen.
  void Save(const std::string& FileName) const;
  const std::string& LoadProblem() const { return FLoadProblem; }
  void SetText(std::string_view Text);
  std::string Text() const;

  bool ReadValue(const std::string& Section, const std::string& Ident, std::string& Value) const;
  // The edits tell whether they changed anything.
  bool WriteValue(const std::string& Section, const std::string& Ident, const std::string& Value);
  void Keys(const std::string& Section, std::vector<std::string>& Names, std::vector<std::string>* Values) const;
  std::vector<std::string> Sections() const;
  bool EraseSection(const std::string& Section);
  bool DeleteKey(const std::string& Section, const std::string& Ident);
  // Whether section and key names must match exactly; otherwise case is ignored (the default).
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);

private:
  bool SameName(const std::string& A, const std::string& B) const;
  // The key under which a section name is indexed.
  std::string IndexKey(const std::string& Name) const;
  // Index of the first header line of Section, or -1.
  int FindSection(const std::string& Section) const;
  // One past the last line of the section starting at Header.
  int SectionEnd(int Header) const;
  int FindKey(int Header, const std::string& Ident) const;
  std::vector<std::string> FLines;
  std::string FLoadedFrom, FLoadProblem;
  bool FUtf8 = false;
  bool FCaseSensitive = false;
  // First header line of each section, built when first needed after a change of the lines, so
  // that reading every key of a large file does not scan the whole file for each one.
  mutable std::unordered_map<std::string, int> FSectionIndex;
  mutable bool FIndexValid = false;
};

class TCustomIniFile : public TObject {
public:
  explicit TCustomIniFile(std::string FileName) : FFileName(std::move(FileName)) {}
  const std::string& FileName() const { return FFileName; }

  virtual std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) = 0;
  virtual void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) = 0;
  // Key names of Section, in file order.
  virtual void ReadSection(const std::string& Section, TStrings& Strings) = 0;
  virtual void ReadSections(TStrings& Strings) = 0;
  // "key=value" lines of Section.
  virtual void ReadSectionValues(const std::string& Section, TStrings& Strings) = 0;
  virtual void EraseSection(const std::string& Section) = 0;
  virtual void DeleteKey(const std::string& Section, const std::string& Ident) = 0;
  virtual void UpdateFile() = 0;

  // Decimal, "$" or "0x" hexadecimal; text that does not convert reads as Default.
  int32_t ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default);
  void WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value);
  // Any non-zero integer is true; written as 1 and 0.
  bool ReadBool(const std::string& Section, const std::string& Ident, bool Default);
  void WriteBool(const std::string& Section, const std::string& Ident, bool Value);
  // With FormatSettings' decimal separator; text that does not convert reads as Default.
  double ReadFloat(const std::string& Section, const std::string& Ident, double Default);
  void WriteFloat(const std::string& Section, const std::string& Ident, double Value);
  TDateTime ReadDate(const std::string& Section, const std::string& Ident, TDateTime Default);
  TDateTime ReadTime(const std::string& Section, const std::string& Ident, TDateTime Default);
  TDateTime ReadDateTime(const std::string& Section, const std::string& Ident, TDateTime Default);
  void WriteDate(const std::string& Section, const std::string& Ident, TDateTime Value);
  void WriteTime(const std::string& Section, const std::string& Ident, TDateTime Value);
  void WriteDateTime(const std::string& Section, const std::string& Ident, TDateTime Value);
  // Binary data as hexadecimal text (two upper-case digits a byte). Reading decodes the value
  // into Value at its position and answers the number of bytes written (0 for a missing or
  // empty value); a value that is not hexadecimal raises EIniFileException and writes nothing.
  int32_t ReadBinaryStream(const std::string& Section, const std::string& Ident, TStream& Value);
  // Writes the bytes of Value from its position to its end.
  void WriteBinaryStream(const std::string& Section, const std::string& Ident, TStream& Value);
  // A section exists when it has at least one key.
  bool SectionExists(const std::string& Section);
  bool ValueExists(const std::string& Section, const std::string& Ident);

protected:
  std::string FFileName;
};

// Every call reads the file afresh; every write updates the file at once (through a temporary
// file and a rename, so a failed write leaves the old file whole).
class TIniFile : public TCustomIniFile {
public:
  using TCustomIniFile::TCustomIniFile;
  std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) override;
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;
  void ReadSection(const std::string& Section, TStrings& Strings) override;
  void ReadSections(TStrings& Strings) override;
  void ReadSectionValues(const std::string& Section, TStrings& Strings) override;
  void EraseSection(const std::string& Section) override;
  void DeleteKey(const std::string& Section, const std::string& Ident) override;
  void UpdateFile() override {}
};

// Reads the file once; changes stay in memory until UpdateFile.
class TMemIniFile : public TCustomIniFile {
public:
  explicit TMemIniFile(std::string FileName);
  std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) override;
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;
  void ReadSection(const std::string& Section, TStrings& Strings) override;
  void ReadSections(TStrings& Strings) override;
  void ReadSectionValues(const std::string& Section, TStrings& Strings) override;
  void EraseSection(const std::string& Section) override;
  void DeleteKey(const std::string& Section, const std::string& Ident) override;
  void UpdateFile() override;
  void GetStrings(TStrings& List) const;
  void SetStrings(const TStrings& List);
  // Off by default; on, "[Button]" and "[BUTTON]" are two sections, and keys likewise.
  bool CaseSensitive() const { return FDoc.CaseSensitive(); }
  void SetCaseSensitive(bool Value) { FDoc.SetCaseSensitive(Value); }

private:
  TIniDocument FDoc;
};

// Settings a Windows program kept under a registry key ("\Software\Firm\Product"): here an
// INI file of the same path in the user's configuration folder ($XDG_CONFIG_HOME, else
// ~/.config), below "orvalin": the key "\Software\Firm\Product" is the file
// <config>/orvalin/Software/Firm/Product.ini, its sub-keys are the sections, its values the
// keys. The folders are made on the first write. Reads and writes go to the file at once, as
// with TIniFile.
class TRegistryIniFile : public TIniFile {
public:
  explicit TRegistryIniFile(const std::string& Key);
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;
  // The file a key is kept in. Empty, "." and ".." parts of the key are dropped, so a key never
  // leads outside the folder.
  static std::string FileNameOfKey(const std::string& Key);
};
