// The buffered file stream: status codes and their stickiness, seek, truncate,
// open modes, the file-deletion rule, sized records and the I/O error boxes.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/buf_file_stream.h"
#include "core/io_errors.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/temp_objects.h"
#include "tests/core/cp1251.h"

namespace {

// Shared by AnswerBox, which appends to the two lists and returns g_answer, and by the tests,
// which set the answer and then count and inspect the boxes. SetUp clears the lists and puts the
// answer back to No, so nothing carries over between tests.
std::vector<std::string> g_boxes;
std::vector<UINT> g_styles;
int g_answer = IDNO;

int WINAPI AnswerBox(HWND, LPCSTR text, LPCSTR, UINT style)
{
    // A null text is stored as an empty string, because std::string must not be built from null.
    g_boxes.push_back(text ? text : "");
    g_styles.push_back(style);
    return g_answer;
}

// Failure to open comes back as the text "<missing>", so one string comparison in a test covers
// both the contents of the file and whether it is there.
std::string ReadWholeFile(const std::string &name)
{
    std::string data;
    HANDLE h =
        CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<missing>";
    char buf[4096];
    DWORD n = 0;
    // At the end of the file ReadFile succeeds with a count of zero, so the count has to be tested
    // as well as the result.
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n)
        data.append(buf, n);
    CloseHandle(h);
    return data;
}

void WriteWholeFile(const std::string &name, const std::string &data)
{
    // CREATE_ALWAYS empties a file that already exists, so afterwards it holds exactly the given
    // data, even when the old contents were longer.
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &n, nullptr);
    CloseHandle(h);
}

class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitLocaleModule();
        // Saved before the assertion below: GoogleTest runs TearDown even after a fatal failure in
        // SetUp, and TearDown puts this value back.
        saved = BoxFunction;
        BoxFunction = &AnswerBox;
        g_boxes.clear();
        g_styles.clear();
        g_answer = IDNO;
        ShortStr name;
        ASSERT_TRUE(MakeTempFileName(0, name));
        path = name.Str();
    }
    void TearDown() override
    {
        BoxFunction = saved;
        DeleteFileA(path.c_str());
    }
    MessageBoxFunction saved = nullptr;
    std::string path;
};

