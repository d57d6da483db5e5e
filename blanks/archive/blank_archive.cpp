/*
 * Holds a whole archive file in memory as bytes plus a table of record extents, and reads single
 * records out of that snapshot at a current position. Two layouts are handled: a chain of
 * self-sized records, and, when dos_ is set, a leading count followed by records of typed values.
 * Changes take the file lock, build the complete new contents in memory, swap them in as one file
 * and reload the snapshot. Except for Clear, they also reload under the lock before building, so
 * that records stored meanwhile by others are kept.
 */
#include "blanks/archive/blank_archive.h"

#include <algorithm>
#include <cstring>

#include "accounting/typed_value.h"
#include "blanks/archive/archive_file.h"
#include "blanks/archive/byte_stream.h"
#include "core/file_swap.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"

namespace {

constexpr std::uint16_t kTextArchiveLoadError = 10203;
constexpr std::uint16_t kTextArchiveExt = 10017;

// Low byte first. The caller makes sure that at + 1 is still inside the bytes.
std::uint16_t ReadWord(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

void PutWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The record and every value of it read as the data model's values.
bool SkipTypedValues(TByteStream& stream, std::uint16_t count)
{
    // A DOS record states how many values it has but not how long they are, so loading each one is
    // the way to find where the record ends.
    for (std::uint16_t i = 0; i < count; ++i) {
        std::unique_ptr<TTypedValue> value(LoadTypedValue(stream));
        if (!value || stream.Status != StreamOk)
            return false;
    }
    return true;
}

} // namespace

// Shared by all archives and handed to each file replacement; null means nothing is asked before
// the swap.
TBlankArchive::RewriteHook TBlankArchive::BeforeReplace = nullptr;
std::uint32_t TBlankArchive::LockWaitMs = 10000;

// Follows the lengths from record to record and succeeds when the last one ends exactly at the end
// of the bytes. Records of 20 and 30 bytes in a file of 50 give the starts 0 and 20. Empty input
// is a valid chain without records. On failure starts may already hold the records found before
// the bad one.
bool WindowsChainExtents(const std::vector<std::uint8_t>& bytes, std::vector<std::int32_t>* starts)
{
    const std::size_t size = bytes.size();
    std::size_t at = 0;
    while (at < size) {
        if (size - at < 2)
            return false;
        // Read as signed, so a word of 0x8000 or more turns negative and is refused below.
        std::int64_t length = static_cast<std::int16_t>(ReadWord(bytes, at));
        if (length == 0) {
            if (size - at < 6)
                return false;
            // A zero word announces the 32-bit length right after it, hence the six bytes needed.
            // It is copied out because the position need not be aligned.
            std::int32_t wide = 0;
            std::memcpy(&wide, bytes.data() + at + 2, sizeof wide);
            length = wide;
        }
        // The length counts from the start of the record. Zero or less would keep the walk from
        // moving forward, and more than the remaining bytes means a cut record or another layout.
        if (length <= 0 || static_cast<std::uint64_t>(length) > size - at)
            return false;
        if (starts != nullptr)
            starts->push_back(static_cast<std::int32_t>(at));
        at += static_cast<std::size_t>(length);
    }
    return true;
}

// A missing file is created empty. The result is null when the file cannot be read or opened for
// changes, or when its bytes fit neither layout.
std::unique_ptr<TBlankArchive> TBlankArchive::Create(const std::string& fileName)
{
    // Reading needs no lock: changes replace the file whole.
    std::unique_ptr<TBlankArchive> archive(new TBlankArchive(fileName));
    std::vector<std::uint8_t> bytes;
    if (!ReadArchiveFile(fileName, true, bytes) || !ArchiveFileWritable(fileName) ||
        !archive->TakeSnapshot(std::move(bytes)))
        return nullptr;
    return archive;
}

std::unique_ptr<TBlankArchive> TBlankArchive::OverBytes(std::vector<std::uint8_t> bytes)
{
    // Without a file name there is nothing to lock or reload, so such an archive can be read but
    // its changes return false.
    std::unique_ptr<TBlankArchive> archive(new TBlankArchive(std::string()));
    if (!archive->TakeSnapshot(std::move(bytes)))
        return nullptr;
    return archive;
}

// Tries the chain first and falls back to the DOS layout when the lengths do not add up. An empty
// file is therefore a Windows archive, while two zero bytes are a DOS archive with no records. The
// current position is not touched.
bool TBlankArchive::TakeSnapshot(std::vector<std::uint8_t> bytes)
{
    std::vector<std::int32_t> starts;
    extents_.clear();
    if (WindowsChainExtents(bytes, &starts)) {
        dos_ = false;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            Extent extent;
            extent.Position = starts[i];
            // Chain records lie back to back, so each ends where the next starts and the last at
            // the end of the file.
            extent.End = i + 1 < starts.size() ? starts[i + 1] : static_cast<std::int32_t>(bytes.size());
            extents_.push_back(extent);
        }
        bytes_ = std::move(bytes);
        return true;
    }
    if (bytes.size() < 2)
        return false;
    dos_ = true;
    // The count as the file states it; extents_ may end up shorter when a record cannot be read,
    // and HeadsCoverFile compares the two.
    dosCount_ = ReadWord(bytes, 0);
    TByteStream stream(std::move(bytes));
    stream.Seek(2);
    for (std::uint16_t i = 0; i < dosCount_; ++i) {
        Extent head;
        head.Position = stream.Position();
        head.Date = stream.ReadValue<std::uint16_t>();
        head.Time = stream.ReadInt32();
        head.ValueCount = stream.ReadValue<std::uint16_t>();
        if (stream.Status != StreamOk || !SkipTypedValues(stream, head.ValueCount))
            break;
        // The head is added once all its values have loaded, so a listed extent spans a complete
        // record.
        head.End = stream.Position();
        extents_.push_back(head);
    }
    // The stream took the bytes over above; they come back here as the snapshot.
    bytes_ = stream.TakeBytes();
    return true;
}

