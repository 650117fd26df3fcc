/*
 * Lays out, scrolls and paints the pages of a report preview, passes mouse events on to the
 * prepared pages, and searches the pages' text. Page sizes are stored already scaled by the zoom,
 * CalcBounds then gives them places in document coordinates, and the scroll ranges are read from
 * that result, so the three calls must come in this order. Each change of scroll position is
 * copied into FOffset, which painting subtracts from page rectangles and hit tests add to mouse
 * points. Clicks go through a queue, because a new one can arrive while the pages still answer the
 * last.
 */
#include "report/preview_workspace.h"

#include <algorithm>
#include <cmath>

#include "classlib/forms.h"
#include "classlib/sysutils.h"
#include "platform/core/codepage.h"
#include "platform/core/synch.h"
#include "report/bands.h"
#include "report/interfaces.h"
#include "report/preview.h"
#include "report/resources.h"

namespace {

// Rounds to the nearest integer, halves to the even neighbour.
int32_t NearestPx(long double V) { return int32_t(std::nearbyint(V)); }

TRect Moved(TRect Rc, int32_t Dx, int32_t Dy) {
  Rc.Left += Dx;
  Rc.Right += Dx;
  Rc.Top += Dy;
  Rc.Bottom += Dy;
  return Rc;
}

}  // namespace

// Built on the first call and kept until the program ends, so a repeated search finds the record
// number of the last hit here.
TrptSearchState& PreviewSearch() {
  static TrptSearchState State;
  return State;
}

// ---- TrptScrollWin

TrptScrollWin::TrptScrollWin(TComponent* AOwner) : TCustomControl(AOwner) {
  TControlStyle S = ControlStyle();
  S.Include(TControlStyleItem::csNeedsBorderPaint);
  SetControlStyle(S);
}

void TrptScrollWin::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  // The border is a window style that CreateParams sets, so an existing window must be created
  // anew to show it.
  if (HandleAllocated()) RecreateWnd();
}

void TrptScrollWin::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style |= WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL;
  // The sunken client edge stands in for the plain border of a single border style.
  if (FBorderStyle == TBorderStyle::bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
}

// Before the window exists the values are only stored; WM_CREATE calls this again for both bars.
void TrptScrollWin::UpdateBar(int Bar) {
  if (!HandleAllocated()) return;
  const bool H = Bar == SB_HORZ;
  const int32_t Range = H ? FHRange : FVRange, Page = H ? FHPageSize : FVPageSize, Pos = H ? FHPos : FVPos;
  SCROLLINFO Si;
  Si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
  Si.nMin = 0;
  // A document smaller than the view gets the range 0 to 0, which makes Windows hide the bar.
  Si.nMax = Range < Page ? 0 : Range;
  Si.nPage = UINT(std::max(0, Page));
  Si.nPos = Si.nTrackPos = Pos;
  SetScrollInfo(FHandle, Bar, &Si, TRUE);
}

void TrptScrollWin::SetHPageSize(int32_t Value) {
  FHPageSize = Value;
  UpdateBar(SB_HORZ);
}
void TrptScrollWin::SetVPageSize(int32_t Value) {
  FVPageSize = Value;
  UpdateBar(SB_VERT);
}
void TrptScrollWin::SetHRange(int32_t Value) {
  FHRange = Value;
  UpdateBar(SB_HORZ);
}
void TrptScrollWin::SetVRange(int32_t Value) {
  FVRange = Value;
  UpdateBar(SB_VERT);
}

void TrptScrollWin::SetHPos(int32_t Value) {
  // The lower limit is applied last: with a range of 500 and a page of 800 the upper limit is
  // -300, and the result is still 0.
  Value = std::max(std::min(Value, FHRange - FHPageSize), 0);
  if (Value == FHPos) return;
  FHPos = Value;
  if (HandleAllocated()) SetScrollPos(FHandle, SB_HORZ, Value, TRUE);
  // Called after FHPos is stored, because the override reads the new position back through HPos().
  HorzPositionChanged();
}

