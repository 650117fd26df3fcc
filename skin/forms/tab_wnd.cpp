/*
 * Paints tab controls, page controls and their pages from the skin. The style bits of the native
 * control decide side and kind of the tabs, and pure functions turn its rectangles into those of
 * faces, tab strip and page. PaintTabControl puts the unselected tabs and the page into the cache,
 * then draws the selected tab over a copy that goes to the window. Page adapters take their
 * background from the tab control's picture at their own offset, so the control has to be painted
 * before them. The scroll arrows get a TkcSpinWnd owned by the tab adapter, and the page adapters
 * live in a list shared by the module.
 */
#include "skin/forms/tab_wnd.h"

#include <algorithm>
#include <cstring>

#include "platform/controls/controls.h"
#include "skin/core/animations.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_regions.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"
#include "skin/forms/adapter_fonts.h"
#include "skin/forms/dialog_hook.h"

namespace skin {

namespace {

// The bottom-or-right bit has two meanings: alone it puts the tabs at the bottom, together with
// the vertical bit on the right.
constexpr uint32_t TabStyleVertical = 0x80, TabStyleBottomOrRight = 0x2, TabStyleFlat = 0x8,
                   TabStyleButtons = 0x100;
constexpr int TabTextLimit = 4096;

std::vector<std::unique_ptr<TkcPageWnd>>& PageAdapterList() {
  static std::vector<std::unique_ptr<TkcPageWnd>> list;
  return list;
}

// Takes ownership of A. Detached adapters are removed first, so the list does not grow while pages
// are created and destroyed.
void AddPageAdapter(TkcPageWnd* A) {
  auto& list = PageAdapterList();
  // Pages whose windows are gone no longer need their adapters.
  list.erase(std::remove_if(list.begin(), list.end(), [](const auto& P) { return P->Detached; }), list.end());
  list.emplace_back(A);
}

// Copies Src to (X, Y) of Dst leaving the pixels inside Exclude (Dst coordinates) untouched.
void TabCopyExcept(TkBitmap32& Dst, int X, int Y, const TkBitmap32& Src, const TRect& Exclude) {
  for (int y = 0; y < Src.Height(); ++y) {
    const int dy = Y + y;
    if (dy < 0 || dy >= Dst.Height()) continue;
    for (int x = 0; x < Src.Width(); ++x) {
      const int dx = X + x;
      if (dx < 0 || dx >= Dst.Width()) continue;
      if (dx >= Exclude.Left && dx < Exclude.Right && dy >= Exclude.Top && dy < Exclude.Bottom) continue;
      Dst.At(dx, dy) = Src.At(x, y);
    }
  }
}

bool TabSkinActive(TkcMainWnd* A) { return !A->Detached && A->SkinData && A->SkinData->HasActiveSkin(false); }

}  // namespace

// ---- pure rules ----

int TabPositionOfStyle(uint32_t Style) {
  if (!(Style & TabStyleVertical)) return (Style & TabStyleBottomOrRight) ? tpBottom : tpTop;
  return (Style & TabStyleBottomOrRight) ? tpRight : tpLeft;
}

// The flat bit wins when the button bit is set as well.
int TabKindOfStyle(uint32_t Style) {
  if (Style & TabStyleFlat) return 2;
  return (Style & TabStyleButtons) ? 1 : 0;
}

// Turns the control's item rectangle into the face to paint; buttons and zero-width items come
// back unchanged. For tabs on top, (10, 2, 60, 20) becomes (8, 0, 62, 22) when selected, so it
// overlaps its neighbours, and (10, 2, 59, 24) otherwise. The steps build on each other and on the
// adjustment made before the switch, so changing one moves the final edge.
TRect TabFaceRect(TRect R, int Position, int Kind, bool Selected) {
  if (Kind != 0 || R.Left == R.Right) return R;
  const int S = Selected ? 1 : 0;
  if (Selected) {
    R.Bottom -= 1;
  } else {
    R.Bottom += 3;
    R.Right -= 1;
  }
  auto inflate = [&R](int DX, int DY) {
    R.Left -= DX;
    R.Right += DX;
    R.Top -= DY;
    R.Bottom += DY;
  };
  switch (Position) {
    case tpTop:
      inflate(2 * S, 2 * S);
      R.Bottom += 1;
      break;
    case tpBottom:
      inflate(2 * S, S);
      R.Top -= 2;
      R.Bottom += Selected ? 1 : -3;
      break;
    case tpLeft:
      inflate(0, 1);
      R.Right += 2;
      if (Selected) {
        inflate(1, 1);
      } else {
        R.Bottom -= 4;
        R.Right += 2;
      }
      break;
    default:
      inflate(1, 0);
      R.Left -= 1;
      R.Right -= 1;
      R.Top -= 1;
      R.Bottom -= 1;
      if (Selected) {
        inflate(1, 1);
        R.Bottom += 3;
      } else {
        R.Bottom -= 2;
      }
      break;
  }
  return R;
}

// Has to stay the complement of TabsAreaRectOf: both cut at the same line. With D.Top = 26 and
// tabs on top the strip ends at 22 and the page starts there. Without tabs the page fills the
// window.
TRect TabPageRectOf(int W, int H, const TRect& D, int Position, bool HasTabs) {
  TRect r(0, 0, W, H);
  if (!HasTabs) return r;
  switch (Position) {
    case tpTop: r.Top = D.Top - 4; break;
    case tpBottom: r.Bottom = D.Bottom + 2; break;
    case tpLeft: r.Left = D.Left - 1; break;
    default: r.Right = D.Right + 1; break;
  }
  return r;
}

TRect TabsAreaRectOf(int W, int H, const TRect& D, int Position, bool HasTabs) {
  TRect r(0, 0, W, H);
  if (!HasTabs) return r;
  switch (Position) {
    case tpTop: r.Bottom = D.Top - 4; break;
    case tpBottom: r.Top = D.Bottom + 2; break;
    case tpLeft: r.Right = D.Left - 1; break;
    default: r.Left = D.Right + 1; break;
  }
  return r;
}

// Counts rows from the outer edge towards the page, starting at 1. On top, tabs 18 high with
// bottoms at 20 and 38 give (9 + 20) / 18 = 1 and (9 + 38) / 18 = 2. On the right and bottom the
// count runs backwards from Rows, since there the row nearest the page comes first in the
// coordinates. Half a tab is added so that small offsets do not change the row, and empty
// rectangles leave before the division.
int TabRowOf(const TRect& R2, int Rows, const TRect& A, int Position) {
  if (Rows < 2) return 1;
  const int w = R2.Width(), h = R2.Height();
  if (w <= 0 || h <= 0) return 1;
  switch (Position) {
    case tpTop: return (h / 2 + R2.Bottom) / h;
    case tpLeft: return (w / 2 + R2.Right) / w;
    case tpRight: return Rows - (R2.Right + w / 2 - A.Left) / w + 1;
    default: return Rows - (R2.Bottom + h / 2 - A.Top) / h + 1;
  }
}

// ---- the tab-control adapter ----

TkcTabControlWnd::~TkcTabControlWnd() {
  Leave();
  FreeScroller();
}

void TkcTabControlWnd::AfterConstruction() {
  if (FSection.empty()) FSection = "PAGECONTROL";
  TkcMainWnd::AfterConstruction();
}

void TkcTabControlWnd::FreeScroller() {
  delete ScrollerAdapter;
  ScrollerAdapter = nullptr;
}

int TkcTabControlWnd::TabPosition() const { return TabPositionOfStyle(uint32_t(GetWindowLongA(AdaptedWnd, GWL_STYLE))); }
int TkcTabControlWnd::TabKind() const { return TabKindOfStyle(uint32_t(GetWindowLongA(AdaptedWnd, GWL_STYLE))); }
int TkcTabControlWnd::TabCount() const { return int(SendMessageA(AdaptedWnd, TCM_GETITEMCOUNT, 0, 0)); }
int TkcTabControlWnd::SelectedTab() const { return int(SendMessageA(AdaptedWnd, TCM_GETCURSEL, 0, 0)); }

// Works from the stored window extents, so GetWindowGeometry has to have run for the current size.
// The extra 2 on the top feeds TabPageRectOf, which takes 4 off again: a native top of 24 becomes
// 26 here and 22 for the page.
void TkcTabControlWnd::DisplayRect(TRect& R) {
  RECT r{0, 0, WindowExtentX, WindowExtentY};
  SendMessageA(AdaptedWnd, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  R = TRect(r.left, r.top + 2, r.right, r.bottom);
}

void TkcTabControlWnd::PageRect(TRect& R) {
  TRect d;
  DisplayRect(d);
  R = TabPageRectOf(WindowExtentX, WindowExtentY, d, TabPosition(), TabCount() > 0);
}

TRect TkcTabControlWnd::TabsAreaRect() {
  TRect d;
  DisplayRect(d);
  return TabsAreaRectOf(WindowExtentX, WindowExtentY, d, TabPosition(), TabCount() > 0);
}

TRect TkcTabControlWnd::TabRect(int Index, bool Selected) {
  // An index out of range yields an empty rectangle, for which neither PaintTab nor
  // DrawSelectedTab paints a face.
  if (Index < 0 || Index >= TabCount()) return TRect();
  RECT r{};
  SendMessageA(AdaptedWnd, TCM_GETITEMRECT, WPARAM(Index), reinterpret_cast<LPARAM>(&r));
  return TabFaceRect(TRect(r.left, r.top, r.right, r.bottom), TabPosition(), TabKind(), Selected);
}

int TkcTabControlWnd::TabRow(int Index) {
  const int rows = int(SendMessageA(AdaptedWnd, TCM_GETROWCOUNT, 0, 0));
  if (rows < 2) return 1;
  RECT r{};
  SendMessageA(AdaptedWnd, TCM_GETITEMRECT, WPARAM(Index), reinterpret_cast<LPARAM>(&r));
  return TabRowOf(TRect(r.left, r.top, r.right, r.bottom), rows, TabsAreaRect(), TabPosition());
}

// Only the standard section is varied by side; a section chosen by the caller is kept for every
// side. A control without tabs is painted as a plain surface.
std::string TkcTabControlWnd::PageSectionName() const {
  if (TabCount() <= 0) return "CHECKBOX";
  std::string s = SkinData->SkinSection();
  if (s != "PAGECONTROL") return s;
  static const char* const byPosition[4] = {"PAGECONTROL", "PAGECONTROLBOTTOM", "PAGECONTROLLEFT", "PAGECONTROLRIGHT"};
  // A skin without the section of this side keeps the top one rather than an unpainted page.
  TkSkinManager* M = SkinData->SkinManager();
  const char* name = byPosition[TabPosition()];
  return (M && M->FindSectionIndex(name) >= 0) ? name : s;
}

// A skin whose very first section is TABTOP still has skinned tabs: only a missing one means none.
bool TkcTabControlWnd::TabSkinItems(int& Section, std::string& Name, int& Mask) const {
  TkSkinManager* M = SkinData->SkinManager();
  if (!M || M->ConstData.TabIndexes[0] < 0) return false;
  switch (TabKind()) {
    case 1:
      Name = "BUTTON";
      Section = M->FindSectionIndex(Name);
      Mask = M->FindMaskExact(Name, "BORDERSMASK");
      break;
    case 2:
      Name = "TOOLBUTTON";
      Section = M->FindSectionIndex(Name);
      Mask = M->FindMaskExact(Name, "BORDERSMASK");
      break;
    default: {
      static const char* const names[4] = {"TABTOP", "TABBOTTOM", "TABLEFT", "TABRIGHT"};
      const int p = TabPosition();
      Name = names[p];
      Section = M->ConstData.TabIndexes[size_t(p)];
      Mask = M->ConstData.TabMasks[size_t(p)];
      break;
    }
  }
  return M->IsSectionIndexValid(Section) && M->IsMaskIndexValid(Mask);
}

// Brings the arrows' adapter in line with the up-down child, which may come and go with the width
// of the tabs. It does nothing without an active skin, which is why SkinUnloaded frees the adapter
// itself.
void TkcTabControlWnd::UpdateScrollerAdapter() {
  if (!TabSkinActive(this)) return;
  HWND upDown = FindWindowExA(AdaptedWnd, nullptr, "msctls_updown32", nullptr);
  if (!upDown) {
    FreeScroller();
    return;
  }
  // An adapter still attached to the same arrows is kept: replacing it here could free it while
  // it is handling the click that made the tabs scroll and repaint.
  if (ScrollerAdapter && !ScrollerAdapter->Detached && ScrollerAdapter->AdaptedWnd == upDown) return;
  FreeScroller();
  ScrollerAdapter = NewAdapter<TkcSpinWnd>(upDown, nullptr, SkinData->SkinManager(), "UPDOWNBTN", true);
}

void TkcTabControlWnd::PaintTabsArea(TkBitmap32& Cache, const TkcCacheInfo& Parent) {
  const TRect a = TabsAreaRect();
  if (a.Width() <= 0 || a.Height() <= 0) return;
  if (Parent.Ready && Parent.Bmp) {
    // The source point is the control's place in its parent plus the strip's place in the control
    // plus the picture's own offset: 10 + 0 + 5 reads from x = 15.
    const int sx = PosInParent.X + a.Left + Parent.X, sy = PosInParent.Y + a.Top + Parent.Y;
    CopyRect(Cache, a.Left, a.Top, *Parent.Bmp,
             TRect(sx, sy, sx + std::min(a.Width(), Parent.Bmp->Width()), sy + std::min(a.Height(), Parent.Bmp->Height())));
  } else {
    FillArgbRect(Cache, a, Parent.FillColor == clSkinKey ? ColorToRGB(clBtnFace) : Parent.FillColor, 255);
  }
  const int rows = std::max(1, int(SendMessageA(AdaptedWnd, TCM_GETROWCOUNT, 0, 0)));
  const int sel = SelectedTab(), n = TabCount();
  // Rows are painted from the outer edge inwards, so a row nearer the page covers the overlap of
  // the one behind it. The selected tab is left out here and drawn last by DrawSelectedTab.
  for (int row = 1; row <= rows; ++row)
    for (int i = 0; i < n; ++i)
      if (i != sel && TabRow(i) == row) PaintTab(i, 0, TPoint(0, 0), Cache);
}

// The tab is composed on a bitmap that starts as the frame's own pixels, so whatever the face
// leaves uncovered keeps what was there. The negative offset moves the tab's rectangle to the
// bitmap's origin.
void TkcTabControlWnd::DrawSelectedTab(int Index, TkBitmap32& Frame) {
  if (Index < 0) return;
  const TRect r = TabRect(Index, true);
  TkBitmap32 b(std::max(0, r.Width()), std::max(0, r.Height()));
  if (b.Empty()) return;
  CopyRect(b, 0, 0, Frame, r);
  PaintTab(Index, 2, TPoint(-r.Left, -r.Top), b);
  CopyRect(Frame, r.Left, r.Top, b, TRect(0, 0, b.Width(), b.Height()));
}

// Draws face, then image and caption of one tab into Target. Offset converts from control
// coordinates to Target's: zero when Target is the cache, minus the tab's origin when it is the
// small bitmap of DrawSelectedTab. The face takes its background from the cache in both cases, so
// the strip must have been filled before.
void TkcTabControlWnd::PaintTab(int Index, int State, TPoint Offset, TkBitmap32& Target) {
  if (Index < 0) return;
  TkSkinManager* M = SkinData->SkinManager();
  if (!M) return;
  const int sel = SelectedTab();
  TRect r = TabRect(Index, State == 2 && Index == sel);
  std::vector<char> text(TabTextLimit + 1, '\0');
  TCITEMA item;
  item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
  item.pszText = text.data();
  item.cchTextMax = TabTextLimit;
  SendMessageA(AdaptedWnd, TCM_GETITEMA, WPARAM(Index), reinterpret_cast<LPARAM>(&item));
  const std::string caption(text.data());

  int tabSection = -1, tabMask = -1;
  std::string tabName;
  const bool skinned = TabSkinItems(tabSection, tabName, tabMask);
  TkBitmap32* cache = SkinData->CacheBitmap.get();
  if (skinned && cache && r.Width() > 0 && r.Height() > 0) {
    TkBitmap32 t(r.Width(), r.Height());
    if (State == 2 && Index == sel) {
      CopyRect(t, 0, 0, *cache, r);
      CopyRect(Target, r.Left + Offset.X, r.Top + Offset.Y, t, TRect(0, 0, t.Width(), t.Height()));
      // The face is painted at Target's origin, so this branch relies on an Offset that brings the
      // tab's rectangle to (0, 0), as DrawSelectedTab passes it.
      PaintSectionItem(tabSection, tabName, BuildCacheInfo(&t, 0, 0), 2, TRect(0, 0, t.Width(), t.Height()),
                       TPoint(0, 0), Target, M);
    } else {
      PaintSectionItem(tabSection, tabName, BuildCacheInfo(cache, 0, 0), State, TRect(0, 0, t.Width(), t.Height()),
                       TPoint(r.Left, r.Top), t, M);
      const int p = TabPosition();
      // An unselected face on the top or left reaches into the page, so its pixels there are
      // dropped. A face ending at 24 with a page starting at 22 loses its last two rows.
      if (p == tpTop || p == tpLeft) {
        TRect page;
        PageRect(page);
        TabCopyExcept(Target, r.Left + Offset.X, r.Top + Offset.Y, t, page);
      } else {
        CopyRect(Target, r.Left + Offset.X, r.Top + Offset.Y, t, TRect(0, 0, t.Width(), t.Height()));
      }
    }
  }
  r = TRect(r.Left + Offset.X, r.Top + Offset.Y, r.Right + Offset.X, r.Bottom + Offset.Y);

  auto* owner = SkinData ? dynamic_cast<TCustomTabControl*>(SkinData->HostControl) : nullptr;
  // The handler replaces caption and image but not the skinned face, which is already in Target.
  // It gets the rectangle in Target's coordinates, matching the DC on the canvas.
  if (owner && dynamic_cast<TPageControl*>(owner) && owner->OwnerDraw() && owner->OnDrawTab) {
    TkBitmapDc dc(Target);
    if (dc.Dc()) {
      owner->Canvas()->SetHandle(dc.Dc());
      owner->OnDrawTab(owner, Index, r, State == 2);
      owner->Canvas()->SetHandle(nullptr);
      dc.StoreInto(Target);
    }
    return;
  }

  HFONT font = owner ? owner->Font()->Handle() : reinterpret_cast<HFONT>(SendMessageA(AdaptedWnd, WM_GETFONT, 0, 0));
  HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageA(AdaptedWnd, TCM_GETIMAGELIST, 0, 0));
  const bool hasImage = images && item.iImage >= 0 && item.iImage < ImageList_GetImageCount(images);
  int iw = 0, ih = 0;
  if (hasImage) ImageList_GetIconSize(images, &iw, &ih);
  const int p = TabPosition();
  const TkTextFont tf = TextFontOfHandle(font);
  if (p == tpTop || p == tpBottom) {
    if (hasImage) {
      const int textW = FontTextSize(tf, caption).cx;
      // Image, gap and text are centred as one block. In a tab 100 wide with a text of 40 and an
      // image of 16 the image starts at (100 - 64) / 2 = 18; the text, centred in the 84 pixels
      // left after r.Left moves, starts at 38, leaving a gap of 4.
      const int x = r.Left + (r.Width() - (textW + iw + 8)) / 2, y = r.Top + (r.Height() - ih) / 2;
      TkBitmapDc dc(Target);
      if (dc.Dc()) {
        ImageList_Draw(images, item.iImage, dc.Dc(), x, y, ILD_NORMAL);
        dc.StoreInto(Target);
      }
      r.Left += iw;
    }
    DrawArgbText(Target, caption, false, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, tabSection, State != 0, M,
                 ColorToRGB(clBtnText), tf);
    return;
  }

  // Tabs on a side: the caption turned a quarter, reading upward on the left and downward on the right.
  LOGFONTA lf{};
  if (!font || GetObjectA(ToObj(font), sizeof(lf), &lf) <= 0) {
    std::strcpy(lf.lfFaceName, "Arial");
    lf.lfHeight = -11;
  }
  // Angles are tenths of a degree counter-clockwise: -2700 equals a quarter turn to the left, -900
  // one to the right.
  lf.lfEscapement = lf.lfOrientation = p == tpLeft ? -2700 : -900;
  lf.lfWeight = FW_NORMAL;
  // MS Sans Serif is a bitmap font, which GDI cannot turn, so a scalable face takes its place.
  if (std::strcmp(lf.lfFaceName, "MS Sans Serif") == 0) std::strcpy(lf.lfFaceName, "Arial");
  TColor color = ColorToRGB(clBtnText);
  if (M->IsSectionIndexValid(tabSection)) {
    const TkGeneralData& g = M->gd()[size_t(tabSection)];
    color = (State != 0 && g.States > 1) ? g.HotFontColor[0] : g.FontColor[0];
  }
  // Measured unturned: textW later runs along the tab's height and textH across its width. An
  // empty caption borrows the height of a letter.
  const int textW = FontTextSize(tf, caption).cx, textH = FontTextSize(tf, caption.empty() ? "A" : caption).cy;
  if (p == tpRight) r = TRect(r.Left - 2, r.Top - 1, r.Right - 2, r.Bottom - 1);
  TkBitmapDc dc(Target);
  if (!dc.Dc()) return;
  HFONT rotated = CreateFontIndirectA(&lf);
  HFONT oldFont = SelectObject(dc.Dc(), rotated);
  SetBkMode(dc.Dc(), TRANSPARENT);
  SetTextColor(dc.Dc(), ColorToRGB(color));
  int tx, ty;
  if (p == tpLeft) {
    if (hasImage) {
      if (State == 2 && Index == sel) r = TRect(r.Left + 2, r.Top, r.Right + 2, r.Bottom);
      // Reading upward, the block starts at the bottom with the image. For a tab 100 high, an
      // image of 16 and a text of 40 the image's top is at Bottom - 20 - 16, and the text starts 4
      // pixels above it and ends 20 below the tab's top.
      const int y0 = r.Bottom - (r.Height() - (ih + textW + 4)) / 2 - ih;
      ImageList_Draw(images, item.iImage, dc.Dc(), r.Left + (r.Width() - iw) / 2, y0, ILD_NORMAL);
      tx = r.Left + (r.Width() - textH) / 2;
      ty = y0 - 4;
    } else {
      tx = r.Left + (r.Width() - textH) / 2;
      ty = r.Bottom - (r.Height() - textW) / 2;
    }
  } else {
    if (hasImage) {
      if (State == 2 && Index == sel) r = TRect(r.Left + 2, r.Top, r.Right + 2, r.Bottom);
      const int y0 = r.Top + (r.Height() - (ih + textW + 4)) / 2;
      ImageList_Draw(images, item.iImage, dc.Dc(), r.Left + (r.Width() - iw) / 2, y0, ILD_NORMAL);
      tx = r.Left + (r.Width() - textH) / 2 + textH;
      ty = y0 + ih + 4;
    } else {
      // Text turned to the right has its upper edge facing right, and the output point is its
      // upper left corner, so x is the right side of the line: hence the added textH, which the
      // left-hand case does not need.
      tx = r.Left + (r.Width() - textH) / 2 + textH;
      ty = r.Top + (r.Height() - textW) / 2;
    }
  }
  RECT clip{r.Left, r.Top, r.Right, r.Bottom};
  ExtTextOutA(dc.Dc(), tx, ty, ETO_CLIPPED, &clip, caption.c_str(), UINT(caption.size()), nullptr);
  // The old font goes back first, because a font still selected into a DC must not be deleted.
  SelectObject(dc.Dc(), oldFont);
  DeleteObject(rotated);
  dc.StoreInto(Target);
}

// The DC that comes with an erase message is used only while printing or animating; otherwise the
// control fetches a client DC and releases it at the end. A locked control returns early and is
// painted after scParentUpdateDone clears the lock.
void TkcTabControlWnd::PaintTabControl(HDC GivenDc, bool FromPrint) {
  GetWindowGeometry(this);
  SkinData->PaintLocked = SkinData->IsUpdating();
  if (SkinData->PaintLocked) return;
  TkSkinManager* M = SkinData->SkinManager();
  if (!M) return;
  const bool useGiven = GivenDc && (FromPrint || AnimationRunning || (SkinData->StateBits & sbPrinting));
  HDC dc = useGiven ? GivenDc : GetDC(AdaptedWnd);
  if (!dc) return;
  SkinData->BackgroundDirty = true;
  const std::string page = PageSectionName();
  // The section follows the side the tabs are on now, so it is resolved again on each paint before
  // anything uses SectionIndex.
  SkinData->SectionIndex = M->FindSectionIndex(page);
  TkcCacheInfo parent;
  GetWindowParentCacheInfo(AdaptedWnd, parent);
  SkinData->PrepareCacheBitmap();
  const int W = WindowExtentX, H = WindowExtentY;
  const bool tabs = TabCount() > 0;
  if (SkinData->BackgroundDirty) {
    SkinData->CacheBitmap->SetSize(W, H);
    // The strip goes first, and the page is painted after it, over anything a tab left inside the
    // page's rectangle.
    if (tabs) PaintTabsArea(*SkinData->CacheBitmap, parent);
    TRect pr;
    PageRect(pr);
    PaintSectionItem(SkinData->SectionIndex, page, parent, 0, pr, TPoint(PosInParent.X + pr.Left, PosInParent.Y + pr.Top),
                     *SkinData->CacheBitmap, M);
    SkinData->BackgroundDirty = false;
  }
  // The selected tab never goes into the cache: it is drawn over a copy of it.
  TkBitmap32 frame(W, H);
  // Keeping the cache free of the selected tab matters to PaintTab, which reads from it what lies
  // beneath that tab.
  CopyRect(frame, 0, 0, *SkinData->CacheBitmap, TRect(0, 0, W, H));
  const int sel = tabs ? SelectedTab() : -1;
  if (sel >= 0) DrawSelectedTab(sel, frame);
  BlitToDc(dc, 0, 0, W, H, frame, 0, 0);
  // Controls without a window of their own get no paint message, so their parent has to draw them
  // into the same DC.
  if (auto* owner = dynamic_cast<TWinControl*>(SkinData->HostControl)) PaintGraphicChildren(dc, owner, true, TPoint(0, 0));
  if (!useGiven) ReleaseDC(AdaptedWnd, dc);
}

// Without a skin only the suite's commands are answered here; with one the adapter paints the
// control itself and follows its size and tabs after the chain's processing. A handler answers
// true when the message ends there.
void TkcTabControlWnd::SkinWndProc(TMessage& Message) {
  if (Detached || !SkinData) {
    TkcMainWnd::SkinWndProc(Message);
    return;
  }
  const bool active = SkinData->HasActiveSkin(false);
  // Suite commands are handled before the skin test, because a control without a skin still has to
  // hear that one was loaded.
  if (Message.Msg == SuiteMessage) {
    if (!SuiteCommand(Message, active)) TkcMainWnd::SkinWndProc(Message);
    return;
  }
  if (!active) {
    TkcMainWnd::SkinWndProc(Message);
    return;
  }
  if (!SkinnedMessage(Message)) DefaultPath(Message);
}

// LParam carries the manager for the load, unload and repaint commands, and forUs is used for
// those alone. The answers that depend on painting return Active, so without a skin they continue
// down the chain. scAskBandHeight replies with the manager itself, which AttachPageAdapters relies
// on.
bool TkcTabControlWnd::SuiteCommand(TMessage& Message, bool Active) {
  const bool forUs = reinterpret_cast<TkSkinManager*>(Message.LParam) == SkinData->SkinManager();
  switch (SuiteSubCommand(uint32_t(Message.WParam))) {
    case scSkinLoaded: SkinLoaded(Message, forUs); return true;
    case scSkinUnloaded: SkinUnloaded(Message, forUs); return true;
    case scRepaintSkin: RepaintSkin(Message, forUs); return true;
    case scParentUpdateDone: if (Active) RepaintAfterParentUpdate(); return Active;
    case scIsSkinned: Message.Result = 1; return true;
    case scAskUpdating: if (Active) Message.Result = SkinData->PaintLocked ? 1 : 0; return Active;
    case scAskBandHeight: Message.Result = reinterpret_cast<LRESULT>(SkinData->SkinManager()); return true;
    case scAskBgInfo: if (Active) CommonControlMessage(Message, SkinData); return Active;
    default: return false;
  }
}

bool TkcTabControlWnd::SkinnedMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_PAINT: PaintThroughErase(); return true;
    case WM_ERASEBKGND: return WMEraseBkgnd(Message);
    case WM_NCPAINT: return true;
    case WM_PRINT: WMPrint(Message); return true;
    case TCM_SETCURSEL: TCMSetCurSel(Message); return true;
    default: return false;
  }
}

