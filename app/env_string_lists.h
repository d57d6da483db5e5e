// The plug-in's string lists, known by numbers the program chooses. Each
// entry is looked up at every call (an unloaded plug-in leaves no stale
// address behind); a missing entry makes the call a no-op with the answer
// shown. No floating-point bracket: the entries do no arithmetic.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/short_str.h"

// The numbers of the lists the bindings use: 1 and 2 hold the resolved
// blank and archive folders (filled by the data folders), the others are
// work lists of single calls.
inline constexpr DWORD_PTR kBlankFoldersList = 1;
inline constexpr DWORD_PTR kArchiveFoldersList = 2;
inline constexpr DWORD_PTR kFileAttributesList = 42;
inline constexpr DWORD_PTR kFileOptionPrefixesList = 43;
inline constexpr DWORD_PTR kSelectedFilesList = 44;
inline constexpr DWORD_PTR kHttpHeadersList = 301;
inline constexpr DWORD_PTR kHttpValuesList = 302;
inline constexpr DWORD_PTR kKeyboardLayoutsList = 501;
inline constexpr DWORD_PTR kPrintersList = 502;

std::int32_t EnvSLGetSize(DWORD_PTR list);                          // 0
const char* EnvSLGetItem(DWORD_PTR list, std::int32_t index);        // nullptr
std::int32_t EnvSLClear(DWORD_PTR list);                            // 0
std::int32_t EnvSLAppendItem(DWORD_PTR list, const ShortStr& text);  // 0
bool EnvSLPutItem(DWORD_PTR list, std::int32_t index, const ShortStr& text);
std::int32_t EnvSLFill(DWORD_PTR list, const char* text, char separator = ';');

// The list's items (each cut to 255, absent ones skipped) appended to
// items; the plug-in's list is cleared afterwards.
void TakePluginStringList(DWORD_PTR list, std::vector<std::string>& items);
