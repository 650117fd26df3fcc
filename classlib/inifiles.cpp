/*
 * Keeps INI text as a list of raw lines and edits those lines in place, so whatever an edit does
 * not touch goes back to disk as it was read, apart from line ends. TIniDocument does the parsing,
 * the search and the charset conversion; the file classes are thin layers over it. TIniFile loads
 * a fresh document for each call, while TMemIniFile holds one document until UpdateFile. The typed
 * readers and writers of TCustomIniFile all go through the virtual ReadString and WriteString, so
 * they work alike over both. Load must come before Save on the same document, because Save relies
 * on the encoding and the load problem that Load recorded.
 */
#include "classlib/inifiles.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/codepage.h"
#include "platform/core/whole_files.h"

namespace {

// Takes a line as a header if its first character above a space is '['. Text after ']' is ignored,
// and without a ']' the rest of the line is the name: "[ Main ] x" and "[Main" both give "Main".
bool SectionName(const std::string& Line, std::string& Name) {
  size_t B = 0;
  while (B < Line.size() && (unsigned char)Line[B] <= ' ') ++B;
  if (B >= Line.size() || Line[B] != '[') return false;
  size_t E = Line.find(']', B + 1);
  Name = Trim(std::string_view(Line).substr(B + 1, E == std::string::npos ? std::string::npos : E - B - 1));
  return true;
}

// Splits at the first '=', so a value may hold more of them: "Path = a=b" gives the key "Path" and
// the value "a=b". A line with no '=' or with nothing before it is no key. Value may be null when
// only the name is wanted.
bool KeyLine(const std::string& Line, std::string& Key, std::string* Value) {
  size_t B = 0;
  while (B < Line.size() && (unsigned char)Line[B] <= ' ') ++B;
  if (B >= Line.size() || Line[B] == ';' || Line[B] == '[') return false;
  size_t P = Line.find('=', B);
  if (P == std::string::npos) return false;
  Key = Trim(std::string_view(Line).substr(B, P - B));
  if (Key.empty()) return false;
  if (Value) {
    std::string V = Trim(std::string_view(Line).substr(P + 1));
    // Like the system's profile reader, a value in matching quotes reads without them.
    if (V.size() >= 2 && (V.front() == '"' || V.front() == '\'') && V.back() == V.front()) V = V.substr(1, V.size() - 2);
    *Value = std::move(V);
  }
  return true;
}

// The loop variable is unsigned so that bytes of UTF-8 letters, 0x80 and up, count as text; as
// signed chars they would be negative and pass for blanks.
bool IsBlank(const std::string& Line) {
  for (unsigned char C : Line)
    if (C > ' ') return false;
  return true;
}

// A value or key with line breaks would split into lines that change the file's structure.
std::string OneLine(const std::string& S) {
  std::string R = S;
  for (char& C : R)
    if (C == '\r' || C == '\n') C = ' ';
  return R;
}

}  // namespace

// Must agree with IndexKey: sections are found through the index and keys through this comparison,
// and both have to follow the same case rule.
bool TIniDocument::SameName(const std::string& A, const std::string& B) const {
  return FCaseSensitive ? A == B : AnsiSameText(A, B);
}

std::string TIniDocument::IndexKey(const std::string& Name) const {
  return FCaseSensitive ? Name : AnsiUpperCase(Name);
}

void TIniDocument::SetCaseSensitive(bool Value) {
  FCaseSensitive = Value;
  // The stored index keys were made under the old case rule, so the index has to be built again.
  FIndexValid = false;
}

// CR, LF and CR LF each end one line, and a break at the very end adds no empty line:
// "a\r\n\r\nb\n" gives "a", "" and "b". The encoding flag and the load problem stay as Load left
// them.
void TIniDocument::SetText(std::string_view Text) {
  FIndexValid = false;
  FLines.clear();
  size_t I = 0;
  while (I < Text.size()) {
    size_t Start = I;
    while (I < Text.size() && Text[I] != '\r' && Text[I] != '\n') ++I;
    FLines.emplace_back(Text.substr(Start, I - Start));
    if (I < Text.size() && Text[I] == '\r') ++I;
    if (I < Text.size() && Text[I] == '\n') ++I;
  }
}

