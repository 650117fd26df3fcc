/*
 * Paints and runs the simple visual controls of a form: labels, panels, bevels, shapes, pictures,
 * flat-style buttons, paint boxes and splitters. A setter typically stores its value and
 * invalidates, and Paint later derives the look from the stored fields; setters that affect size
 * or child layout also re-measure or realign. Each Paint sets the pen, brush or font it needs,
 * because the canvas keeps whatever the previous drawing left in it. Buttons and splitters also
 * carry state from mouse down through move to mouse up. Buttons of one group keep a single one
 * pressed by broadcasting a message through their parent.
 */
#include "classlib/extctrls.h"

#include <algorithm>

// Draws Width nested one-pixel frames and leaves Rect as the area inside them, so calls can be
// chained from the outside in. A 10 by 10 Rect at 0,0 with Width 1 comes back as 1,1,9,9; Width 0
// draws nothing and leaves Rect as it was.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width) {
  // Right and Bottom lie one past the last pixel, so they are pulled in to address the last row
  // and column, and put back after the loop.
  Rect.Bottom--;
  Rect.Right--;
  for (int i = 0; i < Width; ++i) {
    Canvas->Pen()->SetColor(TopColor);
    Canvas->Polyline({TPoint(Rect.Left, Rect.Bottom), TPoint(Rect.Left, Rect.Top), TPoint(Rect.Right, Rect.Top)});
    Canvas->Pen()->SetColor(BottomColor);
    // A polyline leaves out its final pixel, so the end point is Left - 1 to make the bottom edge
    // reach Left. This line is drawn second and so owns the bottom left corner.
    Canvas->Polyline({TPoint(Rect.Right, Rect.Top), TPoint(Rect.Right, Rect.Bottom), TPoint(Rect.Left - 1, Rect.Bottom)});
    Rect.Left++;
    Rect.Top++;
    Rect.Right--;
    Rect.Bottom--;
  }
  Rect.Bottom++;
  Rect.Right++;
}

// ---- labels ----
TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  FControlStyle.Include(csReplicatable);
  FWidth = 65;
  FHeight = 17;
}

UINT TCustomLabel::TextFlags() const {
  UINT f = DT_EXPANDTABS;
  if (FAlignment == TAlignment::taRightJustify) f |= DT_RIGHT;
  else if (FAlignment == TAlignment::taCenter) f |= DT_CENTER;
  if (FWordWrap) f |= DT_WORDBREAK;
  if (!FShowAccelChar) f |= DT_NOPREFIX;
  return f;
}

// Serves both measuring and drawing, so both use the same font and flags. With DT_CALCRECT the
// text extent comes back in Rect and nothing is painted.
void TCustomLabel::DoDrawText(TRect& Rect, UINT Flags) {
  TCanvas* c = Canvas();
  // An empty caption is measured as one space, so an auto-sized label keeps the height of a text
  // line instead of collapsing to zero.
  std::string text = FText.empty() && (Flags & DT_CALCRECT) ? " " : FText;
  Flags = DrawTextBiDiModeFlags(Flags);
  // Assigned on each call because the disabled branch below changes the canvas font's colour.
  c->Font()->Assign(FFont.get());
  if ((Flags & DT_CALCRECT) || IsEnabledChain()) {
    c->TextRectEx(Rect, text, Flags);
    return;
  }
  // Disabled text is drawn twice for an etched look: a highlight copy one pixel right and down,
  // then the shadow colour over it. The order matters, as the second copy must stay on top.
  TRect shadow = Rect;
  OffsetRect(shadow.AsRECT(), 1, 1);
  c->Font()->SetColor(clBtnHighlight);
  c->TextRectEx(shadow, text, Flags);
  c->Font()->SetColor(clBtnShadow);
  c->TextRectEx(Rect, text, Flags);
}

