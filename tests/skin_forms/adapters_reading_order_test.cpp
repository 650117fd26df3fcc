// The window adapters over class-library controls of a right-to-left form: the controls' windows
// carry the reading-order styles of their BiDiMode, and the adapters place what they draw by
// them. A part is found as the columns that change when only that part changes.
#include <algorithm>
#include <functional>
#include <memory>

#include "classlib/extctrls.h"
#include "classlib/forms.h"
#include "classlib/stdctrls.h"
#include "classlib/sysutils.h"
#include "platform/controls/controls.h"
#include "platform/user/display_backend.h"
#include "skin/core/common_data.h"
#include "skin/core/suite_helpers.h"
#include "skin/forms/button_wnd.h"
#include "skin/forms/combo_wnd.h"
#include "skin/forms/edit_wnd.h"
#include "skin/forms/group_box_wnd.h"
#include "skin/forms/speed_button_handler.h"
#include "tests/skin_forms/forms_fixture.h"

using namespace skin;

namespace {

// Keeps an entry in Data for each adapter made through Attach, so that TearDown can take down
// whatever a failed assertion left attached. The locale flag and the skin services are globals, so
// both are put back for the next test.
class AdapterReadingOrder : public formstest::FormsTest {
protected:
  void SetUp() override {
    SkinServices() = TkSkinServices();
    FormsTest::SetUp();
    WasMiddleEast = SysLocale.MiddleEast;
    ASSERT_EQ(skintest::LoadStoredSkin(*M,
                                       formstest::TestSkinOptions() +
                                           "[GROUPBOX]\nCOLOR=65280\nFONTCOLOR=0\n[COMBOBOX]\nCOLOR=16777215\n"
                                           "[COMBOBTN]\nCOLOR=255\n[CHECKBOX]\nCOLOR=12632256\nFONTCOLOR=0\n"
                                           "[SPEEDBUTTON]\nCOLOR=8421376\nFONTCOLOR=0\n",
                                       {{"M.BMP", skintest::MakeBmp(40, 10, 0x224466)}}),
              "");
  }
  void TearDown() override {
    // Detaching frees the adapter and nulls the pointer. It must come before Data.clear(), because
    // each adapter works on the TkCommonData that its entry owns.
    for (auto& d : Data) DetachAdapter(d->Wnd, true, false, d->Adapter);
    Data.clear();
    SysLocale.MiddleEast = WasMiddleEast;
    FormsTest::TearDown();
    SkinServices() = TkSkinServices();
  }
  // Skin is owned here, while Adapter is a plain pointer freed only through DetachAdapter, so
  // dropping an entry without detaching first would leave a live adapter on freed data.
  struct TAttached {
    HWND Wnd = nullptr;
    std::unique_ptr<TkCommonData> Skin;
    TkcMainWnd* Adapter = nullptr;
  };
  template <class T>
  T* Attach(TWinControl* C, const char* Section) {
    auto d = std::make_unique<TAttached>();
    d->Wnd = C->Handle();
    d->Skin = std::make_unique<TkCommonData>(C);
    d->Skin->HostControl = C;
    d->Skin->HostObject = C;
    d->Skin->OwnManager = M;
    auto* a = NewAdapter<T>(C->Handle(), d->Skin.get(), M, Section, true);
    d->Adapter = a;
    // Moving the unique_ptr leaves the TkCommonData at the same address, so the pointer handed to
    // the adapter stays valid. The new entry is always the last one, which the test relies on to
    // reach the edit's data.
    Data.push_back(std::move(d));
    return a;
  }
  // The columns of C's window image that differ between Before and After.
  std::pair<int, int> Changed(TForm* F, TControl* C, const std::function<void()>& Before,
                              const std::function<void()>& After) {
    // Redraws the form with all its children and copies out the control's rectangle row by row. If
    // there is no surface the copy is empty, which ends up as "nothing changed".
    const auto image = [&] {
      RedrawWindow(F->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      Pump();
      std::vector<uint32_t> v;
      const uint32_t* px = nullptr;
      int w = 0, h = 0;
      if (!GetWindowSurface(F->Handle(), &px, &w, &h)) return v;
      RECT r{}, f{};
      // A speed button is not a TWinControl and has no window to ask, so its screen rectangle is
      // worked out from its parent's client origin.
      if (auto* w = dynamic_cast<TWinControl*>(C)) {
        GetWindowRect(w->Handle(), &r);
      } else {
        const TPoint at = C->Parent()->ClientToScreen(TPoint(C->Left(), C->Top()));
        r = RECT{at.X, at.Y, at.X + C->Width(), at.Y + C->Height()};
      }
      GetWindowRect(F->Handle(), &f);
      // The surface covers the whole form window, so screen positions are made relative to the
      // form's window rectangle, not its client area. Nothing is clipped: the control must lie
      // entirely inside the form.
      for (int y = 0; y < C->Height(); ++y)
        for (int x = 0; x < C->Width(); ++x)
          v.push_back(px[size_t(r.top - f.top + y) * size_t(w) + size_t(r.left - f.left + x)]);
      return v;
    };
    Before();
    const auto a = image();
    After();
    const auto b = image();
    // Starts as an inverted range, so two equal images return {Width, -1}. Callers check first <=
    // second before using the range, which turns "nothing was drawn" into a failure.
    int lo = C->Width(), hi = -1;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
      if (a[i] != b[i]) {
        // Pixels are stored row by row, so the remainder is the column: in a control 200 wide,
        // index 405 is row 2, column 5. Both ends of the range are inclusive.
        lo = std::min(lo, int(i % size_t(C->Width())));
        hi = std::max(hi, int(i % size_t(C->Width())));
      }
    return {lo, hi};
  }
  bool WasMiddleEast = false;
  std::vector<std::unique_ptr<TAttached>> Data;
};

TEST_F(AdapterReadingOrder, GroupBoxCaptionComboButtonAndDisabledEditTextChangeSides) {
  // The first row shows that a right-to-left mode does nothing without the locale flag. The last
  // separates reading order from alignment: text moves to the right, but the check box keeps its
  // box at the left.
  struct Case {
    bool MiddleEast;
    TBiDiMode Mode;
    bool Right;     // the caption, the combo's text and the disabled edit's text at the right
    bool Mirrored;  // the check box's box at the right, its caption right-aligned beside it
  } cases[] = {
      {false, TBiDiMode::bdRightToLeft, false, false},
      {true, TBiDiMode::bdLeftToRight, false, false},
      {true, TBiDiMode::bdRightToLeft, true, true},
      {true, TBiDiMode::bdRightToLeftReadingOnly, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "middle east " << c.MiddleEast << ", mode " << int(c.Mode));
    // Set before the form and its controls exist, so that the styles their windows are created
    // with already follow this row.
    SysLocale.MiddleEast = c.MiddleEast;
    TForm* form = NewForm(420, 240);
    // Only the form is given the mode; the controls take it from their parent, as the combo's
    // window style confirms below.
    form->SetBiDiMode(c.Mode);
    auto* box = new TGroupBox(form);
    box->SetParent(form);
    box->SetBounds(10, 10, 200, 80);
    auto* combo = new TComboBox(form);
    combo->SetParent(form);
    combo->SetStyle(TComboBoxStyle::csDropDownList);
    combo->SetBounds(10, 110, 180, 24);
    combo->Items()->Add("Тарво");
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetBounds(10, 150, 180, 22);
    edit->SetEnabled(false);
    auto* check = new TCheckBox(form);
    check->SetParent(form);
    check->SetBounds(220, 10, 180, 24);
    auto* speed = new TSpeedButton(form);
    speed->SetParent(form);
    speed->SetBounds(220, 50, 180, 40);
    // Only the glyph's size matters here: the checks compare its rectangle with the caption's and
    // never look for its colour.
    TBitmap glyph(16, 16, TPixelFormat::pf24bit);
    glyph.Canvas()->Brush()->SetColor(TColor(0x0000FF));
    glyph.Canvas()->FillRect(TRect(0, 0, 16, 16));
    speed->Glyph()->Assign(&glyph);
    form->Show();
    Pump();
    EXPECT_EQ((GetWindowLongA(combo->Handle(), GWL_EXSTYLE) & WS_EX_RTLREADING) != 0, c.Right);
    Attach<TkcGroupBoxWnd>(box, "");
    auto* ca = Attach<TkcComboBoxWnd>(combo, "COMBOBOX");
    Attach<TkcEditWnd>(edit, "EDIT");
    // Has to directly follow the edit's Attach, since another Attach in between would make
    // Data.back() a different control's data.
    TkCommonData* editSkin = Data.back()->Skin.get();
    Attach<TkcCheckBoxWnd>(check, "CHECKBOX");
    TkCommonData speedSkin(speed);
    speedSkin.HostControl = speed;
    speedSkin.HostObject = speed;
    speedSkin.OwnManager = M;
    auto handler = std::make_unique<TkcSpeedButtonHandler>(speed, &speedSkin, M, "SPEEDBUTTON", true);

    // digits of one width: the band keeps its height and the caption its place, only the text changes
    const auto caption = Changed(form, box, [&] { box->SetCaption("1111"); }, [&] { box->SetCaption("2222"); });
    ASSERT_LE(caption.first, caption.second);
    // The middle of the changed columns decides the side: in the 200 pixel box, a caption in
    // columns 10..40 has its middle at 25, below 100, and counts as left.
    EXPECT_EQ((caption.first + caption.second) / 2 > box->Width() / 2, c.Right)
        << caption.first << ".." << caption.second;

    TRect b;
    ca->GetButtonRect(b);
    EXPECT_EQ(b.Left == 2, c.Right) << "the button at the left";
    const auto item = Changed(form, combo, [&] { combo->SetItemIndex(-1); }, [&] { combo->SetItemIndex(0); });
    ASSERT_LE(item.first, item.second);
    // item.second is the last changed column, while b.Right is one past the button, hence the
    // strict comparison on one side and >= on the other.
    EXPECT_TRUE(item.second < b.Left || item.first >= b.Right) << "the text keeps off the button";
    EXPECT_EQ((item.first + item.second) / 2 > combo->Width() / 2, c.Right) << item.first << ".." << item.second;

    const auto text = Changed(
        form, edit,
        [&] {
          edit->SetText("");
          // Marks the cached picture as stale so that the redraw includes the new text; a reused
          // picture would give two equal images and an empty range.
          editSkin->BackgroundDirty = true;
        },
        [&] {
          edit->SetText("Текст");
          editSkin->BackgroundDirty = true;
        });
    ASSERT_LE(text.first, text.second) << "a disabled edit shows its text";
    EXPECT_EQ((text.first + text.second) / 2 > edit->Width() / 2, c.Right) << text.first << ".." << text.second;

    // A check box laid out right to left has its box at the right (the skin has no box masks
    // here, so the box is laid out 16 pixels wide), its caption right-aligned 6 pixels before it.
    EXPECT_EQ((GetWindowLongA(check->Handle(), GWL_STYLE) & BS_LEFTTEXT) != 0, c.Mirrored);
    const auto checkText = Changed(
        form, check, [&] { check->SetCaption("1111"); }, [&] { check->SetCaption("2222"); });
    ASSERT_LE(checkText.first, checkText.second);
    if (c.Mirrored) {
      // With a width of 180 the caption's limit is 180 - 16 - 6 = 158, so its last changed column
      // must be 155, 156 or 157. The slack allows for the blank edge of the last digit.
      EXPECT_LT(checkText.second, check->Width() - 16 - 6);
      EXPECT_GE(checkText.second, check->Width() - 16 - 6 - 3) << "right-aligned at the box";
    } else {
      EXPECT_GE(checkText.first, 16) << "right of the box";
      EXPECT_LT(checkText.second, check->Width() / 2);
    }

    // The speed button's caption stays centred under any reading order (only its reading is
    // right to left), and its glyph stays at the left of it.
    const auto speedText = Changed(
        form, speed, [&] { speed->SetCaption("1111"); }, [&] { speed->SetCaption("2222"); });
    ASSERT_LE(speedText.first, speedText.second);
    const TRect bounds = handler->CaptionBounds(), glyphRect = handler->GlyphRect();
    EXPECT_LE(glyphRect.Right, bounds.Left);
    EXPECT_GE(speedText.first, bounds.Left);
    EXPECT_LE(speedText.second, bounds.Right);
    // The tolerance covers the digits' side bearings and the rounding of both halved sums.
    EXPECT_NEAR((speedText.first + speedText.second) / 2, (bounds.Left + bounds.Right) / 2, 3);
    // True for the third row only, so the picture is taken once, with everything mirrored.
    if (c.Right && c.Mode == TBiDiMode::bdRightToLeft) formstest::ShotWindow(form->Handle(), "adapters_right_to_left");

    // The order matters: the handler refers to the speed button and the adapters to their windows,
    // so all of them go before the form deletes its controls.
    handler.reset();
    for (auto& d : Data) DetachAdapter(d->Wnd, true, false, d->Adapter);
    Data.clear();
    delete form;
    // The fixture's list still holds the deleted form, so the pointer is removed before anything
    // can use it again.
    Forms.erase(std::remove(Forms.begin(), Forms.end(), form), Forms.end());
    Pump();
  }
}

}  // namespace
