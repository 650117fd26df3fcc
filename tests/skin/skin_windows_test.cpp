// The skin engine over real windows and class-library controls (headless screen): the suite
// message helpers and broadcasts, the skin-change stages, per-control skin data and its
// background answers, the manager's hooks, and the animations' overlays.
#include <algorithm>
#include <cstring>

#include "classlib/stdctrls.h"
#include "classlib/typinfo.h"
#include "platform/controls/controls.h"
#include "skin/core/animations.h"
#include "skin/core/broadcasts.h"
#include "skin/core/common_data.h"
#include "skin/core/suite_helpers.h"
#include "skin_test_util.h"
#include "tests/classlib_visual/visual_fixture.h"

using namespace skin;

namespace {

// A skinned panel: its skin data answers the suite message and takes the common messages.
class TSkinnedPanel : public TCustomPanel {
public:
  explicit TSkinnedPanel(TComponent* Owner) : TCustomPanel(Owner), Data(this) {}
  TkCommonData Data;
  std::vector<uint16_t> Heard;

protected:
  void WndProc(TMessage& M) override {
    if (M.Msg == SuiteMessage) Heard.push_back(SuiteSubCommand(uint32_t(M.WParam)));
    if (CommonControlMessage(M, &Data)) return;
    TCustomPanel::WndProc(M);
  }
};

// A window-less skinned control.
class TSkinnedGraphic : public TGraphicControl {
public:
  explicit TSkinnedGraphic(TComponent* Owner) : TGraphicControl(Owner), Data(this) {}
  TkCommonData Data;
  std::vector<uint16_t> Heard;

protected:
  void WndProc(TMessage& M) override {
    if (M.Msg == SuiteMessage) Heard.push_back(SuiteSubCommand(uint32_t(M.WParam)));
    if (CommonControlMessage(M, &Data)) return;
    TGraphicControl::WndProc(M);
  }
};

// A plain (foreign) panel that records the suite messages it is given.
class TPlainPanel : public TPanel {
public:
  using TPanel::TPanel;
  std::vector<uint16_t> Heard;
  LRESULT Answer7 = 0;

protected:
  void WndProc(TMessage& M) override {
    if (M.Msg == SuiteMessage) {
      Heard.push_back(SuiteSubCommand(uint32_t(M.WParam)));
      if (SuiteSubCommand(uint32_t(M.WParam)) == scIsSkinned) {
        M.Result = Answer7;
        return;
      }
    }
    TPanel::WndProc(M);
  }
};

// A form with a skin provider of its own (what form skinning gives each skinned form).
class TProviderForm : public TForm, public TkFormProviderLink {
public:
  TProviderForm(TComponent* Owner, TkSkinManager* M) : TForm(Owner), FManager(M) { RegisterSkinnedForm(this); }
  ~TProviderForm() override { UnregisterSkinnedForm(this); }
  TCustomForm* Form() override { return this; }
  TkSkinManager* SkinManager() override { return FManager; }
  std::vector<uint16_t> Heard;
  std::vector<WPARAM> Redraw;

protected:
  void WndProc(TMessage& M) override {
    if (M.Msg == WM_SETREDRAW) Redraw.push_back(M.WParam);
    if (M.Msg == SuiteMessage) {
      const uint16_t sub = SuiteSubCommand(uint32_t(M.WParam));
      Heard.push_back(sub);
      if (sub == scFindProvider) {
        M.Result = ProviderAnswer(this);
        return;
      }
      if (sub == scIsSkinned) {
        M.Result = 1;
        return;
      }
    }
    TForm::WndProc(M);
  }

private:
  TkSkinManager* FManager;
};

class SkinWindows : public VisualTest {
protected:
  void SetUp() override {
    VisualTest::SetUp();
    SetAnimationSleep(nullptr);
  }
  void TearDown() override {
    VisualTest::TearDown();
    SetAnimationSleep([](int) {});
    FollowDisplayLayeredWindows();
  }
  template <class T>
  T* Add(TWinControl* Parent, int X, int Y, int W, int H) {
    auto* c = new T(Parent);
    c->SetParent(Parent);
    c->SetBounds(X, Y, W, H);
    return c;
  }
  static size_t Count(const std::vector<uint16_t>& V, uint16_t Sub) { return size_t(std::count(V.begin(), V.end(), Sub)); }
};

TEST_F(SkinWindows, SuiteQueriesTellSkinnedFromForeignWindows) {
  TForm* f = NewForm();
  auto* button = Add<TButton>(f, 10, 10, 80, 24);
  auto* skinned = Add<TSkinnedPanel>(f, 10, 40, 80, 40);
  auto* odd = Add<TPlainPanel>(f, 100, 40, 80, 40);
  f->Show();
  Pump();
  EXPECT_EQ(SendSuiteCommand(button->Handle(), scIsSkinned), 0);
  EXPECT_EQ(SendSuiteCommand(skinned->Handle(), scIsSkinned), 1);
  EXPECT_TRUE(QueryWindowFlag(skinned->Handle(), scIsSkinned));
  // Only exactly 1 counts as yes.
  for (LRESULT answer : {LRESULT(2), LRESULT(-1)}) {
    odd->Answer7 = answer;
    EXPECT_FALSE(QueryWindowFlag(odd->Handle(), scIsSkinned)) << answer;
  }
  // Colours: a foreign window reports black, no window the key colour.
  EXPECT_EQ(QueryWindowColor(button->Handle()), 0);
  EXPECT_EQ(QueryWindowColor(nullptr), clSkinKey);
  EXPECT_EQ(QueryControlColor(nullptr), clSkinKey);
  button->SetColor(0x123456);
  EXPECT_EQ(QueryControlColor(button), 0x123456);
  // A window control without a handle is not asked and gets no handle.
  auto* unborn = new TSkinnedPanel(f);
  EXPECT_EQ(SendSuiteCommandToControl(unborn, scIsSkinned), 0);
  EXPECT_FALSE(unborn->HandleAllocated());
  delete unborn;
}

TEST_F(SkinWindows, ChildBroadcastsReachEachControlOnce) {
  TForm* f = NewForm();
  auto* a = Add<TSkinnedPanel>(f, 0, 0, 50, 50);
  auto* g = Add<TSkinnedGraphic>(f, 60, 0, 20, 20);
  auto* foreign = Add<TPlainPanel>(f, 0, 60, 100, 100);
  auto* inner = Add<TSkinnedPanel>(foreign, 5, 5, 20, 20);
  auto* deeper = Add<TSkinnedPanel>(a, 5, 5, 20, 20);  // a skinned parent passes it on itself
  f->Show();
  Pump();
  BroadcastToChildControls(f, SuiteMessage, SuiteWParam(scMarkBgChanged), 0);
  EXPECT_EQ(Count(a->Heard, scMarkBgChanged), 1u);
  EXPECT_EQ(Count(g->Heard, scMarkBgChanged), 1u);
  EXPECT_EQ(Count(inner->Heard, scMarkBgChanged), 1u);
  EXPECT_EQ(Count(deeper->Heard, scMarkBgChanged), 0u);
  EXPECT_EQ(Count(foreign->Heard, scMarkBgChanged), 0u);  // walked into, not told
  // A child being destroyed is passed over; the siblings after it still hear the message.
  a->Destroying();
  BroadcastToChildControls(f, SuiteMessage, SuiteWParam(scMarkBgChanged), 0);
  EXPECT_EQ(Count(a->Heard, scMarkBgChanged), 1u);
  EXPECT_EQ(Count(g->Heard, scMarkBgChanged), 2u);
  EXPECT_EQ(Count(inner->Heard, scMarkBgChanged), 2u);
  // Child windows: the direct children of a window only.
  BroadcastToChildWindows(foreign->Handle(), SuiteMessage, SuiteWParam(scMarkHalfVisible), 0);
  BroadcastToChildWindows(f->Handle(), SuiteMessage, SuiteWParam(scMarkHalfVisible), 0);
  EXPECT_EQ(Count(inner->Heard, scMarkHalfVisible), 1u);
  EXPECT_EQ(Count(deeper->Heard, scMarkHalfVisible), 0u);
  // The end of an update reaches shown window children, but not while an animation runs.
  AnimationRunning = true;
  BroadcastEndUpdate(f);
  EXPECT_EQ(Count(inner->Heard, scParentUpdateDone) + Count(foreign->Heard, scParentUpdateDone), 0u);
  AnimationRunning = false;
  BroadcastEndUpdate(f);
  EXPECT_EQ(Count(foreign->Heard, scParentUpdateDone), 1u);
}

TEST_F(SkinWindows, RegistryRemovesBySwappingInTheLast) {
  TForm f1(nullptr), f2(nullptr), f3(nullptr);
  RegisterSkinnedForm(&f1);
  RegisterSkinnedForm(&f2);
  RegisterSkinnedForm(&f3);
  UnregisterSkinnedForm(&f1);
  EXPECT_EQ(SkinnedForms(), (std::vector<TCustomForm*>{&f3, &f2}));
  UnregisterSkinnedForm(&f2);
  EXPECT_EQ(SkinnedForms(), (std::vector<TCustomForm*>{&f3}));
  RegisterSkinnedForm(&f3);  // twice: removed whole
  UnregisterSkinnedForm(&f3);
  EXPECT_TRUE(SkinnedForms().empty());
}

TEST_F(SkinWindows, AllFormsRouteReachesEveryFormOnce) {
  TkSkinManager M;
  auto* plain = new TForm(Application);  // no provider: reached through the application
  auto* child = Add<TSkinnedPanel>(plain, 0, 0, 40, 40);
  auto* skinned = new TProviderForm(Application, &M);  // answers 7: reached once, as a skinned form
  TForm* doomed[2] = {new TForm(Application), new TForm(Application)};
  auto* last = new TForm(Application);
  for (TForm* f : {static_cast<TForm*>(plain), static_cast<TForm*>(skinned), doomed[0], doomed[1], last}) f->Show();
  Pump();
  // The last form frees two others while it handles the message: the rest still hear it once.
  int heard = 0;
  TWndMethod old = last->WindowProc;
  last->WindowProc = [&](TMessage& Msg) {
    if (Msg.Msg == SuiteMessage && SuiteSubCommand(uint32_t(Msg.WParam)) == scRepaintSkin) {
      ++heard;
      delete doomed[0];
      delete doomed[1];
      doomed[0] = doomed[1] = nullptr;
    }
    old(Msg);
  };
  BroadcastToAllForms(SuiteMessage, SuiteWParam(scRepaintSkin), 0);
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(Count(child->Heard, scRepaintSkin), 1u);
  EXPECT_EQ(Count(skinned->Heard, scRepaintSkin), 1u);
  last->WindowProc = old;
  delete last;
  delete skinned;
  delete plain;
}

TEST_F(SkinWindows, SkinChangeStagesFreezeAndThawTheManagersForms) {
  TkSkinManager M;
  M.AnimEffects.SkinChanging.Active = true;
  M.AnimEffects.SkinChanging.Time = 24;
  auto* shown = new TProviderForm(nullptr, &M);
  auto* minimized = new TProviderForm(nullptr, &M);
  TkSkinManager other;
  auto* foreign = new TProviderForm(nullptr, &other);
  for (TForm* f : {static_cast<TForm*>(shown), static_cast<TForm*>(minimized), static_cast<TForm*>(foreign)}) {
    f->SetBounds(50, 50, 120, 80);
    f->Show();
  }
  minimized->SetWindowState(TWindowState::wsMinimized);
  Pump();
  FreezeFormsForSkinChange(&M);
  EXPECT_TRUE(AnimationRunning);
  EXPECT_TRUE(shown->ProviderState & fsFrozenForChange);
  EXPECT_TRUE(shown->InAnimation);
  EXPECT_EQ(shown->Redraw, std::vector<WPARAM>{0});
  EXPECT_FALSE(minimized->ProviderState & fsFrozenForChange);
  EXPECT_FALSE(foreign->ProviderState & fsFrozenForChange);
  FinishSkinChangeAnimation(&M, true);
  EXPECT_FALSE(AnimationRunning);
  EXPECT_FALSE(shown->ProviderState & fsFrozenForChange);
  EXPECT_FALSE(shown->InAnimation);
  EXPECT_EQ(shown->Redraw.at(1), 1u);
  EXPECT_TRUE(minimized->Redraw.empty());
  delete foreign;
  delete minimized;
  delete shown;
}

struct SkinDataWindows : SkinWindows {
  TkSkinManager M;
  TForm* F = nullptr;
  void SetUp() override {
    SkinWindows::SetUp();
    ASSERT_EQ(skintest::LoadStoredSkin(
                  M, "[GLOBALINFO]\nMASTERBITMAP=M.BMP\nCOLOR=12632256\n[EDIT]\nCOLOR=16777215\n"
                     "[CLEAR]\nTRANSPARENCY=100\n[HALF]\nTRANSPARENCY=50\nCOLOR=0\n"
                     "[QUARTER]\nSTATES=1\nCOLOR=0\nTRANSPARENCY=25\n[FLAT]\nCOLOR=255\n"
                     "[WHITE]\nCOLOR=16777215\n"
                     "[WIDE]\nBORDERSMASK=^0000^0000^0040^0010^0016^0001^0015^0001^1^0^0^0\n"
                     "[NARROW]\nBORDERSMASK=^0000^0000^0040^0010^0015^0001^0015^0001^1^0^0^0\n"
                     "[GRAD]\nGRADIENTPERCENT=50\nGRADIENTDATA=0;255;100;1;0\n",
                  {{"M.BMP", skintest::MakeBmp(40, 10, 0x808080)}}),
              "");
    F = NewForm();
  }
  TSkinnedPanel* Panel(TWinControl* Parent, const char* Section, int X = 10, int Y = 10, int W = 60, int H = 40) {
    auto* p = Add<TSkinnedPanel>(Parent, X, Y, W, H);
    p->Data.OwnManager = &M;
    p->Data.SetSkinSection(Section);
    return p;
  }
};

TEST_F(SkinDataWindows, SectionNamesDefaultsAndTheUpdateBracket) {
  auto* p = Panel(F, "edit");
  EXPECT_EQ(p->Data.SkinSection(), "EDIT");
  EXPECT_EQ(p->Data.SectionIndex, M.FindSectionIndex("EDIT"));
  EXPECT_EQ(Count(p->Heard, scRepaintSkin), 1u);  // a valid section repaints the control
  p->Data.SetSkinSection("EDIT");
  EXPECT_EQ(Count(p->Heard, scRepaintSkin), 1u);  // the same text: nothing
  p->Data.SetSkinSection("");
  EXPECT_EQ(p->Data.SkinSection(), "UNKNOWN");
  EXPECT_EQ(Count(p->Heard, scSkinUnloaded), 1u);
  TSkinnedPanel k3(nullptr), k999(nullptr);
  k3.Data.OwnManager = k999.Data.OwnManager = &M;
  k3.Data.ControlKind = 3;
  k999.Data.ControlKind = 999;
  k3.Data.ApplyDefaultSection();
  k999.Data.ApplyDefaultSection();
  EXPECT_EQ(k3.Data.SkinSection(), "EDIT");
  EXPECT_EQ(k999.Data.SkinSection(), "TSKINNEDPANEL");
  // Two begins, two ends: the lock goes at once, sub-command 32 only at the last end.
  p->Data.BeginSkinUpdate();
  p->Data.BeginSkinUpdate();
  p->Data.EndSkinUpdate(false);
  EXPECT_FALSE(p->Data.PaintLocked);
  EXPECT_FALSE(p->Data.StateBits & sbInUpdate);
  EXPECT_EQ(Count(p->Heard, scUpdateEnds), 0u);
  p->Data.EndSkinUpdate(false);
  EXPECT_EQ(Count(p->Heard, scUpdateBegins), 2u);
  EXPECT_EQ(Count(p->Heard, scUpdateEnds), 1u);
}

TEST_F(SkinDataWindows, LayoutsSetTheSkinDataByName) {
  RegisterSkinDataClasses();
  auto* p = Add<TSkinnedPanel>(F, 0, 0, 30, 30);
  TkCtrlSkinData d(p);
  d.OwnManager = &M;
  SetStrProp(&d, "SkinSection", "half");
  EXPECT_EQ(d.SkinSection(), "HALF");
  SetOrdProp(&d, "CustomColor", 1);
  EXPECT_TRUE(d.CustomColor);
  SetOrdProp(&d, "HUEOffset", 120);
  EXPECT_EQ(d.HUEOffset, 120);
}

TEST_F(SkinDataWindows, PlainBackgroundFollowsTheParent) {
  auto* parent = Panel(F, "WHITE", 0, 0, 300, 200);
  F->Show();
  Pump();
  struct Case {
    const char* Section;
    bool ParentPlain;
    int Expected;
  } cases[] = {{"EDIT", true, 1}, {"CLEAR", true, 1}, {"CLEAR", false, 0}, {"HALF", true, 0},
               {"WIDE", true, 0}, {"NARROW", true, 1}, {"GRAD", true, 0}};
  for (const auto& c : cases) {
    parent->Data.StateBits = c.ParentPlain ? sbPlainBackground : 0;
    auto* p = Panel(parent, c.Section);
    EXPECT_EQ(p->Data.ComputePlainBackground(), c.Expected) << c.Section;
    delete p;
  }
  // A parent without a handle leaves a fully transparent panel undecided: it answers 2.
  TSkinnedPanel orphanParent(nullptr);
  auto* p = Add<TSkinnedPanel>(&orphanParent, 0, 0, 10, 10);
  p->Data.OwnManager = &M;
  p->Data.SetSkinSection("CLEAR");
  intptr_t r = 0;
  ASSERT_TRUE(p->Data.HandleSuiteCommand(SuiteWParam(scPlainBgState), 0, r));
  EXPECT_EQ(r, 2);
  EXPECT_EQ(Panel(F, "WIDE")->Data.SkinBorderWidth(), 16);
}

TEST_F(SkinDataWindows, ColourAnswersBlendOverTheParent) {
  auto* parent = Panel(F, "WHITE", 0, 0, 300, 200);
  auto* half = Panel(parent, "HALF");
  auto* quarter = Panel(parent, "QUARTER", 80);
  F->Show();
  Pump();
  // Sub-command 21: each byte (0 x 50 + 255 x 50) div 100.
  EXPECT_EQ(SendSuiteCommand(half->Handle(), scAskBgColor), 0x7F7F7F);
  // The effective colour rounds: 255 x 25 / 100 = 63.75 -> 64.
  EXPECT_EQ(quarter->Data.EffectiveBackColor(0), 0x404040);
  // A disabled control always follows its parent; another manager's news leaves it alone.
  half->SetEnabled(false);
  EXPECT_TRUE(half->Data.DependsOnParentBackground());
  TkSkinManager other;
  SendSuiteCommand(half->Handle(), scSkinUnloaded, reinterpret_cast<LPARAM>(&other));
  EXPECT_GE(half->Data.SectionIndex, 0);
  SendSuiteCommand(half->Handle(), scSkinUnloaded, reinterpret_cast<LPARAM>(&M));
  EXPECT_EQ(half->Data.SectionIndex, -1);
  EXPECT_TRUE(half->Data.PaintLocked);
}

TEST_F(SkinDataWindows, BackgroundAnswersByKind) {
  auto* parent = Panel(F, "GRAD", 0, 0, 300, 200);
  auto* flat = Panel(parent, "FLAT");
  auto* clear = Panel(parent, "CLEAR", 30, 20);
  F->Show();
  Pump();
  TkcBackgroundInfo info;
  ASSERT_TRUE(QueryParentBackground(info, flat, false));
  EXPECT_EQ(info.Kind, 1);
  EXPECT_EQ(info.Color, 255);
  // A gradient section: not ready until its cache is painted, then its bitmap at (0, 0).
  ASSERT_TRUE(QueryParentBackground(info, parent, false));
  EXPECT_EQ(info.Kind, 3);
  parent->Data.PrepareCacheBitmap();
  ASSERT_TRUE(QueryParentBackground(info, parent, false));
  EXPECT_EQ(info.Kind, 2);
  EXPECT_EQ(info.Bmp, parent->Data.CacheBitmap.get());
  EXPECT_EQ(std::make_pair(info.X, info.Y), std::make_pair(0, 0));
  // A fully transparent control whose cache is dirty hands on the parent's bitmap at its place.
  clear->Data.PrepareCacheBitmap();
  clear->Data.BackgroundDirty = true;
  ASSERT_TRUE(QueryParentBackground(info, clear, false));
  EXPECT_EQ(info.Kind, 2);
  EXPECT_EQ(info.Bmp, parent->Data.CacheBitmap.get());
  EXPECT_EQ(std::make_pair(info.X, info.Y), std::make_pair(30, 20));
  TkcCacheInfo ci;
  clear->Data.GetParentCacheInfo(ci);
  EXPECT_TRUE(ci.Ready);
  // A foreign control that does not answer reports its colour.
  auto* plain = Add<TPlainPanel>(F, 0, 0, 10, 10);
  plain->SetColor(0x00AA00);
  EXPECT_FALSE(QueryParentBackground(info, plain, false));
  EXPECT_EQ(info.Kind, 1);
  EXPECT_EQ(info.Color, 0x00AA00);
}

// A memory DC over a W x H bitmap filled with white, read back as RGB words.
struct TMemDc {
  HDC Dc = CreateCompatibleDC(nullptr);
  HBITMAP Bmp;
  HGDIOBJ Old;
  uint32_t* Bits = nullptr;
  int W;
  TMemDc(int Width, int Height) : W(Width) {
    BITMAPINFO bi = TopDownInfo32(Width, Height);
    void* b = nullptr;
    Bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &b, nullptr, 0);
    Bits = static_cast<uint32_t*>(b);
    Old = reinterpret_cast<HGDIOBJ>(SelectObject(Dc, Bmp));
    std::fill(Bits, Bits + size_t(Width) * size_t(Height), 0xFFFFFFu);
  }
  ~TMemDc() {
    SelectObject(Dc, Old);
    DeleteDC(Dc);
    DeleteObject(Bmp);
  }
  uint32_t At(int X, int Y) {
    GdiFlush();
    return Bits[size_t(Y) * size_t(W) + size_t(X)] & 0xFFFFFFu;
  }
};

