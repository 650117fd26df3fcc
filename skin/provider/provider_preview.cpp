// The skin editor's live preview: a program started with "/kcpreview" announces its main form to
// the editor, which then sends skins to that form (WM_COPYDATA) and asks it to close ($A400).
#include "classlib/sysutils.h"
#include "skin/core/broadcasts.h"
#include "skin/provider/skin_provider.h"

namespace skin {

namespace {
std::string& EditorTitle() {
  static std::string title = DefaultSkinEditorTitle;
  return title;
}
}  // namespace

void SetSkinEditorTitle(const std::string& Title) { EditorTitle() = Title; }

void ReadPreviewCommandLine() { PreviewMode = ParamCount() >= 1 && ParamStr(1) == "/kcpreview"; }

void AnnouncePreviewWindow(HWND Wnd) {
  if (!PreviewMode || PreviewWindowHandle || !Wnd) return;
  TCustomForm* main = Application ? Application->MainForm() : nullptr;
  if (main && !(main->HandleAllocated() && main->Handle() == Wnd)) return;
  PreviewWindowHandle = Wnd;
  PreviewMode = false;
  for (int i = 0; i <= 100; ++i) {
    HWND editor = FindWindowA(nullptr, EditorTitle().c_str());
    if (!editor) return;
    if (SendMessageA(editor, SkinEditorMessage, 3, reinterpret_cast<LPARAM>(Wnd)) == 1) return;
  }
}

bool TkSkinProvider::EditorPreviewMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_COPYDATA:
      PassOn(Message);
      if (Message.Result == 0 && OwnerForm->HandleAllocated() && OwnerForm->Handle() == PreviewWindowHandle &&
          !ApplyingPreview && Message.LParam) {
        ApplyingPreview = true;
        if (TkSkinManager* M = SkinManager()) ApplyEditorPreview(*M, Message);
        ApplyingPreview = false;
      }
      return true;
    case SkinEditorMessage:
      switch (Message.WParam) {
        case 1: OwnerForm->Close(); break;
        case 3: PassOn(Message); break;
        case 4: Message.Result = 1; break;
        default: break;
      }
      return true;
    case CM_RECREATEWND:
      PassOn(Message);
      if (PreviewWindowHandle && !IsWindow(PreviewWindowHandle) && OwnerForm->HandleAllocated()) {
        // the previewed window was made anew: the editor is told the new one
        PreviewWindowHandle = nullptr;
        PreviewMode = true;
        AnnouncePreviewWindow(OwnerForm->Handle());
      }
      return true;
    default:
      return false;
  }
}

void TkSkinProvider::AnnounceIfPreviewed() {
  if (!PreviewMode || !OwnerForm || !OwnerForm->HandleAllocated()) return;
  TCustomForm* main = Application ? Application->MainForm() : nullptr;
  if (!main || main == OwnerForm) AnnouncePreviewWindow(OwnerForm->Handle());
}

}  // namespace skin
