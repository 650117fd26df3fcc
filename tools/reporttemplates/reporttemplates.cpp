// reporttemplates: writes the templates of the two controller settings printouts (the Tarvo
// printout TForm24.xml and the Selka printout TForm15.xml) into OUT_DIR.
//
// The page is described below as sections of groups of rows; every position comes from the few
// sizes at the top of this file and from the widths of the texts as the report engine measures
// them, so that a caption always ends where its value begins. The names of the value, unit and
// mark objects are the ones the fill code looks for; captions, notes, frames and title bars get
// names derived from them:
//   row caption        <value name>Cap        text beside a mark   <mark name>Cap
//   outer mark box     <mark name>Box         group frame / caption <group>, <group>Cap
//   section frame      <section>              title bar / title     <section>Bar, <section>Cap
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "classlib/graphics.h"
#include "classlib/streams.h"
#include "classlib/sysutils.h"
#include "platform/core/codepage.h"
#include "report/bands.h"
#include "report/memo_view.h"
#include "report/report.h"
#include "report/shapes.h"
#include "report/startup.h"
#include "tools/common/write_output.h"

namespace {

// ---- sizes (millimetres)
constexpr double kSectionLeft = 1;      // inside the 190 mm between the page margins
constexpr double kSectionWidth = 188;
constexpr double kTitleHeight = 6;
constexpr double kSectionGap = 1.5;     // between two sections
constexpr double kSectionPadX = 2;      // between a section's frame and its groups
constexpr double kSectionPadBottom = 1.5;
constexpr double kColumnGap = 2;
constexpr double kCaptionRoom = 2.8;    // above a group's top edge, for the half of its caption
constexpr double kGroupPadTop = 1.5;    // from the top edge to the first row
constexpr double kGroupPadBottom = 0.5;
constexpr double kGroupPadX = 2;
constexpr double kGroupCaptionIndent = 3;
constexpr double kGroupCaptionHeight = 4.4;  // centred on the group's top edge
constexpr double kRowHeight = 5;
constexpr double kSeparatorHeight = 1;
constexpr double kMarkSize = 4;
constexpr double kMarkInner = 2;
constexpr double kMarkGap = 1.5;        // between a mark and its text
constexpr double kMarkSpacing = 5;      // between marks on one line
constexpr int kValueGapPx = 4;          // between a value's text width and its unit
constexpr const char* kFontName = "Arial";
constexpr int kTitleFontPx = 16;
constexpr int kTextFontPx = 13;

const TColor kSalmon = TColor(0x8080FF);  // RGB(255, 128, 128)
const TColor kGreen = TColor(0x009F00);   // RGB(0, 159, 0)

long double Px(double Mm) { return std::round(Mm * double(fr01cm) * 100) / 100; }

// ---- the page as data

enum class TItemKind { Row, MarkLine, Note, Separator, Subgroups };

struct TGroup;

struct TMark {
  std::string Shape, Text;
};

struct TItem {
  TItemKind Kind = TItemKind::Row;
  std::string Caption;
  std::string Value, Unit, UnitText;
  std::string Mark;     // the mark in front of the caption
  std::string Name;     // Note
  std::vector<std::string> Lines;
  std::vector<TMark> Marks;
  std::vector<TGroup> Subgroups;
};

struct TGroup {
  std::string Name, Caption;
  std::vector<TItem> Items;
  // The mark of a group that can be switched off: at its head, after the caption, with
  // "Включено" beside it.
  std::string Switch = {};
};

using TColumn = std::vector<TGroup>;
using TTier = std::vector<TColumn>;

struct TSection {
  std::string Name, Title;
  TColor Color;
  std::vector<TTier> Tiers;
};

TItem Row(const std::string& Caption, const std::string& Value, const std::string& Unit = "",
          const std::string& UnitText = "", const std::string& Mark = "") {
  TItem I;
  I.Caption = Caption, I.Value = Value, I.Unit = Unit, I.UnitText = UnitText, I.Mark = Mark;
  return I;
}
TItem Note(const std::string& Name, std::vector<std::string> Lines) {
  TItem I;
  I.Kind = TItemKind::Note, I.Name = Name, I.Lines = std::move(Lines);
  return I;
}
TItem Separator(const std::string& Name) {
  TItem I;
  I.Kind = TItemKind::Separator, I.Name = Name;
  return I;
}
TItem MarkLine(std::vector<TMark> Marks) {
  TItem I;
  I.Kind = TItemKind::MarkLine, I.Marks = std::move(Marks);
  return I;
}
TItem Subgroups(std::vector<TGroup> Groups) {
  TItem I;
  I.Kind = TItemKind::Subgroups, I.Subgroups = std::move(Groups);
  return I;
}
TTier One(TGroup G) { return TTier{TColumn{std::move(G)}}; }

const char* kStartNote = "*Таймаут отсчитывается от момента определения старта двигателя";
const char* kApogeeNote = "*Задержка отсчитывается от момента фиксации апогея";

TGroup StartGroup(bool Tarvo) {
  return {"grpStart", "Определение старта ракеты",
          {Row("Ускорение:", "parOsAcc", "Memo8", "g"), Row("Время ускорения:", "parOsTimeFix", "Memo11", "сек"),
           Row("Таймер имитации оконч. работы двигателя*:", "parOsImitMotor", "Memo14", "сек", "Shape20"),
           Row("Таймер имитации апогея*:", "parOsImitApog", "Memo17", "сек", "Shape22"),
           Row("Таймер имитации конца спуска ракеты*:", "parOsLand", "Memo20", "сек"), Note("noteStart", {kStartNote})}};
}

TGroup BaroStartGroup() {
  return {"grpBaroStart", "Определение старта по барометру",
          {Row("Перепад высоты:", "parOsBarAlt", "Memo24", "м"),
           Row("Постоянная времени фильтра:", "parOsBarFlt", "Memo27", "сек"),
           Row("Таймер имитации окончания работы двигателя*:", "parOsBarImitEng", "Memo30", "сек"),
           Note("noteBaroStart", {kStartNote})},
          "Shape24"};
}

TGroup EmergencyGroup(bool Tarvo) {
  TGroup G{"grpEmergency", "Определение внештатного старта и аварийный выброс парашюта",
           {Row("Допустимый угол отклонения от вертикали:", "parVsAngel", "Memo36", "град"),
            Row("Время фиксации:", "parVsTimeFix", "Memo39", "сек")},
           "Shape26"};
  if (Tarvo) {
    G.Items.push_back(Row("Задержка отключения аварийной системы:", "Memo43", "Memo45", "сек"));
    G.Items.push_back(Row("Задержка выброса тормозного парашюта:", "parVsTormPar", "Memo42", "сек"));
  } else {
    G.Items.push_back(Row("Задержка отключения аварийной системы:", "Memo10", "Memo13", "сек"));
    G.Items.push_back(Row("Задержка выброса тормозного парашюта:", "parVsTormPar", "Memo42", "сек"));
    G.Items.push_back(Row("Задержка выброса основного парашюта:", "parVsMainPar", "Memo45", "сек"));
  }
  return G;
}

TSection ActiveSection(bool Tarvo) {
  return {"secActive", "Активный участок подъема", kSalmon,
          {One(StartGroup(Tarvo)), One(BaroStartGroup()), One(EmergencyGroup(Tarvo))}};
}

TSection PassiveSection() {
  return {"secPassive", "Пассивный участок подъема", clYellow,
          {One({"grpEngineOff", "Определение окончания работы двигателя",
                {Row("Ускорение торможения:", "parEoAcc", "Memo48", "g"),
                 Row("Время фиксации:", "parEoTimeFix", "Memo51", "сек"),
                 Row("Время блокировки барометра*:", "parEoBlockBaro", "Memo54", "сек"),
                 Note("noteEngineOff", {"*Таймаут отсчитывается от момента определения пассивного участка"})}})}};
}

TSection LandingSection() {
  return {"secLanding", "Приземление", kGreen,
          {One({"grpLanding", "Определение приземления по барометру",
                {Row("Допустимый разброс по высоте:", "parLndDeltaAlt", "Memo90", "м"),
                 Row("Постоянная времени фильтра:", "parLndFlt", "Memo93", "сек"),
                 Row("Время определения приземления:", "parLndTimeFix", "Memo96", "сек")}})}};
}

std::vector<TSection> TarvoPage() {
  TSection Search{"secSearch", "Поисковая система", clTeal,
                  {One({"grpActivation", "Условие активации",
                        {MarkLine({{"Shape35", "Выключено"},
                                   {"Shape37", "Определен пасивный участок"},
                                   {"Shape39", "Определен апогей"},
                                   {"Shape41", "Определено приземление"}})}}),
                   One({"grpTest", "Тестирование",
                        {Row("Время тестирования*:", "Memo35", "Memo38", "мин"),
                         Note("noteTest", {"*Время отсчитывается с момента калибровки гироскопа"})}}),
                   One({"grpMode", "Режим работы",
                        {Row("Время работы в активном режиме:", "Memo50", "Memo53", "мин"),
                         Row("Количество пакетов в секунду:", "Memo63"), Separator("lineMode"),
                         Row("Время работы в режиме энергосбережения*:", "Memo76", "Memo79", "мин"),
                         Row("Количество пакетов в секунду:", "Memo85"),
                         Note("noteMode", {"*Время отсчитывается с момента окончания активного", "режима работы"})}})}};
  TSection Descent{"secDescent", "Спуск и система спасения", clHighlight,
                   {One({"grpApogee", "Определение апогея по барометру",
                         {Row("Уменьшение высоты от максимальной, не менее:", "parOaDeltaAlt", "Memo61", "м"),
                          Row("Постоянная времени фильтра:", "parOaFlt", "Memo64", "сек"),
                          Row("Задержка выброса тормозного парашюта:", "parTpTimeout", "Memo73", "сек"),
                          Note("noteApogee", {kApogeeNote})}}),
                    One({"grpParachute", "Выброс парашюта",
                         {Row("Время работы воспламенителя:", "parVvTime", "Memo70", "сек")},
                         "Shape28"})}};
  return {Search, ActiveSection(true), PassiveSection(), Descent, LandingSection()};
}

std::vector<TSection> SelkaPage() {
  TGroup Drogue{"grpDrogue", "Выброс тормозного парашюта",
                {Row("Задержка выброса тормозного парашюта:", "parTpTimeout", "Memo73", "сек"),
                 Note("noteDrogue", {kApogeeNote})},
                "Shape28"};
  TGroup Main{"grpMain", "Выброс основного парашюта",
              {Row("Таймаут блокировки барометра*:", "ParMpBlockBaro", "Memo77", "сек"),
               Row("Постоянная времени фильтра барометра:", "ParMpFltBaro", "Memo80", "сек"),
               Row("Высота выброса основного парашюта:", "ParMpParAlt", "Memo83", "м"),
               Row("Выброс парашюта по времени*:", "ParMpParTime", "Memo86", "сек"),
               Note("noteMain", {"*Время отсчитывается от момента фиксации апогея"})},
              "Shape30"};
  TSection Descent{"secDescent", "Спуск и система спасения", clHighlight,
                   {One({"grpApogee", "Определение апогея по барометру",
                         {Row("Уменьшение высоты от максимальной, не менее:", "parOaDeltaAlt", "Memo61", "м"),
                          Row("Постоянная времени фильтра:", "parOaFlt", "Memo64", "сек")}}),
                    One({"grpParachutes", "Выброс парашютов",
                         {Row("Время работы воспламенителя:", "parVvTime", "Memo70", "сек"),
                          Subgroups({Drogue}), Subgroups({Main})}})}};
  return {ActiveSection(false), PassiveSection(), Descent, LandingSection()};
}

// ---- building the report objects

class TBuilder {
public:
  explicit TBuilder(TrptReportPage* Page) : FPage(Page) {}