void TCustomLabel::Paint() {
  TRect r = ClientRect();
  TCanvas* c = Canvas();
  if (!FTransparent) {
    c->Brush()->SetColor(FColor);
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(r);
  }
  // The clear brush keeps the text from painting a box behind itself, which a transparent label
  // would show.
  c->Brush()->SetStyle(bsClear);
  UINT flags = TextFlags();
  // DrawText centres vertically only for single-line text, so the height is measured first and the
  // top moved. With a 41 pixel label and 17 pixel text, the offset is 12 for centre and 24 for
  // bottom.
  if (FLayout != TTextLayout::tlTop) {
    TRect calc = r;
    DoDrawText(calc, flags | DT_CALCRECT);
    int h = calc.Height();
    int off = FLayout == TTextLayout::tlBottom ? r.Height() - h : (r.Height() - h) / 2;
    r.Top += off;
  }
  DoDrawText(r, flags);
}

// Fits the label to its text. It does nothing while the form is loading, when text, font and width
// may not all be set yet; Loaded makes the call once they are.
void TCustomLabel::AdjustBounds() {
  if (!FAutoSize || ComponentState().Contains(csLoading)) return;
  TCanvas* c = Canvas();
  // Measuring uses a memory DC of its own, so it works when the canvas has no handle. The canvas
  // is locked while its handle is swapped.
  HDC dc = CreateCompatibleDC(nullptr);
  c->Lock();
  HDC was = c->HandleAllocated() ? c->Handle() : nullptr;  // measured while painting
  c->SetHandle(dc);
  // With word wrap the current width is the wrapping limit and the height follows from it;
  // otherwise the width starts at zero and grows to the text.
  TRect r(0, 0, FWordWrap ? FWidth : 0, 0);
  try {
    DoDrawText(r, TextFlags() | DT_CALCRECT);
  } catch (...) {
    // The old handle must be back in the canvas before the DC is deleted, on this path as on the
    // normal one, or the canvas would go on using a dead DC.
    c->SetHandle(was);
    c->Unlock();
    DeleteDC(dc);
    throw;
  }
  c->SetHandle(was);
  c->Unlock();
  DeleteDC(dc);
  int left = FLeft;
  // Right-justified text keeps its right edge: a label at 100 that is 65 wide and shrinks to 40
  // moves to 125.
  if (FAlignment == TAlignment::taRightJustify && !FWordWrap) left = FLeft + FWidth - r.Width();
  SetBounds(left, FTop, r.Width(), r.Height());
}

void TCustomLabel::Loaded() {
  TGraphicControl::Loaded();
  AdjustBounds();
}

void TCustomLabel::WndProc(TMessage& M) {
  if (M.Msg == CM_TEXTCHANGED || M.Msg == CM_FONTCHANGED || M.Msg == CM_PARENTFONTCHANGED) {
    // The base class handles the change first, so that AdjustBounds then measures with the updated
    // text or font.
    TGraphicControl::WndProc(M);
    AdjustBounds();
    Invalidate();
    return;
  }
  TGraphicControl::WndProc(M);
}

void TCustomLabel::SetAlignment(TAlignment V) { FAlignment = V; Invalidate(); }
void TCustomLabel::SetLayout(TTextLayout V) { FLayout = V; Invalidate(); }
void TCustomLabel::SetAutoSize(bool V) { FAutoSize = V; AdjustBounds(); }
void TCustomLabel::SetWordWrap(bool V) { FWordWrap = V; AdjustBounds(); Invalidate(); }
void TCustomLabel::SetTransparent(bool V) {
  FTransparent = V;
  // A transparent label must not count as opaque, since what lies behind it has to be painted
  // first.
  if (V) FControlStyle.Exclude(csOpaque);
  else FControlStyle.Include(csOpaque);
  Invalidate();
}
void TCustomLabel::SetShowAccelChar(bool V) { FShowAccelChar = V; AdjustBounds(); Invalidate(); }

// ---- panels ----
TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque,
                                csDoubleClicks, csReplicatable};
  FWidth = 185;
  FHeight = 41;
  FColor = clBtnFace;
  FParentColor = true;
}

void TCustomPanel::CreateParams(TCreateParams& P) {
  TCustomControl::CreateParams(P);
  // Keeps the panel's own painting out of the areas of its child windows, which would otherwise
  // flicker or be overdrawn.
  P.Style |= WS_CLIPCHILDREN;
  if (FBorderStyle == TBorderStyle::bsSingle) P.ExStyle |= WS_EX_CLIENTEDGE;
}