// Down the chain; then a window that shrank is painted again and the tab scroller follows.
void TkcTabControlWnd::DefaultPath(TMessage& Message) {
  // The extents are saved before the chain runs, since the comparison in Resized needs the size
  // from before the change.
  const int oldW = WindowExtentX, oldH = WindowExtentY;
  const UINT msg = Message.Msg;
  TkcMainWnd::SkinWndProc(Message);
  if (Detached) return;
  switch (msg) {
    case WM_SIZE: Resized(oldW, oldH); break;
    case CM_CONTROLLISTCHANGE: UpdateScrollerAdapter(); break;
    default: break;
  }
}

void TkcTabControlWnd::SkinLoaded(TMessage& Message, bool ForUs) {
  if (ForUs) CommonControlMessage(Message, SkinData);
  ForwardToChildren(SkinData->HostControl, AdaptedWnd, Message);
}

// The scroller is freed explicitly once no skin is left, because UpdateScrollerAdapter returns
// early in that state. Children hear the command before the final redraw, which repaints them
// together with the frame.
void TkcTabControlWnd::SkinUnloaded(TMessage& Message, bool ForUs) {
  if (ForUs) {
    CommonControlMessage(Message, SkinData);
    UpdateScrollerAdapter();
    if (!SkinData->HasActiveSkin(false)) FreeScroller();
  }
  ForwardToChildren(SkinData->HostControl, AdaptedWnd, Message);
  if (!ForUs) return;
  InvalidateRect(AdaptedWnd, nullptr, TRUE);
  RedrawWindow(AdaptedWnd, nullptr, nullptr,
               RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW |
                   RDW_FRAME);
}