TEST_F(SkinDataWindows, CacheCopiesLeaveOutChildrenThatPaintThemselves) {
  ASSERT_EQ(skintest::LoadStoredSkin(
                M, "[GLOBALINFO]\nMASTERBITMAP=M.BMP\n[FLAT]\nCOLOR=255\n"
                   "[GROUPBOX]\nBORDERSMASK=^0000^0000^0012^0012^0003^0003^0003^0003^1^0^0^0\n",
                {{"M.BMP", skintest::MakeBmp(12, 12, 0x808080)}}),
            "");
  auto* host = Panel(F, "FLAT", 0, 0, 100, 60);
  auto* graphic = Add<TSkinnedGraphic>(host, 10, 10, 20, 20);
  auto* window = Add<TSkinnedPanel>(host, 50, 10, 20, 20);
  window->SetControlStyle(TControlStyle{});  // not opaque: the cache shows through where it lies
  F->Show();
  Pump();
  host->Data.PrepareCacheBitmap();
  std::fill(host->Data.CacheBitmap->Pixels().begin(), host->Data.CacheBitmap->Pixels().end(), 0xFF00FF00u);
  TMemDc dc(100, 60);
  CopyCacheExceptChildren(host, &host->Data, TRect(0, 0, 100, 60), TRect(0, 0, 100, 60), dc.Dc, false, 0, 0);
  EXPECT_EQ(dc.At(15, 15), 0xFFFFFFu);  // the window-less child paints itself
  EXPECT_EQ(dc.At(55, 15), 0x00FF00u);
  EXPECT_EQ(dc.At(90, 50), 0x00FF00u);
  (void)graphic;
  // Child windows: a group box keeps its inside, only its band and frame strips are cut out.
  RegisterControlClasses();
  HWND box = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 10, 10, 40, 40, host->Handle(),
                             nullptr, nullptr, nullptr);
  ASSERT_NE(box, nullptr);
  TMemDc dc2(100, 60);
  const TRect ca = GetClientAreaInWindow(host->Handle());
  CopyCacheExceptChildWindows(host->Handle(), &host->Data, TRect(0, 0, 100, 60), TRect(0, 0, 100, 60), dc2.Dc, false,
                              -ca.Left, -ca.Top);
  EXPECT_EQ(dc2.At(30, 30), 0x00FF00u);  // inside the group box
  EXPECT_EQ(dc2.At(11, 30), 0xFFFFFFu);  // its left strip
  EXPECT_EQ(dc2.At(30, 48), 0xFFFFFFu);  // its bottom strip
  EXPECT_EQ(dc2.At(55, 15), 0xFFFFFFu);  // another child window, cut out whole
  DestroyWindow(box);
}

