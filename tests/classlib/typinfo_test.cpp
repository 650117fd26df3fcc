// Published-property reflection: registration, get/set through Variant, defaults, stored rules,
// events, methods and the class registry.
#include <gtest/gtest.h>

#include "classlib/typinfo.h"

namespace {

// Ordinals run 0, 1, 2. The tests lean on this: 2 reads back as alBottom, and 3, one past the end,
// is refused.
enum class TDemoAlign { alNone, alTop, alBottom };
enum class TDemoStyle { fsBold, fsItalic, fsUnderline };
using TDemoStyles = TSet<TDemoStyle>;

class TDemoFont : public TPersistent {
public:
  int Size = 8;
};

class TDemo : public TComponent {
public:
  using TComponent::TComponent;
  int Width() const { return FWidth; }
  void SetWidth(int V) { FWidth = V; ++WidthWrites; }
  TDemoAlign Align() const { return FAlign; }
  void SetAlign(TDemoAlign A) { FAlign = A; }
  // Returns a pointer into this object, so the caller must not delete it and it lives no longer
  // than the TDemo. The const_cast lets a const getter hand out a font that can be edited.
  TDemoFont* Font() const { return const_cast<TDemoFont*>(&FFont); }
  // Copies the size into the object's own FFont and never keeps F, so the caller's font may die
  // first. Null puts the size back to 8, the initial value.
  void SetFont(TDemoFont* F) { FFont.Size = F ? F->Size : 8; }
  std::string Caption;
  double Ratio = 0;
  bool Visible = true;
  TDemoStyles Style;
  bool ParentFont = true;
  uint32_t Color = 0x8000000F;  // a system colour: the high bit is set
  std::function<void(TObject*)> OnClick;
  int WidthWrites = 0;

private:
  int FWidth = 64;
  TDemoAlign FAlign = TDemoAlign::alNone;
  TDemoFont FFont;
};

// Adds no members, so whatever reflection finds on it is inherited from TDemo.
class TDemoChild : public TDemo {
public:
  using TDemo::TDemo;
};

const TClassRegistration Registration([] {
  // Names stand in the order of the enumerators, since the position in the list is what ties a
  // name to its ordinal: "alBottom" is third, hence 2.
  RegisterEnum<TDemoAlign>("TDemoAlign", {"alNone", "alTop", "alBottom"});
  RegisterEnum<TDemoStyle>("TDemoStyle", {"fsBold", "fsItalic", "fsUnderline"});
  DefineClass<TDemoFont, TPersistent>("TDemoFont").Field("Size", &TDemoFont::Size).Default(8);
  // Each Default repeats the field's initial value, so a fresh TDemo has nothing to store.
  // Changing an initializer without its Default breaks the StoredRule test. The order of these
  // calls is also the order in which GetPropList returns the properties.
  DefineClass<TDemo, TComponent>("TDemo")
      .Property("Width", &TDemo::Width, &TDemo::SetWidth).Default(64)
      .Property("Align", &TDemo::Align, &TDemo::SetAlign).Default(TDemoAlign::alNone)
      .Field("Caption", &TDemo::Caption)
      .Field("Ratio", &TDemo::Ratio)
      .Field("Visible", &TDemo::Visible).Default(true)
      .Field("Style", &TDemo::Style).Default(TDemoStyles{})
      .ObjectProperty("Font", &TDemo::Font, &TDemo::SetFont)
      .Field("ParentFont", &TDemo::ParentFont).Default(true)
      .Field("Color", &TDemo::Color).Default(0x8000000Fu)
      .Event("OnClick", &TDemo::OnClick)
      .Method("Grow", 1, [](TDemo* D, const std::vector<Variant>& A) {
        // A[0] is read with no check here. The declared count of 1 is what protects it: CallMethod
        // raises EPropertyError when the argument list is empty.
        D->SetWidth(D->Width() + A[0].AsInteger());
        return Variant(D->Width());
      });
  // Font is only written when the font is not the parent's.
  DefineClass<TDemoChild, TDemo>("TDemoChild");
});

TEST(TypInfo, RegistryFindsClassesCaseInsensitivelyAndCreatesThem) {
  // The name is given in lower case on purpose, while the ClassName check below expects the
  // registered spelling.
  TClass C = FindClass("tdemochild");
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->ClassName, "TDemoChild");
  EXPECT_TRUE(C->InheritsFrom(FindClass("TComponent")));
  EXPECT_FALSE(FindClass("TDemo")->InheritsFrom(C));
  // GetClass reports an unknown name with nullptr, whereas FindClass raises EClassNotFound with
  // the name in its message.
  EXPECT_EQ(GetClass("TMissing"), nullptr);
  try {
    FindClass("TMissing");
    FAIL();
  } catch (const EClassNotFound& E) {
    EXPECT_EQ(E.Message(), "Class TMissing not found");
  }
  TComponent Owner(nullptr);
  // The class is created by name with Owner passed on to it, so the new object shows up in Owner's
  // component count.
  TObject* O = CreateObjectByName("TDemoChild", &Owner);
  EXPECT_EQ(Owner.ComponentCount(), 1);
  EXPECT_EQ(O->ClassName(), "TDemoChild");
  EXPECT_TRUE(O->InheritsFrom(FindClass("TDemo")));
  EXPECT_EQ(O->ClassType(), C);
}