bool TBlankArchive::Reload()
{
    if (FileName().empty())
        return false;
    std::vector<std::uint8_t> bytes;
    const bool wasDos = dos_;
    if (!ReadArchiveFile(FileName(), false, bytes) || !TakeSnapshot(std::move(bytes)))
        return false;
    // A changed layout is reported as failure although the new snapshot is already in place.
    // Rewrite relies on this when it converts an archive.
    return wasDos == dos_;
}

std::int32_t TBlankArchive::RecordCount() const noexcept { return static_cast<std::int32_t>(extents_.size()); }

// Returns true when there is no further step. With three records the DOS position stops at 2, the
// last record, while the Windows position may go on to 3, one past it, where ReadCurrent returns
// null.
bool TBlankArchive::Next()
{
    if (dos_) {
        if (current_ + 1 >= RecordCount())
            return true;
        ++current_;
        return false;
    }
    if (current_ >= RecordCount())
        return true;
    ++current_;
    return false;
}

// True means refused, with the position unchanged. The limits match Next: with three records DOS
// takes 0 to 2 and Windows 0 to 3.
bool TBlankArchive::GoTo(std::int32_t n)
{
    if (n < 0)
        return true;
    if (dos_ ? RecordCount() < n + 1 : RecordCount() < n)
        return true;
    current_ = n;
    return false;
}

// An empty DOS archive gets position -1 and the result false; an empty Windows one gets 0 and
// true. ReadCurrent returns null at both positions.
bool TBlankArchive::Last()
{
    if (dos_) {
        current_ = RecordCount() - 1;
        return false;
    }
    if (extents_.empty()) {
        current_ = 0;
        return true;
    }
    current_ = RecordCount() - 1;
    return false;
}

