/*
 * Writes and reads zip archives of stored members: local heads each followed by its data, then the
 * central directory, then the end record. Writing runs forward through a sink: a member's head
 * goes out with zero checksum and sizes and is patched once its data has passed, while the
 * directory gathers in memory until the finish. Reading starts at the end record, goes to the
 * directory and from there to each member's data. The writer's success flag stays false once it is
 * false, so the last call's answer covers the earlier ones.
 */
#include "outside/lvsafe8/stored_zip.h"

#include <algorithm>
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
constexpr uint64_t kMaxOffset = 0xFFFFFFFFull;
constexpr uint32_t kMaxMembers = 0xFFFF;
// A member is read back in pieces of this size.
constexpr size_t kReadPiece = 1u << 20;
// Far above any real directory (a data folder holds tens of files); a
// larger one is read into memory by nobody.
constexpr uint32_t kMaxDirectory = 16u << 20;

// The table of the reflected CRC-32, built at the first call and shared after that. Entry 128
// shows the steps: seven shifts bring it to 1, and the eighth, finding the low bit set, leaves
// 0xEDB88320.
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

// The casts keep bytes from 0x80 up from being sign-extended into the higher bits. The caller must
// make sure that at + 1 (at + 3 for Get32) lies within s.
uint32_t Get16(std::string_view s, size_t at) { return uint8_t(s[at]) | uint32_t(uint8_t(s[at + 1])) << 8; }
uint32_t Get32(std::string_view s, size_t at) { return Get16(s, at) | Get16(s, at + 2) << 16; }

bool Fail(std::string& error, const char* text) {
  error = text;
  return false;
}

// A member's local head; checksum and sizes are patched in at its end.
std::string LocalHead(const std::string& name, uint32_t crc, uint32_t size) {
  std::string head;
  Put32(head, kLocalSignature);
  Put16(head, 10), Put16(head, 0), Put16(head, 0), Put16(head, 0), Put16(head, 0x21);  // version, flags, stored, time, date
  Put32(head, crc), Put32(head, size), Put32(head, size);
  Put16(head, uint32_t(name.size())), Put16(head, 0);
  return head + name;
}

class TStringSink : public TZipSink {
 public:
  bool Append(std::string_view bytes) override {
    out.append(bytes);
    return true;
  }
  bool Patch(uint64_t at, std::string_view bytes) override {
    out.replace(size_t(at), bytes.size(), bytes);
    return true;
  }
  uint64_t Size() const override { return out.size(); }
  std::string out;
};

class TStringSource : public TZipSource {
 public:
  explicit TStringSource(std::string_view bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool Read(uint64_t at, size_t length, std::string& out) override {
    if (at > bytes_.size() || length > bytes_.size() - at) return false;
    out.assign(bytes_.substr(size_t(at), length));
    return true;
  }

 private:
  std::string_view bytes_;
};

}  // namespace