// Shrinks the area in which children are aligned by each bevel present, so they do not cover the
// frame. Two bevels of width 1 take 2 pixels from each side.
void TCustomPanel::AdjustClientRect(TRect& R) {
  TCustomControl::AdjustClientRect(R);
  int b = 0;
  if (FBevelOuter != TBevelCut::bvNone) b += FBevelWidth;
  if (FBevelInner != TBevelCut::bvNone) b += FBevelWidth;
  R.Left += b;
  R.Top += b;
  R.Right -= b;
  R.Bottom -= b;
}

// Works from the outside in: each Frame3D call shrinks r, so the next frame, the fill and the
// caption get only what is left. Reordering the steps would move the frames.
void TCustomPanel::Paint() {
  TRect r = ClientRect();
  TCanvas* c = Canvas();
  // Any cut other than bvLowered is lit from the top left; callers test for bvNone first.
  auto colors = [](TBevelCut cut, TColor& top, TColor& bottom) {
    top = cut == TBevelCut::bvLowered ? clBtnShadow : clBtnHighlight;
    bottom = cut == TBevelCut::bvLowered ? clBtnHighlight : clBtnShadow;
  };
  TColor t, b;
  if (FBevelOuter != TBevelCut::bvNone) {
    colors(FBevelOuter, t, b);
    Frame3D(c, r, t, b, FBevelWidth);
  }
  Frame3D(c, r, FColor, FColor, FBorderWidth);
  if (FBevelInner != TBevelCut::bvNone) {
    colors(FBevelInner, t, b);
    Frame3D(c, r, t, b, FBevelWidth);
  }
  c->Brush()->SetColor(FColor);
  c->Brush()->SetStyle(bsSolid);
  c->FillRect(r);
  if (!FText.empty()) {
    c->Brush()->SetStyle(bsClear);
    c->Font()->Assign(FFont.get());
    // DT_VCENTER takes effect only together with DT_SINGLELINE, so a panel caption stays on one
    // line.
    UINT flags = DT_VCENTER | DT_SINGLELINE | DT_EXPANDTABS;
    if (FAlignment == TAlignment::taCenter) flags |= DT_CENTER;
    else if (FAlignment == TAlignment::taRightJustify) flags |= DT_RIGHT;
    c->TextRectEx(r, FText, flags);
  }
}

// The bevel settings change what AdjustClientRect returns, so the children are realigned as well
// as the panel repainted.
void TCustomPanel::SetBevelInner(TBevelCut V) { FBevelInner = V; Realign(); Invalidate(); }
void TCustomPanel::SetBevelOuter(TBevelCut V) { FBevelOuter = V; Realign(); Invalidate(); }
void TCustomPanel::SetBevelWidth(int V) { FBevelWidth = std::max(V, 1); Realign(); Invalidate(); }
// The border is an extended window style applied in CreateParams, so the window has to be created
// again for it to show.
void TCustomPanel::SetBorderStyle(TBorderStyle V) { FBorderStyle = V; RecreateWnd(); }
void TCustomPanel::SetAlignment(TAlignment V) { FAlignment = V; Invalidate(); }