void TkcTabControlWnd::RepaintSkin(TMessage& Message, bool ForUs) {
  if (ForUs) {
    CommonControlMessage(Message, SkinData);
    InvalidateRect(AdaptedWnd, nullptr, TRUE);
    UpdateScrollerAdapter();
  }
  ForwardToChildren(SkinData->HostControl, AdaptedWnd, Message);
}

void TkcTabControlWnd::RepaintAfterParentUpdate() {
  SkinData->PaintLocked = false;
  InvalidateRect(AdaptedWnd, nullptr, TRUE);
}

// A hidden window answers false and takes the default path. The arrows are checked after painting
// on every erase, so a scroller that has just appeared gets its adapter without waiting for a
// resize.
bool TkcTabControlWnd::WMEraseBkgnd(TMessage& Message) {
  if (!IsWindowVisible(AdaptedWnd)) return false;
  if (!AnimationRunning) PaintTabControl(reinterpret_cast<HDC>(Message.WParam), false);
  UpdateScrollerAdapter();
  Message.Result = 0;
  return true;
}

void TkcTabControlWnd::WMPrint(TMessage& Message) {
  UpdateScrollerAdapter();
  PaintTabControl(reinterpret_cast<HDC>(Message.WParam), true);
}

// The selection changes without the control painting in between.
void TkcTabControlWnd::TCMSetCurSel(TMessage& Message) {
  SendMessageA(AdaptedWnd, WM_SETREDRAW, FALSE, 0);
  TkcMainWnd::SkinWndProc(Message);
  if (!Detached) SendMessageA(AdaptedWnd, WM_SETREDRAW, TRUE, 0);
}

