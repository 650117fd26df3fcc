/*
 * Collects the engine's helpers for rectangle overlap, stream bytes as checksum or hexadecimal,
 * number and page-list parsing, bracketed expressions, old string encodings, temporary files and
 * links. The stream helpers load the whole stream into memory through one reader, which moves the
 * position. Values from report files pass through the tolerant number parser before their range is
 * checked. Bracket replacement repeatedly calls the extractor, and the narrow and wide versions
 * share the same templates.
 */
#include "report/utils.h"

#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "classlib/collection.h"
#include "classlib/forms.h"
#include "classlib/sysutils.h"
#include "classlib/typinfo.h"
#include "platform/core/codepage.h"
#include "platform/core/files.h"
#include "platform/user/user.h"

namespace {
constexpr long double kTouch = 0.0001L;
}

// ---- rectangles

bool TrptRectArea::OverlapsHorizontally(const TrptRectArea& Other) const {
  // With 0..10 and 10..20 the first test is 10 < 9.9999, which fails, so neighbours that share an
  // edge, or overlap by a rounding error, count as apart.
  return Other.Left < Right - kTouch && Other.Right > Left + kTouch;
}

bool TrptRectArea::OverlapsVertically(const TrptRectArea& Other) const {
  return Other.Top < Bottom - kTouch && Other.Bottom > Top + kTouch;
}

TrptRectArea* TrptRectArea::HorizontalOverlap(const TrptRectArea& Other) const {
  if (!OverlapsHorizontally(Other)) return nullptr;
  // For 0..10 and 5..20 the result runs from 5 to 10.
  return new TrptRectArea(std::max(Left, Other.Left), 0, std::min(Right, Other.Right), 0);
}

TrptExtRect MakeExtRect(long double Left, long double Top, long double Right, long double Bottom) {
  return TrptExtRect{Left, Top, Right, Bottom};
}

// ---- streams and hexadecimal text

namespace {
// The whole stream's bytes; the position is left at the end.
std::string AllBytes(TStream& Stream) {
  int64_t Size = Stream.Size();
  std::string Bytes(size_t(std::max<int64_t>(Size, 0)), '\0');
  Stream.SetPosition(0);
  if (!Bytes.empty()) Stream.ReadBuffer(Bytes.data(), int32_t(Bytes.size()));
  return Bytes;
}

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}
}  // namespace

uint32_t StreamCrc32(TStream& Stream) {
  // AllBytes leaves the position at the end, so it is saved here and put back before the checksum
  // is computed.
  int64_t Saved = Stream.Position();
  std::string Bytes = AllBytes(Stream);
  Stream.SetPosition(Saved);
  return uint32_t(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(Bytes.data()), uInt(Bytes.size())));
}

std::string StreamToHex(TStream& Stream) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string Bytes = AllBytes(Stream);
  std::string Out;
  Out.reserve(Bytes.size() * 2);
  for (unsigned char B : Bytes) {
    Out += kDigits[B >> 4];
    Out += kDigits[B & 15];
  }
  return Out;
}

void HexToStream(const std::string& Text, TStream& Stream) {
  std::string Bytes;
  Bytes.reserve(Text.size() / 2);
  for (size_t i = 0; i + 1 < Text.size(); i += 2) {
    int Hi = HexDigit(Text[i]), Lo = HexDigit(Text[i + 1]);
    // A bad pair ends the decoding but the bytes before it are still written: "4A6G" writes the
    // single byte 0x4A.
    if (Hi < 0 || Lo < 0) break;
    Bytes += char(Hi << 4 | Lo);
  }
  Stream.SetPosition(0);
  if (!Bytes.empty()) Stream.WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
}

// ---- strings and numbers

void SplitByChar(const std::string& Text, TStrings& List, char Delimiter) {
  List.Clear();
  size_t Pos = 0;
  while (Pos < Text.size()) {
    size_t Next = Text.find(Delimiter, Pos);
    if (Next == std::string::npos) Next = Text.size();
    List.Add(Text.substr(Pos, Next - Pos));
    // Steps past the delimiter; after the last item this lies beyond the text and ends the loop.
    // "a;;b;" gives "a", "" and "b", and an empty text gives no items.
    Pos = Next + 1;
  }
}