std::unique_ptr<TArchiveRecord> TBlankArchive::ReadDosRecord(const Extent& head) const
{
    // Skips the eight bytes of the head, date 2, time 4 and count 2, which TakeSnapshot has
    // already read into the extent.
    TByteStream stream(std::vector<std::uint8_t>(bytes_.begin() + head.Position + 8, bytes_.begin() + head.End));
    auto record = std::make_unique<TArchiveRecord>();
    record->Date = head.Date;
    record->Time = head.Time;
    record->KeyIndex = head.ValueCount;
    // Stops at the first value that does not load or convert; the record keeps the values before
    // it and is returned, not null.
    for (std::uint16_t i = 0; i < head.ValueCount; ++i) {
        std::unique_ptr<TTypedValue> typed(LoadTypedValue(stream));
        if (!typed)
            break;
        auto value = TFieldValue::CreateFromTypedValue(typed.get(), true);
        if (!value)
            break;
        record->Values.push_back(std::move(value));
    }
    return record;
}

std::unique_ptr<TArchiveRecord> TBlankArchive::ReadCurrent()
{
    if (current_ < 0 || current_ >= RecordCount())
        return nullptr;
    const Extent& extent = extents_[static_cast<std::size_t>(current_)];
    if (dos_)
        return ReadDosRecord(extent);
    // The stream gets this record's bytes alone, so the size check in Load cannot reach into the
    // next record.
    TByteStream stream(std::vector<std::uint8_t>(bytes_.begin() + extent.Position, bytes_.begin() + extent.End));
    auto record = TArchiveRecord::Load(stream);
    // Status changes for a record that fails to load; a position outside the records returned null
    // above without touching it.
    if (!record)
        status_ = StreamReadError;
    return record;
}

std::vector<std::unique_ptr<TArchiveRecord>> TBlankArchive::ReadAll()
{
    std::vector<std::unique_ptr<TArchiveRecord>> records;
    // ReadCurrent works at current_, so the loop moves it and puts the caller's position back
    // afterwards. The list ends before the first record that cannot be read.
    const std::int32_t saved = current_;
    for (current_ = 0; current_ < RecordCount(); ++current_) {
        auto record = ReadCurrent();
        if (!record)
            break;
        records.push_back(std::move(record));
    }
    current_ = saved;
    return records;
}

// Tells whether the extents account for the whole file. The Windows chain does so by the way it is
// accepted. A DOS file must have as many extents as its count says, and the last must end at the
// end of the file; without records the two count bytes have to be everything.
bool TBlankArchive::HeadsCoverFile() const noexcept
{
    if (!dos_)
        return true;
    const std::size_t covered = extents_.empty() ? 2 : static_cast<std::size_t>(extents_.back().End);
    return RecordCount() == dosCount_ && covered == bytes_.size();
}

// All records or none, unlike ReadAll: its callers write the list back as the new file, and a
// partial list would lose the rest.
bool TBlankArchive::ReadWhole(std::vector<std::unique_ptr<TArchiveRecord>>& records)
{
    records.clear();
    if (!HeadsCoverFile())
        return false;
    const std::int32_t saved = current_;
    bool whole = true;
    for (current_ = 0; whole && current_ < RecordCount(); ++current_) {
        auto record = ReadCurrent();
        whole = record != nullptr;
        if (whole)
            records.push_back(std::move(record));
    }
    current_ = saved;
    if (!whole)
        records.clear();
    return whole;
}

std::vector<std::uint8_t> TBlankArchive::WindowsBytes(const std::vector<std::unique_ptr<TArchiveRecord>>& records,
                                                      bool& ok) const
{
    TByteStream stream;
    ok = true;
    // Stored without a new stamp, so a rewrite keeps the date and time of each record.
    for (const auto& record : records)
        ok = ok && record->Store(stream, false);
    return stream.TakeBytes();
}