// ---- bevels ----
TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
  FControlStyle.Include(csReplicatable);
  FWidth = 50;
  FHeight = 50;
}
void TBevel::SetShape(TBevelShape V) { FShape = V; Invalidate(); }
void TBevel::SetStyle(TBevelStyle V) { FStyle = V; Invalidate(); }
void TBevel::Paint() {
  TCanvas* c = Canvas();
  // The two colours lie side by side to give an etched or raised edge: c1 is the upper or left
  // one, c2 the lower or right one, and a lowered style swaps them.
  TColor c1 = FStyle == TBevelStyle::bsLowered ? clBtnShadow : clBtnHighlight;
  TColor c2 = FStyle == TBevelStyle::bsLowered ? clBtnHighlight : clBtnShadow;
  TRect r = ClientRect();
  auto line = [&](TColor col, int x1, int y1, int x2, int y2) {
    c->Pen()->SetColor(col);
    c->MoveTo(x1, y1);
    c->LineTo(x2, y2);
  };
  int w = r.Width(), h = r.Height();
  switch (FShape) {
    case TBevelShape::bsBox: Frame3D(c, r, c1, c2, 1); break;
    // Two one-colour frames offset by a pixel form a groove. In a 50 by 50 bevel the c2 frame has
    // its edges at 1 and 49, then the c1 frame at 0 and 48 is drawn over it where they cross.
    case TBevelShape::bsFrame: {
      TRect r2 = r;
      r2.Left++;
      r2.Top++;
      Frame3D(c, r2, c2, c2, 1);
      r.Right--;
      r.Bottom--;
      Frame3D(c, r, c1, c1, 1);
      break;
    }
    case TBevelShape::bsTopLine: line(c1, 0, 0, w, 0); line(c2, 0, 1, w, 1); break;
    // The pair takes the last two rows, 48 and 49 for a height of 50. LineTo leaves out its end
    // point, so ending at w still stays within the control.
    case TBevelShape::bsBottomLine: line(c1, 0, h - 2, w, h - 2); line(c2, 0, h - 1, w, h - 1); break;
    case TBevelShape::bsLeftLine: line(c1, 0, 0, 0, h); line(c2, 1, 0, 1, h); break;
    case TBevelShape::bsRightLine: line(c1, w - 2, 0, w - 2, h); line(c2, w - 1, 0, w - 1, h); break;
    case TBevelShape::bsSpacer: break;
  }
}

// ---- shapes ----
TShape::TShape(TComponent* AOwner) : TGraphicControl(AOwner) {
  FWidth = 65;
  FHeight = 65;
  FPen = std::make_unique<TPen>();
  FBrush = std::make_unique<TBrush>();
  // Changing the pen or brush directly, without a setter of the shape, still repaints it through
  // these callbacks.
  FPen->OnChange = [this](TObject*) { Invalidate(); };
  FBrush->OnChange = [this](TObject*) { Invalidate(); };
}
void TShape::SetShape(TShapeType V) { FShape = V; Invalidate(); }
void TShape::Paint() {
  TCanvas* c = Canvas();
  c->SetPen(FPen.get());
  c->SetBrush(FBrush.get());
  int pw = FPen->Width();
  // The outline is centred on the shape's edge, so it is inset by half the pen width to stay
  // inside the control. A 65 pixel control with a pen of 3 gives x = 1 and w = 63, hence edges 1
  // and 64.
  int x = pw / 2, y = pw / 2, w = FWidth - pw + 1, h = FHeight - pw + 1;
  // Width 0 still draws a one-pixel line, so the extra 1 added above is taken off again to get the
  // same box as for width 1.
  if (pw == 0) {
    w--;
    h--;
  }
  // Square, round square and circle use the shorter side for both and are centred along the longer
  // one: 40 by 60 becomes 40 by 40, moved down by 10.
  if (w < h && (FShape == TShapeType::stSquare || FShape == TShapeType::stRoundSquare || FShape == TShapeType::stCircle)) {
    y += (h - w) / 2;
    h = w;
  } else if (h < w && (FShape == TShapeType::stSquare || FShape == TShapeType::stRoundSquare || FShape == TShapeType::stCircle)) {
    x += (w - h) / 2;
    w = h;
  }
  switch (FShape) {
    case TShapeType::stRectangle: case TShapeType::stSquare: c->Rectangle(x, y, x + w, y + h); break;
    case TShapeType::stRoundRect: case TShapeType::stRoundSquare:
      // The corner ellipse is a quarter of the shorter side, 16 for a side of 65.
      c->RoundRect(x, y, x + w, y + h, std::min(w, h) / 4, std::min(w, h) / 4);
      break;
    case TShapeType::stEllipse: case TShapeType::stCircle: c->Ellipse(x, y, x + w, y + h); break;
  }
}

