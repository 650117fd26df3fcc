// The main window's menu entries that write files: the GPS track and the CSV table of the
// loaded log, the screenshots of the chart and of the window, and printing the chart.
#include <filesystem>
#include <memory>

#include "classlib/graphics.h"
#include "classlib/jpeg.h"
#include "common/remembered_folders.h"
#include "platform/core/synch.h"
#include "platform/print/print.h"
#include "png/png_picture.h"
#include "report/report.h"
#include "viewer/log_exports.h"
#include "viewer/main_window.h"

namespace {

// Runs the save dialog of an export and writes the file; a file that cannot be written is said.
void RunExport(TForm1& Form, TSaveDialog& Dialog, const char* Kind, const char* Extension,
               void (*Save)(const TFlightLog&, const std::string&)) {
  if (!Form.RunRememberingDialog(Dialog, Kind, Form.LogNameWith(Extension, ""), GetCurrentDir())) return;
  try {
    Save(Form.FlightLog, Dialog.FileName);
  } catch (const Exception& e) {
    if (Form.ShowFileError) Form.ShowFileError(e.Message());
  }
}

}  // namespace

void TForm1::N18Click(TObject*) { RunExport(*this, *kSaveDialog1, kKmlExportFolder, ".kml", &SaveKmlExport); }

void TForm1::N51Click(TObject*) {
  if (FlightLog.SampleIndex() == 0) {
    if (WarningDialog) WarningDialog(GraphNotLoadedText);
    return;
  }
  RunExport(*this, *kSaveDialogExport, kCsvExportFolder, ".csv", &SaveCsvExport);
}

void TForm1::N17Click(TObject*) {
  if (!RunScreenshotDialog()) return;
  SaveScreenshot(SavePictureDialog1->FileName, SavePictureDialog1->FilterIndex, Chart1->Width() + 5,
                 Chart1->Height() + 5);
}

void TForm1::N19Click(TObject*) {
  if (!RunScreenshotDialog()) return;
  SaveScreenshot(SavePictureDialog1->FileName, SavePictureDialog1->FilterIndex, Width() - 18, Height() - 75);
}

bool TForm1::RunScreenshotDialog() {
  // without a log, the name the dialog last held (the layout's "Screenshot" at first)
  TSavePictureDialog& d = *SavePictureDialog1;
  const char* extension = d.FilterIndex == 2 ? ".jpeg" : ".png";
  return RunRememberingDialog(d, kScreenshotFolder, LogNameWith(extension, ExtractFileName(d.FileName)),
                              GetCurrentDir());
}

void TForm1::SaveScreenshot(const std::string& FileName, int FilterIndex, int W, int H) {
  // the dialog has to be gone from the screen before its pixels are copied
  for (int i = 0; i < 2; ++i) {
    Sleep(50);
    Application->ProcessMessages();
  }
  if (W <= 0 || H <= 0 || !HandleAllocated()) return;
  TBitmap shot;
  shot.SetPixelFormat(pf24bit);
  shot.SetSize(W, H);
  // From the chart's top-left corner on the window (title bar and borders counted), wherever
  // this frame and menu put it.
  RECT frame{};
  GetWindowRect(Handle(), &frame);
  const TPoint corner = Chart1->ClientToScreen(TPoint(0, 0));
  HDC dc = GetWindowDC(Handle());
  BitBlt(shot.Canvas()->Handle(), 0, 0, W, H, dc, corner.X - frame.left, corner.Y - frame.top, SRCCOPY);
  ReleaseDC(Handle(), dc);
  try {
    if (FilterIndex == 2) {
      TJPEGImage jpeg;
      jpeg.Assign(&shot);
      jpeg.SaveToFile(FileName);
    } else {
      TPngPicture png;
      png.Assign(&shot);
      png.Image().RowFilterSet = TFilters{rfSub, rfUp};
      png.SaveToFile(FileName);
    }
  } catch (const Exception& e) {
    if (ShowFileError) ShowFileError(e.Message());
  }
}

void TForm1::N31Click(TObject*) {
  if (!RunPrintDialog || !RunPrintDialog(*PrintDialog1)) return;
  // printed on white paper, shown again on the window's colour whatever the printer answers
  Chart1->SetColor(clWhite);
  Application->ProcessMessages();
  Sleep(50);
  try {
    // the document, and so the file the PDF file printer proposes, is named after the log
    LogChart->Print(LogNameWith("", Chart1->Name()));
  } catch (const EAbort&) {
    // the file of the print-to-file printer was not chosen
  } catch (const Exception& e) {
    if (ShowFileError) ShowFileError(e.Message());
  }
  Chart1->SetColor(clBtnFace);
}

void TForm1::InstallPrintToFilePrompts() {
  TPrintToFilePrompts prompts;
  prompts.AskPath = [this](const std::string&, std::string& Path) {
    TSaveDialog dialog(nullptr);
    dialog.Title = "Сохранить документ в файл";
    dialog.Filter = "PDF (*.pdf)|*.pdf";
    dialog.DefaultExt = "pdf";
    dialog.Options.Include(TOpenOption::ofOverwritePrompt);
    // the folder of the last document saved, in this run or an earlier one; else the proposed
    // one (the home folder)
    const std::filesystem::path proposed(Path);
    if (!RunRememberingDialog(dialog, kPrintToFileFolder, proposed.filename().string(),
                              proposed.parent_path().string()))
      return false;
    Path = dialog.FileName;
    return true;
  };
  prompts.Written = [this](const std::string& Path) {
    if (ShowFileWritten) ShowFileWritten("Документ сохранен в файл\n" + Path);
  };
  SetPrintToFilePrompts(std::move(prompts));
  // The printouts' "Print to file" shares the folder.
  TrptWindowHooks& report = ReportWindowHooks();
  report.PrintFileFolder = [] { return RememberedFolder(kPrintToFileFolder, GetCurrentDir()); };
  report.PrintFileChosen = [](const std::string& File) { RememberFolderOfFile(kPrintToFileFolder, File); };
}

bool TForm1::RunRememberingDialog(TOpenDialog& Dialog, const char* Kind, const std::string& Name,
                                  const std::string& Otherwise) {
  Dialog.InitialDir = RememberedFolder(Kind, Otherwise);
  Dialog.FileName = Name;
  if (!RunFileDialog || !RunFileDialog(Dialog)) return false;
  RememberFolderOfFile(Kind, Dialog.FileName);
  return true;
}

std::string TForm1::LogNameWith(const char* Extension, const std::string& Otherwise) const {
  // the name of the log on the chart (a file that was refused is not it)
  if (FlightLog.FileNamePart.empty()) return Otherwise;
  return ChangeFileExt(FlightLog.FileNamePart, Extension);
}

void TForm1::InstallFolderStore() {
  // Each dialog's folder is a section of settings.ini: [PrintToFile] Folder=...
  TFolderStore store;
  store.Read = [this](const std::string& Kind) {
    TSettingsIni ini(SettingsFile);
    return ReadDialogFolder(ini, Kind);
  };
  store.Write = [this](const std::string& Kind, const std::string& Folder) {
    TSettingsIni ini(SettingsFile);
    WriteSettingsQuietly([&] { WriteDialogFolder(ini, Kind, Folder); });
  };
  SetFolderStore(std::move(store));
}
