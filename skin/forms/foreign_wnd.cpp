/*
 * Adapts grids, combo-edits and virtual trees that are known only by their published properties,
 * which are looked up by name so that a control lacking one is simply passed over. Each grid and
 * tree adapter saves the control's colours, applies the skin's and puts the saved ones back, and
 * the base adapter's step runs first each time. Messages pass through SkinWndProc, where a class
 * handles some itself, before or after the inherited chain, and leaves the rest to its base. The
 * chain can detach the adapter, so Detached is tested again before work that follows it. Painting
 * takes the frame from SkinData's cache bitmap and lets the control draw its own contents inside
 * it.
 */
#include "skin/forms/foreign_wnd.h"

#include <algorithm>
#include <vector>

#include "classlib/grids.h"
#include "classlib/stdctrls.h"
#include "platform/controls/controls.h"
#include "classlib/typinfo.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_bitmap.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"

namespace skin {

namespace {

constexpr uint32_t ForeignNoColor = 0x1FFFFFFF;
constexpr TColor ForeignBtnFace = TColor(0xFF00000F), ForeignWindowColor = TColor(0xFF000005);
constexpr DWORD ForeignRtlReading = 0x2000;
// ScrollBarMetric's metric for the bar's thickness.
constexpr int ForeignBarThickness = 1;

TkSkinManager* ForeignDefaultManager(TkSkinManager* Fallback) {
  // The default manager can be absent, and the caller's own manager then supplies the colours.
  TkSkinManager* d = TkSkinManager::DefaultManager();
  return d ? d : Fallback;
}

// Puts the bar's thumb where it is being dragged, before the control scrolls.
void ShowThumbAtTrack(HWND Wnd, TkcScrollBar& Bar, int Which) {
  SCROLLINFO& si = Bar.BarInfo;
  si.cbSize = sizeof(SCROLLINFO);
  si.fMask = SIF_ALL;
  // Only the position changes, as range and page go back as they were held in BarInfo. FALSE keeps
  // Windows from redrawing the standard bar at this point.
  si.nPos = si.nTrackPos;
  SetScrollInfo(Wnd, Which, &si, FALSE);
}

// A gradient end as stored: "no colour" is kept as the system button face so that putting it back
// gives a visible colour.
TColor ForeignGradientValue(TObject* Obj, const std::string& Prop) {
  // Compared as an unsigned raw value, before GetControlColorProp has a chance to translate it.
  const uint32_t raw = uint32_t(SafeGetOrdProp(Obj, Prop));
  return raw == ForeignNoColor ? ForeignBtnFace : GetControlColorProp(Obj, Prop);
}

}  // namespace

// ---- grids ----

void TkcGridWnd::VisitGridColors(TkcColorPass Pass) {
  // One list of properties serves all three passes, so a property added here is saved, applied and
  // restored together. The Orig fields hold valid values only after a Save pass, which must
  // therefore come before Apply overwrites the properties.
  TObject* O = SkinData ? SkinData->HostControl : nullptr;
  if (!O) return;
  // A host that is being destroyed gets no colours back, since its property objects may already be
  // going away.
  if (Pass == TkcColorPass::Restore && SkinData->HostControl->ComponentState().Contains(csDestroying)) return;
  TkSkinManager* M = SkinData->SkinManager();
  if (!M) return;
  // Two managers are in play: the grid's own gives the section, border and selection colours, the
  // default one the hot and edit font colours used in the blends.
  TkSkinManager* D = ForeignDefaultManager(M);
  const TColor a = M->GlobalSectionColor();
  const TColor hot = D->GlobalSectionHotColor(), editFont = D->EditFontColor();
  const TColor border = M->SkinData().BorderColor;
  // Read straight from the section data instead of through GlobalSectionColor; an invalid index
  // falls back to that colour. It serves the footer and title properties at the end of the list.
  const TColor storedGlobal =
      M->IsSectionIndexValid(M->ConstData.GlobalInfoIndex) ? M->gd()[size_t(M->ConstData.GlobalInfoIndex)].Color : a;
  const TColor sectionFont =
      M->IsSectionIndexValid(SkinData->SectionIndex) ? M->gd()[size_t(SkinData->SectionIndex)].FontColor[0] : TColor(0);

  // One property: saved into Field (Save), given the skin's value (Apply) or its saved one back.
  auto item = [&](TObject* Obj, const std::string& Prop, TColor* Field, TColor Skin, bool Gradient = false,
                  bool SaveIt = true) {
    // A null object or a missing property is skipped in every pass, so the calls below need no
    // checks of their own and Restore never writes a field to a property that Save passed over for
    // this reason.
    if (!Obj || !SafeHasProp(Obj, Prop)) return;
    switch (Pass) {
      case TkcColorPass::Save:
        if (SaveIt) *Field = Gradient ? ForeignGradientValue(Obj, Prop) : GetControlColorProp(Obj, Prop);
        break;
      case TkcColorPass::Apply: SetControlColorProp(Obj, Prop, Skin); break;
      case TkcColorPass::Restore: SetControlColorProp(Obj, Prop, *Field); break;
    }
  };

  item(O, "FixedColor", &OrigFixedColor, a);
  // TitleFont and the FixedFont below share OrigTitleFontColor. On a grid with both, the later
  // save wins and both fonts get that value back.
  if (SafeHasProp(O, "TitleFont")) item(SafeGetObjectProp(O, "TitleFont"), "Color", &OrigTitleFontColor, M->GlobalSectionFontColor());
  const bool look = SafeHasProp(O, "ControlLook");
  TObject* CL = look ? SafeGetObjectProp(O, "ControlLook") : nullptr;
  if (look) {
    item(SafeGetObjectProp(O, "FixedFont"), "Color", &OrigTitleFontColor, M->GlobalSectionFontColor());
    item(O, "GridFixedLineColor", &OrigGridFixedLineColor, border);
    item(O, "GridLineColor", &OrigGridLineColor, BlendColors(hot, editFont, 0.7));
  }
  // The four gradient ends pass true for Gradient, so an end stored as 0x1FFFFFFF is saved as the
  // button face and comes back as that, not as no colour.
  if (CL) {
    item(CL, "FixedGradientFrom", &OrigFixedGradientFrom, BlendColors(a, hot, 0.5), true);
    item(CL, "FixedGradientTo", &OrigFixedGradientTo, a, true);
    item(CL, "FixedGradientMirrorFrom", &OrigFixedGradientMirrorFrom, BlendColors(a, 0x000000, 0.95), true);
    item(CL, "FixedGradientMirrorTo", &OrigFixedGradientMirrorTo, BlendColors(a, 0xFFFFFF, 0.9), true);
  }
  if (look) {
    item(O, "SelectionColor", &OrigSelectionColor, M->SelectionColor(true));
    item(O, "SelectionTextColor", &OrigSelectionTextColor, M->SelectionFontColor(true));
  }
  // This style object reuses the ControlLook gradient fields, but without the Gradient flag, so
  // its colours are saved just as GetControlColorProp reads them.
  if (TObject* style = SafeGetObjectProp(O, "GridStyle")) {
    if (TObject* title = SafeGetObjectProp(style, "Title")) {
      item(title, "StartColor", &OrigFixedGradientFrom, BlendColors(a, hot, 0.5));
      item(title, "EndColor", &OrigFixedGradientTo, a);
    }
  }
  if (TObject* lines = SafeGetObjectProp(O, "LineColors")) {
    item(lines, "FixedColor", &OrigGridFixedLineColor, border);
    item(lines, "DataColor", &OrigGridLineColor, BlendColors(hot, editFont, 0.8));
    // ShadowColor has no field of its own. The last false keeps Save from overwriting the
    // DataColor value saved one line earlier, and Restore gives that value to both properties.
    item(lines, "ShadowColor", &OrigGridLineColor, BlendColors(hot, editFont, 0.8), false, false);
  }
  item(O, "FooterColor", &OrigFooterColor, storedGlobal);
  item(O, "FooterCellColor", &OrigFooterCellColor, storedGlobal);
  item(O, "TitleColor", &OrigTitleColor, storedGlobal);
  item(O, "IndicatorIconColor", &OrigIndicatorColor, sectionFont);
}

void TkcGridWnd::SaveOriginalColors() {
  TkcEditWnd::SaveOriginalColors();
  VisitGridColors(TkcColorPass::Save);
}

void TkcGridWnd::RestoreOriginalColors() {
  TkcEditWnd::RestoreOriginalColors();
  VisitGridColors(TkcColorPass::Restore);
}

void TkcGridWnd::ApplySkinColors() {
  TkcEditWnd::ApplySkinColors();
  VisitGridColors(TkcColorPass::Apply);
}

// While the skin is active the grid paints through its cache, keeps a data grid's bar on the
// dragged record and prints its cells inside the skinned frame; a handler answers true when the
// message ends there.
void TkcGridWnd::SkinWndProc(TMessage& Message) {
  if (Detached || !SkinData || !SkinData->HasActiveSkin(false)) {
    TkcEditWnd::SkinWndProc(Message);
    return;
  }
  if (GridBeforeChain(Message)) return;
  // The chain gets the message by reference and may change it, so a copy keeps the original
  // parameters for the work afterwards. The host is taken beforehand too, while SkinData is known
  // to be there.
  const TMessage sent = Message;
  TObject* host = SkinData->HostControl;
  TkcEditWnd::SkinWndProc(Message);
  // The message just handled may have detached the adapter, and the handlers below use SkinData
  // without a check.
  if (!Detached) GridAfterChain(sent, host);
}

bool TkcGridWnd::GridBeforeChain(TMessage& Message) {
  switch (Message.Msg) {
    // A result of 1 tells Windows that the background is erased, which avoids a flash of plain
    // colour before the cells are painted. PaintLocked is brought up to date here, ahead of the
    // paint that follows.
    case WM_ERASEBKGND: SkinData->PaintLocked = SkinData->IsUpdating(); Message.Result = 1; return true;
    case WM_VSCROLL: GridVScroll(Message); return false;
    // GridPrint runs the inherited chain itself, so the message must end here or it would be
    // printed twice.
    case WM_PRINT: GridPrint(Message); return true;
    default: return false;
  }
}

void TkcGridWnd::GridAfterChain(const TMessage& Sent, TObject* Host) {
  switch (Sent.Msg) {
    case WM_PAINT: UpdateScrolls(true); break;
    // A move or resize leaves the old frame on screen, so the non-client area is asked to paint
    // again, but only while the window can be seen.
    case WM_WINDOWPOSCHANGED: if (IsWindowVisible(AdaptedWnd)) SendMessageA(AdaptedWnd, WM_NCPAINT, 0, 0); break;
    case SuiteMessage: GridSuiteAfterChain(Sent, Host); break;
    default: break;
  }
}

// A data grid's bar follows the dragged record; the end of a drag is sent on as a position.
void TkcGridWnd::GridVScroll(TMessage& Message) {
  TObject* O = SkinData->HostControl;
  // The DataSource property is what marks a data grid here; other grids scroll through the chain
  // alone.
  if (!O || !SafeHasProp(O, "DataSource") || !VertBar) return;
  const int code = LOWORD(Message.WParam);
  if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK)
    ShowThumbAtTrack(AdaptedWnd, *VertBar, SB_VERT);
  else if (code == SB_ENDSCROLL && O->ClassName() != "TwwDBGrid")
    SendScrollMessage(AdaptedWnd, WM_VSCROLL, SB_THUMBPOSITION, VertBar->BarInfo.nTrackPos);
}