TEST_F(SkinDataWindows, GraphicChildrenPaintOverTheirBackgroundOnce) {
  auto* host = Panel(F, "FLAT", 0, 0, 100, 60);
  auto* label = Add<TLabel>(host, 10, 10, 30, 14);
  label->SetCaption("");
  label->SetColor(0x00FF00);
  label->SetTransparent(false);
  int nested = 0;
  bool inside = false;
  TWndMethod old = label->WindowProc;
  label->WindowProc = [&](TMessage& M) {
    // Painting the children again from inside a child's paint does nothing.
    if (M.Msg == WM_PAINT && inside) {
      TMemDc inner(100, 60);
      PaintGraphicChildren(inner.Dc, host, false, TPoint(0, 0));
      nested += inner.At(15, 15) == 0x00FF00u;
    }
    old(M);
  };
  F->Show();
  Pump();
  TMemDc dc(100, 60);
  inside = true;
  PaintGraphicChildren(dc.Dc, host, true, TPoint(0, 0));
  inside = false;
  EXPECT_EQ(dc.At(15, 15), 0x00FF00u);  // the label's own colour
  EXPECT_EQ(dc.At(60, 40), 0xFFFFFFu);  // nothing else is painted
  EXPECT_EQ(nested, 0);
  label->WindowProc = old;
}