// ---- images ----
TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner) {
  FWidth = 105;
  FHeight = 105;
  FPicture = std::make_unique<TPicture>();
  FPicture->OnChange = [this](TObject*) { PictureChanged(); };
}
void TImage::PictureChanged() {
  // An empty picture has no size to follow, so the control keeps its bounds and stays usable.
  if (FAutoSize && FPicture->Width() > 0 && FPicture->Height() > 0)
    SetBounds(FLeft, FTop, FPicture->Width(), FPicture->Height());
  Invalidate();
}
void TImage::SetStretch(bool V) { FStretch = V; Invalidate(); }
void TImage::SetCenter(bool V) { FCenter = V; Invalidate(); }
void TImage::SetProportional(bool V) { FProportional = V; Invalidate(); }
void TImage::SetTransparent(bool V) {
  FTransparent = V;
  if (FPicture->Graphic()) FPicture->Graphic()->SetTransparent(V);
  Invalidate();
}
void TImage::SetAutoSize(bool V) {
  FAutoSize = V;
  PictureChanged();
}
// Computes where the picture goes in client coordinates. Proportional alone only shrinks a picture
// that is too large; together with Stretch it also enlarges; Stretch alone fills the control and
// may distort.
TRect TImage::DestRect() {
  int w = FPicture->Width(), h = FPicture->Height();
  int cw = FWidth, ch = FHeight;
  if (FStretch || (FProportional && (w > cw || h > ch))) {
    if (FProportional && w > 0 && h > 0) {
      double xr = double(cw) / w, yr = double(ch) / h;
      // The smaller ratio makes both sides fit. A 210 by 100 picture in a 105 by 105 control gets
      // 0.5 and becomes 105 by 50, with y = 27 when centred.
      double r = std::min(xr, yr);
      w = int(w * r);
      h = int(h * r);
    } else {
      w = cw;
      h = ch;
    }
  }
  int x = 0, y = 0;
  if (FCenter) {
    x = (cw - w) / 2;
    y = (ch - h) / 2;
  }
  return TRect(x, y, x + w, y + h);
}
void TImage::Paint() {
  TGraphic* g = FPicture->Graphic();
  if (!g || g->Empty()) return;
  Canvas()->StretchDraw(DestRect(), g);
}

// ---- speed buttons ----
TGlyphCaptionPlace PlaceGlyphAndCaption(const TRect& Client, TSize Glyph, TSize Caption, TButtonLayout Layout,
                                        int Margin, int Spacing) {
  // The layout is reduced to one direction, along the glyph-caption block, and one across it, so
  // the four layouts share the same arithmetic; make turns the results back into x and y.
  const bool across = Layout == TButtonLayout::blGlyphLeft || Layout == TButtonLayout::blGlyphRight;
  const bool glyphFirst = Layout == TButtonLayout::blGlyphLeft || Layout == TButtonLayout::blGlyphTop;
  // Spacing counts only when both parts are present, so a lone glyph or caption is centred
  // exactly.
  const int gap = Glyph.cx > 0 && Caption.cx > 0 ? std::max(Spacing, 0) : 0;
  // Lengths along the block's direction and across it.
  const int gAlong = across ? Glyph.cx : Glyph.cy, cAlong = across ? Caption.cx : Caption.cy;
  const int gAcross = across ? Glyph.cy : Glyph.cx, cAcross = across ? Caption.cy : Caption.cx;
  const int start = across ? Client.Left : Client.Top, room = across ? Client.Width() : Client.Height();
  const int crossStart = across ? Client.Top : Client.Left, crossRoom = across ? Client.Height() : Client.Width();
  const int block = gAlong + gap + cAlong;
  int first;  // where the block begins along its direction
  // A negative Margin centres the block; otherwise Margin is the distance from the edge on the
  // glyph's side. In 100 pixels, glyph 16, gap 4 and caption 40 make 60, so centring starts at 20;
  // with the glyph on the right and Margin 5 the block starts at 35 and the glyph ends at 95.
  if (Margin < 0) first = start + (room - block) / 2;
  else if (glyphFirst) first = start + Margin;
  else first = start + room - Margin - block;
  const int gPos = glyphFirst ? first : first + cAlong + gap;
  const int cPos = glyphFirst ? first + gAlong + gap : first;
  const int gCross = crossStart + (crossRoom - gAcross) / 2, cCross = crossStart + (crossRoom - cAcross) / 2;
  auto make = [&](int along, int alongLen, int cross, int crossLen) {
    return across ? TRect(along, cross, along + alongLen, cross + crossLen)
                  : TRect(cross, along, cross + crossLen, along + alongLen);
  };
  return TGlyphCaptionPlace{make(gPos, gAlong, gCross, gAcross), make(cPos, cAlong, cCross, cAcross)};
}

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  FWidth = 23;
  FHeight = 22;
  FControlStyle = TControlStyle{csCaptureMouse, csDoubleClicks};
  FGlyph = std::make_unique<TBitmap>();
  FGlyph->OnChange = [this](TObject*) { Invalidate(); };
}

