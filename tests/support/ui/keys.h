#pragma once
// Keys queued on the headless screen as the user presses them: a window, a dialog or a modal
// loop opened afterwards takes them in order.
#include <initializer_list>
#include <string>

#include "platform/user/display_backend.h"

namespace orvalin_test {

// One key pressed and released; Text is the letter it types (UTF-8), empty for none.
inline void Key(UINT Vk, const std::string& Text = std::string()) {
  InjectKey(Vk, true, Text);
  InjectKey(Vk, false);
}

inline void Keys(std::initializer_list<UINT> Vks) {
  for (UINT Vk : Vks) Key(Vk);
}

// Types Text letter by letter (UTF-8 code points), each letter on the key Vk.
inline void Type(const std::string& Text, UINT Vk = 'A') {
  for (size_t I = 0; I < Text.size();) {
    size_t N = I + 1;
    while (N < Text.size() && (static_cast<unsigned char>(Text[N]) & 0xC0) == 0x80) ++N;
    Key(Vk, Text.substr(I, N - I));
    I = N;
  }
}

// Alt held round a letter (a mnemonic such as "ф").
inline void Alt(const char* Letter) {
  InjectKey(VK_MENU, true);
  Key('A', Letter);
  InjectKey(VK_MENU, false);
}

}  // namespace orvalin_test
