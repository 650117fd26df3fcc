// Controls: message plumbing, alignment and anchors, painting, mouse, keyboard and focus.
#include "classlib/buttons.h"
#include "classlib/imglist.h"
#include "classlib/stdctrls.h"
#include "platform/user/icon.h"
#include "tests/classlib_visual/visual_fixture.h"

namespace {

TEST_F(VisualTest, WindowProcCanBeChainedAndPerformReachesWindowlessControls) {
  TForm* f = NewForm();
  auto* label = new TLabel(f);
  label->SetParent(f);
  std::vector<std::string> seen;
  // The saved procedure does the label's ordinary work. The replacement hands it every message
  // after looking at it; without that call the press and release below would never become a click.
  TWndMethod old = label->WindowProc;
  label->WindowProc = [&](TMessage& M) {
    if (M.Msg == WM_USER + 1) seen.push_back("outer");
    old(M);
  };
  label->OnClick = [&](TObject*) { seen.push_back("click"); };
  label->Perform(WM_USER + 1);
  // a press and release inside the label make a click, through the replaced procedure
  label->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  // Perform takes positions relative to the label and goes straight to WindowProc, so neither a
  // window handle nor a shown form is needed. No button is down any more at the release, hence the
  // 0.
  label->Perform(WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(seen, (std::vector<std::string>{"outer", "click"}));
  // The replacement holds old and seen by reference, and both end with this test body while the
  // label belongs to the form. It has to come off before they go.
  label->WindowProc = old;
  seen.clear();
  label->Perform(WM_USER + 1);
  EXPECT_TRUE(seen.empty());
}

TEST_F(VisualTest, AlignmentFillsEdgesInOrderAndAnchorsFollowResizes) {
  TForm* f = NewForm(400, 300);
  f->Show();
  auto* top = new TPanel(f);
  top->SetParent(f);
  top->SetHeight(30);
  // An alTop panel keeps its own height and takes the form's width, so the height is set
  // beforehand. The same goes for the width of the alLeft panel.
  top->SetAlign(alTop);
  auto* left = new TPanel(f);
  left->SetParent(f);
  left->SetWidth(50);
  left->SetAlign(alLeft);
  auto* client = new TPanel(f);
  client->SetParent(f);
  client->SetAlign(alClient);
  auto* pinned = new TPanel(client);
  pinned->SetParent(client);
  pinned->SetBounds(10, 10, 40, 20);
  // Anchored right and bottom only, the panel keeps its distance to those two edges and moves with
  // them, its size unchanged.
  pinned->SetAnchors(TAnchors{akRight, akBottom});
  auto* stretched = new TPanel(client);
  stretched->SetParent(client);
  stretched->SetBounds(10, 40, 100, 20);
  // Anchored at both sides, the panel keeps both distances, so its width has to take up the
  // change.
  stretched->SetAnchors(TAnchors{akLeft, akTop, akRight});
  TRect cr = f->ClientRect();
  EXPECT_EQ(top->BoundsRect(), TRect(0, 0, cr.Width(), 30));
  EXPECT_EQ(left->BoundsRect(), TRect(0, 30, 50, cr.Height()));
  EXPECT_EQ(client->BoundsRect(), TRect(50, 30, cr.Width(), cr.Height()));
  // The form grows by 100 x 50, and so does the client panel. The pinned panel moves from 10, 10
  // to 110, 60; the stretched one stays at 10 and widens from 100 to 200.
  f->SetBounds(f->Left(), f->Top(), 500, 350);
  Pump();
  EXPECT_EQ(client->Width(), f->ClientWidth() - 50);
  EXPECT_EQ(pinned->Left(), 110);
  EXPECT_EQ(pinned->Top(), 60);
  EXPECT_EQ(stretched->Width(), 200);
  EXPECT_EQ(stretched->Left(), 10);
  // hiding a top-aligned panel gives its room to the others
  top->SetVisible(false);
  // A hidden control takes no part in the alignment, so the top edge handed to the next ones is 0
  // again instead of 30.
  EXPECT_EQ(left->Top(), 0);
  EXPECT_EQ(client->Top(), 0);
}

// A layout may make a control as large as an integer: the edges the aligned controls leave used
// to wrap round past it (a signed overflow); they stay at the integers' end instead.
TEST_F(VisualTest, AlignedControlsAsLargeAsAnIntegerLeaveEdgesAtItsEnd) {
  TForm* f = NewForm(400, 300);  // not shown, as when a layout is read
  auto Panel = [f](TAlign Align, int Width, int Height) {
    auto* p = new TPanel(f);
    p->SetParent(f);
    p->SetBounds(0, 0, Width, Height);
    p->SetAlign(Align);
    return p;
  };
  Panel(alTop, 100, INT32_MAX);
  // Starts where the first panel ends, at INT32_MAX. Its own lower edge would be 20 further, past
  // the largest integer, and has to stay there.
  TPanel* below = Panel(alTop, 100, 20);
  Panel(alBottom, 100, INT32_MAX);
  Panel(alLeft, INT32_MAX, 100);
  TPanel* right = Panel(alRight, INT32_MAX, 100);
  TPanel* client = Panel(alClient, 10, 10);
  EXPECT_EQ(below->Top(), INT32_MAX);
  // The right edge of the free room is still the form's, so this difference is negative but fits:
  // a client width of 400 would give -2147483247.
  EXPECT_EQ(right->Left(), f->ClientWidth() - INT32_MAX);
  // By now the left edge is at INT32_MAX and the right one near -INT32_MAX. Their difference fits
  // no 32-bit integer, so the size has to be held at 0 or more rather than wrap.
  EXPECT_GE(client->Width(), 0);
  EXPECT_GE(client->Height(), 0);
}

TEST_F(VisualTest, PanelsAndLabelsPaintIntoTheWindowImage) {
  TForm* f = NewForm(300, 200);
  f->SetColor(clWhite);
  auto* p = new TPanel(f);
  p->SetParent(f);
  p->SetBounds(20, 20, 100, 60);
  p->SetColor(clRed);
  p->SetBevelOuter(TBevelCut::bvNone);
  auto* l = new TLabel(f);
  l->SetParent(p);
  // A transparent label would let the panel's red through at the point checked for blue.
  l->SetTransparent(false);
  l->SetColor(clBlue);
  l->SetCaption("Ярлык");
  l->SetLeft(5);
  l->SetTop(5);
  auto* shape = new TShape(f);
  shape->SetParent(f);
  shape->SetBounds(150, 20, 40, 40);
  shape->Brush()->SetColor(clLime);
  f->Show();
  Pump();
  // ImagePoint takes positions in the form's client area, so the panel's offset of 20 is added to
  // the point within it. 90, 50 lies near the lower right corner, away from the label.
  POINT inPanel = ImagePoint(f, 20 + 90, 20 + 50);
  // Pixel gives colours as 0xRRGGBB, while a COLORREF keeps red in the low byte; Rgb turns one
  // into the other.
  EXPECT_EQ(Pixel(f, inPanel.x, inPanel.y), Rgb(RGB(255, 0, 0)));
  POINT inLabel = ImagePoint(f, 20 + 6, 20 + 6);
  EXPECT_EQ(Pixel(f, inLabel.x, inLabel.y), Rgb(RGB(0, 0, 255)));
  EXPECT_GT(l->Width(), 10);  // auto-sized to its text
  POINT inShape = ImagePoint(f, 170, 40);
  EXPECT_EQ(Pixel(f, inShape.x, inShape.y), Rgb(RGB(0, 255, 0)));
  POINT outside = ImagePoint(f, 250, 150);
  EXPECT_EQ(Pixel(f, outside.x, outside.y), Rgb(RGB(255, 255, 255)));
  // a colour change repaints
  p->SetColor(clYellow);
  Pump();
  EXPECT_EQ(Pixel(f, inPanel.x, inPanel.y), Rgb(RGB(255, 255, 0)));
}

TEST_F(VisualTest, SpeedButtonClicksOnlyWhenReleasedInside) {
  TForm* f = NewForm();
  auto* b = new TSpeedButton(f);
  b->SetParent(f);
  b->SetBounds(10, 10, 30, 25);
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  f->Show();
  Pump();
  Click(At(b, 5, 5));
  Pump();
  EXPECT_EQ(clicks, 1);
  // pressed inside, released outside: no click, and the button comes back up
  POINT in = At(b, 5, 5), out = At(b, 100, 100);
  InjectMouseMove(in);
  InjectMouseButton(in, TInputButton::Left, true);
  InjectMouseMove(out);
  // The release is still the button's business although the mouse has left it: without it the
  // button would stay pressed, and the state checked below would not be bsUp.
  InjectMouseButton(out, TInputButton::Left, false);
  Pump();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(b->State(), TButtonState::bsUp);
  // grouped buttons stay down and release each other
  auto* b2 = new TSpeedButton(f);
  b2->SetParent(f);
  b2->SetBounds(50, 10, 30, 25);
  // With a shared group index other than 0 a click leaves the button down, where the ungrouped one
  // above came back up. Pressing b2 then has to release b.
  b->SetGroupIndex(1);
  b2->SetGroupIndex(1);
  Click(At(b, 5, 5));
  Pump();
  EXPECT_TRUE(b->Down());
  Click(At(b2, 5, 5));
  Pump();
  EXPECT_TRUE(b2->Down());
  EXPECT_FALSE(b->Down());
}

// A 16 x 10 glyph beside (or above, below) a 30 x 12 caption in a 100 x 60 button.
TEST(GlyphCaptionLayout, PlacesTheBlockByLayoutMarginAndSpacing) {
  const TRect client(0, 0, 100, 60);
  struct Case {
    TButtonLayout Layout;
    // A margin of -1 centres glyph, spacing and caption as one block. From 0 up it is the distance
    // between the glyph and the client edge on its side: for blGlyphRight with 3 the glyph ends at
    // 100 - 3 = 97 and starts at 81, and the caption ends 2 before it, at 79. Across the layout's
    // direction each part is centred on its own.
    int Margin, Spacing;
    TSize Glyph, Caption;
    TRect WantGlyph, WantCaption;
  } cases[] = {
      // centred: 16 + 4 + 30 = 50 across, 10 + 4 + 12 = 26 down
      {TButtonLayout::blGlyphLeft, -1, 4, {16, 10}, {30, 12}, {25, 25, 41, 35}, {45, 24, 75, 36}},
      {TButtonLayout::blGlyphRight, -1, 4, {16, 10}, {30, 12}, {59, 25, 75, 35}, {25, 24, 55, 36}},
      {TButtonLayout::blGlyphTop, -1, 4, {16, 10}, {30, 12}, {42, 17, 58, 27}, {35, 31, 65, 43}},
      {TButtonLayout::blGlyphBottom, -1, 4, {16, 10}, {30, 12}, {42, 33, 58, 43}, {35, 17, 65, 29}},
      // a margin counts from the glyph's own edge
      {TButtonLayout::blGlyphLeft, 3, 2, {16, 10}, {30, 12}, {3, 25, 19, 35}, {21, 24, 51, 36}},
      {TButtonLayout::blGlyphRight, 3, 2, {16, 10}, {30, 12}, {81, 25, 97, 35}, {49, 24, 79, 36}},
      {TButtonLayout::blGlyphTop, 5, 0, {16, 10}, {30, 12}, {42, 5, 58, 15}, {35, 15, 65, 27}},
      {TButtonLayout::blGlyphBottom, 5, 0, {16, 10}, {30, 12}, {42, 45, 58, 55}, {35, 33, 65, 45}},
      // without a caption, no spacing: the glyph alone is centred
      {TButtonLayout::blGlyphTop, -1, 4, {16, 10}, {0, 0}, {42, 25, 58, 35}, {50, 35, 50, 35}},
      // without a glyph, the caption alone is centred
      {TButtonLayout::blGlyphLeft, -1, 4, {0, 0}, {30, 12}, {35, 30, 35, 30}, {35, 24, 65, 36}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Layout) * 100 + c.Margin);
    TGlyphCaptionPlace p = PlaceGlyphAndCaption(client, c.Glyph, c.Caption, c.Layout, c.Margin, c.Spacing);
    EXPECT_EQ(p.Glyph, c.WantGlyph);
    EXPECT_EQ(p.Caption, c.WantCaption);
  }
}

// The speed button paints its glyph where its Layout says, at the same place as a bit button
// of the same size, glyph, caption and layout.
TEST_F(VisualTest, SpeedAndBitButtonsPlaceTheirGlyphAlike) {
  TForm* f = NewForm();
  auto glyph = std::make_unique<TBitmap>();
  glyph->SetWidth(12);
  glyph->SetHeight(8);
  glyph->Canvas()->Brush()->SetColor(clRed);
  glyph->Canvas()->FillRect(TRect(0, 0, 12, 8));
  // The bottom left pixel. Were it red like the rest, red would become the see-through colour and
  // the bit button would show none of it. One pixel does not narrow the red box, since its row and
  // column hold other red ones.
  glyph->Canvas()->SetPixels(0, 7, clFuchsia);  // the bit button's transparent colour
  auto* speed = new TSpeedButton(f);
  speed->SetParent(f);
  speed->SetBounds(10, 10, 90, 60);
  auto* bit = new TBitBtn(f);
  bit->SetParent(f);
  bit->SetBounds(150, 10, 90, 60);
  // The caption must be the same on both, as its size decides where the glyph goes.
  for (auto* b : {static_cast<TControl*>(speed), static_cast<TControl*>(bit)}) b->SetCaption("Пуск");
  speed->SetGlyph(glyph.get());
  bit->SetGlyph(glyph.get());
  f->Show();
  // The red pixels of a button, relative to its top left.
  auto redBox = [&](TControl* b) {
    // Starts inside out, so the first red pixel sets all four sides; Right and Bottom lie one past
    // the last one. Without any red the width stays -1 - 999 = -1000, and the check for 12 fails
    // instead of two empty boxes passing as equal.
    TRect box(999, 999, -1, -1);
    POINT o = ImagePoint(f, b->Left(), b->Top());
    for (int y = 0; y < b->Height(); ++y)
      for (int x = 0; x < b->Width(); ++x)
        if (Pixel(f, o.x + x, o.y + y) == 0xFF0000) {
          box.Left = std::min<LONG>(box.Left, x);
          box.Top = std::min<LONG>(box.Top, y);
          box.Right = std::max<LONG>(box.Right, x + 1);
          box.Bottom = std::max<LONG>(box.Bottom, y + 1);
        }
    return box;
  };
  for (TButtonLayout layout : {TButtonLayout::blGlyphLeft, TButtonLayout::blGlyphRight, TButtonLayout::blGlyphTop,
                               TButtonLayout::blGlyphBottom}) {
    SCOPED_TRACE(int(layout));
    speed->SetLayout(layout);
    bit->SetLayout(layout);
    Pump();
    TRect s = redBox(speed), b = redBox(bit);
    EXPECT_EQ(s.Right - s.Left, 12);
    EXPECT_EQ(s, b);
    // The glyph sits on the layout's side of the caption's centre.
    const int cx = 45, cy = 30;
    // cx and cy are half of the 90 x 60 button. Comparing the two buttons alone would miss a
    // layout that both ignore.
    if (layout == TButtonLayout::blGlyphLeft) {
      EXPECT_LT(s.Right, cx);
    }
    if (layout == TButtonLayout::blGlyphRight) {
      EXPECT_GT(s.Left, cx);
    }
    if (layout == TButtonLayout::blGlyphTop) {
      EXPECT_LT(s.Bottom, cy);
    }
    if (layout == TButtonLayout::blGlyphBottom) {
      EXPECT_GT(s.Top, cy);
    }
  }
}

TEST_F(VisualTest, SplitterResizesTheControlItTouchesWithinLimits) {
  TForm* f = NewForm();
  auto* left = new TPanel(f);
  left->SetParent(f);
  left->SetWidth(100);
  left->SetAlign(alLeft);
  auto* split = new TSplitter(f);
  split->SetParent(f);
  // Puts the splitter to the right of the 100 wide panel, so that aligning it left places it after
  // the panel and not before; it then closes up to 100.
  split->SetLeft(150);
  auto* rest = new TPanel(f);
  rest->SetParent(f);
  rest->SetAlign(alClient);
  int moved = 0;
  split->OnMoved = [&](TObject*) { ++moved; };
  f->Show();
  Pump();
  ASSERT_EQ(split->Left(), 100);
  ASSERT_EQ(split->ResizedControl(), left);
  // The widest the panel may get: the control on the other side of the splitter must keep MinSize
  // as well.
  int maxWidth = f->ClientWidth() - split->Width() - split->MinSize();
  struct TCase {
    const char* Name;
    int Drag;
    int Width;
  };
  // The drags build on each other: 100 + 50 gives 150, 150 - 300 is held at the minimum of 30, and
  // 30 + 2000 is held at maxWidth. The start point is therefore taken anew from the splitter in
  // each round.
  const TCase cases[] = {{"wider", 50, 150}, {"below the minimum", -300, 30}, {"beyond the room left", 2000, maxWidth}};
  for (const TCase& c : cases) {
    POINT from = At(split, 1, 50);
    POINT to{from.x + c.Drag, from.y};
    InjectMouseMove(from);
    InjectMouseButton(from, TInputButton::Left, true);
    InjectMouseMove(to);
    InjectMouseButton(to, TInputButton::Left, false);
    Pump();
    EXPECT_EQ(left->Width(), c.Width) << c.Name;
    EXPECT_EQ(split->Left(), c.Width) << c.Name;
    EXPECT_EQ(rest->Left(), c.Width + split->Width()) << c.Name;
  }
  // One call for each finished drag, also for the two that were cut short by a limit.
  EXPECT_EQ(moved, 3);
  // a handler may refuse
  split->OnCanResize = [](TObject*, int&, bool& Accept) { Accept = false; };
  POINT from = At(split, 1, 50);
  InjectMouseMove(from);
  InjectMouseButton(from, TInputButton::Left, true);
  InjectMouseMove(POINT{from.x - 40, from.y});
  InjectMouseButton(POINT{from.x - 40, from.y}, TInputButton::Left, false);
  Pump();
  // Only the handler stands in the way here: 150 was accepted above, so 40 less than maxWidth is
  // well within the limits. A refused drag does not run OnMoved either.
  EXPECT_EQ(left->Width(), maxWidth);
  EXPECT_EQ(moved, 3);
}

TEST_F(VisualTest, PaintBoxPaintsThroughOnPaint) {
  TForm* f = NewForm();
  auto* box = new TPaintBox(f);
  box->SetParent(f);
  box->SetBounds(10, 10, 40, 30);
  box->SetColor(clLime);
  // No brush colour is set, so the canvas has to come with the box's own. Only the left 20 of 40
  // pixels are filled.
  box->OnPaint = [box](TObject*) { box->Canvas()->FillRect(TRect(0, 0, 20, 30)); };  // in the box's colour
  f->Show();
  Pump();
  POINT in = ImagePoint(f, 15, 20), beside = ImagePoint(f, 40, 20);
  EXPECT_EQ(Pixel(f, in.x, in.y), Rgb(ColorToRGB(clLime)));
  // This point is 30 pixels into the box, in the half the handler leaves alone: the box must not
  // fill itself with its colour.
  EXPECT_NE(Pixel(f, beside.x, beside.y), Rgb(ColorToRGB(clLime)));
}

TEST_F(VisualTest, EditFramesFollowCtl3DAndBevelKind) {
  TForm* f = NewForm();
  auto* e = new TEdit(f);
  e->SetParent(f);
  e->SetBounds(10, 10, 100, 24);
  f->Show();
  Pump();
  // Frames are taken from the client area, so a wider frame shows as a narrower client width. The
  // handle is asked for each time, which holds even if a change of style makes a new window.
  auto clientWidth = [e] {
    RECT r;
    GetClientRect(e->Handle(), &r);
    return int(r.right);
  };
  EXPECT_TRUE(GetWindowLongA(e->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  int plain = clientWidth();
  e->SetCtl3D(false);
  Pump();
  EXPECT_FALSE(GetWindowLongA(e->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_TRUE(GetWindowLongA(e->Handle(), GWL_STYLE) & WS_BORDER);
  e->SetCtl3D(true);
  Pump();
  // An ASSERT, because the rows below measure against this width and would mean nothing if the
  // edge had not come back as it was.
  ASSERT_EQ(clientWidth(), plain);
  struct TCase {
    const char* Name;
    TBevelKind Kind;
    TBevelCut Inner, Outer;
    int Narrower;
  };
  // Narrower counts both sides: tile with two cuts takes 2 pixels at each side, soft with one cut
  // takes 1. Flat takes 1 at each side even with both cuts set, and bkNone ignores the cuts.
  const TCase cases[] = {
      {"tile", TBevelKind::bkTile, TBevelCut::bvRaised, TBevelCut::bvLowered, 4},
      {"soft, outer only", TBevelKind::bkSoft, TBevelCut::bvNone, TBevelCut::bvRaised, 2},
      {"flat", TBevelKind::bkFlat, TBevelCut::bvRaised, TBevelCut::bvLowered, 2},
      {"none", TBevelKind::bkNone, TBevelCut::bvRaised, TBevelCut::bvLowered, 0},
  };
  for (const TCase& c : cases) {
    e->SetBevelInner(c.Inner);
    e->SetBevelOuter(c.Outer);
    e->SetBevelKind(c.Kind);
    Pump();
    EXPECT_EQ(clientWidth(), plain - c.Narrower) << c.Name;
  }
}

TEST_F(VisualTest, ImageListsKeepTheAlphaOfIcons) {
  TForm* f = NewForm();
  auto* list = new TImageList(f);
  list->SetWidth(2);
  list->SetHeight(1);
  // half-transparent red (premultiplied) and a see-through pixel
  const uint32_t px[2] = {0x80800000u, 0};
  HICON icon = CreateIconFromPixels(2, 1, px, true, POINT{0, 0});
  // Index -1 appends, and the result is the new picture's index.
  EXPECT_EQ(list->ReplaceIcon(-1, icon), 0);
  TIcon big;  // a larger icon is scaled to the list's size
  std::vector<uint32_t> blue(4 * 2, 0xFF0000FFu);
  big.SetHandle(CreateIconFromPixels(4, 2, blue.data(), true, POINT{0, 0}));
  EXPECT_EQ(list->AddIcon(&big), 1);
  // A cursor is not taken for an icon: -1 reports the refusal.
  EXPECT_EQ(list->ReplaceIcon(-1, LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(uintptr_t(IDC_ARROW)))), -1);
  struct TCase {
    const char* Name;
    TColor Bk;
    int Index;
    COLORREF First, Second;
  };
  const TCase cases[] = {
      {"blended over white", clNone, 0, RGB(255, 127, 127), RGB(255, 255, 255)},
      {"over the background colour", clBlack, 0, RGB(128, 0, 0), RGB(0, 0, 0)},
      {"scaled opaque icon", clNone, 1, RGB(0, 0, 255), RGB(0, 0, 255)},
  };
  for (const TCase& c : cases) {
    // With clNone the picture is blended with what the canvas holds. A real colour fills the whole
    // cell first, which is why the see-through pixel comes out black on a white bitmap.
    list->BkColor = c.Bk;
    TBitmap b(2, 1, pf24bit);
    b.Canvas()->Brush()->SetColor(clWhite);
    b.Canvas()->FillRect(TRect(0, 0, 2, 1));
    list->Draw(b.Canvas(), 0, 0, c.Index);
    for (int x = 0; x < 2; ++x) {
      COLORREF got = ColorToRGB(b.Canvas()->Pixels(x, 0)), want = x ? c.Second : c.First;
      // One step of tolerance leaves room for rounding in the blend.
      EXPECT_NEAR(GetRValue(got), GetRValue(want), 1) << c.Name << " " << x;
      EXPECT_NEAR(GetGValue(got), GetGValue(want), 1) << c.Name << " " << x;
      EXPECT_NEAR(GetBValue(got), GetBValue(want), 1) << c.Name << " " << x;
    }
  }
  // and back out as an icon with the same alpha
  TIcon out;
  list->GetIcon(0, &out);
  std::vector<uint32_t> back;
  ASSERT_TRUE(GetIconPixels(out.Handle(), nullptr, nullptr, &back));
  // Exact this time: the list must hand back the stored pixels, not ones already blended with a
  // background.
  EXPECT_EQ(back[0], px[0]);
  EXPECT_EQ(back[1], 0u);
  DestroyIcon(icon);
}

TEST_F(VisualTest, MouseWheelHandlersStopAtTheFirstThatHandles) {
  TForm* f = NewForm();
  auto* box = new TScrollBox(f);
  box->SetParent(f);
  box->SetBounds(0, 0, 200, 100);
  auto* inner = new TPanel(f);
  inner->SetParent(box);
  inner->SetBounds(0, 0, 150, 400);
  f->Show();
  Pump();
  std::vector<std::string> got;
  f->OnMouseWheelDown = [&](TObject*, TShiftState, TPoint, bool& H) {
    got.push_back("form-down");
    H = true;
  };
  box->OnMouseWheel = [&](TObject*, TShiftState, int Delta, TPoint, bool& H) {
    got.push_back("box:" + std::to_string(Delta));
    // Leaving H false passes the wheel on to the parent, whose OnMouseWheelDown then sees it as a
    // downward turn. The form sets it to true and ends the search.
    H = false;
  };
  // The wheel goes to the control with the focus, so the box has to have it before the wheel is
  // turned.
  box->SetFocus();
  Pump();
  InjectMouseWheel(At(box, 10, 10), -WHEEL_DELTA);
  Pump();
  EXPECT_EQ(got, (std::vector<std::string>{"box:-120", "form-down"}));
  // the vertical bar exists since the content is taller, and moves by position
  EXPECT_TRUE(box->VertScrollBar()->IsScrollBarVisible());
  box->VertScrollBar()->SetPosition(box->VertScrollBar()->Position() + 15);
  // 0 + 15: the box had not scrolled by itself, because the form reported the wheel as handled.
  EXPECT_EQ(box->VertScrollBar()->Position(), 15);
  EXPECT_EQ(inner->Top(), -15);
  box->VertScrollBar()->SetPosition(100000);
  // Positions past the end are held at the content's height less the visible part, so the panel's
  // last row stops at the lower edge.
  EXPECT_EQ(box->VertScrollBar()->Position(), 400 - box->ClientHeight());
}

TEST_F(VisualTest, TabMovesFocusInTabOrderWithEnterAndExit) {
  TForm* f = NewForm();
  std::vector<std::string> events;
  std::vector<TPanel*> panels;
  for (int i = 0; i < 3; ++i) {
    auto* p = new TPanel(f);
    p->SetParent(f);
    p->SetBounds(10 + 60 * i, 10, 50, 30);
    p->SetTabStop(true);
    std::string n = "p" + std::to_string(i);
    p->SetName(n);
    // The name is captured by value, since n ends with each round of the loop while the handler
    // runs later.
    p->OnEnter = [&events, n](TObject*) { events.push_back("enter " + n); };
    p->OnExit = [&events, n](TObject*) { events.push_back("exit " + n); };
    panels.push_back(p);
  }
  panels[2]->SetTabOrder(0);  // p2, p0, p1
  f->Show();
  Pump();
  EXPECT_EQ(f->ActiveControl(), panels[2]);
  // Showing the form already gave p2 the focus and logged its enter; only the events of the Tab
  // key should remain.
  events.clear();
  InjectKey(VK_TAB, true);
  InjectKey(VK_TAB, false);
  Pump();
  EXPECT_EQ(f->ActiveControl(), panels[0]);
  EXPECT_EQ(events, (std::vector<std::string>{"exit p2", "enter p0"}));
  InjectKey(VK_SHIFT, true);
  InjectKey(VK_TAB, true);
  InjectKey(VK_TAB, false);
  InjectKey(VK_SHIFT, false);
  Pump();
  EXPECT_EQ(f->ActiveControl(), panels[2]);
  // disabled controls are skipped
  panels[0]->SetEnabled(false);
  InjectKey(VK_TAB, true);
  Pump();
  EXPECT_EQ(f->ActiveControl(), panels[1]);
}

TEST_F(VisualTest, FreeingTheFocusedControlClearsTheFormsActiveControl) {
  TForm* f = NewForm();
  auto* p = new TPanel(f);
  p->SetParent(f);
  p->SetTabStop(true);
  f->Show();
  Pump();
  ASSERT_EQ(f->ActiveControl(), p);
  // Deleted while focused, the panel is still known to its parent, its owner and the form as the
  // active control. Its destructor has to take it out of these, or the form would go on sending
  // keys to freed memory.
  delete p;
  EXPECT_EQ(f->ActiveControl(), nullptr);
  // Keys after the loss must not reach the freed control.
  InjectKey(VK_TAB, true);
  InjectKey(VK_TAB, false);
  Pump();
}

TEST_F(VisualTest, KeyPreviewLetsTheFormSeeKeysFirst) {
  TForm* f = NewForm();
  auto* p = new TPanel(f);
  p->SetParent(f);
  p->SetTabStop(true);
  std::vector<std::string> seen;
  f->KeyPreview = true;
  f->OnKeyDown = [&](TObject*, WORD& Key, TShiftState) {
    seen.push_back("form");
    // A key set to 0 ends there, so F5 leaves a single "form" in the list and never reaches the
    // panel.
    if (Key == VK_F5) Key = 0;  // swallowed
  };
  p->OnKeyDown = [&](TObject*, WORD&, TShiftState) { seen.push_back("panel"); };
  p->OnKeyPress = [&](TObject*, char32_t& Ch) { seen.push_back(Ch == U'ж' ? "ж" : "?"); };
  f->Show();
  Pump();
  InjectKey(VK_F5, true);
  // The key and its text travel separately: OnKeyDown runs for the form, then the panel, and
  // OnKeyPress gets the letter once, as one character rather than its two UTF-8 bytes.
  InjectKey('X', true, "ж");
  Pump();
  EXPECT_EQ(seen, (std::vector<std::string>{"form", "form", "panel", "ж"}));
}

}  // namespace

namespace {

// A control that notes whether it paints a copy (csPaintCopy) and fills itself with a colour.
class TCopyProbe : public TCustomControl {
 public:
  explicit TCopyProbe(TComponent* AOwner, TColor Fill) : TCustomControl(AOwner), FFill(Fill) {}
  // One entry per paint, in order, so the length also tells how often the control was painted.
  std::vector<bool> Copies;

 protected:
  void Paint() override {
    Copies.push_back(ControlState().Contains(csPaintCopy));
    Canvas()->Brush()->SetColor(FFill);
    Canvas()->FillRect(ClientRect());
  }

 private:
  TColor FFill;
};

// PaintTo paints the control and the controls inside it into a foreign DC, each knowing it paints
// a copy; the state is gone afterwards, so the next paint on the screen is an ordinary one.
TEST_F(VisualTest, PaintToPaintsACopyThatKnowsItIsOne) {
  TForm* f = NewForm(300, 200);
  auto* outer = new TCopyProbe(f, clRed);
  outer->SetParent(f);
  outer->SetBounds(10, 10, 120, 80);
  auto* inner = new TCopyProbe(f, clBlue);
  inner->SetParent(outer);
  inner->SetBounds(20, 20, 30, 30);
  f->Show();
  Pump();
  // Drops the entries of the first paint on the screen, so that only PaintTo's remain.
  outer->Copies.clear();
  inner->Copies.clear();
  TBitmap b;
  b.SetSize(140, 100);
  b.Canvas()->Brush()->SetColor(clWhite);
  b.Canvas()->FillRect(TRect(0, 0, 140, 100));
  // 10, 10 is the place in the bitmap, where outer then covers 10..130 by 10..90 and inner 30..60
  // both ways. The painting is done when the call returns; no Pump comes before the checks.
  outer->PaintTo(b.Canvas()->Handle(), 10, 10);
  EXPECT_EQ(outer->Copies, std::vector<bool>{true});
  EXPECT_EQ(inner->Copies, std::vector<bool>{true});
  EXPECT_FALSE(outer->ControlState().Contains(csPaintCopy));
  EXPECT_FALSE(inner->ControlState().Contains(csPaintCopy));
  EXPECT_EQ(ColorToRGB(b.Canvas()->Pixels(15, 15)), RGB(255, 0, 0));
  EXPECT_EQ(ColorToRGB(b.Canvas()->Pixels(10 + 25, 10 + 25)), RGB(0, 0, 255));
  // Outside the area given to outer, the bitmap must keep its white.
  EXPECT_EQ(ColorToRGB(b.Canvas()->Pixels(5, 5)), RGB(255, 255, 255));
  outer->Invalidate();
  Pump();
  // The second entry is the screen paint asked for by Invalidate. Had the state stayed set, it
  // would read true as well.
  EXPECT_EQ(outer->Copies, (std::vector<bool>{true, false}));
}

}  // namespace