  void Build(const std::vector<TSection>& Sections) {
    double Y = 0;
    for (const TSection& S : Sections) Y = SectionAt(S, Y) + kSectionGap;
    if (Y - kSectionGap > 277) std::fprintf(stderr, "reporttemplates: the page runs %.1f mm long\n", Y - kSectionGap);
  }

private:
  static void SetFont(TrptCustomMemoView* M, int HeightPx, bool Bold) {
    M->Font()->SetName(kFontName);
    M->Font()->SetHeight(-HeightPx);
    M->Font()->SetColor(clBlack);
    M->Font()->SetStyle(Bold ? TFontStyles{fsBold} : TFontStyles{});
    M->SetParentFont(false);
  }

  TrptMemoView* Text(const std::string& Name, double L, double T, double W, double H, const std::string& Text,
                     bool Bold, int FontPx = kTextFontPx) {
    auto* M = new TrptMemoView(FPage);
    M->SetName(Name);
    M->SetBounds(Px(L), Px(T), Px(W), Px(H));
    M->SetText(Utf8ToUtf16(Text));
    SetFont(M, FontPx, Bold);
    M->VAlign = TrptVAlign::vaCenter;
    M->WordWrap = false;
    return M;
  }

  TrptShapeView* Box(const std::string& Name, double L, double T, double W, double H, TColor Fill, int FramePx,
                     TColor FrameColor = clBlack) {
    auto* S = new TrptShapeView(FPage);
    S->SetName(Name);
    S->SetBounds(Px(L), Px(T), Px(W), Px(H));
    S->Color = Fill;
    S->Frame()->SetWidth(FramePx);
    S->Frame()->SetColor(FrameColor);
    return S;
  }

