// The program's printer settings and the plug-in's printer names.
#include "reports/printer_settings.h"

#include <commdlg.h>
#include <winspool.h>

#include <cstring>

#include "core/res_text.h"
#include "outside/lvplug8/lvplug8.h"
#include "reports/page_setup.h"
#include "script/builtins/xml_api.h"
#include "ui/application_base.h"

// Keeps the chosen printer as the pair of global handles that the Windows print dialog uses, a
// device mode and the device names, and derives the rest from them: printer contexts, names,
// orientation, copies and paper size. The handles change through RunPrintDialog or through the
// plug-in, whose entries are looked up by name at each call and may be absent. SelectByName sets
// the current state aside for a temporary printer, and RestoreSaved brings it back.
// PrinterSettings creates the single shared object on first use.
TPrinterPluginHooks PrinterPluginHooks;
PrintDialogFunction PrintDialogCall = &PrintDlgA;
std::unique_ptr<TPrinterSettings> ProgramPrinterSettings;

namespace {

constexpr size_t kNameBuffer = 256;
constexpr int kDeviceNameLimit = 127;

// Null when there is no plug-in hook or it does not know the name; callers then answer with an
// empty name, an empty list or false.
template <class Proc>
Proc PluginEntry(const char* name) {
  return PrinterPluginHooks.Proc ? reinterpret_cast<Proc>(PrinterPluginHooks.Proc(name)) : nullptr;
}

// Brackets a plug-in call with the two hooks; the destructor runs Leave on whatever path the scope
// is left.
struct TPluginCall {
  TPluginCall() { if (PluginFpuHooks.Enter) PluginFpuHooks.Enter(); }
  ~TPluginCall() { if (PluginFpuHooks.Leave) PluginFpuHooks.Leave(); }
};

// Inches n/d to millimetres the way the table has them: 25 to the inch,
// rounded as MulDiv rounds.
constexpr LONG InchesToMm(int n, int d) { return (n * 50 + d) / (2 * d); }
// 8.5 by 11 inches becomes 852 / 4 = 213 by 551 / 2 = 275 mm.
constexpr SIZE Inches(int wn, int wd, int hn, int hd) { return SIZE{InchesToMm(wn, wd), InchesToMm(hn, hd)}; }

struct TPaper {
  short Code;
  SIZE Size;
};
constexpr TPaper kPapers[] = {
    {1, Inches(17, 2, 11, 1)},  {2, Inches(17, 2, 11, 1)},  {18, Inches(17, 2, 11, 1)},
    {3, Inches(11, 1, 17, 1)},  {17, Inches(11, 1, 17, 1)}, {4, Inches(17, 1, 11, 1)},
    {5, Inches(17, 2, 14, 1)},  {6, Inches(11, 2, 17, 2)},  {7, Inches(15, 2, 21, 2)},
    {8, {297, 420}},            {9, {210, 297}},            {10, {210, 297}},
    {11, {148, 210}},           {12, {250, 354}},           {13, {182, 257}},
    {14, Inches(17, 2, 13, 1)}, {15, {215, 275}},           {16, Inches(10, 1, 14, 1)},
    {19, Inches(31, 8, 71, 8)}, {20, Inches(33, 8, 19, 2)}, {21, Inches(9, 2, 83, 8)},
    {22, Inches(9, 2, 11, 1)},  {23, Inches(5, 1, 23, 2)},
};

void WINAPI AddName(void* list, const char* name) {
  static_cast<std::vector<std::string>*>(list)->emplace_back(name);
}

}  // namespace

ShortStr PrinterSysDefaultName() {
  char buffer[kNameBuffer] = {};
  if (auto entry = PluginEntry<EnvPrnGetSysDefaultPrinterNameProc>("envPrnGetSysDefaultPrinterName")) {
    TPluginCall call;
    entry(buffer);
  }
  return CStrToShort(buffer);
}

ShortStr PrinterAppDefaultName() {
  char buffer[kNameBuffer] = {};
  if (auto entry = PluginEntry<EnvPrnGetAppDefaultPrinterNameProc>("envPrnGetAppDefaultPrinterName")) {
    // Fetched before the bracket opens, because the first use creates the settings and calls the
    // print dialog function.
    TPrinterSettings& settings = PrinterSettings();
    TPluginCall call;
    entry(settings.DevNames, settings.DevMode, buffer);
  }
  return CStrToShort(buffer);
}

bool PrinterSetAppDefault(const ShortStr& name) { return PrinterSettings().SetAppDefault(name); }

