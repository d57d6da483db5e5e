// Access to the real lvsheet.dll for the tests: loaded once by name, exports
// looked up by their undecorated names with the callers' prototypes.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include "sheet/lvsheet_api.h"

class SheetLibrary {
 public:
  static HMODULE Module() {
    static HMODULE module = LoadLibraryW(L"lvsheet.dll");
    return module;
  }
  template <typename F>
  static F* Get(F*, const char* name) {
    return reinterpret_cast<F*>(GetProcAddress(Module(), name));
  }
};

// SHEET_EXPORT(tblx_DetectAppA) gives the DLL's function with the
// prototype of lvsheet_api.h; the test fails when it is missing.
#define SHEET_EXPORT(name)                                              \
  ([]() {                                                               \
    auto* fn = SheetLibrary::Get(&::name, #name);                       \
    EXPECT_NE(fn, nullptr) << "lvsheet.dll does not export " #name;     \
    return fn;                                                          \
  }())
