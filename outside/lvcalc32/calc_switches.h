// The outside calculator's command line: "/d /o /m /s /r=<window>
// /p=<window> /i=<text>"; /i= takes the rest of the line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lvcalc {

struct Switches {
  bool HasResultWindow = false, HasPartner = false;
  int32_t ResultWindow = 0, Partner = 0;  // signed decimal window handles
  std::string InitialText;
};

// Unknown switches and malformed numbers are left out.
Switches ParseSwitches(std::string_view line);

}  // namespace lvcalc
