#pragma once
// Another client of an X server, for the tests of the program on a real display: it finds the
// program's windows by their titles and does to them what other clients can (destroy them).
// Kept apart from the program's headers, whose names Xlib's would meet.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace x11peer {

// The titles (WM_NAME, as UTF-8) of the windows the server shows on the display named: children
// of the root, or of the frames a window manager made.
std::vector<std::string> ShownTitles(const std::string& Display);
// Whether the display holds an X window of class Class (WM_CLASS), shown or not: a program
// that has one is making its windows.
bool HasWindowOfClass(const std::string& Display, const std::string& Class);
// How many X windows of class Class the display holds, shown or not.
int WindowsOfClass(const std::string& Display, const std::string& Class);
// Destroys, from a connection of its own, every X window whose title is Title (shown or not).
// Returns how many there were.
int DestroyWindowsTitled(const std::string& Display, const std::string& Title);

// Where a shown window titled Title is on the screen (its X window, the program's own frame
// included), if one is.
struct TPlace {
  int X = 0, Y = 0, Width = 0, Height = 0;
};
std::optional<TPlace> ShownWindowTitled(const std::string& Display, const std::string& Title);
// How many children of the root are shown (titled or not: a menu is one).
int ShownWindowCount(const std::string& Display);
// What a user does, through XTest: a click of the first button at a point of the screen, a key
// by its keysym name ("Return"), and text of the keys a bare keyboard types (no Shift).
bool Click(const std::string& Display, int X, int Y);
bool PressKey(const std::string& Display, const std::string& KeyName);
bool Type(const std::string& Display, const std::string& Text);
// The colours (0xRRGGBB) of a rectangle of the screen, as the server shows them, row by row
// (empty when they cannot be read).
std::vector<uint32_t> Pixels(const std::string& Display, int X, int Y, int Width, int Height);

}  // namespace x11peer