// The inversion at the start undoes the one at the end of the previous call, so the checksum
// chains over pieces: "ab" and then "c" give the same as "abc".
uint32_t ZipCrc32Update(uint32_t crc, std::string_view data) {
  uint32_t c = crc ^ 0xFFFFFFFFu;
  for (char ch : data) c = CrcTable()[(c ^ uint8_t(ch)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

uint32_t ZipCrc32(std::string_view data) { return ZipCrc32Update(0, data); }

bool TStoredZipWriter::BeginMember(const std::string& name) {
  ok_ = ok_ && count_ < kMaxMembers && name.size() <= 0xFFFF;
  head_ = sink_.Size();
  name_ = name;
  crc_ = 0;
  size_ = 0;
  ok_ = ok_ && sink_.Append(LocalHead(name, 0, 0));
  return ok_;
}

// The sink's size is tested after each piece, so writing stops at the piece that crosses the
// 32-bit range.
bool TStoredZipWriter::AddData(std::string_view piece) {
  crc_ = ZipCrc32Update(crc_, piece);
  size_ += piece.size();
  ok_ = ok_ && sink_.Append(piece) && sink_.Size() <= kMaxOffset;
  return ok_;
}

bool TStoredZipWriter::EndMember() {
  ok_ = ok_ && head_ <= kMaxOffset && size_ <= kMaxOffset;
  const uint32_t size = uint32_t(size_);
  // The same name gives a head of the same length, so the patch covers the placeholder exactly and
  // moves no data: 30 bytes plus the name, 35 for a five-letter one.
  ok_ = ok_ && sink_.Patch(head_, LocalHead(name_, crc_, size));
  Put32(central_, kCentralSignature);
  Put16(central_, 10), Put16(central_, 10), Put16(central_, 0), Put16(central_, 0), Put16(central_, 0), Put16(central_, 0x21);
  Put32(central_, crc_), Put32(central_, size), Put32(central_, size);
  Put16(central_, uint32_t(name_.size())), Put16(central_, 0), Put16(central_, 0);
  Put16(central_, 0), Put16(central_, 0), Put32(central_, 0), Put32(central_, uint32_t(head_));
  central_ += name_;
  ++count_;
  return ok_;
}

bool TStoredZipWriter::Finish() {
  // Taken before the directory is appended, since the directory starts here. The size test below
  // covers this value too: when the whole archive fits in 32 bits, so do this offset and the
  // directory's size.
  const uint64_t centralOffset = sink_.Size();
  std::string end;
  Put32(end, kEndSignature);
  Put16(end, 0), Put16(end, 0);
  Put16(end, count_), Put16(end, count_);
  Put32(end, uint32_t(central_.size())), Put32(end, uint32_t(centralOffset)), Put16(end, 0);
  ok_ = ok_ && sink_.Append(central_) && sink_.Append(end) && sink_.Size() <= kMaxOffset;
  return ok_;
}

std::string BuildStoredZip(const std::vector<TZipMember>& members) {
  TStringSink sink;
  TStoredZipWriter writer(sink);
  for (const TZipMember& member : members) {
    writer.BeginMember(member.Name);
    writer.AddData(member.Data);
    writer.EndMember();
  }
  writer.Finish();
  return sink.out;
}

bool IsPlainMemberName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Compared as unsigned: where char is signed, letters above 0x7F, as in Windows-1251 names,
  // would otherwise count as control characters.
  for (char ch : name)
    if (uint8_t(ch) < 0x20 || ch == '/' || ch == '\\' || ch == ':' || ch == '*' || ch == '?' || ch == '"' ||
        ch == '<' || ch == '>' || ch == '|')
      return false;
  return true;
}

// Name, checksum and size come from the directory; the local head serves to find where the data
// starts. On failure `entries` may still hold the members that passed before the bad one.
bool ReadStoredZipDirectory(TZipSource& source, std::vector<TZipEntry>& entries, std::string& error) {
  entries.clear();
  const uint64_t archiveSize = source.Size();
  if (archiveSize < kEndSize) return Fail(error, "too short for an archive");
  if (archiveSize > kMaxOffset + kEndSize + kMaxComment) return Fail(error, "too large for an archive");
  // The end record is the last signature within the comment's reach.
  const uint64_t tailAt = archiveSize > kEndSize + kMaxComment ? archiveSize - kEndSize - kMaxComment : 0;
  std::string tail;
  if (!source.Read(tailAt, size_t(archiveSize - tailAt), tail)) return Fail(error, "the archive cannot be read");
  size_t endInTail = std::string::npos;
  // Walks back from the last place where a whole end record fits. For an archive of exactly 22
  // bytes, at starts at 1 and position 0 is the one tested.
  for (size_t at = tail.size() - kEndSize + 1; at-- > 0;)
    if (Get32(tail, at) == kEndSignature) {
      endInTail = at;
      break;
    }
  if (endInTail == std::string::npos) return Fail(error, "no end record");
  const uint64_t end = tailAt + endInTail;
  const uint32_t count = Get16(tail, endInTail + 10);
  const uint32_t centralSize = Get32(tail, endInTail + 12);
  const uint32_t centralOffset = Get32(tail, endInTail + 16);
  if (centralOffset > end || centralSize > end - centralOffset) return Fail(error, "directory outside the archive");
  if (centralSize > kMaxDirectory) return Fail(error, "directory too large");
  std::string central;
  if (!source.Read(centralOffset, centralSize, central)) return Fail(error, "the archive cannot be read");
  size_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (central.size() - at < kCentralSize || Get32(central, at) != kCentralSignature)
      return Fail(error, "damaged directory entry");
    const uint32_t method = Get16(central, at + 10);
    const uint32_t flags = Get16(central, at + 8);
    TZipEntry entry;
    entry.Crc = Get32(central, at + 16);
    const uint32_t packed = Get32(central, at + 20);
    entry.Size = Get32(central, at + 24);
    const size_t nameLength = Get16(central, at + 28);
    const size_t extra = size_t(Get16(central, at + 30)) + Get16(central, at + 32);
    const uint32_t local = Get32(central, at + 42);
    if (central.size() - at - kCentralSize < nameLength + extra) return Fail(error, "damaged directory entry");
    entry.Name = central.substr(at + kCentralSize, nameLength);
    at += kCentralSize + nameLength + extra;
    // Bits 0 and 6 of the flags mark encryption. The packed size must equal the plain one because
    // the data is handed on without any decoding.
    if (method != 0 || (flags & 0x41) || packed != entry.Size) return Fail(error, "a member is compressed or encrypted");
    if (!IsPlainMemberName(entry.Name)) return Fail(error, "a member's name is not a plain file name");
    std::string head;
    if (local > centralOffset || centralOffset - local < kLocalSize || !source.Read(local, kLocalSize, head) ||
        Get32(head, 0) != kLocalSignature)
      return Fail(error, "damaged member header");
    // The local head's own name and extra lengths count here, since they may differ from the
    // directory's. A head at 0 with a five-byte name and no extra field puts the data at 35.
    entry.DataAt = uint64_t(local) + kLocalSize + Get16(head, 26) + Get16(head, 28);
    if (entry.DataAt > centralOffset || centralOffset - entry.DataAt < entry.Size)
      return Fail(error, "member outside the archive");
    // Case is ignored because Windows file names ignore it: A.DB and a.db would land on the same
    // file.
    const bool twice = std::any_of(entries.begin(), entries.end(), [&](const TZipEntry& seen) {
      return seen.Name.size() == entry.Name.size() && _strnicmp(seen.Name.c_str(), entry.Name.c_str(), entry.Name.size()) == 0;
    });
    if (twice) return Fail(error, "a name occurs twice");
    entries.push_back(std::move(entry));
  }
  return true;
}

bool ReadStoredZipMember(TZipSource& source, const TZipEntry& entry,
                         const std::function<bool(std::string_view)>& take, std::string& error) {
  uint32_t crc = 0;
  std::string piece;
  // A member of 2.5 MiB comes in pieces of 1, 1 and 0.5 MiB. An empty one skips the loop without a
  // call to take, and its recorded checksum must then be 0.
  for (uint64_t done = 0; done < entry.Size;) {
    const size_t length = size_t(std::min<uint64_t>(kReadPiece, entry.Size - done));
    if (!source.Read(entry.DataAt + done, length, piece)) return Fail(error, "the archive cannot be read");
    crc = ZipCrc32Update(crc, piece);
    if (!take(piece)) return Fail(error, "the member cannot be written");
    done += length;
  }
  if (crc != entry.Crc) return Fail(error, "checksum mismatch");
  return true;
}

bool ReadStoredZip(std::string_view archive, std::vector<TZipMember>& members, std::string& error) {
  members.clear();
  TStringSource source(archive);
  std::vector<TZipEntry> entries;
  if (!ReadStoredZipDirectory(source, entries, error)) return false;
  for (TZipEntry& entry : entries) {
    TZipMember member{std::move(entry.Name), {}};
    // The directory check has bounded this size by the archive's own, so a false size cannot ask
    // for more memory than that.
    member.Data.reserve(entry.Size);
    if (!ReadStoredZipMember(source, entry, [&](std::string_view piece) { member.Data.append(piece); return true; },
                             error)) {
      // All or nothing: the members read before the failing one are dropped too.
      members.clear();
      return false;
    }
    members.push_back(std::move(member));
  }
  return true;
}
