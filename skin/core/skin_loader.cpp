// Reading a skin description and its images into fresh tables.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <unordered_map>

#include "skin/core/colors.h"
#include "skin/core/skin_images.h"
#include "skin/core/skin_manager.h"
#include "skin/core/skin_png.h"
#include "skin/core/suite_utils.h"

namespace skin {

namespace {

TkJpegDecoder& JpegDecoder() {
  static TkJpegDecoder d;
  return d;
}


// One load in progress: the description, where its images come from, the tables being built.
struct TLoad {
  TkSkinManager& M;
  TkSkinTables& T;
  TkSkinIni Ini;
  const TkcSkinConvertor* Packed;
  std::string Folder;

  // Image bytes by name: a packed entry (name compared with the upper-cased entry names) or a file.
  bool ReadImage(const std::string& Name, std::string& Data) const {
    if (Packed) {
      const TkcImageItem* it = Packed->FindImage(Name);
      if (!it) return false;
      Data = it->Data;
      return true;
    }
    return ReadFile(Name, Data);
  }
  bool ReadFile(const std::string& Name, std::string& Data) const {
    const std::string path = !Name.empty() && Name[0] == '/' ? Name : Folder + Name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    Data.assign(std::istreambuf_iterator<char>(f), {});
    return true;
  }
  // A bitmap by file name: ".BMP" as a Windows bitmap, anything else as PNG.
  std::shared_ptr<TkBitmap32> LoadBitmap(const std::string& Name, bool FromFile) const {
    std::string data;
    if (!(FromFile ? ReadFile(Name, data) : ReadImage(Name, data))) return nullptr;
    auto b = std::make_shared<TkBitmap32>();
    const std::string up = AsciiUpperCase(Name);
    if (up.size() >= 4 && up.compare(up.size() - 4, 4, ".BMP") == 0) {
      if (!DecodeBmp(data, *b)) return nullptr;
      return b;
    }
    TPNGGraphic png;
    png.LoadFromString(data);
    *b = std::move(png.Bitmap);
    if (!png.HasAlpha) {
      ApplySkinAlphaRule(*b);
    } else if (T.SkinData.Version >= 7.45) {
      PremultiplyBitmap(*b);
    } else {
      ClearTransparentWhite(*b);
    }
    return b;
  }
};

// Strict number at 1-based character positions (conversion error when not a number).
int Fixed(const std::string& V, size_t Pos, size_t Len) {
  return StrToInt(Pos - 1 < V.size() ? std::string_view(V).substr(Pos - 1, Len) : std::string_view());
}

void SetThirds(TkMaskData& m) {
  if (m.FrameCount == 0 || m.MaskRows == -1) throw Exception("Division by zero");
  if (m.SliceWidth != 0) {
    m.ML = m.MT = m.MR = m.MB = m.SliceWidth;
  } else {
    m.ML = m.MR = int16_t(m.SourceRect.Width() / (m.FrameCount * 3));
    m.MT = m.MB = int16_t(m.SourceRect.Height() / ((m.MaskRows + 1) * 3));
  }
}

void ComputeCornerKind(const TkSkinTables& T, TkMaskData& m) {
  if (m.SectionName == "BUTTON_HUGE" && m.KeyName == "BORDERSMASK") {
    m.CornerKind = 2;
    return;
  }
  m.CornerKind = 0;
  if (m.SourceRect.Height() <= 0) return;
  if (m.FrameCount == 0 || m.MaskRows == -1) throw Exception("Division by zero");
  const TkBitmap32& src = m.OwnBitmap ? *m.OwnBitmap : T.MasterBitmap;
  const TRect R = m.SourceRect;
  const int w = MaskImageWidth(m), h = MaskImageHeight(m);
  auto scan = [&](int x0, int y0, int cw, int ch) {
    // Each area ends before the last column and row of the source bitmap.
    const int x1 = std::min(x0 + cw, src.Width() - 1), y1 = std::min(y0 + ch, src.Height() - 1);
    for (int y = std::max(0, y0); y < y1; ++y)
      for (int x = std::max(0, x0); x < x1; ++x)
        if (src.At(x, y) == KeyPixel) return true;
    return false;
  };
  if (scan(R.Left, R.Top, m.ML, m.MT) || scan(R.Left + w - m.MR, R.Top, m.MR, m.MT) ||
      scan(R.Left, R.Top + h - m.MB, m.ML, m.MB) || scan(R.Left + w - m.MR, R.Top + h - m.MB, m.MR, m.MB))
    m.CornerKind = 1;
}

// A mask whose image is a bitmap file of its own: three frames in one row, margins a ninth of the
// width and a sixth of the height. A file that cannot be read adds nothing.
template <class TBitmapPtr>
void AddFileMask(TLoad& L, const std::string& Section, const std::string& Key, const TBitmapPtr& Bmp) {
  if (!Bmp || Bmp->Width() <= 0) return;
  TkMaskData m;
  m.OwnerManager = &L.M;
  m.SectionName = AsciiUpperCase(Section);
  m.KeyName = AsciiUpperCase(Key);
  m.OwnBitmap = Bmp;
  m.SourceRect = TRect(0, 0, Bmp->Width(), Bmp->Height());
  m.FrameCount = 3;
  m.MaskRows = 1;
  m.ML = m.MR = int16_t(Bmp->Width() / 9);
  m.MT = m.MB = int16_t(Bmp->Height() / 6);
  L.T.ma.push_back(m);
  ComputeCornerKind(L.T, L.T.ma.back());
}

// One image value of the description; false when the value is not an image value.
bool ParseImageValue(TLoad& L, const std::string& Section, const std::string& Key, const std::string& V) {
  if (V.empty()) return false;
  TkMaskData m;
  m.OwnerManager = &L.M;
  m.SectionName = Section;
  m.KeyName = Key;
  const char k = V[0];
  if (k == '^') {
    m.SourceRect = TRect(Fixed(V, 2, 4), Fixed(V, 7, 4), Fixed(V, 12, 4), Fixed(V, 17, 4));
    m.ML = int16_t(Fixed(V, 22, 4));
    m.MT = int16_t(Fixed(V, 27, 4));
    m.MR = int16_t(Fixed(V, 32, 4));
    m.MB = int16_t(Fixed(V, 37, 4));
    m.FrameCount = int16_t(Fixed(V, 42, 1));
    m.MaskRows = int16_t(Fixed(V, 44, 1));
    m.PieceMode = int16_t(Fixed(V, 46, 1));
    m.SliceWidth = int16_t(Fixed(V, 48, 1));
    m.ImageKind = 0;
    if (m.MaskRows > 0 && L.T.SkinData.Version < 7.4) {
      if (m.FrameCount == 0) throw Exception("Division by zero");
      const bool one = MaskImageWidth(m) - m.ML - m.MR == 1 && MaskImageHeight(m) - m.MT - m.MB == 1;
      m.PieceMode = int16_t((m.PieceMode & ~1) | (one ? 1 : 0));
    }
    if (m.ML + m.MT + m.MR + m.MB == 0) SetThirds(m);
    L.T.ma.push_back(m);
    ComputeCornerKind(L.T, L.T.ma.back());
    return true;
  }
  if (k == '@') {
    m.SourceRect = TRect(Fixed(V, 2, 4), Fixed(V, 7, 4), Fixed(V, 12, 4), Fixed(V, 17, 4));
    m.FrameCount = int16_t(Fixed(V, 22, 1));
    m.MaskRows = int16_t(Fixed(V, 24, 1));
    m.ImageKind = 2;
    L.T.ma.push_back(m);
    return true;
  }
  if (k == '~') {
    m.SourceRect = TRect(Fixed(V, 2, 4), Fixed(V, 7, 4), Fixed(V, 12, 4), Fixed(V, 17, 4));
    m.PieceMode = int16_t(Fixed(V, 22, 2));
    m.MaskRows = int16_t(V.size() > 24 ? Fixed(V, 25, 1) : 0);
    m.FrameCount = 1;
    m.ImageKind = 1;
    L.T.ma.push_back(m);
    return true;
  }
  if (k == '!') {
    const int n = WordCount(V, "!");
    const std::string file = ExtractWord(1, V, "!");
    if (file.find(".BMP") == std::string::npos && file.find(".PNG") == std::string::npos) return true;
    auto num = [&](int i) { return StrToIntDef(ExtractWord(i, V, "!"), 0); };
    auto bmp = L.LoadBitmap(file, false);
    if (!bmp || bmp->Width() <= 0) return true;
    m.OwnBitmap = bmp;
    m.SourceRect = TRect(0, 0, bmp->Width(), bmp->Height());
    m.FrameCount = int16_t(num(2));
    m.MaskRows = int16_t(num(3));
    m.ImageKind = uint8_t(std::clamp(num(4), 0, 4));
    m.PieceMode = 1;
    if (n > 4) {
      m.ML = int16_t(num(5));
      m.MT = int16_t(num(6));
      m.MR = int16_t(num(7));
      m.MB = int16_t(num(8));
    } else {
      SetThirds(m);
    }
    if (n > 8) m.PieceMode = int16_t(num(9));
    L.T.ma.push_back(m);
    if (m.ImageKind == 0) ComputeCornerKind(L.T, L.T.ma.back());
    return true;
  }
  if (V.find('#') != std::string::npos && V != "#") {
    m.SectionName = AsciiUpperCase(Section);
    m.KeyName = AsciiUpperCase(Key);
    const std::string rect = ExtractWord(2, V, " ()"), frames = ExtractWord(3, V, " ()");
    auto part = [](const std::string& S, int i) { return ExtractWord(i, S, ","); };
    // Coordinates take the range of the fixed form's four characters, so the painters' sums stay small.
    auto coordinate = [&](int i) { return std::clamp(StrToIntDef(part(rect, i), 0), -999, 9999); };
    m.SourceRect = TRect(coordinate(1), coordinate(2), coordinate(3), coordinate(4));
    const int f = StrToIntDef(part(frames, 1), 0), r = StrToIntDef(part(frames, 2), -1);
    m.FrameCount = int16_t(f < 1 ? 1 : f);
    m.MaskRows = int16_t(r < 0 ? 0 : r);
    const std::string w = part(frames, 3), d = part(frames, 4);
    m.SliceWidth = int16_t(w.empty() ? 0 : std::max(0, StrToInt(w)));
    m.PieceMode = int16_t(d.empty() ? 1 : StrToInt(d));
    m.ImageKind = 0;
    SetThirds(m);
    L.T.ma.push_back(m);
    ComputeCornerKind(L.T, L.T.ma.back());
    return true;
  }
  const std::string up = AsciiUpperCase(V);
  if (up.find(".BMP") != std::string::npos) {
    AddFileMask(L, Section, Key, L.LoadBitmap(up, false));
    return true;
  }
  return false;
}

void LoadSkinImages(TLoad& L) {
  const std::string master = L.Ini.ReadString(GlobalInfo, "MASTERBITMAP", "");
  std::string data;
  if (!master.empty() && L.ReadImage(master, data)) DecodeBmp(data, L.T.MasterBitmap);
  for (const auto& s : L.Ini.ReadSections())
    for (const auto& k : L.Ini.ReadSection(s)) {
      if (s == GlobalInfo && k == "MASTERBITMAP") continue;
      ParseImageValue(L, s, k, L.Ini.ReadString(s, k, ""));
    }
  // Extra sections of the manager: only "#" regions of the master bitmap and ".BMP" files.
  if (!L.M.CommonSections().empty()) {
    const TkIniSections cs = SplitIniSections(L.M.CommonSections());
    for (const auto& sec : cs) {
      if (AsciiUpperCase(sec.Name) == GlobalInfo) continue;
      for (const auto& line : sec.Lines) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), v = line.substr(eq + 1);
        if (v.find('#') != std::string::npos && v != "#" && !L.T.MasterBitmap.Empty()) {
          ParseImageValue(L, sec.Name, key, v);
        } else if (AsciiUpperCase(v).find(".BMP") != std::string::npos && v[0] != '^' && v[0] != '!') {
          AddFileMask(L, sec.Name, key, L.LoadBitmap(AsciiUpperCase(v), true));
        }
      }
    }
  }
}

