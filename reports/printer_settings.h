// The program's printer settings: the chosen printer's DEVMODE and DEVNAMES
// blocks and the state of the print dialog kept between dialogs, the
// printer device context, the paper size, and a named printer selected for
// one job. Printer names come from the environment plug-in's envPrn entries.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/short_str.h"

struct TPageSetup;

// The plug-in's entries by name, installed by the shell when the plug-in is
// bound; a nil finder leaves names empty and operations without effect.
// Calls go through the plug-in's floating-point bracket (PluginFpuHooks).
struct TPrinterPluginHooks {
  FARPROC (*Proc)(const char* name) = nullptr;
};
extern TPrinterPluginHooks PrinterPluginHooks;

ShortStr PrinterSysDefaultName();
ShortStr PrinterAppDefaultName();
bool PrinterSetAppDefault(const ShortStr& name);
std::vector<std::string> PrinterAllNames();
// Whether the computer has any printer (the system's list, not the plug-in's).
bool PrinterInstalled();

// PrintDlgA, replaceable by tests that answer the dialog themselves.
using PrintDialogFunction = BOOL(WINAPI*)(LPPRINTDLGA);
extern PrintDialogFunction PrintDialogCall;

inline constexpr uint16_t kUnknownPage = 65535;
inline constexpr uint16_t kTextPrinterOn = 13001;

class TPrinterSettings {
 public:
  uint32_t Flags = 0;
  uint16_t Copies = 1;
  uint16_t MinPage = kUnknownPage, MaxPage = kUnknownPage, FromPage = kUnknownPage, ToPage = kUnknownPage;
  HGLOBAL DevMode = nullptr;
  HGLOBAL DevNames = nullptr;
  uint32_t LastError = 0;

  // Default state, then the system's default printer.
  TPrinterSettings();
  ~TPrinterSettings();
  TPrinterSettings(const TPrinterSettings&) = delete;
  TPrinterSettings& operator=(const TPrinterSettings&) = delete;

  void SetDefaultState();
  // One PrintDlgA call; the device context when the flags ask for one.
  bool RunPrintDialog(HWND owner, uint32_t flags, HDC* dc);
  void ResetToDefault();
  // Nil when there is none; the page setup's orientation goes into the
  // device mode before and comes back after.
  HDC GetDC(HWND owner, bool showDialog, TPageSetup* pageSetup);
  bool SetupDialog(HWND owner, TPageSetup* pageSetup);
  ShortStr DeviceName() const;
  ShortStr PortName() const;
  ShortStr DriverName() const;
  // "device на port".
  ShortStr Description() const;
  void SetCopies(uint16_t copies);
  // The plug-in makes the named printer this one's; default state after.
  bool SetAppDefault(const ShortStr& name);
  // A named printer for one job; refused while one is selected.
  bool SelectByName(const ShortStr& name);
  void RestoreSaved();
  bool HasSaved() const { return saved_ != nullptr; }
  // Millimetres; 210 x 297 where neither the mode nor the driver says.
  SIZE PaperSizeMm() const;

 private:
  struct TSavedState {
    uint32_t Flags;
    uint16_t Copies, MinPage, MaxPage, FromPage, ToPage;
    HGLOBAL DevMode, DevNames;
  };
  std::unique_ptr<TSavedState> saved_;
  void FreeHandles();
  ShortStr NameAt(int which) const;
  void SetOrientation(const TPageSetup* pageSetup);
  void TakeOrientation(TPageSetup* pageSetup);
};

// The program-wide settings: made at start-up, gone at the end; nil before.
extern std::unique_ptr<TPrinterSettings> ProgramPrinterSettings;
void CreateProgramPrinterSettings();
void DestroyProgramPrinterSettings();
// The program's settings, made on first use.
TPrinterSettings& PrinterSettings();

// The paper size of a device mode block (nil: 210 x 297, see above);
// device and port name the driver to ask for its paper list.
SIZE PaperSizeOfDevMode(HGLOBAL devMode, const char* device, const char* port);