// The cells are printed inside the frame, clipped off the skinned bars.
void TkcGridWnd::GridPrint(TMessage& Message) {
  // The inherited print comes first and lays down the skinned frame; the cells are then painted
  // over its inside. It can also detach the adapter, hence the test two lines below.
  TkcEditWnd::SkinWndProc(Message);
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  if (Detached || !dc || !SkinData->CacheBitmap) return;
  const TRect c = GetClientRectInWindow();
  const int b = c.Left;
  const int saved = SaveDC(dc);
  POINT old{};
  // A window origin of (-b, -b) puts logical (0, 0) at device (b, b), so the cells start inside
  // the frame.
  OffsetWindowOrgEx(dc, -b, -b, &old);
  const int vw = (VertBar && VertBar->Displayed) ? ScrollBarMetric(VertBar.get(), ForeignBarThickness, false) : 0;
  const int hh = (HorzBar && HorzBar->Displayed) ? ScrollBarMetric(HorzBar.get(), ForeignBarThickness, false) : 0;
  // The clip is in the shifted coordinates, so both frame sides come off the cache size. A 200x150
  // cache with a frame of 2 and a 17 pixel vertical bar leaves 179x146 for the cells.
  IntersectClipRect(dc, 0, 0, SkinData->CacheBitmap->Width() - 2 * b - vw, SkinData->CacheBitmap->Height() - 2 * b - hh);
  // The paint message carries the print DC in WParam, so the grid draws into that DC and not onto
  // the screen.
  SendMessageA(AdaptedWnd, WM_PAINT, Message.WParam, Message.LParam);
  RestoreDC(dc, saved);
}

