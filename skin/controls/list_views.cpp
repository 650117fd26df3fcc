/*
 * Gives a list view and a tree view the look of the active skin by taking over their custom
 * drawing, frame, scroll bars and, for the list, its header window. Messages pass OpeningMessage
 * first, then the skinned or the unskinned path. SkinCustomDrawItem draws the list's rows, while a
 * subclassed window procedure leads to PaintHeader for the header. Both depend on state renewed
 * when skin or window changes: the cache bitmap behind BackgroundDirty, the section index from
 * UpdateSkinIndexes, and the hot and pressed indexes. The tree draws just its selected node and
 * leaves the others to the standard control.
 */
#include "skin/controls/list_views.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "classlib/imglist.h"
#include "classlib/typinfo.h"
#include "platform/controls/controls.h"
#include "skin/controls/box_shared.h"
#include "skin/controls/control_frame.h"
#include "skin/controls/label.h"
#include "skin/core/control_paint.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/glyphs.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_helpers.h"

namespace skin {

namespace {
constexpr UINT ListItemTextFormat = DT_NOPREFIX | DT_NOCLIP | DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER;

TRect ListItemRect(HWND Wnd, int Index, int Part) {
  RECT r{};
  // LVM_GETITEMRECT reads the wanted part (bounds, icon or label) from the left field, so it is
  // set before the call. A failed call gives an empty rectangle, which the drawing methods catch
  // by testing width and height.
  r.left = Part;
  if (!SendMessageA(Wnd, LVM_GETITEMRECT, WPARAM(Index), LPARAM(&r))) return TRect();
  return TRect(r.left, r.top, r.right, r.bottom);
}

// The selection face over all of B: the "SELECTION" section, or the manager's selection colour.
void PaintListSelectionFace(TkBitmap32& B, TkSkinManager* M, int Section, bool Focused) {
  if (M && M->IsSectionIndexValid(Section)) {
    PaintSectionItem(Section, "SELECTION", EmptyCacheInfo, Focused ? 1 : 0, TRect(0, 0, B.Width(), B.Height()),
                     TPoint(0, 0), B, M);
    return;
  }
  const uint32_t c = ColorToRGB(M ? M->SelectionColor(Focused) : clHighlight);
  // A COLORREF has red in the low byte while the bitmap's pixels have blue there, so the two
  // change places and alpha is set to opaque: 0x00D77800 becomes 0xFF0078D7.
  const uint32_t px = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  std::fill(B.Pixels().begin(), B.Pixels().end(), px);
}

void DrawListSelectionText(TkBitmap32& B, const std::string& Text, TRect R, UINT Format, TkSkinManager* M,
                           int Section, bool Focused, const TkTextFont& Font) {
  // Makes the same choice as PaintListSelectionFace, so that text and face both come from the
  // skin's section or both from the plain selection colours.
  if (M && M->IsSectionIndexValid(Section))
    DrawArgbText(B, Text, false, R, Format, Section, Focused, M, M->SelectionFontColor(Focused), Font);
  else
    DrawArgbTextColor(B, Text, R, Format, M ? M->SelectionFontColor(Focused) : clHighlightText, Font);
}
}  // namespace

// ---- TkCustomListView ----

TkCustomListView::TkCustomListView(TComponent* AOwner) : TkSkinned(AOwner, TkControlKind::ListView, true) {
  // The cache is made ready before the standard frame paint and the header painted after it; a hot
  // item is drawn plain once the standard window has had the move.
  AskAt(TkHandler::PaintFrame, {TkStep::Skinned, TkStep::After});
  AskAt(TkHandler::MouseMove, {TkStep::After});
  RegisterListViewControls();
  FSkinData->BackgroundDirty = true;
  FBoundLabel = NewBoundLabel(this, FSkinData.get());
  FHeaderRowHeight = Font()->Size();
  // Windows calls the header's procedure without an object, so this ties the list to it and
  // HeaderProc gets it back as Self. AttachHeader does nothing until it exists.
  FHeaderProc = CreateProcInstance(&TkCustomListView::HeaderProc, this);
  FSkinData->SetupSkinState();
}

TkCustomListView::~TkCustomListView() {
  FAdapter.reset();
  // The header gets its own procedure back before ours is freed; in the other order the next
  // message to the header would run freed code. Clearing FHeaderProc then makes AttachHeader
  // refuse a header that turns up later.
  ReleaseHeader();
  if (FHeaderProc) FreeProcInstance(FHeaderProc);
  FHeaderProc = nullptr;
  FBoundLabel.reset();
  HookCustomDraw(false);
}

void TkCustomListView::Loaded() {
  // While the base class loads, RepaintSkin stops after its common handling, so the section's
  // colours and the adapter are not applied to a half-loaded control.
  FStillLoading = true;
  TCustomListView::Loaded();
  FStillLoading = false;
  FSkinData->SetupSkinState();
}

void TkCustomListView::ApplySectionColors() {
  TkSkinManager* m = FSkinData->SkinManager();
  if (!m || !FSkinData->HasActiveSkin(false) || !m->IsSectionIndexValid(FSkinData->SectionIndex)) return;
  const TkGeneralData& g = m->gd()[size_t(FSkinData->SectionIndex)];
  // CustomColor and CustomFont each hold back one of the two writes, so a list can keep its own
  // background and still take the skin's font colour.
  if (!FSkinData->CustomColor) SetColor(g.Color);
  if (!FSkinData->CustomFont) Font()->SetColor(g.FontColor[0]);
}

void TkCustomListView::RefreshAdapter() {
  // The adapter comes through an optional service. Where that is not set, an existing adapter is
  // dropped rather than kept for a skin that may have changed.
  if (SkinServices().RefreshEditWndAdapter) SkinServices().RefreshEditWndAdapter(FSkinData.get(), FAdapter);
  else FAdapter.reset();
}

void TkCustomListView::UpdateSkinIndexes() {
  TkSkinManager* m = FSkinData->SkinManager();
  // Kept in a field because each selected or hot item needs it. The index belongs to the skin
  // loaded at this moment, so it is looked up again after a repaint command or a change of
  // visibility. With -1 the items fall back to plain selection colours.
  FSelectionSection = m ? m->FindSectionIndex("SELECTION") : -1;
  FGridLineColor = ColorToRGB(clBtnFace);
}

void TkCustomListView::CreateWnd() {
  TCustomListView::CreateWnd();
  FSkinData->SetupSkinState();
  UpdateSkinIndexes();
  if (FSkinData->HasActiveSkin(false)) {
    ApplySectionColors();
    HookCustomDraw(true);
  }
  // the header is made with the window in report view: no creation notice reaches us then
  if (HWND h = FindWindowExA(Handle(), nullptr, "SysHeader32", nullptr)) {
    SetWindowLongA(h, GWL_STYLE, GetWindowLongA(h, GWL_STYLE) & ~LONG(0x80));
    AttachHeader(h);
  }
}

TCustomImageList* TkCustomListView::CurrentImages() const {
  return ViewStyle() == TViewStyle::vsIcon ? LargeImages() : SmallImages();
}

// Adds up the widths of the first N columns in index order. With widths 100, 60 and 40, N = 2
// gives 160, which is both the right edge of column 1 and the left edge of column 2. An N past the
// last column gives the total.
int TkCustomListView::ColumnsLeft(int N) const {
  int x = 0;
  for (int i = 0; i < N && i < ColumnCount(); ++i) x += Columns(i)->Width();
  return x;
}

void TkCustomListView::HookCustomDraw(bool Install) {
  if (BoxDesigning(this)) return;
  if (Install) {
    // Without this test a second installation would save our own handlers as the user's, and
    // SkinCustomDraw would then call itself without end. It also lets RepaintSkin and SkinLoaded
    // ask for the hook freely.
    if (FHooked) return;
    FSavedDraw = OnAdvancedCustomDraw;
    FSavedDrawItem = OnAdvancedCustomDrawItem;
    OnAdvancedCustomDraw = [this](TCustomListView*, const TRect& R, TCustomDrawStage S, bool& D) {
      SkinCustomDraw(R, S, D);
    };
    OnAdvancedCustomDrawItem = [this](TCustomListView*, TListItem* I, TCustomDrawState St, TCustomDrawStage S,
                                      bool& D) { SkinCustomDrawItem(I, St, S, D); };
    FHooked = true;
    return;
  }
  if (!FHooked) return;
  OnAdvancedCustomDraw = FSavedDraw;
  OnAdvancedCustomDrawItem = FSavedDrawItem;
  FSavedDraw = nullptr;
  FSavedDrawItem = nullptr;
  FHooked = false;
}

void TkCustomListView::PrepareCache() {
  TkCommonData& D = *FSkinData;
  TkcCacheInfo bg;
  D.GetParentCacheInfo(bg);
  D.PrepareCacheBitmap();
  // Leaving here keeps BackgroundDirty set, so the next paint tries again once a bitmap can be
  // made.
  if (!D.CacheBitmap || D.CacheBitmap->Empty()) return;
  PaintSkinDataItem(D, bg, 0, TRect(0, 0, Width(), Height()), TPoint(Left(), Top()), *D.CacheBitmap, true);
  D.BackgroundDirty = false;
}

void TkCustomListView::SkinCustomDraw(const TRect& R, TCustomDrawStage Stage, bool& DefaultDraw) {
  // A handler the program had set before the hook takes the whole decision; the skin adds nothing
  // to it.
  if (FSavedDraw) {
    FSavedDraw(this, R, Stage, DefaultDraw);
    return;
  }
  DefaultDraw = false;
  // DefaultDraw is already false here, so nothing is drawn while SetViewStyle is switching the
  // window over.
  if (FViewStyleBusy) return;
  if (Stage == TCustomDrawStage::cdPostPaint || Stage == TCustomDrawStage::cdPostErase) return;
  DefaultDraw = true;
  if (FSkinData->HasActiveSkin(false)) {
    // The answer is stored as well as used: scAskUpdating reports it, and AfterStandard leaves the
    // scroll bars alone while it is set.
    FSkinData->PaintLocked = FSkinData->IsUpdating();
    if (FSkinData->PaintLocked) return;
    if (FSkinData->BackgroundDirty) PrepareCache();
  }
  // The standard erase is turned off in this stage, with or without a fresh cache; the later paint
  // stage keeps the standard drawing.
  if (Stage == TCustomDrawStage::cdPreErase) DefaultDraw = false;
}

bool TkCustomListView::TrackHotItem(TListItem* Item) {
  // While a window has the mouse captured, as during a drag, no item becomes hot.
  if (GetCapture()) return false;
  const int index = Item->Index();
  const TRect bounds = ListItemRect(Handle(), index, LVIR_BOUNDS);
  POINT p{};
  GetCursorPos(&p);
  ::ScreenToClient(Handle(), &p);
  RECT client{}, clip{};
  GetClientRect(Handle(), &client);
  GetClipBox(Canvas()->Handle(), &clip);
  const RECT b{bounds.Left, bounds.Top, bounds.Right, bounds.Bottom};
  RECT visible{};
  // The mouse must be over the client area, over the item and inside the part now being painted.
  // An item outside the clip would be marked hot without its new look reaching the screen.
  if (!PtInRect(&client, p) || !PtInRect(&b, p) || !IntersectRect(&visible, &b, &clip) || !PtInRect(&visible, p))
    return false;
  // The previous hot item is invalidated so that it is drawn plain again, which leaves one hot
  // item at a time. The count is tested because items may have been deleted since the index was
  // noted.
  if (FHotItemIndex >= 0 && FHotItemIndex != index && FHotItemIndex < Items()->Count()) {
    const TRect old = ListItemRect(Handle(), FHotItemIndex, LVIR_BOUNDS);
    RECT r{old.Left, old.Top, old.Right, old.Bottom};
    InvalidateRect(Handle(), &r, FALSE);
  }
  FHotItemIndex = index;
  return true;
}

void TkCustomListView::BlendWithBackground(TkBitmap32& Face, TPoint At) {
  const TkBitmap32* cache = FSkinData->CacheBitmap.get();
  // Without a cache the face simply stays opaque.
  if (!cache || cache->Empty()) return;
  // the cache holds the whole control: the client starts inside the border
  POINT o{0, 0};
  ::ClientToScreen(Handle(), &o);
  RECT w{};
  GetWindowRect(Handle(), &w);
  // With a border of 2 pixels, a face at client position 10, 20 is mixed with the cache from 12,
  // 22. The rectangle passed on names its last pixels, hence the "- 1": a face 50 wide runs from
  // 12 to 61.
  const int x = At.X + (o.x - w.left), y = At.Y + (o.y - w.top);
  BlendBitmapKeyed(Face, 0, 0, *cache, TRect(x, y, x + Face.Width() - 1, y + Face.Height() - 1), 0.5, 0xFF00FF);
}

TColor TkCustomListView::FaceTextColor(bool Selected, bool Focused) const {
  TkSkinManager* m = FSkinData->SkinManager();
  // A font the user chose wins over the selection colour, and an item that is merely hot keeps the
  // font's colour as well.
  if (FSkinData->CustomFont || !Selected) return Font()->Color();
  return m ? m->SelectionFontColor(Focused) : clHighlightText;
}

// Draws one item in pieces straight onto the list: background, state box, image, then the caption.
// The caption of a selected or hot item is first composed in a bitmap with the selection face. In
// report view the other columns and the grid lines follow on both paths, since the standard
// drawing is switched off for the item.
void TkCustomListView::DrawSkinnedItem(TListItem* Item, bool Selected, bool Hot, bool Focused) {
  HDC dc = Canvas()->Handle();
  const int index = Item->Index();
  const TRect bounds = ListItemRect(Handle(), index, LVIR_BOUNDS);
  if (bounds.Width() <= 0 || bounds.Height() <= 0) return;
  TRect label = ListItemRect(Handle(), index, LVIR_LABEL);
  const TRect icon = ListItemRect(Handle(), index, LVIR_ICON);
  const bool report = ViewStyle() == TViewStyle::vsReport;
  const bool iconView = ViewStyle() == TViewStyle::vsIcon;
  TkSkinManager* m = FSkinData->SkinManager();
  const TkTextFont font = TextFontOf(Font());
  // the item's place in the list's colour, then its image
  {
    HBRUSH b = CreateSolidBrush(ColorToRGB(Color()));
    // In report view just the first column is cleared here, because DrawSubItems fills the cells
    // of the others.
    RECT r{bounds.Left, bounds.Top, report ? std::min<LONG>(bounds.Right, bounds.Left + ColumnsLeft(1)) : bounds.Right,
           bounds.Bottom};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  DrawItemStateBox(Item, bounds, icon);
  if (TCustomImageList* images = CurrentImages(); images && Item->ImageIndex() >= 0) {
    const int x = icon.Left + (icon.Width() - images->Width()) / 2;
    const int y = icon.Top + (icon.Height() - images->Height()) / 2;
    images->Draw(Canvas(), x, y, Item->ImageIndex(), Enabled());
  }
  UINT format = ListItemTextFormat | DT_END_ELLIPSIS | DrawTextBiDiModeFlagsReadingOnly();
  if (iconView) format = DT_NOPREFIX | DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS | DT_WORD_ELLIPSIS;
  if (report) label.Right = std::min<LONG>(label.Right, bounds.Left + ColumnsLeft(1));
  if (!iconView && (Selected || Hot)) {
    // Outside icon view the face ends five pixels after the caption: a label starting at 20 with a
    // text 40 wide ends at 65, or sooner if the label itself is narrower.
    const int tw = FontTextSize(font, Item->Caption()).cx;
    label.Right = std::min<LONG>(label.Right, label.Left + tw + 5);
  }
  if (label.Width() <= 0 || label.Height() <= 0) return;
  // a disabled list shows its texts half way between the font colour and the list's colour
  const TColor textColor = Enabled() ? Font()->Color() : MixColorsEvenly(ColorToRGB(Font()->Color()), ColorToRGB(Color()));
  if (!Selected && !Hot) {
    // the caption straight on the list's colour, one pixel in from the label's left
    RECT t{label.Left + (iconView ? 0 : 2), label.Top, label.Right, label.Bottom};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(textColor));
    HGDIOBJ old = SelectObject(dc, ToObj(Font()->Handle()));
    DrawTextA(dc, Item->Caption().c_str(), -1, &t, format);
    SelectObject(dc, old);
    DrawSubItems(dc, Item, bounds, textColor, true);
    DrawRowGridLines(bounds);
    return;
  }
  TkBitmap32 B(label.Width(), label.Height());
  PaintListSelectionFace(B, m, FSelectionSection, Focused);
  if (Hot) BlendWithBackground(B, label.TopLeft());
  TRect t(0, 0, B.Width(), B.Height());
  if (!iconView) t = TRect(2, 0, B.Width() - 1, B.Height());
  // One plain colour serves a custom font and a hot item without a selection section. In the
  // second case FaceTextColor gives the list's font colour, because Selected is false whenever Hot
  // is true.
  if (FSkinData->CustomFont || (Hot && !(m && m->IsSectionIndexValid(FSelectionSection))))
    DrawArgbTextColor(B, Item->Caption(), t, format, FaceTextColor(Selected, Focused), font);
  else
    DrawListSelectionText(B, Item->Caption(), t, format, m, FSelectionSection, Focused && !Hot, font);
  BlitToDc(dc, label.Left, label.Top, B.Width(), B.Height(), B, 0, 0);
  DrawSubItems(dc, Item, bounds, textColor, true);
  DrawRowGridLines(bounds);
}

// Composes the whole row in a bitmap and copies it to the list in one step. The order matters: the
// face lies lowest, then the check box, then what GDI draws (state picture, image, other columns),
// and the first column's caption comes last.
void TkCustomListView::DrawSkinnedRow(TListItem* Item, bool Selected, bool Hot, bool Focused) {
  const int index = Item->Index();
  const TRect row = ListItemRect(Handle(), index, LVIR_BOUNDS);
  if (row.Width() <= 0 || row.Height() <= 0) return;
  const TRect icon = ListItemRect(Handle(), index, LVIR_ICON);
  TkSkinManager* m = FSkinData->SkinManager();
  const TkTextFont font = TextFontOf(Font());
  TkBitmap32 B(row.Width(), row.Height());
  PaintListSelectionFace(B, m, FSelectionSection, Focused);
  if (Hot) BlendWithBackground(B, row.TopLeft());
  // at the row's left + 3: the state picture or the skin's small check box, then the image
  const int left = 3;
  TCustomImageList* states = StateImages();
  // Check boxes take the place of state pictures, so one of the two is shown at most. The index is
  // tested against the list's count because an item may name a picture that is not there.
  const bool statePicture =
      !Checkboxes() && states && Item->StateIndex() >= 0 && Item->StateIndex() < states->Count();
  if (Checkboxes() && m) {
    const int w = SmallCheckBoxWidth(m), h = SmallCheckBoxHeight(m);
    const int y = (B.Height() - h) / 2;
    if (w > 0 && h > 0)
      DrawSmallCheckBox(TRect(left, y, left + w, y + h), Item->Checked() ? 1 : 0, Enabled(), B, BuildCacheInfo(&B, 0, 0), m);
  }
  TColor textColor = FaceTextColor(Selected, Focused);
  if (!Enabled()) textColor = MixColorsEvenly(ColorToRGB(textColor), ColorToRGB(Color()));
  {
    TkBitmapDc bdc(B);
    if (HDC dc = bdc.Dc()) {
      // Moves the origin so that the code below can keep using list coordinates: for a row whose
      // top is 40, a picture placed at 42 lands at 2 in the bitmap.
      SetViewportOrgEx(dc, -row.Left, -row.Top, nullptr);
      TCanvas c;
      c.SetHandle(dc);
      if (statePicture)
        states->Draw(&c, row.Left + left, row.Top + (row.Height() - states->Height()) / 2, Item->StateIndex(), Enabled());
      if (TCustomImageList* images = SmallImages(); images && Item->ImageIndex() >= 0)
        images->Draw(&c, icon.Left + (icon.Width() - images->Width()) / 2, icon.Top + (icon.Height() - images->Height()) / 2,
                     Item->ImageIndex(), Enabled());
      // The canvas lets go of the device context first, since the context belongs to bdc and is
      // still used below.
      c.SetHandle(nullptr);
      DrawSubItems(dc, Item, row, textColor, false);
      SetViewportOrgEx(dc, 0, 0, nullptr);
      // What GDI has drawn sits in the context until it is stored. This has to happen before the
      // caption is drawn, because that is written into B directly.
      bdc.StoreInto(B);
    }
  }
  // the caption from the icon to the first column's right (the row's right when that column sizes
  // itself, two pixels short of it while a divider is dragged)
  int right = ColumnsLeft(1);
  if (ColumnCount() > 0 && Columns(0)->AutoSize()) right = row.Width();
  else if (FHeaderWnd && GetCapture() == FHeaderWnd) right -= 2;
  // In bitmap coordinates. With the row at 0, the icon ending at 22 and a first column of 100, the
  // caption runs from 23 to 100, or to 98 during a divider drag.
  const TRect t(icon.Right + 1 - row.Left, 0, right, B.Height());
  const UINT format = ListItemTextFormat | DT_END_ELLIPSIS | DrawTextBiDiModeFlagsReadingOnly();
  if (FSkinData->CustomFont || !(m && m->IsSectionIndexValid(FSelectionSection)) || !Enabled())
    DrawArgbTextColor(B, Item->Caption(), t, format, textColor, font);
  else
    DrawListSelectionText(B, Item->Caption(), t, format, m, FSelectionSection, Focused && !Hot, font);
  BlitToDc(Canvas()->Handle(), row.Left, row.Top, B.Width(), B.Height(), B, 0, 0);
  DrawRowGridLines(row);
}

void TkCustomListView::DrawItemStateBox(TListItem* Item, const TRect& Bounds, const TRect& Icon) {
  const bool iconView = ViewStyle() == TViewStyle::vsIcon;
  // report rows start at the row's left; in the other views the bounds begin at the state's place
  const int left = Bounds.Left + (ViewStyle() == TViewStyle::vsReport ? 3 : 2);
  TCustomImageList* states = StateImages();
  // A state picture is drawn when check boxes are off and the view is not the icon view. If
  // neither this nor a check box applies, nothing is drawn.
  if (!Checkboxes() && !iconView && states && Item->StateIndex() >= 0 && Item->StateIndex() < states->Count()) {
    states->Draw(Canvas(), left, Bounds.Top + (Bounds.Height() - states->Height()) / 2, Item->StateIndex(), Enabled());
    return;
  }
  TkSkinManager* m = FSkinData->SkinManager();
  if (!Checkboxes() || !m) return;
  const int w = SmallCheckBoxWidth(m), h = SmallCheckBoxHeight(m);
  if (w <= 0 || h <= 0) return;
  // In icon view the box stands at the lower left of the icon with one pixel between them; in the
  // other views it is centred in the item's height.
  const TPoint at = iconView ? TPoint(Icon.Left - w - 1, Icon.Bottom - h) : TPoint(left, Bounds.Top + (Bounds.Height() - h) / 2);
  TkBitmap32 B(w, h);
  // The list's colour is laid down first, so that the parts of the box that let the background
  // through show the list and not an empty bitmap.
  FillArgbRect(B, TRect(0, 0, w, h), ColorToRGB(Color()), 255);
  DrawSmallCheckBox(TRect(0, 0, w, h), Item->Checked() ? 1 : 0, Enabled(), B, BuildCacheInfo(&B, 0, 0), m);
  BlitToDc(Canvas()->Handle(), at.X, at.Y, w, h, B, 0, 0);
}

void TkCustomListView::DrawRowGridLines(const TRect& Bounds) {
  // The lines are left out while the mouse is captured, as during a column drag.
  if (!GridLines() || ViewStyle() != TViewStyle::vsReport || GetCapture()) return;
  HDC dc = Canvas()->Handle();
  HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(FGridLineColor));
  HGDIOBJ old = SelectObject(dc, ToObj(pen));
  MoveToEx(dc, Bounds.Left, Bounds.Bottom - 1, nullptr);
  LineTo(dc, Bounds.Right, Bounds.Bottom - 1);
  for (int c = 1; c <= ColumnCount(); ++c) {
    // Each line lies on the last pixel of its column. With the row at 0 and widths 100 and 60 the
    // lines stand at 99 and 159.
    const int x = Bounds.Left + ColumnsLeft(c) - 1;
    MoveToEx(dc, x, Bounds.Top, nullptr);
    LineTo(dc, x, Bounds.Bottom);
  }
  SelectObject(dc, old);
  DeleteObject(ToObj(pen));
}

