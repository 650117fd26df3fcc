#include "skin/forms/scroll_box_wnd.h"

#include "classlib/forms.h"
#include "skin/core/animations.h"
#include "skin/core/control_paint.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"

namespace skin {

namespace {
constexpr int ScrollBoxFrame = 2;
}  // namespace

// Only a container that takes child controls is skinned here; any other scrolling control is
// left to the scroll-bar adapter.
bool TkcScrollBoxWnd::Skins() const {
  return SkinData && SkinData->HostControl && SkinData->HostControl->ControlStyle().Contains(csAcceptsControls);
}

void TkcScrollBoxWnd::PrepareCache() {
  TControl* owner = SkinData->HostControl;
  SkinData->PrepareCacheBitmap();
  if (!SkinData->CacheBitmap || SkinData->CacheBitmap->Width() == 0) return;
  TkcCacheInfo parent;
  SkinData->GetParentCacheInfo(parent);
  PaintSkinDataItem(*SkinData, parent, 0, TRect(0, 0, owner->Width(), owner->Height()),
                    TPoint(owner->Left(), owner->Top()), *SkinData->CacheBitmap, true);
  SkinData->BackgroundDirty = false;
}

void TkcScrollBoxWnd::PaintClient(HDC DC) {
  auto* owner = dynamic_cast<TWinControl*>(SkinData->HostControl);
  if (!owner || owner->ComponentState().Contains(csDestroying)) return;
  if (owner->Parent() && owner->Parent()->ControlState().Contains(csCreating)) return;
  SkinData->PaintLocked = SkinData->IsUpdating();
  if (SkinData->PaintLocked) return;
  GetWindowGeometry(this);
  HDC dc = DC ? DC : GetDC(AdaptedWnd);
  if (!dc) return;
  const int saved = SaveDC(dc);
  bool halfVisible = false;
  if (SkinData->DependsOnParentBackground()) {
    RECT clip{};
    GetClipBox(dc, &clip);
    halfVisible = clip.right - clip.left != owner->Width() || clip.bottom - clip.top != owner->Height();
  }
  const bool rebuild = SkinData->PartlyHidden || SkinData->BackgroundDirty;
  SkinData->PartlyHidden = halfVisible;
  if (rebuild) PrepareCache();
  if (SkinData->CacheBitmap && SkinData->CacheBitmap->Width() > 0) {
    const int w = owner->Width() - 2 * ScrollBoxFrame, h = owner->Height() - 2 * ScrollBoxFrame;
    CopyCacheExceptChildren(owner, SkinData, TRect(ScrollBoxFrame, ScrollBoxFrame, ScrollBoxFrame + w, ScrollBoxFrame + h),
                            TRect(0, 0, w, h), dc, false, 0, 0);
    PaintGraphicChildren(dc, owner, true, TPoint(0, 0));
  }
  BroadcastEndUpdate(owner);
  RestoreDC(dc, saved);
  if (!DC) ReleaseDC(AdaptedWnd, dc);
}

void TkcScrollBoxWnd::PaintFrame(HDC DC) {
  RECT wr{}, cr{};
  GetWindowRect(AdaptedWnd, &wr);
  GetClientRect(AdaptedWnd, &cr);
  WindowExtentX = wr.right - wr.left;
  WindowExtentY = wr.bottom - wr.top;
  HDC dc = DC ? DC : GetWindowDC(AdaptedWnd);
  if (!dc) return;
  PrepareCache();
  PaintScrollBars(AdaptedWnd, dc);
  const int frame = (WindowExtentX - cr.right) / 2;
  if (frame > 0 && SkinData->CacheBitmap && SkinData->CacheBitmap->Width() > 0) {
    TkBitmapDc src(*SkinData->CacheBitmap);
    CopyDcFrame(dc, 0, 0, WindowExtentX, WindowExtentY, src.Dc(), 0, 0, frame);
  }
  if (!DC) ReleaseDC(AdaptedWnd, dc);
}

void TkcScrollBoxWnd::SkinWndProc(TMessage& Message) {
  if (Detached || !Skins()) {
    TkcScrollWnd::SkinWndProc(Message);
    return;
  }
  TControl* owner = SkinData->HostControl;
  if (Message.Msg == SuiteMessage) {
    switch (SuiteSubCommand(uint32_t(Message.WParam))) {
      case scSkinLoaded:
      case scRepaintSkin:
        TkcScrollWnd::SkinWndProc(Message);
        ForwardToChildren(owner, AdaptedWnd, Message);
        return;
      case scSkinUnloaded: {
        SkinData->SectionIndex = -1;
        TControlStyle s = owner->ControlStyle();
        s.Exclude(csOpaque);
        owner->SetControlStyle(s);
        TkcScrollWnd::SkinWndProc(Message);
        return;
      }
      case scIsSkinned:
        Message.Result = 1;
        return;
      case scPrepareCache:
        return;
      case scAskApplication:
        Message.Result = reinterpret_cast<LRESULT>(Application);
        return;
      default:
        break;
    }
  } else if (SkinData->HasActiveSkin(false)) {
    switch (Message.Msg) {
      case WM_SETTEXT:
        if (IsWindowVisible(AdaptedWnd)) {
          SendMessageA(AdaptedWnd, WM_SETREDRAW, FALSE, 0);
          TkcScrollWnd::SkinWndProc(Message);
          SendMessageA(AdaptedWnd, WM_SETREDRAW, TRUE, 0);
          SkinData->BackgroundDirty = true;
          SendMessageA(AdaptedWnd, WM_PAINT, 0, 0);
          return;
        }
        break;
      case WM_PAINT: PaintThroughErase(); return;
      case WM_ERASEBKGND:
        PaintClient(reinterpret_cast<HDC>(Message.WParam));
        Message.Result = 1;
        return;
      case WM_WINDOWPOSCHANGING:
      case WM_WINDOWPOSCHANGED:
        if (SkinManager && SkinManager->IsSectionIndexValid(SkinData->SectionIndex) &&
            SkinManager->gd()[size_t(SkinData->SectionIndex)].Transparency != 0)
          SkinData->BackgroundDirty = true;
        break;
      case WM_NCPAINT: {
        if (!IsWindowVisible(AdaptedWnd) || OwnStyleChange) break;
        if (AnimationRunning) return;
        GetWindowGeometry(this);
        SkinData->PaintLocked = SkinData->IsUpdating();
        if (SkinData->PaintLocked) return;
        HDC dc = GetWindowDC(AdaptedWnd);
        if (!dc) return;
        RECT clip{};
        if (dc == SkinData->PrintDevice || GetClipBox(dc, &clip) != NULLREGION) {
          if (SkinData->BackgroundDirty) {
            if (!ColorsApplied) ApplySkinColors();
            PrepareCache();
          }
          const int saved = SaveDC(dc);
          PaintScrollBars(AdaptedWnd, dc);
          if (SkinData->CacheBitmap && SkinData->CacheBitmap->Width() > 0) {
            TkBitmapDc src(*SkinData->CacheBitmap);
            CopyDcFrame(dc, 0, 0, WindowExtentX, WindowExtentY, src.Dc(), 0, 0, ScrollBoxFrame);
          }
          RestoreDC(dc, saved);
        }
        ReleaseDC(AdaptedWnd, dc);
        Message.Result = 0;
        return;
      }
      case WM_UPDATEUISTATE:
        Message.Result = 1;
        return;
      case WM_PARENTNOTIFY:
        if (LOWORD(Message.WParam) == WM_CREATE || LOWORD(Message.WParam) == WM_DESTROY) {
          TkcScrollWnd::SkinWndProc(Message);
          if (LOWORD(Message.WParam) == WM_CREATE) RequestControlAdapters(owner);
          return;
        }
        break;
      case WM_PRINT:
        PaintClient(reinterpret_cast<HDC>(Message.WParam));
        PaintFrame(reinterpret_cast<HDC>(Message.WParam));
        return;
      case CM_TEXTCHANGED:
        SkinData->BackgroundDirty = true;
        break;
      case CM_SHOWINGCHANGED:
        if (owner->Visible()) {
          RequestControlAdapters(owner);
          TMessage loaded{SuiteMessage, SuiteWParam(scSkinLoaded), reinterpret_cast<LPARAM>(SkinManager), 0};
          ForwardToChildren(owner, AdaptedWnd, loaded);
          TMessage repaint{SuiteMessage, SuiteWParam(scRepaintSkin), reinterpret_cast<LPARAM>(SkinManager), 0};
          ForwardToChildren(owner, AdaptedWnd, repaint);
        }
        break;
      default:
        break;
    }
  }
  TkcScrollWnd::SkinWndProc(Message);
  if (Message.Msg == WM_WINDOWPOSCHANGING && !Detached) SendMessageA(AdaptedWnd, WM_NCPAINT, 0, 0);
}

}  // namespace skin
