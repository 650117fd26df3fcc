/*
 * Checks how report object classes are registered, which property editors are there from the
 * start, and how the editors turn values into text and back. A small component with one field for
 * each kind of value gets its class information first, because the editors reach a field through
 * the property found there by name. The object collection is built locally, while the editor and
 * export filter registries are reached through functions that hand out a shared one.
 */
#include "report/registries.h"

#include <gtest/gtest.h>

#include <mutex>

#include "classlib/menus.h"
#include "report/component.h"

namespace {

class TRegTestView : public TComponent {
public:
  using TComponent::TComponent;
  int32_t Result = 0;
  int32_t Color = 0;
  int32_t Cursor = 0;
  int32_t Charset = 0;
  int32_t Keys = 0;
  double When = 0;
};

// Any test may be the first to run, so each one that needs the class calls this; the once flag
// lets the definition happen a single time.
void RegisterTestClasses() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    DefineClass<TRegTestView, TComponent>("TRegTestView")
        .Field("Result", &TRegTestView::Result)
        .Field("Color", &TRegTestView::Color)
        .Field("Cursor", &TRegTestView::Cursor)
        .Field("Charset", &TRegTestView::Charset)
        .Field("Keys", &TRegTestView::Keys)
        .Field("When", &TRegTestView::When);
  });
}

TEST(ObjectRegistryTest, OneEntryPerClassAndFlagsAndRemoval) {
  RegisterTestClasses();
  TrptObjectCollection R;
  TClass C = ClassInfoOf<TRegTestView>();
  R.AddObjectClass(C, nullptr, "", "", 0, 2, 0);
  R.AddObjectClass(C, nullptr, "", "", 0, 5, 0);  // same class and flags: kept once
  ASSERT_EQ(R.Count(), 1);
  // The repeated call changes nothing: the image index stays 2 and does not become 5.
  EXPECT_EQ(R.Items(0)->ImageIndex, 2);
  EXPECT_EQ(R.Items(0)->Category, ocReportObject);  // worked out for a plain object
  // Flags 1 instead of 0 make this a second entry for the same class, and a category that is given
  // is kept as it is.
  R.AddObjectClass(C, std::make_unique<TBitmap>(4, 4), "", "", 1, 21, ocDotMatrixObject);
  ASSERT_EQ(R.Count(), 2);
  EXPECT_EQ(R.Items(1)->Category, ocDotMatrixObject);
  EXPECT_EQ(GetClass("TRegTestView"), C);
  R.AddObjectClass(nullptr, nullptr, "", "", 0, 0, 0);
  R.AddObjectClass(nullptr, nullptr, "", "", 0, 0, 0);  // entries without a class are not merged
  EXPECT_EQ(R.Count(), 4);
  // Removal goes by class and ignores the flags: both entries of C leave, 4 - 2 = 2, and the two
  // without a class stay.
  R.RemoveObjectClass(C);
  EXPECT_EQ(R.Count(), 2);
}

TEST(PropertyEditorRegistryTest, ElevenStandardEditorsAndNoExportFilters) {
  TrptPropertyEditorCollection* R = PropertyEditorRegistry();
  // A lower bound, since further editors may be registered; the first eleven must still keep the
  // order below.
  ASSERT_GE(R->Count(), 11);
  const char* Editors[] = {"TrptNameProperty",        "TrptColorProperty",       "TrptFontProperty",
                           "TrptFontNameProperty",    "TrptFontCharsetProperty", "TrptModalResultProperty",
                           "TrptShortCutProperty",    "TrptCursorProperty",      "TrptDateTimeProperty",
                           "TrptDateProperty",        "TrptTimeProperty"};
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(R->Items(i)->EditorClass, Editors[i]);
    EXPECT_NE(R->Items(i)->Create(nullptr), nullptr);
  }
  EXPECT_EQ(R->Items(3)->PropertyName, "Name");
  EXPECT_EQ(R->Items(3)->ComponentClass, ClassInfoOf<TFont>());
  EXPECT_EQ(ExportFilterRegistry()->Count(), 0);
}

// The editor goes on reading and writing V after this returns, so V must outlive it. The class has
// to be registered before the property is looked up.
template <class E>
std::unique_ptr<E> EditorOn(TRegTestView& V, const char* Prop) {
  auto Ed = std::make_unique<E>(nullptr);
  Ed->AddObject(&V, ClassInfoOf<TRegTestView>()->FindProperty(Prop));
  return Ed;
}

