/*
 * Ties twelve edits, a closing button and three handlers to a layout, then passes each key typed
 * in an edit through a stateless filter whose answer replaces the key.
 */
#include "viewer/system_settings_window.h"

#include "classlib/streaming.h"

TForm10::TForm10(TComponent* AOwner, TViewerHost* MainWindow) : TViewerWindow(AOwner, MainWindow) {
  TLayoutBindings b;
  // Layout names count from 1 and the array from 0, so Edits[0] is kEdit1 and Edits[11] is
  // kEdit12.
  for (size_t i = 0; i < Edits.size(); ++i) b.Field("kEdit" + std::to_string(i + 1), Edits[i]);
  b.Field("Button1", Button1);
  b.On("FormShow", this, &TForm10::FormShow)
      .On("Button1Click", this, &TForm10::Button1Click)
      .On("EditKeyPress", this, &TForm10::EditKeyPress);
  LoadLayout("TForm10", b);
}

void TForm10::FormShow(TObject*) { CentreOnWorkArea(*this); }

void TForm10::Button1Click(TObject*) { Close(); }

char32_t FilterDecimalKey(const std::string& Text, char32_t Key) {
  constexpr char32_t backspace = 8;
  // Converted before the tests so both separators obey one rule: "." after "12" comes back as ",",
  // but after "1,5" it gives 0.
  if (Key == U'.') Key = U',';
  if (Text == "0" && Key != backspace && Key != U',') return 0;
  if (Key != backspace && Key != U',' && (Key < U'0' || Key > U'9')) return 0;
  if (Key == U',' && (Text.empty() || Text.find(',') != std::string::npos)) return 0;
  return Key;
}

void TForm10::EditKeyPress(TObject* Sender, char32_t& Key) {
  if (auto* edit = dynamic_cast<TCustomEdit*>(Sender)) Key = FilterDecimalKey(edit->Text(), Key);
}
