// Plain text in and out of a document: line ends, code pages, tab
// expansion, lines too long for the editor, the written form, and mutated
// files read without harm.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <random>
#include <sstream>

#include "blanks/model/document_model.h"
#include "editors/text_exchange.h"
#include "tests/core/cp1251.h"

namespace {

class TextExchangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[MAX_PATH] = {};
        GetTempPathA(sizeof folder, folder);
        path = std::string(folder) + "lv_exchange_" + std::to_string(GetCurrentProcessId()) + ".txt";
    }
    void TearDown() override { DeleteFileA(path.c_str()); }
    void Write(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    // Binary mode matters here: text mode would turn CRLF into LF and hide wrong line ends.
    std::string Read()
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // Reads the file in the format; the lines joined by "|".
    std::string Load(int format, bool* cut = nullptr)
    {
        // Create reports through this variable how the file was opened; -1 is the starting value,
        // so a result that was never set can be told apart.
        int opened = -1;
        auto job = TTextExchange::Create(document, path, 0x3D02, opened);
        EXPECT_NE(job, nullptr);
        // ASSERT_NE cannot be used in a function that returns a value, so the null job is recorded
        // by EXPECT and left by hand.
        if (!job)
            return "";
        EXPECT_TRUE(job->Run(format));
        if (cut)
            *cut = job->LinesCut;
        std::string joined;
        // The separator goes between lines only, so "a||b" shows an empty middle line. No lines
        // and one empty line both join to "".
        for (std::size_t i = 0; i < document.Lines.size(); ++i)
            joined += (i ? "|" : "") + document.Lines[i].Text();
        return joined;
    }
    std::string path;
    TDocumentModel document;
};

TEST_F(TextExchangeTest, LinesEndsAndCodePages)
{
    // A final line end opens no further line, and CRLF, LF or CR alone each end one. A tab becomes
    // eight spaces wherever it stands. A line of 253 characters fits; one of 254 is emptied, not
    // shortened, and sets LinesCut, while the next line reads normally. Forty tabs come to 320
    // characters and meet the same limit. The zero byte needs the explicit length 11, and the text
    // after it is not read.
    const struct {
        std::string bytes;
        int format;
        std::string lines;
        bool cut;
    } cases[] = {
        {"one\r\ntwo\r\n", xfReadWindows, "one|two", false},
        {"one\ntwo\rthree", xfReadWindows, "one|two|three", false},
        {"a\r\n\r\nb", xfReadWindows, "a||b", false},
        {std::string("text\0hidden", 11), xfReadWindows, "text", false},
        {"", xfReadWindows, "", false},  // at least one line
        {"a\tb", xfReadWindows, "a        b", false},
        {Cp1251("Итог"), xfReadWindows, Cp1251("Итог"), false},
        {"\x88\xe2\xae\xa3", xfReadDos, Cp1251("Итог"), false},  // cp866
        {std::string(253, 'x') + "\nok", xfReadWindows, std::string(253, 'x') + "|ok", false},
        {std::string(254, 'x') + "\nok", xfReadWindows, "|ok", true},
        {std::string(400, 'x') + "\nok", xfReadWindows, "|ok", true},
        {std::string(40, '\t') + "\nok", xfReadWindows, "|ok", true},
    };
    for (const auto& c : cases) {
        // The same document serves every case, so each read must replace the lines of the one
        // before.
        Write(c.bytes);
        bool cut = false;
        EXPECT_EQ(Load(c.format, &cut), c.lines) << c.bytes.substr(0, 20);
        EXPECT_EQ(cut, c.cut) << c.bytes.substr(0, 20);
        EXPECT_TRUE(document.Modified);
    }
}

TEST_F(TextExchangeTest, WritesEveryLineWholeInItsCodePage)
{
    // The line of 255 characters is longer than the 253 that reading accepts, but writing must not
    // shorten it.
    document.Lines = {TTextLine(Cp1251("Итог")), TTextLine(std::string(255, 'y')), TTextLine("")};
    // The new content takes 4 + 2 + 255 + 2 + 2 = 265 bytes, so without the cut 1735 old bytes
    // would remain behind it.
    Write(std::string(2000, 'z'));  // a longer old file is cut
    int opened = -1;
    auto job = TTextExchange::Create(document, path, 0x3D02, opened);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(opened, orOpened);
    ASSERT_TRUE(job->Run(xfWriteDos));
    // The job goes first, so that the file is finished and closed before it is read back.
    job.reset();
    EXPECT_EQ(Read(), "\x88\xe2\xae\xa3\r\n" + std::string(255, 'y') + "\r\n\r\n");
    // A format number that Run does not know is refused with false.
    EXPECT_FALSE(TTextExchange::Create(document, path, 0x3D02, opened)->Run(9));
}

TEST_F(TextExchangeTest, AFileOthersKeepFromWritingOpensForReading)
{
    Write("kept");
    // This handle shares the file for reading only, so a second opening with write access fails
    // while one for reading works. Create has to fall back to that and report orReadOnly.
    const HANDLE lock = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    int opened = -1;
    auto job = TTextExchange::Create(document, path, 0x3D02, opened);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(opened, orReadOnly);
    EXPECT_TRUE(job->Run(xfReadWindows));
    job.reset();
    CloseHandle(lock);
    EXPECT_EQ(document.Lines.at(0).Text(), "kept");
}

TEST_F(TextExchangeTest, MutatedFilesReadWithoutHarm)
{
    // The run of 200 letters lies close below the limit, so 54 more characters inserted there make
    // the line too long.
    const std::string valid = "first line\r\n\tsecond\r\n" + std::string(200, 'q') + "\r\nlast";
    std::mt19937 random(4402);
    for (int round = 0; round < 200; ++round) {
        std::string bytes = valid;
        // The number of edits is drawn once in the initialiser and stays fixed while the loop
        // runs.
        for (int e = 0, n = 1 + static_cast<int>(random() % 6); e < n; ++e) {
            const std::size_t at = random() % (bytes.size() + 1);
            if (random() % 3 == 0)
                bytes.insert(at, std::string(random() % 300, static_cast<char>(random())));
            else if (at < bytes.size())
                bytes[at] = static_cast<char>(random());
        }
        Write(bytes);
        // The joined text is not compared, as damaged input has no expected form. Load itself
        // still checks that the job was created and that Run succeeded.
        Load(round % 2 ? xfReadDos : xfReadWindows);
        // Two rules hold for any input: the document has at least one line, and no line is longer
        // than 253 characters.
        ASSERT_FALSE(document.Lines.empty());
        for (const auto& line : document.Lines)
            ASSERT_LE(line.Length(), 253);
    }
}

}  // namespace