void TrptScrollWin::SetVPos(int32_t Value) {
  Value = std::max(std::min(Value, FVRange - FVPageSize), 0);
  if (Value == FVPos) return;
  FVPos = Value;
  if (HandleAllocated()) SetScrollPos(FHandle, SB_VERT, Value, TRUE);
  VertPositionChanged();
}

void TrptScrollWin::ScrollMessage(int Bar, TMessage& Message) {
  const bool H = Bar == SB_HORZ;
  const int32_t Pos = H ? FHPos : FVPos;
  int32_t To = Pos;
  switch (LOWORD(Message.WParam)) {
    case SB_LINEUP: To = Pos - ScrollLineStep; break;
    case SB_LINEDOWN: To = Pos + ScrollLineStep; break;
    case SB_PAGEUP: To = Pos - ScrollPageStep; break;
    case SB_PAGEDOWN: To = Pos + ScrollPageStep; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      SCROLLINFO Si;
      Si.fMask = SIF_TRACKPOS;
      // The message carries only 16 bits of the position, so a document taller than 65535 pixels
      // needs the 32-bit track position; the message value is the fallback.
      To = GetScrollInfo(FHandle, Bar, &Si) ? Si.nTrackPos : int32_t(HIWORD(Message.WParam));
      break;
    }
    case SB_TOP: To = 0; break;
    // The full range lies past the last valid position; SetHPos and SetVPos cut it back by the
    // page size.
    case SB_BOTTOM: To = H ? FHRange : FVRange; break;
    default: return;
  }
  if (H) SetHPos(To);
  else SetVPos(To);
}

void TrptScrollWin::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    // Reports the background as erased without painting it, since Paint fills the client area
    // itself; erasing first would flicker.
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_GETDLGCODE: Message.Result = 7; return;  // arrows, tab and all keys
    case WM_HSCROLL: ScrollMessage(SB_HORZ, Message); Message.Result = 0; return;
    case WM_VSCROLL: ScrollMessage(SB_VERT, Message); Message.Result = 0; return;
    case WM_CREATE:
      TCustomControl::WndProc(Message);
      UpdateBar(SB_HORZ);
      UpdateBar(SB_VERT);
      return;
    default: TCustomControl::WndProc(Message);
  }
}

void TrptScrollWin::Paint() {
  Canvas()->Brush()->SetColor(Color());
  Canvas()->Brush()->SetStyle(bsSolid);
  Canvas()->FillRect(ClientRect());
}

// ---- TrptPageList

void TrptPageList::AddPage(int32_t Width, int32_t Height, long double Zoom) {
  // Left and Top stay 0 until CalcBounds runs. The zoom is fixed into the size here, so a new zoom
  // needs the list cleared and filled again.
  TrptPageItem Item;
  Item.Width = NearestPx(Width * Zoom);
  Item.Height = NearestPx(Height * Zoom);
  FItems.push_back(Item);
}

// Fills rows from left to right, then shifts each finished row towards the middle. With a width of
// 1000 and pages 400 wide, two pages fit: they start at 0 and 410, X ends at 820, the shift is 95
// + 10, and the pages land at 105 and 515.
void TrptPageList::CalcBounds(int32_t ClientWidth) {
  FMaxWidth = 0;
  int32_t Y = 10;
  size_t Next = 0;
  while (Next < FItems.size()) {
    const size_t RowStart = Next;
    int32_t X = 0, RowHeight = 0;
    while (Next < FItems.size()) {
      TrptPageItem& Item = FItems[Next];
      if (X > 0 && X + Item.Width > ClientWidth) break;  // the row is full; it holds one page at least
      Item.Left = X;
      Item.Top = Y;
      X += Item.Width + 10;
      RowHeight = std::max(RowHeight, Item.Height);
      ++Next;
    }
    FMaxWidth = std::max(FMaxWidth, X);
    // X still includes the gap after the row's last page, so 10 is added back. A page wider than
    // the view gives a negative shift, which becomes 0, and its left edge then stays at 10, within
    // reach of scrolling.
    int32_t Shift = (ClientWidth - X + 10) / 2;
    if (Shift < 0) Shift = 0;
    Shift += 10;
    for (size_t I = RowStart; I < Next; ++I) FItems[I].Left += Shift;
    Y += RowHeight + 10;
  }
}

