// File access of blank archives in a shared folder: the lock every work
// place takes around its access, whole-file reads and the rewrites that
// replace the file only when the new one is complete.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Held while it lives: a delete-on-close file beside the archive opened
// without sharing, so the system drops it when the holder ends, even when
// the process is killed.
class TArchiveLock {
public:
    TArchiveLock(const std::string& archiveName, std::uint32_t waitMs);
    ~TArchiveLock();
    TArchiveLock(const TArchiveLock&) = delete;
    TArchiveLock& operator=(const TArchiveLock&) = delete;

    bool Held() const noexcept { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// create: a missing file is made empty. False when the file cannot be
// opened or read.
bool ReadArchiveFile(const std::string& name, bool create, std::vector<std::uint8_t>& bytes);
// The file can be opened for changes: a read-only or locked archive cannot.
bool ArchiveFileWritable(const std::string& name);
// The new contents go to "name~" and replace the file when complete.
// beforeReplace may stop there (the old file stays as it was).
bool ReplaceArchiveFile(const std::string& name, const std::vector<std::uint8_t>& bytes,
                        bool (*beforeReplace)(const std::string&));
