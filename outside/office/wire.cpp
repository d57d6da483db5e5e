#include "outside/office/wire.h"

#include <cstring>

namespace lvoffice {

void WireWriter::Raw(const void* data, size_t size) {
  bytes_.append(static_cast<const char*>(data), size);
}

void WireWriter::Text(const wchar_t* text, size_t length) {
  U32(static_cast<uint32_t>(length));
  Raw(text, length * sizeof(wchar_t));
}

bool WireReader::Raw(void* out, size_t size) {
  if (size > left()) return false;
  std::memcpy(out, data_ + pos_, size);
  pos_ += size;
  return true;
}

bool WireReader::Text(std::wstring* text) {
  uint32_t length = 0;
  if (!U32(&length) || length > left() / 2) return false;
  text->assign(length, L'\0');
  return Raw(text->data(), size_t{length} * 2);
}

}  // namespace lvoffice