TPoint TrptPageList::GetMaxBounds() const {
  if (FItems.empty()) return TPoint(0, 0);
  return TPoint(FMaxWidth, FItems.back().Top + FItems.back().Height);
}

TRect TrptPageList::GetPageBounds(int32_t Index, int32_t ClientWidth, long double Zoom, bool RTL) const {
  if (Index < 0 || Index >= Count()) {
    // A default A4 page, so that painting and scrolling never index outside the list.
    const long double W = Zoom * 794;
    TRect Rc;
    Rc.Left = ClientWidth >= W ? NearestPx((ClientWidth - W) / 2) : 10;
    Rc.Top = NearestPx(Zoom * 10);
    Rc.Right = Rc.Left + NearestPx(W);
    Rc.Bottom = Rc.Top + NearestPx(Zoom * 1123);
    return Rc;
  }
  const TrptPageItem& Item = FItems[size_t(Index)];
  TRect Rc;
  // Right-to-left mirrors the page in the view: a page 400 wide at 105 in a width of 1000 moves to
  // 495.
  Rc.Left = RTL ? ClientWidth - Item.Width - Item.Left : Item.Left;
  Rc.Top = Item.Top;
  Rc.Right = Rc.Left + Item.Width;
  Rc.Bottom = Rc.Top + Item.Height;
  return Rc;
}

// The binary search ends with Hi on the last page whose Top is not below Y. It needs Tops that
// never decrease along the list, which the row order of CalcBounds gives.
int32_t TrptPageList::FindPage(int32_t Y, int32_t X) const {
  int32_t Lo = 0, Hi = Count() - 1;
  while (Lo <= Hi) {
    const int32_t Mid = (Lo + Hi) / 2;
    const TrptPageItem& Item = FItems[size_t(Mid)];
    // Without an X the next page counts as current a little early, once its top is within a fifth
    // of its height: a page 1000 high at 1020 is found from Y = 820 on.
    const int32_t Bias = X == 0 ? NearestPx(Item.Height / 5.0L) : 0;
    if (Item.Top <= Y + Bias) Lo = Mid + 1;
    else Hi = Mid - 1;
  }
  int32_t Result = Hi;
  if (X != 0) {
    // Pages of one row share their Top, so the search alone cannot tell them apart; the neighbours
    // are tested against the point. If none contains it, the result of the search stands.
    for (int32_t I = std::max(0, Result - 20); I <= std::min(Count() - 1, Result + 20); ++I) {
      const TrptPageItem& Item = FItems[size_t(I)];
      if (X >= Item.Left && X < Item.Left + Item.Width && Y >= Item.Top && Y < Item.Top + Item.Height) {
        Result = I;
        break;
      }
    }
  }
  return Result;
}

void TrptPageList::Clear() {
  FItems.clear();
  FMaxWidth = 0;
}

// ---- TrptPreviewWorkspace

TrptPreviewWorkspace::TrptPreviewWorkspace(TComponent* AOwner) : TrptScrollWin(AOwner), DefaultCursor(crHand) {
  ScrollLineStep = 8;
  ScrollPageStep = 300;
  OnDblClick = [this](TObject* Sender) { DoubleClickHandler(Sender); };
}

TrptPreviewWorkspace::~TrptPreviewWorkspace() = default;

void TrptPreviewWorkspace::AddPage(int32_t Width, int32_t Height) { FPageList.AddPage(Width, Height, Zoom); }
void TrptPreviewWorkspace::CalcPageBounds(int32_t AvailableWidth) { FPageList.CalcBounds(AvailableWidth); }
void TrptPreviewWorkspace::ClearPages() { FPageList.Clear(); }

// Call after CalcPageBounds, whose results it reads. The extra 10 pixels leave a margin beyond the
// last page.
void TrptPreviewWorkspace::UpdateScrollRanges() {
  const TPoint M = FPageList.GetMaxBounds();
  SetHRange(M.X + 10);
  SetVRange(M.Y + 10);
}

