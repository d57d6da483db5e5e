// The archive file of a blank (".BAR"): filled copies of the blank, one
// record each. Two layouts:
//   Windows  nothing but self-sized records (TArchiveRecord), one after the
//            other; every archive this program creates has it
//   DOS      a 16-bit record count, then records of date, time, value count
//            and typed values in code page 866, without lengths
// A file that is an exact chain of records is Windows, anything else that
// has a count word is DOS.
//
// Archives may lie in a shared folder: every change holds the archive's
// lock (a delete-on-close file beside it, released by the system when the
// holder dies), so an append never interleaves with another, and every
// change, appends included, goes to a new file that replaces the old one
// only when complete: a work place that dies half way leaves the archive
// as it was, and a reader never sees half a change.
// The snapshot read at open is refreshed after each change.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "blanks/archive/archive_record.h"

class TRootObject;

// Base of the record archives the list windows walk: Reset, GoToRecord(0),
// then ReadRecord (may give nullptr) until NextRecord reports the end.
class TRecordArchive {
public:
    explicit TRecordArchive(std::string fileName) : fileName_(std::move(fileName)) {}
    virtual ~TRecordArchive() = default;

    const std::string& FileName() const noexcept { return fileName_; }

    bool Reset() { return true; }
    bool NextRecord() { return Next(); }
    bool GoToRecord(std::int32_t n) { return GoTo(n); }
    std::unique_ptr<TArchiveRecord> ReadRecord() { return ReadCurrent(); }

    // True at the end (no record follows).
    virtual bool Next() = 0;
    // True when record n cannot be reached.
    virtual bool GoTo(std::int32_t n) = 0;
    virtual std::unique_ptr<TArchiveRecord> ReadCurrent() = 0;

private:
    std::string fileName_;
};

class TBlankArchive : public TRecordArchive {
public:
    // Opens (creating a missing file) and decides the layout; nullptr when
    // the file cannot be opened or has neither layout (one byte).
    static std::unique_ptr<TBlankArchive> Create(const std::string& fileName);
    // Over contents already read (a copy sent along, a file under test):
    // reads only, every change is refused.
    static std::unique_ptr<TBlankArchive> OverBytes(std::vector<std::uint8_t> bytes);

    bool IsDosLayout() const noexcept { return dos_; }
    // Records the archive holds (DOS: those whose heads could be read).
    std::int32_t RecordCount() const noexcept;
    std::int32_t CurrentIndex() const noexcept { return current_; }

    bool Next() override;
    bool GoTo(std::int32_t n) override;
    // True on an empty Windows archive; the DOS layout never fails.
    bool Last();
    std::unique_ptr<TArchiveRecord> ReadCurrent() override;
    // Every record that can be read, in file order.
    std::vector<std::unique_ptr<TArchiveRecord>> ReadAll();
    // Every record of the file, or false when any part of it cannot be read
    // (a damaged record, DOS heads that stop short of the end): what is read
    // then must never be written back in place of the file.
    bool ReadWhole(std::vector<std::unique_ptr<TArchiveRecord>>& records);
    // Windows: always (the chain is exact); DOS: the heads found match the
    // count and reach the end of the file, so no byte is left that a
    // rewrite from them would drop.
    bool HeadsCoverFile() const noexcept;

