// Text streams: line ends, long and empty lines, code page 866 on disk and
// UTF-8 with and without its mark.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/temp_objects.h"
#include "core/text_file_stream.h"
#include "core/utf8_text_stream.h"
#include "tests/core/cp1251.h"

namespace {

// Each test works on a temporary file of its own, removed afterwards. Put and Get go through the
// plain file stream and see the raw bytes, so the tests can set up and check exactly what the text
// streams read and write.
class TextStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShortStr name;
        ASSERT_TRUE(MakeTempFileName(0, name));
        path = name.Str();
    }
    void TearDown() override { DeleteFileA(path.c_str()); }

    // The 16-bit count limits one call to 65535 bytes.
    void Put(const std::string &bytes)
    {
        TBufFileStream *s = TBufFileStream::Init(path, FileModeCreate);
        s->Write(bytes.data(), static_cast<std::uint16_t>(bytes.size()));
        CloseStream(s);
    }
    std::string Get()
    {
        TBufFileStream *s = TBufFileStream::Init(path, FileModeRead);
        std::string bytes(static_cast<size_t>(s->Size()), '\0');
        s->Read(bytes.data(), static_cast<std::uint16_t>(bytes.size()));
        CloseStream(s);
        return bytes;
    }
    std::vector<std::string> Lines(TTextFileStream *s)
    {
        std::vector<std::string> lines;
        ShortStr line;
        // AtEnd has to be asked first: at the end ReadLine still returns true with an empty line,
        // so its result alone would never stop the loop.
        while (!s->AtEnd() && s->ReadLine(line))
            lines.push_back(line.Str());
        return lines;
    }
    std::string path;
};

TEST_F(TextStreamTest, EveryLineEndIsAccepted)
{
    // The literal is split after each \x1A because a hexadecimal escape takes every following hex
    // digit, and "e" and "f" are hex digits.
    Put(std::string("a\nb\rc\r\nd\r\x1A"
                    "e\x1A"
                    "f\r\n\ng"));
    TTextFileStream *s = TTextFileStream::Init(path, FileModeRead, false);
    ASSERT_NE(s, nullptr);
    // The 0x1A after "d\r" adds no line, while the one after "e" ends it. The extra line feed
    // after "f\r\n" gives an empty line, and "g" counts although nothing ends it.
    const std::vector<std::string> expected = {"a", "b", "c", "d", "e", "f", "", "g"};
    EXPECT_EQ(Lines(s), expected);
    ShortStr line = "x";
    EXPECT_TRUE(s->ReadLine(line)); // at the end: an empty line
    EXPECT_TRUE(line.Empty());
    CloseStream(s);
}

TEST_F(TextStreamTest, LongLinesAreCutOrReadInChunks)
{
    Put(std::string(300, 'x') + "\r\nnext\r\n" + std::string(25, 'y') + "\r\n");
    TTextFileStream *s = TTextFileStream::Init(path, FileModeRead, false);
    ShortStr line;
    EXPECT_TRUE(s->ReadLine(line, 255));
    EXPECT_EQ(line.Str(), std::string(255, 'x'));
    // The 45 characters that did not fit are gone: ReadLine passes over the rest of a line it has
    // cut.
    EXPECT_TRUE(s->ReadLine(line));
    EXPECT_EQ(line, "next");
    char *chunk = nullptr;
    std::vector<std::string> chunks;
    for (int i = 0; i < 3; ++i) {
        // Unlike ReadLine, this call leaves the rest of a long line for the next call, so 25
        // letters come as 10, 10 and 5. The last piece also takes the line end, which is why AtEnd
        // holds afterwards.
        EXPECT_TRUE(s->ReadLineCStrOpt(chunk, false, 10));
        // A null chunk is turned into an empty string here, since std::string cannot be built from
        // a null pointer.
        chunks.push_back(chunk ? chunk : "");
        CStrFree(chunk);
    }
    EXPECT_EQ(chunks, (std::vector<std::string>{std::string(10, 'y'), std::string(10, 'y'), std::string(5, 'y')}));
    EXPECT_TRUE(s->AtEnd());
    CloseStream(s);

    s = TTextFileStream::Init(path, FileModeRead, false);
    char *whole = nullptr;
    EXPECT_TRUE(s->ReadLineCStr(whole));
    EXPECT_EQ(std::string(whole), std::string(300, 'x'));
    CStrFree(whole);
    // With true the line end is kept in the returned text.
    EXPECT_TRUE(s->ReadLineCStrOpt(whole, true, 0x7FFFFFFF));
    EXPECT_EQ(std::string(whole), "next\r\n");
    CStrFree(whole);
    char *rest = nullptr;
    // Takes everything up to the end of the file, line ends included and unchanged.
    EXPECT_TRUE(s->ReadRest(rest));
    EXPECT_EQ(std::string(rest), std::string(25, 'y') + "\r\n");
    CStrFree(rest);
    CloseStream(s);
}