// The result is in document coordinates; users subtract FOffset to get window coordinates.
TRect TrptPreviewWorkspace::PageRect(int32_t Index) const {
  return FPageList.GetPageBounds(Index, const_cast<TrptPreviewWorkspace*>(this)->ClientWidth(), Zoom, RightToLeft);
}

void TrptPreviewWorkspace::ScrollToPage(int32_t PageNo) {
  // SetPreviewPage sets the flag while it tells the preview of a page change, so a scroll request
  // coming back from there does not move the view.
  if (DisableUpdate) return;
  SetVPos(PageRect(PageNo - 1).Top - 10);
}

void TrptPreviewWorkspace::ScrollToPagePosition(int32_t PageNo, int32_t Top) {
  if (!Pages()) return;
  auto* Page = dynamic_cast<TrptReportPage*>(Pages()->GetPage(PageNo - 1));
  if (!Page) return;
  // Top counts from the top margin, so the margin is added before scaling. A Top of 0 means the
  // edge of the paper, the same place ScrollToPage goes to.
  const int32_t D = Top == 0 ? 0 : NearestPx((Page->TopMargin * fr01cm + Top) * Zoom);
  SetVPos(PageRect(PageNo - 1).Top - 10 + D);
}

void TrptPreviewWorkspace::Resize() {
  SetHPageSize(ClientWidth());
  SetVPageSize(ClientHeight());
  TrptScrollWin::Resize();
}