TEST_F(SkinDataWindows, CommonMessagesMarkTheCacheAndTrackTheMouse) {
  auto* parent = Panel(F, "GRAD", 0, 0, 300, 200);
  auto* child = Panel(parent, "CLEAR");
  F->Show();
  Pump();
  parent->Heard.clear();
  child->Data.BackgroundDirty = false;
  // A gradient parent that is resized tells its children to follow.
  parent->SetBounds(0, 0, 280, 190);
  EXPECT_TRUE(child->Data.BackgroundDirty);
  EXPECT_GE(Count(child->Heard, scParentShifted), 1u);
  // Hiding drops the cache; the mouse makes the default manager's hot window.
  child->Data.PrepareCacheBitmap();
  ASSERT_FALSE(child->Data.CacheBitmap->Empty());
  child->Perform(CM_VISIBLECHANGED, 0, 0);
  EXPECT_TRUE(child->Data.CacheBitmap->Empty());
  ASSERT_EQ(TkSkinManager::DefaultManager(), &M);
  child->Perform(CM_MOUSEENTER, 0, 0);
  EXPECT_TRUE(child->Data.IsMouseOver);
  EXPECT_EQ(M.HotWindow(), child->Handle());
  auto* other = Panel(parent, "FLAT", 100, 10);
  other->Perform(CM_MOUSEENTER, 0, 0);
  EXPECT_EQ(M.HotWindow(), other->Handle());
  EXPECT_GE(Count(child->Heard, scMouseOut), 1u);
  EXPECT_GE(Count(other->Heard, scMouseIn), 1u);
  // WM_UPDATEUISTATE is swallowed under a skin.
  TMessage ui{WM_UPDATEUISTATE, 0, 0, 0};
  EXPECT_TRUE(CommonControlMessage(ui, &child->Data));
}

