// The adapter base: how an adapter enters and leaves a window's procedure chain (with other
// subclasses above and below it), and what its base procedure swallows, answers and passes on.
#include "classlib/extctrls.h"
#include "skin/core/skin_bitmap.h"
#include "skin/forms/main_wnd.h"
#include "tests/skin_forms/forms_fixture.h"

using namespace skin;
using formstest::Heard;
using formstest::TSubclass;

namespace {

WNDPROC ProcOf(HWND W) { return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(W, GWL_WNDPROC)); }

class AdapterBase : public formstest::FormsTest {
protected:
  TkcMainWnd* Adapt(HWND W) { return NewAdapter<TkcMainWnd>(W, nullptr, M, "EDIT", false); }
};

TEST_F(AdapterBase, PlainWindowIsSubclassedUntilDetached) {
  HWND w = formstest::NewRecordingWindow();
  WNDPROC own = ProcOf(w);
  TkcMainWnd* a = Adapt(w);
  EXPECT_NE(ProcOf(w), own);
  EXPECT_EQ(GetWindowAdapter(w), a);

  DetachAdapter(w, false, false, a);
  EXPECT_EQ(ProcOf(w), own);
  EXPECT_EQ(GetWindowAdapter(w), nullptr);
  EXPECT_TRUE(a->Detached);
  DetachAdapter(w, true, false, a);  // a second detach only frees
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(ProcOf(w), own);
  DestroyWindow(w);
}