std::vector<std::uint8_t> TBlankArchive::DosBytes(const std::vector<std::unique_ptr<TArchiveRecord>>& records,
                                                  bool& ok) const
{
    TByteStream stream;
    // The count field is 16 bits wide; a longer list would be written with a wrapped count.
    ok = records.size() <= 0xFFFF;
    stream.WriteWord(static_cast<std::uint16_t>(records.size()));
    for (const auto& record : records) {
        // Values are converted before the head is written, because its count must match the values
        // that follow and those without a typed form are left out.
        std::vector<std::unique_ptr<TTypedValue>> typed;
        for (const auto& value : record->Values)
            if (auto converted = value->ToTypedValue(true))
                typed.push_back(std::move(converted));
        stream.WriteWord(record->Date);
        stream.WriteInt32(record->Time);
        stream.WriteWord(static_cast<std::uint16_t>(typed.size()));
        for (const auto& value : typed)
            ok = ok && SaveTypedValue(stream, *value);
    }
    ok = ok && stream.Status == StreamOk;
    return stream.TakeBytes();
}

// The last character of the name gives way to an underscore: "FORMS.ABC" becomes "FORMS.AB_".
std::string TBlankArchive::BackupName() const
{
    std::string backup = FileName();
    if (!backup.empty())
        backup.back() = '_';
    return backup;
}

bool TBlankArchive::KeepBackup() const
{
    const std::string backup = BackupName();
    return !backup.empty() && CopyFileAsBackup(FileName(), backup);
}

bool TBlankArchive::Rewrite(const std::vector<std::unique_ptr<TArchiveRecord>>& records, bool windowsLayout)
{
    bool ok = false;
    const std::vector<std::uint8_t> bytes = windowsLayout ? WindowsBytes(records, ok) : DosBytes(records, ok);
    // The order matters: the backup is overwritten only after the new bytes were built in full,
    // and the archive is replaced only after the backup succeeded.
    if (!ok || !KeepBackup() || !ReplaceArchiveFile(FileName(), bytes, BeforeReplace))
        return false;
    // A conversion changes the layout, which a reload otherwise refuses.
    return Reload() || (windowsLayout && !dos_);
}

// Works on a copy, so the snapshot stays valid if the replacement fails later. The caller has
// checked that n is a record.
std::vector<std::uint8_t> TBlankArchive::BytesWithout(std::int32_t n) const
{
    const Extent target = extents_[static_cast<std::size_t>(n)];
    std::vector<std::uint8_t> bytes = bytes_;
    // DOS: the bytes up to the next record go, or everything from the last
    // one on; Windows: the record's own extent.
    const std::size_t from = static_cast<std::size_t>(target.Position);
    const std::size_t to = n + 1 < RecordCount() || !dos_ ? static_cast<std::size_t>(target.End) : bytes.size();
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
    if (dos_)
        PutWord(bytes, 0, static_cast<std::uint16_t>(dosCount_ - 1));
    return bytes;
}

// Adds the record to contents that may already differ from the snapshot, as when ReplaceRecordIf
// has cut a record out. For that reason the DOS count is read from the bytes and not from
// dosCount_.
bool TBlankArchive::AddRecordBytes(std::vector<std::uint8_t>& bytes, TArchiveRecord& record, bool stamp) const
{
    // The new stamp goes into the caller's record too, so it matches what is stored.
    if (stamp) {
        auto stamped = TArchiveRecord::Create();
        record.Date = stamped->Date;
        record.Time = stamped->Time;
    }
    if (!dos_) {
        TByteStream stream;
        if (!record.Store(stream, false))
            return false;
        bytes.insert(bytes.end(), stream.Bytes().begin(), stream.Bytes().end());
        return true;
    }
    // Bytes beyond the last readable record would end up between it and the new one, and the heads
    // could no longer be followed.
    if (!HeadsCoverFile() || bytes.size() < 2)
        return false;
    const std::uint16_t count = ReadWord(bytes, 0);
    // One more would wrap the count to 0.
    if (count == 0xFFFF)
        return false;
    std::vector<std::unique_ptr<TArchiveRecord>> one;
    one.push_back(record.Clone());
    bool ok = false;
    std::vector<std::uint8_t> added = DosBytes(one, ok);
    if (!ok)
        return false;
    // DosBytes starts its output with a count of its own; those two bytes are skipped and the
    // count in front is raised instead.
    bytes.insert(bytes.end(), added.begin() + 2, added.end());
    PutWord(bytes, 0, static_cast<std::uint16_t>(count + 1));
    return true;
}

