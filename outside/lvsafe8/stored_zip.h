// Zip archives of stored (uncompressed) members: the backup module's copies
// of a data folder. The reader takes any bytes: every offset and length is
// checked against the archive, names must be plain file names and every
// member's checksum must match, else it answers an error text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TZipMember {
  std::string Name;
  std::string Data;
};

uint32_t ZipCrc32(std::string_view data);
// The archive's bytes for the members, in their order.
std::string BuildStoredZip(const std::vector<TZipMember>& members);
// The members of an archive; false with a reason in `error`.
bool ReadStoredZip(std::string_view archive, std::vector<TZipMember>& members, std::string& error);
// A name that can only mean a file of the folder itself: not empty, no
// folder separators, drive colon, control characters or dots alone.
bool IsPlainMemberName(std::string_view name);
