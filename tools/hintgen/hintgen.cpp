// Draws the program's balloon pictures: hints/KCHINT.png (the default balloon) and the templates
// of kGlassHints1, written into forms/TForm14.layout in place of the ones there.
//   hintgen <assets folder>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/hintgen/hint_art.h"
#include "classlib/streams.h"
#include "png/png_image.h"
#include "skin/controls/glass_hints.h"
#include "tools/common/write_output.h"

namespace {

// A file that cannot be opened gives an empty string, not an error, so main takes an empty result
// as a failed read.
std::string ReadWhole(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

// Puts 64 bytes on a line, starting a new line before the first byte too, so the opening # stands
// alone; no bytes at all give "##".
std::string Hex(const std::string& Bytes, const std::string& Indent) {
  static const char* Digits = "0123456789ABCDEF";
  std::string Out = "#";
  for (size_t i = 0; i < Bytes.size(); ++i) {
    if (i % 64 == 0) Out += "\n" + Indent;
    // The cast to uint8_t keeps a byte above 0x7F from becoming a negative index where char is
    // signed: 0x89 gives "8", then "9".
    Out += Digits[uint8_t(Bytes[i]) >> 4];
    Out += Digits[uint8_t(Bytes[i]) & 15];
  }
  return Out + "#";
}

std::string TemplatesBlock() {
  // These names pair by index with TArtTemplate::Images, and Sides with the Borders and Margins
  // arrays; reordering one side alone would mislabel the pictures or their widths.
  static const char* ImageNames[] = {"ImageDefault", "Img_LeftBottom", "Img_RightBottom", "Img_RightTop"};
  static const char* Sides[] = {"Top", "Left", "Bottom", "Right"};
  std::string S;
  S += "  // the balloon templates: drawn by assets/hints/generator (hintgen), not edited by hand\n";
  S += "  kGlassHints1 : TkGlassHints {\n";
  S += "    MaxWidth = 300\n    PauseHide = 3000\n    SkinSection = \"HINT\"\n    Templates = (\n";
  for (const hintart::TArtTemplate& T : hintart::ArtTemplates()) {
    S += "      {\n";
    S += "        Name = \"" + T.Name + "\"\n";
    S += "        Font.Name = \"" + T.FontName + "\"\n";
    S += "        Font.Height = " + std::to_string(T.FontHeight) + "\n";
    // Written in decimal with blue in the high byte: 0x000070, a dark red, becomes 112.
    S += "        Font.Color = " + std::to_string(T.FontColor) + "\n";
    S += std::string("        Font.Style = [") + (T.Bold ? "fsBold" : "") + "]\n";
    for (size_t i = 0; i < T.Images.size(); ++i) {
      const hintart::TArtImage& I = T.Images[i];
      // The boxed templates fill only Images[0], so they get an ImageDefault entry and no corner
      // pictures.
      if (I.Picture.Empty()) continue;
      // Works on a copy, since the art has straight alpha while SetPremultiplied takes colours
      // already multiplied by it.
      skin::TkBitmap32 P = I.Picture;
      skin::PremultiplyBitmap(P);
      skin::TkcHintPicture Pic;
      Pic.SetPremultiplied(P);
      const std::string Path = std::string("        ") + ImageNames[i];
      S += Path + ".Image.Data = " + Hex(Pic.SaveToData(), "          ") + "\n";
      for (int k = 0; k < 4; ++k)
        S += Path + ".ClientMargins." + Sides[k] + " = " + std::to_string(I.Margins[size_t(k)]) + "\n";
      for (int k = 0; k < 4; ++k)
        S += Path + ".BordersWidths." + Sides[k] + " = " + std::to_string(I.Borders[size_t(k)]) + "\n";
    }
    S += "      }\n";
  }
  S += "    )\n    TemplateName = \"Blue\"\n  }\n";
  return S;
}

// The layout with its kGlassHints1 block replaced (or added before the form's closing brace).
std::string WithTemplates(const std::string& Layout) {
  std::string Text = Layout;
  const std::string Comment = "  // the balloon templates:";
  const std::string Head = "  kGlassHints1 : TkGlassHints {\n";
  // Starts the cut at the comment line when there is one, so repeated runs don't pile up copies of
  // it above the block.
  size_t At = Text.find(Comment);
  if (At == std::string::npos) At = Text.find(Head);
  if (At != std::string::npos) {
    // The two-space indent singles out the object's own closing brace, as the templates inside
    // close with six spaces. The 5 added below is the length of this pattern, so the brace's line
    // goes too.
    size_t End = Text.find("\n  }\n", Text.find(Head, At));
    if (End != std::string::npos) Text.erase(At, End + 5 - At);
  } else {
    // With no block yet, the new one goes before the last brace; a text without any brace comes
    // back unchanged.
    At = Text.rfind("}");
    if (At == std::string::npos) return Layout;
  }
  Text.insert(At, TemplatesBlock());
  return Text;
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 2) {
    std::cerr << "usage: hintgen <assets folder>\n";
    return 2;
  }
  const std::string Dir = Argv[1];
  const skin::TkBitmap32 Kchint = hintart::DrawDefaultHint();
  std::vector<uint8_t> Rgba;
  for (int y = 0; y < Kchint.Height(); ++y)
    for (int x = 0; x < Kchint.Width(); ++x) {
      const uint32_t P = Kchint.At(x, y);
      // Splits 0xAARRGGBB into R, G, B, A bytes; alpha stays straight here, unlike in the
      // templates.
      Rgba.insert(Rgba.end(), {uint8_t(P >> 16), uint8_t(P >> 8), uint8_t(P), uint8_t(P >> 24)});
    }
  TPngImage Png;
  Png.CopyFromRGBA(uint32_t(Kchint.Width()), uint32_t(Kchint.Height()), Rgba.data());
  TStringStream PngBytes;
  Png.SaveToStream(PngBytes);
  if (!tools::WriteOutputFile("hintgen", Dir + "/hints/KCHINT.png", PngBytes.DataString())) return 1;
  const std::string LayoutPath = Dir + "/forms/TForm14.layout";
  // The layout is held in memory whole before its file is replaced. By now KCHINT.png is already
  // written and stays so if a later step fails.
  const std::string Layout = ReadWhole(LayoutPath);
  if (Layout.empty()) {
    std::cerr << "hintgen: cannot read " << LayoutPath << "\n";
    return 1;
  }
  if (!tools::WriteOutputFile("hintgen", LayoutPath, WithTemplates(Layout))) return 1;
  return 0;
}