  // Width of a text in millimetres as a text object of the page prints it, insets included.
  static double Measure(const std::string& Text, bool Bold) {
    TrptMemoView M(nullptr);
    SetFont(&M, kTextFontPx, Bold);
    M.WordWrap = false;
    M.SetText(Utf8ToUtf16(Text));
    return double(M.CalcWidth() / fr01cm);
  }

  void Mark(const std::string& Name, double L, double RowTop) {
    const double T = RowTop + (kRowHeight - kMarkSize) / 2;
    Box(Name + "Box", L, T, kMarkSize, kMarkSize, clWindow, 1);
    const double Inset = (kMarkSize - kMarkInner) / 2;
    Box(Name, L + Inset, T + Inset, kMarkInner, kMarkInner, clMenuText, 1, clMenuText);
  }

  // Where values start in a group: after the widest caption (and the mark in front of it).
  static double ValueColumn(const TGroup& G) {
    double Widest = 0;
    for (const TItem& I : G.Items)
      if (I.Kind == TItemKind::Row)
        Widest = std::max(Widest, Measure(I.Caption, false) + (I.Mark.empty() ? 0 : kMarkSize + kMarkGap));
    return Widest;
  }

  static double ItemHeight(const TItem& I) {
    switch (I.Kind) {
      case TItemKind::Separator: return kSeparatorHeight;
      case TItemKind::Note: return kRowHeight * double(I.Lines.size());
      default: return kRowHeight;
    }
  }