void TSpeedButton::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  bool enabled = IsEnabledChain();
  // The enabled state is looked up at each paint and folded into FState here. On return from
  // disabled, FDown tells whether the button goes back to held or up.
  if (!enabled) FState = TButtonState::bsDisabled;
  else if (FState == TButtonState::bsDisabled) FState = FDown ? TButtonState::bsExclusive : TButtonState::bsUp;
  bool pushed = FState == TButtonState::bsDown || FState == TButtonState::bsExclusive;
  HDC dc = c->Handle();
  RECT rr = *r.AsRECT();
  // A flat button has an edge only while pushed or under the mouse; otherwise just its face is
  // filled.
  if (!FFlat || pushed || FMouseInControl) {
    if (!FFlat) {
      DrawEdge(dc, &rr, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_SOFT);
    } else {
      DrawEdge(dc, &rr, pushed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_MIDDLE);
    }
  } else {
    // the caption of the last paint left the brush clear; the face is filled whole, also over
    // whatever the parent drew below (a tool bar's separator line in the gap it sits in)
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(FColor == clWindow ? clBtnFace : FColor);
    c->FillRect(r);
  }
  if (FState == TButtonState::bsExclusive) {
    // a held-down button shows a lighter face
    RECT inner{rr.left + 2, rr.top + 2, rr.right - 2, rr.bottom - 2};
    HBRUSH b = CreateSolidBrush(ColorToRGB(clBtnHighlight));
    FillRect(dc, &inner, b);
    DeleteObject(b);
  }
  // The contents move one pixel right and down with the pushed look.
  int off = pushed ? 1 : 0;
  TSize glyph{0, 0}, caption{0, 0};
  // The glyph bitmap is a strip of FNumGlyphs equal pictures side by side: 32 pixels wide with 2
  // glyphs gives 16 for each.
  if (!FGlyph->Empty()) glyph = TSize{FGlyph->Width() / std::max(FNumGlyphs, 1), FGlyph->Height()};
  c->Font()->Assign(FFont.get());
  if (!FText.empty()) caption = c->TextExtent(FText);
  TRect inner = r;
  OffsetRect(inner.AsRECT(), off, off);
  TGlyphCaptionPlace place = PlaceGlyphAndCaption(inner, glyph, caption, FLayout, FMargin, FSpacing);
  if (glyph.cx) {
    // Picture 1 is for disabled and picture 2 for pushed; a strip too short for the state falls
    // back to picture 0. With 16 pixel glyphs, disabled copies columns 16 to 32.
    int index = (!enabled && FNumGlyphs > 1) ? 1 : (pushed && FNumGlyphs > 2) ? 2 : 0;
    TRect src(index * glyph.cx, 0, (index + 1) * glyph.cx, glyph.cy);
    c->CopyRect(place.Glyph, FGlyph->Canvas(), src);
  }
  if (!FText.empty()) {
    c->Brush()->SetStyle(bsClear);
    if (!enabled) c->Font()->SetColor(clGrayText);
    c->TextRectEx(place.Caption, FText, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP);
  }
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button == mbLeft && IsEnabledChain()) {
    // A button already held down keeps its look, but the drag still starts so that the release can
    // let it up.
    if (!FDown) {
      FState = TButtonState::bsDown;
      Invalidate();
    }
    FDragging = true;
  }
}

void TSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!FDragging) return;
  // While the button is held the mouse may leave the control; the pushed look follows the pointer,
  // showing whether a release here would count as a click.
  bool inside = X >= 0 && X < FWidth && Y >= 0 && Y < FHeight;
  TButtonState ns = FDown ? TButtonState::bsExclusive : TButtonState::bsUp;
  if (inside) ns = FDown ? TButtonState::bsExclusive : TButtonState::bsDown;
  if (ns != FState) {
    FState = ns;
    Invalidate();
  }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (!FDragging || Button != mbLeft) return;
  FDragging = false;
  bool inside = X >= 0 && X < FWidth && Y >= 0 && Y < FHeight;
  // An ungrouped button springs back. A grouped one toggles if released inside, and SetDown may
  // refuse to let it up; released outside, it returns to the look that FDown gives.
  if (FGroupIndex == 0) {
    FState = TButtonState::bsUp;
    Invalidate();
  } else if (inside) {
    SetDown(!FDown);
    // Painted at once, so the held look is visible even if the click handler runs for long.
    if (FDown) Repaint();
  } else {
    FState = FDown ? TButtonState::bsExclusive : TButtonState::bsUp;
    Invalidate();
  }
  // Comes last, so the handler already sees the new Down value and the rest of the group released.
  if (inside) Click();
}

void TSpeedButton::Click() { TGraphicControl::Click(); }

void TSpeedButton::WndProc(TMessage& M) {
  switch (M.Msg) {
    case CM_MOUSEENTER:
      FMouseInControl = true;
      if (FFlat) Invalidate();
      break;
    case CM_MOUSELEAVE:
      FMouseInControl = false;
      if (FFlat) Invalidate();
      break;
    case CM_BUTTONPRESSED:
      // Sent by UpdateExclusive with the group in WParam and the sender in LParam. FDown is
      // cleared directly, because SetDown would refuse when FAllowAllUp is false, though here
      // another button takes over.
      if (M.WParam == WPARAM(FGroupIndex) && reinterpret_cast<TSpeedButton*>(M.LParam) != this && FDown) {
        FDown = false;
        FState = TButtonState::bsUp;
        Invalidate();
      }
      return;
  }
  TGraphicControl::WndProc(M);
}

void TSpeedButton::UpdateExclusive() {
  if (FGroupIndex == 0 || !FParent) return;
  TMessage m{CM_BUTTONPRESSED, WPARAM(FGroupIndex), LPARAM(this), 0};
  FParent->Broadcast(m);
}

void TSpeedButton::SetDown(bool V) {
  // Without a group a button cannot stay down. In a group, the held one cannot be let up by this
  // call unless FAllowAllUp is set.
  if (FGroupIndex == 0) V = false;
  if (V == FDown) return;
  if (FDown && !V && !FAllowAllUp) return;
  FDown = V;
  FState = V ? TButtonState::bsExclusive : TButtonState::bsUp;
  Invalidate();
  // Only going down releases the others; the sender recognises its own pointer in the message and
  // stays down.
  if (V) UpdateExclusive();
}
void TSpeedButton::SetGroupIndex(int V) { FGroupIndex = V; UpdateExclusive(); }
void TSpeedButton::SetAllowAllUp(bool V) { FAllowAllUp = V; }
void TSpeedButton::SetFlat(bool V) { FFlat = V; Invalidate(); }
void TSpeedButton::SetGlyph(TBitmap* V) { FGlyph->Assign(V); Invalidate(); }
void TSpeedButton::SetNumGlyphs(int V) { FNumGlyphs = std::clamp(V, 1, 4); Invalidate(); }
void TSpeedButton::SetLayout(TButtonLayout V) { FLayout = V; Invalidate(); }
void TSpeedButton::SetMargin(int V) { FMargin = V; Invalidate(); }
void TSpeedButton::SetSpacing(int V) { FSpacing = V; Invalidate(); }

// ---- TPaintBox ----
TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
  FWidth = 105;
  FHeight = 105;
}

// Hands the handler a canvas with the control's font and brush colour; nothing is drawn here, so
// without a handler the box stays blank.
void TPaintBox::Paint() {
  TCanvas* c = Canvas();
  c->SetFont(Font());
  c->Brush()->SetColor(Color());
  if (OnPaint) OnPaint(this);
}

