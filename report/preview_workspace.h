#pragma once
// The page areas of the preview control: a custom control with its own scrolling model
// (TrptScrollWin), the layout of the page rectangles in centred rows (TrptPageList), and the
// area itself (TrptPreviewWorkspace): painting of the pages near the view, the current-page
// frame, drag scrolling, hover and clicks on page objects, and the text search over the text
// records of a page replayed into a metafile.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "classlib/controls.h"
#include "classlib/graphics.h"
#include "report/interfaces.h"

class TrptPreview;
class TrptCustomPreviewPages;

// A control whose scroll bars it manages itself: Range is the document extent, Page the visible
// extent, Pos the scrolled offset, all in pixels; 0 <= Pos <= max(0, Range - Page) always.
class TrptScrollWin : public TCustomControl {
public:
  explicit TrptScrollWin(TComponent* AOwner);

  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  int32_t HPageSize() const { return FHPageSize; }
  int32_t HPos() const { return FHPos; }
  int32_t HRange() const { return FHRange; }
  int32_t VPageSize() const { return FVPageSize; }
  int32_t VPos() const { return FVPos; }
  int32_t VRange() const { return FVRange; }
  void SetHPageSize(int32_t Value);
  void SetHPos(int32_t Value);
  void SetHRange(int32_t Value);
  void SetVPageSize(int32_t Value);
  void SetVPos(int32_t Value);
  void SetVRange(int32_t Value);
  int32_t ScrollPageStep = 10;
  int32_t ScrollLineStep = 1;

protected:
  virtual void HorzPositionChanged() {}
  virtual void VertPositionChanged() {}
  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;
  void Paint() override;

private:
  void UpdateBar(int Bar);
  void ScrollMessage(int Bar, TMessage& Message);

  TBorderStyle FBorderStyle = TBorderStyle::bsNone;
  int32_t FHPageSize = 0, FHPos = 0, FHRange = 0;
  int32_t FVPageSize = 0, FVPos = 0, FVRange = 0;
};

// One page's rectangle at the area's zoom; Left/Top are document coordinates.
struct TrptPageItem {
  int32_t Height = 0, Width = 0, Left = 0, Top = 0;
};

// The layout of a page area: pages in rows 10 pixels apart, each row centred in the width.
class TrptPageList {
public:
  void AddPage(int32_t Width, int32_t Height, long double Zoom);
  void CalcBounds(int32_t ClientWidth);
  // X = 0: the page at the top of the view at Y; X != 0: the page under the point (X, Y).
  // -1 above the first page or for an empty list.
  int32_t FindPage(int32_t Y, int32_t X) const;
  // The page's rectangle; outside the list, a default A4 page at Zoom.
  TRect GetPageBounds(int32_t Index, int32_t ClientWidth, long double Zoom, bool RTL) const;
  TPoint GetMaxBounds() const;
  void Clear();
  int32_t Count() const { return int32_t(FItems.size()); }
  const TrptPageItem& Item(int32_t Index) const { return FItems[size_t(Index)]; }
  int32_t MaxWidth() const { return FMaxWidth; }

private:
  std::vector<TrptPageItem> FItems;
  int32_t FMaxWidth = 0;
};

// The text search state shared by every page area of the program.
struct TrptSearchState {
  std::string Text;
  bool CaseSensitive = false;
  bool Found = false;
  int32_t FoundLeft = 0, FoundTop = 0, FoundRight = 0, FoundBottom = 0;  // pixels at zoom 1, on the page
  int32_t RecordCounter = 0;
  int32_t LastFoundRecord = -1;
};
TrptSearchState& PreviewSearch();

class TrptPreviewWorkspace : public TrptScrollWin {
public:
  explicit TrptPreviewWorkspace(TComponent* AOwner);
  ~TrptPreviewWorkspace() override;

  void AddPage(int32_t Width, int32_t Height);
  void CalcPageBounds(int32_t AvailableWidth);
  void ClearPages();
  void UpdateScrollRanges();
  void ScrollToPage(int32_t PageNo);
  void ScrollToPagePosition(int32_t PageNo, int32_t Top);
  void DrawPages(bool FramesOnly);
  // Searches on from LastFoundPage; scrolls to and marks a hit, says "Text not found" otherwise.
  void FindNextText();
  // The metafile of the last searched page is stale after a new layout.
  void InvalidateSearchCache();

  const TrptPageList& PageList() const { return FPageList; }
  TPoint ScrollOffset() const { return FOffset; }

  TColor ActiveFrameColor = TColor(0x804020);
  TColor BackColor = clGray;
  TCursor DefaultCursor;
  TColor FrameColor = clBlack;
  bool ThumbnailMode = false;
  int32_t LastFoundPage = 0;
  bool Locked = false;
  int32_t PageNo = 1;
  TrptPreview* Preview = nullptr;
  TrptCustomPreviewPages* PreviewPages = nullptr;
  long double Zoom = 1;
  bool RightToLeft = false;
  // Set while the area itself reports a page change: it then does not scroll to that page.
  bool DisableUpdate = false;

protected:
  void Paint() override;
  void HorzPositionChanged() override;
  void VertPositionChanged() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Resize() override;

private:
  friend class TrptPreview;
  TRect PageRect(int32_t Index) const;
  bool HasPages() const;
  // The prepared pages now bound: the preview's when the area has one (so that a report that
  // went away leaves nothing behind), else the area's own.
  TrptCustomPreviewPages* Pages() const;
  bool RectShows(const TRect& R, HDC Dc) const;
  void DrawPage(int32_t Index, const TRect& R);
  bool SearchPage(int32_t Index);
  void SetPreviewPage(int32_t PageNo);
  void DoubleClickHandler(TObject* Sender);
  void RunClick(int32_t Index, const TrptPointerInfo& Info);
  void DrainClicks();

  bool FMouseDown = false;
  TPoint FLastPoint;
  std::unique_ptr<TMetafile> FSearchMetafile;
  int32_t FSearchPage = -1;
  TPoint FOffset;
  uint32_t FLastClickTime = 0;
  bool FClickPending = false;  // a first click waits for its second
  bool FInPointer = false;     // the prepared pages are answering a pointer event
  std::vector<std::pair<int32_t, TrptPointerInfo>> FDeferredClicks;
  TrptPageList FPageList;
};