// Once its skin is unloaded the grid builds its scroll bars again.
void TkcGridWnd::GridSuiteAfterChain(const TMessage& Sent, TObject* Host) {
  // LParam names the manager whose skin went away; an unload in another manager does not concern
  // this grid.
  if (SuiteSubCommand(uint32_t(Sent.WParam)) != scSkinUnloaded ||
      reinterpret_cast<TkSkinManager*>(Sent.LParam) != SkinData->SkinManager())
    return;
  if (auto* grid = dynamic_cast<TCustomGrid*>(Host)) {
    const TScrollStyle s = grid->ScrollBars();
    // Going through ssNone makes the second call a real change of value, which setting the same
    // style again would not be. A grid that had no bars just gets ssNone twice.
    grid->SetScrollBars(TScrollStyle::ssNone);
    grid->SetScrollBars(s);
  }
}

// ---- the second grid family ----
// Its themed-option branch belongs to systems before version 6; this one reports 6, so the
// "dghFixed3D" option is left as the grid has it.

void TkcGridEhWnd::SaveOriginalColors() {
  TkcGridWnd::SaveOriginalColors();
  TObject* O = SkinData ? SkinData->HostControl : nullptr;
  if (!O) return;
  auto rowColor = [O](const char* Prop) {
    // A missing property is saved as clNone and a stored "no colour" as the window colour. With
    // both row colours unset, both fields become 0xFF000005, and ApplySkinColors then sees no
    // alternation.
    if (!SafeHasProp(O, Prop)) return TColor(clNone);
    return uint32_t(SafeGetOrdProp(O, Prop)) == ForeignNoColor ? ForeignWindowColor : GetControlColorProp(O, Prop);
  };
  OrigEvenRowColor = rowColor("EvenRowColor");
  OrigOddRowColor = rowColor("OddRowColor");
  if (TObject* G = SafeGetObjectProp(O, "GridLineParams")) {
    OrigBrightColor = GetControlColorProp(G, "BrightColor");
    OrigDataHorzColor = GetControlColorProp(G, "DataHorzColor");
    OrigDataVertColor = GetControlColorProp(G, "DataVertColor");
    OrigDarkColor = GetControlColorProp(G, "DarkColor");
  }
  if (TObject* R = SafeGetObjectProp(O, "RowDetailPanel")) OrigRowDetailColor = GetControlColorProp(R, "Color");
}