void LoadSkinTextures(TLoad& L) {
  for (const auto& s : L.Ini.ReadSections())
    for (const auto& k : L.Ini.ReadSection(s)) {
      const std::string v = AsciiUpperCase(L.Ini.ReadString(s, k, "-"));
      if (v.find(".JPG") == std::string::npos && v.find(".JPEG") == std::string::npos) continue;
      std::string data;
      auto img = std::make_shared<TkBitmap32>();
      if (!L.ReadImage(v, data) || !JpegDecoder() || !JpegDecoder()(data, *img) || img->Width() <= 0) continue;
      if (int64_t(img->Width()) * img->Height() < 900000) {
        ApplySkinAlphaRule(*img);
        TkMaskData m;
        m.OwnerManager = &L.M;
        m.OwnBitmap = img;
        m.ImageKind = 1;
        m.FrameCount = 1;
        m.SectionName = AsciiUpperCase(s);
        m.KeyName = AsciiUpperCase(k);
        L.T.ma.push_back(m);
      } else {
        L.T.pa.push_back({img, AsciiUpperCase(s), AsciiUpperCase(k)});
      }
    }
}

// The description's own sections, following PARENTCLASS; a circle of parents ends as not found.
// Each key is followed up a chain once: what a section inherits is what its parent has or
// inherits, so the answer for every section on the way is kept. A skin of thousands of sections
// that inherit one another (or a long circle of them) then loads in time proportional to its size.
class TInheritedValues {
public:
  // Names: the description's sections in text order (ReadSections), held by the caller.
  TInheritedValues(const TkSkinIni& AIni, const std::vector<std::string>& ANames) : Ini(AIni), Names(ANames) {
    std::unordered_map<std::string, int> index;
    for (size_t i = 0; i < Names.size(); ++i) index.emplace(Names[i], int(i));
    Parent.assign(Names.size(), -1);
    Slot.assign(Names.size(), -1);
    for (size_t i = 0; i < Names.size(); ++i) {
      const std::string parent = Ini.ReadString(Names[i], "PARENTCLASS", "?");
      // Only a section with keys of its own takes a place in the answers kept per key; one that
      // names just its parent answers every key as its parent does.
      const std::vector<std::string> keys = Ini.ReadSection(Names[i]);
      if (std::any_of(keys.begin(), keys.end(), [](const std::string& k) { return k != "PARENTCLASS"; }))
        Slot[i] = Slots++;
      if (parent.empty() || parent == "?" || parent == Names[i]) continue;
      if (const auto it = index.find(parent); it != index.end()) Parent[i] = it->second;
    }
    OnPath.assign(Names.size(), 0);
    // The first section with keys of its own from each section up its parents (−1: none before
    // the chain ends or closes into a circle), found once for all keys.
    Keyed.assign(Names.size(), Unknown);
    std::vector<int> path;
    for (size_t start = 0; start < Names.size(); ++start) {
      int j = int(start), found = -1;
      for (; j >= 0; j = Parent[size_t(j)]) {
        if (Keyed[size_t(j)] != Unknown) {
          found = Keyed[size_t(j)];
          break;
        }
        if (Slot[size_t(j)] >= 0) {
          found = j;
          break;
        }
        if (OnPath[size_t(j)]) break;
        OnPath[size_t(j)] = 1;
        path.push_back(j);
      }
      for (const int p : path) {
        Keyed[size_t(p)] = found;
        OnPath[size_t(p)] = 0;
      }
      path.clear();
      if (Slot[start] >= 0) Keyed[start] = int(start);
    }
  }