std::string TIniDocument::Text() const {
  std::string R;
  for (const std::string& L : FLines) {
    R += L;
    // Each line gets CR LF, the last one too, so a file with other line ends has them all changed
    // on its first save.
    R += "\r\n";
  }
  return R;
}

void TIniDocument::Load(const std::string& FileName) {
  std::string Bytes;
  FLoadedFrom = FileName;
  FLoadProblem.clear();
  const TFileProblem Problem = ReadRegularFile(FileName, IniFileSizeLimit, Bytes);
  // A file that is not there is no problem: the document is simply empty and Save may create it.
  // Other failures are kept in FLoadProblem, which makes Save refuse this file name.
  const bool Missing = Problem.What == TFileProblem::System && (Problem.Errno == ENOENT || Problem.Errno == ENOTDIR);
  if (Problem && !Missing) FLoadProblem = FileProblemText(Problem);
  else if (Bytes.find('\0') != std::string::npos) FLoadProblem = "Это не текстовый файл: в нём есть нулевые байты.";
  if (!FLoadProblem.empty()) Bytes.clear();
  // Remembered so that Save writes the same encoding back. An empty or missing file has no mark
  // and is therefore saved as Windows-1251.
  FUtf8 = Bytes.size() >= 3 && Bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
  // The converted string is a temporary that lives until the call ends; that is enough because
  // SetText copies each line out of the view.
  SetText(FUtf8 ? std::string_view(Bytes).substr(3) : std::string_view(Cp1251ToUtf8(Bytes)));
}

void TIniDocument::Save(const std::string& FileName) const {
  if (!FLoadProblem.empty() && FileName == FLoadedFrom)
    throw EIniFileException("Unable to write to " + FileName + ": it could not be read. " + FLoadProblem);
  std::string Bytes = FUtf8 ? "\xEF\xBB\xBF" + Text() : Utf8ToCp1251(Text());
  try {
    WriteFileAtomically(FileName, Bytes);
  } catch (const Exception&) {
    throw EIniFileException("Unable to write to " + FileName);
  }
}

// Builds the index on demand, even though the method is const, so lookups from several threads on
// one document need a lock around them. emplace keeps the entry already present, so of several
// headers with the same name the first is the one found.
int TIniDocument::FindSection(const std::string& Section) const {
  if (!FIndexValid) {
    FSectionIndex.clear();
    std::string Name;
    for (size_t I = 0; I < FLines.size(); ++I)
      if (SectionName(FLines[I], Name)) FSectionIndex.emplace(IndexKey(Name), int(I));
    FIndexValid = true;
  }
  auto It = FSectionIndex.find(IndexKey(Section));
  return It == FSectionIndex.end() ? -1 : It->second;
}

// Any header ends the section, whatever its name; for the last section the answer is the number of
// lines.
int TIniDocument::SectionEnd(int Header) const {
  std::string Name;
  size_t I = size_t(Header) + 1;
  while (I < FLines.size() && !SectionName(FLines[I], Name)) ++I;
  return int(I);
}

// The first matching line wins when a key is repeated, and a later section with the same name is
// not searched.
int TIniDocument::FindKey(int Header, const std::string& Ident) const {
  std::string Key;
  for (int I = Header + 1, E = SectionEnd(Header); I < E; ++I)
    if (KeyLine(FLines[size_t(I)], Key, nullptr) && SameName(Key, Ident)) return I;
  return -1;
}

