// The automation servers the test set-up registers in the Wine prefix: the
// Excel stand-in and, where it is installed, the office suite.
#pragma once

#include <windows.h>

inline const CLSID kExcelClsid = {0x00024500, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

inline bool ExcelRegistered() {
  CLSID classId;
  return SUCCEEDED(CLSIDFromProgID(L"Excel.Application", &classId));
}

inline bool OfficeSuiteRegistered() {
  CLSID classId;
  return SUCCEEDED(CLSIDFromProgID(L"com.sun.star.ServiceManager", &classId));
}
