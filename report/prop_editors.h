#pragma once
// Property editors for a property inspector: each turns a property of the edited objects into a
// text, takes a text back, offers a list of values and draws them. This program has no designer,
// so they are registered (registries.h) and never shown; the family is kept whole for the report
// classes' users.
#include <memory>
#include <string>
#include <vector>

#include "classlib/graphics.h"
#include "classlib/strings.h"
#include "classlib/typinfo.h"

// Attribute bits. Only paSortList has a meaning here: FillValueList sorts the list.
constexpr int paValueList = 1, paSortList = 2, paReadOnly = 4, paMultiSelect = 8, paSubProperties = 16, paDialog = 32,
              paOwnerDraw = 64;

class TrptPropertyEditor : public TObject {
public:
  explicit TrptPropertyEditor(TObject* ADesigner) : Designer(ADesigner) {}
  // The edited objects, each with its property of the same name.
  void AddObject(TObject* Obj, PPropInfo Prop);

  // Fills the list and moves to the value after the current one (the first after the last).
  virtual bool EditValue();
  virtual int Attributes() const { return paMultiSelect; }
  virtual std::string PropertyName() const;
  virtual int ExtraListWidth() const { return ItemIndent + 2; }
  virtual std::string ValueText();
  virtual void FillValueList();
  virtual void SetValueText(const std::string& Value) {}
  virtual void DrawListItem(TCanvas* Canvas, int Index, const TRect& Rect);
  virtual void DrawValue(TCanvas* Canvas, const TRect& Rect);

  // The first object's value; writes go to every object whose property can be written.
  long double GetFloatValue() const;
  int64_t GetOrdValue() const;
  std::string GetStrValue() const;
  void SetFloatValue(long double Value);
  void SetOrdValue(int64_t Value);
  void SetStrValue(const std::string& Value);
  void AddValue(const std::string& Value) { Values.Add(Value); }

  TObject* Designer;
  std::vector<TObject*> Objects;
  std::vector<PPropInfo> Props;
  int ItemIndent = 0;
  TStringList Values;

private:
  void SetAll(const Variant& Value);
};

class TrptIntegerProperty : public TrptPropertyEditor {
public:
  using TrptPropertyEditor::TrptPropertyEditor;
  std::string ValueText() override { return std::to_string(GetOrdValue()); }
  void SetValueText(const std::string& Value) override;
};

class TrptStringProperty : public TrptPropertyEditor {
public:
  using TrptPropertyEditor::TrptPropertyEditor;
  std::string ValueText() override { return GetStrValue(); }
  void SetValueText(const std::string& Value) override { SetStrValue(Value); }
};

class TrptClassProperty : public TrptPropertyEditor {
public:
  using TrptPropertyEditor::TrptPropertyEditor;
  int Attributes() const override { return paSubProperties | paDialog | paMultiSelect; }
  std::string ValueText() override;
};

class TrptNameProperty : public TrptStringProperty {
public:
  using TrptStringProperty::TrptStringProperty;
  int Attributes() const override { return 0; }
};

class TrptColorProperty : public TrptIntegerProperty {
public:
  using TrptIntegerProperty::TrptIntegerProperty;
  int Attributes() const override { return paOwnerDraw | paMultiSelect | paValueList; }
  bool EditValue() override;
  std::string ValueText() override;
  void SetValueText(const std::string& Value) override;
  void FillValueList() override;
  void DrawListItem(TCanvas* Canvas, int Index, const TRect& Rect) override;
  void DrawValue(TCanvas* Canvas, const TRect& Rect) override;
};

class TrptFontProperty : public TrptClassProperty {
public:
  using TrptClassProperty::TrptClassProperty;
  int Attributes() const override { return paDialog | paSubProperties | paMultiSelect | paReadOnly; }
  bool EditValue() override;
};

class TrptFontNameProperty : public TrptStringProperty {
public:
  using TrptStringProperty::TrptStringProperty;
  int Attributes() const override { return paMultiSelect | paSortList | paValueList; }
  void FillValueList() override;
};

class TrptFontCharsetProperty : public TrptIntegerProperty {
public:
  using TrptIntegerProperty::TrptIntegerProperty;
  int Attributes() const override { return paMultiSelect | paSortList | paValueList; }
  std::string ValueText() override;
  void SetValueText(const std::string& Value) override;
  void FillValueList() override;
};

class TrptModalResultProperty : public TrptIntegerProperty {
public:
  using TrptIntegerProperty::TrptIntegerProperty;
  int Attributes() const override { return paMultiSelect | paValueList; }
  std::string ValueText() override;
  void SetValueText(const std::string& Value) override;
  void FillValueList() override;
};

class TrptShortCutProperty : public TrptPropertyEditor {
public:
  using TrptPropertyEditor::TrptPropertyEditor;
  int Attributes() const override { return paMultiSelect | paValueList; }
  std::string ValueText() override;
  void SetValueText(const std::string& Value) override;
  void FillValueList() override;
};

class TrptCursorProperty : public TrptIntegerProperty {
public:
  using TrptIntegerProperty::TrptIntegerProperty;
  int Attributes() const override { return paMultiSelect | paSortList | paValueList; }
  std::string ValueText() override;
  void SetValueText(const std::string& Value) override;
  void FillValueList() override;
};

class TrptDateTimeProperty : public TrptPropertyEditor {
public:
  using TrptPropertyEditor::TrptPropertyEditor;
  std::string ValueText() override;
  void SetValueText(const std::string& Value) override;
};

class TrptDateProperty : public TrptPropertyEditor {
public:
  using TrptPropertyEditor::TrptPropertyEditor;
  std::string ValueText() override;
  void SetValueText(const std::string& Value) override;
};

class TrptTimeProperty : public TrptPropertyEditor {
public:
  using TrptPropertyEditor::TrptPropertyEditor;
  std::string ValueText() override;
  void SetValueText(const std::string& Value) override;
};