bool TIniDocument::ReadValue(const std::string& Section, const std::string& Ident, std::string& Value) const {
  int H = FindSection(Section);
  if (H < 0) return false;
  int K = FindKey(H, Ident);
  if (K < 0) return false;
  std::string Key;
  // FindKey only compared names, so the line is parsed once more for its value. On a miss Value is
  // left as it was.
  return KeyLine(FLines[size_t(K)], Key, &Value);
}

bool TIniDocument::WriteValue(const std::string& Section, const std::string& Ident, const std::string& Value) {
  std::string V = OneLine(Value);
  int H = FindSection(Section);
  if (H < 0) {
    // A new section goes at the end of the file, after a blank line.
    if (!FLines.empty() && !IsBlank(FLines.back())) FLines.emplace_back();
    FLines.push_back("[" + OneLine(Section) + "]");
    FLines.push_back(OneLine(Ident) + "=" + V);
    // The index takes the new section as a rebuild would find it (a file of many sections is
    // not scanned again for each one added).
    std::string Name;
    // The new lines are parsed again because the names may hold brackets: the section "a]b" reads
    // back as "a", and an ident "[x" makes a line that is itself a header. In that last case the
    // index is dropped rather than patched.
    if (FIndexValid && SectionName(FLines[FLines.size() - 2], Name) && !SectionName(FLines.back(), Name))
      FSectionIndex.emplace(IndexKey(Name), int(FLines.size() - 2));
    else FIndexValid = false;
    return true;
  }
  int K = FindKey(H, Ident);
  if (K >= 0) {
    // Only the part before '=' is kept, trimmed on the right, so indentation survives: "  Port =
    // 80" set to 81 becomes "  Port=81".
    std::string& Line = FLines[size_t(K)];
    // Keep the key as the file spells it.
    std::string NewLine = TrimRight(std::string_view(Line).substr(0, Line.find('='))) + "=" + V;
    // The whole line is compared, not the value: writing 80 over "Port=80" changes nothing, but
    // over "Port = 80" it counts as a change because the spaces go.
    if (NewLine == Line) return false;
    Line = std::move(NewLine);
    return true;
  }
  // A new key goes after the last non-blank line of its section.
  int At = SectionEnd(H);
  while (At - 1 > H && IsBlank(FLines[size_t(At - 1)])) --At;
  FLines.insert(FLines.begin() + At, OneLine(Ident) + "=" + V);
  // The sections after the new line move down by one.
  std::string Name;
  if (FIndexValid && !SectionName(FLines[size_t(At)], Name)) {
    for (auto& Entry : FSectionIndex)
      if (Entry.second >= At) ++Entry.second;
  } else {
    FIndexValid = false;
  }
  return true;
}

// Names and Values run in parallel, one entry for each key line, repeated keys included. Both are
// emptied first, so an unknown section gives empty lists.
void TIniDocument::Keys(const std::string& Section, std::vector<std::string>& Names, std::vector<std::string>* Values) const {
  Names.clear();
  if (Values) Values->clear();
  int H = FindSection(Section);
  if (H < 0) return;
  std::string Key, Value;
  for (int I = H + 1, E = SectionEnd(H); I < E; ++I) {
    if (!KeyLine(FLines[size_t(I)], Key, Values ? &Value : nullptr)) continue;
    Names.push_back(Key);
    if (Values) Values->push_back(Value);
  }
}

// Repeated sections are listed once, at the place and in the spelling of the first.
std::vector<std::string> TIniDocument::Sections() const {
  std::vector<std::string> R;
  std::string Name;
  for (const std::string& L : FLines) {
    if (!SectionName(L, Name)) continue;
    bool Seen = false;
    for (const std::string& S : R)
      if (SameName(S, Name)) { Seen = true; break; }
    if (!Seen) R.push_back(Name);
  }
  return R;
}

