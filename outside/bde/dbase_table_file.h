// Whether a file holds a dBASE table, by its header and whatever its name:
// scripts name their dBASE tables as they like (SKLAD.DAT), and the engine
// takes any file of this form for one. Copies and restores of a data folder
// look for the books' tables this way besides the ".DB" and ".DBF" names.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace bde {

namespace dbase_file_detail {

// The header as dBASE III and its successors lay it out: a version whose
// low bits say 3, the header and record lengths, then 32-byte field
// descriptors (a name, a type letter, a length) ended by 0x0D.
inline bool HeaderIsDbaseTable(HANDLE file) {
  unsigned char head[32 + 32 * 255 + 1];
  DWORD got = 0;
  if (!ReadFile(file, head, sizeof head, &got, nullptr) || got < 32 + 32 + 1) return false;
  if ((head[0] & 0x07) != 3) return false;
  const unsigned headerLength = head[8] | head[9] << 8, recordLength = head[10] | head[11] << 8;
  if (headerLength < 32 + 32 + 1 || recordLength < 2) return false;
  unsigned at = 32, width = 1;
  for (; at < got && head[at] != 0x0D; at += 32) {
    if (at + 32 > got || at + 32 >= headerLength) return false;
    const unsigned char* field = head + at;
    if (field[0] <= 0x20 || field[0] >= 0x7F || !strchr("CNFLDMBGIYT@+0OV", field[11]) || field[11] == 0)
      return false;
    width += field[16];
  }
  return at > 32 && at < got && at < headerLength && width <= recordLength;
}

}  // namespace dbase_file_detail

inline bool IsDbaseTableFile(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool table = dbase_file_detail::HeaderIsDbaseTable(file);
  CloseHandle(file);
  return table;
}

inline bool IsDbaseTableFile(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool table = dbase_file_detail::HeaderIsDbaseTable(file);
  CloseHandle(file);
  return table;
}

}  // namespace bde
