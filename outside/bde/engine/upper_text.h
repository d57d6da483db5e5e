// Names and keywords compared without case: the upper case of a text as the
// runtime's toupper has it.
#pragma once

#include <cctype>
#include <string>

namespace bde {

inline std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace bde