// DC may be the list's own or a row bitmap with a moved origin, so the cells are worked out from
// bounds in list coordinates. Fill is false for a row bitmap, where the list's colour would cover
// the selection face.
void TkCustomListView::DrawSubItems(HDC DC, TListItem* Item, const TRect& bounds, TColor TextColor, bool Fill) {
  if (ViewStyle() != TViewStyle::vsReport) return;
  // the other columns of the row keep the list's own look (or lie on the row's face)
  for (int c = 1; c < ColumnCount() && c - 1 < Item->SubItems()->Count(); ++c) {
    // Column c shows sub-item c - 1, as column 0 holds the caption. With widths 100 and 60, column
    // 1 is filled from 100 to 160 and its text runs from 106 to 157.
    TRect cell(bounds.Left + ColumnsLeft(c), bounds.Top, bounds.Left + ColumnsLeft(c + 1), bounds.Bottom);
    RECT r{cell.Left, cell.Top, cell.Right, cell.Bottom};
    if (Fill) {
      HBRUSH b = CreateSolidBrush(ColorToRGB(Color()));
      FillRect(DC, &r, b);
      DeleteObject(b);
    }
    r.left += 6;
    r.right -= 3;
    SetBkMode(DC, TRANSPARENT);
    SetTextColor(DC, ColorToRGB(TextColor));
    HGDIOBJ old = SelectObject(DC, ToObj(Font()->Handle()));
    const UINT f = TextFlagsForAlignment(this, Columns(c)->Alignment()) | DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE;
    DrawTextA(DC, Item->SubItems()->Strings(c - 1).c_str(), -1, &r, f);
    SelectObject(DC, old);
  }
}

