// Two work places on one archive: this program starts copies of itself that
// run only the peer case below (told what to do through the environment),
// and checks what the archive holds after they appended at once or one of
// them was killed in the middle of a change.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "blanks/archive/blank_archive.h"

namespace {

// Lets separate processes change one archive file and checks the records that remain. StartPeer
// passes a copy its orders in this variable as "mode who archive", and the peer case parses them
// and either appends a hundred records or halts inside an append. The parent waits for the copy or
// kills it, then opens the archive afresh. The parent clears the variable after each start, so in
// its own run the peer case skips itself.
constexpr const char* kPeerVariable = "LV_ARCHIVE_PEER";

std::string ProgramPath()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

// Also removes the ".ready" marker: one left from an earlier run would let the kill test go on
// before its peer had reached the hook.
std::string TempArchiveFile(const std::string& name)
{
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "lv_places_" + name + ".BAR";
    DeleteFileA(path.c_str());
    DeleteFileA((path + ".ready").c_str());
    return path;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Date carries the place's number and Time its running number, so a reader can tell who wrote a
// record. Place 2 gets a text of forty "2" characters; the digit arithmetic holds for 0 to 9.
TArchiveRecord PlaceRecord(std::uint16_t who, std::int32_t n)
{
    TArchiveRecord record;
    record.Date = who;
    record.Time = n;
    record.Values.push_back(TFieldValue::CreateText("WHO", {TTextLine(std::string(40, char('0' + who)))}));
    return record;
}

// A copy of this program running the peer case: "mode who archive".
HANDLE StartPeer(const std::string& mode, int who, const std::string& archive)
{
    SetEnvironmentVariableA(kPeerVariable, (mode + " " + std::to_string(who) + " " + archive).c_str());
    // The filter also keeps the copy from running the tests that start copies. The quotes allow
    // blanks in the program's path.
    std::string command = "\"" + ProgramPath() + "\" --gtest_filter=ArchiveWorkPlacePeer.*";
    // The peer runs its one case whole, whatever share of the cases this
    // run was given.
    char shards[16] = "", index[16] = "";
    const bool sharded = GetEnvironmentVariableA("GTEST_TOTAL_SHARDS", shards, sizeof shards) > 0 &&
                         GetEnvironmentVariableA("GTEST_SHARD_INDEX", index, sizeof index) > 0;
    SetEnvironmentVariableA("GTEST_TOTAL_SHARDS", nullptr);
    SetEnvironmentVariableA("GTEST_SHARD_INDEX", nullptr);
    STARTUPINFOA startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    // The null environment argument gives the copy this process's variables as they stand now, so
    // they must be set before this call and can be restored right after it.
    const BOOL ok = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &process);
    SetEnvironmentVariableA(kPeerVariable, nullptr);
    if (sharded) {
        SetEnvironmentVariableA("GTEST_TOTAL_SHARDS", shards);
        SetEnvironmentVariableA("GTEST_SHARD_INDEX", index);
    }
    if (!ok)
        return nullptr;
    // Only the process handle goes back; the caller must close it, through Finish or by itself.
    CloseHandle(process.hThread);
    return process.hProcess;
}

// Waits up to five minutes and closes the handle. On a timeout the process is ended with code 98,
// but the caller still gets 99, so a hung peer never passes for exit code 0.
DWORD Finish(HANDLE process)
{
    DWORD code = 99;
    if (WaitForSingleObject(process, 300000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process, &code);
    else
        TerminateProcess(process, 98);
    CloseHandle(process);
    return code;
}

bool StopBeforeReplace(const std::string&)
{
    const char* peer = std::getenv(kPeerVariable);
    // Relies on the four-letter mode: in "hang 2 C:\x.BAR" the search from index 5 skips the first
    // blank, finds the one at 6 and takes the path from 7, blanks included.
    const std::string archive = std::string(peer).substr(std::string(peer).find(' ', 5) + 1);
    HANDLE ready = CreateFileA((archive + ".ready").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(ready);
    for (;;)
        Sleep(1000);   // killed here by the test
}

}  // namespace

// Runs only in a started copy.
TEST(ArchiveWorkPlacePeer, Run)
{
    const char* peer = std::getenv(kPeerVariable);
    if (peer == nullptr)
        GTEST_SKIP();
    char mode[16] = {};
    int who = 0;
    char archivePath[MAX_PATH] = {};
    // The widths leave room for the closing null in the 16 and 260 byte buffers; the last
    // conversion reads to the line's end, so a path may contain blanks.
    ASSERT_EQ(std::sscanf(peer, "%15s %d %259[^\n]", mode, &who, archivePath), 3);
    auto archive = TBlankArchive::Create(archivePath);
    ASSERT_NE(archive, nullptr);
    if (std::string(mode) == "hang") {
        TBlankArchive::BeforeReplace = StopBeforeReplace;
        TArchiveRecord record = PlaceRecord(static_cast<std::uint16_t>(who), 0);
        // Does not return once the hook is reached. Were the hook not called, no marker would
        // appear and the parent's check for it would fail.
        archive->Append(record, false);
        return;
    }
    for (int i = 0; i < 100; ++i) {
        TArchiveRecord record = PlaceRecord(static_cast<std::uint16_t>(who), i);
        ASSERT_TRUE(archive->Append(record, false)) << i;
    }
}

TEST(ArchiveWorkPlaces, TwoProcessesAppendingAHundredEachLeave200InAnIntactChain)
{
    const std::string path = TempArchiveFile("two");
    // Both peers start before either is waited for, so that their appends can overlap.
    HANDLE first = StartPeer("append", 1, path);
    HANDLE second = StartPeer("append", 2, path);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Finish(first), 0u);
    EXPECT_EQ(Finish(second), 0u);
    auto archive = TBlankArchive::Create(path);
    ASSERT_NE(archive, nullptr);
    EXPECT_FALSE(archive->IsDosLayout());
    const auto records = archive->ReadAll();
    ASSERT_EQ(records.size(), 200u);
    int perPlace[3] = {};
    for (const auto& record : records)
        ++perPlace[record->Date];
    // The total alone would miss an uneven split such as 120 and 80.
    EXPECT_EQ(perPlace[1], 100);
    EXPECT_EQ(perPlace[2], 100);
}

TEST(ArchiveWorkPlaces, AWorkPlaceKilledInTheMiddleOfAChangeLeavesTheArchiveAsItWas)
{
    const std::string path = TempArchiveFile("killed");
    {
        auto archive = TBlankArchive::Create(path);
        for (int i = 0; i < 3; ++i) {
            TArchiveRecord record = PlaceRecord(1, i);
            ASSERT_TRUE(archive->Append(record, false));
        }
    }
    HANDLE peer = StartPeer("hang", 2, path);
    ASSERT_NE(peer, nullptr);
    const DWORD start = GetTickCount();
    // Waiting on the peer's handle doubles as a 50 ms pause between looks for the marker.
    while (!FileExists(path + ".ready") && GetTickCount() - start < 120000)
        WaitForSingleObject(peer, 50);
    ASSERT_TRUE(FileExists(path + ".ready"));
    TerminateProcess(peer, 9);
    // TerminateProcess only starts the ending; the peer's file handles are surely closed once this
    // wait returns.
    WaitForSingleObject(peer, INFINITE);
    CloseHandle(peer);

    auto archive = TBlankArchive::Create(path);
    ASSERT_NE(archive, nullptr);
    EXPECT_FALSE(archive->IsDosLayout());
    EXPECT_EQ(archive->RecordCount(), 3);
    // The dead work place's lock went with it.
    TBlankArchive::LockWaitMs = 2000;
    TArchiveRecord record = PlaceRecord(1, 3);
    EXPECT_TRUE(archive->Append(record, false));
    // The append above is an EXPECT, so this static setting is restored even when it fails.
    TBlankArchive::LockWaitMs = 10000;
    EXPECT_EQ(TBlankArchive::Create(path)->RecordCount(), 4);
}
