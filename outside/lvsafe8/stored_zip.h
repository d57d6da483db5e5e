// Zip archives of stored (uncompressed) members: the backup module's copies
// of a data folder. The reader takes any bytes: every offset and length is
// checked against the archive, names must be plain file names and every
// member's checksum must match, else it answers an error text. Both sides
// go piece by piece through a sink or a source, so an archive near the
// size limit never has to fit in memory, once or twice.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct TZipMember {
  std::string Name;
  std::string Data;
};

uint32_t ZipCrc32(std::string_view data);
// The checksum so far carried on over more bytes (start from 0).
uint32_t ZipCrc32Update(uint32_t crc, std::string_view data);

// Where an archive is written: appended to, and patched where a member's
// head waits for its checksum and size.
class TZipSink {
 public:
  virtual ~TZipSink() = default;
  virtual bool Append(std::string_view bytes) = 0;
  virtual bool Patch(uint64_t at, std::string_view bytes) = 0;
  virtual uint64_t Size() const = 0;
};

// Writes members one after another: BeginMember, AddData as often as the
// pieces come, EndMember; Finish writes the directory. False once any
// write failed or the archive outgrew the zip's 32-bit offsets.
class TStoredZipWriter {
 public:
  explicit TStoredZipWriter(TZipSink& sink) : sink_(sink) {}
  bool BeginMember(const std::string& name);
  bool AddData(std::string_view piece);
  bool EndMember();
  bool Finish();

 private:
  TZipSink& sink_;
  std::string central_;
  uint16_t count_ = 0;
  uint64_t head_ = 0;
  std::string name_;
  uint32_t crc_ = 0;
  uint64_t size_ = 0;
  bool ok_ = true;
};

// Where an archive is read from: any range within its size.
class TZipSource {
 public:
  virtual ~TZipSource() = default;
  virtual uint64_t Size() const = 0;
  // Exactly length bytes from at (the caller keeps within Size()).
  virtual bool Read(uint64_t at, size_t length, std::string& out) = 0;
};

// A member as the directory and its own head place it.
struct TZipEntry {
  std::string Name;
  uint32_t Crc = 0;
  uint32_t Size = 0;
  uint64_t DataAt = 0;
};

// The members listed, each checked to lie within the archive, with plain
// names, none twice; false with a reason in `error`.
bool ReadStoredZipDirectory(TZipSource& source, std::vector<TZipEntry>& entries, std::string& error);
// The member's bytes handed to take piece by piece; false with a reason
// when a read fails, take refuses or the checksum does not match at the end
// (take has then seen bytes that must not be used).
bool ReadStoredZipMember(TZipSource& source, const TZipEntry& entry,
                         const std::function<bool(std::string_view)>& take, std::string& error);

// The archive's bytes for the members, in their order.
std::string BuildStoredZip(const std::vector<TZipMember>& members);
// The members of an archive; false with a reason in `error`.
bool ReadStoredZip(std::string_view archive, std::vector<TZipMember>& members, std::string& error);
// A name that can only mean a file of the folder itself: not empty, no
// folder separators, drive colon, control characters or dots alone.
bool IsPlainMemberName(std::string_view name);