TEST(PropertyEditorTest, TextsValuesAndLists) {
  RegisterTestClasses();
  TRegTestView V(nullptr), W(nullptr);
  auto Modal = EditorOn<TrptModalResultProperty>(V, "Result");
  Modal->AddObject(&W, ClassInfoOf<TRegTestView>()->FindProperty("Result"));
  // Names cover 0 to 10; the values just outside, -1 and 11, are shown as plain numbers.
  struct Case {
    int32_t Value;
    const char* Text;
  } Cases[] = {{0, "mrNone"}, {1, "mrOk"}, {10, "mrYesToAll"}, {-1, "-1"}, {11, "11"}};
  for (const Case& C : Cases) {
    V.Result = C.Value;
    EXPECT_EQ(Modal->ValueText(), C.Text);
  }
  // Names match in any letter case, empty text means 0, and a number is taken even if it has no
  // name. Other text throws.
  Modal->SetValueText("MRCANCEL");
  EXPECT_EQ(V.Result, 2);
  EXPECT_EQ(W.Result, 2);  // written to every edited object
  Modal->SetValueText("");
  EXPECT_EQ(V.Result, 0);
  Modal->SetValueText("42");
  EXPECT_EQ(V.Result, 42);
  EXPECT_THROW(Modal->SetValueText("abc"), EConvertError);
  V.Result = 10;
  EXPECT_TRUE(Modal->EditValue());  // after the last comes the first
  EXPECT_EQ(V.Result, 0);
  EXPECT_TRUE(Modal->EditValue());
  EXPECT_EQ(V.Result, 1);

  auto Colour = EditorOn<TrptColorProperty>(V, "Color");
  V.Color = clRed;
  EXPECT_EQ(Colour->ValueText(), "clRed");
  Colour->SetValueText("clBtnFace");
  EXPECT_EQ(V.Color, clBtnFace);
  Colour->SetValueText("123");
  EXPECT_EQ(V.Color, 123);
  Colour->FillValueList();
  // IndexOf answers -1 for a missing name, so this asks that the name is listed, and not in first
  // place.
  EXPECT_GT(Colour->Values.IndexOf("clWindow"), 0);

  auto Cursor = EditorOn<TrptCursorProperty>(V, "Cursor");
  Cursor->SetValueText("crHourGlass");
  EXPECT_EQ(V.Cursor, crHourGlass);
  EXPECT_EQ(Cursor->ValueText(), "crHourGlass");

  auto Charset = EditorOn<TrptFontCharsetProperty>(V, "Charset");
  Charset->SetValueText("RUSSIAN_CHARSET");
  EXPECT_EQ(V.Charset, 204);
  V.Charset = 99;
  EXPECT_EQ(Charset->ValueText(), "99");

  auto Keys = EditorOn<TrptShortCutProperty>(V, "Keys");
  EXPECT_EQ(Keys->ValueText(), "(None)");
  Keys->SetValueText("Ctrl+P");
  EXPECT_EQ(V.Keys, ShortCut('P', false, true, false));
  // The text for no shortcut is accepted in lower case too, and is stored as 0.
  Keys->SetValueText("(none)");
  EXPECT_EQ(V.Keys, 0);
  Keys->FillValueList();
  EXPECT_EQ(Keys->Values.Count(), 109);
  EXPECT_EQ(Keys->Values.Strings(1), "Ctrl+A");
  EXPECT_EQ(Keys->Values.Strings(108), "Shift+Alt+BkSp");

  auto When = EditorOn<TrptDateProperty>(V, "When");
  EXPECT_EQ(When->ValueText(), "");
  // The text is made with DateToStr, so the test holds under any date format in force. Zero counts
  // as no date and is shown as empty text.
  When->SetValueText(DateToStr(EncodeDate(2024, 2, 29)));
  EXPECT_EQ(V.When, EncodeDate(2024, 2, 29));
  When->SetValueText("");
  EXPECT_EQ(V.When, 0);

  TrptPropertyEditor Base(nullptr);
  EXPECT_EQ(Base.ValueText(), "(Unknown)");
  EXPECT_FALSE(Base.EditValue());
}

}  // namespace