// Redraws when either dimension got smaller: going from 300 x 200 to 280 x 220 counts because of
// the width. Children are excluded from this redraw.
void TkcTabControlWnd::Resized(int OldWidth, int OldHeight) {
  UpdateScrollerAdapter();
  RECT r{};
  GetWindowRect(AdaptedWnd, &r);
  if (r.right - r.left < OldWidth || r.bottom - r.top < OldHeight)
    RedrawWindow(AdaptedWnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_NOINTERNALPAINT | RDW_NOERASE | RDW_NOCHILDREN | RDW_FRAME);
}

// ---- the page-control adapter ----

void TkcPageControlWnd::AfterConstruction() {
  TkcTabControlWnd::AfterConstruction();
  AttachPageAdapters();
}

// May be called repeatedly: a page that already answers scIsSkinned is skipped, so none gets two
// adapters. Sheets without a window yet are passed over and picked up by a later call from
// SkinWndProc. When the host is not a TPageControl, the direct child windows are taken as pages.
void TkcPageControlWnd::AttachPageAdapters() {
  if (auto* pc = dynamic_cast<TPageControl*>(SkinData->HostControl)) {
    for (int i = 0; i < pc->PageCount(); ++i) {
      TTabSheet* sheet = pc->Pages(i);
      if (!sheet->HandleAllocated() || QueryWindowFlag(sheet->Handle(), scIsSkinned)) continue;
      auto* a = NewAdapter<TkcPageWnd>(sheet->Handle(), nullptr, SkinManager, "CHECKBOX", true);
      // Set after creation, since the adapter's AfterConstruction clears Sheet.
      a->Sheet = sheet;
      AddPageAdapter(a);
    }
    return;
  }
  for (HWND c = GetWindow(AdaptedWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (GetParent(c) != AdaptedWnd) continue;
    auto* m = reinterpret_cast<TkSkinManager*>(SendSuiteCommand(AdaptedWnd, scAskBandHeight));
    if (!m || QueryWindowFlag(c, scIsSkinned)) continue;
    AddPageAdapter(NewAdapter<TkcPageWnd>(c, nullptr, m, "CHECKBOX", true));
  }
}

void TkcPageControlWnd::SkinWndProc(TMessage& Message) {
  if (!TabSkinActive(this)) {
    TkcTabControlWnd::SkinWndProc(Message);
    return;
  }
  switch (Message.Msg) {
    case WM_ERASEBKGND:
      if (!IsWindowVisible(AdaptedWnd)) break;
      if (!AnimationRunning) PaintTabControl(reinterpret_cast<HDC>(Message.WParam), false);
      Message.Result = 1;
      return;
    case WM_NCPAINT:
      AttachPageAdapters();
      return;
    case WM_PARENTNOTIFY:
      // The low word names the event; a created or destroyed child means the set of pages may have
      // changed.
      if (LOWORD(Message.WParam) == WM_CREATE || LOWORD(Message.WParam) == WM_DESTROY) AttachPageAdapters();
      break;
    case WM_PRINT:
      UpdateScrollerAdapter();
      AttachPageAdapters();
      PaintTabControl(reinterpret_cast<HDC>(Message.WParam), true);
      return;
    case TCM_SETCURSEL:
      if (SkinData->HostControl) {
        // Pages and their controls are adapted before the base class passes the selection change
        // on, so the page about to show is already skinned.
        AttachPageAdapters();
        RequestControlAdapters(SkinData->HostControl);
      }
      break;
    default:
      break;
  }
  TkcTabControlWnd::SkinWndProc(Message);
}

// ---- the page adapter ----

void TkcPageWnd::AfterConstruction() {
  TkcMainWnd::AfterConstruction();
  Sheet = nullptr;
  GetWindowGeometry(this);
}

// Needs a DC in WParam and a parent window; otherwise it returns without setting a result. If the
// tab control's picture is available, the part under the page is copied; if only a colour is, the
// page is filled with it.
void TkcPageWnd::PaintPage(TMessage& Message) {
  GetWindowGeometry(this);
  HWND tab = GetParent(AdaptedWnd);
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  if (!tab || !dc) return;
  TkcBackgroundInfo bi;
  QueryWindowBackground(bi, tab, false);
  const int W = WindowExtentX, H = WindowExtentY;
  if (bi.Kind == 2 && bi.Bmp) {
    if (bi.Bmp->Empty()) {
      TkBitmapDc tmp(*bi.Bmp);
      // An empty picture means there is nothing to copy yet, so the tab control is asked to paint.
      // If it is still empty afterwards the page is left alone.
      if (tmp.Dc()) SendMessageA(tab, WM_PAINT, reinterpret_cast<WPARAM>(tmp.Dc()), 0);
      if (bi.Bmp->Empty()) return;
    }
    BlitToDc(dc, 0, 0, W, H, *bi.Bmp, PosInParent.X + bi.X, PosInParent.Y + bi.Y);
  } else {
    TPageControl* pc = Sheet ? Sheet->PageControl() : nullptr;
    if (!pc) return;
    RECT all{0, 0, W, H};
    HBRUSH b = CreateSolidBrush(ColorToRGB(bi.Color));
    FillRect(dc, &all, b);
    DeleteObject(b);
    if (pc->PageCount() > 0 && bi.Bmp && !bi.Bmp->Empty()) {
      const int x = PosInParent.X + bi.X, y = PosInParent.Y + bi.Y;
      // Over the plain colour only the 3 pixels next to the tabs come from the picture, so the
      // page's edge there matches the control. For tabs at the bottom and H = 200 these are rows
      // 197 to 199.
      switch (TabPositionOfStyle(uint32_t(GetWindowLongA(tab, GWL_STYLE)))) {
        case tpTop: BlitToDc(dc, 0, 0, W, 3, *bi.Bmp, x, y); break;
        case tpBottom: BlitToDc(dc, 0, H - 3, W, 3, *bi.Bmp, x, y + H - 3); break;
        case tpLeft: BlitToDc(dc, 0, 0, 3, H, *bi.Bmp, x, y); break;
        default: BlitToDc(dc, W - 3, 0, 3, H, *bi.Bmp, x + W - 3, y); break;
      }
    }
  }
  if (Sheet) {
    PaintGraphicChildren(dc, Sheet, true, TPoint(0, 0));
    BroadcastEndUpdate(Sheet);
  }
  Message.Result = 1;
}

// The page is painted from its tab control's picture while the skin is active and the page shows.
// A handler answers true when the message ends there.
void TkcPageWnd::SkinWndProc(TMessage& Message) {
  if (Detached || !SkinData) {
    TkcMainWnd::SkinWndProc(Message);
    return;
  }
  if (Message.Msg == SuiteMessage) {
    if (!SuiteCommand(Message)) TkcMainWnd::SkinWndProc(Message);
    return;
  }
  if (SkinData->HasActiveSkin(false) && IsWindowVisible(AdaptedWnd) && SkinnedMessage(Message)) return;
  // Noted before the chain runs, because Message is passed by reference and may come back changed.
  const bool created = Message.Msg == WM_PARENTNOTIFY && LOWORD(Message.WParam) == WM_CREATE;
  TkcMainWnd::SkinWndProc(Message);
  if (created && !Detached) NotifyTopWindow(AdaptedWnd);
}

// scSkinUnloaded is processed and then still goes down the chain, unlike scRepaintSkin, which ends
// here.
bool TkcPageWnd::SuiteCommand(TMessage& Message) {
  const bool forUs = reinterpret_cast<TkSkinManager*>(Message.LParam) == SkinData->SkinManager();
  switch (SuiteSubCommand(uint32_t(Message.WParam))) {
    case scSkinLoaded: SkinLoaded(Message, forUs); return true;
    case scSkinUnloaded: SkinChanged(Message, forUs); return false;
    case scRepaintSkin: SkinChanged(Message, forUs); return true;
    case scParentUpdateDone: return RepaintAfterParentUpdate();
    case scIsSkinned: Message.Result = 1; return true;
    case scAskUpdating: Message.Result = SkinData->PaintLocked ? 1 : 0; return true;
    case scAskBgInfo: AnswerBackgroundInfo(Message); return true;
    default: return false;
  }
}

bool TkcPageWnd::SkinnedMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_PAINT: WMPaint(Message); return true;
    case WM_ERASEBKGND: PaintPage(Message); return true;
    case WM_NCPAINT: return true;
    case WM_PRINT: WMPrint(Message); return true;
    default: return false;
  }
}

