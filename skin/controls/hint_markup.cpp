/*
 * Scans a marked-up hint text once, left to right, drawing it on the bitmap's canvas and measuring
 * the space it takes. Init sets the pen, wrap limit and totals, so it comes before Render. Render
 * gathers plain runs for OutputText, which breaks them into lines, while HandleTag changes the
 * canvas font or ends a line and EntityAt turns a character reference into one drawn character.
 * Tags are read in the upper-cased copy but text is drawn from the source, so both must keep the
 * same byte positions. CurX, CurY and LineHeight carry the pen from piece to piece.
 */
#include "skin/controls/hint_markup.h"

#include <algorithm>
#include <cstring>

#include "classlib/sysutils.h"
#include "skin/core/colors.h"
#include "skin/core/suite_utils.h"

namespace skin {

namespace {

// One row of the entity table. A row without a Name is reached by its Number alone. With AnyCase
// off the letter case picks the row: "Eacute" is 0xC9 and "eacute" is 0xE9.
struct TkHtmlEntity {
  const char* Name;
  const char* Number;  // with its "#"
  char32_t Char;
  bool AnyCase;  // the name matches in any letter case (accented letters do not)
};

// Named entities and their numbers. The numbers are those of HTML, so most equal the Unicode
// character; "#153" is the trade mark sign at its place in Windows-1252.
const TkHtmlEntity kHtmlEntities[] = {
    {"ndash", "#8211", 0x2013, true},  {"mdash", "#8212", 0x2014, true},  {"nbsp", "#160", 0xA0, true},
    {"iexcl", "#161", 0xA1, true},     {"iquest", "#191", 0xBF, true},    {"quot", "#34", 0x22, true},
    {"ldquo", "#8220", 0x201C, true},  {"rdquo", "#8221", 0x201D, true},  {"lsquo", "#8216", 0x2018, true},
    {"rsquo", "#8217", 0x2019, true},  {"laquo", "#171", 0xAB, true},     {"raquo", "#187", 0xBB, true},
    {"amp", "#38", 0x26, true},        {"cent", "#162", 0xA2, true},      {"copy", "#169", 0xA9, true},
    {"divide", "#247", 0xF7, true},    {"gt", "#62", 0x3E, true},         {"lt", "#60", 0x3C, true},
    {"micro", "#181", 0xB5, true},     {"middot", "#183", 0xB7, true},    {"para", "#182", 0xB6, true},
    {"plusmn", "#177", 0xB1, true},    {"euro", "#8364", 0x20AC, true},   {"pound", "#163", 0xA3, true},
    {"reg", "#174", 0xAE, true},       {"sect", "#167", 0xA7, true},      {"trade", "#153", 0x2122, true},
    {"yen", "#165", 0xA5, true},       {"szlig", "#223", 0xDF, true},     {"yuml", "#255", 0xFF, false},
    {"aacute", "#225", 0xE1, false},   {"Aacute", "#193", 0xC1, false},   {"agrave", "#224", 0xE0, false},
    {"Agrave", "#192", 0xC0, false},   {"acirc", "#226", 0xE2, false},    {"Acirc", "#194", 0xC2, false},
    {"aring", "#229", 0xE5, false},    {"Aring", "#197", 0xC5, false},    {"atilde", "#227", 0xE3, false},
    {"Atilde", "#195", 0xC3, false},   {"auml", "#228", 0xE4, false},     {"Auml", "#196", 0xC4, false},
    {"aelig", "#230", 0xE6, false},    {"AElig", "#198", 0xC6, false},    {"ccedil", "#231", 0xE7, false},
    {"Ccedil", "#199", 0xC7, false},   {"eacute", "#233", 0xE9, false},   {"Eacute", "#201", 0xC9, false},
    {"egrave", "#232", 0xE8, false},   {"Egrave", "#200", 0xC8, false},   {"ecirc", "#234", 0xEA, false},
    {"Ecirc", "#202", 0xCA, false},    {"euml", "#235", 0xEB, false},     {"Euml", "#203", 0xCB, false},
    {"iacute", "#237", 0xED, false},   {"Iacute", "#205", 0xCD, false},   {"igrave", "#236", 0xEC, false},
    {"Igrave", "#204", 0xCC, false},   {"icirc", "#238", 0xEE, false},    {"Icirc", "#206", 0xCE, false},
    {"iuml", "#239", 0xEF, false},     {"Iuml", "#207", 0xCF, false},     {"ntilde", "#241", 0xF1, false},
    {"Ntilde", "#209", 0xD1, false},   {"oacute", "#243", 0xF3, false},   {"Oacute", "#211", 0xD3, false},
    {"ograve", "#242", 0xF2, false},   {"Ograve", "#210", 0xD2, false},   {"ocirc", "#244", 0xF4, false},
    {"Ocirc", "#212", 0xD4, false},    {"oslash", "#248", 0xF8, false},   {"Oslash", "#216", 0xD8, false},
    {"otilde", "#245", 0xF5, false},   {"Otilde", "#213", 0xD5, false},   {"ouml", "#246", 0xF6, false},
    {"Ouml", "#214", 0xD6, false},     {"uacute", "#250", 0xFA, false},   {"Uacute", "#218", 0xDA, false},
    {"ugrave", "#249", 0xF9, false},   {"Ugrave", "#217", 0xD9, false},   {"ucirc", "#251", 0xFB, false},
    {"Ucirc", "#219", 0xDB, false},    {"uuml", "#252", 0xFC, false},     {"Uuml", "#220", 0xDC, false},
    {nullptr, "#180", 0xB4, false},    {nullptr, "#96", 0x60, false},     {nullptr, "39", 0x27, false},
};

// Names are stored in upper case because ParseColorWord upper-cases the word before it compares.
// Red sits in the low byte, so RED is 0x0000FF and BLUE is 0xFF0000.
struct TkHtmlColorName {
  const char* Name;
  TColor Color;
};
const TkHtmlColorName kHtmlColorNames[] = {
    {"AQUA", 0xFFFF00},   {"BLACK", 0},          {"BLUE", 0xFF0000},  {"FUCHSIA", 0xFF00FF},
    {"GRAY", 0x808080},   {"GREEN", 0x008000},   {"LIME", 0x00FF00},  {"MAROON", 0x000080},
    {"NAVY", 0x800000},   {"OLIVE", 0x008080},   {"PURPLE", 0x800080}, {"RED", 0x0000FF},
    {"SILVER", 0xC0C0C0}, {"TEAL", 0x808000},    {"WHITE", 0xFFFFFF}, {"YELLOW", 0x00FFFF},
};

// Encodes one character in one to three bytes, enough up to U+FFFF; the largest in the table is
// 0x2122. The euro sign 0x20AC gives the bytes E2 82 AC.
std::string HtmlUtf8(char32_t C) {
  std::string S;
  if (C < 0x80) {
    S += char(C);
  } else if (C < 0x800) {
    S += char(0xC0 | (C >> 6));
    S += char(0x80 | (C & 0x3F));
  } else {
    S += char(0xE0 | (C >> 12));
    S += char(0x80 | ((C >> 6) & 0x3F));
    S += char(0x80 | (C & 0x3F));
  }
  return S;
}

// Byte length of S without its last character (a whole UTF-8 sequence).
size_t HtmlDropLastChar(const std::string& S) {
  size_t N = S.size();
  if (N == 0) return 0;
  // Steps back over continuation bytes (10xxxxxx) to the lead byte. For 61 C3 A9 the index goes
  // from 3 to 2, A9 is a continuation, and 1 is returned, so just the 61 is kept.
  --N;
  while (N > 0 && (static_cast<unsigned char>(S[N]) & 0xC0) == 0x80) --N;
  return N;
}

bool HtmlIsWordBreak(char C) {
  return C == '\r' || C == '\n' || C == ' ' || C == '"' || C == '<' || C == '=' || C == '>';
}

// Quotes, "=" and the angle brackets separate words just as blanks do, so <FONT SIZE=+2
// COLOR="#FF0000"> gives FONT, SIZE, +2, COLOR, #FF0000 and a value is the word after its
// attribute.
std::vector<std::string> HtmlTagWords(const std::string& Tag) {
  std::vector<std::string> Words;
  std::string W;
  for (char C : Tag) {
    if (HtmlIsWordBreak(C)) {
      if (!W.empty()) Words.push_back(W);
      W.clear();
    } else {
      W += C;
    }
  }
  if (!W.empty()) Words.push_back(W);
  return Words;
}

}  // namespace

TkHtml::~TkHtml() { Bitmap = nullptr; }

void TkHtml::Init(TBitmap* ABitmap, const std::string& Text, const TRect& AArea) {
  Bitmap = ABitmap;
  SourceText = Text;
  UpperText = UpperCase(Text);
  TextLength = int32_t(Text.size());
  Area = AArea;
  // An absolute x position, not a width: it is compared with CurX plus the width of the next
  // piece. Zero switches wrapping off.
  WrapLimit = AArea.Right > AArea.Left ? AArea.Right : 0;
  CurX = AArea.Left;
  CurY = AArea.Top;
  MaxLineWidth = TotalHeight = LineWidth = LineHeight = 0;
}

char32_t TkHtml::EntityChar(std::string_view Name) {
  if (Name.empty()) return 0;
  std::string Lower = LowerCase(Name);
  for (const TkHtmlEntity& E : kHtmlEntities) {
    // The number is compared as text, "#" included, and before the name, because rows without a
    // name can match in no other way.
    if (Name == E.Number) return E.Char;
    if (!E.Name) continue;
    if (E.AnyCase ? Lower == E.Name : Name == E.Name) return E.Char;
  }
  return 0;
}

TColor TkHtml::ParseColorWord(const std::string& Word) {
  std::string W = UpperCase(Word);
  for (const TkHtmlColorName& C : kHtmlColorNames)
    if (W == C.Name) return C.Color;
  if (!W.empty() && W[0] == '#') W.erase(0, 1);
  // The text has red first while a TColor has red in the low byte, so the bytes are reversed after
  // the hex is read.
  return TColor(ReverseRgbBytes(int32_t(HexTextToInt64(W))));
}

void TkHtml::NewLine() {
  CurY += LineHeight + 2;
  MaxLineWidth = std::max(MaxLineWidth, LineWidth);
  LineWidth = 0;
  LineHeight = 0;
}

void TkHtml::DrawPiece(const std::string& Piece) {
  Canvas()->TextOut(CurX, CurY, Piece);
  CurX += Canvas()->TextWidth(Piece);
  // This is the x where the pen stops, so it includes the area's left offset, and so does the
  // widest line taken from it.
  LineWidth = CurX;
  LineHeight = std::max(LineHeight, Canvas()->TextHeight("X"));
}

// Each pass draws the longest beginning of S that fits on the current line and removes it from S.
// Widths are taken without outer blanks, so a trailing blank may hang over the edge without
// forcing a break.
void TkHtml::OutputText(std::string S) {
  S.erase(std::remove_if(S.begin(), S.end(), [](char C) { return C == '\r' || C == '\n'; }), S.end());
  while (!S.empty()) {
    std::string Piece = S;
    size_t Consumed = Piece.size();
    bool Hyphen = false;
    if (WrapLimit > 0 && Canvas()->TextWidth(Trim(Piece)) + CurX > WrapLimit) {
      // A single word is split inside only if it would not fit on a line of its own; otherwise it
      // moves to the next line whole, through the other branch.
      bool Single = Trim(Piece).find(' ') == std::string::npos;
      size_t Cut = 0;
      if (Single && Canvas()->TextWidth(Trim(Piece)) + Area.Left >= WrapLimit) {
        // a word wider than a whole line is split where the line ends
        while (Canvas()->TextWidth(Trim(Piece)) + CurX > WrapLimit) {
          Cut = HtmlDropLastChar(Piece);
          if (Cut == 0) break;
          Piece.resize(Cut);
        }
        if (Cut > 0) {
          // the hyphen takes the place of the last character, which then starts the rest
          size_t Keep = HtmlDropLastChar(Piece);
          // If "ABCDE" of "ABCDEFG" fits, "ABCD-" is drawn and four bytes are consumed, so "EFG"
          // follows. Consumed must differ from the piece's size here because the hyphen is not in
          // the source.
          if (Keep > 0) {
            Piece.resize(Keep);
            Piece += '-';
            Hyphen = true;
            Consumed = Keep;
          } else {
            Cut = 0;  // one character: it goes to a line of its own
          }
        }
      } else {
        while (Piece.find(' ') != std::string::npos && Canvas()->TextWidth(Trim(Piece)) + CurX > WrapLimit) {
          size_t TrimLen = Trim(Piece).size();
          // Searches back from the end of the trimmed text so that a trailing blank is not found
          // again. With "one two three" the blank at 7 gives the piece "one two " and leaves
          // "three" for the next pass.
          size_t Blank = Piece.rfind(' ', TrimLen == 0 ? 0 : TrimLen - 1);
          if (Blank == std::string::npos) {
            Cut = 0;
            break;
          }
          Cut = Blank + 1;
          Piece.resize(Cut);
        }
      }
      // Cut is zero when nothing could be split off for this line, so the piece starts a new one.
      if (Cut == 0) {
        CurX = Area.Left;
        NewLine();
      }
      if (!Hyphen) Consumed = Piece.size();
    }
    DrawPiece(Piece);
    S.erase(0, Consumed);
  }
}

// Looks for the ";" among the 255 bytes after the "&". In "a&lt;b" the "&" is at 1 and After
// becomes 5, the "b". A name with a blank or an unknown name gives false, and the "&" stays text.
bool TkHtml::EntityAt(size_t At, char32_t& Char, size_t& After) const {
  std::string_view Rest = std::string_view(SourceText).substr(At + 1, 255);
  size_t Semi = Rest.find(';');
  if (Semi == std::string_view::npos) return false;
  std::string_view Name = Rest.substr(0, Semi);
  if (Name.find(' ') != std::string_view::npos) return false;
  Char = EntityChar(Name);
  After = At + 1 + Semi + 1;
  return Char != 0;
}

void TkHtml::DrawEntity(char32_t C) {
  std::string Char = HtmlUtf8(C);
  if (WrapLimit > 0 && Canvas()->TextWidth(Char) + CurX > WrapLimit) {
    CurX = Area.Left;
    NewLine();
  }
  DrawPiece(Char);
}

void TkHtml::PushFont(const std::string& Tag) {
  // The font is saved before an attribute is read, and also for a FONT tag without attributes, so
  // that each closing tag has its own entry to take back.
  auto Saved = std::make_unique<TFont>();
  Saved->Assign(Canvas()->Font());
  FontStack.push_back(std::move(Saved));
  TFont* F = Canvas()->Font();
  std::vector<std::string> Words = HtmlTagWords(Tag);
  for (size_t k = 0; k < Words.size(); ++k) {
    const std::string& W = Words[k];
    if (W == "SIZE" && k + 1 < Words.size()) {
      const std::string& V = Words[k + 1];
      if (!V.empty() && V[0] == '-')
        F->SetSize(F->Size() - StrToInt(V.substr(1)));
      else if (!V.empty() && V[0] == '+')
        F->SetSize(F->Size() + StrToInt(V.substr(1)));
      else
        F->SetSize(StrToInt(V));
    } else if (W == "COLOR" && k + 1 < Words.size()) {
      F->SetColor(ParseColorWord(Words[k + 1]));
    } else if (W == "FACE") {
      // The face name is read from between the quotes of the tag itself, since HtmlTagWords would
      // split a name such as "COURIER NEW" at its blank.
      size_t P = Tag.find("FACE");
      size_t Q1 = Tag.find('"', P);
      size_t Q2 = Q1 == std::string::npos ? std::string::npos : Tag.find('"', Q1 + 1);
      if (Q2 != std::string::npos && Q2 > Q1 + 1) F->SetName(Tag.substr(Q1 + 1, Q2 - Q1 - 1));
    }
  }
}

void TkHtml::PopFont() {
  if (FontStack.empty()) return;
  // The whole saved font returns, so a style switched on inside the FONT tag ends with it. A
  // closing tag without an opening one changes nothing.
  Canvas()->Font()->Assign(FontStack.back().get());
  FontStack.pop_back();
}

// Tag runs from "<" to ">" in upper case. False means that the tag is unknown, and Render then
// shows it as text. The simple opening tags must match in full, so that "<BR>" is not taken for
// "<B>".
bool TkHtml::HandleTag(const std::string& Tag) {
  auto nameAt = [&](const char* Name) {
    size_t L = std::strlen(Name);
    return Tag.compare(1, L, Name) == 0 && Tag.size() > L + 1 && Tag[L + 1] == '>';
  };
  auto firstAt3 = [&](const char* Name) { return Tag.find(Name) == 2; };
  TFont* F = Canvas()->Font();
  if (Tag.size() > 1 && Tag[1] == '/') {
    if (firstAt3("B")) {
      F->SetStyle(F->Style() - TFontStyles{fsBold});
    } else if (firstAt3("I")) {
      F->SetStyle(F->Style() - TFontStyles{fsItalic});
    } else if (firstAt3("U")) {
      F->SetStyle(F->Style() - TFontStyles{fsUnderline});
    } else if (firstAt3("FONT")) {
      PopFont();
    } else {
      return false;
    }
    return true;
  }
  if (nameAt("BR") || nameAt("BR/") || nameAt("P")) {
    CurX = Area.Left;
    // An empty line has no height yet, so the current font's is used; two breaks in a row then
    // leave a blank line.
    if (LineHeight == 0) LineHeight = Canvas()->TextHeight("X");
    NewLine();
  } else if (nameAt("B")) {
    F->SetStyle(F->Style() + TFontStyles{fsBold});
  } else if (nameAt("I")) {
    F->SetStyle(F->Style() + TFontStyles{fsItalic});
  } else if (nameAt("U")) {
    F->SetStyle(F->Style() + TFontStyles{fsUnderline});
  } else if (Tag.find("FONT") != std::string::npos) {
    PushFont(Tag);
  } else {
    return false;
  }
  return true;
}

void TkHtml::Render(TRect& R) {
  struct TkHtmlResult {
    TkHtml* Self;
    TRect& Out;
    // Reads the totals when Render is left, so they may still change up to the end of the scan.
    ~TkHtmlResult() { Out = TRect(0, 0, Self->MaxLineWidth, Self->TotalHeight); }
  } Result{this, R};
  const size_t N = SourceText.size();
  size_t I = 0, Start = 0;
  // Draws the pending text from Start up to End. What lies before Start has been drawn or
  // deliberately dropped, so each branch below moves Start along with I.
  auto flush = [&](size_t End) {
    if (End > Start) OutputText(SourceText.substr(Start, End - Start));
    Start = End;
  };
  while (I < N) {
    char C = UpperText[I];
    if (C == '&') {
      char32_t Char = 0;
      size_t After = 0;
      if (EntityAt(I, Char, After)) {
        flush(I);  // the text before the entity goes out first
        DrawEntity(Char);
        I = Start = After;
      } else {
        ++I;  // not an entity: the "&" is ordinary text
      }
    } else if (C == '<' && I + 1 < N && UpperText[I + 1] == '<') {
      flush(I);
      Start = I + 1;  // the second "<" is shown
      // Steps past the second "<" so that it is not scanned as the start of a tag: "a<<b>" shows
      // "a<b>".
      I += 2;
    } else if (C == '<') {
      flush(I);
      size_t Close = UpperText.find('>', I);
      if (Close == std::string::npos) {
        Start = I = I + 1;  // a "<" that opens nothing is dropped
      } else if (HandleTag(UpperText.substr(I, Close - I + 1))) {
        Start = I = Close + 1;
      } else {
        // For an unknown tag just the "<" is drawn here; the rest, such as "X>", is scanned again
        // as ordinary text.
        OutputText("<");
        Start = I = I + 1;
      }
    } else {
      ++I;
    }
  }
  flush(N);
  // The last line does not go through NewLine, so its width is counted here.
  MaxLineWidth = std::max(MaxLineWidth, LineWidth);
  LineWidth = 0;
  TotalHeight = CurY + LineHeight;
}

}  // namespace skin
