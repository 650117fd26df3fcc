/*
 * Builds the context menu for a shell item and carries out the command chosen from it.
 * ShowShellContextMenu takes its entries from ShellVerbsOf, offers the choice to the control's
 * sink, runs it through ShellInvokeVerb unless the sink took it, and reports the result back. A
 * sink can hold a TkcOpenVerbDirectory across that pair of calls, with Enter before "open" and
 * Leave after it.
 */
#include "skin/controls/shell_verbs.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "classlib/controls.h"
#include "platform/user/user.h"

extern char** environ;

namespace skin {

std::vector<TkcShellVerb> ShellVerbsOf(const TkcShellFolder& Item) {
  std::vector<TkcShellVerb> out;
  if (!Item.IsVirtual()) out.push_back({"open", "Открыть"});
  if (Item.CanRename()) out.push_back({"rename", "Переименовать"});
  return out;
}

bool ShellRunDefault(const TkcShellFolder& Item) {
  if (Item.IsVirtual() || Item.FullPath().empty()) return false;
  // A shell starts xdg-open in the background and ends at once: it is waited for here, and the
  // opener lives on without becoming a child the program would have to collect.
  const std::string path = Item.FullPath();
  // The path travels as "$1" and not as part of the script text, so spaces and quotes in it stay
  // within one argument; "sh" only fills $0.
  char* argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                  const_cast<char*>("command -v xdg-open >/dev/null || exit 127; "
                                    "xdg-open \"$1\" </dev/null >/dev/null 2>&1 &"),
                  const_cast<char*>("sh"), const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Zero means that xdg-open was found and put in the background; whether it could open the item
  // is not known here.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool ShellInvokeVerb(const TkcShellFolder& Item, const std::string& Verb) {
  if (Verb == "open") return ShellRunDefault(Item);
  return false;
}

std::string ShowShellContextMenu(TWinControl* Control, TkcShellFolder* Item, int X, int Y) {
  if (!Control || !Item || !Control->HandleAllocated()) return std::string();
  const std::vector<TkcShellVerb> verbs = ShellVerbsOf(*Item);
  if (verbs.empty()) return std::string();
  HMENU menu = CreatePopupMenu();
  // Identifiers start at 1 because TrackPopupMenu answers 0 for a cancelled menu: "rename" at
  // index 1 gets 2 and is read back as verbs[1].
  for (size_t i = 0; i < verbs.size(); ++i) AppendMenuA(menu, MF_STRING, UINT_PTR(i + 1), verbs[i].Caption.c_str());
  const int command = int(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, X, Y, 0, Control->Handle(), nullptr));
  DestroyMenu(menu);
  if (command <= 0 || size_t(command) > verbs.size()) return std::string();
  const std::string verb = verbs[size_t(command - 1)].Verb;
  auto* sink = dynamic_cast<IShellVerbSink*>(Control);
  bool handled = false;
  if (sink) sink->BeforeShellVerb(verb, handled);
  const bool ok = handled || ShellInvokeVerb(*Item, verb);
  // The sink may delete the node that owns Item, so Item must not be used after this call.
  if (sink) sink->AfterShellVerb(verb, ok);
  return verb;
}

void PopupShellContextMenu(TWinControl* View, TkcShellFolder* Item, TPoint MousePos, const TRect& Label,
                           bool& Handled) {
  if (!View || !Item) return;
  if (MousePos.X == -1 && MousePos.Y == -1) MousePos = View->ClientToScreen(TPoint(Label.Left, Label.Bottom));
  Handled = true;
  ShowShellContextMenu(View, Item, MousePos.X, MousePos.Y);
}

void TkcOpenVerbDirectory::Enter(const TkcShellFolder* Item) {
  char buf[4096];
  FSaved = getcwd(buf, sizeof buf) ? buf : "";
  // For "/srv/data/a.txt" this enters "/srv/data". On failure the directory has not changed, and
  // the cleared FSaved makes Leave do nothing.
  if (Item && !Item->IsVirtual() && chdir(std::filesystem::path(Item->FullPath()).parent_path().c_str()) != 0)
    FSaved.clear();
}

void TkcOpenVerbDirectory::Leave() {
  if (FSaved.empty()) return;
  if (chdir(FSaved.c_str()) != 0) {
    // the old folder is gone; the program works on from where it is
  }
  FSaved.clear();
}

}  // namespace skin