void TkCustomListView::SkinCustomDrawItem(TListItem* Item, TCustomDrawState State, TCustomDrawStage Stage,
                                          bool& DefaultDraw) {
  if (BoxDesigning(this) || !Canvas()->HandleAllocated()) return;
  // As in SkinCustomDraw, a handler set by the program before the hook replaces the skin's drawing
  // of the item.
  if (FSavedDrawItem) {
    FSavedDrawItem(this, Item, State, Stage, DefaultDraw);
    return;
  }
  if (Stage != TCustomDrawStage::cdPrePaint || !Item || !FSkinData->HasActiveSkin(false)) return;
  const bool focused = HandleAllocated() && GetFocus() == Handle();
  // With HideSelection on, a selected item in a list without the focus is drawn like an unselected
  // one.
  const bool selected = Item->Selected() && (!HideSelection() || focused);
  // TrackHotItem also records the item, so it is not called for a selected one; hot and selected
  // therefore exclude each other in the drawing code.
  const bool hot = !selected && TrackHotItem(Item);
  if (RowSelect() && ViewStyle() == TViewStyle::vsReport && (selected || hot))
    DrawSkinnedRow(Item, selected, hot, focused);
  else
    DrawSkinnedItem(Item, selected, hot, focused);
  // The item is finished, so the standard control must not draw over it.
  DefaultDraw = false;
}