long double TextToFloat(const std::string& Text) {
  std::string T;
  T.reserve(Text.size());
  for (char C : Text) {
    if (C == ' ') continue;
    // Both marks become the configured separator, so a report file reads the same under other
    // regional settings.
    T += (C == ',' || C == '.') ? FormatSettings.DecimalSeparator : C;
  }
  long double V = 0;
  if (!TryStrToFloat(T, V, FormatSettings))
    throw EConvertError(Format("'%s' is not a valid floating point value", {Text}));
  return V;
}

void CheckReportCount(int32_t Value, int32_t Max, const std::string& Name, const std::string& What) {
  // Tests the upper limit alone; zero and negative counts pass through to the caller.
  if (Value > Max)
    throw EPropertyConvertError("Invalid property value " + std::to_string(Value) + " for " + Name + " (" + What +
                                " at most " + std::to_string(Max) + ")");
}

long double ReportRealFromText(const std::string& Text, const std::string& Name, bool Length) {
  // Days from 1899-12-30 to 0001-01-01 and to the day after 9999-12-31.
  constexpr long double FirstDate = -693593, EndOfLastDate = 2958466;
  const long double V = TextToFloat(Text);
  // The end of the dates is exclusive: 2958465.75, the evening of the last day, passes and 2958466
  // does not. Stating what is valid, rather than what is not, also rejects a NaN, for which every
  // one of these comparisons is false.
  const bool Valid = Length ? std::fabs(V) <= MaxReportExtent : V >= FirstDate && V < EndOfLastDate;
  if (!Valid) throw EPropertyConvertError("Invalid property value " + Text + " for " + Name);
  return V;
}

std::string FloatToText(long double Value) {
  if (Value == std::trunc(Value)) return FloatToStr(Value);
  return Format("%2.2f", {Value});
}

void ParsePageRanges(const std::string& Text, TStrings& List, int PageCount) {
  List.Clear();
  std::string S;
  for (char C : Text)
    if (C != ' ') S += C;
  if (S.empty()) return;
  // Completes an open range at the very end of the text: with 12 pages "5-" becomes "5-12".
  // Elsewhere, as in "3-,5", the empty upper bound reaches StrToInt.
  if (S.back() == '-') S += std::to_string(PageCount);
  // The added comma closes the last piece, so the loop needs no extra step after it.
  S += ',';
  size_t Start = 0;
  bool Range = false;
  int RangeStart = 0;
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == '-') {
      RangeStart = StrToInt(S.substr(Start, i - Start));
      Range = true;
      Start = i + 1;
    } else if (S[i] == ',') {
      int Value = StrToInt(S.substr(Start, i - Start));
      // A range is an interval: only the pages that exist are listed, so "1-99999999" costs
      // what the report has. One that holds no existing page keeps its first number, which
      // selects nothing, rather than leaving the list empty (which would mean every page).
      const int First = Range ? std::max(RangeStart, 1) : Value, Last = Range ? std::min(Value, PageCount) : Value;
      // Counts what the piece would add before anything is listed. With 4 pages "2-5" is clipped
      // to 2..4 and counts 3; with 10 pages "50-60" has First 50 above Last 10 and counts 1, its
      // first number. Single numbers are not clipped.
      const int64_t Listed = !Range || First > Last ? 1 : int64_t(Last) - First + 1;
      // Tested ahead of the limit and the clipping, so "7-3" is not mistaken for a range beyond
      // the last page.
      if (Range && RangeStart > Value) {
        // a range that runs backwards lists nothing
      } else if (List.Count() + Listed > MaxListedPages) {
        throw EConvertError("The page list names more than " + std::to_string(MaxListedPages) + " pages");
      } else if (!Range || First > Last) {
        List.Add(std::to_string(Range ? RangeStart : Value));
      } else {
        for (int64_t p = First; p <= Last; ++p) List.Add(std::to_string(p));
      }
      Range = false;
      Start = i + 1;
    }
  }
}

// ---- bracketed expressions