void TkcGridEhWnd::RestoreOriginalColors() {
  TkcGridWnd::RestoreOriginalColors();
  TObject* O = SkinData ? SkinData->HostControl : nullptr;
  if (!O) return;
  // Both row colours go back whether or not ApplySkinColors changed them; for a grid without
  // alternation this just writes its own colours again.
  SetControlColorProp(O, "EvenRowColor", OrigEvenRowColor);
  SetControlColorProp(O, "OddRowColor", OrigOddRowColor);
  if (TObject* G = SafeGetObjectProp(O, "GridLineParams")) {
    SetControlColorProp(G, "BrightColor", OrigBrightColor);
    SetControlColorProp(G, "DataHorzColor", OrigDataHorzColor);
    SetControlColorProp(G, "DataVertColor", OrigDataVertColor);
    SetControlColorProp(G, "DarkColor", OrigDarkColor);
  }
  if (TObject* R = SafeGetObjectProp(O, "RowDetailPanel")) SetControlColorProp(R, "Color", OrigRowDetailColor);
}

void TkcGridEhWnd::ApplySkinColors() {
  TkcGridWnd::ApplySkinColors();
  TObject* O = SkinData ? SkinData->HostControl : nullptr;
  TkSkinManager* M = SkinData ? SkinData->SkinManager() : nullptr;
  if (!O || !M) return;
  const TColor a = M->GlobalSectionColor(), hot = M->GlobalSectionHotColor(), editFont = M->EditFontColor();
  // Only a grid that alternates its row colours gets the skin's pair.
  if (OrigEvenRowColor != OrigOddRowColor) {
    SetControlColorProp(O, "EvenRowColor", BlendColors(editFont, hot, 0.1));
    SetControlColorProp(O, "OddRowColor", hot);
  }
  if (TObject* G = SafeGetObjectProp(O, "GridLineParams")) {
    SetControlColorProp(G, "BrightColor", BlendColors(0xFFFFFF, hot, 0.2));
    SetControlColorProp(G, "DataHorzColor", BlendColors(editFont, hot, 0.2));
    SetControlColorProp(G, "DataVertColor", BlendColors(editFont, hot, 0.2));
    SetControlColorProp(G, "DarkColor", BlendColors(0x000000, a, 0.3));
  }
  if (TObject* R = SafeGetObjectProp(O, "RowDetailPanel")) SetControlColorProp(R, "Color", a);
}

void TkcGridEhWnd::SkinWndProc(TMessage& Message) {
  // WM_PARENTNOTIFY with WM_CREATE means that a child window, such as an in-place editor, was just
  // made. It is noted before the chain runs, because the chain may change the message.
  const bool created = Message.Msg == WM_PARENTNOTIFY && LOWORD(Message.WParam) == WM_CREATE;
  TkcGridWnd::SkinWndProc(Message);
  // New children are adapted only when the manager's rules include third-party controls.
  if (created && !Detached && SkinData && SkinData->HostControl && SkinData->SkinManager() &&
      (SkinData->SkinManager()->SkinningRules & TkSkinManager::srThirdParty))
    RequestControlAdapters(SkinData->HostControl);
}

// ---- the combo-edit family ----

TkcWWComboBoxWnd* TkcWWComboBoxWnd::CreateForControl(TWinControl* Control, TkCommonData* SkinData,
                                                     TkSkinManager* SkinManager, const std::string& SkinSection,
                                                     bool Repaint) {
  if (!Control) return nullptr;
  auto* a = NewAdapter<TkcWWComboBoxWnd>(Control->Handle(), SkinData, SkinManager, SkinSection, Repaint);
  a->ListChild = nullptr;
  a->ListChildSkinData = nullptr;
  // A combo box in the simple style shows no drop-down button, so only the two drop-down styles
  // set ShowButton. Any other kind of control is taken to have one.
  if (auto* combo = dynamic_cast<TCustomComboBox*>(Control))
    a->ShowButton = combo->Style() == TComboBoxStyle::csDropDown || combo->Style() == TComboBoxStyle::csDropDownList;
  else
    a->ShowButton = true;
  return a;
}

TkcWWComboBoxWnd::~TkcWWComboBoxWnd() {
  // Leave runs while this object's own members are still alive. The list's adapter is then
  // detached before its skin data is deleted, since the adapter was made from that data.
  Leave();
  if (ListBoxAdapter) DetachAdapter(ListBoxAdapter->AdaptedWnd, true, false, ListBoxAdapter);
  delete ListChildSkinData;
  ListChildSkinData = nullptr;
}

