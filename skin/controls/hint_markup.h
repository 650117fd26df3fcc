#pragma once
// TkHtml: the small mark-up of hint texts (B, I, U, BR, P and FONT tags, character entities, "<<"
// for a literal "<"), drawn straight onto a bitmap's canvas while it is scanned. One object
// renders one text once; the size the text took comes back from Render.
//
// Text is UTF-8. Tags and entity names are ASCII, so the upper-cased copy in which tags are read
// changes ASCII letters only and keeps every byte position of the source. Entities give Unicode
// characters (drawn as UTF-8), whatever code page the program's other text came from.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/graphics.h"

namespace skin {

class TkHtml {
 public:
  TkHtml() = default;
  ~TkHtml();
  TkHtml(const TkHtml&) = delete;
  TkHtml& operator=(const TkHtml&) = delete;

  // Stores the target (not owned), the text and the area; the pen goes to the area's top-left.
  // Lines wrap where they would pass the area's right edge (no wrapping for an area without
  // width).
  void Init(TBitmap* ABitmap, const std::string& Text, const TRect& AArea);
  // Draws the whole text; R receives (0, 0, widest line, height) also when a malformed SIZE
  // value raises EConvertError out of it.
  void Render(TRect& R);

  // The Unicode character an entity name stands for ("amp", "#8211", "Eacute", "39"), or 0.
  static char32_t EntityChar(std::string_view Name);
  // A FONT tag's COLOR word as a colour: a colour name, or RRGGBB in hex with an optional "#"
  // before and one "H" after; anything else that is no hex number gives black.
  static TColor ParseColorWord(const std::string& Word);

  TBitmap* Bitmap = nullptr;
  int32_t CurX = 0, CurY = 0;
  int32_t TextLength = 0;
  std::string SourceText, UpperText;
  std::vector<std::unique_ptr<TFont>> FontStack;
  TRect Area;
  int32_t WrapLimit = 0;
  int32_t MaxLineWidth = 0, TotalHeight = 0, LineWidth = 0, LineHeight = 0;

 private:
  TCanvas* Canvas() { return Bitmap->Canvas(); }
  void OutputText(std::string Text);
  void DrawPiece(const std::string& Piece);
  void NewLine();
  bool EntityAt(size_t At, char32_t& Char, size_t& After) const;
  void DrawEntity(char32_t Char);
  bool HandleTag(const std::string& Tag);
  void PushFont(const std::string& Tag);
  void PopFont();
};

}  // namespace skin