TEST_F(FileStreamTest, ReadPastTheEndZeroFillsAndStaysFailed)
{
    WriteWholeFile(path, "0123456789");
    TBufFileStream *s = TBufFileStream::Init(path, FileModeRead);
    ASSERT_NE(s, nullptr);
    s->Seek(5);
    char target[10];
    std::memset(target, 'x', sizeof target);
    // Five bytes remain at position 5 and ten are asked for. The whole target is zeroed, so not
    // even the five that exist are handed over.
    s->Read(target, 10);
    EXPECT_EQ(s->Status, StreamReadError);
    EXPECT_EQ(std::string(target, 10), std::string(10, '\0'));
    // Seeking does not clear the error; only the ResetStatus call further down makes the stream
    // readable again.
    s->Seek(0);
    std::memset(target, 'x', sizeof target);
    s->Read(target, 2); // sticky: nothing more is read
    EXPECT_EQ(std::string(target, 2), std::string(2, '\0'));
    s->ResetStatus();
    // Seeking again after the reset keeps the expected "01" independent of what the seek in the
    // failed state did.
    s->Seek(0);
    s->Read(target, 2);
    EXPECT_EQ(std::string(target, 2), "01");
    DisposeObject(s);
    EXPECT_EQ(ReadWholeFile(path), "0123456789"); // a read stream never deletes its file
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(FileStreamTest, WritesThroughSmallBuffersSeekBeyondEndAndTruncate)
{
    TBufFileStream *s = TBufFileStream::Init(path, FileModeCreate, 128);
    ASSERT_NE(s, nullptr);
    // The stream was asked for a buffer of 128 and must report kMinFileBuffer instead.
    EXPECT_EQ(s->BufSize, kMinFileBuffer);
    std::string data;
    for (int i = 0; i < 1000; ++i)
        data += static_cast<char>('a' + i % 26);
    // Write takes a 16-bit count, so one call can pass at most 65535 bytes; 1000 fits.
    s->Write(data.data(), static_cast<std::uint16_t>(data.size()));
    s->Seek(1100);
    s->Write("END", 3);
    // The write starts at 1100 and adds three bytes, which gives 1103. Bytes 1000 to 1099 were
    // never written and form the gap.
    EXPECT_EQ(s->Size(), 1103);
    s->Seek(500);
    // Four zeroed bytes for a read of three: the last one stays zero and ends the string that is
    // built from the array.
    char probe[4] = {};
    s->Read(probe, 3);
    EXPECT_EQ(std::string(probe), data.substr(500, 3));
    s->Seek(1050);
    // Until this read probe[0] holds the 'g' of data[500], so the zero must come from the stream.
    // A failed read would give zeros too, which the StreamOk check below rules out.
    s->Read(probe, 1);
    EXPECT_EQ(probe[0], '\0'); // the gap holds zeros
    s->Seek(700);
    // Truncate cuts at the current position, so the seek to 700 decides the new size.
    s->Truncate();
    EXPECT_EQ(s->Size(), 700);
    EXPECT_EQ(s->Status, StreamOk);
    // CloseStream takes the pointer by reference and sets it to null, so the stream cannot be used
    // through it afterwards.
    CloseStream(s);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(ReadWholeFile(path), data.substr(0, 700));
}

// A seek into the file's unread bytes and a write there keep the bytes
// before it (they are not taken for a gap).
TEST_F(FileStreamTest, WritingAfterASeekIntoUnreadBytesKeepsThem)
{
    for (const int at : {10, 7, 3}) {
        WriteWholeFile(path, "0123456789");
        TBufFileStream *s = TBufFileStream::Init(path, FileModeReadWrite);
        ASSERT_NE(s, nullptr);
        s->Seek(at);
        s->Write("XY", 2);
        CloseStream(s);
        std::string expected = "0123456789";
        // Offset 10 is the end of the text, where replace removes nothing and appends:
        // "0123456789XY". Offsets 7 and 3 overwrite in the middle, for example "0123456XY9" for 7.
        expected.replace(static_cast<std::size_t>(at), 2, "XY");
        EXPECT_EQ(ReadWholeFile(path), expected) << at;
    }
}

TEST_F(FileStreamTest, AppendModeWritesAtTheEnd)
{
    WriteWholeFile(path, "abc");
    TBufFileStream *s = TBufFileStream::Init(path, FileModeWrite | FileFlagAppend);
    ASSERT_NE(s, nullptr);
    // There is no seek before this write: the append flag alone must have put the position after
    // "abc".
    s->Write("de", 2);
    CloseStream(s);
    EXPECT_EQ(ReadWholeFile(path), "abcde");
}

// A stream can end in two ways. DisposeObject abandons it and removes a file that the stream
// itself created, while CloseStream finishes it and keeps the file.
TEST_F(FileStreamTest, DisposalDeletesOnlyFilesTheStreamMade)
{
    // Create mode: abandoning the half-written file removes it.
    TBufFileStream *s = TBufFileStream::Init(path, FileModeCreate);
    ASSERT_NE(s, nullptr);
    s->Write("x", 1);
    DisposeObject(s);
    EXPECT_EQ(ReadWholeFile(path), "<missing>");

    // Open-or-create that made the file: the same.
    s = TBufFileStream::Init(path, FileModeWrite | FileFlagNoRetry);
    ASSERT_NE(s, nullptr);
    // The step above removed the file, so this open found nothing and had to create it.
    // CreatedFile records that, and the disposal below acts accordingly.
    EXPECT_TRUE(s->CreatedFile);
    DisposeObject(s);
    EXPECT_EQ(ReadWholeFile(path), "<missing>");

    // A file that was there before survives disposal in every open mode.
    const std::uint16_t modes[] = {FileModeRead, FileModeWrite, FileModeReadWrite, FileModeReadWrite | FileFlagNoRetry};
    for (std::uint16_t mode : modes) {
        // Written before each open, so that the modes that can create a file find one already
        // there and do not count it as their own.
        WriteWholeFile(path, "keep");
        s = TBufFileStream::Init(path, mode);
        ASSERT_NE(s, nullptr) << mode;
        DisposeObject(s);
        EXPECT_EQ(ReadWholeFile(path), "keep") << mode;
    }

    // CloseStream keeps a created file.
    DeleteFileA(path.c_str());
    s = TBufFileStream::Init(path, FileModeCreate);
    s->Write("ok", 2);
    CloseStream(s);
    EXPECT_EQ(ReadWholeFile(path), "ok");
}

TEST_F(FileStreamTest, OpeningFailures)
{
    DeleteFileA(path.c_str());
    // Without flag 0x10: one error box of class 0 naming the file, then -2.
    TBufFileStream *s = TBufFileStream::Init(path, FileModeRead);
    EXPECT_EQ(s, nullptr);
    ASSERT_EQ(g_boxes.size(), 1u);
    // rfind with start position 0 can match only at the beginning, so this checks that the box
    // text starts with the resource text.
    EXPECT_EQ(g_boxes[0].rfind(LoadResString(kTextIoFileNotFound).Str(), 0), 0u);
    // Only the part of the path after the last backslash is looked for; the box need not show the
    // directory.
    EXPECT_NE(g_boxes[0].find(path.substr(path.find_last_of('\\') + 1)), std::string::npos);
    EXPECT_EQ(g_styles[0] & MB_ICONMASK, static_cast<UINT>(MB_ICONHAND));

    // With it: silent.
    g_boxes.clear();
    EXPECT_EQ(TBufFileStream::Init(path, FileModeRead | FileFlagNoRetry), nullptr);
    EXPECT_EQ(TBufFileStream::Init("", FileModeRead | FileFlagNoRetry), nullptr);
    EXPECT_EQ(TBufFileStream::Init(path, 0x3E00 | FileFlagNoRetry), nullptr);
    EXPECT_TRUE(g_boxes.empty());

    // The status of a failed open: seen through the open steps of a stream
    // that stays alive.
    DWORD error = 0;
    // InitEx takes the Win32 access, share and disposition values directly and hands the Windows
    // error code back through its last argument, so the cause is known although no stream is
    // returned.
    EXPECT_EQ(TBufFileStream::InitEx(path, GENERIC_READ, 0, OPEN_EXISTING, 0, false, error), nullptr);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileStreamTest, RetryQuestionForErrorsThatCanGoAway)
{
    // A drive that is not ready (class 7) asks; Yes means try again.
    SetLastIoError(21);
    // The class is worked out from the error code stored last, so SetLastIoError has to come
    // before each question.
    EXPECT_EQ(IoErrorClass(path), 7);
    g_answer = IDYES;
    EXPECT_TRUE(AskIoRetry(path));
    g_answer = IDNO;
    EXPECT_FALSE(AskIoRetry(path));
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_styles[0] & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    EXPECT_NE(g_boxes[0].find(LoadResString(kTextIoRetryQuestion).Str()), std::string::npos);
    // No byte with the value 3 may reach the text that the user sees.
    EXPECT_EQ(g_boxes[0].find('\x03'), std::string::npos);

    // Access denied (class 3) only tells.
    SetLastIoError(5);
    // The answer is set to Yes on purpose: the False below must then come from the error class and
    // not from the reply.
    g_answer = IDYES;
    EXPECT_FALSE(AskIoRetry(path));
    EXPECT_EQ(g_styles.back() & MB_TYPEMASK, static_cast<UINT>(MB_OK));

    // Pairs of a Windows error code and its expected class; 32, a sharing violation, gives 15, for
    // example. Class 7 is left out because code 21 covers it above.
    struct {
        std::uint32_t code;
        int errorClass;
    } classes[] = {{2, 0},  {3, 1},   {4, 2},    {12, 3},   {30, 4},   {112, 5},  {19, 6},  {154, 8},
                   {25, 9}, {31, 10}, {158, 11}, {159, 12}, {161, 13}, {162, 14}, {32, 15}, {87, 16}};
    for (auto &c : classes) {
        SetLastIoError(c.code);
        EXPECT_EQ(IoErrorClass(path), c.errorClass) << c.code;
    }
    SetLastIoError(152);
    EXPECT_EQ(IoErrorClass(""), 13);
    SetLastIoError(87);
    ShortStr text;
    // The call is given the class 16 but no code. The "#87" in the text comes from the code stored
    // just before.
    IoErrorText("a.txt", 16, text);
    EXPECT_NE(text.Str().find(" #87"), std::string::npos);
    EXPECT_NE(text.Str().find("a.txt"), std::string::npos);
}

TEST_F(FileStreamTest, SizedRecordsAndTooLongTexts)
{
    TBufFileStream *s = TBufFileStream::Init(path, FileModeCreate);
    ASSERT_NE(s, nullptr);
    std::uint8_t record[20];
    for (int i = 0; i < 20; ++i)
        record[i] = static_cast<std::uint8_t>(i);
    // The first two bytes of a sized record hold its length, low byte first, and count themselves:
    // 20 means 2 bytes of length and 18 of data.
    record[0] = 20, record[1] = 0;
    s->Write(record, 20);
    s->WriteByte(0x7E);
    s->WriteShort(ShortStr(std::string(40, 'q')));
    s->Seek(0);
    std::uint8_t target[12];
    // The record has 20 bytes and the target room for 12. The first 12 are delivered, the length
    // field in the target is changed to 12, and the stream still moves on by the full 20, so the
    // next read starts at the byte 0x7E.
    EXPECT_TRUE(s->ReadSizedRecord(target, 12));
    EXPECT_EQ(target[0], 12);
    EXPECT_EQ(target[1], 0);
    EXPECT_EQ(std::memcmp(target + 2, record + 2, 10), 0);
    EXPECT_EQ(s->Position(), 20);
    EXPECT_EQ(s->ReadByte(), 0x7E);

    ShortStr text;
    // The stored string has 40 characters and the limit is 30. The text is refused whole, not cut:
    // the result is empty, the stream goes into the read error state and one box names the file.
    EXPECT_FALSE(s->ReadShort(text, 30));
    EXPECT_EQ(s->Status, StreamReadError);
    EXPECT_TRUE(text.Empty());
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].rfind(LoadResString(kTextIoFile).Str() + " ", 0), 0u);
    EXPECT_NE(g_boxes[0].find(path.substr(path.find_last_of('\\') + 1)), std::string::npos);
    CloseStream(s);
}

TEST_F(FileStreamTest, AWholeRecordIsWrittenAndTheStatusTestedOnce)
{
    WriteWholeFile(path, "ro");
    TBufFileStream *s = TBufFileStream::Init(path, FileModeRead);
    ASSERT_NE(s, nullptr);
    // Position 2 is the end of the two-byte file, so the writes that follow go behind its contents
    // and collect in the buffer.
    s->Seek(2);
    s->WriteInt32(1);
    s->WriteShort("abc");
    s->Flush(); // the write reaches Windows here and fails: no write access
    EXPECT_EQ(s->Status, StreamWriteError);
    // The earlier failure is sticky, so a caller may write a whole record and test the status once
    // at the end.
    s->WriteDouble(2.0);
    EXPECT_EQ(s->Status, StreamWriteError);
    DisposeObject(s);
    EXPECT_EQ(ReadWholeFile(path), "ro");
}

} // namespace