  // Key of section i or of its nearest ancestor that has it ("?" counts as missing).
  std::string Text(int I, const std::string& Key, const std::string& Default) {
    const int at = Holder(I, "S" + Key, [&](int J) { return Ini.ReadString(Names[size_t(J)], Key, "?") != "?"; });
    return at < 0 ? Default : Ini.ReadString(Names[size_t(at)], Key, Default);
  }

  // Key of section i as read; else of its nearest ancestor, through ColorToRGB; −1 counts as missing.
  int32_t Integer(int I, const std::string& Key, int32_t Default) {
    const int32_t own = Ini.ReadInteger(Names[size_t(I)], Key, -1);
    if (own != -1 || Parent[size_t(I)] < 0) return own != -1 ? own : Default;
    const int at =
        Holder(Parent[size_t(I)], "I" + Key, [&](int J) { return Ini.ReadInteger(Names[size_t(J)], Key, -1) != -1; });
    return at < 0 ? Default : ColorToRGB(Ini.ReadInteger(Names[size_t(at)], Key, -1));
  }

private:
  // The first section from i up its parents for which Has holds, or −1 when the chain ends or
  // closes into a circle first. Answers are kept per key for every section passed.
  // Sections without keys of their own are passed over (Keyed), so a long chain of them costs
  // nothing per key.
  template <class F>
  int Holder(int I, const std::string& MemoKey, F Has) {
    auto it = Memo.find(MemoKey);
    if (it == Memo.end()) it = Memo.emplace(MemoKey, std::vector<int>(size_t(Slots), Unknown)).first;
    std::vector<int>& memo = it->second;
    std::vector<int> path;
    int j = I < 0 ? -1 : Keyed[size_t(I)], found = -1;
    while (j >= 0) {
      const int slot = Slot[size_t(j)];
      if (memo[size_t(slot)] != Unknown) {
        found = memo[size_t(slot)];
        break;
      }
      if (OnPath[size_t(j)]) break;  // a circle without the key
      if (Has(j)) {
        found = j;
        break;
      }
      OnPath[size_t(j)] = 1;
      path.push_back(j);
      j = Parent[size_t(j)] < 0 ? -1 : Keyed[size_t(Parent[size_t(j)])];
    }
    for (const int p : path) {
      memo[size_t(Slot[size_t(p)])] = found;
      OnPath[size_t(p)] = 0;
    }
    return found;
  }