TEST(TypInfo, ClassTypeOfAnUnregisteredClassIsItsNearestRegisteredAncestor) {
  // Never registered, so ClassType falls back to TDemo, yet ClassName still gives "TLocal": the
  // two answers do not come from the same registry entry.
  class TLocal : public TDemo { public: using TDemo::TDemo; };
  TLocal L(nullptr);
  EXPECT_EQ(L.ClassType(), FindClass("TDemo"));
  EXPECT_EQ(L.ClassName(), "TLocal");
}

TEST(TypInfo, PropertiesInDeclarationOrderInheritedFirst) {
  TDemoChild D(nullptr);
  std::vector<std::string> Names;
  // Name and Tag come from TComponent and therefore lead. TDemo's own properties follow, and
  // TDemoChild adds none.
  for (PPropInfo P : GetPropList(&D)) Names.push_back(P->Name);
  EXPECT_EQ(Names, (std::vector<std::string>{"Name", "Tag", "Width", "Align", "Caption", "Ratio", "Visible",
                                             "Style", "Font", "ParentFont", "Color", "OnClick"}));
  EXPECT_EQ(GetPropInfo(&D, "align")->Kind, TTypeKind::tkEnumeration);
  EXPECT_EQ(GetPropInfo(&D, "Style")->TypeName, "set of TDemoStyle");
  EXPECT_EQ(GetPropInfo(&D, "Font")->TypeName, "TDemoFont");
}

TEST(TypInfo, GetAndSetThroughVariant) {
  TDemo D(nullptr);
  // In is the value written and Out the value expected back. They differ where the property
  // normalises its input: "ALTOP" returns as "alTop", 2 as "alBottom", and a set loses the space
  // after its comma.
  struct Case { const char* Prop; Variant In; Variant Out; };
  const Case Cases[] = {
      {"Width", Variant(120), Variant(120)},
      {"Width", Variant("77"), Variant(77)},
      {"Align", Variant("ALTOP"), Variant("alTop")},
      {"Align", Variant(2), Variant("alBottom")},
      {"Caption", Variant("Пуск"), Variant("Пуск")},
      {"Ratio", Variant(2.5), Variant(2.5)},
      {"Visible", Variant(false), Variant(false)},
      {"Style", Variant("[fsBold, fsUnderline]"), Variant("[fsBold,fsUnderline]")},
      {"Name", Variant("Demo1"), Variant("Demo1")},
      {"Color", Variant(int64_t(0x80000005)), Variant(int64_t(0x80000005))},
  };
  for (const Case& C : Cases) {
    SetPropValue(&D, C.Prop, C.In);
    // Both sides are compared as text, so a row checks the value but not the Variant's type.
    EXPECT_EQ(GetPropValue(&D, C.Prop).AsString(), C.Out.AsString()) << C.Prop;
  }
  // D is shared by all rows, so Align still holds 2 from its last row. Passing false asks for the
  // ordinal instead of the name.
  EXPECT_EQ(GetPropValue(&D, "Align", false).AsInteger(), 2);
  EXPECT_EQ(D.Style, (TDemoStyles{TDemoStyle::fsBold, TDemoStyle::fsUnderline}));
}