// The plug-in gets the addresses of both handles and may replace them. Flags, page range and
// copies are reset only when it succeeds.
bool TPrinterSettings::SetAppDefault(const ShortStr& name) {
  auto entry = PluginEntry<EnvPrnSetAppDefaultPrinterProc>("envPrnSetAppDefaultPrinter");
  if (!entry) return false;
  const std::string text(name.View());
  bool ok;
  {
    TPluginCall call;
    ok = entry(&DevNames, &DevMode, text.c_str()) != 0;
  }
  if (ok) SetDefaultState();
  return ok;
}

bool PrinterInstalled() {
  DWORD needed = 0, count = 0;
  // Only the buffer size is asked for; it stays 0 when there is no printer to list.
  EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed, &count);
  return needed > 0;
}

std::vector<std::string> PrinterAllNames() {
  std::vector<std::string> names;
  if (auto entry = PluginEntry<EnvPrnGetAllPrinterNamesProc>("envPrnGetAllPrinterNames")) {
    TPluginCall call;
    entry(&AddName, &names);
  }
  return names;
}

TPrinterSettings::TPrinterSettings() {
  // Has to come first, since the dialog call in ResetToDefault reads the page range and copies.
  SetDefaultState();
  ResetToDefault();
}

TPrinterSettings::~TPrinterSettings() {
  // Frees the temporary printer's handles and makes the saved ones current, so that the next line
  // frees those as well.
  RestoreSaved();
  FreeHandles();
}

void TPrinterSettings::SetDefaultState() {
  Flags = PD_HIDEPRINTTOFILE | PD_COLLATE;
  if (IsWindowsVersion6OrLater()) Flags |= PD_USEDEVMODECOPIESANDCOLLATE;
  MinPage = MaxPage = FromPage = ToPage = kUnknownPage;
  Copies = 1;
  LastError = 0;
}

void TPrinterSettings::FreeHandles() {
  if (DevMode) GlobalFree(DevMode);
  if (DevNames) GlobalFree(DevNames);
  DevMode = DevNames = nullptr;
}

// The single way to the Windows dialog: fills the structure from the fields, calls it, and reads
// the fields back. The handles are taken over in either case, the other settings only on success.
bool TPrinterSettings::RunPrintDialog(HWND owner, uint32_t flags, HDC* dc) {
  const bool newWindows = IsWindowsVersion6OrLater();
  PRINTDLGA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner ? owner : MainWindowHandle();
  dialog.hDevMode = DevMode;
  dialog.hDevNames = DevNames;
  dialog.Flags = flags;
  dialog.nMinPage = MinPage, dialog.nMaxPage = MaxPage, dialog.nFromPage = FromPage, dialog.nToPage = ToPage;
  dialog.nCopies = Copies;
  // With the copies kept in the device mode, the dialog starts from the larger count: Copies 1 and
  // a device mode of 3 show 3.
  if (newWindows && DevMode) {
    uint16_t modeCopies = 1;
    if (auto* mode = static_cast<DEVMODEA*>(GlobalLock(DevMode))) {
      if (mode->dmFields & DM_COPIES) modeCopies = static_cast<uint16_t>(mode->dmCopies);
      GlobalUnlock(DevMode);
    }
    dialog.nCopies = Copies > modeCopies ? Copies : modeCopies;
  }
  char folder[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, folder);
  const BOOL ok = PrintDialogCall(&dialog);
  // Put back so that relative file names elsewhere keep their meaning, whatever the dialog did to
  // the current directory.
  SetCurrentDirectoryA(folder);
  // Taken even after a failure, because the dialog may have freed or replaced the handles it was
  // given.
  DevMode = dialog.hDevMode;
  DevNames = dialog.hDevNames;
  if (dc) *dc = nullptr;
  if (!ok) {
    // 0 here means that the user cancelled; a real failure gives another code.
    LastError = CommDlgExtendedError();
    return false;
  }
  Flags = dialog.Flags;
  MinPage = dialog.nMinPage, MaxPage = dialog.nMaxPage, FromPage = dialog.nFromPage, ToPage = dialog.nToPage;
  // On newer Windows the chosen count stays in the device mode.
  Copies = newWindows ? 1 : dialog.nCopies;
  LastError = 0;
  if (dc) *dc = dialog.hDC;
  return true;
}

void TPrinterSettings::ResetToDefault() {
  // PD_RETURNDEFAULT demands that both handles be null on entry, otherwise the call fails.
  FreeHandles();
  RunPrintDialog(nullptr, PD_RETURNDEFAULT, nullptr);
}

