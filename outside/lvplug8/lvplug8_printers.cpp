// lvplug8.dll: the printer names the program asks for, from the spooler:
// the default printers, every printer, and the DEVNAMES and DEVMODE blocks
// of a named one.
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "outside/lvplug8/lvplug8.h"

namespace {

// Answers printer questions through the spooler and hands the results back as names or as global
// memory blocks. The name entries fill a caller's buffer of 256 bytes, terminator included.
// envPrnSetAppDefaultPrinter builds a DEVNAMES and DEVMODE pair for a named printer, and
// envPrnGetAppDefaultPrinterName later reads the name back from such a pair, falling back to the
// system default. No state is kept between calls: the caller holds the two handles.
constexpr size_t kNameBuffer = 256;

void PutName(char* buffer, const char* name) {
  lstrcpynA(buffer, name, static_cast<int>(kNameBuffer));
}

// PRINTER_INFO_2 of an open printer; empty on failure.
std::vector<BYTE> PrinterInfo2(HANDLE printer) {
  // The first call only asks for the size. The strings of PRINTER_INFO_2 lie in the same buffer as
  // the structure, so its pointers live only as long as the returned vector.
  DWORD needed = 0;
  GetPrinterA(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  if (needed == 0 || !GetPrinterA(printer, 2, info.data(), needed, &needed)) info.clear();
  return info;
}

// A moveable block holding DEVNAMES with the three names; nil on failure.
HGLOBAL MakeDevNames(const char* driver, const char* device, const char* port) {
  const size_t d = strlen(driver) + 1, n = strlen(device) + 1, p = strlen(port) + 1;
  // The three texts follow the structure, each with its terminator. With "drv", "Laser" and
  // "LPT1:" the lengths are 4, 6 and 6, so the offsets from the block's start are 8, 12 and 18,
  // and the block takes 8 + 16 + 1 = 25 bytes.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVNAMES) + d + n + p + 1);
  auto* names = block ? static_cast<DEVNAMES*>(GlobalLock(block)) : nullptr;
  if (names == nullptr) {
    if (block) GlobalFree(block);
    return nullptr;
  }
  char* text = reinterpret_cast<char*>(names);
  names->wDriverOffset = sizeof(DEVNAMES);
  names->wDeviceOffset = static_cast<WORD>(names->wDriverOffset + d);
  names->wOutputOffset = static_cast<WORD>(names->wDeviceOffset + n);
  names->wDefault = 0;
  memcpy(text + names->wDriverOffset, driver, d);
  memcpy(text + names->wDeviceOffset, device, n);
  memcpy(text + names->wOutputOffset, port, p);
  GlobalUnlock(block);
  return block;
}

// The printer's default DEVMODE in a moveable block; nil on failure.
HGLOBAL MakeDevMode(HANDLE printer, const char* name) {
  // With mode 0 the call returns the bytes needed, which can exceed sizeof(DEVMODEA) because a
  // driver may append private data.
  const LONG size = DocumentPropertiesA(nullptr, printer, const_cast<char*>(name), nullptr, nullptr, 0);
  if (size <= 0) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(size));
  auto* mode = block ? static_cast<DEVMODEA*>(GlobalLock(block)) : nullptr;
  if (mode == nullptr) {
    if (block) GlobalFree(block);
    return nullptr;
  }
  const bool ok = DocumentPropertiesA(nullptr, printer, const_cast<char*>(name), mode, nullptr, DM_OUT_BUFFER) == IDOK;
  GlobalUnlock(block);
  if (!ok) {
    GlobalFree(block);
    return nullptr;
  }
  return block;
}

}  // namespace