  static constexpr int Unknown = -2;
  const TkSkinIni& Ini;
  const std::vector<std::string>& Names;
  std::vector<int> Parent;
  std::vector<int> Slot;   // a section's place in the answers kept per key; −1 without keys of its own
  std::vector<int> Keyed;  // the section itself, or the first up its parents with keys of its own
  int Slots = 0;
  std::vector<char> OnPath;
  std::unordered_map<std::string, std::vector<int>> Memo;
};

bool IsTrue(const std::string& V) {
  const std::string u = AsciiUpperCase(V);
  return u == "1" || u == "TRUE";
}

// Strictly converted text keys (a non-integer stops the load).
int32_t StrictKey(const TkSkinIni& Ini, const std::string& Key, const char* Default) {
  return StrToInt(Ini.ReadString(GlobalInfo, Key, Default));
}

void ReadGlobalValues(TLoad& L) {
  auto& D = L.T.SkinData;
  const auto& I = L.Ini;
  auto i16 = [&](const char* K, int Def) { return int16_t(I.ReadInteger(GlobalInfo, K, Def)); };
  D.Author = I.ReadString(GlobalInfo, "AUTHOR", "");
  D.Description = I.ReadString(GlobalInfo, "DESCRIPTION", "");
  D.Shadow1Color = I.ReadInteger(GlobalInfo, "SHADOW1COLOR", 0);
  D.Shadow1Offset = int16_t(StrictKey(I, "SHADOW1OFFSET", "0"));
  D.Shadow1Blur = int16_t(StrictKey(I, "SHADOW1BLUR", "-1"));
  D.Shadow1Transparency = int16_t(StrictKey(I, "SHADOW1TRANSPARENCY", "0"));
  D.BorderWidth = i16("BORDERWIDTH", 4);
  D.TitleHeight = i16("TITLEHEIGHT", 30);
  if (D.TitleHeight == 0) D.TitleHeight = 30;
  D.MaxTitleHeight = i16("MAXHEIGHT", 0);
  if (D.MaxTitleHeight == 0) D.MaxTitleHeight = D.TitleHeight;
  D.FormOffset = i16("FORMOFFSET", 4);
  D.AlignOffset = i16("ALIGNOFFSET", 0);
  D.CenterOffset = i16("CENTEROFFSET", 0);
  D.BorderMode = i16("BORDERMODE", 0);
  D.BorderColor = I.ReadInteger(GlobalInfo, "BORDERCOLOR", 0);
  D.BISpace = i16("BISPACE", 0);
  D.BIVertAlign = i16("BIVALIGN", 0);
  D.BIRight = i16("BIRIGHT", 0);
  D.BILeft = i16("BILEFT", 0);
  D.BITop = i16("BITOP", 0);
  D.BIKeepHue = i16("BIKEEPHUE", 0);
  D.CloseGlow = int16_t(StrictKey(I, "BICONCLOSEGLOW", "0"));
  D.CloseGlowMargin = int16_t(StrictKey(I, "BICONCLOSEGLOWMARGIN", "0"));
  D.MaxGlow = int16_t(StrictKey(I, "BICONMAXGLOW", "0"));
  D.MaxGlowMargin = int16_t(StrictKey(I, "BICONMAXGLOWMARGIN", "0"));
  D.MinGlow = int16_t(StrictKey(I, "BICONMINGLOW", "0"));
  D.MinGlowMargin = int16_t(StrictKey(I, "BICONMINGLOWMARGIN", "0"));
  D.AeroBlur = I.ReadInteger(GlobalInfo, "AEROBLUR", 0) != 0;
  D.ExtShadow = I.ReadInteger(GlobalInfo, "EXTSHADOW", 0);
}

