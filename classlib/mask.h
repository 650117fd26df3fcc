#pragma once
// TMaskEdit: an edit whose text follows an edit mask such as "##:##,##" or "AAAAAA;1; ".
// A mask is "characters;save literals;blank": # digit or sign (optional), 0 digit, 9 optional
// digit, L letter, l optional letter, A letter or digit, a optional letter or digit, C any
// character, c optional character, > upper case from here, < lower case, <> no case change,
// \ the next character is a literal, : and / the time and date separators; anything else is a
// literal. Literals stay where they are; typing overwrites and the caret skips them.
#include <string>
#include <vector>

#include "classlib/stdctrls.h"

ORVALIN_EXCEPTION(EDBEditError, Exception);

class TCustomMaskEdit : public TCustomEdit {
 public:
  explicit TCustomMaskEdit(TComponent* AOwner);
  const std::string& EditMask() const { return FEditMask; }
  void SetEditMask(const std::string& V);
  bool IsMasked() const { return !FCells.empty(); }
  // The text as shown: literals and blank characters included.
  std::string EditText() const;
  void SetEditText(const std::string& V);
  // With a mask: literals only when the mask saves them, blanks as spaces.
  std::string GetText() const override;
  void SetText(const std::string& V) override;
  // Raises EDBEditError when a required position is blank (the caret goes there).
  virtual void ValidateEdit();

 protected:
  struct TCell {
    bool Literal = false;
    char32_t Ch = 0;   // the literal, or the character typed (0 = blank)
    char Kind = 0;     // mask character of an editable cell
    int Case = 0;      // 1 upper, 2 lower
  };
  void WndProc(TMessage& Message) override;
  void CreateWnd() override;
  void DoExit() override;
  void ParseMask();
  bool Accepts(const TCell& C, char32_t Ch) const;
  int CellAtByte(size_t Byte) const;
  size_t ByteOfCell(int Cell) const;
  int NextEditable(int From, int Dir) const;
  void Show(int CaretCell);
  void TypeChar(char32_t Ch);
  void BlankRange(int From, int To);
  void CaretCells(int* From, int* To);
  std::string FEditMask;
  std::vector<TCell> FCells;
  bool FSaveLiterals = true;
  char32_t FBlank = U'_';

 private:
  // WndProc's handlers while a mask is in force.
  bool MaskedChar(TMessage& Message);
  void MaskedBackspace();
  bool MaskedKeyDown(TMessage& Message);
  void MaskedPaste();
  void MaskedBlank(bool Copy);
};

class TMaskEdit : public TCustomMaskEdit {
 public:
  explicit TMaskEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {}
};

// The value laid into the mask, as a mask edit would show it.
std::string FormatMaskText(const std::string& EditMask, const std::string& Value);
void RegisterMaskEdit();