TEST_F(SkinDataWindows, ManagerBroadcastsReachTheControls) {
  auto* p = Panel(F, "FLAT");
  auto* g = Add<TSkinnedGraphic>(p, 1, 1, 5, 5);
  g->Data.OwnManager = &M;
  g->Data.SetSkinSection("EDIT");
  auto* owner = new TForm(Application);
  auto* q = Panel(owner, "FLAT");
  owner->Show();
  Pump();
  M.SetHueOffset(20);  // reload and refresh: 16 then 3 to every form
  EXPECT_EQ(Count(q->Heard, scFadeDone), 1u);
  EXPECT_GE(Count(q->Heard, scRepaintSkin), 1u);
  const size_t before = Count(q->Heard, scRepaintSkin);
  M.SetHueOffset(20);  // the same value: no reload
  EXPECT_EQ(Count(q->Heard, scRepaintSkin), before);
  M.SetActive(false);
  EXPECT_EQ(q->Data.SectionIndex, -1);
  EXPECT_EQ(M.SkinInfo(), "N/A");
  M.SetActive(true);
  EXPECT_GE(q->Data.SectionIndex, 0);
  // A manager that goes away takes itself out of the skin data that named it.
  auto* own = new TkSkinManager;
  ASSERT_EQ(skintest::LoadStoredSkin(*own, "[FLAT]\nCOLOR=1\n"), "");
  q->Data.OwnManager = own;
  q->Data.RefreshSkinIndexes();
  delete own;
  EXPECT_EQ(q->Data.OwnManager, nullptr);
  EXPECT_EQ(q->Data.SkinManager(), &M);
  delete owner;
  (void)g;
}

