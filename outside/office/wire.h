// The messages between the in-process server and its Linux helper: a
// 32-bit length, then the body. Values travel as their variant type and
// payload; arrays as a count and their elements (an array of nothing but
// doubles as its count and the doubles packed). An object goes to the
// helper as its number and comes back as its number and class number.
// Everything read from the socket is checked against the bounds of the
// message it came in.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lvoffice {

constexpr uint32_t kMaxFrame = 64u << 20;
constexpr int kMaxDepth = 16;
constexpr VARTYPE kArrayOfVariants = VT_ARRAY | VT_VARIANT;
constexpr VARTYPE kArrayOfDoubles = VT_ARRAY | VT_R8;  // to the helper only
// What the helper says it reads, in a word after its greeting's answer (a
// helper of an earlier build still serving says nothing).
constexpr uint32_t kHelperReadsPackedDoubles = 1;
// What the bridge reads, in a word after its greeting's token (the helper
// of an earlier build reads past it).
constexpr uint32_t kBridgeReadsMemberLists = 1;
// From the helper, to a bridge that reads them: an object with the members
// of its class (count, then each one's id and name), sent with the first
// object of each class so that names are found without asking.
constexpr VARTYPE kObjectWithMembers = 0x8009;
constexpr uint32_t kMaxMemberName = 1024;

enum Op : uint8_t { kHello = 1, kLookup = 2, kInvoke = 3, kRelease = 4, kDirect = 5, kMembers = 6 };

class WireWriter {
 public:
  void U8(uint8_t v) { Raw(&v, 1); }
  void U16(uint16_t v) { Raw(&v, 2); }
  void U32(uint32_t v) { Raw(&v, 4); }
  void I32(int32_t v) { Raw(&v, 4); }
  void Text(const wchar_t* text, size_t length);
  void Raw(const void* data, size_t size);
  // Grows the message by size bytes and answers where they start, for the
  // caller to fill.
  char* Extend(size_t size);
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

class WireReader {
 public:
  WireReader(const char* data, size_t size) : data_(data), size_(size) {}
  bool U8(uint8_t* v) { return Raw(v, 1); }
  bool U32(uint32_t* v) { return Raw(v, 4); }
  bool I32(int32_t* v) { return Raw(v, 4); }
  bool Raw(void* out, size_t size);
  bool Text(std::wstring* text);
  // A member list's entries as they came: true when each is well formed
  // (an id above 0, a name of 1 to kMaxMemberName characters), with their
  // bytes in *entries.
  bool MemberList(std::string* entries);
  size_t left() const { return size_ - pos_; }

 private:
  const char* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace lvoffice
