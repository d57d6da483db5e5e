// Small helpers shared by the office-suite toolkit tests.
#pragma once

#include <windows.h>
#include <comdef.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "sheet/otk/bridge.h"
#include "sheet/spreadsheet/export_error.h"

namespace otktest {

// What a call raised: "none", "com:0x80020006" or the runtime error's text.
template <typename Body>
std::string ErrorOf(Body&& body) {
  try {
    body();
    return "none";
  } catch (const _com_error& e) {
    char text[32];
    std::snprintf(text, sizeof text, "com:0x%08lX", static_cast<unsigned long>(e.Error()));
    return text;
  } catch (const std::runtime_error& e) {
    return e.what();
  }
}

// The system part of a composed error text, in the ANSI code page.
inline std::string SystemText(HRESULT hr) { return otk::WideToAnsi(tblx::ComErrorText(hr)); }

}  // namespace otktest