// The rectangle is relative to the window's top left corner, not to the client area. With a scroll
// bar width of 17, a 150x24 window gives (131, 2, 148, 22), or (2, 2, 19, 22) when read right to
// left. Without a button k is 0 and the rectangle has no width.
void TkcWWComboBoxWnd::GetButtonRect(TRect& R) {
  RECT w{};
  GetWindowRect(AdaptedWnd, &w);
  const int k = ShowButton ? GetSystemMetrics(SM_CXVSCROLL) : 0;
  R.Left = (GetWindowLongA(AdaptedWnd, GWL_EXSTYLE) & ForeignRtlReading) ? 2 : (w.right - w.left) - k - 2;
  R.Top = 2;
  R.Right = R.Left + k;
  R.Bottom = (w.bottom - w.top) - 2;
}

void TkcWWComboBoxWnd::AdaptListChild() {
  auto* owner = dynamic_cast<TWinControl*>(SkinData ? SkinData->HostControl : nullptr);
  if (!owner) return;
  for (int i = 0; i < owner->ControlCount(); ++i) {
    auto* lb = dynamic_cast<TCustomListBox*>(owner->Controls(i));
    // Reading the handle of a list box that has none yet would create its window, so such a child
    // is left out until a later notification finds it.
    if (!lb || !lb->HandleAllocated()) continue;
    ListChild = lb;
    // What an earlier list left behind goes first, the adapter before the data it works on. If
    // there are several list boxes, each replaces the one before and the last stays adapted.
    if (ListBoxAdapter) DetachAdapter(ListBoxAdapter->AdaptedWnd, true, false, ListBoxAdapter);
    delete ListChildSkinData;
    ListChildSkinData = new TkCommonData(lb, nullptr, true);
    ListChildSkinData->HostControl = lb;
    ListChildSkinData->SetSkinSection("EDIT");
    if (SkinData->SkinManager() && !SkinData->SkinManager()->IsDefault())
      ListChildSkinData->SetSkinManager(SkinData->SkinManager());
    RefreshEditWndAdapter(ListChildSkinData, ListBoxAdapter);
    // A detached adapter may still sit in the field after the refresh. It is deleted and the field
    // cleared, so that the second refresh starts from a null pointer and can build a new one.
    if (ListBoxAdapter && ListBoxAdapter->Detached) {
      delete ListBoxAdapter;
      ListBoxAdapter = nullptr;
      RefreshEditWndAdapter(ListChildSkinData, ListBoxAdapter);
    }
  }
}

void TkcWWComboBoxWnd::SkinWndProc(TMessage& Message) {
  // The list's colour request goes straight to the previous window procedure, past the combo box
  // skinning, and its answer is returned unchanged.
  if (Message.Msg == WM_CTLCOLORLISTBOX && !Detached) {
    Message.Result = CallPrevWndProc(Message);
    return;
  }
  const bool created = Message.Msg == WM_PARENTNOTIFY && LOWORD(Message.WParam) == WM_CREATE;
  TkcComboBoxWnd::SkinWndProc(Message);
  // The child already exists when this notification arrives, but the list is looked for only after
  // the chain has dealt with it.
  if (created && !Detached) AdaptListChild();
}

}  // namespace skin

