#pragma once
// Shared set-up for the skinned-control tests: a headless screen, the application, a skin
// manager with the program's own skin, forms to put controls on, and the reference faces the
// skin tool paints for a section.
#include <string>

#include "skin/core/skin_manager.h"
#include "tests/classlib_visual/visual_fixture.h"

namespace ctltest {

// The program's packed skin from the source tree.
std::string ProgramSkinPath();

class SkinControlTest : public VisualTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // Loads the program's skin into the manager (the first manager made is the default one).
  void ApplySkin();
  // Takes the skin away (sub-command 2 to every form) and back (sub-commands 1 and 3).
  void RemoveSkin();

  // A form owned by the application, so that the skin manager's broadcasts reach it.
  TForm* NewForm(int W = 400, int H = 300);

  // A control of class T on Parent at the given bounds.
  template <class T>
  T* Add(TWinControl* Parent, int X, int Y, int W, int H) {
    auto* c = new T(Parent);
    c->SetParent(Parent);
    c->SetBounds(X, Y, W, H);
    return c;
  }

public:
  // One pixel of a window control's own image (window coordinates), 0x00RRGGBB.
  static uint32_t ControlPixel(TWinControl* C, int X, int Y);
  // Every pixel of any control's rectangle (window-less too) in its form's window image, row by
  // row and as stored.
  static std::vector<uint32_t> AreaImage(TControl* C);
  // How many pixels of any control (window-less too) show exactly Rgb (0x00RRGGBB).
  static int CountPixels(TControl* C, uint32_t Rgb);
  // A colour as a screen pixel value (0x00RRGGBB).
  static uint32_t Rgb(TColor C);
  // Every pixel of a window control's image, row by row.
  static std::vector<uint32_t> ControlImage(TWinControl* C);
  // The face the skin tool paints for Section in State at W x H over a plain Back colour,
  // as 0x00RRGGBB pixels row by row.
protected:
  std::vector<uint32_t> ReferenceFace(const std::string& Section, int State, int W, int H, TColor Back) const;
  // How many pixels of the W x H rectangle at the control's window origin differ from Ref.
  static int DifferingPixels(TWinControl* C, const std::vector<uint32_t>& Ref, int W, int H, int Skip = 0);

  skin::TkSkinManager* Manager = nullptr;
};

}  // namespace ctltest