bool TIniDocument::EraseSection(const std::string& Section) {
  int H = FindSection(Section);
  if (H < 0) return false;
  // Everything up to the next header goes, comments and blank lines included. Later headers move
  // up, hence the dropped index.
  FLines.erase(FLines.begin() + H, FLines.begin() + SectionEnd(H));
  FIndexValid = false;
  return true;
}

bool TIniDocument::DeleteKey(const std::string& Section, const std::string& Ident) {
  int H = FindSection(Section);
  if (H < 0) return false;
  int K = FindKey(H, Ident);
  if (K < 0) return false;
  FLines.erase(FLines.begin() + K);
  FIndexValid = false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// TCustomIniFile

int32_t TCustomIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) {
  // A missing key, an empty value and text that is no number all end in Default, because the empty
  // string passed here does not convert either.
  return StrToIntDef(ReadString(Section, Ident, ""), Default);
}

void TCustomIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

bool TCustomIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

double TCustomIniFile::ReadFloat(const std::string& Section, const std::string& Ident, double Default) {
  std::string S = ReadString(Section, Ident, "");
  return S.empty() ? Default : StrToFloatDef(S, Default);
}

void TCustomIniFile::WriteFloat(const std::string& Section, const std::string& Ident, double Value) {
  WriteString(Section, Ident, FloatToStr(Value));
}

TDateTime TCustomIniFile::ReadDate(const std::string& Section, const std::string& Ident, TDateTime Default) {
  TDateTime V;
  return TryStrToDate(ReadString(Section, Ident, ""), V) ? V : Default;
}

TDateTime TCustomIniFile::ReadTime(const std::string& Section, const std::string& Ident, TDateTime Default) {
  TDateTime V;
  return TryStrToTime(ReadString(Section, Ident, ""), V) ? V : Default;
}

TDateTime TCustomIniFile::ReadDateTime(const std::string& Section, const std::string& Ident, TDateTime Default) {
  // Trimmed first, since the first space is taken as the border between date and time.
  std::string S = Trim(ReadString(Section, Ident, ""));
  size_t Sp = S.find(' ');
  TDateTime D, T;
  // A value without a space is a date alone, which means midnight. With a space both halves must
  // convert, or the whole value reads as Default; the sum works because a TDateTime counts days,
  // with the time as the fraction.
  if (Sp == std::string::npos) return TryStrToDate(S, D) ? D : Default;
  if (TryStrToDate(S.substr(0, Sp), D) && TryStrToTime(Trim(S.substr(Sp + 1)), T)) return D + T;
  return Default;
}

void TCustomIniFile::WriteDate(const std::string& Section, const std::string& Ident, TDateTime Value) {
  WriteString(Section, Ident, DateToStr(Value));
}
void TCustomIniFile::WriteTime(const std::string& Section, const std::string& Ident, TDateTime Value) {
  WriteString(Section, Ident, TimeToStr(Value));
}
void TCustomIniFile::WriteDateTime(const std::string& Section, const std::string& Ident, TDateTime Value) {
  WriteString(Section, Ident, DateTimeToStr(Value));
}

int32_t TCustomIniFile::ReadBinaryStream(const std::string& Section, const std::string& Ident, TStream& Value) {
  std::string Text = ReadString(Section, Ident, "");
  // An even length also guarantees that Text[I + 1] below stays inside the string.
  if (Text.size() % 2) throw EIniFileException("Invalid binary value in " + Section + "." + Ident);
  std::string Bytes;
  Bytes.reserve(Text.size() / 2);
  auto Nibble = [](char C) {
    return C >= '0' && C <= '9' ? C - '0' : C >= 'A' && C <= 'F' ? C - 'A' + 10 : C >= 'a' && C <= 'f' ? C - 'a' + 10 : -1;
  };
  for (size_t I = 0; I < Text.size(); I += 2) {
    int Hi = Nibble(Text[I]), Lo = Nibble(Text[I + 1]);
    if (Hi < 0 || Lo < 0) throw EIniFileException("Invalid binary value in " + Section + "." + Ident);
    // The high digit comes first: "4A" is 4 * 16 + 10 = 74.
    Bytes += char(Hi * 16 + Lo);
  }
  // Written only after the whole text has been decoded, so a bad digit near the end leaves the
  // stream untouched.
  if (!Bytes.empty()) Value.WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
  return int32_t(Bytes.size());
}