namespace skin {

// ---- the virtual tree ----

namespace {

constexpr TColor VTBtnText = TColor(0xFF000012);

// A method property the object has and that holds no handler.
bool VTEventFree(TObject* O, const char* Name) {
  PPropInfo p = O ? GetPropInfo(O, Name) : nullptr;
  // True only when the property can be asked and answers that it is empty. Without a HasMethod
  // function the event counts as taken, so a handler of the application is not overwritten.
  return p && p->Kind == TTypeKind::tkMethod && p->HasMethod && !p->HasMethod(O);
}

bool VTHasEvent(TObject* O, const char* Name) {
  PPropInfo p = O ? GetPropInfo(O, Name) : nullptr;
  return p && p->Kind == TTypeKind::tkMethod;
}

}  // namespace

TkcVirtualTreeViewWnd::~TkcVirtualTreeViewWnd() { Leave(); }

void TkcVirtualTreeViewWnd::SaveOriginalColors() {
  TkcEditWnd::SaveOriginalColors();
  TObject* O = SkinData ? SkinData->HostControl : nullptr;
  // These colours are kept as raw ordinals and written back the same way, so no translation
  // changes them on the round trip.
  if (TObject* V = SafeGetObjectProp(O, "VETColors")) {
    OrigCompressedTextColor = SafeGetOrdProp(V, "CompressedTextColor");
    OrigFileTextColor = SafeGetOrdProp(V, "FileTextColor");
    OrigFolderTextColor = SafeGetOrdProp(V, "FolderTextColor");
  }
  if (TObject* H = SafeGetObjectProp(O, "Header")) OrigHeaderOwnerDraw = SetPropHasElement(H, "Options", "hoOwnerDraw");
}

void TkcVirtualTreeViewWnd::ApplySkinColors() {
  TkcEditWnd::ApplySkinColors();
  TObject* O = SkinData ? SkinData->HostControl : nullptr;
  TkSkinManager* M = SkinData ? SkinData->SkinManager() : nullptr;
  if (!O || !M) return;
  const TColor font =
      M->IsSectionIndexValid(SkinData->SectionIndex) ? M->gd()[size_t(SkinData->SectionIndex)].FontColor[0] : TColor(0);
  if (TObject* V = SafeGetObjectProp(O, "VETColors"))
    for (const char* p : {"CompressedTextColor", "FileTextColor", "FolderTextColor"}) SafeSetOrdProp(V, p, int(font));
  TObject* H = SafeGetObjectProp(O, "Header");
  // Header skinning only for a tree that draws no header of its own.
  if (VTEventFree(O, "OnAdvancedHeaderDraw")) {
    // The handler captures this adapter, so it must be out of the tree before the adapter is
    // destroyed. OwnsHeaderDraw records that it was set here, and RestoreOriginalColors clears the
    // event only then. On a repeated call the event is no longer free, so the block is skipped and
    // the flags stay.
    SetMethodProp(O, "OnAdvancedHeaderDraw", std::any(TkcVTAdvancedHeaderPaintEvent(
                                                 [this](TObject* S, TkcVTHeaderPaintInfo& I, uint32_t E) { PaintHeader(S, I, E); })));
    OwnsHeaderDraw = true;
    if (VTEventFree(O, "OnHeaderDrawQueryElements")) {
      SetMethodProp(O, "OnHeaderDrawQueryElements",
                    std::any(TkcVTHeaderPaintQueryElementsEvent([](TObject*, TkcVTHeaderPaintInfo&, uint32_t& E) {
                      // Asks the tree to hand over all four parts that PaintHeader knows how to
                      // draw.
                      E = vtBackground | vtText | vtSortGlyph | vtPlainText;
                    })));
      OwnsQueryElements = true;
    }
    // Owner drawing is switched on only for a tree that has the query event, whether the handler
    // in it was set here or by the application.
    if (VTHasEvent(O, "OnHeaderDrawQueryElements") && H) ToggleSetPropElement(H, "Options", "hoOwnerDraw", true);
  }
  if (TObject* C = SafeGetObjectProp(O, "PaintInfoColumn")) {
    SetControlColorProp(C, "Color", M->GlobalSectionColor());
    SafeSetOrdProp(C, "Style", 1);
    if (H) {
      SetControlColorProp(H, "Color", M->GlobalSectionHotColor());
      SetControlColorProp(SafeGetObjectProp(H, "Font"), "Color", M->GlobalSectionFontColor());
    }
  }
  if (IsWindow(AdaptedWnd)) RedrawWindow(AdaptedWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
}

void TkcVirtualTreeViewWnd::RestoreOriginalColors() {
  TkcEditWnd::RestoreOriginalColors();
  TObject* O = SkinData ? SkinData->HostControl : nullptr;
  if (!O) return;
  if (TObject* V = SafeGetObjectProp(O, "VETColors")) {
    SafeSetOrdProp(V, "CompressedTextColor", OrigCompressedTextColor);
    SafeSetOrdProp(V, "FileTextColor", OrigFileTextColor);
    SafeSetOrdProp(V, "FolderTextColor", OrigFolderTextColor);
  }
  // An empty std::any clears the event. The ownership flags protect a handler that the application
  // had set itself, and are reset afterwards so that the next ApplySkinColors starts afresh.
  if (OwnsHeaderDraw && VTHasEvent(O, "OnAdvancedHeaderDraw")) SetMethodProp(O, "OnAdvancedHeaderDraw", std::any());
  if (OwnsQueryElements && VTHasEvent(O, "OnHeaderDrawQueryElements"))
    SetMethodProp(O, "OnHeaderDrawQueryElements", std::any());
  OwnsHeaderDraw = OwnsQueryElements = false;
  TObject* H = SafeGetObjectProp(O, "Header");
  if (H) ToggleSetPropElement(H, "Options", "hoOwnerDraw", OrigHeaderOwnerDraw);
  if (TObject* C = SafeGetObjectProp(O, "PaintInfoColumn")) {
    // Nothing was saved for this branch, so the column and header get the system button colours
    // instead of earlier values.
    SafeSetOrdProp(O, "Themed", 1);
    SetControlColorProp(C, "Color", ForeignBtnFace);
    if (H) {
      SetControlColorProp(H, "Color", ForeignBtnFace);
      SetControlColorProp(SafeGetObjectProp(H, "Font"), "Color", VTBtnText);
    }
  }
}

// Called by the tree with the parts to draw in Elements. A call with vtBackground paints the
// section and ends there; any other call copies what is already on the canvas, draws text or glyph
// over it and copies the result back.
void TkcVirtualTreeViewWnd::PaintHeader(TObject*, TkcVTHeaderPaintInfo& I, uint32_t Elements) {
  if (InScrollMessage || !SkinData || !SkinData->HasActiveSkin(false) || !I.TargetCanvas) return;
  TkSkinManager* M = SkinData->SkinManager();
  HDC dc = I.TargetCanvas->Handle();
  if (!M || !dc) return;
  const TRect P = I.PaintRectangle;
  // No column means the stretch of header that belongs to none; it gets the section's flat colour.
  if (!I.Column) {
    if (SkinData->SectionIndex != -1 && M->IsSectionIndexValid(SkinData->SectionIndex)) {
      HBRUSH b = CreateSolidBrush(ColorToRGB(M->gd()[size_t(SkinData->SectionIndex)].Color));
      RECT r{P.Left, P.Top, P.Right, P.Bottom};
      FillRect(dc, &r, b);
      DeleteObject(b);
    }
    return;
  }
  std::string name = "COLHEADER";
  int sec = M->FindSectionIndex(name);
  if (!M->IsSectionIndexValid(sec)) {
    name = "BUTTON";
    sec = M->FindSectionIndex(name);
  }
  // Pressed wins over hovered when both are set.
  const int state = I.IsDownIndex ? 2 : I.IsHoverIndex ? 1 : 0;
  if (P.Width() <= 0 || P.Height() <= 0) return;
  TkBitmap32 b(P.Width(), P.Height());
  if (Elements & vtBackground) {
    TkcCacheInfo bg = SkinData->CacheBitmap ? BuildCacheInfo(SkinData->CacheBitmap.get(), 0, 0) : TkcCacheInfo{};
    PaintSectionItem(sec, name, bg, state, TRect(0, 0, b.Width(), b.Height()), TPoint(P.Left, P.Top), b, M);
    BlitToDc(dc, P.Left, P.Top, b.Width(), b.Height(), b, 0, 0);
    return;
  }
  {
    TkBitmapDc under(b);
    if (under.Dc()) {
      // The bitmap starts with the pixels now on the canvas, so the caption and glyph blend with
      // the background painted by the earlier call. The inner block ends the bitmap's DC before
      // drawing into it goes on.
      BitBlt(under.Dc(), 0, 0, b.Width(), b.Height(), dc, P.Left, P.Top, SRCCOPY);
      under.StoreInto(b);
    }
  }
  TObject* H = SafeGetObjectProp(SkinData->HostControl, "Header");
  TkTextFont font;
  if (auto* f = dynamic_cast<TFont*>(SafeGetObjectProp(H, "Font"))) {
    font.Face = f->Name();
    font.Height = f->Height();
    font.Bold = f->Style().Contains(fsBold);
  }
  // The tree gives positions in canvas coordinates while the bitmap starts at P. A text rectangle
  // starting at 106 in a column painted from 100 starts at 6 here.
  const TRect tr(I.TextRectangle.Left - P.Left, I.TextRectangle.Top - P.Top, I.TextRectangle.Right - P.Left,
                 I.TextRectangle.Bottom - P.Top);
  const std::string text = GetStrProp(I.Column, "Text");
  // Drawn only when vtText is absent; with both bits set the caption is drawn once, by the vtText
  // branch after the glyph.
  if ((Elements & vtPlainText) && !(Elements & vtText) && !text.empty())
    DrawArgbText(b, text, false, tr, 0, sec, state != 0, M, ColorToRGB(clBtnText), font);
  if ((Elements & vtSortGlyph) && I.ShowSortGlyph) {
    const bool down = SafeGetOrdProp(H, "SortDirection") != 0;
    const char* glyphSection = down ? "SCROLLBTNBOTTOM" : "SCROLLBTNTOP";
    const int g = M->FindMaskInherited(M->FindSectionIndex(glyphSection), glyphSection, "GLYPHMASK");
    if (M->IsMaskIndexValid(g)) {
      const TkMaskData& m = M->ma()[size_t(g)];
      // Across, the glyph stays where the tree put it; down, it is centred, so an 8 pixel glyph in
      // a 24 pixel header starts at 8.
      DrawMaskGlyph(b, I.SortGlyphPos.X - P.Left, (P.Height() - MaskImageHeight(m)) / 2, m, state,
                    BuildCacheInfo(&b, 0, 0));
    }
  }
  if ((Elements & vtText) && !text.empty()) {
    const bool wrap = SetPropHasElement(I.Column, "Options", "coWrapCaption");
    DrawArgbText(b, text, false, tr, wrap ? 0x8014 : 0x8024, sec, state != 0, M, ColorToRGB(clBtnText), font);
  }
  BlitToDc(dc, P.Left, P.Top, b.Width(), b.Height(), b, 0, 0);
}

// While the skin is active the tree's frame and bars come from the cache around the tree's own
// painting; a handler answers true when the message ends there.
void TkcVirtualTreeViewWnd::SkinWndProc(TMessage& Message) {
  // The tests run from left to right, so TreeSkinnedMessage can rely on SkinData and an active
  // skin. Its false sends the message on to the base class.
  if (Detached || !SkinData || !SkinData->HasActiveSkin(false) || !TreeSkinnedMessage(Message))
    TkcEditWnd::SkinWndProc(Message);
}

bool TkcVirtualTreeViewWnd::TreeSkinnedMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ERASEBKGND: Message.Result = 1; return true;
    case WM_NCPAINT: return TreeNcPaint();
    case WM_PRINT: TreePrint(Message); return true;
    case WM_HSCROLL:
    case WM_VSCROLL: TreeScroll(Message); return true;
    default: return false;
  }
}

