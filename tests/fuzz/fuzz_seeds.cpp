// Writes the generated seed files of the fuzz corpora into corpus/<target>/ below the folder
// given (the committed corpora were made with it): small flight logs of each model, a firmware
// file, controller settings files, settings.ini, a report template, a prepared report and sound
// device exchanges.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classlib/graphics.h"
#include "classlib/jpeg.h"
#include "classlib/streams.h"
#include "controller/firmware_image.h"
#include "controller/settings_coding.h"
#include "controller/settings_files.h"
#include "fuzz/fuzz_report_setup.h"
#include "platform/core/codepage.h"
#include "report/bands.h"
#include "report/dataset.h"
#include "report/memo_view.h"
#include "report/shapes.h"
#include "support/hex/hex_record.h"
#include "support/logwriter/log_writer.h"
#include "support/metafile/metafile_writer.h"
#include "viewer/settings_file.h"

namespace fs = std::filesystem;

namespace {

fs::path SeedRoot;

void SeedWrite(const std::string& Target, const std::string& Name, const std::string& Bytes) {
  const fs::path Dir = SeedRoot / "corpus" / Target;
  fs::create_directories(Dir);
  std::ofstream(Dir / Name, std::ios::binary) << Bytes;
}

std::string SeedRead(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

void SeedFlightLogs() {
  using namespace logwriter;
  for (uint32_t Id : {SelkaId, TarvoId, MorvinId}) {
    TLogWriter W(Id);
    if (Id != MorvinId) WriteSettingsCopy(Id, W.Header());
    for (int I = 0; I < 30; ++I) {
      TFullSample F;
      F.AccZ = 1000 + 200 * I;
      F.AltDm = 10 * I;
      F.Event = uint8_t(I == 10 ? 1 : I == 20 ? 3 : 0);
      W.AddFull(Rate100Hz, F);
    }
    for (int I = 0; I < 30; ++I) {
      TShortSample S;
      S.AltDm = 300 - 10 * I;
      W.AddShort(Rate10Hz, S);
    }
    W.AddOtherPage(0x42);
    const std::vector<uint8_t> B = W.Bytes(1, 7);
    char Name[32];
    std::snprintf(Name, sizeof Name, "%08X.log", Id);
    SeedWrite("flight_log", Name, std::string(B.begin(), B.end()));
  }
}

// A record with its line end, as the seeds' firmware files have them.
std::string SeedHexRecord(int Type, uint32_t Address, const std::vector<uint8_t>& Data) {
  return orvalin_test::HexRecord(Type, Address, Data) + "\r\n";
}

void SeedFirmware() {
  const uint32_t Id = controller::FirmwareIdUsbBootloader;
  std::string F = SeedHexRecord(4, 0, {0x08, 0x00});
  F += SeedHexRecord(0, 0x1000, {uint8_t(Id >> 24), uint8_t(Id >> 16), uint8_t(Id >> 8), uint8_t(Id), 3, 7, 0xAB, 0xCD});
  for (uint32_t A = 0x1008; A < 0x1088; A += 16) {
    std::vector<uint8_t> D(16);
    for (size_t I = 0; I < D.size(); ++I) D[I] = uint8_t(A + I);
    F += SeedHexRecord(0, A, D);
  }
  F += SeedHexRecord(1, 0, {});
  SeedWrite("firmware_hex", "selka.hex", F);
}

void SeedSettingsFiles() {
  const std::string Tmp = (SeedRoot / "seed.tmp").string();
  controller::SaveTarvoSettingsFile(Tmp, controller::DefaultSettings(controller::TarvoRangeBlocks()));
  SeedWrite("settings_cfg", "tarvo.cfg", SeedRead(Tmp));
  controller::SaveSelkaSettingsFile(Tmp, controller::DefaultSettings(controller::SelkaRangeBlocks()));
  SeedWrite("settings_cfg", "selka.cfg", SeedRead(Tmp));
  fs::remove(Tmp);
  {
    TSettingsIni Ini(Tmp);
    TProgramSettings S;
    S.FormWidth = 1100;
    S.FormHeight = 700;
    SaveAllSettings(Ini, S);
    SaveDisplaySettingsTwin(Ini, 1, S);
    SaveDisplaySettingsTwin(Ini, 2, S);
    WriteViewOptions(Ini, S.View);
    WriteLineWidths(Ini, S.LineWidths);
    WriteSelkaMarkers(Ini, S);
    WriteTarvoMarkers(Ini, S);
  }
  SeedWrite("settings_ini", "settings.ini", SeedRead(Tmp));
  fs::remove(Tmp);
}

// A page header, a data band over eight records, a page footer and a small script.
std::unique_ptr<TrptReport> SeedReport() {
  std::unique_ptr<TrptReport> R = FuzzNewReport();
  new TrptDataPage(R.get());
  auto* Page = new TrptReportPage(R.get());
  Page->SetName("Page1");
  Page->LeftMargin = Page->RightMargin = Page->TopMargin = Page->BottomMargin = 10;
  Page->SetPaperHeight(80);
  auto* D = new TrptUserDataSet(Page);
  D->SetName("Recs");
  D->RangeEnd = reCount;
  D->RangeEndCount = 8;
  R->DataSets.Add()->SetDataSet(D);
  auto Memo = [](TrptComponent* Parent, const std::string& Name, const std::string& Text, long double Top) {
    auto* M = new TrptMemoView(Parent);
    M->SetName(Name);
    M->SetBounds(0, Top, 200, 18);
    M->SetText(Utf8ToUtf16(Text));
  };
  auto* H = new TrptPageHeader(Page);
  H->SetName("PageHeader1");
  H->SetBounds(0, 0, 600, 30);
  Memo(H, "Head", "Страница [Page#] из [TotalPages#]", 0);
  auto* B = new TrptMasterData(Page);
  B->SetName("Master1");
  B->SetBounds(0, 40, 600, 40);
  B->SetDataSet(D);
  Memo(B, "Row", "Запись [Line#] из [TotalPages#]", 0);
  auto* F = new TrptPageFooter(Page);
  F->SetName("PageFooter1");
  F->SetBounds(0, 200, 600, 25);
  Memo(F, "Foot", "[Date]", 0);
  TStringList Script;
  Script.SetText("var n: Integer;\r\nbegin\r\n  n := 3;\r\nend.\r\n");
  R->SetScriptText(&Script);
  return R;
}

void SeedReports() {
  std::unique_ptr<TrptReport> R = SeedReport();
  {
    TStringStream S;
    R->SaveToStream(S);
    SeedWrite("report_template", "three_bands.xml", S.DataString());
  }
  if (!R->Prepare()) std::fprintf(stderr, "the seed report does not prepare: %s\n", R->Errors.Text().c_str());
  TStringStream S;
  R->PreviewPages->SaveToStream(S);
  SeedWrite("prepared_report", "two_pages.vpr", S.DataString());
}

// Hex text of Bytes, as a prepared report keeps its pictures.
std::string SeedHex(const std::string& Bytes) {
  static const char Digits[] = "0123456789ABCDEF";
  std::string Out;
  for (const unsigned char B : Bytes) {
    Out += Digits[B >> 4];
    Out += Digits[B & 15];
  }
  return Out;
}

// The prepared report with a picture on its page whose header promises more pixels than its data
// can hold: a JPEG whose frame says 16384 x 16384, and an RLE BMP of as many pixels in a few runs.
void SeedPromisingPictures() {
  TBitmap Small(8, 8, pf24bit);
  Small.Canvas()->Brush()->SetColor(clRed);
  Small.Canvas()->FillRect(TRect(0, 0, 8, 8));
  TJPEGImage Jpeg;
  Jpeg.Assign(&Small);
  TStringStream JpegBytes;
  Jpeg.SaveToStream(JpegBytes);
  const std::string Good = JpegBytes.DataString();
  const size_t Sof = Good.find("\xFF\xC0");
  if (Sof == std::string::npos) return;
  std::string Huge = Good;
  Huge.replace(Sof + 5, 4, std::string("\x40\x00\x40\x00", 4));
  std::string Rle = "BM";
  auto Le = [&Rle](uint32_t V, int N) {
    for (int I = 0; I < N; ++I) Rle.push_back(char(V >> (8 * I)));
  };
  Le(54 + 1024 + 8, 4), Le(0, 4), Le(54 + 1024, 4), Le(40, 4), Le(16384, 4), Le(16384, 4), Le(1, 2), Le(8, 2);
  Le(1, 4), Le(8, 4), Le(0, 4), Le(0, 4), Le(256, 4), Le(0, 4);
  Rle += std::string(1024, '\x40');
  Rle += std::string("\xFF\x01\xFF\x02\x00\x00\x00\x01", 8);
  const std::pair<const char*, std::string> Pictures[] = {{"jpeg_16384.vpr", Huge}, {"rle8_16384.vpr", Rle}};
  for (const auto& [Name, Bytes] : Pictures) {
    std::unique_ptr<TrptReport> R = SeedReport();
    TComponent* Header = R->FindComponent("PageHeader1");
    if (!Header) return;
    auto* P = new TrptPictureView(Header);
    P->SetName("Picture1");
    P->SetBounds(300, 0, 40, 30);
    P->Picture()->Assign(&Jpeg);
    if (!R->Prepare()) continue;
    TStringStream S;
    R->PreviewPages->SaveToStream(S);
    std::string Vpr = S.DataString();
    // The sound picture's hex, wherever the picture cache keeps it, becomes the promising one.
    const size_t At = Vpr.find(SeedHex(Good));
    if (At == std::string::npos) continue;
    Vpr.replace(At, 2 * Good.size(), SeedHex(Bytes));
    SeedWrite("prepared_report", Name, Vpr);
  }
}

void SeedHidReplies() {
  // The sound exchanges: nothing laid over the device's replies.
  SeedWrite("hid_replies", "settings_read", std::string(1, '\0') + std::string(1024, '\0'));
  SeedWrite("hid_replies", "log_download", std::string(1, '\1') + std::string(4096, '\0'));
}

// Metafiles of the shapes that once crashed or stalled the player: a saved-state index of
// INT_MIN, a pattern brush without its bits, paths taken as the clip that reach far beyond the
// picture, a clip region of many rectangles and a WMF making objects far past its table (small
// versions of each, so that every mutation of them stays quick).
void SeedHostileMetafiles() {
  using namespace orvalin_test;
  auto RedBlock = [](TEmfWriter& E) { E.Brush(7, 0, 0x0000FF).Select(7).Rec(Emr::Rectangle, {10, 10, 30, 30}); };
  TEmfWriter Restore(40, 40);
  Restore.Rec(Emr::SaveDC, {}).Rec(Emr::RestoreDC, {int32_t(0x80000000u)});
  RedBlock(Restore);
  SeedWrite("metafile", "emf-restore-int-min", Restore.Bytes());
  std::string Pattern;
  for (uint32_t V : {1u, 0u, 32u, 40u, 0u, 0u}) MfPut32(Pattern, V);
  TEmfWriter NoBits(40, 40);
  NoBits.Raw(Emr::CreateDibPatternBrushPt, Pattern + MfDib24(4, 4, std::vector<uint32_t>(16, 0xFF0000)).substr(0, 40))
      .Select(1);
  RedBlock(NoBits);
  SeedWrite("metafile", "emf-pattern-brush-without-bits", NoBits.Bytes());
  TEmfWriter Tall(40, 40);
  Tall.Rec(Emr::BeginPath, {})
      .Points(Emr::Polygon, {{0, -(1 << 30)}, {40, -(1 << 30)}, {40, 1 << 30}, {0, 1 << 30}})
      .Rec(Emr::EndPath, {});
  Tall.Rec(Emr::SelectClipPath, {5});
  RedBlock(Tall);
  SeedWrite("metafile", "emf-clip-path-a-billion-tall", Tall.Bytes());
  TEmfWriter Far(40, 40);
  Far.Rec(Emr::BeginPath, {})
      .Points(Emr::PolyBezier, {{0, 0}, {20, 1 << 30}, {40, -(1 << 30)}, {40, 0}})
      .Rec(Emr::EndPath, {})
      .Rec(Emr::SelectClipPath, {5});
  RedBlock(Far);
  SeedWrite("metafile", "emf-clip-path-far-bezier", Far.Bytes());
  // 2,000 rectangles of a checkerboard over a 400 x 400 picture, each its own box.
  std::string Region;
  MfPut32(Region, 0), MfPut32(Region, 5);
  for (uint32_t V : {32u, 1u, 2000u, 2000u * 16, 0u, 0u, 400u, 400u}) MfPut32(Region, V);
  for (uint32_t I = 0; I < 2000; ++I) {
    uint32_t Y = I / 100 * 2, X = I % 100 * 4 + Y / 2 % 2 * 2;
    for (uint32_t V : {X, Y, X + 2, Y + 2}) MfPut32(Region, V);
  }
  for (int I = 0; I < 4; ++I) Region[size_t(I)] = char(((Region.size() - 8) >> (8 * I)) & 0xFF);
  TEmfWriter Clip(400, 400);
  Clip.Raw(Emr::ExtSelectClipRgn, Region);
  RedBlock(Clip);
  SeedWrite("metafile", "emf-clip-region-2000-rectangles", Clip.Bytes());
  // 3,000 objects made in a table of 1,000 slots, every third one given back.
  TWmfWriter Objects(40, 40, 1000);
  for (int I = 0; I < 3000; ++I) {
    Objects.Rec(Wmr::CreatePalette, {});
    if (I % 3 == 2) Objects.Rec(Wmr::DeleteObject, {I / 3 % 1000});
  }
  Objects.Rec(Wmr::DeleteObject, {0}).Brush(0, 0x0000FF).Select(0).Rec(Wmr::Rectangle, {30, 30, 10, 10});
  SeedWrite("metafile", "wmf-3000-objects", Objects.Bytes());
}

// Metafiles with a record of every kind the reader plays, in both formats.
void SeedMetafiles() {
  using namespace orvalin_test;
  std::vector<uint32_t> Tile = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0, 0x808080};
  TEmfWriter E(64, 48);
  E.Rec(Emr::SetMapMode, {8})
      .Rec(Emr::SetWindowExtEx, {640, 480})
      .Rec(Emr::SetViewportExtEx, {64, 48})
      .Rec(Emr::SetWindowOrgEx, {0, 0})
      .Rec(Emr::SetViewportOrgEx, {0, 0});  // anisotropic
  E.Pen(1, 0x10000 | 2, 30, 0x0000FF).Brush(2, 0, 0x00FF00).Select(1).Select(2);
  E.Rec(Emr::Rectangle, {50, 50, 300, 200})
      .Rec(Emr::Ellipse, {320, 40, 600, 240})
      .Rec(Emr::RoundRect, {20, 260, 300, 460, 60, 60});
  E.Rec(Emr::Arc, {320, 260, 620, 460, 320, 300, 620, 300}).Rec(Emr::Pie, {330, 270, 610, 450, 600, 360, 330, 360});
  E.Rec(Emr::Chord, {340, 280, 600, 440, 340, 360, 600, 360});
  E.Rec(Emr::MoveToEx, {10, 10}).Rec(Emr::LineTo, {630, 470});
  std::string Poly16(16, '\0');
  for (uint32_t V : {2u, 6u, 3u, 3u}) MfPut32(Poly16, V);
  for (int V : {10, 10, 100, 10, 50, 90, 200, 200, 300, 200, 250, 300}) MfPut16(Poly16, uint32_t(V));
  E.Raw(Emr::PolyPolygon16, Poly16);                                           // poly-polygon, 16-bit points
  E.Points(Emr::PolyBezier, {{10, 400}, {100, 300}, {200, 470}, {300, 400}});  // Bezier
  E.Rec(Emr::SaveDC, {})
      .Rec(Emr::IntersectClipRect, {100, 100, 500, 400})
      .Rec(Emr::SetWorldTransform, {0x3F3504F3, 0x3F3504F3, int32_t(0xBF3504F3), 0x3F3504F3, 320, 0});
  E.Rec(Emr::BeginPath, {})
      .Points(Emr::Polyline, {{0, 0}, {100, 0}, {100, 100}})
      .Rec(Emr::CloseFigure, {})
      .Rec(Emr::EndPath, {})
      .Rec(Emr::FillPath, {0, 0, 0, 0});
  E.Rec(Emr::RestoreDC, {-1});
  E.Font(3, -40, u"Arial")
      .Select(3)
      .Rec(Emr::SetTextAlign, {0})
      .Rec(Emr::SetTextColor, {0x000080})
      .Rec(Emr::SetBkColor, {0xC0C0C0})
      .Rec(Emr::SetBkMode, {2});
  E.Text(20, 20, u"Высота 1234 m");
  E.StretchDib(400, 300, 200, 150, 3, 2, MfDib24(3, 2, Tile), 0x00CC0020);
  E.Rec(Emr::BitBlt,
        {0, 0, 0, 0, 0, 0, 20, 20, 0x00F00021, 0, 0, 0x3F800000, 0, 0, 0x3F800000, 0, 0, 0, 0, 0, 0, 0, 0});
  std::string Pattern(8, '\0');
  for (uint32_t V : {6u, 0u, 32u, 40u, 72u, uint32_t(MfDib24(3, 2, Tile).size() - 40)}) MfPut32(Pattern, V);
  E.Raw(Emr::CreateDibPatternBrushPt, Pattern.substr(8) + MfDib24(3, 2, Tile))
      .Select(6)
      .Rec(Emr::Rectangle, {0, 0, 640, 40});  // pattern brush
  std::string Ansi(16, '\0');
  for (uint32_t V : {1u, 0u, 0u, 20u, 420u, 4u, 76u, 0u, 0u, 0u, 0u, 0u, 0u}) MfPut32(Ansi, V);
  E.Raw(Emr::ExtTextOutA, Ansi + "Land");  // text in single bytes
  E.Rec(Emr::SelectObject, {int32_t(0x80000000u | 5)}).Rec(Emr::DeleteObject, {2});
  SeedWrite("metafile", "emf-every-record", E.Bytes());
  SeedWrite("metafile", "emf-picture",
            TEmfWriter(8, 8).StretchDib(0, 0, 8, 8, 3, 2, MfDib24(3, 2, Tile), 0x00CC0020).Bytes());

  TWmfWriter W(64, 48);
  W.Rec(Wmr::SetWindowOrg, {0, 0}).Rec(Wmr::SetWindowExt, {480, 640});
  W.Pen(0, 3, 0x0000FF).Brush(2, 0x00FF00, 3).Select(0).Select(1);
  W.Rec(Wmr::Rectangle, {200, 300, 50, 50})
      .Rec(Wmr::Ellipse, {240, 600, 40, 320})
      .Rec(Wmr::RoundRect, {60, 60, 460, 300, 260, 20});
  W.Rec(Wmr::Arc, {300, 620, 300, 320, 460, 620, 260, 320}).Rec(Wmr::Pie, {360, 330, 360, 600, 450, 610, 270, 330});
  W.Rec(Wmr::MoveTo, {10, 10}).Rec(Wmr::LineTo, {470, 630});
  W.Points(Wmr::Polygon, {{10, 10}, {100, 10}, {50, 90}}).Points(Wmr::Polyline, {{200, 200}, {300, 200}, {250, 300}});
  W.Rec(Wmr::PolyPolygon, {2, 3, 3, 10, 10, 100, 10, 50, 90, 200, 200, 300, 200, 250, 300});
  W.Rec(Wmr::SaveDC, {}).Rec(Wmr::IntersectClipRect, {400, 500, 100, 100}).Rec(Wmr::RestoreDC, {-1});
  W.Font(-40, "Arial").Select(2).Rec(Wmr::SetTextColor, {0x0080, 0}).Rec(Wmr::SetBkMode, {1});
  W.TextOut(20, 20, "Apogee 1234");
  W.Rec(Wmr::ExtTextOut, {60, 20, 4, 0}, "Land");
  W.StretchDib(400, 300, 200, 150, 3, 2, MfDib24(3, 2, Tile), 0x00CC0020);
  W.Rec(Wmr::DeleteObject, {1});
  SeedWrite("metafile", "wmf-every-record", W.Bytes());
  SeedHostileMetafiles();
}

// A script of 6,000 plain statements (JsScript: the first byte picks the language), so that every
// run of the script target compiles a long program within its budget.
void SeedScripts() {
  std::string Text = "\x03var i;\n";
  for (int I = 0; I < 6000; ++I) Text += "i = i + 1;\n";
  SeedWrite("script", "many_statements", Text);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER (corpus/<target>/ is made below it)\n", argv[0]);
    return 2;
  }
  SeedRoot = argv[1];
  SeedFlightLogs();
  SeedFirmware();
  SeedSettingsFiles();
  SeedReports();
  SeedPromisingPictures();
  SeedHidReplies();
  SeedMetafiles();
  SeedScripts();
  return 0;
}