void TrptPreviewWorkspace::HorzPositionChanged() {
  const int32_t Old = FOffset.X;
  // FOffset must be current before the window is scrolled, since the uncovered strip is painted
  // with it. Going from 100 to 130 moves the picture by -30, to the left.
  FOffset.X = HPos();
  if (HandleAllocated())
    ScrollWindowEx(FHandle, Old - HPos(), 0, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
}

void TrptPreviewWorkspace::VertPositionChanged() {
  const int32_t Old = FOffset.Y;
  FOffset.Y = VPos();
  if (HandleAllocated())
    ScrollWindowEx(FHandle, 0, Old - VPos(), nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
  // Scrolling the main area moves the current page (and, through the preview, the thumbnails).
  if (Preview && Preview->Workspace() == this) {
    const int32_t I = FPageList.FindPage(FOffset.Y, 0);
    SetPreviewPage(I + 1);
  }
}

void TrptPreviewWorkspace::SetPreviewPage(int32_t PageNo) {
  if (!Preview) return;
  // The flag must fall on every way out; left set after an exception, it would block ScrollToPage
  // for good.
  DisableUpdate = true;
  try {
    Preview->SetPageNo(PageNo);
  } catch (...) {
    DisableUpdate = false;
    throw;
  }
  DisableUpdate = false;
}

TrptCustomPreviewPages* TrptPreviewWorkspace::Pages() const { return Preview ? Preview->PreviewPages : PreviewPages; }

bool TrptPreviewWorkspace::HasPages() const { return Pages() && FPageList.Count() > 0; }

bool TrptPreviewWorkspace::RectShows(const TRect& Rc, HDC Dc) const {
  const int32_t H = const_cast<TrptPreviewWorkspace*>(this)->ClientHeight();
  // The cheap test on height comes first; RectVisible then asks whether the rectangle touches the
  // clip region.
  if (Rc.Top > H || Rc.Bottom < 0) return false;
  return RectVisible(Dc, Rc.AsRECT()) != FALSE;
}

void TrptPreviewWorkspace::Paint() { DrawPages(false); }

void TrptPreviewWorkspace::DrawPages(bool FramesOnly) {
  if (!Visible() || !HandleAllocated()) return;
  TCanvas* C = Canvas();
  const TRect Client = ClientRect();
  // A locked or empty area is only filled with the back colour, without touching the prepared
  // pages.
  if (Locked || FPageList.Count() == 0) {
    C->Brush()->SetColor(BackColor);
    C->Brush()->SetStyle(bsSolid);
    C->FillRect(Client);
    return;
  }
  if (!Pages()) return;

  HDC Dc = C->Handle();
  // GetClipRgn needs an existing region to write into. If the device context has no clip region,
  // it leaves this one alone, and the whole client area is what gets restored later.
  HRGN Saved = CreateRectRgn(0, 0, Client.Right, Client.Bottom);
  GetClipRgn(Dc, Saved);
  const int32_t First = FPageList.FindPage(FOffset.Y, 0);
  // Only up to 40 pages on either side of the page at the top are looked at, which bounds the work
  // for long reports. The limits also hold when FindPage gives -1.
  const int32_t From = std::max(0, First - 40), To = std::min(FPageList.Count() - 1, First + 40);
  for (int32_t I = From; I <= To; ++I) {
    TRect Rc = PageRect(I);
    Rc = Moved(Rc, -FOffset.X, -FOffset.Y);
    if (RectShows(Rc, Dc)) ExcludeClipRect(Dc, Rc.Left, Rc.Top, Rc.Right, Rc.Bottom);
  }
  // The background around the pages; the paper is painted once, by the pages.
  C->Brush()->SetColor(BackColor);
  C->Brush()->SetStyle(bsSolid);
  C->FillRect(Client);
  // The pages were cut out of the clip region for the background fill; without this they could not
  // be painted now.
  SelectClipRgn(Dc, Saved);

  TRect F = PageRect(PageNo - 1);
  F = Moved(F, -FOffset.X, -FOffset.Y);
  C->Pen()->SetColor(ActiveFrameColor);
  C->Pen()->SetWidth(2);
  C->Pen()->SetMode(pmCopy);
  C->Pen()->SetStyle(psSolid);
  C->Polyline({TPoint(F.Left - 1, F.Top - 1), TPoint(F.Right + 1, F.Top - 1), TPoint(F.Right + 1, F.Bottom + 1),
               TPoint(F.Left - 1, F.Bottom + 1), TPoint(F.Left - 1, F.Top - 2)});

  if (!FramesOnly) {
    for (int32_t I = From; I <= To; ++I) {
      TRect Rc = PageRect(I);
      Rc = Moved(Rc, -FOffset.X, -FOffset.Y);
      // One row more for the visibility test; DrawPage takes it off again.
      Rc.Bottom += 1;
      if (RectShows(Rc, C->Handle())) DrawPage(I, Rc);
    }
  }
  // SelectClipRgn works with a copy, so the region is still owned here.
  DeleteObject(Saved);
}

void TrptPreviewWorkspace::DrawPage(int32_t Index, const TRect& Page) {
  TCanvas* C = Canvas();
  TRect Rc = Page;
  C->Pen()->SetColor(FrameColor);
  C->Pen()->SetWidth(1);
  C->Pen()->SetMode(pmCopy);
  C->Pen()->SetStyle(psSolid);
  C->Brush()->SetColor(clWhite);
  C->Brush()->SetStyle(bsSolid);
  Rc.Bottom -= 1;
  C->Rectangle(Rc.Left, Rc.Top, Rc.Right, Rc.Bottom);
  Pages()->RenderPage(Index, C, Zoom, Zoom, Rc.Left, Rc.Top);
  // The page number goes on after the page's content, so nothing covers it.
  if (ThumbnailMode) {
    C->Font()->SetName("Arial");
    C->Font()->SetSize(8);
    C->Font()->SetStyle({});
    C->Font()->SetColor(clWhite);
    C->Brush()->SetColor(BackColor);
    C->Brush()->SetStyle(bsSolid);
    C->TextOut(Rc.Left + 1, Rc.Top + 1, " " + IntToStr(Index + 1) + " ");
  }
  const TrptSearchState& S = PreviewSearch();
  // The hit is stored at zoom 1 relative to the page, so it is scaled here: a left edge of 100 at
  // zoom 1.5 is drawn from 149, one pixel of border included.
  if (S.Found && LastFoundPage == Index) {
    // The found text is shown inverted.
    const int32_t L = NearestPx(S.FoundLeft * Zoom), T = NearestPx(S.FoundTop * Zoom), Rt = NearestPx(S.FoundRight * Zoom),
                  B = NearestPx(S.FoundBottom * Zoom);
    C->Pen()->SetColor(clWhite);
    C->Pen()->SetWidth(1);
    // White in xor mode inverts what is there, and a second pass would undo it. This works because
    // the page has just been painted afresh below.
    C->Pen()->SetMode(pmXor);
    for (int32_t Y = T; Y <= B; ++Y) {
      C->MoveTo(Rc.Left + L - 1, Rc.Top + Y);
      C->LineTo(Rc.Left + Rt + 1, Rc.Top + Y);
    }
    C->Pen()->SetMode(pmCopy);
  }
}

// ---- mouse

void TrptPreviewWorkspace::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TrptScrollWin::MouseDown(Button, Shift, X, Y);
  if (HasPages() && !Locked && Button == mbLeft) {
    FMouseDown = true;
    FLastPoint = TPoint(X, Y);
  }
}

namespace {

// What the preview does with the answer of the prepared pages to a pointer event.
void FollowPointer(TrptPreviewWorkspace* Area, TrptPreview* Preview, const TrptPointerInfo& Info) {
  // Cursor and hint are set first, then at most one action follows: a refresh wins over a jump,
  // and a jump over a plain repaint.
  Area->SetCursor(TCursor(Info.Cursor));
  if (Preview && Preview->UseReportHints) {
    Area->SetHint(Info.HintVisible ? Info.Hint : std::string());
    Area->SetShowHint(Info.HintVisible);
  }
  if (!Preview) return;
  if (Info.RefreshReport) {
    Preview->RefreshReport();
    return;
  }
  if (Info.GoToPage > 0) Preview->SetPosition(Info.GoToPage, int32_t(std::lround(double(Info.GoToTop))));
  else if (Info.PageModified) Area->Invalidate();
}

}  // namespace

void TrptPreviewWorkspace::MouseMove(TShiftState Shift, int X, int Y) {
  TrptScrollWin::MouseMove(Shift, X, Y);
  if (!HasPages() || Locked || ThumbnailMode) return;
  if (FMouseDown) {
    // The page follows the hand.
    SetHPos(HPos() - (X - FLastPoint.X));
    SetVPos(VPos() - (Y - FLastPoint.Y));
    FLastPoint = TPoint(X, Y);
    return;
  }
  const int32_t I = FPageList.FindPage(Y + FOffset.Y, X + FOffset.X);
  const TRect Rc = PageRect(I);
  TrptPointerInfo Info;
  Info.X = X;
  Info.Y = Y;
  Info.Button = int(mbLeft);
  Info.Scale = Zoom;
  Info.OffsetX = Rc.Left - FOffset.X;
  Info.OffsetY = Rc.Top - FOffset.Y;
  Info.Cursor = int(DefaultCursor);
  if (FInPointer) return;  // hovering while the pages answer another event
  FInPointer = true;
  try {
    Pages()->HandlePointer(I, Info);
  } catch (...) {
    FInPointer = false;
    // After a failure the waiting clicks are dropped, so they do not run against pages in an
    // unknown state.
    FDeferredClicks.clear();
    throw;
  }
  FInPointer = false;
  // FInPointer has to be false by now, or DrainClicks would return at once and leave the clicks
  // waiting.
  DrainClicks();  // clicks that came in meanwhile
  SetCursor(TCursor(Info.Cursor));
  if (Preview && Preview->UseReportHints) {
    SetHint(Info.HintVisible ? Info.Hint : std::string());
    SetShowHint(Info.HintVisible);
  }
}

void TrptPreviewWorkspace::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TrptScrollWin::MouseUp(Button, Shift, X, Y);
  // Comes before the checks below, so the preview's click event fires even for an empty or locked
  // area.
  if (Preview && Preview->Workspace() == this && Preview->OnClick) Preview->OnClick(Preview);
  if (!HasPages() || Locked) return;
  FMouseDown = false;
  const int32_t Xd = RightToLeft ? ClientWidth() - (FOffset.X + X) : X + FOffset.X;
  const int32_t I = FPageList.FindPage(Y + FOffset.Y, Xd);
  // A click selects the page; the thumbnails' click thus scrolls the main area, not themselves.
  SetPreviewPage(I + 1);
  if (ThumbnailMode || Button == mbRight) return;
  const TRect Rc = PageRect(I);
  TrptPointerInfo Info;
  Info.X = X;
  Info.Y = Y;
  Info.Button = int(Button);
  Info.Shift = int(Shift.Bits());
  Info.Scale = Zoom;
  Info.OffsetX = Rc.Left - FOffset.X;
  Info.OffsetY = Rc.Top - FOffset.Y;
  Info.Click = true;
  Info.Cursor = int(Cursor());
  // The tick counter may start near 0, so "no click yet" is a state of its own, not a time.
  const uint32_t Now = GetTickCount();
  // The unsigned difference stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 it is 32
  // milliseconds.
  if (FClickPending && Now - FLastClickTime <= GetDoubleClickTime()) {
    // A double click uses up both clicks, so a third quick one starts a new pair.
    FClickPending = false;
    FLastClickTime = 0;
    Info.DoubleClick = true;
  } else {
    FClickPending = true;
    FLastClickTime = Now;
  }
  RunClick(I, Info);
}