// FViewStyleBusy turns away a nested call and keeps SkinCustomDraw and PaintHeader quiet while the
// window changes. The icons are arranged before the skin update ends, and one full redraw then
// shows the result. Without a window there is nothing to redraw, so the base class just takes the
// value.
void TkCustomListView::SetViewStyle(TViewStyle V) {
  if (FViewStyleBusy) return;
  if (!HandleAllocated()) {
    TCustomListView::SetViewStyle(V);
    return;
  }
  FViewStyleBusy = true;
  FSkinData->BeginSkinUpdate();
  TCustomListView::SetViewStyle(V);
  FViewStyleBusy = false;
  if (HandleAllocated()) SendMessageA(Handle(), LVM_ARRANGE, 0, 0);
  FSkinData->EndSkinUpdate(false);
  if (FSkinData->HasActiveSkin(false) && HandleAllocated()) {
    RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
    // The redraw above is for the list's own window, so the header, a window of its own, is
    // painted separately.
    if (V == TViewStyle::vsReport) PaintHeader();
  }
}

// ---- the column header ----

void TkCustomListView::DoBeginColumnResize(int Column, int Width) {
  if (OnBeginColumnResize) OnBeginColumnResize(this, Column, Width);
}
void TkCustomListView::DoEndColumnResize(int Column, int Width) {
  if (OnEndColumnResize) OnEndColumnResize(this, Column, Width);
}
void TkCustomListView::DoColumnResize(int Column, int Width) {
  if (OnColumnResize) OnColumnResize(this, Column, Width);
}

bool TkCustomListView::HeaderSkinned() const {
  return ViewStyle() == TViewStyle::vsReport && FSkinData && FSkinData->HasActiveSkin(false);
}

void TkCustomListView::AttachHeader(HWND Wnd) {
  // CreateWnd and the creation notice can both bring the same header. Taking it twice would save
  // our own procedure as the header's, and HeaderDefault would then call back into this object
  // without end.
  if (Wnd == FHeaderWnd || !FHeaderProc) return;
  ReleaseHeader();
  FHeaderWnd = Wnd;
  FHeaderDefProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(Wnd, GWLP_WNDPROC));
  SetWindowLongPtrA(Wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FHeaderProc));
}

void TkCustomListView::ReleaseHeader() {
  // IsWindow is asked because the header may already have gone together with the list's window.
  if (FHeaderWnd && FHeaderDefProc && IsWindow(FHeaderWnd))
    SetWindowLongPtrA(FHeaderWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FHeaderDefProc));
  FHeaderWnd = nullptr;
  FHeaderDefProc = nullptr;
}

LRESULT TkCustomListView::HeaderProc(void* Self, HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  return static_cast<TkCustomListView*>(Self)->HeaderWndProc(Wnd, Msg, WParam, LParam);
}

// Position counts from left to right as shown, which differs from the item index once the user has
// dragged columns, so it is translated first.
TRect TkCustomListView::HeaderItemRect(int Position) const {
  if (!FHeaderWnd) return TRect();
  const int item = int(SendMessageA(FHeaderWnd, HDM_ORDERTOINDEX, WPARAM(Position), 0));
  RECT r{};
  if (!SendMessageA(FHeaderWnd, HDM_GETITEMRECT, WPARAM(item), LPARAM(&r))) return TRect();
  return TRect(r.left, r.top, r.right, r.bottom);
}

// Returns the item index, not the position on screen. The value -2 means no column, because
// PaintHeader uses -1 for the strip to the right of the last column.
int TkCustomListView::HeaderColumnAtCursor(POINT Screen) const {
  if (!FHeaderWnd) return -2;
  POINT p = Screen;
  ::ScreenToClient(FHeaderWnd, &p);
  const int n = int(SendMessageA(FHeaderWnd, HDM_GETITEMCOUNT, 0, 0));
  for (int pos = 0; pos < n; ++pos) {
    const TRect r = HeaderItemRect(pos);
    if (p.x >= r.Left && p.x < r.Right && p.y >= r.Top && p.y < r.Bottom)
      return int(SendMessageA(FHeaderWnd, HDM_ORDERTOINDEX, WPARAM(pos), 0));
  }
  return -2;
}