// Another subclass installed before (below) or after (above) the adapter, and the adapter either
// detached and freed or freed directly: the window keeps working, the later subclass is never cut
// out, and nothing calls freed code (the sanitizer build catches that) or leaks.
TEST_F(AdapterBase, AttachAndDetachInEveryOrderWithAnotherSubclass) {
  struct Case {
    const char* Name;
    bool OtherAbove;
    bool FreeDirectly;
    bool OtherLeavesFirst;
  };
  const Case cases[] = {
      {"below, detach", false, false, false}, {"below, free", false, true, false},
      {"above, detach", true, false, false},  {"above, free", true, true, false},
      {"above, detach, other leaves", true, false, true}, {"above, free, other leaves", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    HWND w = formstest::NewRecordingWindow();
    WNDPROC own = ProcOf(w);
    TSubclass other;
    if (!c.OtherAbove) other.Install(w);
    TkcMainWnd* a = Adapt(w);
    if (c.OtherAbove) other.Install(w);

    if (c.FreeDirectly) {
      delete a;
      a = nullptr;
    } else {
      DetachAdapter(w, true, false, a);
      EXPECT_EQ(a, nullptr);
    }
    if (c.OtherAbove) {
      EXPECT_EQ(ProcOf(w), other.Self) << "the later subclass stays on top";
    } else {
      EXPECT_EQ(ProcOf(w), other.Self) << "the adapter left, the earlier subclass is the procedure again";
    }
    EXPECT_EQ(GetWindowAdapter(w), nullptr);

    Heard().Clear();
    const int before = other.Calls;
    SendMessageA(w, WM_USER + 7, 0, 0);
    EXPECT_EQ(other.Calls, before + 1);
    EXPECT_EQ(Heard().Count(WM_USER + 7), 1u) << "the message still reaches the window once";
    // A suite question is no longer answered by the gone adapter.
    EXPECT_EQ(SendMessageA(w, SuiteMessage, SuiteWParam(scIsSkinned), 0), 0);

    if (c.OtherLeavesFirst) {
      EXPECT_TRUE(other.Remove(w));
      Heard().Clear();
      SendMessageA(w, WM_USER + 8, 0, 0);
      EXPECT_EQ(Heard().Count(WM_USER + 8), 1u);
      if (c.OtherAbove) {
        // The pass-through that stood for the adapter is the procedure now; it is freed with the window.
        EXPECT_NE(ProcOf(w), own);
      }
    }
    DestroyWindow(w);
    FreeProcInstance(other.Self);
  }
}

TEST_F(AdapterBase, DetachUnderALaterSubclassLeavesTheChainAlone) {
  HWND w = formstest::NewRecordingWindow();
  TkcMainWnd* a = Adapt(w);
  TSubclass other;
  other.Install(w);
  DetachAdapter(w, false, false, a);
  EXPECT_FALSE(a->Detached) << "it could not leave, so it is still attached";
  EXPECT_EQ(ProcOf(w), other.Self);
  EXPECT_EQ(SendMessageA(w, SuiteMessage, SuiteWParam(scIsSkinned), 0), 1) << "and still answers for the window";
  DestroyWindow(w);  // WM_NCDESTROY reaches it through the later subclass: it detaches
  delete a;
  FreeProcInstance(other.Self);
}

TEST_F(AdapterBase, WindowDestroyedUnderTheAdapterDetachesIt) {
  HWND w = formstest::NewRecordingWindow();
  TkcMainWnd* a = Adapt(w);
  DestroyWindow(w);
  EXPECT_TRUE(a->Detached);
  EXPECT_EQ(Heard().Count(WM_NCDESTROY), 1u) << "the window's own procedure still heard its last message";
  delete a;
}

// A class-library control: the adapter replaces its WindowProc and gives it csOpaque for as long
// as it is attached; a method subclass installed later is never cut out.
TEST_F(AdapterBase, ClassLibraryControlKeepsAndRegainsItsWindowProcAndStyle) {
  TForm* f = NewForm();
  auto* p = new TPanel(f);
  p->SetParent(f);
  p->ControlStyle();
  const bool opaqueBefore = p->ControlStyle().Contains(csOpaque);
  TControlStyle s = p->ControlStyle();
  s.Exclude(csOpaque);
  p->SetControlStyle(s);
  (void)opaqueBefore;

  TkCommonData data(p);
  data.HostControl = p;
  data.HostObject = p;
  data.OwnManager = M;
  auto* a = NewAdapter<TkcMainWnd>(p->Handle(), &data, M, "EDIT", false);
  EXPECT_NE(p->WindowProc.target<TkcAdapterMethod>(), nullptr);
  EXPECT_TRUE(p->ControlStyle().Contains(csOpaque));
  EXPECT_EQ(SendMessageA(p->Handle(), SuiteMessage, SuiteWParam(scIsSkinned), 0), 1);
  delete a;
  EXPECT_EQ(p->WindowProc.target<TkcAdapterMethod>(), nullptr);
  EXPECT_FALSE(p->ControlStyle().Contains(csOpaque));
  EXPECT_NE(SendMessageA(p->Handle(), SuiteMessage, SuiteWParam(scIsSkinned), 0), 1);

  // Now with a method subclass above the adapter.
  a = NewAdapter<TkcMainWnd>(p->Handle(), &data, M, "EDIT", false);
  int laterCalls = 0;
  TWndMethod under = p->WindowProc;
  p->WindowProc = [&laterCalls, under](TMessage& Msg) {
    ++laterCalls;
    under(Msg);
  };
  DetachAdapter(p->Handle(), true, false, a);
  SendMessageA(p->Handle(), WM_USER + 3, 0, 0);
  EXPECT_EQ(laterCalls, 1) << "the later subclass is still there";
  EXPECT_NE(SendMessageA(p->Handle(), SuiteMessage, SuiteWParam(scIsSkinned), 0), 1)
      << "and the freed adapter's place passes messages through";
  p->WindowProc = under;
}

// What the base procedure swallows, answers itself or passes on.
TEST_F(AdapterBase, BaseProcedureSwallowsAnswersOrPassesOn) {
  HWND w = formstest::NewRecordingWindow();
  Heard().Answer7 = 5;
  TkcMainWnd* a = Adapt(w);
  TkSkinManager other;
  struct Row {
    const char* Name;
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    bool Reaches;  // the window's own procedure hears it
    LRESULT Result;
  };
  const Row rows[] = {
      {"ui state swallowed", WM_UPDATEUISTATE, 1, 0, false, 0},
      {"is skinned answered", SuiteMessage, SuiteWParam(scIsSkinned), 0, false, 1},
      {"application answered", SuiteMessage, SuiteWParam(scAskApplication), 0, false, reinterpret_cast<LRESULT>(Application)},
      {"repaint for another manager passed on", SuiteMessage, SuiteWParam(scRepaintSkin),
       reinterpret_cast<LPARAM>(&other), true, 0},
      {"unknown sub-command passed on", SuiteMessage, SuiteWParam(99), 0, true, 0},
      {"plain message passed on", WM_USER + 1, 0, 0, true, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    Heard().Clear();
    EXPECT_EQ(SendMessageA(w, r.Msg, r.WParam, r.LParam), r.Result);
    EXPECT_EQ(Heard().Count(r.Msg) == 1, r.Reaches);
  }

  // WM_PRINT reaches the window as WM_PAINT with the DC.
  Heard().Clear();
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SendMessageA(w, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT), 0x5A5A);
  ASSERT_EQ(Heard().Count(WM_PAINT), 1u);
  EXPECT_EQ(Heard().Count(WM_PRINT), 0u);
  EXPECT_EQ(Heard().WParams.back(), reinterpret_cast<WPARAM>(dc));
  DeleteDC(dc);

  // With the manager inactive the window answers for itself.
  M->SetActive(false);
  EXPECT_EQ(SendMessageA(w, SuiteMessage, SuiteWParam(scIsSkinned), 0), 5);
  DetachAdapter(w, true, false, a);
  DestroyWindow(w);
}

TEST_F(AdapterBase, GeometryIsTakenRelativeToTheParent) {
  HWND parent = formstest::NewRecordingWindow(nullptr, WS_OVERLAPPEDWINDOW, 300, 200);
  HWND child = formstest::NewRecordingWindow(parent, WS_CHILD | WS_VISIBLE, 40, 30);
  TkcMainWnd* a = Adapt(child);
  GetWindowGeometry(a);
  EXPECT_EQ(a->ParentHandle, parent);
  EXPECT_EQ(a->WindowExtentX, 40);
  EXPECT_EQ(a->WindowExtentY, 30);
  EXPECT_EQ(a->PosInParent.X, 10);
  EXPECT_EQ(a->PosInParent.Y, 10);
  DetachAdapter(child, true, false, a);
  DestroyWindow(parent);
}

}  // namespace

