#pragma once
// TForm10, "Системные настройки": the power-monitoring thresholds of the controller's processor
// and power parts. The window only edits its fields: nothing stores, reads or sends them.
#include <array>

#include "classlib/menus.h"
#include "skin/controls/button.h"
#include "skin/controls/check_box.h"
#include "skin/controls/edit.h"
#include "skin/controls/group_box.h"
#include "skin/controls/label.h"
#include "skin/controls/panel.h"
#include "viewer/viewer_windows.h"

class TForm10 : public TViewerWindow {
 public:
  explicit TForm10(TComponent* AOwner, TViewerHost* MainWindow = nullptr);

  // Threshold, lower threshold and period of the long-term and the short-term group, for the
  // processor part (0..5) and the power part (6..11).
  std::array<skin::TkEdit*, 12> Edits{};
  skin::TkButton* Button1 = nullptr;  // "Закрыть"

  void FormShow(TObject* Sender);
  void Button1Click(TObject* Sender);
  // The numeric entry filter of every edit: "." becomes ",", only digits, one "," (not first),
  // and nothing but "," or backspace after a lone "0".
  void EditKeyPress(TObject* Sender, char32_t& Key);
};

// The filter's answer for Key typed into an edit that reads Text: the key to take, or 0.
char32_t FilterDecimalKey(const std::string& Text, char32_t Key);