void TkCustomListView::PaintHeaderSection(HDC DC, const TRect& R, int Column) {
  if (R.Width() <= 0 || R.Height() <= 0) return;
  TkSkinManager* m = FSkinData->SkinManager();
  if (!m) return;
  TkBitmap32 B(R.Width(), R.Height());
  int state = 0;
  // States are 0 normal, 1 hot and 2 pressed. While one column is pressed the others are drawn
  // normal, even under the mouse.
  if (FDownColumn >= 0) state = Column == FDownColumn ? 2 : 0;
  else if (FHighlightHeaders) state = Column >= 0 && Column == FHoverColumn ? 1 : 0;
  const int section = PaintSectionByName(B, "COLHEADER", "BUTTON", state, m, Color());
  if (Column >= 0 && FHeaderWnd) {
    char text[130] = {};
    HDITEMA it;
    it.mask = HDI_TEXT | HDI_FORMAT | HDI_IMAGE;
    it.pszText = text;
    it.cchTextMax = 129;
    if (SendMessageA(FHeaderWnd, HDM_GETITEMA, WPARAM(Column), LPARAM(&it))) {
      UINT format = DT_END_ELLIPSIS | DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER | DrawTextBiDiModeFlagsReadingOnly();
      const TkTextFont font = TextFontOf(Font());
      TRect t(4, 1, B.Width() - 4, B.Height() - 1);
      // Room taken at the left by the image and a gap of 4, or zero when the item shows none or
      // the list has no small images.
      const int I = SmallImages() && (it.fmt & (HDF_IMAGE | HDF_OWNERDRAW)) ? SmallImages()->Width() + 4 : 0;
      const TkMaskData* arrow = nullptr;
      const int mi = (it.fmt & HDF_SORTDOWN)  ? m->ConstData.ScrollArrowMasks[1]
                     : (it.fmt & HDF_SORTUP) ? m->ConstData.ScrollArrowMasks[0]
                                             : -1;
      if (m->IsMaskIndexValid(mi)) arrow = &m->ma()[size_t(mi)];
      // Room for the sort arrow, including the 6 pixels that keep it away from the text.
      const int A = arrow ? MaskImageWidth(*arrow) + 6 : 0;
      // For a column 100 wide, t is 4 to 96 and F is 94. A text 40 wide gives W = 46. Without
      // image or arrow it runs from 50 to 96 when right aligned, 27 to 73 when centred and 4 to 50
      // when left aligned. If the parts do not fit, right and centred texts start after the image
      // and end in an ellipsis.
      const int W = FontTextSize(font, text).cx + 6;
      const int F = B.Width() - 6;
      const int align = it.fmt & HDF_JUSTIFYMASK;
      if (align == HDF_RIGHT) {
        t.Right -= A;
        if (I + W + A + 6 < F) t.Left = t.Right - W;
        else t.Left = I + 6;
      } else if (align == HDF_CENTER) {
        if (I + W + A + 6 < F) {
          t.Left = I + (t.Width() - (W + A + I)) / 2 + t.Left;
          t.Right = t.Left + W;
        } else {
          t.Left = I + 6;
          t.Right -= A;
        }
      } else {
        t.Left += I;
        t.Right = std::min<LONG>(F, t.Left + W);
      }
      if (arrow) {
        const int ay = (B.Height() - MaskImageHeight(*arrow)) / 2;
        DrawMaskGlyph(B, t.Right + 6, ay, *arrow, state, BuildCacheInfo(&B, 0, 0), 1);
      }
      // A pressed caption moves one pixel right and down. The image below follows, as it is placed
      // from t.Left, while the arrow has already been drawn and stays.
      if (state == 2) t = TRect(t.Left + 1, t.Top + 1, t.Right + 1, t.Bottom + 1);
      DrawArgbText(B, text, true, t, format, section, state != 0, m, Font()->Color(), font);
      if (I > 0 && it.iImage >= 0) {
        TkBitmapDc bdc(B);
        if (bdc.Dc()) {
          TCanvas c;
          c.SetHandle(bdc.Dc());
          SmallImages()->Draw(&c, t.Left - I, (B.Height() - SmallImages()->Height()) / 2 + (state == 2), it.iImage,
                              Enabled());
          c.SetHandle(nullptr);
          bdc.StoreInto(B);
        }
      }
    }
  }
  BlitToDc(DC, R.Left, R.Top, R.Width(), R.Height(), B, 0, 0);
}

void TkCustomListView::PaintHeader() {
  if (!FHeaderWnd || !HeaderSkinned()) return;
  // A missing cache gets one attempt here, so the header can appear before the list has painted
  // itself. If that fails, or the view style is being changed, nothing is painted.
  if (!FSkinData->CacheBitmap || FSkinData->CacheBitmap->Empty() || FViewStyleBusy) {
    if (FSkinData->BackgroundDirty) PrepareCache();
    if (!FSkinData->CacheBitmap || FSkinData->CacheBitmap->Empty() || FViewStyleBusy) return;
  }
  // HeaderPrintClient sets PrintDevice to paint into a given context. That one belongs to the
  // caller, so at the end just a context fetched here is released.
  HDC dc = FSkinData->PrintDevice ? FSkinData->PrintDevice : GetDC(FHeaderWnd);
  const int n = int(SendMessageA(FHeaderWnd, HDM_GETITEMCOUNT, 0, 0));
  int right = 0;
  for (int pos = 0; pos < n; ++pos) {
    const TRect r = HeaderItemRect(pos);
    // Columns without width are skipped; PaintHeaderSection could make no bitmap for them.
    if (r.Width() <= 0 || r.Height() <= 0) continue;
    FHeaderRowHeight = r.Height();
    PaintHeaderSection(dc, r, int(SendMessageA(FHeaderWnd, HDM_ORDERTOINDEX, WPARAM(pos), 0)));
    right = std::max<int>(right, r.Right);
  }
  RECT hr{};
  GetClientRect(FHeaderWnd, &hr);
  if (n == 0) FHeaderRowHeight = hr.bottom - hr.top;
  // the strip right of the last column: an empty section of the same skin
  PaintHeaderSection(dc, TRect(right, 0, hr.right, hr.bottom), -1);
  if (!FSkinData->PrintDevice) ReleaseDC(FHeaderWnd, dc);
}

// The header's procedure: with a skin, the header is painted here and follows the mouse; the
// rest goes to its own procedure, with the press and hover noted before and after it.
LRESULT TkCustomListView::HeaderWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  // Handled before the skin is asked about, because the header must be forgotten whether or not it
  // is skinned at that moment.
  if (Msg == WM_NCDESTROY) return HeaderNcDestroy(Wnd, Msg, WParam, LParam);
  if (!HeaderSkinned()) return HeaderDefault(Wnd, Msg, WParam, LParam);
  if (const std::optional<LRESULT> answer = HeaderBeforeDefault(Wnd, Msg, WParam)) return *answer;
  const LRESULT r = HeaderDefault(Wnd, Msg, WParam, LParam);
  HeaderAfterDefault(Wnd, Msg, LParam);
  return r;
}

LRESULT TkCustomListView::HeaderDefault(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  // DefWindowProcA stands in while no original procedure is noted.
  return FHeaderDefProc ? CallWindowProcA(FHeaderDefProc, Wnd, Msg, WParam, LParam)
                        : DefWindowProcA(Wnd, Msg, WParam, LParam);
}

// One handler per message; the answer when the header's own procedure is not asked.
std::optional<LRESULT> TkCustomListView::HeaderBeforeDefault(HWND Wnd, UINT Msg, WPARAM WParam) {
  switch (Msg) {
    case SuiteMessage: HeaderSuiteCommand(WParam); return 0;
    case WM_PAINT: HeaderPaint(Wnd); return 0;
    // Says that the erase is done: each section is painted over its full area, so erasing first
    // would just flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PRINTCLIENT: HeaderPrintClient(WParam); return 0;
    // The pressed column is cleared before the header's own procedure runs, so a repaint caused by
    // the click already shows it released. The answer stays empty because that procedure still has
    // to see the message.
    case WM_LBUTTONUP: HeaderPressEnded(); return std::nullopt;
    default: return std::nullopt;
  }
}

