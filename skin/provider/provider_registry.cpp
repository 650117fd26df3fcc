// The provider's components as layouts name them: the skin provider with its title options, the
// title bar with its items, and the frame adapter.
#include <mutex>

#include "classlib/imglist.h"
#include "classlib/menus.h"
#include "classlib/typinfo.h"
#include "skin/core/common_data.h"
#include "skin/forms/title_items.h"
#include "skin/provider/frame_adapter.h"
#include "skin/provider/skin_provider.h"
#include "skin/provider/title_bar.h"

namespace skin {

namespace {

// In these chains a Default belongs to the entry just before it, even when it stands on a line of
// its own, so an entry and its Default must move together. The quoted names are what layouts hold
// and are independent of the C++ members: a member can be renamed freely, but changing a string
// leaves existing layouts naming something that is no longer defined.
void RegisterTitleBar() {
  // Only the type and a list of names are passed, so each name is tied to its enumerator by
  // position. A new enumerator needs its name at the same place in this list, or the names after
  // it shift to the wrong values.
  RegisterEnum<TkcBtnStyle>("TkcBtnStyle", {"bsButton", "bsMenu", "bsTab", "bsSpacing", "bsInfo"});
  RegisterEnum<TkcItemAlign>("TkcItemAlign", {"tbaLeft", "tbaRight", "tbaCenter", "tbaCenterInSpace"});
  // NoFactory because layouts do not create this object by class name: it is reached through its
  // owner, as TkcTitleBarItem does with FontData. The getter for Font is a lambda because the
  // member is a smart pointer and the registry needs the raw object, which stays owned by the font
  // data.
  DefineClass<TkcFontData, TPersistent>("TkcFontData")
      .NoFactory()
      .ObjectProperty("Font", [](TkcFontData* D) { return D->Font.get(); }, &TkcFontData::SetFont)
      .Property("GlowColor", &TkcFontData::GlowColor, &TkcFontData::SetGlowColor)
      .Property("GlowSize", &TkcFontData::GlowSize, &TkcFontData::SetGlowSize).Default(0)
      .Property("UseSysColor", &TkcFontData::UseSysColor, &TkcFontData::SetUseSysColor).Default(true)
      .Property("UseSysFontName", &TkcFontData::UseSysFontName, &TkcFontData::SetUseSysFontName).Default(true)
      .Property("UseSysGlowing", &TkcFontData::UseSysGlowing, &TkcFontData::SetUseSysGlowing).Default(true)
      .Property("UseSysSize", &TkcFontData::UseSysSize, &TkcFontData::SetUseSysSize).Default(true)
      .Property("UseSysStyle", &TkcFontData::UseSysStyle, &TkcFontData::SetUseSysStyle).Default(true);
  // Entries made with Property go through a setter, while those made with Field (Enabled, Hint,
  // ShowHint) name just the data member, so storing a value there runs no item code. If such a
  // member later needs a side effect, its entry must become a Property with a setter. FontData has
  // a null setter: the object itself cannot be replaced, only its own properties changed.
  // DropdownMenu does have one, as it refers to a menu that can be swapped.
  DefineClass<TkcTitleBarItem, TCollectionItem>("TkcTitleBarItem")
      .NoFactory()
      .Property("Align", &TkcTitleBarItem::Align, &TkcTitleBarItem::SetAlign).Default(TkcItemAlign::tbaLeft)
      .Property("AutoSize", &TkcTitleBarItem::AutoSize, &TkcTitleBarItem::SetAutoSize).Default(true)
      .Property("Caption", &TkcTitleBarItem::Caption, &TkcTitleBarItem::SetCaption)
      .Property("DisabledImageIndex", &TkcTitleBarItem::DisabledImageIndex, &TkcTitleBarItem::SetDisabledImageIndex)
      .Default(-1)
      .Property("Down", &TkcTitleBarItem::Down, &TkcTitleBarItem::SetDown).Default(false)
      .ObjectProperty("DropdownMenu", [](TkcTitleBarItem* I) { return I->DropdownMenu; },
                      &TkcTitleBarItem::SetDropdownMenu)
      .Field("Enabled", &TkcTitleBarItem::Enabled).Default(true)
      .ObjectProperty("FontData", [](TkcTitleBarItem* I) { return I->FontData.get(); }, nullptr)
      .ObjectProperty("Glyph", &TkcTitleBarItem::Glyph, &TkcTitleBarItem::SetGlyph)
      .Property("Height", &TkcTitleBarItem::Height, &TkcTitleBarItem::SetHeight).Default(18)
      .Field("Hint", &TkcTitleBarItem::Hint)
      .Property("HotImageIndex", &TkcTitleBarItem::HotImageIndex, &TkcTitleBarItem::SetHotImageIndex).Default(-1)
      .Property("ImageIndex", &TkcTitleBarItem::ImageIndex, &TkcTitleBarItem::SetImageIndex).Default(-1)
      .Property("Name", &TkcTitleBarItem::Name, &TkcTitleBarItem::SetName)
      .Property("NumGlyphs", &TkcTitleBarItem::NumGlyphs, &TkcTitleBarItem::SetNumGlyphs).Default(1)
      .Property("PressedImageIndex", &TkcTitleBarItem::PressedImageIndex, &TkcTitleBarItem::SetPressedImageIndex)
      .Default(-1)
      .Field("ShowHint", &TkcTitleBarItem::ShowHint).Default(false)
      .Property("SkinSection", &TkcTitleBarItem::SkinSection, &TkcTitleBarItem::SetSkinSection)
      .Property("Spacing", &TkcTitleBarItem::Spacing, &TkcTitleBarItem::SetSpacing).Default(4)
      .Property("Style", &TkcTitleBarItem::Style, &TkcTitleBarItem::SetStyle).Default(TkcBtnStyle::bsButton)
      .Property("TabGroup", &TkcTitleBarItem::TabGroup, &TkcTitleBarItem::SetTabGroup).Default(0)
      .Property("Visible", &TkcTitleBarItem::Visible, &TkcTitleBarItem::SetVisible).Default(true)
      .Property("Width", &TkcTitleBarItem::Width, &TkcTitleBarItem::SetWidth).Default(22)
      .Event("OnClick", &TkcTitleBarItem::OnClick)
      .Event("OnMouseDown", &TkcTitleBarItem::OnMouseDown, "TMouseEvent")
      .Event("OnMouseEnter", &TkcTitleBarItem::OnMouseEnter)
      .Event("OnMouseLeave", &TkcTitleBarItem::OnMouseLeave)
      .Event("OnMouseUp", &TkcTitleBarItem::OnMouseUp, "TMouseEvent");
  // The collection publishes nothing of its own here; TkTitleBar hands it out through Items, which
  // has no setter, so a layout fills the existing collection instead of assigning another.
  DefineClass<TkcTitleItems, TCollection>("TkcTitleItems").NoFactory();
  // Without NoFactory, so unlike its items and their font data a title bar can be created from its
  // class name. ItemsMargin and ItemsSpacing are plain fields: writing them does not by itself
  // trigger any update of the bar, whereas Images and ShowCaption run their setters.
  DefineClass<TkTitleBar, TComponent>("TkTitleBar")
      .ObjectProperty("Images", &TkTitleBar::Images, &TkTitleBar::SetImages)
      .ObjectProperty("Items", &TkTitleBar::Items, nullptr)
      .Field("ItemsMargin", &TkTitleBar::ItemsMargin).Default(3)
      .Field("ItemsSpacing", &TkTitleBar::ItemsSpacing).Default(0)
      .Property("ShowCaption", &TkTitleBar::ShowCaption, &TkTitleBar::SetShowCaption).Default(true);
}

void RegisterProvider() {
  // The enums come ahead of the classes whose properties use them, as with GripMode and ResizeMode
  // of the provider below.
  RegisterEnum<TkGripMode>("TkGripMode", {"gmNone", "gmRightBottom"});
  RegisterEnum<TkResizeMode>("TkResizeMode", {"rmStandard", "rmBorder"});
  RegisterEnum<TkcAnimEvent>("TkcAnimEvent", {"aeShowing", "aeHiding", "aeSkinChanging"});
  RegisterEnum<TkcMenuItemPos>("TkcMenuItemPos", {"ipTop", "ipBottom", "ipBeforeClose"});
  // Glyph and Visible pass through setters, but Height and Width are stored directly, so nothing
  // on the icon reacts when a size is written.
  DefineClass<TkTitleIcon, TPersistent>("TkTitleIcon")
      .NoFactory()
      .ObjectProperty("Glyph", &TkTitleIcon::Glyph, &TkTitleIcon::SetGlyph)
      .Field("Height", &TkTitleIcon::Height).Default(0)
      .Property("Visible", &TkTitleIcon::Visible, &TkTitleIcon::SetVisible).Default(true)
      .Field("Width", &TkTitleIcon::Width).Default(0);
  DefineClass<TkcAddedTitle, TPersistent>("TkcAddedTitle")
      .NoFactory()
      .ObjectProperty("Font", &TkcAddedTitle::Font, &TkcAddedTitle::SetFont)
      .Property("ShowMainCaption", &TkcAddedTitle::ShowMainCaption, &TkcAddedTitle::SetShowMainCaption).Default(true)
      .Property("Text", &TkcAddedTitle::Text, &TkcAddedTitle::SetText);
  // PopupMenu is read through a lambda that returns the stored pointer as it is, with no smart
  // pointer to unwrap, and is written through SetPopupMenu. Caption and Position have no setter.
  DefineClass<TkcSysSubMenu, TPersistent>("TkcSysSubMenu")
      .NoFactory()
      .Field("Caption", &TkcSysSubMenu::Caption)
      .ObjectProperty("PopupMenu", [](TkcSysSubMenu* S) { return S->PopupMenu; }, &TkcSysSubMenu::SetPopupMenu)
      .Field("Position", &TkcSysSubMenu::Position).Default(TkcMenuItemPos::ipBeforeClose);
  // Events that pass a third argument name their handler type, here TMouseEvent; OnClick of the
  // title bar items leaves it out and takes the default of Event. The string has to agree with the
  // signature of the member it stands beside.
  DefineClass<TkTitleButton, TCollectionItem>("TkTitleButton")
      .NoFactory()
      .Field("Enabled", &TkTitleButton::Enabled).Default(true)
      .ObjectProperty("Glyph", &TkTitleButton::Glyph, &TkTitleButton::SetGlyph)
      .Field("Hint", &TkTitleButton::Hint)
      .Property("Name", &TkTitleButton::Name, &TkTitleButton::SetName)
      .Field("UseSkinData", &TkTitleButton::UseSkinData).Default(true)
      .Property("Visible", &TkTitleButton::Visible, &TkTitleButton::SetVisible).Default(true)
      .Event("OnMouseDown", &TkTitleButton::OnMouseDown, "TMouseEvent")
      .Event("OnMouseUp", &TkTitleButton::OnMouseUp, "TMouseEvent");
  DefineClass<TkTitleButtons, TCollection>("TkTitleButtons").NoFactory();
  // AddedTitle, SkinData, SysSubMenu, TitleButtons and TitleIcon have null setters: they are parts
  // of the provider that a layout edits in place. TitleBar is the exception, a reference to a
  // separate component, set through SetTitleBar. AllowAnimation is published without the trailing
  // underscore of its member AllowAnimation_, so the two spellings differ on purpose.
  DefineClass<TkSkinProvider, TComponent>("TkSkinProvider")
      .ObjectProperty("AddedTitle", &TkSkinProvider::AddedTitle, nullptr)
      .Field("AllowAnimation", &TkSkinProvider::AllowAnimation_).Default(true)
      .Field("AllowBlendOnMoving", &TkSkinProvider::AllowBlendOnMoving).Default(true)
      .Property("AllowExtBorders", &TkSkinProvider::GetAllowExtBorders, &TkSkinProvider::SetAllowExtBorders)
      .Default(true)
      .Property("CaptionAlignment", &TkSkinProvider::GetCaptionAlignment, &TkSkinProvider::SetCaptionAlignment)
      .Default(TAlignment::taLeftJustify)
      .Field("DrawClientArea", &TkSkinProvider::DrawClientArea).Default(true)
      .Property("DrawNonClientArea", &TkSkinProvider::GetDrawNonClientArea, &TkSkinProvider::SetDrawNonClientArea)
      .Default(true)
      .Field("GripMode", &TkSkinProvider::GripMode).Default(TkGripMode::gmNone)
      .Field("MakeSkinMenu", &TkSkinProvider::MakeSkinMenu).Default(false)
      .Property("MenuLineSkin", &TkSkinProvider::MenuLineSkin, &TkSkinProvider::SetMenuLineSkin)
      .Field("ResizeMode", &TkSkinProvider::ResizeMode).Default(TkResizeMode::rmStandard)
      .Field("ScreenSnap", &TkSkinProvider::ScreenSnap).Default(false)
      .Property("ShowAppIcon", &TkSkinProvider::GetShowAppIcon, &TkSkinProvider::SetShowAppIcon).Default(true)
      .ObjectProperty("SkinData", [](TkSkinProvider* P) { return P->SkinData.get(); }, nullptr)
      .Field("SnapBuffer", &TkSkinProvider::SnapBuffer).Default(10)
      .ObjectProperty("SysSubMenu", [](TkSkinProvider* P) { return P->SysSubMenu.get(); }, nullptr)
      .ObjectProperty("TitleBar", [](TkSkinProvider* P) { return P->TitleBar; }, &TkSkinProvider::SetTitleBar)
      .ObjectProperty("TitleButtons", &TkSkinProvider::TitleButtons, nullptr)
      .ObjectProperty("TitleIcon", &TkSkinProvider::TitleIcon, nullptr)
      .Property("TitleSkin", &TkSkinProvider::TitleSkin, &TkSkinProvider::SetTitleSkin)
      .Property("UseGlobalColor", &TkSkinProvider::GetUseGlobalColor, &TkSkinProvider::SetUseGlobalColor).Default(true)
      .Event("OnAfterAnimation", &TkSkinProvider::OnAfterAnimation, "TkcAfterAnimation")
      .Event("OnExtHitTest", &TkSkinProvider::OnExtHitTest, "TkcNCHitTest")
      .Event("OnSkinItem", &TkSkinProvider::OnSkinItem, "TAddItemEvent");
  // The adapter publishes just its skin data, again as a part that can be edited but not replaced.
  DefineClass<TkFrameAdapter, TComponent>("TkFrameAdapter")
      .ObjectProperty("SkinData", [](TkFrameAdapter* A) { return A->SkinData.get(); }, nullptr);
}

}  // namespace

// May be called repeatedly and from several threads: the first call registers, the others return
// after it has finished.
void RegisterSkinProviderComponents() {
  static std::once_flag once;
  // A caller arriving while the first is still at work waits here, so on return the classes are
  // registered. Should a step throw, the flag stays unset and the next call starts again from the
  // top: after a failure in RegisterImageList, RegisterSkinDataClasses would run a second time.
  // Nothing inside may call RegisterSkinProviderComponents, since it would wait on itself.
  std::call_once(once, [] {
    RegisterSkinDataClasses();
    RegisterImageList();
    // Comes before RegisterProvider, whose TkSkinProvider has a TitleBar property that refers to
    // the class defined here.
    RegisterTitleBar();
    RegisterProvider();
  });
}

}  // namespace skin