void FillStates(TkGeneralData& g) {
  auto& n = g.Props[0];
  n.Color = g.Color;
  n.FontColor = g.FontColor;
  n.GradientPercent = g.GradientPercent;
  n.GradientData = g.GradientData;
  n.GradientArray = g.GradientArray;
  n.ImagePercent = g.ImagePercent;
  n.TextGlowColor = g.TextGlowColor;
  n.TextGlowSize = g.TextGlowSize;
  n.Transparency = g.Transparency;
  if (g.States < 2) {
    g.Props[1] = g.Props[0];
    return;
  }
  auto& h = g.Props[1];
  h.Color = g.HotColor;
  h.FontColor = g.HotFontColor;
  h.GradientPercent = g.HotGradientPercent;
  h.GradientData = g.HotGradientData;
  h.GradientArray = g.HotGradientArray;
  h.ImagePercent = g.HotImagePercent;
  h.TextGlowColor = g.HotTextGlowColor;
  h.TextGlowSize = g.HotTextGlowSize;
  h.Transparency = g.HotTransparency;
}

// Reads one section's record through a value reader (the description or CommonSections).
template <class FStr, class FInt>
void ReadSectionRecord(TkGeneralData& g, FStr Str, FInt Int) {
  g.GiveOwnFont = IsTrue(Str("GIVEOWNFONT", "0"));
  g.ReservedBoolean = IsTrue(Str("RESERVEDBOOLEAN", "0"));
  g.ShowFocus = IsTrue(Str("SHOWFOCUS", "0"));
  g.Glow = Int("GLOW", 0);
  g.GlowMargin = Int("GLOWMARGIN", 0);
  g.Color = ColorToRGB(Int("COLOR", 0xFFFFFF));
  g.Transparency = Int("TRANSPARENCY", 0);
  g.GradientPercent = Int("GRADIENTPERCENT", 0);
  g.GradientData = Str("GRADIENTDATA", " ");
  if (g.GradientData.size() < 2) g.GradientPercent = 0;
  else ParseGradientData(g.GradientData, g.GradientArray);
  g.ImagePercent = Int("IMAGEPERCENT", 0);
  g.FontColor = {Int("FONTCOLOR", 0), Int("TCLEFT", -1), Int("TCTOP", -1), Int("TCRIGHT", -1), Int("TCBOTTOM", -1)};
  g.FadingEnabled = IsTrue(Str("FADINGENABLED", "0"));
  g.FadingIterations = Int("FADINGITERATIONS", 5);
  g.TextGlowColor = ColorToRGB(Int("GCOL", 0xFFFFFF));
  g.TextGlowSize = uint8_t(Int("GSIZE", 0));
  // A section has its normal state and up to MaxSectionStates in all; a count outside that (0,
  // negative, or one no mask can have frames for) is brought to the nearest it can mean.
  g.States = std::clamp<int32_t>(Int("STATES", 3), 1, MaxSectionStates);
  if (g.States >= 2) {
    g.HotColor = Int("HOTCOLOR", 0xFFFFFF);
    g.HotTransparency = Int("HOTTRANSPARENCY", 0);
    g.HotGradientPercent = Int("HOTGRADIENTPERCENT", 0);
    g.HotGradientData = Str("HOTGRADIENTDATA", "");
    if (g.HotGradientData.size() < 2) g.HotGradientPercent = 0;
    else ParseGradientData(g.HotGradientData, g.HotGradientArray);
    g.HotImagePercent = Int("HOTIMAGEPERCENT", 0);
    g.HotFontColor = {Int("HOTFONTCOLOR", 0), Int("HOTTCLEFT", -1), Int("HOTTCTOP", -1), Int("HOTTCRIGHT", -1),
                      Int("HOTTCBOTTOM", -1)};
    g.HotTextGlowColor = ColorToRGB(Int("HGCOL", 0xFFFFFF));
    g.HotTextGlowSize = uint8_t(Int("HGSIZE", 0));
  } else {
    g.HotColor = 0;
    g.HotFontColor = {0, 0, 0, 0, 0};
    g.HotTextGlowColor = 0;
  }
  // Percentages mean 0 to 100; the painters add and scale them.
  for (int32_t* Percent : {&g.Transparency, &g.GradientPercent, &g.ImagePercent, &g.HotTransparency,
                           &g.HotGradientPercent, &g.HotImagePercent})
    *Percent = std::clamp(*Percent, 0, 100);
  FillStates(g);
}