// After the header's own procedure: the hover and the pressed column, painted.
void TkCustomListView::HeaderAfterDefault(HWND Wnd, UINT Msg, LPARAM LParam) {
  switch (Msg) {
    case WM_MOUSEMOVE: HeaderMouseMove(Wnd, LParam); break;
    case WM_LBUTTONDOWN: HeaderButtonDown(Wnd, LParam); break;
    case WM_LBUTTONUP: PaintHeader(); break;
    case WM_MOUSELEAVE: HeaderMouseLeft(); break;
    default: break;
  }
}

LRESULT TkCustomListView::HeaderNcDestroy(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  // The header's procedure runs first, since clearing FHeaderDefProc before the call would send
  // this last message elsewhere.
  const LRESULT r = HeaderDefault(Wnd, Msg, WParam, LParam);
  if (Wnd == FHeaderWnd) {
    FHeaderWnd = nullptr;
    FHeaderDefProc = nullptr;
  }
  return r;
}

void TkCustomListView::HeaderSuiteCommand(WPARAM WParam) {
  if (SuiteSubCommand(uint32_t(WParam)) != scMouseOut) return;
  FHoverColumn = -2;
  PaintHeader();
}

void TkCustomListView::HeaderPaint(HWND Wnd) {
  PAINTSTRUCT ps{};
  // The pair marks the update region as painted; without it Windows would keep sending WM_PAINT.
  // The drawing itself comes after it, through a context for the whole header.
  BeginPaint(Wnd, &ps);
  EndPaint(Wnd, &ps);
  PaintHeader();
}

void TkCustomListView::HeaderPrintClient(WPARAM WParam) {
  // The former device is put back afterwards, so that a print of the list already under way is not
  // disturbed.
  HDC saved = FSkinData->PrintDevice;
  FSkinData->PrintDevice = reinterpret_cast<HDC>(WParam);
  PaintHeader();
  FSkinData->PrintDevice = saved;
}

void TkCustomListView::HeaderPressEnded() {
  if (!ColumnClick()) return;
  FDownColumn = -1;
  FHeaderMouseDown = false;
}