void TrptPreviewWorkspace::RunClick(int32_t Index, const TrptPointerInfo& Info) {
  // The prepared pages process pending messages while they answer, so the next click can
  // arrive inside this one: it runs when this one is done, in its order.
  FDeferredClicks.emplace_back(Index, Info);
  DrainClicks();
}

void TrptPreviewWorkspace::DrainClicks() {
  // A nested call leaves its click in the queue; the loop of the outer call picks it up.
  if (FInPointer) return;
  FInPointer = true;
  try {
    while (!FDeferredClicks.empty()) {
      // The entry is copied out before the call, because a click that arrives during HandlePointer
      // grows the vector and could move its elements.
      auto [I, Click] = FDeferredClicks.front();
      FDeferredClicks.erase(FDeferredClicks.begin());
      if (!Pages()) {
        FDeferredClicks.clear();  // the report went away meanwhile
        break;
      }
      Pages()->HandlePointer(I, Click);
      FollowPointer(this, Preview, Click);
    }
  } catch (...) {
    FInPointer = false;
    FDeferredClicks.clear();
    throw;
  }
  FInPointer = false;
}

void TrptPreviewWorkspace::DoubleClickHandler(TObject*) {
  if (!ThumbnailMode && Preview && Preview->OnDblClick) Preview->OnDblClick(Preview);
}

