/*
 * Lays out a text with HTML-like tags on a drawing surface in one pass, and either draws it or
 * just measures it. Drawing and measuring build a fresh layout object per call and run the same
 * code with a different display flag. The text is cut into tags and plain runs: tags change the
 * current font, position or centring, and runs are placed with that state and enlarge the extent.
 * A saved font is kept as the text of a font tag, so restoring it goes through the same parser as
 * a tag in the input. Pictures come through two replaceable hooks.
 */
#include "chart/tagged_text.h"
#include "platform/core/ascii_case.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

// The cast to unsigned char matters: isspace is undefined for the negative values a plain char can
// have with accented letters.
std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// The search goes on behind the inserted text, so a replacement that contains from is not replaced
// again. from must not be empty.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
}

// Attribute name and value pairs of "NAME=value NAME2=value2"; a value runs to the last blank
// before the next "=" (searched only within the text).
std::vector<std::pair<std::string, std::string>> Attributes(const std::string& s) {
  std::vector<size_t> eq;
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == '=') eq.push_back(i);
  std::vector<std::pair<std::string, std::string>> r;
  size_t nameStart = 0;
  for (size_t k = 0; k < eq.size(); ++k) {
    const std::string name = Trim(s.substr(nameStart, eq[k] - nameStart));
    size_t end = s.size();
    // Walks back from the next "=" to the start of its name. In "size=10 name=X" the signs are at
    // 4 and 12, b stops at 8 and end is the blank at 7, which leaves "10" as the value. Without a
    // blank between the two signs the value takes everything up to the next "=", and the next name
    // comes out empty.
    if (k + 1 < eq.size()) {
      size_t b = eq[k + 1];
      while (b > eq[k] + 1 && s[b - 1] != ' ') --b;
      end = b > eq[k] + 1 ? b - 1 : eq[k + 1];
    }
    std::string value = Trim(s.substr(eq[k] + 1, end - eq[k] - 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    r.push_back({name, value});
    nameStart = end;
  }
  return r;
}

// The state of one layout pass. FX and FY are the current position, and a FLineHeight of 0 means
// that a new line is due, which the next run carries out by moving down its own height. FFonts
// holds fonts saved by tags, FStyles the opened style tags.
class TTaggedLayout {
public:
  TTaggedLayout(TPlotCanvas& S, const TFont& F, int X, int Y, bool Display)
      : FS(S), FStartX(X), FX(X), FY(Y), FDisplay(Display) {
    FFont.Assign(const_cast<TFont*>(&F));
    Apply();
    // Not 0, so the first run stays at the given Y instead of first moving down a line.
    FLineHeight = FS.FontHeight();
  }
  // "a<b>c" becomes the tokens "a", "<b>" and "c", handled in that order. A "<" with no ">" after
  // it throws, by which time the text before it has already been handled.
  TSize Run(const std::string& Text) {
    std::string rest = Text;
    while (!rest.empty()) {
      std::string token;
      const size_t lt = rest.find('<');
      if (lt == std::string::npos) {
        token = rest;
        rest.clear();
      } else if (lt == 0) {
        const size_t gt = rest.find('>');
        if (gt == std::string::npos) throw HtmlParserException("Missing > at " + rest.substr(1));
        token = rest.substr(0, gt + 1);
        rest.erase(0, gt + 1);
      } else {
        token = rest.substr(0, lt);
        rest.erase(0, lt);
      }
      if (!token.empty()) ApplyToken(token);
    }
    return FExtent;
  }

private:
  void Apply() { FS.ApplyFont(FFont); }
  // Saves the font as text: bold and italic at size 10 gives size=10, the quoted name, the colour
  // number and weight=BOLD, ITALIC. The style words must stay those that ApplyFontTag accepts, or
  // restoring the font would throw.
  void PushFont() {
    std::string styles;
    const TFontStyles st = FFont.Style();
    const std::pair<TFontStyle, const char*> names[] = {
        {fsBold, "BOLD"}, {fsItalic, "ITALIC"}, {fsUnderline, "UNDERLINE"}, {fsStrikeOut, "STRIKE"}};
    for (auto& n : names)
      if (st.Contains(n.first)) styles += (styles.empty() ? "" : ", ") + std::string(n.second);
    if (styles.empty()) styles = "NORMAL";
    FFonts.push_back("<FONT size=" + std::to_string(FFont.Size()) + " name=\"" + FFont.Name() +
                     "\" color=" + std::to_string(FFont.Color()) + " weight=" + styles + ">");
    FSaved = true;
  }
  // A closing tag with nothing saved leaves the font as it is.
  void PopFont() {
    std::string tag;
    if (!FFonts.empty()) {
      tag = FFonts.back();
      FFonts.pop_back();
    }
    if (!tag.empty()) ApplyFontTag(tag);
  }
  // At least 1, so repeated shrinking or halving cannot reach 0.
  void SetSize(int Size) {
    FFont.SetSize(std::max(1, Size));
    Apply();
  }
  void SetStyle(TFontStyle Style, bool On) {
    TFontStyles st = FFont.Style();
    if (On)
      st.Include(Style);
    else
      st.Exclude(Style);
    FFont.SetStyle(st);
    Apply();
  }
  void ApplyFontTag(const std::string& Tag) {
    // Seven characters are "<FONT " plus ">"; both ends are cut off below, and a shorter tag would
    // make the length wrap round.
    if (Tag.size() < 7) return;
    for (auto& [name, value] : Attributes(Tag.substr(6, Tag.size() - 7))) {
      const std::string n = AsciiUpperCase(name);
      if (n == "NAME" || n == "FAMILY") {
        FFont.SetName(value);
      } else if (n == "SIZE") {
        const int v = std::atoi(value.c_str());
        // A sign makes the size relative: at size 10, "+2" gives 12 and "12" gives 12 as well.
        // Text that is no number counts as 0 and ends up as 1.
        FFont.SetSize(std::max(1, !value.empty() && (value[0] == '+' || value[0] == '-') ? FFont.Size() + v : v));
      } else if (n == "COLOR") {
        FFont.SetColor(ParseTagColor(value));
      } else if (n == "WEIGHT") {
        TFontStyles st;
        // The added comma ends the last word too, so the loop needs no special case after it. The
        // styles start empty: the list replaces the current ones, and NORMAL drops the words
        // before it.
        std::string words = AsciiUpperCase(value) + ",";
        size_t start = 0;
        for (size_t c = words.find(','); c != std::string::npos; start = c + 1, c = words.find(',', start)) {
          const std::string w = Trim(words.substr(start, c - start));
          if (w == "BOLD") st.Include(fsBold);
          else if (w == "ITALIC") st.Include(fsItalic);
          else if (w == "UNDERLINE") st.Include(fsUnderline);
          else if (w == "STRIKE") st.Include(fsStrikeOut);
          else if (w == "NORMAL") st = TFontStyles{};
          else throw Exception("Unknown field in FONT WEIGHT=" + value);
        }
        FFont.SetStyle(st);
      } else {
        throw Exception("Unknown field in FONT: " + name);
      }
    }
    Apply();
  }
  void ApplyToken(std::string Token) {
    // Set again by PushFont when this token saves a font; the last line of the method hands it on
    // for a later "</>".
    FSaved = false;
    if (Token.rfind("\r\n", 0) == 0) {
      FY += FS.FontHeight();
      FX = FStartX;
      FLineHeight = 0;
      Token.erase(0, 2);
      if (Token.empty()) return;
    }
    // Upper case is for comparing. Token keeps its own case for font names and picture sources.
    const std::string u = AsciiUpperCase(Token);
    const int h = FS.FontHeight();
    bool tag = true;
    if (u == "<BR>" || u == "<P>") {
      FX = FStartX;
      FLineHeight = 0;
    } else if (u == "<BIG>" || u == "<SMALL>") {
      PushFont();
      SetSize(FFont.Size() + (u == "<BIG>" ? 2 : -2));
    } else if (u.size() == 4 && u.rfind("<H", 0) == 0 && u[2] >= '1' && u[2] <= '6' && u[3] == '>') {
      static const int sizes[] = {48, 36, 24, 18, 12, 8};
      PushFont();
      // "<H1>" gives 48 and "<H3>" 24; the range check on the digit above keeps the index inside
      // the table.
      SetSize(sizes[u[2] - '1']);
    } else if (u == "<SUB>") {
      PushFont();
      SetSize(FFont.Size() / 2);
      FY += FS.FontHeight();
    } else if (u == "</SUB>") {
      PopFont();
      FY -= FS.FontHeight();
    } else if (u == "<SUPER>") {
      PushFont();
      SetSize(FFont.Size() / 2);
      FY -= FS.FontHeight() / 2;
    } else if (u == "</SUPER>") {
      PopFont();
      FY += FS.FontHeight() / 2;
    } else if (u == "<PRE>") {
      PushFont();
      ApplyFontTag("<FONT NAME=\"COURIER NEW\">");
    } else if (u == "</PRE>" || u.rfind("</FONT", 0) == 0) {
      PopFont();
    } else if (u.rfind("<FONT ", 0) == 0) {
      PushFont();
      ApplyFontTag(Token);
    } else if (u == "<CENTER>" || u == "</CENTER>") {
      FCenter = u == "<CENTER>";
    } else if (u == "<B>" || u == "<BOLD>" || u == "<STRONG>" || u == "<I>" || u == "<U>" || u == "<STRIKE>") {
      SetStyle(u == "<I>" ? fsItalic : u == "<U>" ? fsUnderline : u == "<STRIKE>" ? fsStrikeOut : fsBold, true);
      // Remembered in upper case, so that "</>" can build the matching closing tag from it.
      FStyles.push_back(u);
    } else if (u == "</B>" || u == "</BOLD>" || u == "</STRONG>" || u == "</I>" || u == "</U>" || u == "</STRIKE>") {
      SetStyle(u == "</I>" ? fsItalic : u == "</U>" ? fsUnderline : u == "</STRIKE>" ? fsStrikeOut : fsBold, false);
    } else if (u == "</>") {
      // Closes what the last tag opened. In "<B><BIG>x</>y</>" the first one restores the font
      // saved by BIG and clears FPrevSaved, so the second one takes "<B>" from FStyles and runs
      // "</B>".
      if (FPrevSaved) {
        PopFont();
      } else if (!FStyles.empty()) {
        const std::string last = FStyles.back();
        FStyles.pop_back();
        ApplyToken("</" + last.substr(1));
      }
    } else if (u == "<HR>") {
      FX = FStartX;
      FS.ApplyPlainPen(TColor(0x808080));
      if (FDisplay) FS.DrawLine(FX, FY, FX + 100, FY);
      FY += h;
    } else if (u.rfind("<IMG ", 0) == 0) {
      DrawImageTag(Token);
    } else {
      // An unknown tag is shown as plain text, and like other runs it leaves FPrevSaved alone.
      tag = false;
      DrawRun(Token);
    }
    if (tag) FPrevSaved = FSaved;
  }
  void DrawImageTag(const std::string& Token) {
    std::string body = Token.substr(5, Token.size() - 6);
    if (body.rfind("\r\n", 0) == 0) body.erase(0, 2);
    int w = 0, h = 0;
    std::string src;
    for (auto& [name, value] : Attributes(body)) {
      const std::string n = AsciiUpperCase(name);
      if (n == "WIDTH") w = std::atoi(value.c_str());
      else if (n == "HEIGHT") h = std::atoi(value.c_str());
      else if (n == "SRC") src = value;
    }
    // Without a source nothing is drawn, not even the missing-image box.
    if (src.empty()) return;
    // Attributes has already removed one pair of quotes, so this trims blanks that stood inside
    // them.
    src = Trim(src);
    if (src.size() >= 2 && src.front() == '"' && src.back() == '"') src = src.substr(1, src.size() - 2);
    const size_t dot = src.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : AsciiUpperCase(src.substr(dot + 1));
    std::unique_ptr<TGraphic> picture;
    if (TaggedGraphicFactory()) picture = TaggedGraphicFactory()(ext);
    if (picture) {
      try {
        TMemoryStream stream;
        if (TaggedImageLoader() && TaggedImageLoader()(src, stream) == 0 && stream.Size() > 0) {
          // The loader's writing leaves the position behind the data, and reading has to start at
          // the front.
          stream.SetPosition(0);
          picture->LoadFromStream(stream);
          // A side not given takes the picture's own size; the other keeps the size from the tag.
          if (w == 0) w = picture->Width();
          if (h == 0) h = picture->Height();
          if (FDisplay) {
            if (HDC dc = FS.Handle()) {
              TCanvas canvas;
              canvas.SetHandle(dc);
              picture->Draw(canvas, TRect(FX, FY, FX + w, FY + h));
              // The canvas merely borrows the surface's device context and gives it up before it
              // goes away.
              canvas.SetHandle(nullptr);
            }
          }
          // Done when measuring too, so that both passes go on from the same place.
          FX += w;
          FY += h;
          return;
        }
      } catch (const std::exception&) {
        // a picture that cannot be read is drawn as missing
      }
    }
    MissingImage(w, h);
  }
  // The missing-image box: a white box with a red cross, 40 by 40 unless sized.
  void MissingImage(int w, int h) {
    if (w == 0) w = 40;
    if (h == 0) h = 40;
    if (!FDisplay) return;
    FS.ApplyPlainPen(clRed);
    FS.ApplyBrushColor(clWhite);
    FS.DrawRectangle(TRect(FX, FY, FX + w, FY + h));
    // The cross ends one pixel inside the rectangle's right and bottom edges: offset 39 for a box
    // of 40.
    FS.DrawLine(FX, FY, FX + w - 1, FY + h - 1);
    FS.DrawLine(FX, FY + h - 1, FX + w - 1, FY);
  }
  // Entities are decoded here, after the text was cut at "<", so "&lt;" cannot open a tag. "&amp;"
  // comes after "&lt;", which makes "&amp;lt;" show as "&lt;".
  void DrawRun(std::string Text) {
    ReplaceAll(Text, "&lt;", "<");
    ReplaceAll(Text, "&gt;", ">");
    ReplaceAll(Text, "&amp;", "&");
    ReplaceAll(Text, "&quot;", "\"");
    bool lineBreak = false;
    if (Text.size() >= 2 && Text.compare(Text.size() - 2, 2, "\r\n") == 0) {
      lineBreak = true;
      Text.resize(Text.size() - 2);
    }
    if (!Text.empty()) {
      const int w = FS.MeasureTextWidth(Text);
      const int h = FS.FontHeight();
      // Centres each run by itself between the surface's bounds, whatever X was: bounds 0 to 400
      // and a width of 100 give 150.
      if (FCenter) FX = (FS.Bounds.Left + FS.Bounds.Right) / 2 - w / 2;
      if (FLineHeight == 0) {
        FLineHeight = h;
        FY += h;
      } else if (h < FLineHeight) {
        // Lowers a smaller run towards the foot of the line: a height of 10 on a line of 20 moves
        // down 9.
        FY += FLineHeight - h - 1;
      }
      if (FDisplay) FS.DrawTextAt(FX, FY, Text);
      FX += w;
      FExtent.cx = std::max<LONG>(FExtent.cx, FX - FStartX);
      FLineHeight = std::max(FLineHeight, h);
      FExtent.cy = std::max<LONG>(FExtent.cy, FLineHeight);
    }
    if (lineBreak) {
      FLineHeight = 0;
      FX = FStartX;
    }
  }

  TPlotCanvas& FS;
  TFont FFont;
  int FStartX, FX, FY;
  int FLineHeight = 0;
  bool FCenter = false, FSaved = false, FPrevSaved = false, FDisplay;
  TSize FExtent{0, 0};
  std::vector<std::string> FStyles, FFonts;
};

}  // namespace