// A drag on a divider keeps the scroll bars in step; without a press the column under the mouse
// becomes the hot one.
void TkCustomListView::HeaderMouseMove(HWND Wnd, LPARAM LParam) {
  if (FHeaderMouseDown && FAdapter) FAdapter->UpdateScrolls(true);
  if (!FHighlightHeaders || FHeaderMouseDown) return;
  POINT p{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
  ::ClientToScreen(Wnd, &p);
  const int c = HeaderColumnAtCursor(p);
  // Repaints when the column changes and not on each mouse message.
  if (c == FHoverColumn) return;
  FHoverColumn = c;
  if (TkSkinManager* m = FSkinData->SkinManager()) m->SetHotWindow(Wnd);
  PaintHeader();
}

// A press on a column (not on a divider) shows it pressed.
void TkCustomListView::HeaderButtonDown(HWND Wnd, LPARAM LParam) {
  if (!ColumnClick()) return;
  // Set for a press on a divider as well, because HeaderMouseMove uses it to recognise a drag and
  // keep the scroll bars in step.
  FHeaderMouseDown = true;
  HDHITTESTINFO hi;
  hi.pt = POINT{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
  SendMessageA(Wnd, HDM_HITTEST, 0, LPARAM(&hi));
  // A press to the right of the last column has no item, and iItem is then -1, the same value as
  // for no pressed column.
  FDownColumn = (hi.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) ? -1 : hi.iItem;
  PaintHeader();
}

void TkCustomListView::HeaderMouseLeft() {
  FHoverColumn = -2;
  PaintHeader();
}

// Finds the list column for a header item by its caption. The item's own index is tried first, so
// of two columns both called "Size" the right one is found; after that the first column with that
// text is taken. No match gives -1.
int TkCustomListView::HeaderNotifyColumn(const NMHDR* N) const {
  const auto* h = reinterpret_cast<const NMHEADERA*>(N);
  if (!FHeaderWnd) return -1;
  char text[129] = {};
  HDITEMA it;
  it.mask = HDI_TEXT;
  it.pszText = text;
  it.cchTextMax = 128;
  SendMessageA(FHeaderWnd, HDM_GETITEMA, WPARAM(h->iItem), LPARAM(&it));
  if (h->iItem >= 0 && h->iItem < ColumnCount() && Columns(h->iItem)->Caption() == text) return h->iItem;
  for (int i = 0; i < ColumnCount(); ++i)
    if (Columns(i)->Caption() == text) return i;
  return -1;
}

int TkCustomListView::HeaderNotifyWidth(const NMHDR* N) {
  const auto* h = reinterpret_cast<const NMHEADERA*>(N);
  // The item data is optional in these notices and may carry something other than a width; -1 then
  // tells the event that the width is not known.
  return h->pitem && (h->pitem->mask & HDI_WIDTH) ? h->pitem->cxy : -1;
}

bool TkCustomListView::OpeningMessage(TMessage& M) {
  // Runs for each message, whatever path follows, and does not use it up. Just a suite command
  // answered by SuiteCommand ends the processing here.
  FirstMessage(M);
  return M.Msg == SuiteMessage && SuiteCommand(M);
}

bool TkCustomListView::SkinnedPath() const {
  // The skinned path needs a window and a finished load; until then messages take the standard
  // way.
  return HandleAllocated() && FSkinData->HasActiveSkin(false) && !ControlLoading(this);
}

void TkCustomListView::UnskinnedMessage(TMessage& M) {
  TCustomListView::WndProc(M);
  StandardFollowUp(M);
}

// Shared by both paths, so the bound label and the column resize events work with and without a
// skin.
void TkCustomListView::StandardFollowUp(TMessage& M) {
  BoundLabelFollowUp(FBoundLabel.get(), this, DefaultDisabledKind, M);
  if (M.Msg == WM_NOTIFY && M.LParam) HeaderNotify(*reinterpret_cast<const NMHDR*>(M.LParam));
}

void TkCustomListView::FirstMessage(TMessage& M) {
  switch (M.Msg) {
    case CM_MOUSEENTER: if (M.LParam == 0 && OnMouseEnter) OnMouseEnter(this); break;
    case CM_MOUSELEAVE: if (M.LParam == 0 && OnMouseLeave) OnMouseLeave(this); break;
    case WM_PARENTNOTIFY: ParentNotify(M); break;
    default: break;
  }
}

bool TkCustomListView::SuiteCommand(TMessage& M) {
  // Skin commands are acted on when they come from the manager this list uses; those of another
  // manager return false and go on.
  const bool own = FromOwnManager(*FSkinData, M.LParam);
  switch (BoxSubCommand(M)) {
    case scSkinLoaded: if (own) SkinLoaded(M); return own;
    case scSkinUnloaded: if (own) SkinUnloaded(M); return own;
    case scRepaintSkin: if (own) RepaintSkin(M); return own;
    case scParentUpdateDone: return ParentUpdateDone();
    case scIsSkinned:
    case scScrollBefore: M.Result = 1; return true;
    case scAskUpdating: M.Result = FSkinData->PaintLocked ? 1 : 0; return true;
    case scAskApplication: M.Result = reinterpret_cast<LRESULT>(Application); return true;
    default: return false;
  }
}

// With a skin, before the standard processing.
bool TkCustomListView::SkinnedMessage(TMessage& M) { return M.Msg == CM_MOUSELEAVE && HeaderMouseLeave(M); }

// No background while the parent updates; the cache is made ready before the standard frame
// paint, the skinned header painted after it.
bool TkCustomListView::EraseBackgroundEvent(TkPaintInfo& E) { return WMEraseBkgnd(); }

bool TkCustomListView::PaintFrameEvent(TkPaintInfo& E) {
  if (E.Step == TkStep::Skinned && FSkinData->BackgroundDirty) PrepareCache();
  if (E.Step == TkStep::After) PaintHeader();
  // False lets the processing go on, so the standard frame paint takes place between the two
  // steps.
  return false;
}

// With a skin, after the standard processing: a hot item the mouse moved off is drawn plain.
bool TkCustomListView::MouseMoveEvent(TkMouseInfo& E) {
  HotItemLeft(&E.Pos);
  return false;
}

// With a skin, after the standard processing.
void TkCustomListView::AfterStandard(TMessage& M) {
  StandardFollowUp(M);
  switch (M.Msg) {
    case WM_MOVE:
    case WM_WINDOWPOSCHANGED:
    case CM_VISIBLECHANGED:
      BoundsChanged();
      break;
    // Changes to the items can change the scroll range, so the skinned scroll bars are brought up
    // to date after the control has done its part. This waits while painting is locked.
    case LVM_INSERTITEMA:
    case LVM_DELETEITEM:
    case LVM_REDRAWITEMS: if (!FSkinData->PaintLocked && FAdapter) FAdapter->UpdateScrolls(true); break;
    case CM_SHOWINGCHANGED:
      ShowingChanged();
      break;
    case WM_MOUSELEAVE:
      HotItemLeft(nullptr);
      break;
    default: break;
  }
}

void TkCustomListView::ResizeEvent() {
  TkSkinned::ResizeEvent();
  if (PassedSkinnedStandard()) BoundsChanged();
}

void TkCustomListView::EnabledChangeEvent() {
  TkSkinned::EnabledChangeEvent();
  if (PassedSkinnedStandard()) BoundsChanged();
}

void TkCustomListView::MouseLeaveEvent() {
  TkSkinned::MouseLeaveEvent();
  if (PassedSkinnedStandard()) HotItemLeft(nullptr);
}

// The report view's header window is skinned as it is created and let go as it is destroyed.
void TkCustomListView::ParentNotify(TMessage& M) {
  if (LOWORD(M.WParam) != WM_CREATE && LOWORD(M.WParam) != WM_DESTROY) return;
  char cls[96] = {};
  HWND child = reinterpret_cast<HWND>(M.LParam);
  // Other children, such as the edit box for renaming an item, also send this notice and are
  // passed over by their class name.
  if (!child || !GetClassNameA(child, cls, sizeof cls) || std::strcmp(cls, "SysHeader32") != 0) return;
  if (LOWORD(M.WParam) == WM_CREATE) AttachHeader(child);
  else if (child == FHeaderWnd) ReleaseHeader();
}

void TkCustomListView::SkinLoaded(TMessage& M) {
  CommonControlMessage(M, FSkinData.get());
  // Asked after the common handling, which is what brings the skin data up to date with the new
  // skin.
  if (FSkinData->HasActiveSkin(true)) HookCustomDraw(true);
}

// Back to the standard look: the window's own frame, colours and scroll bars.
void TkCustomListView::SkinUnloaded(TMessage& M) {
  TkCommonData* D = FSkinData.get();
  CommonControlMessage(M, D);
  FAdapter.reset();
  // Moves and resizes nothing: SWP_FRAMECHANGED makes Windows work out the non-client area again,
  // so the window's own border and scroll bars get their space back.
  if (HandleAllocated()) SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  if (!D->CustomColor) SetColor(clWindow);
  if (!D->CustomFont) Font()->SetColor(clWindowText);
  // The program's own drawing handlers come back before the final redraw, which is then done
  // without the skin.
  HookCustomDraw(false);
  if (HandleAllocated() && FlatScrollBars()) InitializeFlatSB(Handle());
  if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void TkCustomListView::RepaintSkin(TMessage& M) {
  TkCommonData* D = FSkinData.get();
  // Does nothing if the hook is already in place.
  HookCustomDraw(true);
  CommonControlMessage(M, D);
  if (!D->HasActiveSkin(false) || FStillLoading) return;
  ApplySectionColors();
  // The flat scroll bars are taken off before RefreshAdapter, so that they and the skinned ones do
  // not work on the same window.
  if (HandleAllocated()) UninitializeFlatSB(Handle());
  RefreshAdapter();
  // Another skin may number its sections differently, so the kept index is looked up again before
  // the redraw below uses it.
  UpdateSkinIndexes();
  D->BackgroundDirty = true;
  if (HandleAllocated())
    RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// While painting is still locked the command goes on.
bool TkCustomListView::ParentUpdateDone() {
  if (FSkinData->PaintLocked) return false;
  // Ends a redirected paint, so that the header is now drawn on its own window.
  FSkinData->PrintDevice = nullptr;
  PaintHeader();
  return true;
}

// Nothing is erased while the control is being updated.
bool TkCustomListView::WMEraseBkgnd() {
  FSkinData->PaintLocked = FSkinData->IsUpdating();
  // True uses the message up, so the old picture stays on screen until the update is over.
  return FSkinData->PaintLocked;
}

// Leaving a report view ends the header's hot and pressed columns.
bool TkCustomListView::HeaderMouseLeave(TMessage& M) {
  // The values -2 and -1 mean that no column is hot or pressed; the message then takes the usual
  // way.
  if (ViewStyle() != TViewStyle::vsReport || (FHoverColumn == -2 && FDownColumn == -1)) return false;
  // The standard processing is done here because the true returned below ends the message; without
  // this call the base class would miss the mouse leaving.
  TCustomListView::WndProc(M);
  FHoverColumn = -2;
  FDownColumn = -1;
  PaintHeader();
  return true;
}

void TkCustomListView::HeaderNotify(const NMHDR& N) {
  // Other windows notify the list too. The second test keeps a notice without a sender from
  // matching while there is no header.
  if (N.hwndFrom != FHeaderWnd || !FHeaderWnd) return;
  switch (N.code) {
    case HDN_BEGINTRACKA: DoBeginColumnResize(HeaderNotifyColumn(&N), HeaderNotifyWidth(&N)); break;
    case HDN_ENDTRACKA: DoEndColumnResize(HeaderNotifyColumn(&N), HeaderNotifyWidth(&N)); break;
    case HDN_TRACKA: DoColumnResize(HeaderNotifyColumn(&N), HeaderNotifyWidth(&N)); break;
    default: break;
  }
}

void TkCustomListView::BoundsChanged() {
  // The cache shows the control over its parent's background at its present place, so a move or a
  // new size makes it out of date. The frame is then painted at once, unless the control is going
  // away.
  FSkinData->BackgroundDirty = true;
  if (!ControlDestroying(this)) Perform(WM_NCPAINT, 0, 0);
}

void TkCustomListView::ShowingChanged() {
  UninitializeFlatSB(Handle());
  RefreshAdapter();
  UpdateSkinIndexes();
}

// The hot item is drawn again as it is once the mouse is over another one or gone.
void TkCustomListView::HotItemLeft(const TPoint* MouseAt) {
  // The noted item may have been deleted since, so an index outside the list is ignored.
  if (FHotItemIndex < 0 || FHotItemIndex >= Items()->Count()) return;
  if (MouseAt) {
    POINT p{MouseAt->X, MouseAt->Y};
    if (SendMessageA(Handle(), LVM_HITTEST, 0, LPARAM(&p)) == FHotItemIndex) return;
  }
  const TRect r = ListItemRect(Handle(), FHotItemIndex, LVIR_BOUNDS);
  RECT b{r.Left, r.Top, r.Right, r.Bottom};
  InvalidateRect(Handle(), &b, FALSE);
  FHotItemIndex = -1;
}

// ---- TkTreeView ----

TkTreeView::TkTreeView(TComponent* AOwner) : TkSkinned(AOwner, TkControlKind::TreeView, false) {
  RegisterListViewControls();
  // A tree without a section of its own takes the look of an edit box. This is settled before
  // SetupSkinState, which works with the section.
  if (FSkinData->SkinSection().empty() || FSkinData->SkinSection() == "UNKNOWN") FSkinData->SetSkinSection("EDIT");
  FBoundLabel = NewBoundLabel(this, FSkinData.get());
  FSkinData->SetupSkinState();
}

TkTreeView::~TkTreeView() {
  FAdapter.reset();
  FBoundLabel.reset();
}

void TkTreeView::InstallSkinHandler() {
  // Loaded and CreateWnd both come here. The flag makes the second call do nothing; otherwise our
  // own handler would be saved as the program's and would call itself.
  if (BoxDesigning(this) || FHooked) return;
  FSavedDrawItem = OnAdvancedCustomDrawItem;
  OnAdvancedCustomDrawItem = [this](TCustomTreeView*, TTreeNode* N, TCustomDrawState St, TCustomDrawStage S, bool& P,
                                    bool& D) { SkinCustomDrawItem(N, St, S, P, D); };
  FHooked = true;
}

void TkTreeView::Loaded() {
  // The base class loads first, so the handler saved by InstallSkinHandler is the one read from
  // the layout.
  TkSkinned::Loaded();
  RefreshAdapter();
  InstallSkinHandler();
}

void TkTreeView::ApplySectionColors() {
  TkSkinManager* m = FSkinData->SkinManager();
  if (!m || !FSkinData->HasActiveSkin(false) || !m->IsSectionIndexValid(FSkinData->SectionIndex)) return;
  const TkGeneralData& g = m->gd()[size_t(FSkinData->SectionIndex)];
  if (!FSkinData->CustomColor) SetColor(g.Color);
  if (!FSkinData->CustomFont) Font()->SetColor(g.FontColor[0]);
}

void TkTreeView::RefreshAdapter() {
  if (SkinServices().RefreshTreeViewWndAdapter) SkinServices().RefreshTreeViewWndAdapter(FSkinData.get(), FAdapter);
  else FAdapter.reset();
}

void TkTreeView::CreateWnd() {
  TCustomTreeView::CreateWnd();
  FSkinData->SetupSkinState();
  if (FSkinData->HasActiveSkin(false)) ApplySectionColors();
  // a tree made in code gets the handler with its window; one read from a layout already has it
  InstallSkinHandler();
}

// Unlike the list, the tree is drawn by the standard control and just the selected node's text is
// covered afterwards. The program's own handler runs first and can keep the skin out by clearing
// DefaultDraw.
void TkTreeView::SkinCustomDrawItem(TTreeNode* Node, TCustomDrawState State, TCustomDrawStage Stage, bool& PaintImages,
                                    bool& DefaultDraw) {
  if (BoxDesigning(this) || !DefaultDraw) return;
  DefaultDraw = true;
  if (FSavedDrawItem) FSavedDrawItem(this, Node, State, Stage, PaintImages, DefaultDraw);
  // Post-paint is the stage after the node's standard drawing; a face painted earlier would be
  // drawn over.
  if (!DefaultDraw || !Node || !FSkinData->HasActiveSkin(false) || Node != Selected() ||
      Stage != TCustomDrawStage::cdPostPaint)
    return;
  const bool focused = HandleAllocated() && GetFocus() == Handle();
  // A tree that hides its selection without the focus keeps the standard picture of the node.
  if (!focused && HideSelection()) return;
  // The argument limits the rectangle to the node's text, so the lines, button and image beside it
  // are not covered.
  const TRect R = Node->DisplayRect(true);
  if (R.Width() <= 0 || R.Height() <= 0 || !Canvas()->HandleAllocated()) return;
  TkSkinManager* m = FSkinData->SkinManager();
  const int section = m ? m->FindSectionIndex("SELECTION") : -1;
  TkBitmap32 B(R.Width(), R.Height());
  PaintListSelectionFace(B, m, section, focused);
  const TRect t(1 + 1, 0, B.Width() - 1 + 1, B.Height());
  DrawListSelectionText(B, Node->Text(), t, ListItemTextFormat, m, section, focused, TextFontOf(Font()));
  // With a selection section the focus shows in the face, painted in state 1. The plain colour
  // face has no such state, so the usual focus rectangle is added.
  if (focused && !(m && m->IsSectionIndexValid(section))) {
    TkBitmapDc dc(B);
    if (dc.Dc()) {
      RECT fr{0, 0, B.Width(), B.Height()};
      DrawFocusRect(dc.Dc(), &fr);
      dc.StoreInto(B);
    }
  }
  BlitToDc(Canvas()->Handle(), R.Left, R.Top, B.Width(), B.Height(), B, 0, 0);
  DefaultDraw = false;
}

bool TkTreeView::OpeningMessage(TMessage& M) {
  if (M.Msg != SuiteMessage) return false;
  TkCtrlSkinData* D = FSkinData.get();
  // The answers common to the suite's controls come first; an empty result means that the command
  // is left to the cases below.
  if (const std::optional<bool> common = CommonSuiteAnswer(*D, M)) return *common;
  const bool own = FromOwnManager(*D, M.LParam);
  switch (BoxSubCommand(M)) {
    case scSkinUnloaded:
      if (!own) return false;
      // The adapter goes before the common handling here, so the skinned scroll bars are gone when
      // the control returns to its standard colours.
      FAdapter.reset();
      CommonControlMessage(M, D);
      if (!D->CustomColor) SetColor(clWindow);
      if (!D->CustomFont) Font()->SetColor(clWindowText);
      return true;
    case scRepaintSkin:
      if (!own) return false;
      ApplySectionColors();
      RefreshAdapter();
      if (HandleAllocated()) InvalidateRect(Handle(), nullptr, TRUE);
      return true;
    case scParentUpdateDone:
      // The frame is painted just when an update was really pending, so repeated notices cost
      // nothing. The command counts as answered either way.
      if (D->IsUpdating()) {
        D->SetUpdatingFlag(false);
        Perform(WM_NCPAINT, 0, 0);
      }
      return true;
    default:
      return false;
  }
}

void TkTreeView::UnskinnedMessage(TMessage& M) {
  TCustomTreeView::WndProc(M);
  BoundLabelFollowUp(FBoundLabel.get(), this, DefaultDisabledKind, M);
}

// The state the face follows; the message goes on.
bool TkTreeView::SkinnedMessage(TMessage& M) {
  switch (M.Msg) {
    case WM_MOVE:
    case CM_VISIBLECHANGED:
    case CM_ENABLEDCHANGED:
      FSkinData->BackgroundDirty = true;
      break;
    case WM_SETREDRAW:
      // WM_SETREDRAW with 1 allows drawing again; other values lock the skin's painting along with
      // the control's own.
      FSkinData->PaintLocked = M.WParam != 1;
      break;
    default:
      break;
  }
  return false;
}

void TkTreeView::AfterStandard(TMessage& M) {
  // Comes after the standard processing, when the window already has its new visibility.
  if (M.Msg == CM_SHOWINGCHANGED) RefreshAdapter();
  BoundLabelFollowUp(FBoundLabel.get(), this, DefaultDisabledKind, M);
}

void RegisterListViewControls() {
  static std::once_flag once;
  // Both constructors call this, so the classes are defined on the first call and later calls
  // return at once. TkCustomListView is defined before TkListView, which names it as its base.
  std::call_once(once, [] {
    RegisterControlFrameTypes();
    DefineClass<TkCustomListView, TCustomListView>("TkCustomListView")
        .NoFactory()
        .ObjectProperty("SkinData", &TkCustomListView::SkinData, nullptr)
        .ObjectProperty("BoundLabel", &TkCustomListView::BoundLabel, nullptr)
        .Property("HighlightHeaders", &TkCustomListView::HighlightHeaders, &TkCustomListView::SetHighlightHeaders)
        .Default(true)
        .Property("ViewStyle", &TCustomListView::ViewStyle, &TkCustomListView::SetViewStyle)
        .Default(TViewStyle::vsIcon)
        .Event("OnMouseEnter", &TkCustomListView::OnMouseEnter)
        .Event("OnMouseLeave", &TkCustomListView::OnMouseLeave)
        .Event("OnBeginColumnResize", &TkCustomListView::OnBeginColumnResize, "TColumnResizeEvent")
        .Event("OnColumnResize", &TkCustomListView::OnColumnResize, "TColumnResizeEvent")
        .Event("OnEndColumnResize", &TkCustomListView::OnEndColumnResize, "TColumnResizeEvent");
    DefineClass<TkListView, TkCustomListView>("TkListView");
    DefineClass<TkTreeView, TCustomTreeView>("TkTreeView")
        .ObjectProperty("SkinData", &TkTreeView::SkinData, nullptr)
        .ObjectProperty("BoundLabel", &TkTreeView::BoundLabel, nullptr);
  });
}

}  // namespace skin
