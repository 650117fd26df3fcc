// The skinned frame of system dialogs: its rules as tables, and a real message box framed, titled,
// hit-tested and closed through the skin's title button.
#include <algorithm>
#include <functional>
#include <tuple>

#include "platform/controls/controls.h"
#include "platform/user/display_backend.h"
#include "skin/core/skin_effects.h"
#include "skin/forms/dialog_frame.h"
#include "skin/forms/dialog_hook.h"
#include "skin/forms/dialog_sysmenu.h"
#include "skin/forms/glow.h"
#include "tests/skin_forms/forms_fixture.h"
#include "tests/support/ui/pixels.h"
#include "tests/support/ui/ppm.h"
#include "tests/test_watchdog.h"

using namespace skin;

namespace {

// The kind is derived from the style bits alone, so no window is needed. WS_CAPTION is two bits,
// WS_BORDER and WS_DLGFRAME, and the second case sets just WS_BORDER: a check for any shared bit
// would see a caption there, while the expected kind 2 needs both bits compared. The third case
// has the modal frame bit 0x80 and WS_THICKFRAME together and must give 3, so the sizing border is
// decided before the modal frame.
TEST(DialogFrameRules, BorderKindFromStyles) {
  const struct {
    const char* Name;
    uint32_t Style;
    uint8_t Kind;
  } cases[] = {
      {"message box: modal frame", WS_POPUP | WS_CAPTION | WS_SYSMENU | 0x80, 0},
      {"popup without a full caption", WS_POPUP | WS_BORDER | 0x80, 2},
      {"sizeable wins over modal frame", WS_POPUP | WS_CAPTION | WS_THICKFRAME | 0x80, 3},
      {"plain overlapped", WS_OVERLAPPED | WS_CAPTION, 3},
  };
  // The case name is appended to the failure text, since a bare number from a loop would not tell
  // which style failed.
  for (const auto& c : cases) EXPECT_EQ(DialogBorderKindOf(c.Style), c.Kind) << c.Name;
}

// A style bit is necessary but not sufficient for a button: the window class, the border kind and
// the present state also count. Zoomed swaps maximize for restore, iconic swaps minimize for
// restore but leaves maximize on, and kind 0 drops maximize although WS_MAXIMIZEBOX is set in the
// style.
TEST(DialogFrameRules, CaptionFlags) {
  const uint32_t all = WS_SYSMENU | WS_MAXIMIZEBOX | WS_MINIMIZEBOX;
  const struct {
    const char* Name;
    uint32_t Style;
    bool NoClose;
    uint8_t Kind;
    bool Zoomed, Iconic;
    bool Close, Max, Min, Restore;
  } cases[] = {
      {"message box", WS_SYSMENU, false, 0, false, false, true, false, false, false},
      {"class without close", WS_SYSMENU, true, 0, false, false, false, false, false, false},
      {"sizeable, normal", all, false, 3, false, false, true, true, true, false},
      {"sizeable, zoomed", all, false, 3, true, false, true, false, true, true},
      {"sizeable, iconic", all, false, 3, false, true, true, true, false, true},
      {"modal frame cannot maximize", all, false, 0, false, false, true, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The second argument is the extended style, 0 here, so this table says nothing about the help
    // button; the hit code test passes WS_EX_CONTEXTHELP in the same place.
    const TkcDialogCaptionFlags f = DialogCaptionFlagsOf(c.Style, 0, c.NoClose, c.Kind, c.Zoomed, c.Iconic);
    EXPECT_EQ(f.CloseEnabled, c.Close);
    EXPECT_EQ(f.MaxEnabled, c.Max);
    EXPECT_EQ(f.MinEnabled, c.Min);
    EXPECT_EQ(f.RestoreEnabled, c.Restore);
  }
}

// The rule works on a plain input struct in window coordinates, so edges can be probed exactly
// without a dialog. Each case starts from a fresh copy of the base input and replaces the point,
// flags and state, so nothing carries over from one case to the next.
TEST(DialogFrameRules, TitleHitCodes) {
  // A 200 x 100 window; band rows 4..20; buttons from the right: close, max, min, help.
  TkcTitleHitInput base;
  base.BandTop = 4;
  base.BandBottom = 20;
  base.IconLeft = 3;
  base.IconRight = 19;
  // The buttons are 20 wide with a gap of 2. The right edge counts as part of a button, so column
  // 168 still belongs to Max and 170 starts Close; 169 is the one column between them that hits
  // neither, which is the point the "between the buttons" case uses.
  base.Close = TRect(170, 4, 190, 20);
  base.Max = TRect(148, 4, 168, 20);
  base.Min = TRect(126, 4, 146, 20);
  base.Help = TRect(104, 4, 124, 20);
  base.Width = 200;
  base.Height = 100;
  // Kind 3 with the three style boxes and WS_EX_CONTEXTHELP turns on close, maximize, minimize and
  // help together, so the noClose, noMax and noMin copies can each take away one button and leave
  // the others as they were.
  base.Flags = DialogCaptionFlagsOf(WS_SYSMENU | WS_MAXIMIZEBOX | WS_MINIMIZEBOX, WS_EX_CONTEXTHELP, false, 3, false, false);
  TkcDialogCaptionFlags noClose = base.Flags, noMax = base.Flags, noMin = base.Flags;
  noClose.CloseEnabled = false;
  // Maximize and restore go together: the input has a single rectangle for both, so either flag
  // left on could still make that place a button.
  noMax.MaxEnabled = noMax.RestoreEnabled = false;
  noMin.MinEnabled = false;
  // A button that is not available does not behave alike everywhere: a disabled close gives 0,
  // while a missing maximize or minimize falls through to the caption and lets the user drag
  // there. An iconic dialog keeps its minimize hit even with MinEnabled off. For the zoomed edge,
  // 200 - 197 = 3 is within the margin of 4, and the edge cases lie at row 50, below the band that
  // ends at 20.
  const struct {
    const char* Name;
    TPoint P;
    TkcDialogCaptionFlags Flags;
    bool Zoomed, Iconic;
    int Code;
  } cases[] = {
      {"icon area", TPoint(10, 10), base.Flags, false, false, HTSYSMENU},
      {"close", TPoint(180, 10), base.Flags, false, false, HTCLOSE},
      {"close, right edge inclusive", TPoint(190, 20), base.Flags, false, false, HTCLOSE},
      {"close disabled", TPoint(180, 10), noClose, false, false, 0},
      {"maximize", TPoint(150, 10), base.Flags, false, false, HTMAXBUTTON},
      {"maximize not allowed is caption", TPoint(150, 10), noMax, false, false, HTCAPTION},
      {"minimize", TPoint(130, 10), base.Flags, false, false, HTMINBUTTON},
      {"minimize not allowed is caption", TPoint(130, 10), noMin, false, false, HTCAPTION},
      {"minimize of an iconic dialog", TPoint(130, 10), noMin, false, true, HTMINBUTTON},
      {"help", TPoint(110, 10), base.Flags, false, false, HTHELP},
      {"between the buttons", TPoint(169, 10), base.Flags, false, false, HTCAPTION},
      {"caption", TPoint(60, 10), base.Flags, false, false, HTCAPTION},
      {"below the band", TPoint(60, 50), base.Flags, false, false, 0},
      {"zoomed, left edge", TPoint(1, 50), base.Flags, true, false, HTTRANSPARENT},
      {"zoomed, within 4 of the right", TPoint(197, 50), base.Flags, true, false, HTTRANSPARENT},
      {"zoomed, inside", TPoint(100, 50), base.Flags, true, false, 0},
  };
  for (const auto& c : cases) {
    TkcTitleHitInput in = base;
    in.P = c.P;
    in.Flags = c.Flags;
    in.Zoomed = c.Zoomed;
    in.Iconic = c.Iconic;
    EXPECT_EQ(DialogTitleHitCode(in), c.Code) << c.Name;
  }
}

// Shared ground for tests that look at a live modal dialog. A test stores its checks in
// Heard().OnLook, posts WM_USER + 50 to Helper and then opens the box; the posted message waits
// until the box's own modal loop dispatches it, so the callback runs while the box is open. The
// callback must always end the dialog, or the call that opened it does not return.
class DialogFrame : public formstest::FormsTest {
protected:
  // SkinServices and the dialog frame factory outlive a single test, so they are reset here before
  // installing and again in TearDown. InstallFormSkinningServices comes after the reset and the
  // skin load, so the dialogs opened later meet a loaded skin.
  void SetUp() override {
    SkinServices() = TkSkinServices();
    FormsTest::SetUp();
    SetDialogFrameFactory(nullptr);
    // The master bitmap: title buttons (three frames of 14 x 14) in a colour of their own.
    std::string opts = formstest::TestSkinOptions();
    // The key is put right after the first grey COLOR line, so it belongs to the section holding
    // that line; 15 is the length of "COLOR=12632256" plus its line break. TestSkinOptions must
    // keep that exact text, because the position is computed from it.
    opts.insert(opts.find("COLOR=12632256\n") + 15, "SICONCLOSE=@0000@0000@0041@0013@3@0\n");
    // Nine characters are the section header with its line break. 12632256 is 0xC0C0C0, so the
    // frame has the same grey in its hot look and the body pixel can be compared with one value.
    opts.replace(opts.find("[DIALOG]\n"), 9, "[DIALOG]\nHOTCOLOR=12632256\n");
    // COLOR and HOTCOLOR are equal on purpose: the caption pixel reads the same whichever of the
    // two looks is painted at that moment.
    opts += "[DIALOGTITLE]\nCOLOR=8404992\nHOTCOLOR=8404992\n";
    // The picture is one flat colour, so a pixel anywhere in the close image proves that the image
    // was drawn. The image's columns 0..41 split into three frames: 0..13, 14..27 and 28..41.
    ASSERT_EQ(skintest::LoadStoredSkin(*M, opts, {{"M.BMP", skintest::MakeBmp(60, 20, 0x2040E0)}}), "");
    InstallFormSkinningServices();
    Helper = formstest::NewRecordingWindow();
    ShowWindow(Helper, SW_SHOW);
  }
  // OnLook is dropped first because the stored lambdas capture locals of the test body by
  // reference, and those are gone by now. Helper may already be destroyed, hence the IsWindow
  // check.
  void TearDown() override {
    formstest::Heard().OnLook = nullptr;
    if (IsWindow(Helper)) DestroyWindow(Helper);
    FormsTest::TearDown();
    SetDialogFrameFactory(nullptr);
    SkinServices() = TkSkinServices();
  }
  // Provider slots can be null and a provider can lack an adapter, so both are checked. The search
  // stops at the first visible dialog: if its adapter is of another type the cast gives null and
  // later providers are not tried. Null therefore means "no skinned frame to look at".
  static TkcDialogWnd* FrameOfOpenDialog() {
    for (TkcProvider* p : DialogProviders())
      if (p && p->DialogAdapter && IsWindowVisible(p->DialogHandle)) return dynamic_cast<TkcDialogWnd*>(p->DialogAdapter);
    return nullptr;
  }
  static uint32_t PixelAt(HWND W, int X, int Y) { return orvalin_test::WindowPixel(W, X, Y); }
  // The frame of the open dialog, its window updated; without one the dialog is ended with Command.
  static TkcDialogWnd* UpdatedFrameOrEnd(int Command = IDOK) {
    TkcDialogWnd* frame = FrameOfOpenDialog();
    if (!frame) {
      // Ending the dialog matters more than the failed look: without it the modal call would keep
      // waiting. The command is posted, not sent, so the callback returns before the box starts to
      // close. Callers just return on null, and the checks after the box then fail.
      PostMessageA(FindWindowA("#32770", nullptr), WM_COMMAND, WPARAM(Command), 0);
      return nullptr;
    }
    // UpdateWindow paints synchronously, so pixels read right after this hold the painted state
    // and not whatever was there before.
    UpdateWindow(frame->AdaptedWnd);
    return frame;
  }
  // The same with every message the update leaves behind handled.
  static TkcDialogWnd* PaintedFrameOrEnd(int Command = IDOK) {
    TkcDialogWnd* frame = UpdatedFrameOrEnd(Command);
    if (frame) Pump();
    return frame;
  }
  HWND Helper = nullptr;
};

TEST_F(DialogFrame, MessageBoxIsFramedByTheSkinAndClosedThroughItsCloseButton) {
  // The values are gathered while the box is open and checked after it has closed, because an
  // assertion that returned early inside the callback would leave the box running. Afterwards
  // frame is merely compared with null; the object it points to may be gone with the dialog.
  TkcDialogWnd* frame = nullptr;
  HWND box = nullptr;
  LRESULT captionHit = 0, closeHit = 0, clientHit = 0;
  uint32_t title = 0, closeFace = 0, body = 0;
  bool sysMenuStyleGone = false;
  std::string caption;
  formstest::Heard().OnLook = [&] {
    frame = UpdatedFrameOrEnd();
    if (!frame) return;
    box = frame->AdaptedWnd;
    RECT wr{};
    GetWindowRect(box, &wr);
    caption = frame->CachedText;
    // Both halves are needed: the live style has lost WS_SYSMENU, while SavedStyle still has it,
    // so the frame still knows that the dialog asked for a system menu and close button.
    sysMenuStyleGone = !(GetWindowLongA(box, GWL_STYLE) & WS_SYSMENU) && (frame->SavedStyle & WS_SYSMENU);
    const TRect c = frame->CloseButtonState.Rect;
    const int bandY = frame->FrameWidth() + frame->CaptionHeight(true) / 2;
    // Non-client messages carry screen coordinates while the button rectangles are relative to the
    // window, so the window's corner is added. The lambda reads wr by reference and stays right as
    // long as the box has not moved.
    auto at = [&](int X, int Y) { return MAKELPARAM(wr.left + X, wr.top + Y); };
    captionHit = SendMessageA(box, WM_NCHITTEST, 0, at(frame->FrameWidth() + 40, bandY));
    closeHit = SendMessageA(box, WM_NCHITTEST, 0, at((c.Left + c.Right) / 2, (c.Top + c.Bottom) / 2));
    // The point is 8 pixels above the bottom edge, in the middle of the width. It counts as client
    // area as long as the bottom frame is thinner than that.
    clientHit = SendMessageA(box, WM_NCHITTEST, 0, at((wr.right - wr.left) / 2, (wr.bottom - wr.top) - 8));
    title = PixelAt(box, frame->FrameWidth() + 60, 3);
    closeFace = PixelAt(box, (c.Left + c.Right) / 2, (c.Top + c.Bottom) / 2);
    body = PixelAt(box, 2, (wr.bottom - wr.top) / 2);
    formstest::ShotWindow(box, "message_box");
    // press and release the skin's close button
    const LPARAM p = at((c.Left + c.Right) / 2, (c.Top + c.Bottom) / 2);
    // Press and release are sent, so the frame has finished handling the press before it gets the
    // release. This comes last in the callback, since the release starts the closing of the box
    // and the frame should not be read after it.
    SendMessageA(box, WM_NCLBUTTONDOWN, HTCLOSE, p);
    SendMessageA(box, WM_NCLBUTTONUP, HTCLOSE, p);
  };
  // Posted before the box opens, since MessageBoxA does not return until the box has ended; the
  // message stays queued until the box's loop picks it up.
  PostMessageA(Helper, WM_USER + 50, 0, 0);
  const int answer =
      orvalin_test::WatchedSteps([&] { return MessageBoxA(Helper, "Файл не является журналом полёта", "Орвалин", MB_OK | MB_ICONWARNING); });
  ASSERT_NE(frame, nullptr) << "the message box got the skinned frame";
  EXPECT_EQ(caption, "Орвалин");
  EXPECT_TRUE(sysMenuStyleGone) << "the system draws no caption buttons of its own";
  EXPECT_EQ(captionHit, HTCAPTION) << "the box is moved by its skinned caption";
  EXPECT_EQ(closeHit, HTCLOSE);
  EXPECT_EQ(clientHit, HTCLIENT);
  EXPECT_EQ(title, 0x004080u) << "the DIALOGTITLE colour (8404992, blue-green-red) in the caption band";
  EXPECT_EQ(closeFace, 0x2040E0u) << "the skin's close button";
  EXPECT_EQ(body, 0xC0C0C0u) << "the DIALOG section on the frame";
  EXPECT_NE(answer, 0) << "the box ended through its close button";
  EXPECT_FALSE(IsWindow(box));
  // Providers of destroyed dialogs are released by this call, not by the destruction itself.
  // Released slots can remain in the list as null, so the check counts non-null entries and does
  // not ask for an empty list.
  ReleaseDestroyedProviders();
  EXPECT_EQ(std::count_if(DialogProviders().begin(), DialogProviders().end(), [](TkcProvider* p) { return p; }), 0);
}

// A message box asked for at a place (the suite's positioned box sets the request while it is
// open) is moved there when it gets its frame; without a request it stays where it opened.
TEST_F(DialogFrame, APositionedMessageBoxOpensWhereItWasAskedFor) {
  struct TCase {
    int X, Y;
  };
  // The pair (-1, -1) means no request. It runs after the positioned case, so a position that
  // survived the reset would show up as a box at (137, 91) again.
  for (const TCase c : {TCase{137, 91}, TCase{-1, -1}}) {
    RECT wr{};
    formstest::Heard().OnLook = [&] {
      TkcDialogWnd* frame = FrameOfOpenDialog();
      if (frame) GetWindowRect(frame->AdaptedWnd, &wr);
      // Posted whether or not a frame was found, so the box ends on both paths; a missing frame
      // leaves wr all zero and the checks below catch it.
      PostMessageA(FindWindowA("#32770", nullptr), WM_COMMAND, IDOK, 0);
    };
    MessageBoxPosX = c.X;
    MessageBoxPosY = c.Y;
    PostMessageA(Helper, WM_USER + 50, 0, 0);
    orvalin_test::WatchedSteps([&] { return MessageBoxA(Helper, "Где окно?", "Орвалин", MB_OK); });
    // The request is shared by all message boxes, so it is withdrawn as soon as this one has
    // closed.
    MessageBoxPosX = MessageBoxPosY = -1;
    if (c.X >= 0) {
      EXPECT_EQ(wr.left, c.X);
      EXPECT_EQ(wr.top, c.Y);
    } else {
      // Where an unpositioned box opens is not fixed by this test, so it just rules out the
      // earlier place. A zero rectangle would pass that as well, which is why the next check asks
      // for a real width.
      EXPECT_FALSE(wr.left == 137 && wr.top == 91);
      EXPECT_LT(wr.left, wr.right) << "the box was shown";
    }
    ReleaseDestroyedProviders();
  }
}

// A title button acts on release, and the hit code of the release must match the pressed one. Here
// the press is HTCLOSE and the release HTCAPTION, so the press has to be forgotten: the box stays
// open and HotHitCode returns to 0.
TEST_F(DialogFrame, ReleaseAwayFromThePressedButtonDoesNotClose) {
  bool stillOpen = false;
  formstest::Heard().OnLook = [&] {
    TkcDialogWnd* frame = UpdatedFrameOrEnd();
    if (!frame) return;
    HWND box = frame->AdaptedWnd;
    RECT wr{};
    GetWindowRect(box, &wr);
    const TRect c = frame->CloseButtonState.Rect;
    SendMessageA(box, WM_NCLBUTTONDOWN, HTCLOSE, MAKELPARAM(wr.left + (c.Left + c.Right) / 2, wr.top + c.Top + 2));
    SendMessageA(box, WM_NCLBUTTONUP, HTCAPTION, MAKELPARAM(wr.left + 40, wr.top + c.Top + 2));
    stillOpen = IsWindow(box) && IsWindowVisible(box) && frame->HotHitCode == 0;
    // The state was read before this line. The box is now ended by an ordinary OK command, so the
    // answer IDOK belongs to that command.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  };
  PostMessageA(Helper, WM_USER + 50, 0, 0);
  EXPECT_EQ(orvalin_test::WatchedSteps([&] { return MessageBoxA(Helper, "Проба", "Орвалин", MB_OK); }), IDOK);
  EXPECT_TRUE(stillOpen);
}

// Hovering the close button fades its hot look in and out in a layered window over the button,
// as a form's title buttons do, where layered windows are composed; elsewhere the new look is
// painted into the frame at once.
TEST_F(DialogFrame, TitleButtonFadesWhereLayeredWindowsAreComposed) {
  // The close button's hot image (the second of its three) in a colour of its own.
  std::vector<std::tuple<int, int, uint32_t>> hotFrame;
  // Columns 14..27 and rows 0..13 are the second frame of the image strip, 14 x 14 = 196 pixels,
  // so the hot and the normal look can be told apart by a single pixel.
  for (int y = 0; y <= 13; ++y)
    for (int x = 14; x <= 27; ++x) hotFrame.emplace_back(x, y, 0xE04020u);
  std::string opts = formstest::TestSkinOptions();
  opts.insert(opts.find("COLOR=12632256\n") + 15, "SICONCLOSE=@0000@0000@0041@0013@3@0\n");
  opts += "[DIALOGTITLE]\nCOLOR=8404992\nHOTCOLOR=8404992\n";
  ASSERT_EQ(skintest::LoadStoredSkin(*M, opts, {{"M.BMP", skintest::MakeBmp(60, 20, 0x2040E0, hotFrame)}}, "Hot"), "");
  constexpr uint32_t normalFace = 0x2040E0, hotFace = 0xE04020;
  // The defaults are chosen so that a callback that never ran fails: FirstAlpha starts at -1 and
  // is expected above 0 when composed, and WindowAfter starts true and is expected false.
  struct Seen {
    bool Window = false;       // a fade window showed a frame
    int FirstAlpha = -1;       // the alpha of the first frame
    uint32_t UnderFirst = 0;   // the frame under the fade window at that moment
    uint32_t HotAfter = 0;     // the frame once the fade ended
    bool WindowAfter = true;   // a fade window still there after the fade
    bool OutWindow = false;    // leaving faded out in a window
    uint32_t NormalAfter = 0;  // the frame once leaving ended
  };
  for (const bool composed : {true, false}) {
    SCOPED_TRACE(composed ? "composed" : "not composed");
    // The display's compositor and the skin's own idea of layered windows are two settings and are
    // switched together, so the frame's choice of fading agrees with what the display can show.
    Display->Compositor = composed;
    SetLayeredWindowsAvailable(composed);
    Seen seen;
    formstest::Heard().OnLook = [&] {
      TkcDialogWnd* frame = UpdatedFrameOrEnd();
      if (!frame) return;
      HWND box = frame->AdaptedWnd;
      RECT wr{};
      GetWindowRect(box, &wr);
      const TRect c = frame->CloseButtonState.Rect;
      const POINT mid{(c.Left + c.Right) / 2, (c.Top + c.Bottom) / 2};
      // The move is injected in screen coordinates and takes effect in Pump. The clock is not
      // advanced before the first reading, so alpha and UnderFirst describe the very first frame
      // of the fade.
      InjectMouseMove(POINT{wr.left + mid.x, wr.top + mid.y});
      Pump();
      int alpha = -1;
      seen.Window = frame->ButtonFadeWindow(HTCLOSE, &alpha) != nullptr;
      seen.FirstAlpha = alpha;
      seen.UnderFirst = PixelAt(box, mid.x, mid.y);
      // Twelve steps of 12 move the message clock on by 144. Pumping after each step lets the
      // fade's timer work frame by frame, as it would in a running program; the fade has to be
      // finished by the end.
      for (int i = 0; i < 12; ++i) {
        AdvanceMessageClock(12);
        Pump();
      }
      seen.HotAfter = PixelAt(box, mid.x, mid.y);
      seen.WindowAfter = frame->ButtonFadeWindow(HTCLOSE) != nullptr;
      // This point is inside the box, near its lower left corner, so the button loses its hot
      // state through an ordinary move within the same dialog. A single clock step follows, which
      // catches the outgoing fade before it can be over.
      InjectMouseMove(POINT{wr.left + 30, wr.bottom - 10});
      Pump();
      AdvanceMessageClock(12);
      Pump();
      seen.OutWindow = frame->ButtonFadeWindow(HTCLOSE) != nullptr;
      for (int i = 0; i < 12; ++i) {
        AdvanceMessageClock(12);
        Pump();
      }
      seen.NormalAfter = PixelAt(box, mid.x, mid.y);
      PostMessageA(box, WM_COMMAND, IDOK, 0);
    };
    PostMessageA(Helper, WM_USER + 50, 0, 0);
    EXPECT_EQ(orvalin_test::WatchedSteps([&] { return MessageBoxA(Helper, "Проба", "Орвалин", MB_OK); }), IDOK);
    EXPECT_EQ(seen.Window, composed) << "a fade window only where layered windows are composed";
    if (composed) {
      EXPECT_GT(seen.FirstAlpha, 0);
      EXPECT_LT(seen.FirstAlpha, 255) << "the first frame is partly faded in";
      EXPECT_EQ(seen.UnderFirst, normalFace) << "the frame keeps the normal look under the window";
      EXPECT_TRUE(seen.OutWindow) << "leaving fades out in a window too";
    } else {
      EXPECT_EQ(seen.UnderFirst, hotFace) << "the hot look painted at once";
      EXPECT_FALSE(seen.OutWindow);
    }
    EXPECT_EQ(seen.HotAfter, hotFace) << "the hot look in the frame once the fade ended";
    EXPECT_FALSE(seen.WindowAfter) << "the fade window goes when the look is reached";
    EXPECT_EQ(seen.NormalAfter, normalFace) << "back to the normal look";
  }
  // Display and layered window state are shared with later tests. The compositor is turned off
  // first, because FollowDisplayLayeredWindows then takes the availability from the display again.
  Display->Compositor = false;
  FollowDisplayLayeredWindows();
}

// A skin with BICONCLOSEGLOW gets a glow window round the hot close button from the GLOBALINFO
// mask named after the button's image; it goes when the button is no longer hot, and without a
// compositor there is none.
TEST_F(DialogFrame, HotCloseButtonGlowsWhereLayeredWindowsAreComposed) {
  ASSERT_EQ(formstest::LoadGlowSkin(M), "");
  for (const bool composed : {true, false}) {
    SCOPED_TRACE(composed ? "composed" : "not composed");
    Display->Compositor = composed;
    SetLayeredWindowsAvailable(composed);
    RECT button{}, glow{};
    HWND glowWnd = nullptr;
    LRESULT glowHit = 0;
    bool aboveDialog = false;
    // Starts at 0, not -1, so the later check for -1 cannot pass unless the callback really read
    // the button after the mouse had left.
    int indexAfterLeaving = 0;
    formstest::Heard().OnLook = [&] {
      TkcDialogWnd* frame = UpdatedFrameOrEnd();
      if (!frame) return;
      HWND box = frame->AdaptedWnd;
      RECT wr{};
      GetWindowRect(box, &wr);
      const TRect c = frame->CloseButtonState.Rect;
      // Turned into screen coordinates at once, because the glow is a window of its own and
      // GetWindowRect gives its place on the screen; the two rectangles can then be compared
      // directly.
      button = RECT{wr.left + c.Left, wr.top + c.Top, wr.left + c.Right, wr.top + c.Bottom};
      InjectMouseMove(POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
      Pump();
      for (int i = 0; i < 12; ++i) {
        AdvanceMessageClock(12);
        Pump();
      }
      // GlowIndex is a position in the shared GlowEffects list, with -1 for no glow. Slots of the
      // list can be null, so the range and the slot are both checked before the window is read.
      const int index = frame->CloseButtonState.GlowIndex;
      if (index >= 0 && index < int(GlowEffects().size()) && GlowEffects()[size_t(index)])
        glowWnd = GlowEffects()[size_t(index)]->GlowWindow;
      if (glowWnd) {
        GetWindowRect(glowWnd, &glow);
        glowHit = SendMessageA(glowWnd, WM_NCHITTEST, 0, MAKELPARAM(glow.left + 1, glow.top + 1));
        // GW_HWNDPREV gives the next window above in the stacking order, so equality means that
        // nothing lies between the dialog and its glow.
        aboveDialog = GetWindow(box, GW_HWNDPREV) == glowWnd;
        formstest::ShotWindow(glowWnd, "dialog_close_glow");
      }
      InjectMouseMove(POINT{wr.left + 30, wr.bottom - 10});
      Pump();
      for (int i = 0; i < 12; ++i) {
        AdvanceMessageClock(12);
        Pump();
      }
      indexAfterLeaving = frame->CloseButtonState.GlowIndex;
      PostMessageA(box, WM_COMMAND, IDOK, 0);
    };
    PostMessageA(Helper, WM_USER + 50, 0, 0);
    EXPECT_EQ(orvalin_test::WatchedSteps([&] { return MessageBoxA(Helper, "Проба", "Орвалин", MB_OK); }), IDOK);
    ASSERT_EQ(glowWnd != nullptr, composed) << "a glow window only where layered windows are composed";
    EXPECT_EQ(indexAfterLeaving, -1) << "the glow goes with the hot state";
    // Without a compositor there is no glow window and both rectangles say nothing about one, so
    // the placement checks are skipped.
    if (!composed) continue;
    // The mask's margins (6) round the button, pulled in by BICONCLOSEGLOWMARGIN (2).
    EXPECT_EQ(glow.left, button.left - 4);
    // The net distance is 6 - 2 = 4 pixels on each side: a button from 100 to 120 gets a glow from
    // 96 to 124.
    EXPECT_EQ(glow.top, button.top - 4);
    EXPECT_EQ(glow.right, button.right + 4);
    EXPECT_EQ(glow.bottom, button.bottom + 4);
    EXPECT_EQ(glowHit, HTTRANSPARENT) << "the glow never takes the mouse";
    EXPECT_TRUE(aboveDialog) << "directly above the dialog, though nothing lay above it";
  }
  Display->Compositor = false;
  FollowDisplayLayeredWindows();
}

// With the manager's extended borders the dialog sits in a border window that shows its shadow.
class ExtendedDialogFrame : public DialogFrame {
protected:
  // The order matters: the compositor is switched on and the layered window state follows it
  // before extended borders are asked for, and the assertion then confirms that the manager took
  // the setting. The shadow must be wider than 0, since the tests read the column S.Left - 1.
  void SetUp() override {
    DialogFrame::SetUp();
    Display->Compositor = true;
    FollowDisplayLayeredWindows();
    M->SetExtendedBorders(true);
    ASSERT_TRUE(M->ExtendedBorders());
    S = M->ShadowSize;
    ASSERT_GT(S.Left, 0);
  }
  // Releases the clock hold of the blended drag test here, so it ends even if that test stopped
  // early, then undoes SetUp in reverse before the base fixture takes the manager down.
  void TearDown() override {
    HoldMessageClock(false);
    M->SetExtendedBorders(false);
    Display->Compositor = false;
    FollowDisplayLayeredWindows();
    DialogFrame::TearDown();
  }
  static HWND BorderOf(TkcDialogWnd* Frame) { return Frame->BorderFrame ? Frame->BorderFrame->Handle() : nullptr; }
  // The shown pixel has its alpha in the top byte. A failed read also gives 0, so a place where
  // nothing is shown and a fully transparent one look the same to the caller.
  uint8_t ShownAlpha(HWND B, int X, int Y) const {
    uint32_t px = 0;
    return Display->ShownPixel(B, X, Y, &px) ? uint8_t(px >> 24) : 0;
  }
  // What the screen shows over R (screen coordinates) on a light desktop: the dialog's window,
  // the border window's picture blended by its alpha, else the desktop.
  TkBitmap32 Composed(const RECT& R, HWND Box, HWND Border) const {
    RECT br{}, fr{};
    GetWindowRect(Border, &br);
    GetWindowRect(Box, &fr);
    TkBitmap32 out(R.right - R.left, R.bottom - R.top, 0);
    for (int y = 0; y < out.Height(); ++y)
      for (int x = 0; x < out.Width(); ++x) {
        const POINT at{R.left + x, R.top + y};
        uint32_t c = 0xE0E0E0;
        uint32_t px = 0;
        // The dialog is asked first because it lies above its border window; otherwise the picture
        // under it, which is also opaque there, would win.
        if (PtInRect(&fr, at)) {
          c = orvalin_test::WindowPixel(Box, at.x - fr.left, at.y - fr.top);
        } else if (PtInRect(&br, at) && Display->ShownPixel(Border, at.x - br.left, at.y - br.top, &px)) {
          // Each colour byte is mixed separately over the light desktop 0xE0. For a black shadow
          // pixel with alpha 51 the result is 0 + 224 * 204 / 255 = 179; alpha 0 leaves the
          // desktop's 224 and alpha 255 gives the pixel itself.
          const uint32_t a = px >> 24;
          c = 0;
          for (int sh = 0; sh < 24; sh += 8)
            c |= (((px >> sh) & 0xFF) * a / 255 + 0xE0 * (255 - a) / 255) << sh;
        }
        out.At(x, y) = c & 0xFFFFFF;
      }
    // The picture is written just when a path for it is configured; the test's result does not
    // depend on it.
    if (const std::string path = orvalin_test::ShotPath("dialog_extended_border"); !path.empty())
      orvalin_test::WritePpmOf(path, out.Width(), out.Height(), [&](int X, int Y) { return out.At(X, Y); });
    return out;
  }
  TRect S;
};

TEST_F(ExtendedDialogFrame, AMessageBoxSitsInItsShadowWindowWhichFollowsItAndGoesWithIt) {
  HWND border = nullptr, box = nullptr;
  bool layered = false, behind = false, placed = false, placedAfterMove = false;
  TRect shadow;
  LRESULT clientOffset = 0;
  POINT clientInWindow{};
  uint8_t nearAlpha = 0, farAlpha = 0, middleAlpha = 0;
  LRESULT shadowHit = 0;
  uint32_t title = 0, nearShadow = 0, farShadow = 0, desktop = 0;
  // Counts pixels whose blue byte is below 0x30. The caption colour 0x004080 has blue 0x80, so the
  // empty band adds nothing and the count comes from the dark text; more than 30 pixels are asked
  // for.
  int titleText = 0;
  formstest::Heard().OnLook = [&] {
    TkcDialogWnd* frame = PaintedFrameOrEnd();
    if (!frame) return;
    box = frame->AdaptedWnd;
    border = BorderOf(frame);
    if (!border) {
      // Without a border window the rest of the look would work on a null handle. The box is
      // ended, and the ASSERT_NE on border after the loop reports the failure.
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      return;
    }
    shadow = frame->GetShadowSize();
    layered = IsWindowVisible(border) && (GetWindowLongA(border, GWL_EXSTYLE) & WS_EX_LAYERED);
    behind = GetWindow(box, GW_HWNDNEXT) == border;
    // Reads both rectangles anew at each call, so the same rule serves before and after the move:
    // the border window is the dialog's rectangle grown by S on its four sides.
    auto around = [&] {
      RECT fr{}, br{};
      GetWindowRect(box, &fr);
      GetWindowRect(border, &br);
      return br.left == fr.left - S.Left && br.top == fr.top - S.Top && br.right == fr.right + S.Right &&
             br.bottom == fr.bottom + S.Bottom;
    };
    placed = around();
    RECT wr{};
    GetWindowRect(box, &wr);
    POINT c0{0, 0};
    ClientToScreen(box, &c0);
    clientInWindow = POINT{c0.x - wr.left, c0.y - wr.top};
    // The answer packs x in the low word and y in the high word. It counts from the corner of the
    // cached picture, which includes the shadow, so it is larger than the client's offset in the
    // window by S.Left and S.Top.
    clientOffset = SendSuiteCommand(box, scAskClientOffset, 0);
    const int midY = S.Top + (wr.bottom - wr.top) / 2;
    // Coordinates in the border window: column 0 is the outer end of the shadow, S.Left - 1 the
    // last column before the dialog, and S.Left + 2 already lies under the dialog's own left edge.
    nearAlpha = ShownAlpha(border, S.Left - 1, midY);
    farAlpha = ShownAlpha(border, 0, midY);
    middleAlpha = ShownAlpha(border, S.Left + 2, midY);
    RECT br{};
    GetWindowRect(border, &br);
    shadowHit = SendMessageA(border, WM_NCHITTEST, 0, MAKELPARAM(br.left + 1, br.top + midY));
    // the look: the skinned frame, and the shadow darkening the desktop next to it
    RECT area = br;
    // The area is 12 pixels wider than the border window on each side, so dx and dy are 12 and the
    // point (2, 2) is sure to show bare desktop.
    InflateRect(&area, 12, 12);
    const TkBitmap32 shot = Composed(area, box, border);
    const int dx = br.left - area.left, dy = br.top - area.top;
    title = shot.At(dx + S.Left + frame->FrameWidth() + 60, dy + S.Top + 3);
    // the caption's text: dark pixels in the band left of the close button
    for (int y = frame->FrameWidth(); y < frame->FrameWidth() + frame->CaptionHeight(true); ++y)
      for (int x = frame->FrameWidth(); x < frame->CloseButtonState.Rect.Left; ++x)
        titleText += (shot.At(dx + S.Left + x, dy + S.Top + y) & 0xFF) < 0x30;
    nearShadow = shot.At(dx + S.Left - 1, dy + midY);
    farShadow = shot.At(dx, dy + midY);
    desktop = shot.At(2, 2);
    // Moved last, because wr and the picture taken above describe the old place. SWP_NOZORDER
    // keeps the stacking order that was checked before.
    SetWindowPos(box, nullptr, wr.left + 30, wr.top + 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
    placedAfterMove = around();
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  };
  PostMessageA(Helper, WM_USER + 50, 0, 0);
  EXPECT_EQ(orvalin_test::WatchedSteps([&] { return MessageBoxA(Helper, "Проба", "Орвалин", MB_OK); }), IDOK);
  ASSERT_NE(border, nullptr) << "the dialog got its border window";
  EXPECT_EQ(shadow, S) << "the manager's shadow sizes";
  EXPECT_TRUE(layered);
  EXPECT_TRUE(behind) << "right behind the dialog";
  EXPECT_TRUE(placed) << "around the dialog by the shadow";
  EXPECT_TRUE(placedAfterMove) << "and it follows the dialog";
  EXPECT_EQ(LOWORD(clientOffset), clientInWindow.x + S.Left) << "the client's place in the cache, inside the shadow";
  EXPECT_EQ(HIWORD(clientOffset), clientInWindow.y + S.Top);
  EXPECT_GT(nearAlpha, farAlpha) << "the shadow is darkest next to the dialog";
  EXPECT_GT(nearAlpha, 0);
  EXPECT_EQ(middleAlpha, 255) << "the dialog's own picture under it";
  EXPECT_EQ(shadowHit, HTTRANSPARENT) << "the shadow lets the mouse through";
  EXPECT_EQ(title, 0x004080u) << "the dialog's skinned caption";
  EXPECT_GT(titleText, 30) << "with its title, painted before the first non-client paint too";
  EXPECT_LT(nearShadow & 0xFF, farShadow & 0xFF) << "darker next to the dialog";
  // Less or equal, since the outermost shadow column may be fully transparent and then equals the
  // desktop.
  EXPECT_LE(farShadow & 0xFF, desktop & 0xFF);
  EXPECT_EQ(desktop, 0xE0E0E0u);
  EXPECT_FALSE(IsWindow(border)) << "gone with the dialog";
}

// A drag by the caption with BlendOnMoving hides the dialog into its border window, which the
// move loop drags and the move timer fades; without a border window the dialog itself fades.
TEST_F(ExtendedDialogFrame, ABlendedDragFadesTheDialogAndPutsItWhereItWasDragged) {
  M->AnimEffects.BlendOnMoving.Active = true;
  M->AnimEffects.BlendOnMoving.BlendValue = 105;  // a step of 5 a tick
  // With the message clock held, the ticks come from the test's own HandleTick calls, one for each
  // observed move, so the alpha after the first tick is an exact number: 255 - 5 = 250.
  HoldMessageClock(true);
  for (const bool extended : {true, false}) {
    SCOPED_TRACE(extended ? "with a border window" : "without one");
    M->SetExtendedBorders(extended);
    // stateInLoop and dialogFaded start true and are and-ed at each move, so they would also hold
    // if no move were seen; moving and moves prove that the loop ran. stateAfter and layeredAfter
    // start true and have to be cleared by the reading after the drag.
    bool hadBorder = false, moving = false, dialogFaded = true, stateInLoop = true, stateAfter = true,
         layeredAfter = true;
    // Without a border window there is nothing to measure, so the flag is preset to pass; with one
    // it stays false until the border has been found in place again.
    bool borderAround = !extended;
    int ticks = 0, moves = 0;
    uint8_t firstAlpha = 0, lastAlpha = 255;
    POINT before{}, after{};
    formstest::Heard().OnLook = [&] {
      TkcDialogWnd* frame = PaintedFrameOrEnd();
      if (!frame) return;
      HWND box = frame->AdaptedWnd;
      HWND border = BorderOf(frame);
      hadBorder = border != nullptr;
      RECT wr{};
      GetWindowRect(box, &wr);
      before = POINT{wr.left, wr.top};
      // the drag's own loop runs on the border window (or the dialog): look at each of its steps
      bool ticking = false, inLoop = false;
      // Counts position changes between WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE. HandleTick itself
      // moves the border window and so comes back here before it returns; ticking stops that call
      // from starting a tick within a tick and from counting as a move.
      const auto look = [&](UINT Msg) {
        if (Msg == WM_ENTERSIZEMOVE || Msg == WM_EXITSIZEMOVE) inLoop = Msg == WM_ENTERSIZEMOVE;
        if (Msg != WM_WINDOWPOSCHANGED || !inLoop || ticking) return;  // a tick moves the border window too
        ticking = true;
        moving = true;
        ++moves;
        stateInLoop = stateInLoop && (frame->DialogState & dsMovingWithBlend);
        dialogFaded = dialogFaded && (GetWindowLongA(box, GWL_EXSTYLE) & WS_EX_LAYERED);
        frame->BlendTimer->HandleTick();
        ++ticks;
        const uint8_t a = frame->BlendTimer->ShownAlpha;
        if (ticks == 1) firstAlpha = a;
        lastAlpha = a;
        ticking = false;
      };
      // Static because a window procedure is a plain function and its lambda cannot capture;
      // prevProc is static for the same reason. The stored look refers to locals of this callback,
      // so onMove must be emptied before the callback ends.
      static std::function<void(UINT)> onMove;
      onMove = look;
      HWND mover = border ? border : box;
      const WNDPROC prev = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(mover, GWLP_WNDPROC));
      static WNDPROC prevProc;
      prevProc = prev;
      // The window's former procedure runs first, so the observer sees the state after the message
      // has been handled.
      SetWindowLongPtrA(mover, GWLP_WNDPROC,
                        reinterpret_cast<LONG_PTR>(+[](HWND W, UINT Msg, WPARAM WP, LPARAM LP) -> LRESULT {
                          const LRESULT r = CallWindowProcA(prevProc, W, Msg, WP, LP);
                          if (onMove) onMove(Msg);
                          return r;
                        }));
      const POINT a{wr.left + 80, wr.top + frame->FrameWidth() + frame->CaptionHeight(true) / 2};
      const POINT b{a.x + 40, a.y + 30};
      // Nothing is pumped between these events, so the moves and the release are already waiting
      // when the press starts the drag's own loop. The two moves, by (20, 15) and then to (40, 30)
      // in total, supply the two steps the test asks for.
      InjectMouseMove(a);
      InjectMouseButton(a, TInputButton::Left, true);
      InjectMouseMove(POINT{a.x + 20, a.y + 15});
      InjectMouseMove(b);
      InjectMouseButton(b, TInputButton::Left, false);
      Pump();
      // The border window may have been replaced during the drag, so the old procedure is put back
      // just on a window that still exists and still has the hook.
      if (IsWindow(mover) && GetWindowLongPtrA(mover, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(prev))
        SetWindowLongPtrA(mover, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(prev));
      onMove = nullptr;
      GetWindowRect(box, &wr);
      after = POINT{wr.left, wr.top};
      stateAfter = frame->DialogState & dsMovingWithBlend;
      layeredAfter = GetWindowLongA(box, GWL_EXSTYLE) & WS_EX_LAYERED;
      Pump();
      // The border is asked for again because it need not be the window that was there before the
      // drag. Alpha 255 just inside the dialog's corner shows that the fade has left no trace on
      // it.
      if (HWND nb = BorderOf(frame)) {
        RECT br{};
        GetWindowRect(nb, &br);
        borderAround = br.left == wr.left - S.Left && br.top == wr.top - S.Top && IsWindowVisible(nb) &&
                       ShownAlpha(nb, S.Left + 2, S.Top + 2) == 255;
      }
      // Checked inside the callback, while the box is open and frame is still valid.
      EXPECT_EQ(frame->BlendTimer, nullptr) << "the timer goes with the drag";
      PostMessageA(box, WM_COMMAND, IDOK, 0);
    };
    PostMessageA(Helper, WM_USER + 50, 0, 0);
    EXPECT_EQ(orvalin_test::WatchedSteps([&] { return MessageBoxA(Helper, "Проба", "Орвалин", MB_OK); }), IDOK);
    EXPECT_EQ(hadBorder, extended);
    EXPECT_TRUE(moving) << "the drag ran with the move timer";
    EXPECT_GE(moves, 2);
    EXPECT_TRUE(stateInLoop) << "DialogState says moving with blend meanwhile";
    EXPECT_TRUE(dialogFaded) << "the dialog is a layered window meanwhile";
    EXPECT_EQ(firstAlpha, 250) << "each tick takes (255 - 105) / 30 off";
    EXPECT_LT(lastAlpha, firstAlpha);
    EXPECT_EQ(after.x, before.x + 40) << "the dialog ends where it was dragged";
    EXPECT_EQ(after.y, before.y + 30);
    EXPECT_FALSE(stateAfter) << "the state leaves with the drag";
    EXPECT_FALSE(layeredAfter) << "the dialog is an ordinary window again";
    EXPECT_TRUE(borderAround) << "the border window around it again, at full strength";
  }
}

// Cancel and Yes close a dialog with the hide animation: its picture stays on the screen (a cover
// window, or the frozen border window) while the dialog takes itself apart; OK does not.
TEST_F(ExtendedDialogFrame, CancelAndYesKeepTheClosingDialogOnTheScreenAndOkDoesNot) {
  M->AnimEffects.DialogHide.Active = true;
  M->AnimEffects.DialogHide.Time = 100;
  struct Case {
    const char* Name;
    // Extended selects which of two covers applies: a snapshot window for a plain dialog, or the
    // existing border window frozen in place. Cover is the expectation that either of them is
    // showing.
    bool Extended;
    UINT Type;
    int Command;
    bool Cover;
  };
  const Case cases[] = {
      {"OK", false, MB_OKCANCEL, IDOK, false},
      {"Cancel", false, MB_OKCANCEL, IDCANCEL, true},
      {"Yes", false, MB_YESNO, IDYES, true},
      {"OK, border window", true, MB_OKCANCEL, IDOK, false},
      {"Cancel, border window", true, MB_OKCANCEL, IDCANCEL, true},
  };
  // what the dialog shows while its own procedure hides it
  static TkcDialogWnd* watched;
  // These are static so that the captureless window procedure below can reach them, and they are
  // reset for each case so that one case's cover cannot count for the next.
  static bool covered;
  static WNDPROC prevProc;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    M->SetExtendedBorders(c.Extended);
    watched = nullptr;
    covered = false;
    bool hadCover = false, coverAfter = true, borderKept = false;
    formstest::Heard().OnLook = [&] {
      TkcDialogWnd* frame = PaintedFrameOrEnd(c.Command);
      if (!frame) return;
      HWND box = frame->AdaptedWnd;
      watched = frame;
      prevProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(box, GWLP_WNDPROC));
      // Hooks the moment just before the dialog is hidden: WM_WINDOWPOSCHANGING with
      // SWP_HIDEWINDOW set. A cover that appeared after that would let the screen flash, so it has
      // to be visible by then. The message is passed on in any case.
      SetWindowLongPtrA(
          box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND W, UINT Msg, WPARAM WP, LPARAM LP) -> LRESULT {
            if (Msg == WM_WINDOWPOSCHANGING && watched && (reinterpret_cast<WINDOWPOS*>(LP)->flags & SWP_HIDEWINDOW))
              covered = (watched->CoverSnapshot && IsWindowVisible(watched->CoverSnapshot->Handle())) ||
                        (watched->BorderFrame && watched->BorderFrame->Frozen &&
                         IsWindowVisible(watched->BorderFrame->Handle()));
            return CallWindowProcA(prevProc, W, Msg, WP, LP);
          }));
      // Sent, not posted, so the whole closing runs inside this call and the next lines can read
      // what is left of it. The frame is still there to be read, because the box is destroyed
      // after its loop ends, and the loop is waiting for this callback.
      SendMessageA(box, WM_COMMAND, WPARAM(c.Command), 0);
      hadCover = covered;
      coverAfter = frame->CoverSnapshot != nullptr;
      borderKept = frame->BorderFrame != nullptr;
      // The hook stays on the window until it is destroyed; with watched empty it no longer looks
      // at the frame while that goes away.
      watched = nullptr;
    };
    PostMessageA(Helper, WM_USER + 50, 0, 0);
    EXPECT_EQ(orvalin_test::WatchedSteps([&] { return MessageBoxA(Helper, "Проба", "Орвалин", c.Type); }), c.Command);
    EXPECT_EQ(hadCover, c.Cover);
    EXPECT_FALSE(coverAfter) << "the cover goes when the command returns";
    EXPECT_FALSE(borderKept) << "the border window goes with the hidden dialog";
  }
  // Far beyond the hide time of 100, so animations still under way finish here, before TearDown
  // removes the windows and the skin.
  AdvanceMessageClock(1000);
  Pump();
}

TEST_F(DialogFrame, SystemMenuFollowsTheDialogsCaption) {
  struct Case {
    const char* Name;
    DWORD Style;
    bool Restore, Size, SizeEnabled, Minimize, Maximize;
  };
  const Case cases[] = {
      {"modal frame: move and close only", WS_POPUP | WS_CAPTION | WS_SYSMENU | 0x80, false, false, false, false, false},
      {"sizeable: restore and size too", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
       true, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TDialogTemplate t;
    t.Caption = "Проба";
    t.Style = c.Style | WS_VISIBLE;
    t.Add("Button", "OK", IDOK, 0, 10, 10, 60, 24);
    // A modeless dialog, so the test keeps control and can use the menu directly. Its procedure
    // handles nothing, and default dialog handling does the work.
    HWND d = CreateDialogIndirectParamA(nullptr, t, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; }, 0);
    ASSERT_NE(d, nullptr);
    auto* frame = dynamic_cast<TkcDialogWnd*>(GetWindowAdapter(d));
    ASSERT_NE(frame, nullptr);
    TkcSystemMenu& m = *frame->DialogSysMenu;
    // The items reflect the dialog's state at the time of this call, so it comes before the first
    // reading. After the click on maximize the test does not call it again and expects the items
    // to have followed by themselves.
    m.UpdateItems();
    EXPECT_EQ(m.ItemRestore->Visible(), c.Restore);
    EXPECT_FALSE(m.ItemRestore->Enabled()) << "neither zoomed nor iconic";
    EXPECT_TRUE(m.ItemMove->Visible() && m.ItemMove->Enabled());
    EXPECT_EQ(m.ItemSize->Visible(), c.Size);
    EXPECT_EQ(m.ItemMinimize->Visible(), c.Minimize);
    EXPECT_EQ(m.ItemMaximize->Visible(), c.Maximize);
    EXPECT_TRUE(m.ItemClose->Visible() && m.ItemClose->Enabled());
    EXPECT_EQ(m.ItemClose->Caption(), "Закрыть");
    if (c.Maximize) {
      m.ItemMaximize->Click();
      EXPECT_TRUE(IsZoomed(d));
      EXPECT_TRUE(m.ItemRestore->Enabled()) << "items updated after maximize";
      EXPECT_FALSE(m.ItemMove->Enabled());
    }
    m.ItemClose->Click();
    // The close command may leave the window standing, as default dialog handling turns it into a
    // cancel command that this empty procedure ignores. The test then destroys it itself.
    if (IsWindow(d)) DestroyWindow(d);
  }
}

// A dialog read right to left has its title at the right end of the caption band.
TEST_F(DialogFrame, ARightToLeftDialogHasItsTitleAtTheRight) {
  const struct {
    const char* Name;
    DWORD ExStyle;
    bool Right;
  } cases[] = {
      {"left to right", 0, false},
      {"read right to left", WS_EX_RTLREADING, true},
      {"laid out right to left", WS_EX_LAYOUTRTL, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDialogTemplate t;
    t.Caption = "1111";
    t.Style |= WS_VISIBLE;
    t.ExStyle |= c.ExStyle;
    t.Width = 320;
    t.Height = 80;
    t.Add("Button", "OK", IDOK, 0, 10, 10, 60, 24);
    HWND d = CreateDialogIndirectParamA(
        nullptr, t, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; }, 0);
    ASSERT_NE(d, nullptr);
    auto* frame = dynamic_cast<TkcDialogWnd*>(GetWindowAdapter(d));
    ASSERT_NE(frame, nullptr);
    RECT wr;
    GetWindowRect(d, &wr);
    const int w = wr.right - wr.left, band = frame->TitleBandHeight();
    ASSERT_GT(band, 0);
    // the band's picture; digits of one width, so only the text's own columns change
    const auto title = [&](const char* Text) {
      // The text is changed and the frame redrawn at once, so the two pictures differ where the
      // digits differ; icon, buttons and background drop out of the comparison.
      SetWindowTextA(d, Text);
      RedrawWindow(d, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
      Pump();
      std::vector<uint32_t> v;
      for (int y = 0; y < band; ++y)
        for (int x = 0; x < w; ++x) v.push_back(PixelAt(d, x, y));
      return v;
    };
    const std::vector<uint32_t> a = title("1111"), b = title("2222");
    // The bounds start crossed, so if no pixel changed lo stays above hi and the assertion reports
    // that no title was painted.
    int lo = w, hi = -1;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) {
        // The picture is stored row by row, so the remainder by the width is the column: with a
        // width of 320, index 645 is row 2, column 5.
        lo = std::min(lo, int(i % size_t(w)));
        hi = std::max(hi, int(i % size_t(w)));
      }
    ASSERT_LE(lo, hi) << "the title is painted";
    // The middle of the changed columns decides the side, so the test does not depend on the exact
    // width of the text.
    EXPECT_EQ((lo + hi) / 2 > w / 2, c.Right) << lo << ".." << hi;
    if (c.Right) {
      // Lying in the right half is not enough for these cases: the last changed column must also
      // be within 6 + 12 = 18 pixels of where the title buttons begin.
      EXPECT_GT(hi, w - frame->ButtonsWidth() - 6 - 12) << "against the title buttons";
    }
    if (c.ExStyle == WS_EX_RTLREADING) formstest::ShotWindow(d, "dialog_right_to_left");
    DestroyWindow(d);
    Pump();
  }
}

// The program's own skin on a message box and on the open dialog: each is framed by the skin,
// hit-tested by its skinned caption and closed through the skin's close button.
class ProgramSkinDialogs : public DialogFrame {
protected:
  // Replaces the small test skin of the base fixture with a skin read from the source tree. The
  // built-in list holds just that skin and the directory does not exist, so the name can be
  // resolved from the list alone.
  void SetUp() override {
    DialogFrame::SetUp();
    M->InternalSkins.Items.clear();
    M->InternalSkins.Add("Orvalin", skintest::ReadFile(skintest::SourceDir() + "/assets/skins/orvalin.ksz"));
    std::string error;
    // The handler writes into a local string, so it is taken off again before SetUp returns. The
    // assertion on error comes after that, since a failure leaves the function at once.
    M->OnShowError = [&error](const std::string& T) { error = T; };
    M->SetSkinDirectory("/nonexistent-skin-dir");
    M->SetSkinName("Orvalin");
    M->OnShowError = nullptr;
    ASSERT_EQ(error, "");
    ASSERT_TRUE(M->Active());
  }
  // Looks at the open dialog, then closes it through the skin's close button.
  std::function<void()> LookAndClose(const char* Shot, LRESULT& CaptionHit, bool& Framed, int& TitleSection) {
    // The returned function holds references to the caller's variables, so these have to live
    // until the dialog has closed. Shot is kept as a bare pointer, which is fine for the string
    // literals passed here.
    return [this, Shot, &CaptionHit, &Framed, &TitleSection] {
      TkcDialogWnd* frame = FrameOfOpenDialog();
      if (!frame) {
        // Without a skinned frame there is no handle to use, so the active window is cancelled to
        // let the modal call return; Framed stays false and fails the test.
        PostMessageA(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0);
        return;
      }
      Framed = true;
      HWND box = frame->AdaptedWnd;
      UpdateWindow(box);
      TitleSection = frame->TitleSectionIndex;
      RECT wr{};
      GetWindowRect(box, &wr);
      CaptionHit = SendMessageA(box, WM_NCHITTEST, 0,
                                MAKELPARAM(wr.left + frame->FrameWidth() + 40, wr.top + frame->TitleBandHeight() / 2));
      formstest::ShotWindow(box, Shot);
      const TRect c = frame->CloseButtonState.Rect;
      const LPARAM p = MAKELPARAM(wr.left + (c.Left + c.Right) / 2, wr.top + (c.Top + c.Bottom) / 2);
      SendMessageA(box, WM_NCLBUTTONDOWN, HTCLOSE, p);
      SendMessageA(box, WM_NCLBUTTONUP, HTCLOSE, p);
      // If the click on the close button did not end the dialog, this cancel does, so that the
      // modal call returns.
      if (IsWindow(box) && IsWindowVisible(box)) PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    };
  }
};

TEST_F(ProgramSkinDialogs, MessageBoxAndOpenDialogAreFramedAndClosedByTheSkin) {
  for (bool openDialog : {false, true}) {
    SCOPED_TRACE(openDialog ? "open dialog" : "message box");
    LRESULT captionHit = 0;
    bool framed = false;
    // Starts at -1, so a callback that found no frame leaves a value that does not match the
    // section index of a skin that has a DIALOGTITLE.
    int titleSection = -1;
    formstest::Heard().OnLook = LookAndClose(openDialog ? "open_dialog_program_skin" : "message_box_program_skin", captionHit,
                                             framed, titleSection);
    PostMessageA(Helper, WM_USER + 50, 0, 0);
    if (openDialog) {
      char file[260] = {};
      OPENFILENAMEA ofn;
      ofn.hwndOwner = Helper;
      ofn.lpstrFile = file;
      ofn.nMaxFile = sizeof file;
      // GetOpenFileNameA returns false when the user cancels, which is what closing by the title
      // button has to amount to.
      EXPECT_FALSE(orvalin_test::WatchedSteps([&] { return GetOpenFileNameA(&ofn); })) << "closing through the frame cancels";
    } else {
      EXPECT_NE(orvalin_test::WatchedSteps([&] {
        return MessageBoxA(Helper, "Файл не является журналом полёта", "Орвалин", MB_OK | MB_ICONWARNING);
      }),
                0);
    }
    EXPECT_TRUE(framed);
    EXPECT_EQ(captionHit, HTCAPTION);
    EXPECT_EQ(titleSection, M->FindSectionIndex("DIALOGTITLE")) << "a modal frame takes the dialog title";
    EXPECT_FALSE(FindWindowA("#32770", nullptr)) << "the dialog went through the skin's close button";
  }
}

// A message box sizes its text for the dialog's font and shows its standard icon: the skinned
// statics must paint with that font (else the last line falls outside the box) and paint the icon.
TEST_F(ProgramSkinDialogs, MessageBoxShowsItsWholeTextAndItsIcon) {
  bool looked = false;
  // -1 means that no ink was found at all, which fails the comparison with the text's right edge
  // just as a cut line would.
  int rightmostInkLowerHalf = -1, iconInk = 0;
  RECT textR{}, iconR{};
  formstest::Heard().OnLook = [&] {
    TkcDialogWnd* frame = FrameOfOpenDialog();
    HWND box = frame ? frame->AdaptedWnd : FindWindowA("#32770", nullptr);
    if (!frame) {
      PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
      return;
    }
    looked = true;
    UpdateWindow(box);
    RECT wr{};
    GetWindowRect(box, &wr);
    GetWindowRect(GetDlgItem(box, IDC_MSGBOX_TEXT), &textR);
    GetWindowRect(GetDlgItem(box, IDC_MSGBOX_ICON), &iconR);
    // One pixel to the left of the text control, level with its top, gives the box's plain
    // background; pixels of the icon area that differ from it count as icon.
    const uint32_t back = PixelAt(box, textR.left - wr.left - 1, textR.top - wr.top);
    // The second line ("... в файл?") ends near the static's right edge when it was not wrapped.
    for (int y = (textR.top + textR.bottom) / 2; y < textR.bottom; ++y)
      for (int x = textR.left; x < textR.right; ++x) {
        // Ink is a pixel whose three colour bytes add up to less than 288, an average below 96.
        // The scan covers the lower half of the control, where the second line of the text lies,
        // and keeps the rightmost such column in screen coordinates, to match textR.
        const uint32_t p = PixelAt(box, x - wr.left, y - wr.top);
        if (((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) < 3 * 96) rightmostInkLowerHalf = std::max(rightmostInkLowerHalf, x);
      }
    for (int y = iconR.top; y < iconR.bottom; ++y)
      for (int x = iconR.left; x < iconR.right; ++x) iconInk += PixelAt(box, x - wr.left, y - wr.top) != back;
    formstest::ShotWindow(box, "message_box_two_lines");
    PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
  };
  PostMessageA(Helper, WM_USER + 50, 0, 0);
  EXPECT_EQ(orvalin_test::WatchedSteps([&] {
              return MessageBoxA(Helper, "Настройки были изменены.\rСохранить настройки в файл?", "Внимание!",
                                 MB_YESNOCANCEL | MB_ICONINFORMATION);
            }),
            IDCANCEL);
  ASSERT_TRUE(looked);
  // The control was sized for the longest line, so a second line painted whole ends within 16
  // pixels of its right edge; one that wrapped or was cut would stop earlier or leave no ink here.
  EXPECT_GT(rightmostInkLowerHalf, textR.right - 16) << "the second line is painted whole, as the box measured it";
  EXPECT_GT(iconInk, 200) << "the information icon is painted";
}
}  // namespace
