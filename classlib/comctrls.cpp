// Makes the common controls known to layouts and scripts.
#include "classlib/comctrls.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "classlib/comboex.h"
#include "classlib/dialogs.h"
#include "classlib/datetimepicker.h"
#include "classlib/grids.h"
#include "classlib/imglist.h"
#include "classlib/toolbar.h"
#include "platform/controls/controls.h"

// The flag lets the registration run once per process, whichever thread comes first; other callers
// wait for it, and later calls return at once. Should the registration throw, the flag stays unset
// and the next call starts again from the top.
void RegisterCommonControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The families from the other headers register before the classes below. Further down, a class
    // that serves as a base is defined ahead of the classes naming it: TCustomUpDown before
    // TUpDown, TCustomTabControl before TTabControl and TPageControl. Keep that order when adding
    // a class.
    RegisterStandardControls();
    // the grids come with the common controls: layouts name them without a separate call
    RegisterGridControls();
    RegisterDateTimeControls();
    RegisterToolBarControls();
    RegisterComboBoxExControls();
    // layouts name the common dialogs (open, save, colour, print) like controls
    RegisterDialogs();
    // The enum types are registered ahead of the classes whose properties have them as values,
    // here the Orientation and Style of TProgressBar and the Orientation of TCustomUpDown.
    RegisterEnum<TProgressBarOrientation>("TProgressBarOrientation", {"pbHorizontal", "pbVertical"});
    RegisterEnum<TProgressBarStyle>("TProgressBarStyle", {"pbstNormal", "pbstMarquee"});
    RegisterEnum<TUDOrientation>("TUDOrientation", {"udHorizontal", "udVertical"});
    // Each property is bound to a getter and a setter, so a value written by name runs the same
    // code as a call from C++. The stated defaults give a range of 0 to 100 with a step of 10, so
    // ten steps cross the bar. A changed default in the control has to be changed here too.
    DefineClass<TProgressBar, TWinControl>("TProgressBar")
        .Property("Max", &TProgressBar::Max, &TProgressBar::SetMax).Default(100)
        .Property("Min", &TProgressBar::Min, &TProgressBar::SetMin).Default(0)
        .Property("Orientation", &TProgressBar::Orientation, &TProgressBar::SetOrientation)
          .Default(TProgressBarOrientation::pbHorizontal)
        .Property("Position", &TProgressBar::Position, &TProgressBar::SetPosition).Default(0)
        .Property("Smooth", &TProgressBar::Smooth, &TProgressBar::SetSmooth).Default(false)
        .Property("Step", &TProgressBar::Step, &TProgressBar::SetStep).Default(10)
        .Property("Style", &TProgressBar::Style, &TProgressBar::SetStyle).Default(TProgressBarStyle::pbstNormal)
        .Property("MarqueeInterval", &TProgressBar::MarqueeInterval, &TProgressBar::SetMarqueeInterval).Default(10);
    // ArrowKeys is bound as a plain field: writing it stores the value and runs no code of the
    // control, unlike the properties that go through setters. NoFactory marks the class as one
    // that is not created by name; its descendant TUpDown leaves that mark out.
    DefineClass<TCustomUpDown, TWinControl>("TCustomUpDown")
        .NoFactory()
        .Field("ArrowKeys", &TCustomUpDown::ArrowKeys).Default(true)
        .Property("Increment", &TCustomUpDown::Increment, &TCustomUpDown::SetIncrement).Default(1)
        .Property("Max", &TCustomUpDown::Max, &TCustomUpDown::SetMax).Default(100)
        .Property("Min", &TCustomUpDown::Min, &TCustomUpDown::SetMin).Default(0)
        .Property("Orientation", &TCustomUpDown::Orientation, &TCustomUpDown::SetOrientation)
          .Default(TUDOrientation::udVertical)
        .Property("Position", &TCustomUpDown::Position, &TCustomUpDown::SetPosition).Default(0)
        .Property("Wrap", &TCustomUpDown::Wrap, &TCustomUpDown::SetWrap).Default(false)
        .Event("OnChanging", &TCustomUpDown::OnChanging, "TUDChangingEvent")
        .Event("OnChangingEx", &TCustomUpDown::OnChangingEx, "TUDChangingEventEx")
        .Event("OnClick", &TCustomUpDown::OnClick, "TUDClickEvent");
    // It adds no entry of its own: what it offers by name comes from TCustomUpDown, named here as
    // its base.
    DefineClass<TUpDown, TCustomUpDown>("TUpDown");
    RegisterImageList();  // the tab controls' and views' Images name it
    // Both enums are used by the tab control class that follows, whose TabPosition and Style
    // defaults are given as enumerators of these types.
    RegisterEnum<TTabPosition>("TTabPosition", {"tpTop", "tpBottom", "tpLeft", "tpRight"});
    RegisterEnum<TTabStyle>("TTabStyle", {"tsTabs", "tsButtons", "tsFlatButtons"});
    // What is bound here serves both TTabControl and TPageControl, which name this class as their
    // base. Images is an object property, since its value is another component and not a plain
    // value, and it therefore carries no default. OnChange names no handler type, while the two
    // events around it each have a signature of their own.
    DefineClass<TCustomTabControl, TWinControl>("TCustomTabControl")
        .NoFactory()
        .ObjectProperty("Images", &TCustomTabControl::Images, &TCustomTabControl::SetImages)
        .Property("MultiLine", &TCustomTabControl::MultiLine, &TCustomTabControl::SetMultiLine).Default(false)
        .Property("OwnerDraw", &TCustomTabControl::OwnerDraw, &TCustomTabControl::SetOwnerDraw).Default(false)
        .Property("Style", &TCustomTabControl::Style, &TCustomTabControl::SetStyle).Default(TTabStyle::tsTabs)
        .Property("TabHeight", &TCustomTabControl::TabHeight, &TCustomTabControl::SetTabHeight).Default(0)
        .Property("TabPosition", &TCustomTabControl::TabPosition, &TCustomTabControl::SetTabPosition)
          .Default(TTabPosition::tpTop)
        .Property("TabWidth", &TCustomTabControl::TabWidth, &TCustomTabControl::SetTabWidth).Default(0)
        .Event("OnChanging", &TCustomTabControl::OnChanging, "TTabChangingEvent")
        .Event("OnChange", &TCustomTabControl::OnChange)
        .Event("OnDrawTab", &TCustomTabControl::OnDrawTab, "TDrawTabEvent");
    // Tabs is the control's own string list, so it is not handed out as an object. It travels as
    // one string: reading takes the whole text of the list, and writing sets the whole text, which
    // replaces the captions the list held. TabIndex has -1 as its default, as no tab is chosen at
    // first.
    DefineClass<TTabControl, TCustomTabControl>("TTabControl")
        .Property("TabIndex", &TTabControl::TabIndex, &TTabControl::SetTabIndex).Default(-1)
        .Custom("Tabs", TTypeKind::tkString, [](TTabControl* T) { return Variant(T->Tabs()->Text()); },
                [](TTabControl* T, const Variant& V) { T->Tabs()->SetText(V.AsString()); });
    // PageControl refers to the page control the sheet belongs to, so setting it by name goes
    // through SetPageControl like a call from code. Neither it nor PageIndex has a default,
    // because both depend on where the sheet sits.
    DefineClass<TTabSheet, TWinControl>("TTabSheet")
        .Property("ImageIndex", &TTabSheet::ImageIndex, &TTabSheet::SetImageIndex).Default(0)
        .ObjectProperty("PageControl", &TTabSheet::PageControl, &TTabSheet::SetPageControl)
        .Property("PageIndex", &TTabSheet::PageIndex, &TTabSheet::SetPageIndex)
        .Property("TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible).Default(true);
    // Registered ahead of TCustomListView, whose ViewStyle has vsIcon as its default.
    RegisterEnum<TViewStyle>("TViewStyle", {"vsIcon", "vsSmallIcon", "vsList", "vsReport"});
    // A column is a collection item and not a control, so it stands on TCollectionItem. Caption
    // has no default; the other three do, among them a width of 50.
    DefineClass<TListColumn, TCollectionItem>("TListColumn")
        .Property("Alignment", &TListColumn::Alignment, &TListColumn::SetAlignment).Default(TAlignment::taLeftJustify)
        .Property("AutoSize", &TListColumn::AutoSize, &TListColumn::SetAutoSize).Default(false)
        .Property("Caption", &TListColumn::Caption, &TListColumn::SetCaption)
        .Property("Width", &TListColumn::Width, &TListColumn::SetWidth).Default(50);
    // The collection class comes without a factory: a list view has its own collection and hands
    // it out through Columns, so nobody needs to create one by name.
    DefineClass<TListColumns, TOwnedCollection>("TListColumns").NoFactory();
    // Columns has more than one overload, so the cast picks the const one without arguments; a
    // bare member address would be ambiguous and not compile. The three image lists are object
    // properties, each set on its own, and have no default. ColumnClick, HideSelection and
    // ShowColumnHeaders are the switches that start as true; the others start as false.
    DefineClass<TCustomListView, TWinControl>("TCustomListView")
        .NoFactory()
        .Property("Checkboxes", &TCustomListView::Checkboxes, &TCustomListView::SetCheckboxes).Default(false)
        .Property("ColumnClick", &TCustomListView::ColumnClick, &TCustomListView::SetColumnClick).Default(true)
        .ObjectProperty("Columns", static_cast<TListColumns* (TCustomListView::*)() const>(&TCustomListView::Columns),
                        &TCustomListView::SetColumns)
        .Property("FlatScrollBars", &TCustomListView::FlatScrollBars, &TCustomListView::SetFlatScrollBars).Default(false)
        .Property("FullDrag", &TCustomListView::FullDrag, &TCustomListView::SetFullDrag).Default(false)
        .Property("GridLines", &TCustomListView::GridLines, &TCustomListView::SetGridLines).Default(false)
        .Property("HideSelection", &TCustomListView::HideSelection, &TCustomListView::SetHideSelection).Default(true)
        .Property("HotTrack", &TCustomListView::HotTrack, &TCustomListView::SetHotTrack).Default(false)
        .ObjectProperty("LargeImages", &TCustomListView::LargeImages, &TCustomListView::SetLargeImages)
        .Property("MultiSelect", &TCustomListView::MultiSelect, &TCustomListView::SetMultiSelect).Default(false)
        .Property("OwnerData", &TCustomListView::OwnerData, &TCustomListView::SetOwnerData).Default(false)
        .Property("ReadOnly", &TCustomListView::ReadOnly, &TCustomListView::SetReadOnly).Default(false)
        .Property("RowSelect", &TCustomListView::RowSelect, &TCustomListView::SetRowSelect).Default(false)
        .Property("ShowColumnHeaders", &TCustomListView::ShowColumnHeaders, &TCustomListView::SetShowColumnHeaders)
          .Default(true)
        .ObjectProperty("SmallImages", &TCustomListView::SmallImages, &TCustomListView::SetSmallImages)
        .ObjectProperty("StateImages", &TCustomListView::StateImages, &TCustomListView::SetStateImages)
        .Property("ViewStyle", &TCustomListView::ViewStyle, &TCustomListView::SetViewStyle).Default(TViewStyle::vsIcon)
        .Event("OnColumnClick", &TCustomListView::OnColumnClick, "TLVColumnClickEvent")
        .Event("OnEdited", &TCustomListView::OnEdited, "TLVEditedEvent")
        .Event("OnEditing", &TCustomListView::OnEditing, "TLVEditingEvent")
        .Event("OnSelectItem", &TCustomListView::OnSelectItem, "TLVSelectItemEvent");
    // Adds nothing to its base but may be created by name, as it has no NoFactory mark.
    DefineClass<TListView, TCustomListView>("TListView");
    // Several events share a handler type. OnCollapsed, OnDeletion, OnExpanded, OnGetImageIndex
    // and OnGetSelectedIndex all use TTVExpandedEvent, and OnCancelEdit uses the TTVChangedEvent
    // of OnChange. A change to one of these signatures therefore reaches every event that names
    // it. RightClickSelect is a plain field, so writing it runs no setter.
    DefineClass<TCustomTreeView, TWinControl>("TCustomTreeView")
        .NoFactory()
        .Property("HideSelection", &TCustomTreeView::HideSelection, &TCustomTreeView::SetHideSelection).Default(true)
        .Property("Indent", &TCustomTreeView::Indent, &TCustomTreeView::SetIndent).Default(19)
        .Property("AutoExpand", &TCustomTreeView::AutoExpand, &TCustomTreeView::SetAutoExpand).Default(false)
        .ObjectProperty("Images", &TCustomTreeView::Images, &TCustomTreeView::SetImages)
        .Property("ReadOnly", &TCustomTreeView::ReadOnly, &TCustomTreeView::SetReadOnly).Default(false)
        .Field("RightClickSelect", &TCustomTreeView::RightClickSelect).Default(false)
        .Property("ShowButtons", &TCustomTreeView::ShowButtons, &TCustomTreeView::SetShowButtons).Default(true)
        .Property("ShowLines", &TCustomTreeView::ShowLines, &TCustomTreeView::SetShowLines).Default(true)
        .Property("ShowRoot", &TCustomTreeView::ShowRoot, &TCustomTreeView::SetShowRoot).Default(true)
        .Event("OnChange", &TCustomTreeView::OnChange, "TTVChangedEvent")
        .Event("OnChanging", &TCustomTreeView::OnChanging, "TTVChangingEvent")
        .Event("OnExpanding", &TCustomTreeView::OnExpanding, "TTVExpandingEvent")
        .Event("OnCollapsing", &TCustomTreeView::OnCollapsing, "TTVCollapsingEvent")
        .Event("OnEdited", &TCustomTreeView::OnEdited, "TTVEditedEvent")
        .Event("OnEditing", &TCustomTreeView::OnEditing, "TTVEditingEvent")
        .Event("OnCancelEdit", &TCustomTreeView::OnCancelEdit, "TTVChangedEvent")
        .Event("OnCollapsed", &TCustomTreeView::OnCollapsed, "TTVExpandedEvent")
        .Event("OnCompare", &TCustomTreeView::OnCompare, "TTVCompareEvent")
        .Event("OnDeletion", &TCustomTreeView::OnDeletion, "TTVExpandedEvent")
        .Event("OnExpanded", &TCustomTreeView::OnExpanded, "TTVExpandedEvent")
        .Event("OnGetImageIndex", &TCustomTreeView::OnGetImageIndex, "TTVExpandedEvent")
        .Event("OnGetSelectedIndex", &TCustomTreeView::OnGetSelectedIndex, "TTVExpandedEvent")
        .Event("OnAdvancedCustomDraw", &TCustomTreeView::OnAdvancedCustomDraw, "TTVAdvancedCustomDrawEvent")
        .Event("OnAdvancedCustomDrawItem", &TCustomTreeView::OnAdvancedCustomDrawItem,
               "TTVAdvancedCustomDrawItemEvent");
    // As with the list view, the creatable class only puts a name on what its base has bound.
    DefineClass<TTreeView, TCustomTreeView>("TTreeView");
    RegisterEnum<TTrackBarOrientation>("TTrackBarOrientation", {"trHorizontal", "trVertical"});
    // The defaults give positions 0 to 10, a line of 1 and a page of 2, so five pages or ten lines
    // cross the whole range.
    DefineClass<TTrackBar, TWinControl>("TTrackBar")
        .Property("Frequency", &TTrackBar::Frequency, &TTrackBar::SetFrequency).Default(1)
        .Property("LineSize", &TTrackBar::LineSize, &TTrackBar::SetLineSize).Default(1)
        .Property("Max", &TTrackBar::Max, &TTrackBar::SetMax).Default(10)
        .Property("Min", &TTrackBar::Min, &TTrackBar::SetMin).Default(0)
        .Property("Orientation", &TTrackBar::Orientation, &TTrackBar::SetOrientation)
          .Default(TTrackBarOrientation::trHorizontal)
        .Property("PageSize", &TTrackBar::PageSize, &TTrackBar::SetPageSize).Default(2)
        .Property("Position", &TTrackBar::Position, &TTrackBar::SetPosition).Default(0)
        .Event("OnChange", &TTrackBar::OnChange);
    // The default of SimpleText is written as an empty std::string so that it has the type of the
    // property; a bare literal would be a character pointer.
    DefineClass<TStatusBar, TWinControl>("TStatusBar")
        .Property("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel).Default(false)
        .Property("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText).Default(std::string())
        .Property("SizeGrip", &TStatusBar::SizeGrip, &TStatusBar::SetSizeGrip).Default(true)
        .Event("OnDrawPanel", &TStatusBar::OnDrawPanel, "TDrawPanelEvent");
    // It stands on TCustomTabControl and not on TTabControl, so it has the shared tab properties
    // but neither TabIndex nor Tabs. Its tabs come from its sheets, and the chosen one is named
    // through ActivePage as an object.
    DefineClass<TPageControl, TCustomTabControl>("TPageControl")
        .ObjectProperty("ActivePage", &TPageControl::ActivePage, &TPageControl::SetActivePage);
  });
}