// ---- text search

void TrptPreviewWorkspace::InvalidateSearchCache() { FSearchPage = -1; }

namespace {

struct TSearchContext {
  TrptSearchState* State;
};

// Gives the text of an EMR_EXTTEXTOUTW or EMR_EXTTEXTOUTA record as UTF-8, and an empty string if
// the record does not hold together. Both kinds share one layout and differ in the size of a
// character.
std::string RecordString(const ENHMETARECORD* Record) {
  const auto* Base = reinterpret_cast<const uint8_t*>(Record);
  EMREXTTEXTOUTW T;
  if (Record->nSize < sizeof T) return {};
  std::memcpy(&T, Base, sizeof T);
  const size_t Unit = Record->iType == EMR_EXTTEXTOUTW ? 2 : 1;
  const size_t Off = T.emrtext.offString, N = T.emrtext.nChars;
  // Dividing the space left, instead of multiplying N, cannot overflow: a record of 100 bytes with
  // its string at 76 holds at most 12 wide characters.
  if (Off > Record->nSize || N > (Record->nSize - Off) / Unit) return {};  // a string outside its record
  if (Unit == 1) return std::string(reinterpret_cast<const char*>(Base + Off), N);  // the system's ANSI text is UTF-8
  std::u16string W(N, u'\0');
  std::memcpy(W.data(), Base + Off, N * 2);
  return Utf16ToUtf8(W);
}

// Runs for each record of the page's metafile; returning 0 ends the enumeration at the first new
// hit. A match must lie within a single record.
int MetafileTextCallback(HDC, HANDLETABLE*, const ENHMETARECORD* Record, int, LPARAM Data) {
  TrptSearchState& S = *reinterpret_cast<TSearchContext*>(Data)->State;
  bool Stop = false;
  if (Record->iType == EMR_EXTTEXTOUTW || Record->iType == EMR_EXTTEXTOUTA) {
    std::string Text = RecordString(Record);
    const bool Match = S.CaseSensitive ? Text.find(S.Text) != std::string::npos
                                       : Pos(AnsiUpperCase(S.Text), AnsiUpperCase(Text)) > 0;
    // Records up to the last hit are passed over: after a hit in record 12 the next search on this
    // page starts with record 13. An empty search text matches nothing.
    if (Match && !S.Text.empty() && S.RecordCounter > S.LastFoundRecord) {
      EMREXTTEXTOUTW T;
      std::memcpy(static_cast<void*>(&T), Record, sizeof T);  // RecordString found it whole
      S.Found = true;
      S.FoundLeft = T.rclBounds.left;
      S.FoundTop = T.rclBounds.top;
      S.FoundRight = T.rclBounds.right;
      S.FoundBottom = T.rclBounds.bottom;
      S.LastFoundRecord = S.RecordCounter;
      Stop = true;
    }
  }
  // Counts records of every kind, so a number names the same record each time the same metafile is
  // replayed.
  ++S.RecordCounter;
  return Stop ? 0 : 1;
}

}  // namespace