void TCustomIniFile::WriteBinaryStream(const std::string& Section, const std::string& Ident, TStream& Value) {
  static const char* Hex = "0123456789ABCDEF";
  std::string Text;
  uint8_t Buf[4096];
  for (int32_t N; (N = Value.Read(Buf, sizeof Buf)) > 0;)
    for (int32_t I = 0; I < N; ++I) {
      Text += Hex[Buf[I] >> 4];
      Text += Hex[Buf[I] & 15];
    }
  WriteString(Section, Ident, Text);
}

bool TCustomIniFile::SectionExists(const std::string& Section) {
  // Asking through the virtual ReadSection lets a TIniFile answer from the disk and a TMemIniFile
  // from its unsaved changes.
  TStringList L;
  ReadSection(Section, L);
  return L.Count() > 0;
}

bool TCustomIniFile::ValueExists(const std::string& Section, const std::string& Ident) {
  TStringList L;
  ReadSection(Section, L);
  return L.IndexOf(Ident) >= 0;
}

namespace {
// The EndUpdate calls pair with BeginUpdate on both ways out; a list left in its updating state
// would stay so after an exception.
void Fill(TStrings& Strings, const std::vector<std::string>& Items) {
  Strings.BeginUpdate();
  try {
    Strings.Clear();
    for (const std::string& S : Items) Strings.Add(S);
  } catch (...) {
    Strings.EndUpdate();
    throw;
  }
  Strings.EndUpdate();
}
// Lines are rebuilt from the parsed parts, so spaces around '=' and matching quotes are gone: Path
// = "x" comes out as Path=x.
std::vector<std::string> Pairs(const TIniDocument& Doc, const std::string& Section) {
  std::vector<std::string> Names, Values;
  Doc.Keys(Section, Names, &Values);
  for (size_t I = 0; I < Names.size(); ++I) Names[I] += "=" + Values[I];
  return Names;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// TIniFile

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) {
  TIniDocument Doc;
  Doc.Load(FFileName);
  std::string V;
  // Default stands in for a missing key only; a key present with nothing after '=' reads as an
  // empty string.
  return Doc.ReadValue(Section, Ident, V) ? V : Default;
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  TIniDocument Doc;
  // Reading again just before the edit keeps what others have written to the file since the last
  // call. Load and Save must get the same name, as Save compares the two to refuse a file that
  // could not be read.
  Doc.Load(FFileName);
  Doc.WriteValue(Section, Ident, Value);
  // Written even when unchanged, so that a file that cannot be written is reported at once.
  Doc.Save(FFileName);
}

void TIniFile::ReadSection(const std::string& Section, TStrings& Strings) {
  TIniDocument Doc;
  Doc.Load(FFileName);
  std::vector<std::string> Names;
  Doc.Keys(Section, Names, nullptr);
  Fill(Strings, Names);
}

void TIniFile::ReadSections(TStrings& Strings) {
  TIniDocument Doc;
  Doc.Load(FFileName);
  Fill(Strings, Doc.Sections());
}

void TIniFile::ReadSectionValues(const std::string& Section, TStrings& Strings) {
  TIniDocument Doc;
  Doc.Load(FFileName);
  Fill(Strings, Pairs(Doc, Section));
}

void TIniFile::EraseSection(const std::string& Section) {
  TIniDocument Doc;
  Doc.Load(FFileName);
  // Saved only if something was removed, so erasing an unknown section neither rewrites the file
  // nor creates one.
  if (Doc.EraseSection(Section)) Doc.Save(FFileName);
}

void TIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
  TIniDocument Doc;
  Doc.Load(FFileName);
  if (Doc.DeleteKey(Section, Ident)) Doc.Save(FFileName);
}