namespace {
template <class S>
S ExtractBracketedT(const S& Text, const S& OpenMark, const S& CloseMark, int& StartPos, int& EndPos) {
  // Positions are 1-based. For "a[b[c]]d" with StartPos 2 the depth goes 1, 2, 1, 0 and EndPos
  // stops at 7; the result is the 7 - 2 - 1 = 4 characters "b[c]". If StartPos is on an ordinary
  // character, the depth stays 0, the loop ends at once and the result is empty with EndPos equal
  // to StartPos.
  EndPos = StartPos;
  if (Text.empty() || int(Text.size()) < EndPos || StartPos < 1) return S();
  auto At = [&](int Pos, const S& Mark) {
    return Pos >= 1 && size_t(Pos - 1) + Mark.size() <= Text.size() && Text.compare(size_t(Pos - 1), Mark.size(), Mark) == 0;
  };
  bool InDouble = false, InSingle = false;
  int Depth = 0;
  for (;;) {
    // Marks count outside quotes alone, so a closing mark within a quoted string does not end the
    // expression.
    if (!InDouble && !InSingle) {
      if (At(EndPos, OpenMark)) {
        if (Depth == 0) StartPos = EndPos;
        ++Depth;
      } else if (At(EndPos, CloseMark)) {
        --Depth;
      }
    }
    auto C = Text[size_t(EndPos - 1)];
    // Each kind of quote is ignored while the other is open, so an apostrophe inside double quotes
    // opens nothing.
    if (!InSingle && C == '"') InDouble = !InDouble;
    if (!InDouble && C == '\'') InSingle = !InSingle;
    if (Depth == 0 || EndPos >= int(Text.size())) break;
    ++EndPos;
  }
  int From = StartPos + int(OpenMark.size());
  int Count = EndPos - StartPos - int(OpenMark.size());
  S Result;
  if (Count > 0 && From >= 1 && size_t(From - 1) < Text.size()) Result = Text.substr(size_t(From - 1), size_t(Count));
  // The loop stops on the first character of the closing mark; this moves EndPos to its last one,
  // one step further for a two-character mark.
  if (StartPos != EndPos) EndPos += int(CloseMark.size()) - 1;
  return Result;
}

template <class S>
S ReplaceBracketedT(const S& Text, const S& OpenMark, const S& CloseMark, const std::function<S(const S&)>& Eval) {
  // An empty mark would match at every position.
  if (OpenMark.empty()) return Text;
  S Result;
  Result.reserve(Text.size());
  size_t Copied = 0;  // characters of Text already in Result
  const int Size = int(Text.size());
  int I = 1;
  for (;;) {
    while (I < Size && Text.compare(size_t(I - 1), OpenMark.size(), OpenMark) != 0) ++I;
    int Start = I, End = I;
    S Expr = ExtractBracketedT(Text, OpenMark, CloseMark, Start, End);
    // End equal to Start means no expression was taken up. For "<%a" with the marks "<%" and "%>",
    // End becomes 4 in a text of 3, so the opening mark stays as plain text.
    if (End == Start || End > Size || End < int(CloseMark.size()) ||
        Text.compare(size_t(End) - CloseMark.size(), CloseMark.size(), CloseMark) != 0)
      break;
    // Copies the plain text since the last replacement. In "x[a]y" Start is 2 and End 4: "x" is
    // copied, then the value of "a", and the final append adds "y" from offset 4.
    Result.append(Text, Copied, size_t(Start - 1) - Copied);
    Result += Eval(Expr);
    Copied = size_t(End);
    I = End + 1;
  }
  Result.append(Text, Copied, S::npos);
  return Result;
}
}  // namespace

// The text is UTF-8, whose bytes after a lead byte never look like a mark or a quote, so the
// byte scan needs no skipping of multi-byte characters.
std::string ExtractBracketed(const std::string& Text, const std::string& OpenMark, const std::string& CloseMark,
                             int& StartPos, int& EndPos) {
  return ExtractBracketedT(Text, OpenMark, CloseMark, StartPos, EndPos);
}

std::u16string ExtractBracketedW(const std::u16string& Text, const std::u16string& OpenMark,
                                 const std::u16string& CloseMark, int& StartPos, int& EndPos) {
  return ExtractBracketedT(Text, OpenMark, CloseMark, StartPos, EndPos);
}

std::string ReplaceBracketed(const std::string& Text, const std::string& OpenMark, const std::string& CloseMark,
                             const std::function<std::string(const std::string&)>& Eval) {
  return ReplaceBracketedT(Text, OpenMark, CloseMark, Eval);
}

std::u16string ReplaceBracketedW(const std::u16string& Text, const std::u16string& OpenMark,
                                 const std::u16string& CloseMark,
                                 const std::function<std::u16string(const std::u16string&)>& Eval) {
  return ReplaceBracketedT(Text, OpenMark, CloseMark, Eval);
}

// ---- collections of the report's defined properties