void ReadSkinSections(TLoad& L) {
  auto& gd = L.T.gd;
  gd.clear();
  const std::vector<std::string> sections = L.Ini.ReadSections();
  TInheritedValues inherited(L.Ini, sections);
  // Made in place: records are half a kilobyte, and growing the table by doubling would hold
  // the old and the new table at once.
  gd.reserve(sections.size() + (L.M.CommonSections().empty() ? 0 : 64));
  for (size_t i = 0; i < sections.size(); ++i) {
    const std::string& s = sections[i];
    TkGeneralData g;
    g.SectionName = s;
    g.ParentClass = L.Ini.ReadString(s, "PARENTCLASS", "");
    ReadSectionRecord(
        g, [&](const char* K, const char* D) { return inherited.Text(int(i), K, D); },
        [&](const char* K, int32_t D) { return inherited.Integer(int(i), K, D); });
    gd.push_back(std::move(g));
  }
  // Sections the manager adds to every skin, where the skin has none of that name.
  if (!L.M.CommonSections().empty()) {
    const TkIniSections cs = SplitIniSections(L.M.CommonSections());
    for (const auto& sec : cs) {
      if (std::any_of(gd.begin(), gd.end(), [&](const TkGeneralData& g) { return g.SectionName == sec.Name; }))
        continue;
      TkGeneralData g;
      g.SectionName = sec.Name;
      g.ParentClass = AsciiUpperCase(ReadSectionString(cs, sec.Name, "-1", "PARENTCLASS"));
      const TkGeneralData* parent = nullptr;
      for (const auto& p : gd)
        if (AsciiUpperCase(p.SectionName) == g.ParentClass) parent = &p;
      TkGeneralData base = parent ? *parent : TkGeneralData{};
      // Missing keys take the parent's record values: read the parent record through a tiny lookup.
      auto str = [&](const char* K, const char* D) {
        const std::string v = ReadSectionString(cs, sec.Name, "?", K);
        if (v != "?") return v;
        if (!parent) return std::string(D);
        const std::string k = K;
        if (k == "GRADIENTDATA") return base.GradientData;
        if (k == "HOTGRADIENTDATA") return base.HotGradientData;
        if (k == "GIVEOWNFONT") return std::string(base.GiveOwnFont ? "1" : "0");
        if (k == "RESERVEDBOOLEAN") return std::string(base.ReservedBoolean ? "1" : "0");
        if (k == "SHOWFOCUS") return std::string(base.ShowFocus ? "1" : "0");
        if (k == "FADINGENABLED") return std::string(base.FadingEnabled ? "1" : "0");
        return std::string(D);
      };
      auto num = [&](const char* K, int32_t D) -> int32_t {
        const std::string k = K;
        const bool zeroDefault = k == "GLOW" || k == "GLOWMARGIN" || k == "GSIZE" || k == "HGSIZE";
        const int32_t v = ReadSectionInteger(cs, sec.Name, zeroDefault ? 0 : -1, K);
        if (v != -1) return v;
        if (!parent) return D;
        static const std::vector<std::pair<std::string, int32_t TkGeneralData::*>> fields = {
            {"GLOW", &TkGeneralData::Glow}, {"GLOWMARGIN", &TkGeneralData::GlowMargin},
            {"COLOR", &TkGeneralData::Color}, {"TRANSPARENCY", &TkGeneralData::Transparency},
            {"GRADIENTPERCENT", &TkGeneralData::GradientPercent}, {"IMAGEPERCENT", &TkGeneralData::ImagePercent},
            {"FADINGITERATIONS", &TkGeneralData::FadingIterations}, {"GCOL", &TkGeneralData::TextGlowColor},
            {"STATES", &TkGeneralData::States}, {"HOTCOLOR", &TkGeneralData::HotColor},
            {"HOTTRANSPARENCY", &TkGeneralData::HotTransparency},
            {"HOTGRADIENTPERCENT", &TkGeneralData::HotGradientPercent},
            {"HOTIMAGEPERCENT", &TkGeneralData::HotImagePercent}, {"HGCOL", &TkGeneralData::HotTextGlowColor}};
        for (const auto& f : fields)
          if (f.first == k) return base.*(f.second);
        if (k == "FONTCOLOR") return base.FontColor[0];
        if (k == "HOTFONTCOLOR") return base.HotFontColor[0];
        if (k == "GSIZE") return base.TextGlowSize;
        if (k == "HGSIZE") return base.HotTextGlowSize;
        return D;
      };
      ReadSectionRecord(g, str, num);
      gd.push_back(std::move(g));
    }
  }
}