TEST(TypInfo, TypedShortcutsAndKindFilter) {
  TDemo D(nullptr);
  SetOrdProp(&D, "Width", 90);
  SetEnumProp(&D, "Align", "alBottom");
  // A bool property is handled as an enumeration whose names are "False" and "True".
  SetEnumProp(&D, "Visible", "False");
  // Brackets are optional on input. On output they appear only when the last argument of
  // GetSetProp is true.
  SetSetProp(&D, "Style", "fsItalic");
  SetFloatProp(&D, "Ratio", 0.75);
  SetStrProp(&D, "Caption", "Старт");
  EXPECT_EQ(GetOrdProp(&D, "Width"), 90);
  EXPECT_EQ(GetEnumProp(&D, "Align"), "alBottom");
  EXPECT_EQ(GetOrdProp(&D, "Align"), 2);
  EXPECT_EQ(GetEnumProp(&D, "Visible"), "False");
  EXPECT_EQ(GetSetProp(&D, "Style"), "fsItalic");
  EXPECT_EQ(GetSetProp(&D, "Style", true), "[fsItalic]");
  EXPECT_DOUBLE_EQ(GetFloatProp(&D, "Ratio"), 0.75);
  EXPECT_EQ(GetStrProp(&D, "Caption"), "Старт");
  // Width is a plain integer with no names to return, so asking for an enumeration name is a
  // conversion error.
  EXPECT_THROW(GetEnumProp(&D, "Width"), EPropertyConvertError);
  std::vector<std::string> Names;
  // Visible and ParentFont pass the filter because bool properties count as tkEnumeration.
  for (PPropInfo P : GetPropList(&D, TTypeKinds{TTypeKind::tkEnumeration, TTypeKind::tkSet})) Names.push_back(P->Name);
  EXPECT_EQ(Names, (std::vector<std::string>{"Align", "Visible", "Style", "ParentFont"}));
}

TEST(TypInfo, ErrorsNameTheProperty) {
  TDemo D(nullptr);
  struct Case { const char* Prop; Variant Value; const char* Message; };
  const Case Cases[] = {
      {"Height", Variant(1), "Property Height does not exist"},
      {"Align", Variant("alLeft"), "Invalid property value"},
      {"Align", Variant(3), "Invalid property value"},
      {"Style", Variant("[fsStrike]"), "Invalid property element: fsStrike"},
  };
  for (const Case& C : Cases) {
    try {
      SetPropValue(&D, C.Prop, C.Value);
      // ADD_FAILURE records the miss and goes on, so one row that fails to raise does not hide the
      // rest.
      ADD_FAILURE() << C.Prop;
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), C.Message);
    }
  }
  EXPECT_THROW(GetPropValue(&D, "Nope"), EPropertyError);
  // The text fails while being converted to an integer, hence EVariantError and not a property
  // error. Width stays 64 because the setter is not reached with a bad value.
  EXPECT_THROW(SetPropValue(&D, "Width", Variant("wide")), EVariantError);
  EXPECT_EQ(D.Width(), 64);
}