LRESULT NoHook(int Code, WPARAM W, LPARAM L) { return CallNextHookEx(nullptr, Code, W, L); }

TEST_F(SkinWindows, ManagerHooksAndSettings) {
  TkSkinManager M;
  EXPECT_TRUE(M.IsDefault());
  EXPECT_TRUE(M.MainWindowHooked());
  TkSkinManager second;
  EXPECT_FALSE(second.IsDefault());
  EXPECT_FALSE(second.MainWindowHooked());
  // The application window's theme changes never reach the class library.
  TMessage theme{WM_THEMECHANGED, 0, 0, 0};
  EXPECT_TRUE(M.ManagerMainWindowHook(theme));
  // Popup-menu borders only with skinned popups.
  int applied = 0;
  SkinServices().ApplyPopupBorder = [&](HWND, void*) { ++applied; };
  M.SetSkinnedPopups(false);
  TMessage menu{0xBCB4, 0, 0, 0};
  EXPECT_FALSE(M.ManagerMainWindowHook(menu));
  M.SetSkinnedPopups(true);
  EXPECT_TRUE(M.ManagerMainWindowHook(menu));
  EXPECT_EQ(applied, 0);  // no "#32768" window given
  SkinServices().ApplyPopupBorder = nullptr;
  // Extended borders need layered windows; without them no shadows.
  Display->Compositor = false;
  M.SetExtendedBorders(true);
  EXPECT_FALSE(M.ExtendedBorders());
  Display->Compositor = true;
  EXPECT_TRUE(M.ExtendedBorders());
  ASSERT_EQ(skintest::LoadStoredSkin(M, "[FORM]\nCOLOR=1\n"), "");
  M.PrepareShadowTemplates();
  EXPECT_EQ(M.ShadowSize, TRect(9, 9, 9, 9));
  EXPECT_EQ(M.ActiveShadow.Width(), 33);
  // The dialog hook goes in with an applied skin of the default manager only.
  SkinServices().DialogHookProc = NoHook;
  M.UpdateSkin(false);
  EXPECT_TRUE(M.DialogHookSet());
  second.InstallDialogHook();
  EXPECT_FALSE(second.DialogHookSet());
  M.SetActive(false);
  EXPECT_FALSE(M.DialogHookSet());
  SkinServices().DialogHookProc = nullptr;
  // The program's activation repaints every screen form's animation frame.
  auto* f = new TProviderForm(nullptr, &M);
  f->Show();
  Pump();
  const size_t frames = Count(f->Heard, scPaintAnimFrame);  // showing it may have activated the program
  TMessage act{CM_ACTIVATE, 0, 0, 0};
  EXPECT_FALSE(M.ManagerMainWindowHook(act));
  EXPECT_EQ(Count(f->Heard, scPaintAnimFrame), frames + 1);
  // A window-less hot control keeps the hot state while its skin data says the mouse is above.
  auto* g = Add<TSkinnedGraphic>(f, 0, 0, 10, 10);
  g->Data.IsMouseOver = true;
  M.SetHotGraphicControl(g);
  M.SetHotWindow(f->Handle());
  EXPECT_EQ(M.HotGraphicControl(), g);
  EXPECT_EQ(M.HotWindow(), nullptr);
  g->Data.IsMouseOver = false;
  M.SetHotWindow(f->Handle());
  EXPECT_EQ(M.HotGraphicControl(), nullptr);
  EXPECT_EQ(M.HotWindow(), f->Handle());
  EXPECT_EQ(Count(g->Heard, scMouseOut), 1u);
  EXPECT_EQ(Count(f->Heard, scMouseIn), 1u);
  delete f;
  EXPECT_TRUE(VersionSwitchGiven({"prog", "/KcVer"}));
  EXPECT_FALSE(VersionSwitchGiven({"prog", "/kcver2"}));
}

