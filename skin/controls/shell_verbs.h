#pragma once
// What the shell views can do with an item: open it with the program the desktop chooses, and a
// context menu of the commands that exist here ("open", "rename"). A view that implements
// IShellVerbSink sees every command before it runs and may take it over.
#include <string>
#include <vector>

#include "classlib/graphics.h"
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

// A shell view's context popup for its selected item: the menu at MousePos (screen), or, asked
// from the keyboard (MousePos -1, -1), below the item's label (Label, in View's client
// coordinates). The popup is then handled.
void PopupShellContextMenu(TWinControl* View, TkcShellFolder* Item, TPoint MousePos, const TRect& Label, bool& Handled);

// The current directory while a view's "open" runs: the item's folder (where a program started
// for it looks for its neighbours), and the one before it again afterwards.
class TkcOpenVerbDirectory {
public:
  // Saves the current directory and enters the directory that holds Item.
  void Enter(const TkcShellFolder* Item);
  // Back to the saved directory, when one was saved.
  void Leave();

private:
  std::string FSaved;
};

}  // namespace skin