void ApplyHueOffset(TLoad& L, int Offset) {
  if (Offset == 0) return;
  auto& T = L.T;
  std::vector<std::pair<TRect, TkBitmap32>> saved;
  std::set<const TkBitmap32*> excluded;
  if (T.SkinData.BIKeepHue != 0) {
    std::vector<std::string> keys = {"BICONCLOSE", "SICONCLOSE"};
    if (T.SkinData.BIKeepHue == 1)
      for (const char* k : {"BICONMAX", "BICONMIN", "BICONNORM", "BICONHELP", "SICONMAX", "SICONMIN", "SICONNORM"})
        keys.push_back(k);
    for (const auto& key : keys) {
      for (const auto& m : T.ma) {
        if (m.SectionName != GlobalInfo) continue;
        if (m.KeyName == key) {
          if (m.OwnBitmap) {
            excluded.insert(m.OwnBitmap.get());
          } else {
            TkBitmap32 copy(m.SourceRect.Width(), m.SourceRect.Height());
            CopyRect(copy, 0, 0, T.MasterBitmap, m.SourceRect);
            saved.emplace_back(m.SourceRect, std::move(copy));
          }
        } else if (m.KeyName == key + "GLOW0" && m.OwnBitmap) {
          excluded.insert(m.OwnBitmap.get());
        }
      }
    }
  }
  ShiftBitmapHue(T.MasterBitmap, Offset);
  for (const auto& [r, b] : saved) CopyRect(T.MasterBitmap, r.Left, r.Top, b, TRect(0, 0, b.Width(), b.Height()));
  std::set<const TkBitmap32*> done;
  for (auto& m : T.ma)
    if (m.OwnBitmap && !excluded.count(m.OwnBitmap.get()) && done.insert(m.OwnBitmap.get()).second)
      ShiftBitmapHue(*m.OwnBitmap, Offset);
}