TEST_F(SkinWindows, PreviewArrivesAsCopyData) {
  skintest::TTempDir d;
  skintest::WriteFile(d.Path() + "/Live/Options.dat", "[FROM]\nCOLOR=1\n");
  TkSkinManager M;
  std::vector<uint8_t> rec(PreviewRecordSize, 0);
  rec[1] = 0xA4;
  std::memcpy(rec.data() + 4, "Live", 4);
  std::memcpy(rec.data() + 132, d.Path().c_str(), d.Path().size());
  std::memcpy(rec.data() + 645, "[FROM]\nCOLOR=5\n", 15);
  COPYDATASTRUCT cd;
  cd.lpData = rec.data();
  cd.cbData = DWORD(rec.size() - 1);  // one byte short: refused unread
  TMessage m{WM_COPYDATA, 7, reinterpret_cast<LPARAM>(&cd), 0};
  ApplyEditorPreview(M, m);
  EXPECT_EQ(m.Result, 0);
  EXPECT_FALSE(M.PreviewMode);
  cd.cbData = DWORD(rec.size());
  ApplyEditorPreview(M, m);
  EXPECT_EQ(m.Result, 1);
  EXPECT_EQ(M.gd().at(size_t(M.FindSectionIndex("FROM"))).Color, 5);
}

TEST_F(SkinWindows, ChangeAnimationsPaintTheNewLookAndAlwaysEnd) {
  auto* f = NewForm(160, 100);
  auto* p = Add<TPanel>(f, 10, 10, 50, 30);
  p->SetColor(0x0000FF);
  f->Show();
  Pump();
  // The snapshot holds the child where it lies.
  TkBitmap32 snap(f->Width(), f->Height());
  PaintControlTree(snap, f, 0, 0, nullptr);
  const TRect ca = GetClientAreaInWindow(f->Handle());
  EXPECT_EQ(snap.At(ca.Left + 20, ca.Top + 20) & 0xFFFFFF, 0xFF0000u);  // BGRA red
  // Without layered windows a control cross-fades under its cover; the flag never stays set.
  Display->Compositor = false;
  PlayControlChangeAnimation(p, 48, 255, TkcAnimType::atFading);
  EXPECT_FALSE(AnimationRunning);
  EXPECT_FALSE(ControlCoverShown());
  // With them a form rises in an overlay of its own, which goes away afterwards.
  Display->Compositor = true;
  PlayControlChangeAnimation(f, 48, 255, TkcAnimType::atAero);
  EXPECT_FALSE(AnimationRunning);
  // A control without a window: nothing, and still no flag left behind.
  PlayControlChangeAnimation(nullptr, 48, 255, TkcAnimType::atFading);
  EXPECT_FALSE(AnimationRunning);
}

