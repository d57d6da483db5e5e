/*
 * Packs and unpacks messages as raw bytes, with counts ahead of strings and lists; the reader
 * checks lengths against the bytes left before it copies or skips.
 */
#include "outside/office/wire.h"

#include <cstring>

namespace lvoffice {

void WireWriter::Raw(const void* data, size_t size) {
  bytes_.append(static_cast<const char*>(data), size);
}

char* WireWriter::Extend(size_t size) {
  const size_t start = bytes_.size();
  bytes_.resize(start + size);
  return bytes_.data() + start;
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
  // Dividing the bytes left avoids overflow and refuses a bogus length before allocating: 5
  // characters with 9 bytes left fail, as 9 / 2 is 4.
  if (!U32(&length) || length > left() / 2) return false;
  text->assign(length, L'\0');
  return Raw(text->data(), size_t{length} * 2);
}

bool WireReader::MemberList(std::string* entries) {
  uint32_t count = 0;
  // An entry takes at least 10 bytes: id 4, length 4 and one character 2.
  if (!U32(&count) || count > left() / 10) return false;
  const size_t start = pos_;
  for (uint32_t i = 0; i < count; ++i) {
    int32_t id = 0;
    uint32_t length = 0;
    if (!I32(&id) || id <= 0 || !U32(&length) || length == 0 || length > kMaxMemberName ||
        length > left() / 2)
      return false;
    pos_ += size_t{length} * 2;
  }
  // The checked entries are copied as they stand, without the count.
  entries->assign(data_ + start, pos_ - start);
  return true;
}

}  // namespace lvoffice