extern "C" {

BOOL WINAPI envPrnGetSysDefaultPrinterName(char* buffer) {
  if (buffer == nullptr) return FALSE;
  // The name goes to a local buffer first, so a failed call leaves the caller with an empty
  // string.
  char name[kNameBuffer] = {};
  DWORD size = sizeof name;
  buffer[0] = 0;
  if (!GetDefaultPrinterA(name, &size)) return FALSE;
  PutName(buffer, name);
  return TRUE;
}

BOOL WINAPI envPrnGetAppDefaultPrinterName(HGLOBAL devNames, HGLOBAL devMode, char* buffer) {
  if (buffer == nullptr) return FALSE;
  buffer[0] = 0;
  if (devNames != nullptr) {
    if (auto* names = static_cast<const DEVNAMES*>(GlobalLock(devNames))) {
      // The offset comes from the caller's block, so it is checked against the block's size, and
      // the copy is also bounded by the bytes left after it.
      if (names->wDeviceOffset < GlobalSize(devNames))
        lstrcpynA(buffer, reinterpret_cast<const char*>(names) + names->wDeviceOffset,
                  static_cast<int>(std::min<SIZE_T>(kNameBuffer, GlobalSize(devNames) - names->wDeviceOffset)));
      GlobalUnlock(devNames);
    }
  }
  // The DEVMODE is asked only when DEVNAMES gave no name. dmDeviceName holds CCHDEVICENAME bytes,
  // and the copy limit keeps the read inside it even without a terminator.
  if (buffer[0] == 0 && devMode != nullptr) {
    if (auto* mode = static_cast<const DEVMODEA*>(GlobalLock(devMode))) {
      lstrcpynA(buffer, reinterpret_cast<const char*>(mode->dmDeviceName), CCHDEVICENAME);
      GlobalUnlock(devMode);
    }
  }
  return buffer[0] != 0 || envPrnGetSysDefaultPrinterName(buffer);
}

BOOL WINAPI envPrnSetAppDefaultPrinter(HGLOBAL* devNames, HGLOBAL* devMode, const char* name) {
  if (devNames == nullptr || devMode == nullptr || name == nullptr || name[0] == 0) return FALSE;
  HANDLE printer = nullptr;
  if (!OpenPrinterA(const_cast<char*>(name), &printer, nullptr)) return FALSE;
  const std::vector<BYTE> info = PrinterInfo2(printer);
  HGLOBAL names = nullptr, mode = nullptr;
  if (!info.empty()) {
    // The pointers in p lead into info, which therefore has to stay alive until MakeDevNames has
    // copied the texts.
    const auto* p = reinterpret_cast<const PRINTER_INFO_2A*>(info.data());
    names = MakeDevNames(p->pDriverName ? p->pDriverName : "", p->pPrinterName ? p->pPrinterName : name,
                         p->pPortName ? p->pPortName : "");
    mode = MakeDevMode(printer, name);
  }
  ClosePrinter(printer);
  if (names == nullptr || mode == nullptr) {
    if (names) GlobalFree(names);
    if (mode) GlobalFree(mode);
    return FALSE;
  }
  // The old blocks are freed only once both new ones exist, so on failure the caller's handles
  // stay as they were. On success the caller owns the new pair, and other copies of the old
  // handles are dead.
  if (*devNames) GlobalFree(*devNames);
  if (*devMode) GlobalFree(*devMode);
  *devNames = names;
  *devMode = mode;
  return TRUE;
}

int WINAPI envPrnGetAllPrinterNames(EnvPrnAddNameProc add, void* list) {
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0, count = 0;
  EnumPrintersA(flags, nullptr, 4, nullptr, 0, &needed, &count);
  if (needed == 0) return 0;
  std::vector<BYTE> buffer(needed);
  if (!EnumPrintersA(flags, nullptr, 4, buffer.data(), needed, &needed, &count)) return 0;
  const auto* printers = reinterpret_cast<const PRINTER_INFO_4A*>(buffer.data());
  // The names point into buffer and end with this call, so add has to copy what it keeps. With a
  // null add the entry just counts; a printer without a name is counted but not passed on.
  for (DWORD i = 0; i < count; ++i)
    if (add != nullptr && printers[i].pPrinterName != nullptr) add(list, printers[i].pPrinterName);
  return static_cast<int>(count);
}

}  // extern "C"