// Renders the page at zoom 1 into a metafile, kept for further searches on the same page. It
// returns S.Found as it stands, so the caller must clear that first.
bool TrptPreviewWorkspace::SearchPage(int32_t Index) {
  if (FSearchPage != Index || !FSearchMetafile) {
    FSearchMetafile = std::make_unique<TMetafile>();
    const TSize Size = Pages()->GetPageSize(Index);
    FSearchMetafile->SetWidth(Size.cx);
    FSearchMetafile->SetHeight(Size.cy);
    {
      // The canvas lives in its own scope because its destruction closes the recording; only then
      // can the metafile be enumerated.
      TMetafileCanvas Canvas(FSearchMetafile.get(), nullptr);
      Pages()->RenderPage(Index, &Canvas, 1, 1, 0, 0);
    }
    FSearchPage = Index;
  }
  TrptSearchState& S = PreviewSearch();
  S.RecordCounter = 0;
  TSearchContext Context{&S};
  EnumEnhMetaFile(nullptr, FSearchMetafile->Handle(), MetafileTextCallback, &Context, nullptr);
  return S.Found;
}

void TrptPreviewWorkspace::FindNextText() {
  TrptSearchState& S = PreviewSearch();
  S.Found = false;
  // Once all pages are searched LastFoundPage equals the page count, so another call goes straight
  // to the message until it is set back.
  while (Pages() && LastFoundPage >= 0 && LastFoundPage < FPageList.Count()) {
    if (SearchPage(LastFoundPage)) {
      const TRect Rc = PageRect(LastFoundPage);
      const int32_t L = NearestPx(S.FoundLeft * Zoom), T = NearestPx(S.FoundTop * Zoom), Rt = NearestPx(S.FoundRight * Zoom),
                    B = NearestPx(S.FoundBottom * Zoom);
      // The hit's lower right corner lands 20 pixels inside the view.
      if (Rc.Top + T < FOffset.Y || Rc.Top + B > FOffset.Y + ClientHeight())
        SetVPos(Rc.Top + B - ClientHeight() + 20);
      if (Rc.Left + L < FOffset.X || Rc.Left + Rt > FOffset.X + ClientWidth())
        SetHPos(Rc.Left + Rt - ClientWidth() + 20);
      // Needed even without scrolling, since the mark is drawn as part of the page.
      Repaint();
      return;
    }
    // Record numbers start again at 0 on the next page, and -1 lets even the first one match.
    S.LastFoundRecord = -1;
    ++LastFoundPage;
  }
  if (Application)
    Application->MessageBox(ReportResources()->Lookup("clStrNotFound"), ReportResources()->Lookup("mbInfo"),
                            MB_OK | MB_ICONINFORMATION);
}
