// The program's settings file named by the test: a fixture sets g_iniName and
// points the query of the settings file's name at TestIniName.
#pragma once

#include <string>

#include "core/short_str.h"

inline std::string g_iniName;

inline void TestIniName(ShortStr& name) { name = ShortStr(g_iniName); }
