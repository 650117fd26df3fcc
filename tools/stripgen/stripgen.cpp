// stripgen: draws the picture strip (825 x 37) at the bottom of the three display-settings
// windows, which explains a curve's three controls: the colour square, the check box and the
// smoothing number. The controls in the strip are the windows' own skinned controls under the
// program's skin (<assets>/skins/orvalin.ksz), painted on a headless screen and copied in, so the
// strip shows them as the windows do. The strip is stored in the windows' layouts as their
// image's picture:
//   stripgen <assets folder>
// rewrites the Image1 line of TForm2, TFormGrpTarvo and TFormGrpSelka in <assets>/forms.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "classlib/forms.h"
#include "classlib/graphics.h"
#include "classlib/streams.h"
#include "platform/display/headless.h"
#include "png/png_picture.h"
#include "skin/controls/check_box.h"
#include "skin/controls/combo_box.h"
#include "skin/controls/panel.h"
#include "skin/core/skin_manager.h"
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

template <class T>
T* Place(TWinControl* Parent, int X, int Y, int W, int H) {
  auto* c = new T(Parent);
  c->SetParent(Parent);
  c->SetBounds(X, Y, W, H);
  return c;
}

// A curve's row as the windows show it (colour square, check box with its caption, smoothing
// number), made of the skinned controls on a borderless form of the strip's size and colour;
// the form's image is the strip's background.
void PaintSkinnedRow(TBitmap& Strip, TColor Back) {
  const auto owned = std::make_unique<TForm>(nullptr);
  TForm& form = *owned;
  form.SetBorderStyle(TBorderStyle::bsNone);
  form.SetBounds(0, 0, StripWidth, StripHeight);
  form.SetColor(Back);
  auto* colour = Place<skin::TkPanel>(&form, 330, 11, 16, 16);
  colour->SetBevelOuter(TBevelCut::bvLowered);
  colour->SetCaption("");
  colour->SkinData()->SetSkinSection("UNKNOWN");
  colour->SetColor(TColor(0x0000FF));
  auto* shown = Place<skin::TkCheckBox>(&form, 352, 10, 72, 18);
  shown->SetCaption("Ось Z");
  shown->SetChecked(true);
  shown->SetTabStop(false);  // no focus frame in the picture
  auto* depth = Place<skin::TkComboBox>(&form, 432, 8, 52, 21);
  depth->SetTabStop(false);
  depth->SetStyle(TComboBoxStyle::csDropDownList);
  for (const char* item : {"-", "2", "3", "4", "8", "16", "32", "64", "128"}) depth->Items()->Add(item);
  depth->SetItemIndex(5);
  form.Show();
  for (int i = 0; i < 3; ++i) {
    Application->ProcessMessages();
    PumpMessagesUntilIdle();
  }
  const uint32_t* px = nullptr;
  int w = 0, h = 0;
  if (!GetWindowSurface(form.Handle(), &px, &w, &h) || w < StripWidth || h < StripHeight)
    throw std::runtime_error("the controls' image cannot be read");
  for (int y = 0; y < StripHeight; ++y) {
    auto* row = static_cast<uint8_t*>(Strip.ScanLine(y));
    for (int x = 0; x < StripWidth; ++x) {
      const uint32_t p = px[size_t(y) * size_t(w) + size_t(x)];
      row[3 * x] = uint8_t(p);
      row[3 * x + 1] = uint8_t(p >> 8);
      row[3 * x + 2] = uint8_t(p >> 16);
    }
  }
  form.Hide();
}

std::string DrawStrip(const skin::TkSkinManager& Skin) {
  TBitmap bmp(StripWidth, StripHeight, pf24bit);
  PaintSkinnedRow(bmp, Skin.GlobalSectionColor());
  TCanvas& c = *bmp.Canvas();
  c.Pen()->SetColor(TColor(0xA0A0A0));
  c.Brush()->SetStyle(bsClear);
  c.Rectangle(0, 0, StripWidth, StripHeight);
  c.Font()->SetName("Tahoma");
  c.Font()->SetHeight(-11);
  // what each control does
  c.Pen()->SetColor(TColor(0x404040));
  c.Font()->SetColor(TColor(0x404040));
  DrawArrow(c, 322, 300, 19);
  const std::string colourText = "квадрат - цвет графика", clickText = "(щелчок по квадрату - выбор цвета)";
  c.TextOut(294 - c.TextWidth(colourText), 4, colourText);
  c.TextOut(294 - c.TextWidth(clickText), 20, clickText);
  DrawArrow(c, 490, 508, 19);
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
  // the skin the program carries (its skin manager's stored skin is the same file)
  const std::string skinPath = std::string(argv[1]) + "/skins/orvalin.ksz";
  std::ifstream skinFile(skinPath, std::ios::binary);
  const std::string skinBytes((std::istreambuf_iterator<char>(skinFile)), std::istreambuf_iterator<char>());
  UseHeadlessDisplay(1024, 256);
  InitApplication();
  std::string png;
  {
    skin::TkSkinManager skin;
    std::string error;
    skin.OnShowError = [&](const std::string& Text) { error = Text; };
    skin.OnShowWarning = [](const std::string&) {};
    skin.InternalSkins.Add("orvalin", skinBytes);
    skin.SetSkinDirectory("/nonexistent-skin-dir");
    skin.SetSkinName("orvalin");
    if (skinBytes.empty() || !error.empty() || !skin.Active()) {
      std::cerr << "stripgen: cannot load the skin " << skinPath << (error.empty() ? "" : ": ") << error << "\n";
      DoneApplication();
      return 1;
    }
    try {
      png = DrawStrip(skin);
    } catch (const std::exception& e) {
      std::cerr << "stripgen: " << e.what() << "\n";
      DoneApplication();
      return 1;
    }
  }
  DoneApplication();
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