bool TBlankArchive::Append(TArchiveRecord& record, bool stamp)
{
    // The lock comes before the reload. The other way round, a record stored by another work place
    // between the two would be lost in the rewrite.
    TArchiveLock lock(FileName(), LockWaitMs);
    if (!lock.Held() || !Reload())
        return false;
    // Appends rewrite too: a work place that dies while writing must not
    // leave half a record at the end of the chain.
    std::vector<std::uint8_t> bytes = bytes_;
    if (!AddRecordBytes(bytes, record, stamp))
        return false;
    const std::int32_t saved = current_;
    if (!ReplaceArchiveFile(FileName(), bytes, BeforeReplace) || !Reload())
        return false;
    current_ = saved;
    return true;
}

bool TBlankArchive::DeleteCurrent()
{
    if (FileName().empty())
        return false;
    TArchiveLock lock(FileName(), LockWaitMs);
    if (!lock.Held() || current_ < 0 || current_ >= RecordCount())
        return false;
    // A copy, because the reload rebuilds extents_. The record counts as the same one when its
    // index still starts at the same byte.
    const Extent target = extents_[static_cast<std::size_t>(current_)];
    if (!Reload() || current_ >= RecordCount() || extents_[static_cast<std::size_t>(current_)].Position != target.Position)
        return false;
    return EraseCurrent();
}

// Runs with the lock held by the caller. It reads record n afresh from the file, lets the caller's
// test decide, and leaves current_ at n, which EraseCurrent then uses.
bool TBlankArchive::StillTheRecord(std::int32_t n, const std::function<bool(const TArchiveRecord&)>& stillThere)
{
    if (!Reload() || n < 0 || n >= RecordCount())
        return false;
    current_ = n;
    auto record = ReadCurrent();
    return record && stillThere(*record);
}

bool TBlankArchive::DeleteRecordIf(std::int32_t n, const std::function<bool(const TArchiveRecord&)>& stillThere)
{
    if (FileName().empty())
        return false;
    TArchiveLock lock(FileName(), LockWaitMs);
    // Evaluated left to right: nothing is reloaded without the lock, and nothing is erased unless
    // the test accepted the record.
    return lock.Held() && StillTheRecord(n, stillThere) && EraseCurrent();
}

bool TBlankArchive::ReplaceRecordIf(std::int32_t n, const std::function<bool(const TArchiveRecord&)>& stillThere,
                                    TArchiveRecord& record, bool stamp)
{
    if (FileName().empty())
        return false;
    TArchiveLock lock(FileName(), LockWaitMs);
    if (!lock.Held() || !StillTheRecord(n, stillThere))
        return false;
    // Removal and addition go into one set of bytes and one swap, so readers see the old record or
    // the new one but never neither.
    std::vector<std::uint8_t> bytes = BytesWithout(n);
    if (!AddRecordBytes(bytes, record, stamp) || !ReplaceArchiveFile(FileName(), bytes, BeforeReplace) || !Reload())
        return false;
    // The new record was added at the end: replacing record 0 of three makes it record 2.
    current_ = RecordCount() - 1;
    return true;
}

// Expects the lock to be held, a fresh snapshot and current_ on a record.
bool TBlankArchive::EraseCurrent()
{
    // Bytes no head covers would go with the record cut out before them.
    if (!HeadsCoverFile())
        return false;
    const std::vector<std::uint8_t> bytes = BytesWithout(current_);
    const std::int32_t saved = current_;
    if (!KeepBackup() || !ReplaceArchiveFile(FileName(), bytes, BeforeReplace) || !Reload())
        return false;
    // In the DOS layout the same index now names the record that followed, or one past the end if
    // the last was erased. The Windows position goes past the last record.
    current_ = dos_ ? saved : RecordCount();
    return true;
}

