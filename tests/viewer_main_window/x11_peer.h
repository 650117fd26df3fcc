#pragma once
// Another client of an X server, for the tests of the program on a real display: it finds the
// program's windows by their titles and does to them what other clients can (destroy them).
// Kept apart from the program's headers, whose names Xlib's would meet.
#include <string>
#include <vector>

namespace x11peer {

// The titles (WM_NAME, as UTF-8) of the windows the server shows on the display named: children
// of the root, or of the frames a window manager made.
std::vector<std::string> ShownTitles(const std::string& Display);
// Whether the display holds an X window of class Class (WM_CLASS), shown or not: a program
// that has one is making its windows.
bool HasWindowOfClass(const std::string& Display, const std::string& Class);
// Destroys, from a connection of its own, every X window whose title is Title (shown or not).
// Returns how many there were.
int DestroyWindowsTitled(const std::string& Display, const std::string& Title);

}  // namespace x11peer
