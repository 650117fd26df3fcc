#pragma once
// A window class that records the messages its windows receive, for message-sequence tests.
#include <functional>
#include <string>
#include <vector>

#include "platform/display/headless.h"
#include "platform/user/user.h"

struct TLoggedMessage {
  HWND Hwnd;
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
};

// Pseudo messages for hook calls in the same log.
constexpr UINT HOOK_BASE = 0x70000;

class TWindowLog {
 public:
  static TWindowLog& Instance() {
    static TWindowLog log;
    return log;
  }
  std::vector<TLoggedMessage> Entries;
  std::vector<UINT> Ignored{WM_GETICON, WM_SETCURSOR, WM_NCHITTEST, WM_GETTEXT, WM_GETTEXTLENGTH};
  // Optional per-message behaviour: return true and set *result to answer instead of DefWindowProc.
  std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> Handler;

  void Clear() { Entries.clear(); }
  void Add(HWND h, UINT m, WPARAM w, LPARAM l) {
    for (UINT i : Ignored)
      if (i == m) return;
    Entries.push_back({h, m, w, l});
  }
  // The messages of one window (or all when h is null), in order.
  std::vector<UINT> Of(HWND h) const {
    std::vector<UINT> out;
    for (auto& e : Entries)
      if (!h || e.Hwnd == h) out.push_back(e.Msg);
    return out;
  }
  std::vector<UINT> Only(std::initializer_list<UINT> wanted, HWND h = nullptr) const {
    std::vector<UINT> out;
    for (auto& e : Entries)
      if (!h || e.Hwnd == h)
        for (UINT w : wanted)
          if (w == e.Msg) out.push_back(e.Msg);
    return out;
  }
  int Count(UINT m, HWND h = nullptr) const {
    int n = 0;
    for (auto& e : Entries)
      if (e.Msg == m && (!h || e.Hwnd == h)) ++n;
    return n;
  }

  static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto& log = Instance();
    log.Add(h, m, w, l);
    LRESULT r = 0;
    if (log.Handler && log.Handler(h, m, w, l, &r)) return r;
    return DefWindowProcA(h, m, w, l);
  }
  static void Register() {
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASSA wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = "LoggedWindow";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_BTNFACE + 1));
    RegisterClassA(&wc);
  }
};

// Every test starts from an empty desktop on the headless display.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseHeadlessDisplay(1280, 1024);
    TWindowLog::Register();
    TWindowLog::Instance().Clear();
    TWindowLog::Instance().Handler = nullptr;
  }
  void TearDown() override {
    TWindowLog::Instance().Handler = nullptr;
    for (HWND h : Created)
      if (IsWindow(h)) DestroyWindow(h);
    PumpMessagesUntilIdle();
    ReleaseCapture();
    TWindowLog::Instance().Clear();
  }
  HWND Make(DWORD style, int x, int y, int w, int h, HWND parent = nullptr, DWORD ex = 0, const char* title = "Тест") {
    HWND hw = CreateWindowExA(ex, "LoggedWindow", title, style, x, y, w, h, parent, nullptr, nullptr, nullptr);
    if (hw && !parent) Created.push_back(hw);
    return hw;
  }
  TWindowLog& Log() { return TWindowLog::Instance(); }
  std::vector<HWND> Created;
};
