// Work streams, the spill stream, temporary names and the registry of
// temporary objects.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/buf_file_stream.h"
#include "core/global_memory_stream.h"
#include "core/message_box.h"
#include "core/temp_objects.h"
#include "core/work_streams.h"
#include "scarce_memory_stream.h"

namespace {

// Checks streams that start in memory and move to a temporary file when memory runs out, together
// with the file names and the object registry they depend on. The fixture replaces two global
// hooks, the maker of memory streams and the message box, so that memory runs out at a known size
// and boxes are recorded instead of shown. Each stream test sets the work stream mode before
// making a stream, then compares file counts, registry counts and the bytes read back.
int g_memoryStreams = 0;
// Asking for more than there is fails at once, as a large allocation does.
TBaseStream *MakeScarceMemory(std::int32_t size)
{
    ++g_memoryStreams;
    // A request for exactly 4096 bytes still gets a stream, one for 4097 gets nullptr.
    return size > 4096 ? nullptr : new ScarceMemoryStream;
}
TBaseStream *MakeNoMemory(std::int32_t) { return nullptr; }

std::vector<std::string> g_boxes;
int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR, UINT)
{
    g_boxes.push_back(text);
    return IDOK;
}

// Counts files of any origin that match LVT*, so callers compare with a count taken beforehand
// rather than with zero.
int TempFileCount()
{
    ShortStr folder;
    MakeTempFileName(TempNameFolderOnly, folder);
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((folder.Str() + "\\LVT*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    int n = 0;
    // FindFirstFileA has already filled in the first match, so it is counted before the next is
    // asked for.
    do
        ++n;
    while (FindNextFileA(h, &data));
    FindClose(h);
    return n;
}

class WorkStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedBox = BoxFunction;
        BoxFunction = &RecordBox;
        g_boxes.clear();
        g_memoryStreams = 0;
        MakeWorkMemoryStream = &MakeScarceMemory;
    }
    void TearDown() override
    {
        MakeWorkMemoryStream = &DefaultWorkMemoryStream;
        BoxFunction = savedBox;
        // The mode is global and a test may leave it at 2, so it is put back for the next one.
        SetWorkStreamMode(1);
    }
    MessageBoxFunction savedBox = nullptr;
};

TEST_F(WorkStreamTest, SpillsToATemporaryFileAndCleansUp)
{
    SetWorkStreamMode(1);
    const int filesBefore = TempFileCount();
    TSpillStream *s = TSpillStream::Init(100, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(TempObjectRegistryCount(), 1);
    EXPECT_NE(dynamic_cast<ScarceMemoryStream *>(s->Inner), nullptr);
    std::string data;
    // 1000 is no multiple of 251, so the ten blocks start at different values (0, 247, 243...) and
    // a swapped or repeated block would show in the comparison.
    for (int i = 0; i < 10000; ++i)
        data += static_cast<char>(i % 251);
    for (size_t at = 0; at < data.size(); at += 1000)
        s->Write(data.data() + at, 1000);
    EXPECT_EQ(s->Status, StreamOk);
    EXPECT_NE(dynamic_cast<TBufFileStream *>(s->Inner), nullptr); // it spilled
    EXPECT_EQ(TempFileCount(), filesBefore + 1);
    EXPECT_EQ(s->Size(), 10000);
    s->Seek(0);
    std::string back(10000, '\0');
    for (size_t at = 0; at < back.size(); at += 1000)
        s->Read(back.data() + at, 1000);
    EXPECT_TRUE(back == data);

    // The registry disposes what is still there at the stop.
    TempObjectRegistryFreeAll();
    // The stream is gone by now, so s must not be used or disposed after this.
    EXPECT_EQ(TempObjectRegistryCount(), 0);
    EXPECT_EQ(TempFileCount(), filesBefore);
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(WorkStreamTest, AWriteInTheMiddleKeepsTheTailWhenSpilling)
{
    TSpillStream *s = TSpillStream::Init(100, WorkStreamLargeBuffer);
    std::string data(4000, 'a');
    s->Write(data.data(), 4000);
    s->Seek(1000);
    std::string more(200, 'b');
    s->Write(more.data(), 200); // within memory
    s->Seek(3990);
    // 3990 + 200 = 4190 passes the 4096 limit, while the write at 1000 stayed inside the existing
    // 4000 bytes.
    s->Write(more.data(), 200); // spills
    EXPECT_EQ(s->Status, StreamOk);
    EXPECT_EQ(s->Size(), 4190);
    s->Seek(0);
    std::string back(4190, '\0');
    s->Read(back.data(), 4190);
    // The last write replaces the final 10 of the 4000 bytes and adds 190: 1000 + 200 + 2790 + 200
    // = 4190.
    EXPECT_TRUE(back == std::string(1000, 'a') + more + std::string(2790, 'a') + more);
    DisposeObject(s);
    EXPECT_EQ(TempObjectRegistryCount(), 0);
}

TEST_F(WorkStreamTest, ModeZeroNeverMakesAFileAndTellsWhenNothingIsLeft)
{
    SetWorkStreamMode(0);
    const int filesBefore = TempFileCount();
    TSpillStream *s = TSpillStream::Init(100, 0);
    std::string data(5000, 'x');
    s->Write(data.data(), 5000);
    EXPECT_EQ(s->Status, StreamWriteError); // memory only: nowhere to spill
    EXPECT_EQ(TempFileCount(), filesBefore);
    DisposeObject(s);

    // With mode 0 still set, neither memory nor a file can serve the next request.
    MakeWorkMemoryStream = &MakeNoMemory;
    g_boxes.clear();
    EXPECT_EQ(CreateWorkStream(1234567, 0), nullptr);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].find("1,234,567"), std::string::npos);

    SetWorkStreamMode(2); // file first
    TBaseStream *file = CreateWorkStream(10, 0);
    EXPECT_NE(dynamic_cast<TBufFileStream *>(file), nullptr);
    DisposeObject(file);
    EXPECT_EQ(TempFileCount(), filesBefore);
}

TEST(TempNameTest, NamesAndFolder)
{
    ShortStr folder, file, bare;
    ASSERT_TRUE(MakeTempFileName(TempNameFolderOnly, folder));
    EXPECT_NE(folder.Str().back(), '\\');
    EXPECT_NE(GetFileAttributesA(folder.Str().c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(MakeTempFileName(0, file));
    EXPECT_EQ(file.Str().rfind(folder.Str() + "\\LVT", 0), 0u);
    EXPECT_NE(GetFileAttributesA(file.Str().c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileA(file.Str().c_str());
    ASSERT_TRUE(MakeTempFileName(TempNameNoExtension, bare));
    // The search starts at the last backslash because a folder name may itself contain a dot.
    EXPECT_EQ(bare.Str().find('.', bare.Str().find_last_of('\\')), std::string::npos);
    // The returned name lacks the extension, so it is added again to delete the file.
    DeleteFileA((bare.Str() + ".tmp").c_str());
}

TEST(TempRegistryTest, ObjectsThatForgetToUnregisterDoNotLoop)
{
    // Nothing here takes the object off the registry on destruction, so a registry that only
    // waited for its count to fall would never finish.
    struct Forgetful : TRootObject {};
    TempObjectRegistryAdd(new Forgetful);
    TempObjectRegistryAdd(new Forgetful);
    EXPECT_EQ(TempObjectRegistryCount(), 2);
    TempObjectRegistryFreeAll();
    EXPECT_EQ(TempObjectRegistryCount(), 0);
}

} // namespace