TColor ParseTagColor(const std::string& Value) {
  const std::string v = AsciiUpperCase(Trim(Value));
  // Red is in the lowest byte, so "#FF8000" becomes 0x0080FF.
  auto rgb = [](int r, int g, int b) { return TColor(r | (g << 8) | (b << 16)); };
  if (v == "BLACK") return rgb(0, 0, 0);
  if (v == "RED") return rgb(255, 0, 0);
  if (v == "BLUE") return rgb(0, 0, 255);
  if (v == "YELLOW") return rgb(255, 255, 0);
  if (v == "WHITE") return rgb(255, 255, 255);
  if (v == "GREEN") return rgb(0, 128, 0);
  if (v == "LIME") return rgb(0, 255, 0);
  if (v.size() == 7 && v[0] == '#') {
    // Reads two digits at a time; a pair that does not start with a hex digit counts as 0.
    auto hex = [&](int at) { return int(std::strtol(v.substr(size_t(at), 2).c_str(), nullptr, 16)); };
    return rgb(hex(1), hex(3), hex(5));
  }
  return StringToColor(Trim(Value));
}

TSize DrawTaggedText(TPlotCanvas& Surface, const TFont& Font, int X, int Y, const std::string& Text) {
  return TTaggedLayout(Surface, Font, X, Y, true).Run(Text);
}

// Fonts are applied to the surface here as well, since the widths are measured with them.
TSize MeasureTaggedText(TPlotCanvas& Surface, const TFont& Font, const std::string& Text) {
  return TTaggedLayout(Surface, Font, 0, 0, false).Run(Text);
}

// An empty function until one is assigned through the reference; DrawImageTag tests for that
// before calling it.
TTaggedGraphicFactory& TaggedGraphicFactory() {
  static TTaggedGraphicFactory factory;
  return factory;
}

TTaggedImageLoader& TaggedImageLoader() {
  static TTaggedImageLoader loader;
  return loader;
}