    // With stamp the record takes today's date and the current time. A DOS
    // archive whose heads do not cover the whole file is refused (false),
    // and so is a file whose layout changed since it was opened.
    bool Append(TArchiveRecord& record, bool stamp);
    // Refused in a DOS file not read whole; the file as it was stays in the
    // backup copy.
    bool DeleteCurrent();
    // Deletes record n only while it is still the one the caller saw: the
    // file is read again under the lock and the record checked.
    bool DeleteRecordIf(std::int32_t n, const std::function<bool(const TArchiveRecord&)>& stillThere);
    // Puts record in place of record n, while n is still the one the caller
    // saw, in one change under one lock: the archive ends with either the
    // old record or the new one, never without both.
    bool ReplaceRecordIf(std::int32_t n, const std::function<bool(const TArchiveRecord&)>& stillThere,
                         TArchiveRecord& record, bool stamp);
    bool Clear();
    // Appends the other archive's records with their own stamps, then sorts.
    // Refused unless both files are read whole.
    bool MergeFrom(const std::string& otherFileName);
    // By date, then time; only exact duplicates (same stamp and values) go.
    // Refused unless the file is read whole.
    bool Sort();
    // DOS only: this one becomes a Windows archive with its records; refused
    // unless the file is read whole.
    bool ConvertToWindowsLayout();
    // The copy that the rewrites from read records (merge, sort, conversion)
    // leave of the file as it was: the name ending in "_".
    std::string BackupName() const;

    // The read status of the last walk: -3 when a record could not be read.
    std::int32_t Status() const noexcept { return status_; }
    bool ResetStatus() { status_ = 0; return true; }

    // Test seam: called with the finished new file before it replaces the
    // archive; false stops there as if the process had died.
    using RewriteHook = bool (*)(const std::string& newFile);
    static RewriteHook BeforeReplace;
    // How long a work place waits for another's lock, in milliseconds.
    static std::uint32_t LockWaitMs;

private:
    explicit TBlankArchive(std::string fileName) : TRecordArchive(std::move(fileName)) {}

    struct Extent {
        std::int32_t Position = 0; // Windows: record start; DOS: its date field
        std::int32_t End = 0;
        std::uint16_t Date = 0;
        std::int32_t Time = 0;
        std::uint16_t ValueCount = 0;
    };

    // Takes the file's bytes as the snapshot and decides the layout; false
    // when it has neither.
    bool TakeSnapshot(std::vector<std::uint8_t> bytes);
    bool Reload();
    std::unique_ptr<TArchiveRecord> ReadDosRecord(const Extent& head) const;
    std::vector<std::uint8_t> WindowsBytes(const std::vector<std::unique_ptr<TArchiveRecord>>& records, bool& ok) const;
    std::vector<std::uint8_t> DosBytes(const std::vector<std::unique_ptr<TArchiveRecord>>& records, bool& ok) const;
    // Copies the file as it is to BackupName().
    bool KeepBackup() const;
    // Keeps the backup copy, then writes the records as the new file.
    bool Rewrite(const std::vector<std::unique_ptr<TArchiveRecord>>& records, bool windowsLayout);
    // The file's bytes with record n taken out.
    std::vector<std::uint8_t> BytesWithout(std::int32_t n) const;
    // Adds the record at the end of bytes of this archive's layout; false
    // when it cannot be stored or a DOS file holds bytes its heads do not
    // cover (a record behind them could never be found again).
    bool AddRecordBytes(std::vector<std::uint8_t>& bytes, TArchiveRecord& record, bool stamp) const;
    // The file read again (the lock is held) and record n, made current,
    // still the one the caller saw.
    bool StillTheRecord(std::int32_t n, const std::function<bool(const TArchiveRecord&)>& stillThere);
    // Removes the current record from the file (the lock is held), the file
    // as it was kept in the backup copy; refused unless the heads cover the
    // whole file.
    bool EraseCurrent();

    bool dos_ = false;
    std::vector<std::uint8_t> bytes_;
    std::vector<Extent> extents_;
    std::uint16_t dosCount_ = 0;
    std::int32_t current_ = 0;
    std::int32_t status_ = 0;
};

// Windows-layout chain test over file bytes: the extents of its records, or
// false when the bytes are not an exact chain.
bool WindowsChainExtents(const std::vector<std::uint8_t>& bytes, std::vector<std::int32_t>* starts);

// "Невозможно загрузить файл архива NAME.BAR."
void ShowArchiveLoadError(TRootObject* owner, const std::string& fileName);
