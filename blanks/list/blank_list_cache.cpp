// The blank list cache: the scan of the blank folders.
#include "blanks/list/blank_list_cache.h"

#include <windows.h>

#include "blanks/list/blank_list_hooks.h"
#include "core/res_text.h"
#include "ui/dialog_utils.h"
#include "ui/waiter.h"

TBlankListHooks BlankListHooks;

namespace {

constexpr std::uint16_t kTextBuildingList = 10377;
constexpr std::uint16_t kTextBlankMask = 10106;
constexpr UINT kRebuildBlankLists = 6678;

// Owns the items: clearing or resetting it destroys them, so pointers into the list must not be
// kept across a rebuild or a refresh.
std::unique_ptr<TBlankList> Cache;

}  // namespace

TBlankList* EnsureBlankListCache()
{
    if (!Cache && !BuildBlankListCache())
        return nullptr;
    return Cache.get();
}

bool BuildBlankListCache()
{
    if (!Cache)
        Cache = std::make_unique<TBlankList>();
    if (BlankListHooks.CheckFolders && !BlankListHooks.CheckFolders(true))
        return false;
    TWaiter* waiter = TWaiter::Create(10, LoadResString(kTextBuildingList), 0x2000);
    // Cleared only after the folder check, so a refused check leaves the items of an earlier scan
    // in place.
    Cache->clear();
    bool any = false;
    const int count = BlankListHooks.FolderCount ? BlankListHooks.FolderCount() : 0;
    for (int i = 0; i < count; ++i) {
        std::string folder = BlankListHooks.FolderAt ? BlankListHooks.FolderAt(i) : std::string();
        if (folder.empty())
            continue;
        // Folder and file name are later joined by plain concatenation, so "C:\forms" must become
        // "C:\forms\" first.
        if (folder.back() != '\\')
            folder += '\\';
        // The scan stands left of the "or": the other way round, the first success would keep the
        // remaining folders from being scanned.
        any = ScanBlankFolder(folder) || any;
    }
    DisposeObject(waiter);
    return any;
}

bool ScanBlankFolder(const std::string& folder)
{
    if (!Cache)
        Cache = std::make_unique<TBlankList>();
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((folder + LoadResString(kTextBlankMask).Str()).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return true;
    do {
        // In this loop "continue" still runs FindNextFileA, so the search moves on to the next
        // entry.
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
            continue;
        if (auto item = ReadBlankListItem(folder + found.cFileName))
            Cache->push_back(std::move(item));
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return true;
}

void DropBlankListCache() { Cache.reset(); }

void RefreshBlankLists()
{
    // Dropped before the broadcast, so a list that asks for the cache while handling the message
    // gets a new scan.
    DropBlankListCache();
    BroadcastCommand(kRebuildBlankLists, 0);
}
