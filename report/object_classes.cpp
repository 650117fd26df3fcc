// The published properties of the objects on a report page, in the order templates store them,
// and RegisterReportClasses, which makes every report class known by name.
#include <mutex>

#include "classlib/controls.h"
#include "classlib/typinfo.h"
#include "report/bands.h"
#include "report/dataset.h"
#include "report/dmp.h"
#include "report/memo_view.h"
#include "report/report.h"
#include "report/shapes.h"
#include "report/view.h"

namespace {

// Ties each enum type to a name and to the names of its values. The lists carry no numbers, so a
// name stands for the value at its position: in TrptFormatKind the third, fkDateTime, is 2. A new
// value has to go into the list at the place it has in the enum.
void RegisterEnums() {
  // The registered name is TrptAlign while the C++ type is TrptBandAlign; a lookup by name has to
  // use the former.
  RegisterEnum<TrptBandAlign>("TrptAlign", {"baNone", "baLeft", "baRight", "baCenter", "baWidth", "baBottom", "baClient"});
  RegisterEnum<TrptShiftMode>("TrptShiftMode", {"smDontShift", "smAlways", "smWhenOverlapped"});
  RegisterEnum<TrptStretchMode>("TrptStretchMode", {"smDontStretch", "smActualHeight", "smMaxHeight"});
  RegisterEnum<TrptFrameStyle>("TrptFrameStyle", {"fsSolid", "fsDash", "fsDot", "fsDashDot", "fsDashDotDot", "fsDouble",
                                                  "fsAltDot", "fsSquare"});
  RegisterEnum<TrptFrameType>("TrptFrameType", {"ftLeft", "ftRight", "ftTop", "ftBottom"});
  // Right stands before centre here, and bottom before centre in the next list.
  // DiffAgainstOriginal of the text object writes both alignments as plain numbers, so reordering
  // the enums would also change what written pages mean.
  RegisterEnum<TrptHAlign>("TrptHAlign", {"haLeft", "haRight", "haCenter", "haBlock"});
  RegisterEnum<TrptVAlign>("TrptVAlign", {"vaTop", "vaBottom", "vaCenter"});
  RegisterEnum<TrptFormatKind>("TrptFormatKind", {"fkText", "fkNumeric", "fkDateTime", "fkBoolean"});
  RegisterEnum<TrptShapeKind>("TrptShapeKind", {"skRectangle", "skRoundRectangle", "skEllipse", "skTriangle",
                                                "skDiamond", "skDiagonal1", "skDiagonal2"});
  // This enum and the next are registered only when no information exists for them, so a
  // registration made earlier stays in force.
  if (!EnumInfoOf<TPrinterOrientation>()) RegisterEnum<TPrinterOrientation>("TPrinterOrientation", {"poPortrait", "poLandscape"});
  if (!EnumInfoOf<TrptRestriction>())
    RegisterEnum<TrptRestriction>("TrptRestriction", {"rfDontModify", "rfDontSize", "rfDontMove", "rfDontDelete", "rfDontEdit"});
}

void RegisterFrames() {
  using L = TrptFrameLine;
  // A line writes a value only where it departs from its frame: with a frame width of 1, a line of
  // width 1 is left out and one of width 2 is stored. A line without a frame writes all three,
  // because there is nothing to compare with.
  DefineClass<TrptFrameLine, TPersistent>("TrptFrameLine")
      .Field("Color", &L::Color)
      .Stored([](L* O) { return !O->Frame() || O->Color != O->Frame()->Color(); })
      .Field("Style", &L::Style)
      .Stored([](L* O) { return !O->Frame() || O->Style != O->Frame()->Style(); })
      .Field("Width", &L::Width)
      .Stored([](L* O) { return !O->Frame() || FloatDiffers(O->Width, O->Frame()->Width()); });
  using F = TrptFrame;
  // The four lines stay last: their Stored tests compare with the colour, style and width of the
  // frame, so a reader going in this order has the common values before it meets the exceptions.
  DefineClass<TrptFrame, TPersistent>("TrptFrame")
      .Property("Color", &F::Color, &F::SetColor).Default(clBlack)
      .Field("DropShadow", &F::DropShadow).Default(false)
      .Field("ShadowColor", &F::ShadowColor).Default(clBlack)
      .Field("ShadowWidth", &F::ShadowWidth).Default(4.0L)
      .Property("Style", &F::Style, &F::SetStyle).Default(fsSolid)
      .Field("Typ", &F::Typ).Default(TrptFrameTypes{})
      .Property("Width", &F::Width, &F::SetWidth).Default(1.0L)
      .ObjectProperty("LeftLine", &F::LeftLine, &F::SetLeftLine)
      .ObjectProperty("TopLine", &F::TopLine, &F::SetTopLine)
      .ObjectProperty("RightLine", &F::RightLine, &F::SetRightLine)
      .ObjectProperty("BottomLine", &F::BottomLine, &F::SetBottomLine);
  using H = TrptHighlight;
  // The getter of Font builds the font on first use, so code that walks these properties gives the
  // object a font. The Stored test on Highlight in the text classes spares objects without a
  // condition from this when a template is written.
  DefineClass<TrptHighlight, TPersistent>("TrptHighlight")
      .Field("Active", &H::Active).Default(false)
      .ObjectProperty("Font", &H::Font, &H::SetFont)
      .Field("Color", &H::Color).Default(clTransparent)
      .Field("Condition", &H::Condition);
  using Fm = TrptFormat;
  DefineClass<TrptFormat, TPersistent>("TrptFormat")
      .Field("DecimalSeparator", &Fm::DecimalSeparator)
      .Field("ThousandSeparator", &Fm::ThousandSeparator)
      .Field("FormatStr", &Fm::FormatStr)
      .Field("Kind", &Fm::Kind).Default(fkText);
}

// What TrptView publishes itself.
template <class B>
void ViewBase(B&& Builder) {
  using V = TrptView;
  // The builder comes by forwarding reference, so the temporary returned by DefineClass can be
  // passed directly. Position, size and Visible go through accessors, so a value that is read in
  // passes the setters instead of landing in a bare member.
  Builder.Field("Align", &V::Align).Default(baNone)
      .Field("Printable", &V::Printable).Default(true)
      .Field("ShiftMode", &V::ShiftMode).Default(smAlways)
      .Property("Left", &V::Left, &V::SetLeft)
      .Property("Top", &V::Top, &V::SetTop)
      .Property("Width", &V::Width, &V::SetWidth)
      .Property("Height", &V::Height, &V::SetHeight)
      .Field("GroupIndex", &V::GroupIndex).Default(0)
      .Field("Restrictions", &V::Restrictions).Default(TrptRestrictions{})
      .Property("Visible", &V::Visible, &V::SetVisible).Default(true)
      .Field("OnAfterData", &V::OnAfterData)
      .Field("OnAfterPrint", &V::OnAfterPrint)
      .Field("OnBeforePrint", &V::OnBeforePrint)
      .Field("OnPreviewClick", &V::OnPreviewClick)
      .Field("OnPreviewDblClick", &V::OnPreviewDblClick)
      .Field("Hint", &V::Hint)
      .Field("ShowHint", &V::ShowHint);
}

template <class T, class B>
void FontProps(B& Builder) {
  // The font is stored only when the object does not take it from its parent. T names the class
  // for the member pointers and has to be given, while B is deduced. The builder is taken by plain
  // reference, so callers need a named variable for it.
  Builder.ObjectProperty("Font", &T::Font, &T::SetFont).Stored([](T* O) { return !O->ParentFont(); });
}

// Bases are defined before the classes that name them as parent, and what a base publishes is not
// repeated below it. The classes marked NoFactory serve only as parents and cannot be created by
// name.
void RegisterViews() {
  ViewBase(DefineClass<TrptView, TrptReportComponent>("TrptView").NoFactory());
  using S = TrptStretcheable;
  // StretchMode reaches the text and line classes from here. Shapes, pictures and subreports
  // derive from TrptView directly and so do not publish it.
  DefineClass<TrptStretcheable, TrptView>("TrptStretcheable").NoFactory().Field("StretchMode", &S::StretchMode).Default(smDontStretch);

  using M = TrptCustomMemoView;
  // The two paragraph flags must keep these names: DiffAgainstOriginal writes them as attributes
  // called FirstParaBreak and LastParaBreak, and they have to be found again when a page is read.
  DefineClass<TrptCustomMemoView, TrptStretcheable>("TrptCustomMemoView")
      .NoFactory()
      .Field("FirstParaBreak", &M::FirstParaBreak).Default(false)
      .Field("LastParaBreak", &M::LastParaBreak).Default(false)
      .Field("Cursor", &M::Cursor).Default(0)
      .Field("TagStr", &M::TagStr)
      .Field("URL", &M::URL);
  // The builder is kept in a variable because FontProps adds to it in the middle of the list,
  // which puts Font between FlowTo and Frame.
  auto Memo = DefineClass<TrptMemoView, TrptCustomMemoView>("TrptMemoView");
  // A default has to equal the initial value in the class, since a value equal to it is left out
  // of the template and a new object must already have it. These repeat the initialisers in the
  // header, such as AllowExpressions true and GapX 2; change both together, or stored templates
  // read differently.
  Memo.Field("AutoWidth", &M::AutoWidth).Default(false)
      .Field("AllowExpressions", &M::AllowExpressions).Default(true)
      .Field("AllowHTMLTags", &M::AllowHTMLTags).Default(false)
      .Field("BrushStyle", &M::BrushStyle).Default(bsSolid)
      .Field("CharSpacing", &M::CharSpacing).Default(0.0L)
      .Field("Clipped", &M::Clipped).Default(true)
      .Field("Color", &M::Color).Default(clTransparent)
      .Field("DataField", &M::DataField)
      .ObjectProperty("DataSet", &M::DataSet, &M::SetDataSet)
      .Property("DataSetName", &M::DataSetName, &M::SetDataSetName)
      .ObjectProperty("DisplayFormat", &M::DisplayFormat, &M::SetDisplayFormat)
      .Field("ExpressionDelimiters", &M::ExpressionDelimiters).Default(std::string("[,]"))
      .ObjectProperty("FlowTo", &M::FlowTo, &M::SetFlowTo);
  FontProps<M>(Memo);
  // The highlight is stored only when its condition has more than spaces in it. A condition of
  // three blanks trims to nothing, and then neither the colour nor the font of the highlight is
  // written.
  Memo.ObjectProperty("Frame", &M::Frame, &M::SetFrame)
      .Field("GapX", &M::GapX).Default(2.0L)
      .Field("GapY", &M::GapY).Default(1.0L)
      .Field("HAlign", &M::HAlign).Default(TrptHAlign::haLeft)
      .Field("HideZeros", &M::HideZeros).Default(false)
      .ObjectProperty("Highlight", &M::Highlight, &M::SetHighlight)
      .Stored([](M* O) { return !Trim(O->Highlight()->Condition.str()).empty(); })
      .Field("LineSpacing", &M::LineSpacing).Default(2.0L)
      .Field("ParagraphGap", &M::ParagraphGap).Default(0.0L)
      .Property("ParentFont", &M::ParentFont, &M::SetParentFont).Default(true)
      .Property("Rotation", &M::Rotation, &M::SetRotation).Default(0)
      .Field("RTLReading", &M::RTLReading).Default(false)
      .Property("Style", &M::Style, &M::SetStyle)
      .Field("SuppressRepeated", &M::SuppressRepeated).Default(false)
      .Field("Underlines", &M::Underlines).Default(false)
      .Field("UseDefaultCharset", &M::UseDefaultCharset).Default(false)
      .Field("WordBreak", &M::WordBreak).Default(false)
      .Field("WordWrap", &M::WordWrap).Default(true)
      .Field("Wysiwyg", &M::Wysiwyg).Default(true)
      .Field("VAlign", &M::VAlign).Default(TrptVAlign::vaTop);
  // Publishes a subset of the text properties through the same base members. What is left out,
  // such as the data binding, FlowTo, AllowExpressions and LineSpacing, is not stored, so these
  // objects start with the initial values of the class.
  auto Sys = DefineClass<TrptSysMemoView, TrptCustomMemoView>("TrptSysMemoView");
  Sys.Field("AutoWidth", &M::AutoWidth).Default(false)
      .Field("BrushStyle", &M::BrushStyle).Default(bsSolid)
      .Field("CharSpacing", &M::CharSpacing).Default(0.0L)
      .Field("Color", &M::Color).Default(clTransparent)
      .ObjectProperty("DisplayFormat", &M::DisplayFormat, &M::SetDisplayFormat);
  FontProps<M>(Sys);
  // The order is not that of TrptMemoView: VAlign comes before WordWrap here, while it closes the
  // list there. The highlight test is a copy of the one above, so a change to the rule belongs in
  // both.
  Sys.ObjectProperty("Frame", &M::Frame, &M::SetFrame)
      .Field("GapX", &M::GapX).Default(2.0L)
      .Field("GapY", &M::GapY).Default(1.0L)
      .Field("HAlign", &M::HAlign).Default(TrptHAlign::haLeft)
      .Field("HideZeros", &M::HideZeros).Default(false)
      .ObjectProperty("Highlight", &M::Highlight, &M::SetHighlight)
      .Stored([](M* O) { return !Trim(O->Highlight()->Condition.str()).empty(); })
      .Property("ParentFont", &M::ParentFont, &M::SetParentFont).Default(true)
      .Property("Rotation", &M::Rotation, &M::SetRotation).Default(0)
      .Field("RTLReading", &M::RTLReading).Default(false)
      .Property("Style", &M::Style, &M::SetStyle)
      .Field("SuppressRepeated", &M::SuppressRepeated).Default(false)
      .Field("VAlign", &M::VAlign).Default(TrptVAlign::vaTop)
      .Field("WordWrap", &M::WordWrap).Default(true);

  using Sh = TrptShapeView;
  DefineClass<TrptShapeView, TrptView>("TrptShapeView")
      .Field("BrushStyle", &Sh::BrushStyle).Default(bsSolid)
      .Field("Color", &Sh::Color).Default(clTransparent)
      .Field("Cursor", &Sh::Cursor).Default(0)
      .Field("Curve", &Sh::Curve).Default(0)
      .ObjectProperty("Frame", &Sh::Frame, &Sh::SetFrame)
      .Field("Shape", &Sh::Shape).Default(skRectangle)
      .Field("TagStr", &Sh::TagStr)
      .Field("URL", &Sh::URL);
  using Ln = TrptCustomLineView;
  DefineClass<TrptCustomLineView, TrptStretcheable>("TrptCustomLineView").NoFactory().Field("TagStr", &Ln::TagStr);
  // The arrow length and width have defaults of their own, so they are stored when changed even if
  // both arrow ends are off.
  DefineClass<TrptLineView, TrptCustomLineView>("TrptLineView")
      .Field("ArrowEnd", &Ln::ArrowEnd).Default(false)
      .Field("ArrowLength", &Ln::ArrowLength).Default(20)
      .Field("ArrowSolid", &Ln::ArrowSolid).Default(false)
      .Field("ArrowStart", &Ln::ArrowStart).Default(false)
      .Field("ArrowWidth", &Ln::ArrowWidth).Default(5)
      .ObjectProperty("Frame", &Ln::Frame, &Ln::SetFrame)
      .Field("Diagonal", &Ln::Diagonal).Default(false);
  using P = TrptPictureView;
  // ImageIndex is never stored, though it can still be reached by name, and Picture is stored only
  // while the object's PictureStored flag is set. KeepAspectRatio and Stretched default to true,
  // so a template mentions them only when they are off. Names such as HightQuality are part of the
  // template format; a renamed property would no longer match stored templates.
  DefineClass<TrptPictureView, TrptView>("TrptPictureView")
      .Field("Cursor", &P::Cursor).Default(0)
      .Property("AutoSize", &P::AutoSize, &P::SetAutoSize).Default(false)
      .Field("Center", &P::Center).Default(false)
      .Field("DataField", &P::DataField)
      .ObjectProperty("DataSet", &P::DataSet, &P::SetDataSet)
      .Property("DataSetName", &P::DataSetName, &P::SetDataSetName)
      .ObjectProperty("Frame", &P::Frame, &P::SetFrame)
      .Field("FileLink", &P::FileLink)
      .Field("ImageIndex", &P::ImageIndex).Stored(false)
      .Field("KeepAspectRatio", &P::KeepAspectRatio).Default(true)
      .ObjectProperty("Picture", &P::Picture, &P::SetPicture)
      .Stored([](P* O) { return O->PictureStored; })
      .Field("Stretched", &P::Stretched).Default(true)
      .Field("TagStr", &P::TagStr)
      .Field("URL", &P::URL)
      .Field("HightQuality", &P::HightQuality).Default(false)
      .Field("Transparent", &P::Transparent).Default(false)
      .Field("TransparentColor", &P::TransparentColor).Default(clWhite);
  using Sr = TrptSubreport;
  DefineClass<TrptSubreport, TrptView>("TrptSubreport")
      .ObjectProperty("Page", &Sr::Page, &Sr::SetPage)
      .Field("PrintOnParent", &Sr::PrintOnParent)
      .Default(false);
}

void RegisterPages() {
  // Pages derive from TrptComponent and not from TrptReportComponent, so they do not publish
  // Description. They have no ParentFont property either, and their font is published without a
  // Stored test.
  DefineClass<TrptPage, TrptComponent>("TrptPage")
      .NoFactory()
      .ObjectProperty("Font", &TrptPage::Font, &TrptPage::SetFont)
      .Property("Visible", &TrptPage::Visible, &TrptPage::SetVisible).Default(true);
  using P = TrptReportPage;
  // The order counts for a reader that applies values as they come. Columns stands before
  // ColumnWidth and ColumnPositions, so the stored width and positions are applied after whatever
  // the Columns setter does. Orientation likewise comes before the paper width and height.
  DefineClass<TrptReportPage, TrptPage>("TrptReportPage")
      .Property("Orientation", &P::Orientation, &P::SetOrientation).Default(TPrinterOrientation::poPortrait)
      .Property("PaperWidth", &P::PaperWidth, &P::SetPaperWidth)
      .Property("PaperHeight", &P::PaperHeight, &P::SetPaperHeight)
      .Property("PaperSize", &P::PaperSize, &P::SetPaperSize)  // always: it follows the width and height
      .Field("LeftMargin", &P::LeftMargin)
      .Field("RightMargin", &P::RightMargin)
      .Field("TopMargin", &P::TopMargin)
      .Field("BottomMargin", &P::BottomMargin)
      .Field("MirrorMargins", &P::MirrorMargins).Default(false)
      .Property("Columns", &P::Columns, &P::SetColumns).Default(0)
      .Field("ColumnWidth", &P::ColumnWidth)
      .ObjectProperty("ColumnPositions", &P::ColumnPositions, &P::SetColumnPositions)
      .Field("Bin", &P::Bin).Default(7)
      .Field("BinOtherPages", &P::BinOtherPages).Default(7)
      .ObjectProperty("BackPicture", &P::BackPicture, &P::SetBackPicture)
      .Field("BackPictureVisible", &P::BackPictureVisible).Default(true)
      .Field("BackPicturePrintable", &P::BackPicturePrintable).Default(true)
      .Property("PageCount", &P::PageCount, &P::SetPageCount).Default(1)
      .Property("Color", &P::Color, &P::SetColor).Default(clTransparent)
      .ObjectProperty("DataSet", &P::DataSet, &P::SetDataSet)
      .Property("DataSetName", &P::DataSetName, &P::SetDataSetName)
      .Field("Duplex", &P::Duplex).Default(dmNone)
      .ObjectProperty("Frame", &P::Frame, &P::SetFrame)
      .Field("EndlessHeight", &P::EndlessHeight).Default(false)
      .Field("EndlessWidth", &P::EndlessWidth).Default(false)
      .Field("LargeDesignHeight", &P::LargeDesignHeight).Default(false)
      .Field("OutlineText", &P::OutlineText)
      .Field("PrintIfEmpty", &P::PrintIfEmpty).Default(true)
      .Field("PrintOnPreviousPage", &P::PrintOnPreviousPage).Default(false)
      .Field("ResetPageNumbers", &P::ResetPageNumbers).Default(false)
      .Field("TitleBeforeHeader", &P::TitleBeforeHeader).Default(true)
      .ObjectProperty("HGuides", &P::HGuides, &P::SetHGuides)
      .ObjectProperty("VGuides", &P::VGuides, &P::SetVGuides)
      .Field("OnAfterPrint", &P::OnAfterPrint)
      .Field("OnBeforePrint", &P::OnBeforePrint)
      .Field("OnManualBuild", &P::OnManualBuild);
  using D = TrptDialogPage;
  // Both the outer and the client size are published. Each client value is a plain field and comes
  // after the outer one, which goes through a setter, so a reader working in order ends with the
  // stored client size in place.
  DefineClass<TrptDialogPage, TrptPage>("TrptDialogPage")
      .Field("BorderStyle", &D::BorderStyle).Default(TBorderStyle::bsSizeable)
      .Field("Caption", &D::Caption)
      .Field("Color", &D::Color).Default(clBtnFace)
      .Property("Height", &D::Height, &D::SetHeight)
      .Field("ClientHeight", &D::ClientHeight)
      .Property("Left", &D::Left, &D::SetLeft)
      .Field("Position", &D::Position).Default(TPosition::poScreenCenter)
      .Property("Top", &D::Top, &D::SetTop)
      .Property("Width", &D::Width, &D::SetWidth)
      .Field("ClientWidth", &D::ClientWidth)
      .Field("WindowState", &D::WindowState).Default(TWindowState::wsNormal)
      .Field("OnActivate", &D::OnActivate)
      .Field("OnClick", &D::OnClick)
      .Field("OnCloseQuery", &D::OnCloseQuery)
      .Field("OnDeactivate", &D::OnDeactivate)
      .Field("OnHide", &D::OnHide)
      .Field("OnKeyDown", &D::OnKeyDown)
      .Field("OnKeyPress", &D::OnKeyPress)
      .Field("OnKeyUp", &D::OnKeyUp)
      .Field("OnShow", &D::OnShow)
      .Field("OnResize", &D::OnResize);
  using Dp = TrptDataPage;
  DefineClass<TrptDataPage, TrptPage>("TrptDataPage")
      .Property("Left", &Dp::Left, &Dp::SetLeft)
      .Property("Top", &Dp::Top, &Dp::SetTop)
      .Property("Width", &Dp::Width, &Dp::SetWidth)
      .Property("Height", &Dp::Height, &Dp::SetHeight);
}

void RegisterBands() {
  using B = TrptBand;
  // What the bands have in common is published once here. The font follows the rule of FontProps:
  // it is stored only when the band does not take it from its parent.
  DefineClass<TrptBand, TrptReportComponent>("TrptBand")
      .NoFactory()
      .ObjectProperty("Font", &B::Font, &B::SetFont)
      .Stored([](B* O) { return !O->ParentFont(); })
      .Property("Height", &B::Height, &B::SetHeight)
      .Property("Left", &B::Left, &B::SetLeft)
      .Property("ParentFont", &B::ParentFont, &B::SetParentFont).Default(true)
      .Field("Restrictions", &B::Restrictions).Default(TrptRestrictions{})
      .Property("Top", &B::Top, &B::SetTop)
      .Field("Vertical", &B::Vertical).Default(false)
      .Property("Visible", &B::Visible, &B::SetVisible).Default(true)
      .Property("Width", &B::Width, &B::SetWidth)
      .Field("OnAfterCalcHeight", &B::OnAfterCalcHeight)
      .Field("OnAfterPrint", &B::OnAfterPrint)
      .Field("OnBeforePrint", &B::OnBeforePrint);
  // Adds the properties that the simpler bands share, in a fixed order. The builder comes by
  // value, so the result of DefineClass can be passed straight in. Header adds ReprintOnNewPage
  // and Footer drops StartNewPage: a TrptHeader gets seven properties here, a title, summary or
  // child band six, and a TrptFooter five.
  auto Flags = [](auto Builder, bool Header, bool Footer) {
    Builder.Field("AllowSplit", &B::AllowSplit).Default(false)
        .ObjectProperty("Child", &B::Child, &B::SetChild)
        .Field("KeepChild", &B::KeepChild).Default(false)
        .Field("PrintChildIfInvisible", &B::PrintChildIfInvisible).Default(false);
    if (Header) Builder.Field("ReprintOnNewPage", &B::ReprintOnNewPage).Default(false);
    // The test is negated, so a band that is neither header nor footer still gets StartNewPage.
    // Stretched comes after both conditional properties and so closes the group for each band.
    if (!Footer) Builder.Field("StartNewPage", &B::StartNewPage).Default(false);
    Builder.Field("Stretched", &B::Stretched).Default(false);
  };
  Flags(DefineClass<TrptReportTitle, TrptBand>("TrptReportTitle"), false, false);
  Flags(DefineClass<TrptReportSummary, TrptBand>("TrptReportSummary"), false, false);
  Flags(DefineClass<TrptChild, TrptBand>("TrptChild"), false, false);
  Flags(DefineClass<TrptHeader, TrptBand>("TrptHeader"), true, false);
  Flags(DefineClass<TrptFooter, TrptBand>("TrptFooter"), false, true);
  // Page headers do not go through Flags, so AllowSplit, KeepChild and StartNewPage are not
  // published for them. PrintOnFirstPage defaults to true, so a template mentions it only when it
  // is off.
  DefineClass<TrptPageHeader, TrptBand>("TrptPageHeader")
      .ObjectProperty("Child", &B::Child, &B::SetChild)
      .Field("PrintChildIfInvisible", &B::PrintChildIfInvisible).Default(false)
      .Field("PrintOnFirstPage", &B::PrintOnFirstPage).Default(true)
      .Field("Stretched", &B::Stretched).Default(false);
  // A page footer publishes neither Child nor Stretched, and PrintOnLastPage is published for this
  // band alone.
  DefineClass<TrptPageFooter, TrptBand>("TrptPageFooter")
      .Field("PrintOnFirstPage", &B::PrintOnFirstPage).Default(true)
      .Field("PrintOnLastPage", &B::PrintOnLastPage).Default(true);
  DefineClass<TrptColumnHeader, TrptBand>("TrptColumnHeader")
      .ObjectProperty("Child", &B::Child, &B::SetChild)
      .Field("Stretched", &B::Stretched).Default(false);
  // Adds nothing to TrptBand but needs an entry of its own, because the base has no factory and
  // bands are created by class name. The same holds for TrptNullBand.
  DefineClass<TrptColumnFooter, TrptBand>("TrptColumnFooter");
  DefineClass<TrptOverlay, TrptBand>("TrptOverlay").Field("PrintOnTop", &B::PrintOnTop).Default(false);
  DefineClass<TrptNullBand, TrptBand>("TrptNullBand");

  using Db = TrptDataBand;
  // The full set for data bands lives here, and unlike TrptBand this class keeps its factory.
  // Columns is read through ColumnCount, and it stands before ColumnWidth and ColumnGap, so those
  // are applied after its setter.
  DefineClass<TrptDataBand, TrptBand>("TrptDataBand")
      .Field("AllowSplit", &Db::AllowSplit).Default(false)
      .ObjectProperty("Child", &Db::Child, &Db::SetChild)
      .Property("Columns", &Db::ColumnCount, &Db::SetColumns).Default(0)
      .Field("ColumnWidth", &Db::ColumnWidth).Default(0.0L)
      .Field("ColumnGap", &Db::ColumnGap).Default(0.0L)
      .ObjectProperty("DataSet", &Db::DataSet, &Db::SetDataSet)
      .Property("DataSetName", &Db::DataSetName, &Db::SetDataSetName)
      .Field("FooterAfterEach", &Db::FooterAfterEach).Default(false)
      .Field("KeepChild", &Db::KeepChild).Default(false)
      .Field("KeepFooter", &Db::KeepFooter).Default(false)
      .Field("KeepHeader", &Db::KeepHeader).Default(false)
      .Field("KeepTogether", &Db::KeepTogether).Default(false)
      .Field("OutlineText", &Db::OutlineText)
      .Field("PrintChildIfInvisible", &Db::PrintChildIfInvisible).Default(false)
      .Field("PrintIfDetailEmpty", &Db::PrintIfDetailEmpty).Default(false)
      .Property("RowCount", &Db::RowCount, &Db::SetRowCount).Default(0)
      .Field("StartNewPage", &Db::StartNewPage).Default(false)
      .Field("Stretched", &Db::Stretched).Default(false)
      .Field("OnMasterDetail", &Db::OnMasterDetail);
  // The six classes from here on add no properties. They are entries by name, and whatever is
  // added to TrptDataBand reaches all of them.
  DefineClass<TrptMasterData, TrptDataBand>("TrptMasterData");
  DefineClass<TrptDetailData, TrptDataBand>("TrptDetailData");
  DefineClass<TrptSubdetailData, TrptDataBand>("TrptSubdetailData");
  DefineClass<TrptDataBand4, TrptDataBand>("TrptDataBand4");
  DefineClass<TrptDataBand5, TrptDataBand>("TrptDataBand5");
  DefineClass<TrptDataBand6, TrptDataBand>("TrptDataBand6");

  using G = TrptGroupHeader;
  // Written out instead of going through Flags, because the group's own properties stand between
  // the shared ones and the stored order has to hold.
  DefineClass<TrptGroupHeader, TrptBand>("TrptGroupHeader")
      .Field("AllowSplit", &G::AllowSplit).Default(false)
      .ObjectProperty("Child", &G::Child, &G::SetChild)
      .Field("Condition", &G::Condition)
      .Field("DrillDown", &G::DrillDown).Default(false)
      .Field("ExpandDrillDown", &G::ExpandDrillDown).Default(false)
      .Field("KeepChild", &G::KeepChild).Default(false)
      .Field("KeepTogether", &G::KeepTogether).Default(false)
      .Field("ReprintOnNewPage", &G::ReprintOnNewPage).Default(false)
      .Field("OutlineText", &G::OutlineText)
      .Field("PrintChildIfInvisible", &G::PrintChildIfInvisible).Default(false)
      .Field("ResetPageNumbers", &G::ResetPageNumbers).Default(false)
      .Field("ShowFooterIfDrillDown", &G::ShowFooterIfDrillDown).Default(false)
      .Field("ShowChildIfDrillDown", &G::ShowChildIfDrillDown).Default(false)
      .Field("StartNewPage", &G::StartNewPage).Default(false)
      .Field("Stretched", &G::Stretched).Default(false)
      .Field("DrillName", &G::DrillName);
  using Gf = TrptGroupFooter;
  // Like TrptFooter, a group footer publishes no StartNewPage.
  DefineClass<TrptGroupFooter, TrptBand>("TrptGroupFooter")
      .Field("AllowSplit", &Gf::AllowSplit).Default(false)
      .ObjectProperty("Child", &Gf::Child, &Gf::SetChild)
      .Field("HideIfSingleDataRecord", &Gf::HideIfSingleDataRecord).Default(false)
      .Field("KeepChild", &Gf::KeepChild).Default(false)
      .Field("PrintChildIfInvisible", &Gf::PrintChildIfInvisible).Default(false)
      .Field("Stretched", &Gf::Stretched).Default(false);
}

}  // namespace