TEST(TypInfo, StoredRuleSkipsDefaultsAndFalsePredicates) {
  TDemo D(nullptr);
  // Collects the names of the properties that would be written for D in its present state. Font is
  // left out by its kind, so only simple values and events are judged.
  auto Stored = [&D] {
    std::vector<std::string> R;
    for (PPropInfo P : GetPropList(&D))
      if (P->Kind != TTypeKind::tkClass && P->IsStored(&D)) R.push_back(P->Name);
    return R;
  };
  // Caption and Ratio declare no Default, yet their empty and zero values are not stored either.
  EXPECT_EQ(Stored(), std::vector<std::string>{});
  D.SetWidth(65);
  D.Caption = "x";
  D.Ratio = 0.5;
  D.Visible = false;
  D.Style.Include(TDemoStyle::fsItalic);
  D.SetAlign(TDemoAlign::alTop);
  D.Tag = 3;
  D.Color = 0x8000000E;
  D.OnClick = [](TObject*) {};
  // Name and ParentFont were left alone and so are missing. Color differs from its default by one,
  // 0x8000000E against 0x8000000F, which is enough.
  EXPECT_EQ(Stored(), (std::vector<std::string>{"Tag", "Width", "Align", "Caption", "Ratio", "Visible", "Style", "Color", "OnClick"}));
}

TEST(TypInfo, StringDefaults) {
  // Gives the child its own Caption entry with a default, which takes the place of the one
  // inherited from TDemo.
  DefineClass<TDemoChild, TDemo>("TDemoChild").Field("Caption", &TDemoChild::Caption).Default(std::string("Child"));
  TDemoChild C(nullptr);
  PPropInfo P = GetPropInfo(&C, "Caption");
  EXPECT_TRUE(P->IsStored(&C));  // "" differs from the declared "Child"
  C.Caption = "Child";
  EXPECT_FALSE(P->IsStored(&C));
  // The registry outlives this test, so the child is defined again without the Caption entry, as
  // in Registration above.
  DefineClass<TDemoChild, TDemo>("TDemoChild");
}

TEST(TypInfo, StoredPredicate) {
  // A value is stored only if it differs from the default and the predicate agrees. 9 passes both;
  // 100 differs from 8 but fails the predicate; 8 satisfies the predicate but equals the default.
  DefineClass<TDemoFont, TPersistent>("TDemoFont")
      .Field("Size", &TDemoFont::Size).Default(8).Stored([](TDemoFont* F) { return F->Size < 100; });
  TDemoFont F;
  PPropInfo P = GetPropInfo(&F, "Size");
  F.Size = 9;
  EXPECT_TRUE(P->IsStored(&F));
  F.Size = 100;
  EXPECT_FALSE(P->IsStored(&F));
  F.Size = 8;
  EXPECT_FALSE(P->IsStored(&F));
}

TEST(TypInfo, ObjectPropertiesEventsAndMethods) {
  TDemo D(nullptr);
  TDemoFont Big;
  Big.Size = 14;
  // The write goes through SetFont, which copies the size 14. That is why the object read back is
  // D's own font and not Big.
  SetObjectProp(&D, "Font", &Big);
  EXPECT_EQ(D.Font()->Size, 14);
  EXPECT_EQ(GetObjectProp(&D, "Font"), D.Font());
  TComponent Wrong(nullptr);
  EXPECT_THROW(SetObjectProp(&D, "Font", &Wrong), EPropertyConvertError);

  int Clicks = 0;
  // The handler is wrapped in the exact std::function type of the event. A different signature,
  // such as void() below, is refused with EPropertyConvertError.
  SetMethodProp(&D, "OnClick", std::function<void(TObject*)>([&](TObject*) { ++Clicks; }));
  D.OnClick(&D);
  EXPECT_EQ(Clicks, 1);
  EXPECT_THROW(SetMethodProp(&D, "OnClick", std::function<void()>([] {})), EPropertyConvertError);
  // An empty std::any clears the event.
  SetMethodProp(&D, "OnClick", std::any());
  EXPECT_FALSE(D.OnClick);

  // Width starts at 64, so growing by 6 returns 70. The method name is matched without regard to
  // case.
  EXPECT_EQ(CallMethod(&D, "grow", {Variant(6)}).AsInteger(), 70);
  EXPECT_THROW(CallMethod(&D, "Grow", {}), EPropertyError);
  EXPECT_THROW(CallMethod(&D, "Shrink", {}), EPropertyError);
}

}  // namespace
