#include "outside/lvsafe8/stored_zip.h"

#include <array>
#include <cstring>

namespace {

constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr size_t kLocalSize = 30;
constexpr size_t kCentralSize = 46;
constexpr size_t kEndSize = 22;
constexpr size_t kMaxComment = 0xFFFF;

const std::array<uint32_t, 256>& CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
}

void Put16(std::string& out, uint32_t v) {
  out += char(v & 0xFF);
  out += char((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

uint32_t Get16(std::string_view s, size_t at) { return uint8_t(s[at]) | uint32_t(uint8_t(s[at + 1])) << 8; }
uint32_t Get32(std::string_view s, size_t at) { return Get16(s, at) | Get16(s, at + 2) << 16; }

bool Fail(std::string& error, const char* text) {
  error = text;
  return false;
}

}  // namespace

uint32_t ZipCrc32(std::string_view data) {
  uint32_t c = 0xFFFFFFFFu;
  for (char ch : data) c = CrcTable()[(c ^ uint8_t(ch)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string BuildStoredZip(const std::vector<TZipMember>& members) {
  std::string out, central;
  for (const TZipMember& member : members) {
    const uint32_t offset = uint32_t(out.size());
    const uint32_t crc = ZipCrc32(member.Data);
    const uint32_t size = uint32_t(member.Data.size());
    Put32(out, kLocalSignature);
    Put16(out, 10), Put16(out, 0), Put16(out, 0), Put16(out, 0), Put16(out, 0x21);  // version, flags, stored, time, date
    Put32(out, crc), Put32(out, size), Put32(out, size);
    Put16(out, uint32_t(member.Name.size())), Put16(out, 0);
    out += member.Name;
    out += member.Data;
    Put32(central, kCentralSignature);
    Put16(central, 10), Put16(central, 10), Put16(central, 0), Put16(central, 0), Put16(central, 0), Put16(central, 0x21);
    Put32(central, crc), Put32(central, size), Put32(central, size);
    Put16(central, uint32_t(member.Name.size())), Put16(central, 0), Put16(central, 0);
    Put16(central, 0), Put16(central, 0), Put32(central, 0), Put32(central, offset);
    central += member.Name;
  }
  const uint32_t centralOffset = uint32_t(out.size());
  out += central;
  Put32(out, kEndSignature);
  Put16(out, 0), Put16(out, 0);
  Put16(out, uint32_t(members.size())), Put16(out, uint32_t(members.size()));
  Put32(out, uint32_t(central.size())), Put32(out, centralOffset), Put16(out, 0);
  return out;
}

bool IsPlainMemberName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char ch : name)
    if (uint8_t(ch) < 0x20 || ch == '/' || ch == '\\' || ch == ':' || ch == '*' || ch == '?' || ch == '"' ||
        ch == '<' || ch == '>' || ch == '|')
      return false;
  return true;
}

bool ReadStoredZip(std::string_view archive, std::vector<TZipMember>& members, std::string& error) {
  members.clear();
  if (archive.size() < kEndSize) return Fail(error, "too short for an archive");
  // The end record is the last signature within the comment's reach.
  size_t end = std::string_view::npos;
  const size_t lowest = archive.size() > kEndSize + kMaxComment ? archive.size() - kEndSize - kMaxComment : 0;
  for (size_t at = archive.size() - kEndSize + 1; at-- > lowest;)
    if (Get32(archive, at) == kEndSignature) {
      end = at;
      break;
    }
  if (end == std::string_view::npos) return Fail(error, "no end record");
  const uint32_t count = Get16(archive, end + 10);
  const uint32_t centralSize = Get32(archive, end + 12);
  const uint32_t centralOffset = Get32(archive, end + 16);
  if (centralOffset > end || centralSize > end - centralOffset) return Fail(error, "directory outside the archive");
  size_t at = centralOffset;
  const size_t centralEnd = size_t(centralOffset) + centralSize;
  for (uint32_t i = 0; i < count; ++i) {
    if (centralEnd - at < kCentralSize || Get32(archive, at) != kCentralSignature)
      return Fail(error, "damaged directory entry");
    const uint32_t method = Get16(archive, at + 10);
    const uint32_t flags = Get16(archive, at + 8);
    const uint32_t crc = Get32(archive, at + 16);
    const uint32_t packed = Get32(archive, at + 20);
    const uint32_t size = Get32(archive, at + 24);
    const size_t nameLength = Get16(archive, at + 28);
    const size_t extra = size_t(Get16(archive, at + 30)) + Get16(archive, at + 32);
    const uint32_t local = Get32(archive, at + 42);
    if (centralEnd - at - kCentralSize < nameLength + extra) return Fail(error, "damaged directory entry");
    std::string name(archive.substr(at + kCentralSize, nameLength));
    at += kCentralSize + nameLength + extra;
    if (method != 0 || (flags & 0x41) || packed != size) return Fail(error, "a member is compressed or encrypted");
    if (!IsPlainMemberName(name)) return Fail(error, "a member's name is not a plain file name");
    if (local > centralOffset || centralOffset - local < kLocalSize || Get32(archive, local) != kLocalSignature)
      return Fail(error, "damaged member header");
    const size_t dataAt = size_t(local) + kLocalSize + Get16(archive, local + 26) + Get16(archive, local + 28);
    if (dataAt > centralOffset || centralOffset - dataAt < size) return Fail(error, "member outside the archive");
    std::string data(archive.substr(dataAt, size));
    if (ZipCrc32(data) != crc) return Fail(error, "checksum mismatch");
    for (const TZipMember& seen : members)
      if (seen.Name.size() == name.size() && _strnicmp(seen.Name.c_str(), name.c_str(), name.size()) == 0)
        return Fail(error, "a name occurs twice");
    members.push_back({std::move(name), std::move(data)});
  }
  return true;
}