void DecodeItemStrings(TCollectionItem* Item) {
  // The pair 0x01 and "A" (65) becomes byte 193, which code page 1251 maps to the Cyrillic letter
  // "Б". A 0x01 at the very end has no partner and is kept.
  auto Decode = [](const std::string& S) {
    std::string Out;
    for (size_t i = 0; i < S.size(); ++i) {
      if (S[i] == '\x01' && i + 1 < S.size()) {
        // The marked byte is an 8-bit character of the older program's code page.
        char High = char(static_cast<unsigned char>(S[i + 1]) + 128);
        Out += Cp1251ToUtf8(std::string_view(&High, 1));
        ++i;
      } else {
        Out += S[i];
      }
    }
    return Out;
  };
  for (PPropInfo P : GetPropList(Item)) {
    if (!P->Get || !P->Set) continue;
    if (P->Kind != TTypeKind::tkString && P->Kind != TTypeKind::tkVariant) continue;
    Variant V = P->Get(Item);
    // A variant holding a number or another non-string value is left alone, so it keeps its type.
    if (P->Kind == TTypeKind::tkVariant && !V.IsString()) continue;
    std::string Old = VarToStr(V);
    std::string New = Decode(Old);
    // Writing back changed texts alone avoids needless setter calls.
    if (New != Old) P->Set(Item, Variant(New));
  }
}

// ---- files

std::string MakeTempFileName(const std::string& Folder, const std::string& Prefix) {
  std::string Dir = Folder;
  if (Dir.empty()) {
    char Buffer[MAX_PATH];
    DWORD L = GetTempPathA(MAX_PATH, Buffer);
    // When the buffer is too small the call returns the size it needs, so a length of MAX_PATH or
    // more also leads to the fallback folder.
    Dir = L > 0 && L < MAX_PATH ? std::string(Buffer, L) : std::string("/tmp/");
  }
  if (Dir.back() != '/') Dir += '/';
  char Name[MAX_PATH + 64];
  // The 0 asks the system for a unique number and makes it create the file, which reserves the
  // name.
  if (GetTempFileNameA(Dir.c_str(), Prefix.c_str(), 0, Name) == 0)
    throw EFCreateError(Format("Cannot create file \"%s\"", {Dir + Prefix.substr(0, 3) + "*.tmp"}));
  return Name;
}

std::string ModuleFileName() {
  char Buffer[MAX_PATH];
  DWORD L = GetModuleFileNameA(nullptr, Buffer, MAX_PATH);
  // A path cut off to fit returns the full buffer size; it is treated as a failure, and
  // ModuleFolder then answers "./".
  return L > 0 && L < MAX_PATH ? std::string(Buffer, L) : std::string();
}

std::string ModuleFolder() {
  std::string F = ModuleFileName();
  size_t Slash = F.rfind('/');
  return Slash == std::string::npos ? std::string("./") : F.substr(0, Slash + 1);
}

bool IsOpenableUrl(const std::string& Url) {
  size_t Colon = Url.find(':');
  if (Colon == std::string::npos) return false;
  std::string Scheme = LowerCase(Url.substr(0, Colon));
  std::string Rest = Url.substr(Colon + 1);
  // Line breaks are refused for every scheme, before the scheme itself is looked at.
  if (Rest.empty() || Rest.find_first_of("\r\n") != std::string::npos) return false;
  if (Scheme == "mailto") return true;
  return (Scheme == "http" || Scheme == "https") && Rest.size() > 2 && Rest.compare(0, 2, "//") == 0;
}

std::function<void(const std::string& Url)>& UrlOpener() {
  // The caller gets a reference to this one object, so assigning to it replaces the opener for the
  // whole process.
  static std::function<void(const std::string&)> Opener = [](const std::string& Url) {
    pid_t Child = fork();
    if (Child == 0) {
      // A second child runs the opener so that nobody waits for the browser.
      if (fork() == 0) {
        execlp("xdg-open", "xdg-open", Url.c_str(), static_cast<char*>(nullptr));
        _exit(127);
      }
      // The first child leaves at once, so the wait below is short and collects it. _exit skips
      // the exit handlers and stream buffers copied from the parent.
      _exit(0);
    }
    if (Child > 0) waitpid(Child, nullptr, 0);
  };
  return Opener;
}

void ProcessPendingMessages() {
  if (Application) Application->ProcessMessages();
}