  // Lays out group G with its top edge at Y; returns its bottom edge.
  double GroupAt(const TGroup& G, double L, double Y, double W) {
    const size_t First = FPage->Objects().size();
    double RowY = Y + kGroupPadTop;
    const double Left = L + kGroupPadX, Inner = W - 2 * kGroupPadX;
    const double ValueX = Left + ValueColumn(G);
    const double ValueW = Measure("000,00", true);
    for (const TItem& I : G.Items) {
      switch (I.Kind) {
        case TItemKind::Row: {
          double CapL = Left;
          if (!I.Mark.empty()) {
            Mark(I.Mark, Left, RowY);
            CapL += kMarkSize + kMarkGap;
          }
          Text(I.Value + "Cap", CapL, RowY, ValueX - CapL, kRowHeight, I.Caption, false)->HAlign = TrptHAlign::haRight;
          TrptMemoView* V = Text(I.Value, ValueX, RowY, ValueW, kRowHeight, "", true);
          V->AutoWidth = true;
          if (!I.Unit.empty()) {
            TrptMemoView* U = Text(I.Unit, ValueX + ValueW, RowY, Measure(I.UnitText, false), kRowHeight, I.UnitText, false);
            U->SetLeft(V->Left() + V->Width() - 2 * V->GapX + kValueGapPx);
            U->AutoWidth = true;
          }
          break;
        }
        case TItemKind::MarkLine: {
          double X = Left;
          for (const TMark& M : I.Marks) {
            Mark(M.Shape, X, RowY);
            X += kMarkSize + kMarkGap;
            const double TW = Measure(M.Text, false);
            Text(M.Shape + "Cap", X, RowY, TW, kRowHeight, M.Text, false);
            X += TW + kMarkSpacing;
          }
          break;
        }
        case TItemKind::Note: {
          std::string Lines;
          for (const std::string& S : I.Lines) Lines += (Lines.empty() ? "" : "\r\n") + S;
          Text(I.Name, Left, RowY, Inner, ItemHeight(I), Lines, false)->VAlign = TrptVAlign::vaTop;
          break;
        }
        case TItemKind::Separator: {
          auto* Line = new TrptLineView(FPage);
          Line->SetName(I.Name);
          Line->SetBounds(Px(Left), Px(RowY + kSeparatorHeight / 2), Px(Inner), 0);
          break;
        }
        case TItemKind::Subgroups: {
          const size_t N = I.Subgroups.size();
          const double SubW = (Inner - kColumnGap * double(N - 1)) / double(N);
          double Bottom = RowY;
          for (size_t K = 0; K < N; ++K)
            Bottom = std::max(Bottom, GroupAt(I.Subgroups[K], Left + double(K) * (SubW + kColumnGap),
                                              RowY + kCaptionRoom, SubW));
          RowY = Bottom;
          continue;
        }
      }
      RowY += ItemHeight(I);
    }
    const double Bottom = RowY + kGroupPadBottom;
    // The frame goes below what it holds; the caption and the switch go over its top edge.
    const size_t Head = FPage->Objects().size();
    Box(G.Name, L, Y, W, Bottom - Y, clTransparent, 1);
    const double CapL = L + kGroupCaptionIndent, CapW = Measure(G.Caption, true);
    const char* On = "Включено";
    const double OnW = Measure(On, false), SwitchW = G.Switch.empty() ? 0 : kMarkGap + kMarkSize + kMarkGap + OnW;
    // The caption's background runs on under the switch, so the edge stops at the caption.
    Text(G.Name + "Cap", CapL, Y - kGroupCaptionHeight / 2, CapW + SwitchW, kGroupCaptionHeight, G.Caption, true)->Color =
        clWindow;
    if (!G.Switch.empty()) {
      const double MarkL = CapL + CapW + kMarkGap;
      Mark(G.Switch, MarkL, Y - kRowHeight / 2);
      Text(G.Switch + "Cap", MarkL + kMarkSize + kMarkGap, Y - kRowHeight / 2, OnW, kRowHeight, On, false);
    }
    for (size_t K = 0; Head + K < FPage->Objects().size(); ++K)
      FPage->MoveChild(FPage->Objects()[Head + K], int(First + K));
    return Bottom;
  }