void TPrinterSettings::SetOrientation(const TPageSetup* pageSetup) {
  if (!pageSetup || !DevMode) return;
  if (auto* mode = static_cast<DEVMODEA*>(GlobalLock(DevMode))) {
    mode->dmOrientation = (pageSetup->Flags & psLandscape) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    // A driver heeds only those fields whose bit is set.
    mode->dmFields |= DM_ORIENTATION;
    GlobalUnlock(DevMode);
  }
}

void TPrinterSettings::TakeOrientation(TPageSetup* pageSetup) {
  if (!pageSetup || !DevMode) return;
  if (auto* mode = static_cast<DEVMODEA*>(GlobalLock(DevMode))) {
    if (mode->dmOrientation == DMORIENT_LANDSCAPE) pageSetup->Flags |= psLandscape;
    else pageSetup->Flags &= ~psLandscape;
    GlobalUnlock(DevMode);
  }
}

// Tries the stored printer quietly first and falls back to the dialog function if that gives no
// context, so a dialog can appear even with showDialog false. The caller owns the context and has
// to delete it; null means cancelled or failed.
HDC TPrinterSettings::GetDC(HWND owner, bool showDialog, TPageSetup* pageSetup) {
  SetOrientation(pageSetup);
  HDC dc = nullptr;
  if (!showDialog && DevNames) {
    const std::string driver(DriverName().View()), device(DeviceName().View()), port(PortName().View());
    auto* mode = DevMode ? static_cast<DEVMODEA*>(GlobalLock(DevMode)) : nullptr;
    dc = CreateDCA(driver.substr(0, kDeviceNameLimit).c_str(), device.substr(0, kDeviceNameLimit).c_str(),
                   port.substr(0, kDeviceNameLimit).c_str(), mode);
    if (mode) GlobalUnlock(DevMode);
  }
  if (!dc) {
    // Flags holds what the last successful call returned, so it may still carry PD_RETURNDEFAULT
    // from ResetToDefault or PD_PRINTSETUP from SetupDialog. Either would bring up something other
    // than the print dialog.
    const uint32_t flags = (Flags | PD_RETURNDC) & ~(PD_RETURNDEFAULT | PD_PRINTSETUP);
    // The stored names claim to be the default printer but no longer match it. Without the handles
    // the dialog starts from the present default; this is tried once.
    if (!RunPrintDialog(owner, flags, &dc) && LastError == PDERR_DEFAULTDIFFERENT) {
      FreeHandles();
      RunPrintDialog(owner, flags, &dc);
    }
  }
  TakeOrientation(pageSetup);
  return dc;
}

bool TPrinterSettings::SetupDialog(HWND owner, TPageSetup* pageSetup) {
  SetOrientation(pageSetup);
  const bool ok = RunPrintDialog(owner, PD_PRINTSETUP, nullptr);
  // A cancelled dialog leaves the page setup's orientation alone.
  if (ok) TakeOrientation(pageSetup);
  return ok;
}

ShortStr TPrinterSettings::NameAt(int which) const {
  ShortStr name;
  if (!DevNames) return name;
  auto* names = static_cast<const DEVNAMES*>(GlobalLock(DevNames));
  if (!names) return name;
  const SIZE_T size = GlobalSize(DevNames);
  // The index is the one NameAt is called with: 0 driver, 1 device, 2 port.
  const WORD offsets[] = {names->wDriverOffset, names->wDeviceOffset, names->wOutputOffset};
  if (offsets[which] < size) {
    const char* text = reinterpret_cast<const char*>(names) + offsets[which];
    // The length is limited to the rest of the memory block, in case the text has no end mark
    // within it.
    name = ShortStr(std::string_view(text, strnlen(text, size - offsets[which])));
  }
  GlobalUnlock(DevNames);
  return name;
}

ShortStr TPrinterSettings::DriverName() const { return NameAt(0); }
ShortStr TPrinterSettings::DeviceName() const { return NameAt(1); }
ShortStr TPrinterSettings::PortName() const { return NameAt(2); }

ShortStr TPrinterSettings::Description() const {
  ShortStr text = DeviceName();
  text += " ";
  text += LoadResString(kTextPrinterOn);
  text += " ";
  text += PortName();
  return text;
}

// The count is kept in both places, as RunPrintDialog compares the two.
void TPrinterSettings::SetCopies(uint16_t copies) {
  Copies = copies;
  if (!IsWindowsVersion6OrLater() || !DevMode) return;
  if (auto* mode = static_cast<DEVMODEA*>(GlobalLock(DevMode))) {
    mode->dmCopies = static_cast<short>(copies);
    mode->dmFields |= DM_COPIES;
    GlobalUnlock(DevMode);
  }
}