void TkcPageWnd::SkinLoaded(TMessage& Message, bool ForUs) {
  ForwardToChildren(SkinData->HostControl, AdaptedWnd, Message);
  if (ForUs) CommonControlMessage(Message, SkinData);
}

void TkcPageWnd::SkinChanged(TMessage& Message, bool ForUs) {
  if (ForUs) {
    CommonControlMessage(Message, SkinData);
    InvalidateRect(AdaptedWnd, nullptr, TRUE);
  }
  ForwardToChildren(SkinData->HostControl, AdaptedWnd, Message);
}

// Answers false when no update was pending, so the command goes on to the base class.
bool TkcPageWnd::RepaintAfterParentUpdate() {
  if (!SkinData->IsUpdating()) return false;
  SkinData->PaintLocked = false;
  InvalidateRect(AdaptedWnd, nullptr, TRUE);
  return true;
}

// The page's background is its tab control's, from the page's place in it.
void TkcPageWnd::AnswerBackgroundInfo(TMessage& Message) {
  auto* info = reinterpret_cast<TkcBackgroundInfo*>(Message.LParam);
  HWND tab = GetParent(AdaptedWnd);
  if (!info || !tab) return;
  QueryWindowBackground(*info, tab, info->PaintIntoDc);
  GetWindowGeometry(this);
  info->X += Sheet ? Sheet->Left() : PosInParent.X;
  info->Y += Sheet ? Sheet->Top() : PosInParent.Y;
}