TEST_F(TextStreamTest, Code866OnDisk)
{
    // The last argument chooses code page 866 for the file, while the program's texts stay in
    // 1251. Writing converts one way and reading with the same flag converts back.
    TTextFileStream *s = TTextFileStream::Init(path, FileModeCreate, true);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->WriteLineCr(Cp1251("Ёлка")));
    std::string text = Cp1251("Дом");
    EXPECT_TRUE(s->WriteTextCr(text.data()));
    EXPECT_EQ(text, "\x84\xAE\xAC"); // the caller's text is converted too
    // An empty text still writes its line end, the last \r\n in the bytes below.
    EXPECT_TRUE(s->WriteLine("", true));
    CloseStream(s);
    EXPECT_EQ(Get(), "\xF0\xAB\xAA\xA0\r\n\x84\xAE\xAC\r\n\r\n");

    s = TTextFileStream::Init(path, FileModeRead, true);
    EXPECT_EQ(Lines(s), (std::vector<std::string>{Cp1251("Ёлка"), Cp1251("Дом"), ""}));
    CloseStream(s);
}

TEST_F(TextStreamTest, Utf8WithAndWithoutMark)
{
    TUtf8TextStream *s = TUtf8TextStream::Init(path, FileModeCreate, false);
    ASSERT_NE(s, nullptr);
    CloseStream(s);
    EXPECT_EQ(Get(), "\xEF\xBB\xBF"); // the mark even without lines

    s = TUtf8TextStream::Init(path, FileModeCreate, false);
    EXPECT_TRUE(s->WriteLineCr(Cp1251("Привет")));
    EXPECT_TRUE(s->WriteLineCr(""));
    CloseStream(s);
    EXPECT_EQ(Get(), "\xEF\xBB\xBF\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n\r\n");

    s = TUtf8TextStream::Init(path, FileModeRead, false);
    // The mark at the start of the file is not part of the first line.
    EXPECT_EQ(Lines(s), (std::vector<std::string>{Cp1251("Привет"), ""}));
    CloseStream(s);

    Put("\xD0\xAF\xD0\xAF\xD0\xAF\xD0\xAF\xD0\xAF\n\xE2\x82\xAC"); // no mark; a euro sign
    s = TUtf8TextStream::Init(path, FileModeRead, false);
    char *chunk = nullptr;
    // The limit counts letters, not bytes. The five letters take ten bytes, and the calls return
    // three and then two, so no two-byte letter is cut in half.
    EXPECT_TRUE(s->ReadLineCStrOpt(chunk, false, 3));
    EXPECT_EQ(std::string(chunk), Cp1251("ЯЯЯ"));
    CStrFree(chunk);
    EXPECT_TRUE(s->ReadLineCStrOpt(chunk, false, 3));
    EXPECT_EQ(std::string(chunk), Cp1251("ЯЯ"));
    CStrFree(chunk);
    ShortStr line;
    EXPECT_TRUE(s->ReadLine(line));
    EXPECT_EQ(line, "\x88"); // the euro sign of code page 1251
    CloseStream(s);

    // A line far longer than a short text gives its first 255 letters and
    // is passed over whole; the next read has the next line.
    std::string longLine;
    // 5000 letters of two bytes make 10000 bytes, which still fits the 16-bit count in Put.
    for (int i = 0; i < 5000; ++i)
        longLine += "\xD0\xAF";
    Put(longLine + "\r\nnext\r\n");
    s = TUtf8TextStream::Init(path, FileModeRead, false);
    EXPECT_TRUE(s->ReadLine(line));
    // 0xDF is the same letter in code page 1251, one byte each, so the 255 counts converted
    // letters.
    EXPECT_EQ(line.Str(), std::string(255, '\xDF'));
    EXPECT_TRUE(s->ReadLine(line));
    EXPECT_EQ(line, "next");
    CloseStream(s);
}

} // namespace