// The frame from the cache, the tree's own non-client parts (its header) printed over it, then
// the skinned bars.
bool TkcVirtualTreeViewWnd::TreeNcPaint() {
  // False hands a hidden window's message to the base class, while the later returns of true end
  // it here even if nothing was painted.
  if (!IsWindowVisible(AdaptedWnd)) return false;
  GetWindowGeometry(this);
  SkinData->PaintLocked = SkinData->IsUpdating();
  // During an update nothing is drawn, and the message still ends here so that the unskinned frame
  // does not appear.
  if (SkinData->PaintLocked) return true;
  TreePrepareCache(CreatedInDialog);
  PaintBorderCorners(SkinData, 0, this);
  HDC dc = GetWindowDC(AdaptedWnd);
  if (!dc || !SkinData->CacheBitmap || SkinData->CacheBitmap->Empty()) {
    if (dc) ReleaseDC(AdaptedWnd, dc);
    return true;
  }
  const int saved = SaveDC(dc);
  TreeCopyFrame(dc, GetClientRectInWindow().Left);
  LPARAM none = 0;
  // The tree prints into the window DC after the frame is copied, so its header ends up on top;
  // the bars come last because this print could cover them.
  CallPrevWndProc(AdaptedWnd, WM_PRINT, reinterpret_cast<WPARAM>(dc), none);
  PaintScrollBars(AdaptedWnd, dc);
  RestoreDC(dc, saved);
  ReleaseDC(AdaptedWnd, dc);
  return true;
}