namespace {

// The border mask's key-coloured corner pixels show the parent's background in the cache; a
// window narrower than 2 pixels and an adapter made in dialog set-up are left alone.
TEST_F(AdapterBase, BorderCornersShowTheParentThrough) {
  ASSERT_EQ(skintest::LoadStoredSkin(
                *M,
                "[GLOBALINFO]\nMASTERBITMAP=M.BMP\nCOLOR=12632256\n"
                "[EDIT]\nCOLOR=16777215\nBORDERSMASK=^0000^0000^0030^0010^0003^0003^0003^0003^3^0^0^0\n",
                {{"M.BMP", skintest::MakeBmp(30, 10, 0x224466, {{0, 0, 0xFF00FF}, {9, 9, 0xFF00FF}, {10, 0, 0xFF00FF}})}}),
            "");
  HWND parent = formstest::NewRecordingWindow(nullptr, WS_POPUP, 100, 100);
  HWND child = formstest::NewRecordingWindow(parent, WS_CHILD | WS_VISIBLE, 40, 20);
  TkcMainWnd* a = Adapt(child);
  GetWindowGeometry(a);
  struct Case {
    const char* Name;
    int State, X, Y;
    bool Replaced;
  };
  const Case cases[] = {
      {"state 0, top-left key pixel", 0, 0, 0, true},
      {"state 0, bottom-right key pixel", 0, 39, 19, true},
      {"state 0, no key at the top-right", 0, 39, 0, false},
      {"state 1 has its own key pixel only at its top-left", 1, 0, 0, true},
      {"state 1, none at the bottom-right", 1, 39, 19, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    a->SkinData->CacheBitmap = std::make_unique<TkBitmap32>(40, 20);
    FillArgbRect(*a->SkinData->CacheBitmap, TRect(0, 0, 40, 20), TColor(0x123456), 255);
    const uint32_t before = a->SkinData->CacheBitmap->At(c.X, c.Y);
    PaintBorderCorners(a->SkinData, c.State, a);
    EXPECT_EQ(a->SkinData->CacheBitmap->At(c.X, c.Y) != before, c.Replaced);
  }
  // Made in dialog set-up: no corner work.
  a->CreatedInDialog = true;
  FillArgbRect(*a->SkinData->CacheBitmap, TRect(0, 0, 40, 20), TColor(0x123456), 255);
  const uint32_t before = a->SkinData->CacheBitmap->At(0, 0);
  PaintBorderCorners(a->SkinData, 0, a);
  EXPECT_EQ(a->SkinData->CacheBitmap->At(0, 0), before);
  DetachAdapter(child, true, false, a);
  DestroyWindow(parent);
}

}  // namespace
