// A real printer queue in the test's Wine prefix: Wine's PostScript driver
// with a port that the spooler writes into a file, and the Linux tools that
// turn that file into PDF facts (page count, page size, text).
#pragma once

#include <windows.h>
#include <winspool.h>

#include <cctype>
#include <string>

#include "core/res_text.h"
#include "tests/unix_shell.h"
#include "outside/lvlocale/lvlocale.h"
#include "outside/lvplug8/lvplug8.h"
#include "reports/printer_settings.h"

namespace test_printer {

using unix_shell::ReadText;
using unix_shell::RunUnixShell;
using unix_shell::UnixPath;
using unix_shell::WriteText;

inline constexpr char kPrinterName[] = "LvTestQueue";
inline constexpr char kPortName[] = "LVTESTPORT:";
inline constexpr char kDriverName[] = "Wine PostScript Driver";

// An A4/Letter PostScript device description of our own.
inline constexpr char kPpd[] =
    "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n*PCFileName: \"LVTEST.PPD\"\n*Manufacturer: \"Ledvik\"\n"
    "*Product: \"(Ledvik test printer)\"\n*ModelName: \"Ledvik test PostScript printer\"\n"
    "*ShortNickName: \"Ledvik test printer\"\n*NickName: \"Ledvik test PostScript printer\"\n"
    "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: True\n*DefaultColorSpace: RGB\n"
    "*FileSystem: False\n*Throughput: \"10\"\n*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
    "*OpenUI *Resolution: PickOne\n*DefaultResolution: 300dpi\n*Resolution 300dpi: \"\"\n*CloseUI: *Resolution\n"
    "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n"
    "*PageSize A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n"
    "*PageSize Letter/Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n*CloseUI: *PageSize\n"
    "*OpenUI *PageRegion: PickOne\n*DefaultPageRegion: A4\n"
    "*PageRegion A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n"
    "*PageRegion Letter/Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n*CloseUI: *PageRegion\n"
    "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"12 12 583 830\"\n"
    "*ImageableArea Letter/Letter: \"12 12 600 780\"\n*DefaultPaperDimension: A4\n"
    "*PaperDimension A4/A4: \"595.3 841.9\"\n*PaperDimension Letter/Letter: \"612 792\"\n"
    "*DefaultFont: Courier\n*Font Courier: Standard \"(002.004S)\" Standard ROM\n"
    "*Font Helvetica: Standard \"(001.006S)\" Standard ROM\n";

inline std::string TempFolder() {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  std::string path = std::string(folder) + "lv_print_test\\";
  CreateDirectoryA(path.c_str(), nullptr);
  return path;
}

// What the queue writes: the file behind the port.
inline std::string QueueFile() { return TempFolder() + "queue.ps"; }

// Adds the printer to the prefix (once) and makes it the default.
inline bool InstallQueue() {
  HKEY key;
  if (RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Wine\\Printing\\Spooler", &key) != ERROR_SUCCESS) return false;
  const std::string target = UnixPath(QueueFile());
  RegSetValueExA(key, kPortName, 0, REG_SZ, reinterpret_cast<const BYTE*>(target.c_str()), DWORD(target.size() + 1));
  RegCloseKey(key);

  // The description is written afresh: the driver reads it from its folder.
  char folder[MAX_PATH] = {};
  DWORD needed = 0;
  GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder), sizeof folder, &needed);
  if (!WriteText(std::string(folder) + "\\lvtest.ppd", kPpd)) return false;
  CreateDirectoryA((std::string(folder) + "\\3").c_str(), nullptr);
  WriteText(std::string(folder) + "\\3\\lvtest.ppd", kPpd);
  HANDLE printer = nullptr;
  if (!OpenPrinterA(const_cast<char*>(kPrinterName), &printer, nullptr)) {
    DRIVER_INFO_3A driver{};
    driver.cVersion = 3;
    driver.pName = const_cast<char*>(kDriverName);
    driver.pDriverPath = const_cast<char*>("wineps.drv");
    driver.pDataFile = const_cast<char*>("lvtest.ppd");
    driver.pConfigFile = const_cast<char*>("wineps.drv");
    driver.pHelpFile = const_cast<char*>("");
    driver.pDependentFiles = const_cast<char*>("\0");
    driver.pDefaultDataType = const_cast<char*>("RAW");
    AddPrinterDriverExA(nullptr, 3, reinterpret_cast<BYTE*>(&driver), APD_COPY_NEW_FILES);
    PRINTER_INFO_2A info{};
    info.pPrinterName = const_cast<char*>(kPrinterName);
    info.pPortName = const_cast<char*>(kPortName);
    info.pDriverName = const_cast<char*>(kDriverName);
    info.pPrintProcessor = const_cast<char*>("WinPrint");
    info.pDatatype = const_cast<char*>("RAW");
    printer = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    if (!printer) return false;
  }
  ClosePrinter(printer);
  return SetDefaultPrinterA(kPrinterName) != FALSE;
}