void TkcPageWnd::WMPaint(TMessage& Message) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(AdaptedWnd, &ps);
  // Works on a copy, so the DC from BeginPaint does not end up in the caller's message. A DC
  // already given in WParam takes precedence.
  TMessage m = Message;
  if (!m.WParam) m.WParam = reinterpret_cast<WPARAM>(dc);
  PaintPage(m);
  EndPaint(AdaptedWnd, &ps);
}

void TkcPageWnd::WMPrint(TMessage& Message) {
  PaintPage(Message);
  SendMessageA(AdaptedWnd, WM_PAINT, Message.WParam, Message.LParam);
}

const std::vector<std::unique_ptr<TkcPageWnd>>& PageAdapters() { return PageAdapterList(); }
// Destroys every page adapter at once; pointers obtained through PageAdapters are invalid
// afterwards.
void FreePageAdapters() { PageAdapterList().clear(); }

void RegisterTabDialogAdapters() {
  SetDialogAdapterFactory(TkcDialogAdapterKind::TabControl,
                          [](HWND W, TkSkinManager* M, const std::string& Section, bool Repaint) -> TkcMainWnd* {
                            auto* a = NewAdapter<TkcTabControlWnd>(W, nullptr, M, Section, Repaint);
                            // Arrows that exist before the adapter does are skinned right away
                            // instead of at the next erase or resize.
                            a->UpdateScrollerAdapter();
                            return a;
                          });
}

}  // namespace skin
