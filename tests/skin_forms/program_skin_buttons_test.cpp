// The glyph-button adapter and the speed-button handler with the program's own skin: every pixel
// of a caption-less button is what tools/skinshot paints for the same section, state and size
// over the same parent colour.
#include <functional>

#include "classlib/buttons.h"
#include "classlib/extctrls.h"
#include "classlib/forms.h"
#include "classlib/stdctrls.h"
#include "platform/user/display_backend.h"
#include "skin/core/skin_png.h"
#include "skin/forms/bit_btn_wnd.h"
#include "skin/forms/speed_button_handler.h"
#include "tests/skin_forms/forms_fixture.h"

using namespace skin;

namespace {

constexpr TColor ProgramSkinBack = TColor(0xF6F4F3);  // #F3F4F6

class ProgramSkinButtons : public formstest::FormsTest {
protected:
  void SetUp() override {
    FormsTest::SetUp();
    ASSERT_EQ(formstest::UseProgramSkin(M), "");
    Form = NewForm(320, 200);
    Form->SetColor(ProgramSkinBack);
  }
  // The form's pixels over a control's rectangle against skinshot's picture of Section.
  void ExpectLikeSkinshot(TControl* C, const char* Section, int State) {
    const TkBitmap32 shot = formstest::Skinshot(Section, State, C->Width(), C->Height(), "#F3F4F6");
    ASSERT_EQ(shot.Width(), C->Width()) << Section;
    const uint32_t* px = nullptr;
    int w = 0, h = 0;
    ASSERT_TRUE(GetWindowSurface(Form->Handle(), &px, &w, &h));
    RECT f{};
    GetWindowRect(Form->Handle(), &f);
    POINT o{C->Left(), C->Top()};
    ClientToScreen(Form->Handle(), &o);
    int differ = 0;
    for (int y = 0; y < C->Height(); ++y)
      for (int x = 0; x < C->Width(); ++x) {
        const uint32_t got = px[size_t(o.y - f.top + y) * size_t(w) + size_t(o.x - f.left + x)] & 0xFFFFFF;
        differ += got != (shot.At(x, y) & 0xFFFFFF);
      }
    EXPECT_EQ(differ, 0) << Section << " state " << State;
  }
  TForm* Form = nullptr;
};

TEST_F(ProgramSkinButtons, CaptionlessButtonsMatchSkinshot) {
  auto* bit = new TBitBtn(Form);
  bit->SetParent(Form);
  bit->SetBounds(20, 20, 120, 30);
  bit->SetCaption("");
  auto* speed = new TSpeedButton(Form);
  speed->SetParent(Form);
  speed->SetBounds(20, 80, 90, 28);
  auto* edit = new TEdit(Form);
  edit->SetParent(Form);
  edit->SetBounds(180, 20, 100, 22);
  Form->Show();
  Pump();
  TkCommonData bitData(bit), speedData(speed);
  for (TkCommonData* d : {&bitData, &speedData}) {
    d->HostControl = d == &bitData ? static_cast<TControl*>(bit) : speed;
    d->HostObject = d->HostControl;
    d->OwnManager = M;
  }
  auto* a = NewAdapter<TkcBitBtnWnd>(bit->Handle(), &bitData, M, "", true);
  TkcSpeedButtonHandler h(speed, &speedData, M, "SPEEDBUTTON", true);
  edit->SetFocus();  // the bit button unfocused: state 0
  RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump();
  ASSERT_EQ(a->ButtonState(), 0);
  ExpectLikeSkinshot(bit, "BUTTON", 0);
  ExpectLikeSkinshot(speed, "SPEEDBUTTON", 0);
  speed->Perform(0xB013, 0, 0);  // the mouse comes in: hot
  Pump();
  ExpectLikeSkinshot(speed, "SPEEDBUTTON", 1);
  formstest::ShotWindow(Form->Handle(), "program_skin_buttons");
  delete a;
}

}  // namespace
