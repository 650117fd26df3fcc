// stripgen: draws the picture strip (825 x 37) at the bottom of the three display-settings
// windows, which explains a curve's three controls: the colour square, the check box and the
// smoothing number. The strip is stored in the windows' layouts as their image's picture:
//   stripgen <assets folder>
// rewrites the Image1 line of TForm2, TFormGrpTarvo and TFormGrpSelka in <assets>/forms.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "classlib/graphics.h"
#include "classlib/streams.h"
#include "png/png_picture.h"
#include "tools/common/write_output.h"

namespace {

constexpr int StripWidth = 825, StripHeight = 37;

void DrawArrow(TCanvas& C, int FromX, int ToX, int Y) {
  C.MoveTo(FromX, Y);
  C.LineTo(ToX, Y);
  const int d = ToX < FromX ? 4 : -4;
  C.MoveTo(ToX + d, Y - 4);
  C.LineTo(ToX, Y);
  C.LineTo(ToX + d, Y + 5);
}

std::string DrawStrip() {
  TBitmap bmp(StripWidth, StripHeight, pf24bit);
  TCanvas& c = *bmp.Canvas();
  c.Brush()->SetColor(TColor(0xF0F0F0));
  c.FillRect(TRect(0, 0, StripWidth, StripHeight));
  c.Pen()->SetColor(TColor(0xA0A0A0));
  c.Brush()->SetStyle(bsClear);
  c.Rectangle(0, 0, StripWidth, StripHeight);
  c.Font()->SetName("Tahoma");
  c.Font()->SetHeight(-11);
  c.Font()->SetColor(clBlack);
  c.Brush()->SetStyle(bsSolid);
  // a curve's row as the windows show it: colour square, check box and caption, smoothing
  c.Pen()->SetColor(TColor(0x808080));
  c.Brush()->SetColor(TColor(0x0000FF));
  c.Rectangle(330, 11, 346, 27);
  c.Brush()->SetColor(clWhite);
  c.Rectangle(352, 11, 365, 24);
  c.Pen()->SetColor(clBlack);
  c.Pen()->SetWidth(2);
  c.MoveTo(354, 17);
  c.LineTo(357, 21);
  c.LineTo(363, 13);
  c.Pen()->SetWidth(1);
  c.Brush()->SetStyle(bsClear);
  c.TextOut(370, 11, "Ось Z");
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(clWhite);
  c.Pen()->SetColor(TColor(0x808080));
  c.Rectangle(440, 8, 480, 29);
  c.Brush()->SetStyle(bsClear);
  c.TextOut(448, 11, "16");
  // what each of them does
  c.Pen()->SetColor(TColor(0x404040));
  c.Font()->SetColor(TColor(0x404040));
  DrawArrow(c, 322, 300, 19);
  const std::string colourText = "квадрат - цвет графика", clickText = "(щелчок по квадрату - выбор цвета)";
  c.TextOut(294 - c.TextWidth(colourText), 4, colourText);
  c.TextOut(294 - c.TextWidth(clickText), 20, clickText);
  DrawArrow(c, 488, 508, 19);
  c.TextOut(514, 4, "флажок - график показан на экране");
  c.TextOut(514, 20, "число - глубина сглаживания (\"-\" без сглаживания)");
  TPngPicture png;
  png.Assign(&bmp);
  TMemoryStream s;
  png.SaveToStream(s);
  return std::string(reinterpret_cast<const char*>(s.Memory()), size_t(s.Size()));
}

// The layout line that stores the strip as the image's picture ("png", a zero, the file).
std::string ImageLine(const std::string& Indent, const std::string& Png) {
  std::string data = std::string("png") + std::string(1, '\0') + Png;
  std::string hex;
  hex.reserve(data.size() * 2);
  for (unsigned char ch : data) {
    char b[3];
    std::snprintf(b, sizeof b, "%02X", ch);
    hex += b;
  }
  return Indent + "Image1 : TImage { Left = 8 Top = @TOP@ Width = 825 Height = 37 Picture.Data = #" + hex + "# }";
}

// The layout's text with its Image1 line drawn anew; nothing when it cannot be read or has no such line.
std::optional<std::string> WithStrip(const std::string& Path, const std::string& Png) {
  std::ifstream in(Path);
  if (!in) return std::nullopt;
  std::stringstream out;
  std::string line;
  bool found = false;
  while (std::getline(in, line)) {
    const size_t at = line.find("Image1 : TImage {");
    if (at != std::string::npos) {
      // keep the line's own position
      std::string top = "0";
      const size_t t = line.find("Top = ");
      if (t != std::string::npos) top = line.substr(t + 6, line.find(' ', t + 6) - (t + 6));
      std::string l = ImageLine(line.substr(0, at), Png);
      l.replace(l.find("@TOP@"), 5, top);
      out << l << "\n";
      found = true;
    } else {
      out << line << "\n";
    }
  }
  if (!found) return std::nullopt;
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: stripgen <assets folder>\n";
    return 2;
  }
  const std::string png = DrawStrip();
  for (const char* name : {"TForm2", "TFormGrpTarvo", "TFormGrpSelka"}) {
    const std::string path = std::string(argv[1]) + "/forms/" + name + ".layout";
    const std::optional<std::string> text = WithStrip(path, png);
    if (!text) {
      std::cerr << "stripgen: cannot read " << path << ", or it has no Image1 picture\n";
      return 1;
    }
    if (!tools::WriteOutputFile("stripgen", path, *text)) return 1;
  }
  return 0;
}
