// The title settings of printed tables, section "Titles" of the private
// settings INI, and the "#key#" placeholders of title lines and the logo
// name: period dates, the period caption, or a requisite's text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/short_str.h"

struct TPrintTitles {
  std::vector<std::string> TopLines, BottomLines;  // placeholders replaced
  std::string Logo;                               // file name, placeholders replaced
  bool LogoAbove = false;                         // "TopAlign" 1
  int LogoHeight = -1;                            // lines; 0 or less: not set
};

// Read afresh each time: the settings may change between prints.
TPrintTitles ReadPrintTitles();

// Every pair of "#" around a key becomes the key's value, ten blanks when
// the key gives nothing; a lone "#" stays. Inserted values are not scanned.
std::string ExpandTitlePlaceholders(const std::string& line);

// A requisite's text by name: the requisite store's, or a test's.
extern bool (*TitleRequisiteText)(std::string_view name, ShortStr& out);

inline constexpr uint16_t kTextDefaultLogo = 13040;
inline constexpr uint16_t kTextPeriodFirstKey = 13041;
inline constexpr uint16_t kTextPeriodLastKey = 13042;
inline constexpr uint16_t kTextPeriodKey = 13043;
