#pragma once
// Class-library controls of other component families, known to the skin only by their class
// names: grids, a second grid family, a virtual tree and a combo-edit family. They keep the edit
// (or combo) adapter's border, background and scroll bars; their own colour properties are read,
// replaced by skin colours and put back by property name, so a control without a property keeps
// its own value.
#include <functional>
#include <string>

#include "skin/forms/combo_wnd.h"
#include "skin/forms/edit_wnd.h"

namespace skin {

class TkcGridWnd : public TkcEditWnd {
public:
  using TkcEditWnd::TkcEditWnd;
  ~TkcGridWnd() override { Leave(); }
  void SaveOriginalColors() override;
  void RestoreOriginalColors() override;
  void ApplySkinColors() override;
  void SkinWndProc(TMessage& Message) override;

  TColor OrigFixedColor = clNone, OrigTitleFontColor = clNone, OrigGridFixedLineColor = clNone,
         OrigGridLineColor = clNone, OrigFixedGradientFrom = clNone, OrigFixedGradientTo = clNone,
         OrigFixedGradientMirrorFrom = clNone, OrigFixedGradientMirrorTo = clNone, OrigSelectionColor = clNone,
         OrigSelectionTextColor = clNone, OrigFooterColor = clNone, OrigFooterCellColor = clNone,
         OrigTitleColor = clNone, OrigIndicatorColor = clNone;

protected:
  enum class TkcColorPass { Save, Apply, Restore };
  // Visits the grid colour properties in their fixed order for one of the three passes.
  void VisitGridColors(TkcColorPass Pass);

private:
  // The stages of the window procedure (before and after the edit adapter's) and their handlers.
  bool GridBeforeChain(TMessage& Message);
  void GridAfterChain(const TMessage& Sent, TObject* Host);
  void GridVScroll(TMessage& Message);
  void GridPrint(TMessage& Message);
  void GridSuiteAfterChain(const TMessage& Sent, TObject* Host);
};

class TkcGridEhWnd : public TkcGridWnd {
public:
  using TkcGridWnd::TkcGridWnd;
  ~TkcGridEhWnd() override { Leave(); }
  void SaveOriginalColors() override;
  void RestoreOriginalColors() override;
  void ApplySkinColors() override;
  void SkinWndProc(TMessage& Message) override;

  bool OrigFixed3D = false;
  TColor OrigEvenRowColor = clNone, OrigOddRowColor = clNone, OrigBrightColor = clNone, OrigDataHorzColor = clNone,
         OrigDataVertColor = clNone, OrigDarkColor = clNone, OrigRowDetailColor = clNone;
};

// What a virtual tree hands its header painter: where to paint, the column (nil right of the last
// one), the paint and text rectangles, the column's hover and press state and its sort glyph.
struct TkcVTHeaderPaintInfo {
  TCanvas* TargetCanvas = nullptr;
  TObject* Column = nullptr;
  TRect PaintRectangle;
  TRect TextRectangle;
  bool IsHoverIndex = false, IsDownIndex = false, ShowSortGlyph = false;
  TPoint SortGlyphPos;
};
// The elements of a header item: background 1, text 2 (wrapped or single line), sort glyph 8,
// plain text 0x10.
inline constexpr uint32_t vtBackground = 1, vtText = 2, vtSortGlyph = 8, vtPlainText = 0x10;
// The tree's "OnAdvancedHeaderDraw" and "OnHeaderDrawQueryElements" events.
using TkcVTAdvancedHeaderPaintEvent =
    std::function<void(TObject* Sender, TkcVTHeaderPaintInfo& PaintInfo, uint32_t Elements)>;
using TkcVTHeaderPaintQueryElementsEvent =
    std::function<void(TObject* Sender, TkcVTHeaderPaintInfo& PaintInfo, uint32_t& Elements)>;

class TkcVirtualTreeViewWnd : public TkcEditWnd {
public:
  using TkcEditWnd::TkcEditWnd;
  ~TkcVirtualTreeViewWnd() override;
  void SaveOriginalColors() override;
  void RestoreOriginalColors() override;
  void ApplySkinColors() override;
  void SkinWndProc(TMessage& Message) override;
  // The header painter the adapter puts into a tree that has none.
  void PaintHeader(TObject* Sender, TkcVTHeaderPaintInfo& PaintInfo, uint32_t Elements);

  int OrigCompressedTextColor = 0, OrigFileTextColor = 0, OrigFolderTextColor = 0;
  bool OrigHeaderOwnerDraw = false;
  // The tree's header events hold the adapter's handlers.
  bool OwnsHeaderDraw = false, OwnsQueryElements = false;

private:
  // The stage of the window procedure the skin answers and its handlers.
  bool TreeSkinnedMessage(TMessage& Message);
  bool TreeNcPaint();
  void TreePrint(TMessage& Message);
  void TreeScroll(TMessage& Message);
  // The cache made again when it is out of date (the skin's colours given first).
  void TreePrepareCache(bool InDialog);
  // The frame part of the cache copied into DC around the client area.
  void TreeCopyFrame(HDC DC, int FrameWidth);
};

class TkcWWComboBoxWnd : public TkcComboBoxWnd {
public:
  using TkcComboBoxWnd::TkcComboBoxWnd;
  ~TkcWWComboBoxWnd() override;
  // The adapter of a combo-edit control (the button shows for drop-down styles only).
  static TkcWWComboBoxWnd* CreateForControl(TWinControl* Control, TkCommonData* SkinData, TkSkinManager* SkinManager,
                                            const std::string& SkinSection, bool Repaint);
  void GetButtonRect(TRect& R) override;
  void SkinWndProc(TMessage& Message) override;

  TWinControl* ListChild = nullptr;
  TkCommonData* ListChildSkinData = nullptr;  // owned
  TkcEditWnd* ListBoxAdapter = nullptr;       // owned
  bool ShowButton = true;

protected:
  void AdaptListChild();
};

}  // namespace skin
