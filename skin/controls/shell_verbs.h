#pragma once
// What the shell views can do with an item: open it with the program the desktop chooses, and a
// context menu of the commands that exist here ("open", "rename"). A view that implements
// IShellVerbSink sees every command before it runs and may take it over.
#include <string>
#include <vector>

#include "skin/controls/shell_folder.h"

class TWinControl;

namespace skin {

class IShellVerbSink {
public:
  virtual ~IShellVerbSink() = default;
  // Handled: the view did the command itself; nothing more runs.
  virtual void BeforeShellVerb(const std::string& Verb, bool& Handled) = 0;
  virtual void AfterShellVerb(const std::string& Verb, bool Succeeded) = 0;
};

// The commands of an item's context menu, in menu order: their verbs and captions.
struct TkcShellVerb {
  std::string Verb;
  std::string Caption;
};
std::vector<TkcShellVerb> ShellVerbsOf(const TkcShellFolder& Item);

// Opens the item with the desktop's program for it (xdg-open, not waited for); false when it
// could not be started or the item is a place that is no folder.
bool ShellRunDefault(const TkcShellFolder& Item);
// Runs a verb on the item: "open" as ShellRunDefault; a verb that has no meaning here answers
// false.
bool ShellInvokeVerb(const TkcShellFolder& Item, const std::string& Verb);

// The item's context menu at the screen point (X, Y) for Control (nothing without an item): the
// chosen command goes to Control's IShellVerbSink first, then runs unless the sink handled it,
// and the sink hears how it went. Answers the verb chosen (empty when the menu was cancelled).
std::string ShowShellContextMenu(TWinControl* Control, TkcShellFolder* Item, int X, int Y);

}  // namespace skin