bool TPrinterSettings::SelectByName(const ShortStr& name) {
  // Only one state can be set aside; a second selection is refused until RestoreSaved has run.
  if (saved_) return false;
  saved_ = std::make_unique<TSavedState>(TSavedState{Flags, Copies, MinPage, MaxPage, FromPage, ToPage, DevMode, DevNames});
  // The saved state now owns the handles. Clearing them here keeps the plug-in from changing or
  // freeing them. If the selection then fails, the old state remains set aside until RestoreSaved.
  DevMode = DevNames = nullptr;
  return SetAppDefault(name);
}

void TPrinterSettings::RestoreSaved() {
  if (!saved_) return;
  FreeHandles();
  Flags = saved_->Flags, Copies = saved_->Copies;
  MinPage = saved_->MinPage, MaxPage = saved_->MaxPage, FromPage = saved_->FromPage, ToPage = saved_->ToPage;
  DevMode = saved_->DevMode, DevNames = saved_->DevNames;
  LastError = 0;
  saved_.reset();
}

SIZE TPrinterSettings::PaperSizeMm() const {
  const std::string device(DeviceName().View()), port(PortName().View());
  return PaperSizeOfDevMode(DevMode, device.c_str(), port.c_str());
}

// Goes from the most exact source to the roughest: the size in the device mode, the table by paper
// code, the driver's own list, and last 210 by 297. Each step fills only a side that is still 0,
// so the result has no zero side, and callers can divide by it.
SIZE PaperSizeOfDevMode(HGLOBAL devMode, const char* device, const char* port) {
  SIZE size{0, 0};
  short paper = 0;
  bool landscape = false, byCode = false;
  if (devMode) {
    if (auto* mode = static_cast<const DEVMODEA*>(GlobalLock(devMode))) {
      // The device mode counts in tenths of a millimetre, so 2100 becomes 210.
      if (mode->dmFields & DM_PAPERWIDTH) size.cx = mode->dmPaperWidth / 10;
      if (mode->dmFields & DM_PAPERLENGTH) size.cy = mode->dmPaperLength / 10;
      byCode = (mode->dmFields & DM_PAPERSIZE) != 0;
      paper = mode->dmPaperSize;
      landscape = (mode->dmFields & DM_ORIENTATION) && mode->dmOrientation == DMORIENT_LANDSCAPE;
      GlobalUnlock(devMode);
    }
  }
  if ((size.cx == 0 || size.cy == 0) && byCode) {
    for (const TPaper& p : kPapers)
      if (p.Code == paper) {
        if (size.cx == 0) size.cx = p.Size.cx;
        if (size.cy == 0) size.cy = p.Size.cy;
        break;
      }
  }
  if ((size.cx == 0 || size.cy == 0) && byCode && device && *device) {
    // The first call only counts. The next two fill parallel lists, where the same index gives a
    // paper's code and its size in tenths of a millimetre; they are used only if both return that
    // same count.
    const int count = DeviceCapabilitiesA(device, port, DC_PAPERS, nullptr, nullptr);
    if (count > 0) {
      std::vector<WORD> codes(static_cast<size_t>(count));
      std::vector<POINT> sizes(static_cast<size_t>(count));
      if (DeviceCapabilitiesA(device, port, DC_PAPERS, reinterpret_cast<char*>(codes.data()), nullptr) == count &&
          DeviceCapabilitiesA(device, port, DC_PAPERSIZE, reinterpret_cast<char*>(sizes.data()), nullptr) == count)
        for (int i = 0; i < count; ++i)
          if (codes[static_cast<size_t>(i)] == static_cast<WORD>(paper)) {
            if (size.cx == 0) size.cx = sizes[static_cast<size_t>(i)].x / 10;
            if (size.cy == 0) size.cy = sizes[static_cast<size_t>(i)].y / 10;
            break;
          }
    }
  }
  if (size.cx == 0) size.cx = 210;
  if (size.cy == 0) size.cy = 297;
  // Done last because the sizes above are for upright paper: 210 by 297 becomes 297 by 210.
  if (landscape) std::swap(size.cx, size.cy);
  return size;
}

void CreateProgramPrinterSettings() { ProgramPrinterSettings = std::make_unique<TPrinterSettings>(); }
void DestroyProgramPrinterSettings() { ProgramPrinterSettings.reset(); }

// After DestroyProgramPrinterSettings the next call creates a new object with default settings,
// and references obtained earlier are no longer valid.
TPrinterSettings& PrinterSettings() {
  if (!ProgramPrinterSettings) CreateProgramPrinterSettings();
  return *ProgramPrinterSettings;
}