template <class F>
void ForEachSectionColour(TkSkinTables& T, F Change) {
  auto one = [&](TColor& c) {
    if (c != -1) c = Change(c);
  };
  for (auto& g : T.gd) {
    g.Color = Change(g.Color);
    g.HotColor = Change(g.HotColor);
    g.TextGlowColor = Change(g.TextGlowColor);
    g.HotTextGlowColor = Change(g.HotTextGlowColor);
    for (auto& c : g.FontColor) one(c);
    for (auto& c : g.HotFontColor) one(c);
    for (auto* arr : {&g.GradientArray, &g.HotGradientArray})
      for (auto& grp : *arr) {
        grp.Color1 = Change(grp.Color1);
        grp.Color2 = Change(grp.Color2);
      }
    for (auto& p : g.Props) {
      one(p.Color);
      one(p.TextGlowColor);
      for (auto& c : p.FontColor) one(c);
      for (auto& grp : p.GradientArray) {
        grp.Color1 = Change(grp.Color1);
        grp.Color2 = Change(grp.Color2);
      }
    }
  }
  T.SkinData.Shadow1Color = Change(T.SkinData.Shadow1Color);
  T.SkinData.BorderColor = Change(T.SkinData.BorderColor);
}

void ApplySaturation(TLoad& L, int Amount) {
  Amount = Amount % 101;
  if (Amount == 0) return;
  AdjustBitmapSaturation(L.T.MasterBitmap, Amount);
  std::set<const TkBitmap32*> done;
  for (auto& m : L.T.ma)
    if (m.OwnBitmap && done.insert(m.OwnBitmap.get()).second) AdjustBitmapSaturation(*m.OwnBitmap, Amount);
  ForEachSectionColour(L.T, [&](TColor c) { return ChangeColorSaturation(c, Amount); });
}

}  // namespace

void SetJpegDecoder(TkJpegDecoder Decoder) { JpegDecoder() = std::move(Decoder); }

int MaskImageWidth(const TkMaskData& M) {
  if (M.FrameCount == 0) return 0;
  if (M.FrameCount == 1) return M.SourceRect.Width();
  return M.SourceRect.Width() / M.FrameCount;
}

int MaskImageHeight(const TkMaskData& M) {
  if (M.MaskRows == -1) return 0;
  if (M.MaskRows == 0) return M.SourceRect.Height();
  return M.SourceRect.Height() / (M.MaskRows + 1);
}

void TkSkinManager::LoadTablesFromText(TkSkinManager& M, TkSkinTables& T, const std::string& OptionsText,
                                       const TkcSkinConvertor* Packed, const std::string& Folder) {
  TLoad L{M, T, TkSkinIni(OptionsText), Packed, Folder};
  T.SkinData.SkinFolder = Folder;
  {
    long double v = 0;
    const std::string text = L.Ini.ReadString(GlobalInfo, "VERSION", "0");
    T.SkinData.Version = TryParseFloatText(text, v) ? double(v) : 0;
  }
  ReadGlobalValues(L);
  LoadSkinImages(L);
  LoadSkinTextures(L);
  ReadSkinSections(L);
  ApplyHueOffset(L, M.HueOffset());
  if (M.HueOffset() != 0) ForEachSectionColour(T, [&](TColor c) { return ChangeColorHue(M.HueOffset(), c); });
  ApplySaturation(L, M.Saturation());
}

}  // namespace skin