// The client below the header, the tree's own frame print, then the skinned frame and bars over it.
void TkcVirtualTreeViewWnd::TreePrint(TMessage& Message) {
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  // A print must give a full picture even during an update, so the lock is lifted first.
  SkinData->PaintLocked = false;
  GetWindowGeometry(this);
  TreePrepareCache(false);
  if (!dc || !SkinData->CacheBitmap || SkinData->CacheBitmap->Empty()) return;
  const int b = GetClientRectInWindow().Left;
  TObject* H = SafeGetObjectProp(SkinData->HostControl, "Header");
  const int headerH = SetPropHasElement(H, "Options", "hoVisible") ? std::max(0, SafeGetOrdProp(H, "Height")) : 0;
  int saved = SaveDC(dc);
  // With a frame of 2 and a header of 20 the client is printed from (2, 22). A tree whose header
  // is hidden counts a height of 0.
  OffsetViewportOrgEx(dc, b, b + headerH, nullptr);
  LPARAM none = 0;
  CallPrevWndProc(AdaptedWnd, WM_PRINTCLIENT, Message.WParam, none);
  // The shift has to be undone before WM_PRINT, which draws from the window's corner.
  RestoreDC(dc, saved);
  LPARAM lp = Message.LParam;
  CallPrevWndProc(AdaptedWnd, WM_PRINT, Message.WParam, lp);
  PaintBorderCorners(SkinData, 0, this);
  saved = SaveDC(dc);
  // Copied after the tree's own print, which draws its plain frame in the same place.
  TreeCopyFrame(dc, b);
  PaintScrollBars(AdaptedWnd, dc);
  RestoreDC(dc, saved);
}

// The tree scrolls with its drawing held; the bar shows a dragged thumb where it is.
void TkcVirtualTreeViewWnd::TreeScroll(TMessage& Message) {
  const bool horz = Message.Msg == WM_HSCROLL;
  TkcScrollBar* bar = horz ? HorzBar.get() : VertBar.get();
  if (bar && LOWORD(Message.WParam) == SB_THUMBTRACK) ShowThumbAtTrack(AdaptedWnd, *bar, horz ? SB_HORZ : SB_VERT);
  // Holding the drawing keeps the tree from showing half-scrolled contents. WM_SETREDRAW with TRUE
  // does not repaint by itself, so the whole window, frame included, is redrawn at the end.
  SendMessageA(AdaptedWnd, WM_SETREDRAW, FALSE, 0);
  TkcEditWnd::SkinWndProc(Message);
  if (Detached) return;
  SendMessageA(AdaptedWnd, WM_SETREDRAW, TRUE, 0);
  RedrawWindow(AdaptedWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
}

void TkcVirtualTreeViewWnd::TreePrepareCache(bool InDialog) {
  // A clean cache is reused as it is. When it must be rebuilt, the skin's colours are applied
  // first if that has not happened yet.
  if (!SkinData->BackgroundDirty) return;
  if (!ColorsApplied) ApplySkinColors();
  PrepareEditCache(SkinData, AdaptedWnd, InDialog);
}

void TkcVirtualTreeViewWnd::TreeCopyFrame(HDC DC, int FrameWidth) {
  TkBitmapDc src(*SkinData->CacheBitmap);
  // Copies just the border strip of FrameWidth pixels, leaving what the tree has drawn inside it
  // untouched.
  if (src.Dc()) CopyDcFrame(DC, 0, 0, WindowExtentX, WindowExtentY, src.Dc(), 0, 0, FrameWidth);
}

}  // namespace skin
