// Header lines of the program's stored files.
#include "core/stored_file_header.h"

#include "core/code_page.h"

namespace {

constexpr const char* kVersions[kConfigVersionCount] = {"1.0", "1.07", "1.5", "2.0", "3.0", "3.1", "3.11", "3.2"};
// "Ледвик" in code page 1251; the file holds the line in 866.
constexpr const char* kProductWord = "\xCB\xE5\xE4\xE2\xE8\xEA";
constexpr int kMaxHeaderLine = 127;

}  // namespace

// The line is put together in code page 1251 and converted last, so kind must come in 1251 too.
// Index 3 gives the word, " 2.0 ", kind and CR LF; an index outside 0..7 leaves two spaces in a
// row.
void FileHeaderLine(int version, const ShortStr& kind, ShortStr& out) {
  out = ShortStr(kProductWord);
  out += ' ';
  if (version >= 0 && version < kConfigVersionCount) out += kVersions[version];
  out += ' ';
  out += kind.View();
  out += "\r\n";
  AnsiToOemShort(out);
}

bool ReadHeaderIndex(TBaseStream& stream, const ShortStr& kind, int first, int last, int& version) {
  ShortStr header;
  // The header is consumed from the stream even when it is then rejected, and version keeps its
  // old value on every false.
  if (!stream.ReadShort(header) || header.Length() > kMaxHeaderLine) return false;
  for (int index = first; index <= last; ++index) {
    ShortStr line;
    FileHeaderLine(index, kind, line);
    // Both sides are in 866 here, so the stored line is never converted back.
    if (line == header) {
      version = index;
      return true;
    }
  }
  return false;
}
