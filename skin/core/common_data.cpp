#include "skin/core/common_data.h"

#include <algorithm>

#include "skin/core/suite_message.h"
#include "skin/core/suite_utils.h"

namespace skin {

namespace {
bool In(int Kind, std::initializer_list<std::pair<int, int>> Ranges) {
  if (Kind < 0 || Kind > 255) return false;
  for (const auto& [a, b] : Ranges)
    if (Kind >= a && Kind <= b) return true;
  return false;
}
}  // namespace

bool KindWithoutHotState(int K) { return In(K, {{19, 19}, {51, 74}, {110, 110}, {141, 161}}); }
bool KindWithoutGlow(int K) {
  return In(K, {{51, 52}, {54, 54}, {56, 60}, {68, 68}, {73, 74}, {110, 110}, {141, 141}, {143, 143}, {151, 151},
                {161, 161}, {226, 226}});
}
bool EditLikeKind(int K) { return In(K, {{2, 18}, {41, 41}, {76, 84}, {96, 96}, {131, 140}, {231, 231}}); }

std::string DefaultSectionForKind(int K) {
  struct TRow {
    std::initializer_list<std::pair<int, int>> Kinds;
    const char* Section;
  };
  static const TRow rows[] = {
      {{{2, 8}, {10, 10}, {41, 41}, {76, 76}, {78, 78}, {83, 85}, {96, 96}, {131, 131}, {140, 140}, {230, 230}}, "EDIT"},
      {{{11, 18}, {81, 82}}, "COMBOBOX"},
      {{{19, 19}}, "BAR"},
      {{{20, 20}}, "BARTITLE"},
      {{{32, 33}, {152, 152}}, "CHECKBOX"},
      {{{51, 51}, {59, 59}, {68, 68}, {73, 73}}, "PANEL"},
      {{{52, 52}, {58, 58}}, "PANEL_LOW"},
      {{{53, 54}, {60, 60}}, "TOOLBAR"},
      {{{56, 56}}, "DRAGBAR"},
      {{{57, 57}}, "TABSHEET"},
      {{{74, 74}, {226, 226}}, "GROUPBOX"},
      {{{75, 75}}, "SPLITTER"},
      {{{92, 92}, {95, 95}}, "SPEEDBUTTON"},
      {{{93, 94}}, "BUTTON"},
      {{{98, 98}}, "TOOLBUTTON"},
      {{{141, 141}, {143, 143}}, "PAGECONTROL"},
      {{{151, 151}}, "STATUSBAR"},
      {{{161, 161}}, "GAUGE"},
      {{{165, 165}}, "TRACKBAR"},
  };
  for (const auto& r : rows)
    if (In(K, r.Kinds)) return r.Section;
  return "";
}

const TkGeneralData* TkCommonData::Section() const {
  TkSkinManager* M = SkinManager();
  return M && M->IsSectionIndexValid(SectionIndex) ? &M->gd()[size_t(SectionIndex)] : nullptr;
}

void TkCommonData::SetSkinSection(const std::string& Value) {
  if (Value == FSkinSection) return;
  FSkinSection = Value.empty() ? "UNKNOWN" : UpperCaseAscii(Value);
  TkSkinManager* M = SkinManager();
  if (M && !M->gd().empty()) RefreshSkinIndexes();
  else SectionIndex = -1;
  if (HostControl && !HostControl->Loading() && HostControl->HasParent() && !HostControl->BeingDestroyed() &&
      !PaintLocked) {
    const bool valid = M && !M->gd().empty() && M->IsSectionIndexValid(SectionIndex);
    HostControl->Perform(valid ? scRepaintSkin : scSkinUnloaded, 0, reinterpret_cast<intptr_t>(M));
  }
}

void TkCommonData::SetSkinManager(TkSkinManager* M) {
  const TkSkinManager* own = M == TkSkinManager::DefaultManager() ? nullptr : M;
  if (own == OwnManager) return;
  OwnManager = const_cast<TkSkinManager*>(own);
  if (HostControl && HostControl->Loading()) return;
  if (M && !M->gd().empty()) RefreshSkinIndexes();
  else SectionIndex = -1;
  if (HostControl && HostControl->HasParent() && !HostControl->BeingDestroyed()) {
    const bool valid = M && !M->gd().empty() && M->IsSectionIndexValid(SectionIndex);
    HostControl->Perform(valid ? scRepaintSkin : scSkinUnloaded, 0, reinterpret_cast<intptr_t>(M));
  }
}

bool TkCommonData::HasActiveSkin(bool CheckActive) const {
  TkSkinManager* M = SkinManager();
  if (FSkinSection.empty() || !M || !M->IsSectionIndexValid(SectionIndex)) return false;
  if (HostControl && HostControl->BeingDestroyed()) return false;
  return !CheckActive || M->SkinData().Active;
}

void TkCommonData::RefreshSkinIndexes() {
  BackgroundDirty = true;
  TkSkinManager* M = SkinManager();
  SectionIndex = M && M->Active() ? M->FindSectionIndex(FSkinSection) : -1;
  ComputeBackgroundKind();
  StateBits = 0x0002;
  if (SectionIndex >= 0) {
    BorderMaskIndex = M->gd()[size_t(SectionIndex)].FrameMaskIndex;
    TextureIndex = M->FindTextureInherited(SectionIndex, FSkinSection, "PATTERN");
    HotTextureIndex = M->FindTextureInherited(SectionIndex, FSkinSection, "HOTPATTERN");
    UpdatePlainBackgroundState(false);
  } else {
    TextureIndex = HotTextureIndex = -1;
  }
}

void TkCommonData::ApplyDefaultSection() {
  if (!FSkinSection.empty()) {
    RefreshSkinIndexes();
    return;
  }
  std::string s = DefaultSectionForKind(ControlKind);
  if (s.empty() && HostControl) s = HostControl->ClassName();
  SetSkinSection(s);
}

void TkCommonData::ComputeBackgroundKind() {
  BackgroundKind = 0;
  const TkGeneralData* g = Section();
  if (!g) return;
  if (g->ImagePercent != 0) BackgroundKind |= 4;
  if (g->GradientPercent != 0 && !g->GradientArray.empty()) {
    switch (g->GradientArray[0].Mode) {
      case 0: BackgroundKind |= 2; break;
      case 1: BackgroundKind |= 1; break;
      case 2: BackgroundKind |= 3; break;
      default: break;
    }
  }
}

int TkCommonData::ComputePlainBackground() {
  TkSkinManager* M = SkinManager();
  const TkGeneralData* g = Section();
  if (!M || !g) return 1;
  if (M->IsMaskIndexValid(BorderMaskIndex)) {
    const TkMaskData& m = M->ma()[size_t(BorderMaskIndex)];
    if ((m.PieceMode & 4) || m.ML + m.MR > 30 || m.MT + m.MB > 30) return 0;
  }
  const int T = g->Transparency;
  if (T == 100) {
    if (M->IsMaskIndexValid(g->TextureIndex) && M->ma()[size_t(g->TextureIndex)].PieceMode == 10) return 0;
    if (!HostControl || !HostControl->HasParent()) return 0;
    if (!HostControl->ParentHandleAllocated()) return 2;
    return int(HostControl->AskParent(scPlainBgState, 0));
  }
  if (T != 0) return 0;
  if (g->ImagePercent != 0 || g->GradientPercent != 0) return 0;
  for (int c : {g->ImgTL, g->ImgTR, g->ImgBL, g->ImgBR})
    if (M->IsMaskIndexValid(c)) return 0;
  return 1;
}

void TkCommonData::UpdatePlainBackgroundState(bool Children) {
  StateBits &= uint16_t(~0x1);
  if (HostControl && HostControl->ComputesPlainState()) {
    const int r = ComputePlainBackground();
    if (r == 2) return;
    StateBits = uint16_t((StateBits & ~0x2) | (r & 1));
  }
  (void)Children;  // passing the recomputation on to child controls is the control layers' walk
}

bool TkCommonData::IsHotOrFocused() const {
  if (!HostControl || HostControl->BeingDestroyed() || !HostControl->Enabled()) return false;
  if (HasFocus) return true;
  return IsMouseOver && !KindWithoutHotState(ControlKind);
}

bool TkCommonData::DependsOnParentBackground() const {
  if (UrgentRepaint || !HasActiveSkin(false) || !HostControl || !HostControl->Enabled()) return true;
  const TkGeneralData* g = Section();
  if (!g || g->Transparency <= 0) return false;
  return HostControl->HasParent() && HostControl->ParentHandleAllocated() &&
         (HostControl->AskParent(scAskBgNotPlain, 0) & 0xFF) != 0;
}

void TkCommonData::BeginSkinUpdate() {
  ++UpdateDepth;
  PaintLocked = true;
  StateBits |= 0x800;
  if (HostControl) HostControl->Perform(scUpdateBegins, 0, 0);
}

void TkCommonData::EndSkinUpdate(bool Repaint) {
  --UpdateDepth;
  PaintLocked = false;
  StateBits &= uint16_t(~0x800);
  if (UpdateDepth > 0) return;
  if (HostControl) HostControl->Perform(scUpdateEnds, 0, 0);
  if (Repaint) BackgroundDirty = true;
}

int TkCommonData::SkinBorderWidth() const {
  TkSkinManager* M = SkinManager();
  if (!M || !M->IsMaskIndexValid(BorderMaskIndex)) return 0;
  const TkMaskData& m = M->ma()[size_t(BorderMaskIndex)];
  if (m.PieceMode & 2) return 0;
  return std::max({m.MT, m.ML, m.MR, m.MB});
}

TColor BlendSectionColorOverParent(TColor C, TColor P, int T) {
  uint32_t v = uint32_t(P) & 0xFF000000u;
  for (int s = 0; s < 24; s += 8) {
    const uint32_t c = (uint32_t(C) >> s) & 0xFF, p = (uint32_t(P) >> s) & 0xFF;
    v |= ((c * uint32_t(100 - T) + p * uint32_t(T)) / 100) << s;
  }
  return TColor(v);
}

TColor TkCommonData::EffectiveBackColor(int State) const {
  const TColor fallback = HostControl ? HostControl->Color() : clBtnFace;
  const TkGeneralData* g = Section();
  if (!HasActiveSkin(false) || !g) return fallback;
  const int s = State > 0 && g->States > 1 ? 1 : 0;
  const TColor C = g->Props[size_t(s)].Color;
  const int T = g->Props[size_t(s)].Transparency;
  if (T == 0) return CustomColor ? fallback : C;
  if (!HostControl) return clBtnFace;
  TColor P = HostControl->HasParent() ? TColor(HostControl->AskParent(scAskBgColor, 0)) : clBtnFace;
  if (P == 0 || P == clSkinKey) P = ColorToRGB(HostControl->ParentColor());
  if (T == 100) return P;
  return BlendColors(C, P, (100 - T) / 100.0);
}

void TkCommonData::FillBackgroundInfo(TkcBackgroundInfo& Info, int State) {
  const TkGeneralData* g = Section();
  if (!HasActiveSkin(false) || !g || CustomColor) {
    Info.Kind = 1;
    Info.Color = HostControl ? HostControl->Color() : clBtnFace;
    return;
  }
  const bool hot = State != 0;
  const int T = hot ? g->HotTransparency : g->Transparency;
  const int G = hot ? g->HotGradientPercent : g->GradientPercent;
  const int I = hot ? g->HotImagePercent : g->ImagePercent;
  auto deliver = [&] {
    Info.Kind = 2;
    Info.Bmp = &CacheBitmap;
    Info.X = Info.Y = 0;
  };
  TkSkinManager* M = SkinManager();
  if (T == 0 && G <= 0 && I <= 0) {
    Info.Kind = 1;
    Info.Bmp = HasCache ? &CacheBitmap : nullptr;
    Info.Color = EffectiveBackColor(State);
  } else if (T == 0) {
    Info.Color = M->GlobalSectionColor();
    if (!HasCache || CacheBitmap.Empty()) Info.Kind = 3;
    else deliver();
  } else if (T == 100 && !(StateBits & 0x1) && HasCache && !BackgroundDirty) {
    deliver();
  } else if (T == 100) {
    // No usable image of the parent here: the question goes up.
    if (HostControl && HostControl->QueryParentBackground(Info)) {
      if (Info.Kind == 2) {
        Info.X += HostControl->Left();
        Info.Y += HostControl->Top();
      }
    } else {
      Info.Kind = 1;
      Info.Color = TkSkinManager::DefaultManager() ? TkSkinManager::DefaultManager()->GlobalSectionColor()
                                                   : ColorToRGB(clBtnFace);
    }
  } else if (!HasCache) {
    Info.Kind = 1;
    Info.Color = clSkinKey;
  } else if (CacheBitmap.Empty()) {
    PaintLocked = true;
    Info.Kind = 3;
  } else {
    deliver();
  }
}

bool TkCommonData::HandleSuiteCommand(uint32_t WParam, intptr_t LParam, intptr_t& Result) {
  const uint16_t sub = SuiteSubCommand(WParam), arg = uint16_t(WParam & 0xFFFF);
  TkSkinManager* M = SkinManager();
  const bool mine = reinterpret_cast<TkSkinManager*>(LParam) == M;
  switch (sub) {
    case scSkinLoaded:
      if (mine) {
        RefreshSkinIndexes();
        UpdatePlainBackgroundState(false);
        BroadcastingSkin = false;
      }
      return false;
    case scSkinUnloaded:
      if (mine) {
        BorderMaskIndex = SectionIndex = TextureIndex = HotTextureIndex = -1;
        PaintLocked = true;
      }
      return false;
    case scRepaintSkin:
      if (mine) {
        BackgroundDirty = true;
        PaintLocked = false;
        UpdatePlainBackgroundState(false);
      }
      return false;
    case scIsSkinned: Result = 1; return true;
    case scSetUpdating: PaintLocked = arg == 1; return false;
    case scSetUrgent: UrgentRepaint = arg == 1; return false;
    case scAskUpdating: Result = (BackgroundDirty || PaintLocked) ? 1 : 0; return true;
    case scAskHalfVisible: Result = PartlyHidden ? 1 : 0; return true;
    case scMarkBgChanged: BackgroundDirty = true; return false;
    case scAskBgNotPlain: {
      const TkGeneralData* g = Section();
      if (!g) return false;
      if (g->Transparency > 0 && HostControl && HostControl->HasParent()) {
        Result = HostControl->ParentHandleAllocated() && (HostControl->AskParent(scAskBgNotPlain, 0) & 0xFF) ? 1 : 0;
      } else if (g->GradientPercent + g->ImagePercent > 0 || DependsOnParentBackground()) {
        Result = 1;
      } else {
        Result = M->IsMaskIndexValid(BorderMaskIndex) && (M->ma()[size_t(BorderMaskIndex)].PieceMode & 4) ? 1 : 0;
      }
      return true;
    }
    case scAskBgColor: {
      if (!HostControl) return false;
      const TkGeneralData* g = Section();
      if (!HasActiveSkin(false) || !g) {
        Result = ColorToRGB(HostControl->Color());
        return true;
      }
      const int T = g->Transparency;
      if (T == 0) {
        Result = g->Color;
      } else {
        TColor p = HostControl->HasParent() ? TColor(HostControl->AskParent(scAskBgColor, 0))
                                             : ColorToRGB(HostControl->Color());
        if (T == 100) {
          if (HostControl->HasParent() && p == clSkinKey) p = ColorToRGB(HostControl->ParentColor());
          Result = p;
        } else {
          Result = BlendSectionColorOverParent(g->Color, p, T);
        }
      }
      return true;
    }
    case scMarkHalfVisible: PartlyHidden = true; return false;
    case scAskSectionIndex: Result = SectionIndex; return true;
    case scPlainBgState:
      if (LParam == 1) {
        UpdatePlainBackgroundState(true);
      } else if (StateBits == 2) {
        UpdatePlainBackgroundState(false);
      }
      Result = StateBits;
      return true;
    case scAskSkinData: Result = reinterpret_cast<intptr_t>(this); return true;
    case scAskBgInfo:
      if (LParam) FillBackgroundInfo(*reinterpret_cast<TkcBackgroundInfo*>(LParam), 0);
      return true;
    default: return false;
  }
}

}  // namespace skin