// The printer of InstallQueue; the plug-in's printer entries are bound and
// the texts of printing loaded.
inline bool Install() {
  LoadLibraryA(LVLOCALE_FILE_NAME);
  InitLocaleModule();
  if (!InstallQueue()) return false;
  static HMODULE plugin = LoadLibraryA(LVPLUG8_FILE_NAME);
  PrinterPluginHooks.Proc = [](const char* name) { return plugin ? GetProcAddress(plugin, name) : nullptr; };
  CreateProgramPrinterSettings();
  return PrinterSettings().DeviceName() == kPrinterName;
}

struct TPdfFacts {
  int Pages = 0;
  std::string PageSize;  // "595 x 842"
  int Rotation = 0;      // degrees
  std::string Text;  // in reading order, without white space
};

// The PostScript file made into PDF and read by pdfinfo and pdftotext.
inline TPdfFacts ReadPostScript(const std::string& psFile) {
  // The spooler may still be writing: wait (with a limit) for the trailer
  // and a size that holds still.
  // A loaded machine may take a while: up to half a minute.
  size_t lastSize = 0;
  for (int poll = 0; poll < 600; ++poll) {
    const std::string text = ReadText(psFile);
    if (text.find("%%EOF") != std::string::npos && text.size() == lastSize) break;
    lastSize = text.size();
    unix_shell::WaitForOutside(50);
  }
  const std::string ps = UnixPath(psFile), pdf = ps + ".pdf", info = ps + ".info", text = ps + ".txt";
  TPdfFacts facts;
  // Ghostscript reports its errors on standard output: both go to the log.
  for (int attempt = 0; attempt < 3 && facts.Pages == 0; ++attempt) {
    if (attempt > 0) unix_shell::WaitForOutside(500);
    DeleteFileA((psFile + ".info").c_str());
    if (!RunUnixShell("ps2pdf -dAutoRotatePages=/PageByPage '" + ps + "' '" + pdf + "' > '" + ps + ".log' 2>&1 && pdfinfo '" +
                      pdf + "' > '" + info + "' 2>> '" + ps + ".log' && pdftotext -raw '" + pdf + "' '" + text + "'"))
      continue;
    std::string infoText;
    for (int poll = 0; poll < 40 && infoText.find("Pages:") == std::string::npos; ++poll) {
      infoText = ReadText(psFile + ".info");
      if (infoText.find("Pages:") == std::string::npos) unix_shell::WaitForOutside(50);
    }
    const size_t pages = infoText.find("Pages:");
    if (pages != std::string::npos) facts.Pages = std::atoi(infoText.c_str() + pages + 6);
    const size_t size = infoText.find("Page size:");
    if (size != std::string::npos) {
      const size_t from = infoText.find_first_not_of(' ', size + 10);
      const size_t pts = infoText.find(" pts", from);
      facts.PageSize = infoText.substr(from, pts - from);
    }
    const size_t rotation = infoText.find("Page rot:");
    if (rotation != std::string::npos) facts.Rotation = std::atoi(infoText.c_str() + rotation + 9);
    facts.Text.clear();
    for (char c : ReadText(psFile + ".txt"))
      if (!isspace(static_cast<unsigned char>(c))) facts.Text += c;
  }
  if (facts.Pages == 0)
    ADD_FAILURE() << psFile << " (" << ReadText(psFile).size() << " bytes, Unix path '" << ps
                  << "') did not convert: " << ReadText(psFile + ".log")
                  << " info: " << ReadText(psFile + ".info").size() << " bytes";
  return facts;
}

}  // namespace test_printer
