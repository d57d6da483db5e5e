// lvplug8.dll: the code page of a text file, told from its first bytes.
#include <windows.h>

#include <vector>

#include "outside/lvplug8/lvplug8.h"

namespace {

// Enough of a file to tell its letters apart.
constexpr DWORD kBytesLooked = 64 * 1024;

}  // namespace

extern "C" int WINAPI envDetectFileEncoding(const wchar_t* path) {
  if (path == nullptr) return 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  std::vector<unsigned char> bytes(kBytesLooked);
  DWORD read = 0;
  const BOOL ok = ReadFile(file, bytes.data(), kBytesLooked, &read, nullptr);
  CloseHandle(file);
  if (!ok) return 0;
  if ((read >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) ||
      (read >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF))
    return 2;
  // Cyrillic letters: DOS (866) has А..п at 0x80..0xAF, where Windows (1251)
  // has few letters; Windows has А..Я and р..я at 0xC0..0xDF and 0xF0..0xFF,
  // where DOS draws boxes or has rare letters. Both share 0xE0..0xEF.
  int dos = 0, windows = 0;
  for (DWORD i = 0; i < read; ++i) {
    const unsigned char c = bytes[i];
    if (c >= 0x80 && c <= 0xAF) ++dos;
    else if ((c >= 0xC0 && c <= 0xDF) || c >= 0xF0) ++windows;
  }
  return dos > windows ? 1 : 0;
}
