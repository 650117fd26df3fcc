/*
 * Cuts script text into words, numbers, strings and punctuation on demand, moving a 1-based
 * cursor, Position, through one buffer. The settings say what counts as a comment, an identifier
 * character, a quote or a hex prefix; SetSource then loads the text and rewinds the cursor.
 * SkipBlanks passes blanks and comments and leaves TokenStart at the next token, and the word and
 * number readers cut their text from there. A token reader answers empty text when its kind of
 * token isn't at the cursor, so a caller can try one after another. A table of line starts turns
 * positions into line and column and back.
 */
#include "script/lexer.h"

#include <algorithm>

#include "classlib/sysutils.h"

namespace {
bool IsDigit(unsigned char C) { return C >= '0' && C <= '9'; }
bool IsHex(unsigned char C) { return IsDigit(C) || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f'); }
// Splits at the first comma: "(*,*)" gives "(*" and "*)". Without a comma the whole text is the
// opening marker and Close is empty, which At never matches, so such a comment runs to the end of
// the text.
void SplitPair(const std::string& S, std::string& Open, std::string& Close) {
  size_t Comma = S.find(',');
  Open = S.substr(0, Comma);
  Close = Comma == std::string::npos ? std::string() : S.substr(Comma + 1);
}
}  // namespace

// Loading an empty text gives FLineStarts a table and the buffer its closing NUL, so the position
// methods work before a script is loaded.
TscParser::TscParser() {
  ApplyDefaults();
  SetSource(std::string());
}

void TscParser::ApplyDefaults() {
  KeywordList.clear();
  FUpperKeywords.clear();
  SpecialStringChar = false;
  LineComment1 = "//";
  SetCommentBlock1("{,}");
  SetCommentBlock2("(*,*)");
  HexPrefix = "$";
  SetIdentChars("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz");
  SkipChar.clear();
  SkipLineEnds = true;
  QuoteChars = "'";
  AutoSkip = true;
}

void TscParser::SetCommentBlock1(const std::string& S) {
  BlockComment1 = S;
  SplitPair(S, FBlock1Open, FBlock1Close);
}

void TscParser::SetCommentBlock2(const std::string& S) {
  BlockComment2 = S;
  SplitPair(S, FBlock2Open, FBlock2Close);
}

void TscParser::SetIdentChars(const std::string& S) {
  IdentChars.reset();
  for (unsigned char C : S) IdentChars.set(C);
}

// Keeps the word twice: as spelled, for case-sensitive lookup, and in upper case in a sorted list
// without duplicates, which IsKeyword's binary search depends on.
void TscParser::AddKeyword(const std::string& Word) {
  KeywordList.push_back(Word);
  std::string W = UpperCase(Word);
  auto It = std::lower_bound(FUpperKeywords.begin(), FUpperKeywords.end(), W);
  if (It == FUpperKeywords.end() || *It != W) FUpperKeywords.insert(It, W);
}

void TscParser::SetSource(const std::string& S) { SetSource(std::string(S)); }

void TscParser::SetSource(std::string&& S) {
  FSource = std::move(S);
  const int Length = int(FSource.size());
  // The NUL isn't counted in TextLength; it lets a test look one character past the last one, as
  // LineCommentAt does after a marker that ends the text.
  FSource += '\0';
  Position = TokenStart = 1;
  UnclosedCommentAt = 0;
  TextLength = Length;
  auto Lines = std::make_shared<std::vector<int>>();
  if (TrackLines) {
    Lines->push_back(0);
    for (int I = 1; I <= TextLength; ++I)
      if (FSource[size_t(I - 1)] == '\n') Lines->push_back(I);
  }
  FLineStarts = std::move(Lines);
}

// An empty marker never matches, which is how an unset comment marker or hex prefix is switched
// off.
bool TscParser::At(int P, const std::string& S) const {
  if (S.empty() || P < 1 || P + int(S.size()) - 1 > TextLength) return false;
  return FSource.compare(size_t(P - 1), S.size(), S) == 0;
}

// A marker made of identifier characters (such as "rem") is a whole word: it must not be
// followed by an identifier character, so that a name like "remainder" is no comment.
// Such a marker ignores letter case unless the lexer is case-sensitive.
bool TscParser::LineCommentAt(int P, const std::string& Marker) const {
  if (Marker.empty()) return false;
  bool Word = IdentChars.test(static_cast<unsigned char>(Marker[0]));
  if (!Word) return At(P, Marker);
  if (P + int(Marker.size()) - 1 > TextLength) return false;
  // Compared in place (ASCII letters in either case): the blanks before every token are skipped
  // past this test.
  auto Upper = [](unsigned char C) { return C >= 'a' && C <= 'z' ? C - 32 : int(C); };
  bool Same = true;
  for (size_t K = 0; K < Marker.size() && Same; ++K)
    Same = CaseSensitive ? Ch(P + int(K)) == static_cast<unsigned char>(Marker[K])
                         : Upper(Ch(P + int(K))) == Upper(static_cast<unsigned char>(Marker[K]));
  if (!Same) return false;
  return !IdentChars.test(Ch(P + int(Marker.size())));
}

// Whether C may begin something SkipBlanks passes over other than a blank: the skip character,
// a comment marker (a word marker in either case). Every token read asks, mostly at a token.
bool TscParser::MaySkipAt(unsigned char C) const {
  auto First = [C](const std::string& S) { return !S.empty() && static_cast<unsigned char>(S[0]) == C; };
  auto FirstFolded = [C](const std::string& S) {
    if (S.empty()) return false;
    const unsigned char M = static_cast<unsigned char>(S[0]);
    return M == C || ((M | 0x20) >= 'a' && (M | 0x20) <= 'z' && (M | 0x20) == (C | 0x20));
  };
  return First(SkipChar) || First(FBlock1Open) || First(FBlock2Open) || FirstFolded(LineComment1) ||
         FirstFolded(LineComment2);
}

void TscParser::SkipBlanks() {
  if (Position > TextLength || (Ch(Position) > 32 && !MaySkipAt(Ch(Position)))) {
    TokenStart = Position;
    return;
  }
  // Each round passes blanks and then at most one comment or skip character; the loop ends when
  // neither follows.
  for (;;) {
    while (Position <= TextLength) {
      unsigned char C = Ch(Position);
      if (C > 32) break;
      // With SkipLineEnds off a CR stays at the cursor, for ReadLineEnds to take as a token of its
      // own.
      if (C == 13 && !SkipLineEnds) break;
      ++Position;
    }
    if (Position > TextLength || !MaySkipAt(Ch(Position))) break;
    // The skip character joins lines: ReadLineEnds also takes the line end after it, even where
    // line ends count. It calls SkipBlanks in turn, which passes blanks standing between the two.
    if (Position <= TextLength && !SkipChar.empty() && Ch(Position) == static_cast<unsigned char>(SkipChar[0])) {
      ++Position;
      ReadLineEnds();
      continue;
    }
    if (Position < TextLength) {
      if (LineCommentAt(Position, LineComment1) || LineCommentAt(Position, LineComment2)) {
        // Where line ends count, a comment after other text on its line stops before the CR, so
        // that the line still ends there. A comment at the very start of a line or of the text
        // takes its CR along and leaves no line end behind.
        bool StopAtCR = !SkipLineEnds && Position > 1 && Ch(Position - 1) != 10;
        while (Position <= TextLength && Ch(Position) != 10) {
          if (StopAtCR && Ch(Position) == 13) break;
          ++Position;
        }
        continue;
      }
      const std::string* Close = nullptr;
      const std::string* Open = nullptr;
      if (At(Position, FBlock1Open)) {
        Open = &FBlock1Open;
        Close = &FBlock1Close;
      } else if (At(Position, FBlock2Open)) {
        Open = &FBlock2Open;
        Close = &FBlock2Close;
      }
      if (Open) {
        int Start = Position;
        // Stepping over the whole opening marker first keeps "(*)" from closing itself with a
        // shared star. Comments don't nest: the first closing marker ends the comment.
        Position += int(Open->size());
        while (Position <= TextLength && !At(Position, *Close)) ++Position;
        if (Position <= TextLength) Position += int(Close->size());
        else UnclosedCommentAt = Start;
        continue;
      }
    }
    break;
  }
  TokenStart = Position;
}

// Takes a run of CR and LF characters as one line end. With SkipLineEnds on, SkipBlanks has
// already passed them and the result is false.
bool TscParser::ReadLineEnds() {
  SkipBlanks();
  if (Position <= TextLength && (Ch(Position) == 10 || Ch(Position) == 13)) {
    while (Position <= TextLength && (Ch(Position) == 10 || Ch(Position) == 13)) ++Position;
    return true;
  }
  return false;
}

std::string TscParser::ReadWord() { return std::string(ReadWordView()); }

// The view points into FSource, so it is valid only until the next SetSource. It starts at
// TokenStart: with AutoSkip off, the caller must have brought TokenStart to the cursor. A digit
// may continue a word but not begin one.
std::string_view TscParser::ReadWordView() {
  if (AutoSkip) SkipBlanks();
  if (Position <= TextLength && IdentChars.test(Ch(Position)) && !IsDigit(Ch(Position))) {
    while (Position <= TextLength && IdentChars.test(Ch(Position))) ++Position;
    return std::string_view(FSource).substr(size_t(TokenStart - 1), size_t(Position - TokenStart));
  }
  return std::string_view();
}

bool TscParser::IsKeyword(const std::string& S) const {
  if (CaseSensitive) return std::find(KeywordList.begin(), KeywordList.end(), S) != KeywordList.end();
  return std::binary_search(FUpperKeywords.begin(), FUpperKeywords.end(), UpperCase(S));
}

std::string TscParser::ReadIdent() {
  std::string W = ReadWord();
  // A keyword gives empty text too, but the cursor is already past it, unlike when no word was
  // found.
  if (!W.empty() && IsKeyword(W)) return std::string();
  return W;
}

// Takes one ASCII punctuation character, the underscore among them, at the cursor itself: blanks
// aren't skipped first, and letters, digits and bytes above 126 give empty text.
std::string TscParser::ReadChar() {
  if (Position > TextLength) return std::string();
  unsigned char C = Ch(Position);
  if ((C >= 33 && C <= 47) || (C >= 58 && C <= 64) || (C >= 91 && C <= 96) || (C >= 123 && C <= 126)) {
    ++Position;
    return std::string(1, char(C));
  }
  return std::string();
}

// Only moves the cursor; the caller cuts out the digits. A hex prefix with no hex digit after it
// puts the cursor back.
bool TscParser::ReadInteger() {
  int Start = Position;
  if (At(Position, HexPrefix)) {
    Position += int(HexPrefix.size());
    int DigitsStart = Position;
    while (Position <= TextLength && IsHex(Ch(Position))) ++Position;
    if (Position == DigitsStart) {
      Position = Start;
      return false;
    }
    return true;
  }
  while (Position <= TextLength && IsDigit(Ch(Position))) ++Position;
  return Position > Start;
}

std::string TscParser::ReadNumber() {
  if (AutoSkip) SkipBlanks();
  int Start = Position;
  bool Ok = false;
  // Float attempt: decimal digits, optional fraction, optional exponent.
  {
    int P = Position;
    while (P <= TextLength && IsDigit(Ch(P))) ++P;
    if (P > Position) {
      bool Fail = false;
      if (P <= TextLength && Ch(P) == '.') {
        if (P + 1 <= TextLength && IsDigit(Ch(P + 1))) {
          P += 1;
          while (P <= TextLength && IsDigit(Ch(P))) ++P;
        } else {
          // A dot without a digit after it isn't part of the number: for "1..5" the float attempt
          // is dropped and ReadInteger takes just "1", leaving both dots.
          Fail = true;
        }
      }
      if (!Fail) {
        if (P <= TextLength && (Ch(P) == 'E' || Ch(P) == 'e')) {
          int Q = P + 1;
          if (Q <= TextLength && (Ch(Q) == '+' || Ch(Q) == '-')) ++Q;
          // The exponent is taken only if it has a digit, so "1e" reads as "1" and the "e" stays
          // for the next token.
          if (Q <= TextLength && IsDigit(Ch(Q))) {
            while (Q <= TextLength && IsDigit(Ch(Q))) ++Q;
            P = Q;
          }
        }
        // A hex prefix that starts with a digit ("0x") must win over the decimal "0".
        if (!(At(Start, HexPrefix) && IsDigit(static_cast<unsigned char>(HexPrefix[0])))) {
          Position = P;
          Ok = true;
        }
      }
    }
  }
  if (!Ok) {
    Position = Start;
    Ok = ReadInteger();
  }
  if (!Ok) {
    Position = Start;
    return std::string();
  }
  std::string R = FSource.substr(size_t(TokenStart - 1), size_t(Position - TokenStart));
  // Callers see one hex notation whatever the language's prefix: with "0x", the text "0x1F" is
  // returned as "$1F".
  if (HexPrefix != "$") {
    size_t P = 0;
    while ((P = R.find(HexPrefix, P)) != std::string::npos) {
      R.replace(P, HexPrefix.size(), "$");
      P += 1;
    }
  }
  return R;
}

// Joins adjoining quoted parts and #codes into one literal and returns it in single quotes,
// whatever quote the language uses. Quotes inside aren't doubled: 'it''s'#33 comes back as
// 'it's!'. So the outer pair is to be stripped, not parsed again. An empty literal returns two
// quotes, while empty text means no string was found.
std::string TscParser::ReadString() {
  if (AutoSkip) SkipBlanks();
  char Quote = QuoteChars.empty() ? '\'' : QuoteChars[0];
  std::string Chars;
  bool Any = false;
  for (;;) {
    int PartStart = Position;
    if (Position <= TextLength && Ch(Position) == static_cast<unsigned char>(Quote)) {
      ++Position;
      std::string Part;
      bool Done = false;
      while (Position <= TextLength) {
        unsigned char C = Ch(Position);
        // A control character other than tab ends the scan, so a quoted part can't run over a line
        // end.
        if (C <= 8 || (C >= 10 && C <= 31)) break;
        if (SpecialStringChar && C == '\\') {
          ++Position;
          if (Position > TextLength) break;
          unsigned char E = Ch(Position);
          if (E == 'n' || E == 'N') {
            Part += '\n';
            ++Position;
          } else if (E == 'r' || E == 'R') {
            Part += '\r';
            ++Position;
          } else if (E == 'x' || E == 'X') {
            ++Position;
            int Code = 0;
            bool Digits = false;
            while (Position <= TextLength && IsHex(Ch(Position))) {
              unsigned char H = Ch(Position);
              // Takes as many hex digits as follow, of which only the low byte is kept: \x141
              // gives 0x41, the letter A.
              Code = Code * 16 + (IsDigit(H) ? H - '0' : (H | 0x20) - 'a' + 10);
              Digits = true;
              ++Position;
            }
            if (Digits) Part += char(Code & 0xFF);
          } else {
            Part += char(E);
            ++Position;
          }
          continue;
        }
        if (C == static_cast<unsigned char>(Quote)) {
          // Doubling stands for a quote only in languages without backslash escapes; in the others
          // the second quote opens a new part, which is joined to the first.
          if (!SpecialStringChar && Position + 1 <= TextLength && Ch(Position + 1) == C) {
            Part += char(C);
            Position += 2;
            continue;
          }
          ++Position;
          Done = true;
          break;
        }
        Part += char(C);
        ++Position;
      }
      if (!Done) {
        // An unclosed part is given back from its opening quote on; parts completed before it are
        // still returned.
        Position = PartStart;
        break;
      }
      Chars += Part;
      Any = true;
    } else if (Position <= TextLength && Ch(Position) == '#') {
      ++Position;
      int NumStart = Position;
      if (!ReadInteger()) {
        Position = PartStart;
        break;
      }
      std::string Num = FSource.substr(size_t(NumStart - 1), size_t(Position - NumStart));
      // #65 and, with the prefix "$", #$41 both give A. The emptiness test matters because an
      // empty prefix would match any number and have it read as hex.
      long Code = Num.compare(0, HexPrefix.size(), HexPrefix) == 0 && !HexPrefix.empty()
                      ? std::strtol(Num.c_str() + HexPrefix.size(), nullptr, 16)
                      : std::strtol(Num.c_str(), nullptr, 10);
      Chars += char(Code & 0xFF);
      Any = true;
    } else {
      break;
    }
  }
  if (!Any) return std::string();
  return "'" + Chars + "'";
}

// Expects the cursor just after an opening bracket, hence the depth of 1. Both bracket kinds share
// one count and brackets inside quotes are ignored: from "a[1]>" it returns "a[1]" and leaves the
// cursor on the ">". Without a closing bracket it returns the rest of the text.
std::string TscParser::ReadBracketText() {
  int Start = Position;
  int Depth = 1;
  bool InDouble = false, InSingle = false;
  while (Position <= TextLength) {
    unsigned char C = Ch(Position);
    if (C == '"' && !InSingle) {
      InDouble = !InDouble;
    } else if (C == '\'' && !InDouble) {
      InSingle = !InSingle;
    } else if (!InDouble && !InSingle) {
      if (C == '<' || C == '[') ++Depth;
      if (C == '>' || C == ']') {
        --Depth;
        if (Depth == 0) break;
      }
    }
    ++Position;
  }
  return FSource.substr(size_t(Start - 1), size_t(Position - Start));
}

void ScLineColumn(const std::vector<int>& LineStarts, int P, int& Line, int& Col) {
  if (LineStarts.empty()) {
    Line = 1;
    Col = P;
    return;
  }
  // Last entry strictly less than P.
  auto It = std::lower_bound(LineStarts.begin(), LineStarts.end(), P);
  Line = int(It - LineStarts.begin());
  if (Line < 1) Line = 1;
  Col = P - LineStarts[size_t(Line - 1)];
}

std::string ScPositionText(const std::vector<int>* LineStarts, int P) {
  int Line = 1, Col = P;
  if (LineStarts) ScLineColumn(*LineStarts, P, Line, Col);
  return std::to_string(Line) + ":" + std::to_string(Col);
}

std::string TscParser::PositionTextAt(int P) const { return ScPositionText(FLineStarts.get(), P); }

std::string TscParser::PositionText() const { return PositionTextAt(Position); }

int TscParser::PositionOf(int Col, int Line) const {
  if (Line < 1 || Line > int(FLineStarts->size())) return -1;
  return (*FLineStarts)[size_t(Line - 1)] + Col;
}