// May be called more than once and from several threads: call_once runs the body a single time
// while other callers wait for it to finish. If the body throws, the flag stays unset and the next
// call tries again.
void RegisterReportObjectClasses() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    // Enums come first, then the frame, highlight and format objects, then the views and pages
    // that publish them.
    RegisterEnums();
    RegisterFrames();
    RegisterViews();
    RegisterPages();
    RegisterBands();
    RegisterDotMatrixClasses();
  });
}

// ---- registration

void RegisterReportClasses() {
  // This flag is separate from the one in RegisterReportObjectClasses. That function is called
  // inside this call_once, and with a shared flag it would wait for itself.
  static std::once_flag Once;
  std::call_once(Once, [] {
    // Runs first, so that the EnumInfoOf tests in RegisterEnums see whatever it has registered.
    RegisterVisualClasses();
    DefineClass<TrptComponent, TComponent>("TrptComponent").NoFactory();
    // This is the parent of TrptView and TrptBand, so it must exist before
    // RegisterReportObjectClasses defines them. Both inherit Description from here.
    DefineClass<TrptReportComponent, TrptComponent>("TrptReportComponent")
        .NoFactory()
        .Field("Description", &TrptReportComponent::Description);
    RegisterReportFacade();
    RegisterReportObjectClasses();
  });
}