  // Lays out section S from Y down; returns its bottom.
  double SectionAt(const TSection& S, double Y) {
    const size_t First = FPage->Objects().size();
    double GroupY = Y + kTitleHeight;
    const double Inner = kSectionWidth - 2 * kSectionPadX;
    for (const TTier& Tier : S.Tiers) {
      const size_t N = Tier.size();
      const double ColW = (Inner - kColumnGap * double(N - 1)) / double(N);
      double TierBottom = GroupY;
      for (size_t C = 0; C < N; ++C) {
        double ColY = GroupY;
        for (const TGroup& G : Tier[C]) ColY = GroupAt(G, kSectionLeft + kSectionPadX + double(C) * (ColW + kColumnGap),
                                                       ColY + kCaptionRoom, ColW);
        TierBottom = std::max(TierBottom, ColY);
      }
      GroupY = TierBottom;
    }
    const double Bottom = GroupY + kSectionPadBottom;
    Box(S.Name, kSectionLeft, Y, kSectionWidth, Bottom - Y, clTransparent, 2);
    Box(S.Name + "Bar", kSectionLeft, Y, kSectionWidth, kTitleHeight, S.Color, 2);
    TrptMemoView* Title = Text(S.Name + "Cap", kSectionLeft, Y, kSectionWidth, kTitleHeight, S.Title, true, kTitleFontPx);
    Title->HAlign = TrptHAlign::haCenter;
    // The frame, bar and title go under the groups.
    for (int K = 0; K < 3; ++K) FPage->MoveChild(FPage->Objects().back(), int(First));
    return Bottom;
  }

  TrptReportPage* FPage;
};

bool WriteTemplate(const std::vector<TSection>& Sections, const std::filesystem::path& Out) {
  TrptReport Report;
  // A template that changes only when the page does.
  Report.ReportOptions()->CreateDate = Report.ReportOptions()->LastChange = 0;
  auto* Page = new TrptReportPage(&Report);
  Page->SetName("Page1");
  Page->SetPaperSize(9);
  Page->LeftMargin = Page->RightMargin = Page->TopMargin = Page->BottomMargin = 10;
  TBuilder(Page).Build(Sections);
  TMemoryStream Stream;
  Report.SaveToStream(Stream);
  const std::string_view Bytes(reinterpret_cast<const char*>(Stream.Memory()), size_t(Stream.Size()));
  return tools::WriteOutputFile("reporttemplates", Out.string(), Bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: reporttemplates OUT_DIR\n");
    return 2;
  }
  try {
    ReportStartup();
    // Numbers with a decimal point whatever the locale, so that the templates do not depend on
    // where they were written (the reader takes either separator).
    FormatSettings.DecimalSeparator = '.';
    const std::filesystem::path Dir = argv[1];
    if (!WriteTemplate(TarvoPage(), Dir / "TForm24.xml") || !WriteTemplate(SelkaPage(), Dir / "TForm15.xml"))
      return 1;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "reporttemplates: %s\n", E.what());
    return 1;
  }
  return 0;
}
