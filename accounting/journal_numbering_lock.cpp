// The journal's numbering lock.
#include "accounting/journal_numbering_lock.h"

#include <windows.h>

#include <map>
#include <string>

#include "accounting/journal_table.h"
#include "core/io_errors.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_result.h"
#include "db/engine/table_structure.h"
#include "db/tables/event_ids.h"

// Grants one process at a time the right to number a journal's transactions. The constructor picks
// the route: a server table goes through ServerLock, a local one through a byte lock on a file
// next to the journal. Both routes retry inside WaitForNumbering, which polls and then asks the
// user. Local journals that resolve to the same path share one handle through a static map that
// counts its users, and the destructor undoes whichever route was taken.
std::uint32_t JournalNumberingWaitMs = 5000;

namespace {

// The holder's name is kept after the locked byte, where the others read it.
constexpr DWORD kNumberingHolderOffset = 64;
constexpr DWORD kNumberingHolderSize = 32;
constexpr DWORD kNumberingPollMs = 10;
constexpr std::uint16_t kTextNumberingLockUnusable = 16042;

// The journals of one process share its lock of a folder: byte locks are
// a handle's own, and a second journal object of the same books must not
// wait for the first one.
struct TNumberingFile {
    HANDLE Handle = INVALID_HANDLE_VALUE;
    int Users = 0;
};

std::map<std::string, TNumberingFile>& NumberingFiles()
{
    static std::map<std::string, TNumberingFile> files;
    return files;
}

std::string UpperPath(const ShortStr& path)
{
    // Windows file names ignore case, so two spellings of a path must give one key; otherwise the
    // second would open its own handle and wait for this very process.
    std::string key = path.Str();
    CharUpperBuffA(key.data(), DWORD(key.size()));
    return key;
}

OVERLAPPED At(DWORD offset)
{
    OVERLAPPED place{};
    place.Offset = offset;
    return place;
}

ShortStr NetUserName()
{
    char user[BDE_MAXNAME + 1] = {};
    BdeGuarded([&] { return Bde().BdeGetNetUserName(user, sizeof user); });
    return ShortStr(user);
}

// Tries again and again for the wait, then asks; false when the user gave up.
template <typename TryOnce>
bool WaitForNumbering(TryOnce tryOnce)
{
    for (;;) {
        const DWORD start = GetTickCount();
        ShortStr holder;
        for (;;) {
            if (tryOnce(holder))
                return true;
            // The unsigned difference survives the tick counter's wrap: a start of 0xFFFFFF00 and
            // a present 0x00000100 give 512 ms. Testing after the try guarantees one attempt even
            // with a wait of 0.
            if (GetTickCount() - start >= JournalNumberingWaitMs)
                break;
            Sleep(kNumberingPollMs);
        }
        if (!AskRetryLockedBy(holder))
            return false;
    }
}

}  // namespace

TJournalNumberingLock::TJournalNumberingLock(THozOpTable& journal)
{
    if (journal.IsServerTable()) {
        // A non-empty ServerTable is also what later tells the destructor to release on the
        // server.
        journal.SqlTableName(ServerTable);
        HeldFlag = TakeServerLock();
        return;
    }
    ShortStr folder;
    GetDatabaseFolder(journal.Database, folder);
    if (!folder.Empty() && folder[folder.Length() - 1] != '\\')
        folder += '\\';
    folder += journal.TableName.View();
    folder += ".NUM.LCK";
    HeldFlag = TakeFileLock(folder);
}

TJournalNumberingLock::~TJournalNumberingLock()
{
    if (!HeldFlag)
        return;
    if (!ServerTable.Empty()) {
        ServerLock(ServerTable, kServerNumberingLockKey, 1);
        return;
    }
    auto& files = NumberingFiles();
    for (auto it = files.begin(); it != files.end(); ++it) {
        // Only the matching entry is counted down: with two holders the first destructor takes
        // Users from 2 to 1 and the lock stays, the second reaches 0 and releases it.
        if (it->second.Handle != File || --it->second.Users > 0)
            continue;
        OVERLAPPED place = At(0);
        UnlockFileEx(it->second.Handle, 0, 1, 0, &place);
        CloseHandle(it->second.Handle);
        files.erase(it);
        break;
    }
}

bool TJournalNumberingLock::TakeFileLock(const ShortStr& path)
{
    auto& files = NumberingFiles();
    const std::string key = UpperPath(path);
    if (auto it = files.find(key); it != files.end()) {
        ++it->second.Users;
        File = it->second.Handle;
        return true;
    }
    // Sharing is wide open so that other processes can open the file too; the contest is decided
    // by the byte lock, not here.
    HANDLE handle = CreateFileA(path.Str().c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // A folder or a read-only file of that name, which no work place
        // lets go: every save would stop here without a word.
        const DWORD error = GetLastError();
        ShortStr reason;
        if (!SystemErrorText(error, reason))
            reason = IntToShort(int32_t(error));
        ShowErrorBox(nullptr, FormatShort2(LoadResString(kTextNumberingLockUnusable), path, reason).View());
        return false;
    }
    // TryFileLock works on File, so it is set before the wait begins.
    File = handle;
    if (!WaitForNumbering([&](ShortStr& holder) { return TryFileLock(holder); })) {
        CloseHandle(handle);
        File = nullptr;
        return false;
    }
    // Entered only once the byte is locked, so a handle found in the map already holds the lock.
    files[key] = TNumberingFile{handle, 1};
    return true;
}

bool TJournalNumberingLock::TryFileLock(ShortStr& holder)
{
    OVERLAPPED place = At(0);
    char name[kNumberingHolderSize + 1] = {};
    OVERLAPPED namePlace = At(kNumberingHolderOffset);
    DWORD done = 0;
    // Failing at once instead of blocking leaves the time limit and the question to
    // WaitForNumbering.
    if (!LockFileEx(File, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place)) {
        ReadFile(File, name, kNumberingHolderSize, &done, &namePlace);
        holder = ShortStr(name);
        return false;
    }
    const ShortStr user = NetUserName();
    // strncpy fills the rest of the 32 bytes with zeros, so a short name wipes out a longer one
    // left by the previous holder.
    strncpy(name, user.Str().c_str(), kNumberingHolderSize);
    WriteFile(File, name, kNumberingHolderSize, &done, &namePlace);
    return true;
}

bool TJournalNumberingLock::TakeServerLock()
{
    return WaitForNumbering([&](ShortStr& holder) {
        // A copy goes in because it is read back as the holder's name after a refusal; ServerTable
        // must stay intact for the release.
        ShortStr name = ServerTable;
        if (ServerLock(name, kServerNumberingLockKey, 0))
            return true;
        holder = name;
        return false;
    });
}
