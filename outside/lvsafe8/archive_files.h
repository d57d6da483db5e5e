// A folder's files as a stored zip file and back, piece by piece through
// the file system: the memory used stays at one piece whatever the size of
// the archive, so a copy near the size limit is written and restored as
// surely as a small one.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TArchiveFileOutcome {
  enum TResult { kDone, kTooLarge, kReadFailed, kWriteFailed, kDamaged } Result = kDone;
  std::string File;    // the file a read or write failed on
  uint64_t Size = 0;   // kTooLarge: the size reached
  std::string Detail;  // kDamaged: the reader's reason
  DWORD Error = 0;     // the system's reason of a failed read or write
};

// The named files of folder as a stored zip written to archive + ".part"
// and renamed to archive only when whole; refused (kTooLarge, nothing left
// behind) once the archive would grow past limit.
TArchiveFileOutcome WriteFolderArchive(const std::string& folder, const std::vector<std::string>& names,
                                       const std::string& archive, uint64_t limit);

// The members of archive (at most limit bytes) that wanted takes, written
// into folder, their names checked in the archive's directory before any is
// written and each member's checksum as it is written. On any failure the
// files it wrote are removed again.
TArchiveFileOutcome ExtractArchive(const std::string& archive, uint64_t limit, const std::string& folder,
                                   const std::function<bool(const std::string&)>& wanted);