// ---------------------------------------------------------------------------------------------
// TMemIniFile

TMemIniFile::TMemIniFile(std::string FileName) : TCustomIniFile(std::move(FileName)) { FDoc.Load(FFileName); }

std::string TMemIniFile::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) {
  std::string V;
  return FDoc.ReadValue(Section, Ident, V) ? V : Default;
}

void TMemIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  FDoc.WriteValue(Section, Ident, Value);
}

void TMemIniFile::ReadSection(const std::string& Section, TStrings& Strings) {
  std::vector<std::string> Names;
  FDoc.Keys(Section, Names, nullptr);
  Fill(Strings, Names);
}

void TMemIniFile::ReadSections(TStrings& Strings) { Fill(Strings, FDoc.Sections()); }
void TMemIniFile::ReadSectionValues(const std::string& Section, TStrings& Strings) { Fill(Strings, Pairs(FDoc, Section)); }
void TMemIniFile::EraseSection(const std::string& Section) { FDoc.EraseSection(Section); }
void TMemIniFile::DeleteKey(const std::string& Section, const std::string& Ident) { FDoc.DeleteKey(Section, Ident); }
// Raises if the constructor could not read the file, even after SetStrings, since replacing the
// text does not clear the load problem.
void TMemIniFile::UpdateFile() { FDoc.Save(FFileName); }
void TMemIniFile::GetStrings(TStrings& List) const { List.SetText(FDoc.Text()); }
// Replaces all the lines, comments included, and drops the section index; the file keeps the
// encoding it was loaded with.
void TMemIniFile::SetStrings(const TStrings& List) { FDoc.SetText(List.Text()); }

// ---------------------------------------------------------------------------------------------
// TRegistryIniFile

std::string TRegistryIniFile::FileNameOfKey(const std::string& Key) {
  std::filesystem::path Folder;
  const char* Xdg = std::getenv("XDG_CONFIG_HOME");
  const char* Home = std::getenv("HOME");
  // A relative XDG_CONFIG_HOME is passed over, as the XDG base directory rules ask.
  if (Xdg && *Xdg == '/') Folder = Xdg;
  else if (Home && *Home) Folder = std::filesystem::path(Home) / ".config";
  else Folder = std::filesystem::temp_directory_path();
  Folder /= "orvalin";
  std::vector<std::string> Parts;
  std::string Cur;
  // The added backslash closes the last part, so it needs no handling after the loop. '/'
  // separates as well, which keeps each part a plain name; a part starting with '/' would replace
  // the whole folder when appended to the path.
  for (char C : Key + "\\") {
    if (C == '\\' || C == '/') {
      if (!Cur.empty() && Cur != "." && Cur != "..") Parts.push_back(Cur);
      Cur.clear();
    } else {
      Cur += C;
    }
  }
  // A key with no usable part, such as "\" or "..", is kept in default.ini.
  if (Parts.empty()) Parts.push_back("default");
  for (size_t I = 0; I + 1 < Parts.size(); ++I) Folder /= Parts[I];
  // The extension is added to the name as text, so a dot in it survives: "Product 1.5" becomes
  // "Product 1.5.ini".
  return (Folder / (Parts.back() + ".ini")).string();
}

TRegistryIniFile::TRegistryIniFile(const std::string& Key) : TIniFile(FileNameOfKey(Key)) {}

void TRegistryIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  std::error_code Ignored;  // a folder that cannot be made shows as the write's own error
  // Only writing a value needs this step: EraseSection and DeleteKey save only after finding
  // something in an existing file, so the folder is already there.
  std::filesystem::create_directories(std::filesystem::path(FFileName).parent_path(), Ignored);
  TIniFile::WriteString(Section, Ident, Value);
}
