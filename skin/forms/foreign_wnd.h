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