// A provider that keeps a cache of its form's size and counts the animation ends it hears.
class TCachedProviderForm : public TProviderForm {
public:
  using TProviderForm::TProviderForm;
  TkBitmap32 Cache;
  bool HasCache = true;
  int Shown = 0, Hidden = 0;
  TkBitmap32* CacheBitmap() override { return HasCache ? &Cache : nullptr; }
  void PrepareCache() override {
    if (HasCache) Cache.SetSize(Width(), Height(), 0xFF808080u);
  }
  void AfterAnimation(bool Showing) override { ++(Showing ? Shown : Hidden); }
};

TEST_F(SkinWindows, FormShowAndHideAnimationsEndOnce) {
  TkSkinManager M;
  M.AnimEffects.FormHide.Time = 48;
  Display->Compositor = true;
  auto* f = new TCachedProviderForm(nullptr, &M);
  f->SetBounds(40, 40, 120, 90);
  f->Show();
  Pump();
  // Without a cache nothing is played and the running flag does not stay set.
  f->HasCache = false;
  PlayFormShowAnimation(f, 100, 255, TkcAnimType::atAero);
  EXPECT_FALSE(AnimationRunning);
  EXPECT_EQ(f->Shown, 0);
  f->HasCache = true;
  f->InAnimation = true;
  PlayFormShowAnimation(f, 100, 255, TkcAnimType::atAero);
  EXPECT_FALSE(AnimationRunning);
  EXPECT_FALSE(f->InAnimation);
  EXPECT_EQ(f->Shown, 1);
  // The hide runs on the shared timer; its end is told once, also when a new hide cuts it short.
  PlayFormHideAnimation(f);
  EXPECT_FALSE(AnimationRunning);
  EXPECT_TRUE(SharedHideTimer().Running());
  PlayFormHideAnimation(f);
  EXPECT_EQ(f->Hidden, 1);
  SharedHideTimer().Stop();
  EXPECT_EQ(f->Hidden, 2);
  EXPECT_FALSE(SharedHideTimer().Running());
  delete f;
}

TEST_F(SkinWindows, LayeredOverlayShowsItsFramesWithAlpha) {
  Display->Compositor = true;
  TkLayeredOverlay o;
  o.Place(TRect(20, 30, 28, 34), nullptr);
  TkBitmap32 frame(8, 4, 0xFF00FF00u);  // opaque green
  o.Update(frame, 128);
  EXPECT_EQ(o.LastAlpha(), 128);
  EXPECT_TRUE(IsWindowVisible(o.Handle()));
  EXPECT_EQ(o.Form()->Tag, -98);
  // What the screen shows: premultiplied green, seen through the constant alpha.
  uint32_t px = 0;
  ASSERT_TRUE(Display->ShownPixel(o.Handle(), 0, 0, &px));
  EXPECT_NEAR(int(px >> 24), 128, 1);
  EXPECT_NEAR(int((px >> 8) & 0xFF), 128, 1);
  EXPECT_EQ(px & 0xFF00FF, 0u);
}

TEST_F(SkinWindows, UtilitiesOverControlsAndProperties) {
  // Set properties by element name: exact names, nothing written when nothing changes.
  RegisterVisualClasses();
  TFont font;
  EXPECT_FALSE(SetPropHasElement(&font, "Style", "fsBold"));
  ToggleSetPropElement(&font, "Style", "fsBold", true);
  ToggleSetPropElement(&font, "Style", "fsItalic", true);
  EXPECT_TRUE(SetPropHasElement(&font, "Style", "fsBold"));
  EXPECT_FALSE(SetPropHasElement(&font, "Style", "fsBol"));
  ToggleSetPropElement(&font, "Style", "fsBold", false);
  EXPECT_FALSE(SetPropHasElement(&font, "Style", "fsBold"));
  EXPECT_TRUE(SetPropHasElement(&font, "Style", "fsItalic"));
  EXPECT_EQ(SafeGetOrdProp(&font, "NoSuchThing"), -1);
  EXPECT_EQ(SafeGetObjectProp(&font, "NoSuchThing"), nullptr);
  // Aligned children: heights of the visible top-aligned ones.
  TForm* f = NewForm();
  for (int h : {20, 30}) Add<TPanel>(f, 0, 0, 50, h)->SetAlign(TAlign::alTop);
  Add<TPanel>(f, 0, 0, 50, 40)->SetAlign(TAlign::alLeft);
  EXPECT_EQ(SumAlignedControlSize(f, TAlign::alTop, false), 50);
  EXPECT_EQ(SumAlignedControlSize(f, TAlign::alClient, false), 0);
  EXPECT_EQ(LocateOwnerForm(f->Controls(0)), f);
  EXPECT_EQ(TextFlagsForAlignment(nullptr, TAlignment::taCenter), UINT(DT_CENTER | DT_VCENTER | DT_EXPANDTABS));
  // A wait started just before the tick counter wraps still lasts its whole time.
  uint32_t now = 0xFFFFFFF0u;
  int asked = 0;
  WaitProcessingMessages(40, [&] {
    ++asked;
    return now += 8;
  });
  EXPECT_EQ(asked, 6);  // start, then 8, 16, 24, 32, 40 ms
}

}  // namespace