bool TBlankArchive::Clear()
{
    if (FileName().empty())
        return false;
    TArchiveLock lock(FileName(), LockWaitMs);
    if (!lock.Held())
        return false;
    std::vector<std::uint8_t> bytes;
    // A DOS archive keeps its zero count. A file of no bytes would be read as the Windows layout,
    // and the reload would refuse the change.
    if (dos_)
        bytes.assign(2, 0);
    if (!ReplaceArchiveFile(FileName(), bytes, BeforeReplace) || !Reload())
        return false;
    current_ = 0;
    return true;
}

namespace {

// By date, then time; records of one stamp keep their order and only exact
// copies are dropped.
void SortAndDropCopies(std::vector<std::unique_ptr<TArchiveRecord>>& records)
{
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        return a->Date != b->Date ? a->Date < b->Date : a->Time < b->Time;
    });
    std::vector<std::unique_ptr<TArchiveRecord>> kept;
    // Sorting has put equal stamps side by side, so looking back over the kept records of the same
    // stamp is enough. The whole run is searched because others may lie between: A, B, A with one
    // stamp keeps A, B.
    for (auto& record : records) {
        bool copy = false;
        for (auto it = kept.rbegin(); it != kept.rend() && (*it)->Date == record->Date && (*it)->Time == record->Time; ++it)
            copy = copy || (*it)->SameContent(*record);
        if (!copy)
            kept.push_back(std::move(record));
    }
    records = std::move(kept);
}

} // namespace

bool TBlankArchive::Sort()
{
    TArchiveLock lock(FileName(), LockWaitMs);
    std::vector<std::unique_ptr<TArchiveRecord>> records;
    // A record that cannot be read stops the sort before anything is written.
    if (!lock.Held() || !Reload() || !ReadWhole(records))
        return false;
    SortAndDropCopies(records);
    return Rewrite(records, !dos_);
}

bool TBlankArchive::MergeFrom(const std::string& otherFileName)
{
    std::vector<std::unique_ptr<TArchiveRecord>> incoming;
    {
        // Create makes a missing file empty and asks for write access, so merging from a read-only
        // archive fails. This happens before the own lock is taken, which keeps the time under the
        // lock short.
        auto other = Create(otherFileName);
        if (!other)
            return false;
        // The other archive is only read: its records come over up to the
        // first that cannot be read.
        for (other->current_ = 0; other->current_ < other->RecordCount(); ++other->current_) {
            auto record = other->ReadCurrent();
            if (!record)
                break;
            incoming.push_back(std::move(record));
        }
    }
    TArchiveLock lock(FileName(), LockWaitMs);
    std::vector<std::unique_ptr<TArchiveRecord>> records;
    if (!lock.Held() || !Reload() || !ReadWhole(records))
        return false;
    // Incoming records go after the own ones; with the stable sort the own copy comes first and
    // the incoming duplicate is dropped.
    for (auto& record : incoming)
        records.push_back(std::move(record));
    SortAndDropCopies(records);
    return Rewrite(records, !dos_);
}

bool TBlankArchive::ConvertToWindowsLayout()
{
    TArchiveLock lock(FileName(), LockWaitMs);
    std::vector<std::unique_ptr<TArchiveRecord>> records;
    // dos_ is tested before the reload, so an archive already in the Windows layout returns false.
    // The reload also fails if another work place has converted the file since.
    if (!lock.Held() || !dos_ || !Reload() || !ReadWhole(records))
        return false;
    current_ = 0;
    return Rewrite(records, true);
}

void ShowArchiveLoadError(TRootObject* owner, const std::string& fileName)
{
    // The text ends with the blank before the name.
    std::string text(LoadResString(kTextArchiveLoadError).View());
    if (!fileName.empty()) {
        ShortStr withExt;
        ForceFileExt(ShortStr(fileName), LoadResString(kTextArchiveExt), withExt);
        text += withExt.View();
    } else {
        // Without a name the trailing blanks go, so that the full stop follows the last word
        // directly.
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
    }
    text += '.';
    ShowErrorBox(owner, text);
}