// ---- TSplitter ----
TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner) {
  FWidth = 3;
  FHeight = 100;
  SetAlign(alLeft);
  SetCursor(crHSplit);
}

bool TSplitter::Horizontal() const { return Align() == alLeft || Align() == alRight; }

// Finds the control to resize: visible, aligned to the same side, and ending exactly where the
// splitter begins. For a left splitter at 200 that is one whose Left + Width is 200. Returns null
// when there is none, and then no drag starts.
TControl* TSplitter::ResizedControl() const {
  TWinControl* p = Parent();
  if (!p) return nullptr;
  for (int i = 0; i < p->ControlCount(); ++i) {
    TControl* c = p->Controls(i);
    if (c == this || !c->Visible() || c->Align() != Align()) continue;
    bool touches = false;
    switch (Align()) {
      case alLeft: touches = c->Left() + c->Width() == Left(); break;
      case alRight: touches = c->Left() == Left() + Width(); break;
      case alTop: touches = c->Top() + c->Height() == Top(); break;
      case alBottom: touches = c->Top() == Top() + Height(); break;
      default: break;
    }
    if (touches) return c;
  }
  return nullptr;
}

// The largest size the control may take: what it has now plus the room that the controls
// aligned along the same axis leave, less MinSize for that room.
int TSplitter::MaxSize() const {
  TWinControl* p = Parent();
  bool h = Horizontal();
  int room = h ? p->ClientWidth() : p->ClientHeight();
  for (int i = 0; i < p->ControlCount(); ++i) {
    TControl* c = p->Controls(i);
    if (!c->Visible()) continue;
    if (h ? (c->Align() == alLeft || c->Align() == alRight) : (c->Align() == alTop || c->Align() == alBottom))
      room -= h ? c->Width() : c->Height();
  }
  return (h ? FControl->Width() : FControl->Height()) + room - FMinSize;
}

void TSplitter::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetColor(Color());
  c->FillRect(ClientRect());
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft) return;
  // A non-null FControl is what marks a drag in progress for MouseMove and MouseUp.
  FControl = ResizedControl();
  if (!FControl) return;
  // Screen coordinates are used because the splitter itself moves as the control is resized, which
  // would shift client coordinates during the drag.
  TPoint sp = ClientToScreen(TPoint(X, Y));
  FDownPos = Horizontal() ? sp.X : sp.Y;
  FStartSize = Horizontal() ? FControl->Width() : FControl->Height();
  FMoved = false;
}

void TSplitter::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!FControl) return;
  TPoint sp = ClientToScreen(TPoint(X, Y));
  int delta = (Horizontal() ? sp.X : sp.Y) - FDownPos;
  // A control on the right or at the bottom grows when the mouse moves left or up.
  if (Align() == alRight || Align() == alBottom) delta = -delta;
  // Computed from the size at mouse down, so steps do not add up rounding or clamping. FMinSize is
  // applied last and wins when MaxSize is smaller.
  int size = std::max(FMinSize, std::min(FStartSize + delta, MaxSize()));
  int current = Horizontal() ? FControl->Width() : FControl->Height();
  if (size == current) return;
  bool accept = true;
  if (OnCanResize) OnCanResize(this, size, accept);
  // Checked again because the handler may change the size as well as refuse it.
  if (!accept || size == current) return;
  // a control on the right or at the bottom keeps its far edge; alignment settles it anyway
  bool far = Align() == alRight || Align() == alBottom;
  // For a control at 400 with width 200, a new width of 230 moves Left to 370, so its right edge
  // stays at 600.
  if (Horizontal())
    FControl->SetBounds(FControl->Left() + (far ? current - size : 0), FControl->Top(), size, FControl->Height());
  else
    FControl->SetBounds(FControl->Left(), FControl->Top() + (far ? current - size : 0), FControl->Width(), size);
  FMoved = true;
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  // Taken before the fields are reset, so OnMoved runs after the drag has ended, and only if a
  // size really changed; a plain click on the splitter does not fire it.
  bool moved = FControl && FMoved;
  FControl = nullptr;
  FMoved = false;
  if (moved && OnMoved) OnMoved(this);
}
