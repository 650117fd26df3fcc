#pragma once
// The provider's extra title elements: the user title buttons a form's designer adds
// (`TkTitleButtons`, hit codes 1000 + n) and the items of a form's `TkTitleBar` (hit codes
// 2000 + n), with the skin section each item takes and the painter the provider installs in it.
#include <string>

#include <map>
#include <memory>

#include "classlib/collection.h"
#include "skin/core/animations.h"
#include "skin/forms/title_items.h"
#include "skin/provider/skin_provider.h"

namespace skin {

inline constexpr int UserButtonCodeBase = 1000;
inline constexpr int TitleItemCodeBase = 2000;

class TkTitleButton : public TCollectionItem {
public:
  explicit TkTitleButton(TCollection* Collection);
  ~TkTitleButton() override;
  void AssignTo(TPersistent* Dest) override;
  std::string DisplayName() const override { return FName; }

  bool UseSkinData = true;
  const std::string& Name() const { return FName; }
  void SetName(const std::string& V) { FName = V; }
  TBitmap* Glyph() const { return FGlyph.get(); }
  // A new picture ends the button's running fade.
  void SetGlyph(TBitmap* V);
  bool Enabled = true;
  std::string Hint;
  bool Visible() const { return FVisible; }
  // Repaints the frame.
  void SetVisible(bool V);
  TMouseEvent OnMouseDown, OnMouseUp;

  void DoMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
  }
  void DoMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
  }
  TkSkinProvider* Provider() const;

  TitleButtonRec Rec;
  THintWindow* HintWindow = nullptr;

private:
  std::string FName = "TkTitleButton";
  std::unique_ptr<TBitmap> FGlyph = std::make_unique<TBitmap>();
  bool FVisible = true;
};

class TkTitleButtons : public TCollection {
public:
  explicit TkTitleButtons(TkSkinProvider* AOwner);
  TPersistent* GetOwner() override;
  TkTitleButton* Items(int Index) const { return static_cast<TkTitleButton*>(TCollection::Items(Index)); }
  TkTitleButton* Add() { return static_cast<TkTitleButton*>(TCollection::Add()); }
  TkSkinProvider* Provider() const { return FOwner; }

private:
  TkSkinProvider* FOwner;
};

// The skin data the provider keeps per title-bar item.
class TkcItemSkinData : public TObject {
public:
  int ItemSectionIndex = -1;
  std::string SkinSection;
  int BorderMaskIndex = -1;
};

// The item's section: its own SkinSection when the skin has it, else by style "TB_BTN",
// "TB_MENUBTN", "TB_TAB", falling back to "TOOLBUTTON" (buttons) and "TABTOP" (tabs).
void InitTitleItemSkin(TkSkinManager* Manager, TkcTitleBarItem* Item);
// Paints one item into Bmp at R in State (0 normal, 1 hot, 2 pressed).
void PaintTitleBarItem(TkSkinProvider& Provider, TkcTitleBarItem* Item, TRect R, int State, TkBitmap32& Bmp);

// Blends an icon's pixels into Img at R (scaled to R's size, nearest pixel).
void BlendIconIntoImage(TkBitmap32& Img, HICON Icon, TRect R);

// Shows and frees a user button's hint window.
void ShowTitleButtonHint(TkTitleButton* Button);
void HideTitleButtonHint(TkTitleButton* Button);

}  // namespace skin
