// The clipboard stream and text helpers under Wine's clipboard.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/clipboard_stream.h"
#include "core/message_box.h"
#include "core/res_text.h"

namespace {

std::vector<std::string> g_clipboardBoxes;
// Answers at once in place of a real box, which would wait for a user and stop the test run.
int WINAPI RecordClipboardBox(HWND, LPCSTR text, LPCSTR, UINT)
{
    g_clipboardBoxes.push_back(text);
    return IDOK;
}

HWND g_window = nullptr;
// BoxWindows holds a plain function pointer, which cannot carry a handle of its own, so the window
// is passed through g_window.
HWND MainWindow() { return g_window; }

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitLocaleModule();
        // Putting data on the clipboard needs an owner window: the framework
        // names the main window; here a hidden one stands for it.
        g_window = CreateWindowA("STATIC", "clipboard owner", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(g_window, nullptr);
        savedServices = BoxWindows;
        savedBox = BoxFunction;
        BoxWindows.MainWindowHandle = &MainWindow;
        BoxFunction = &RecordClipboardBox;
        g_clipboardBoxes.clear();
    }
    void TearDown() override
    {
        // The services are restored before the window is destroyed, so BoxWindows does not lead to
        // a handle that no longer exists.
        BoxWindows = savedServices;
        BoxFunction = savedBox;
        DestroyWindow(g_window);
        g_window = nullptr;
    }
    BoxWindowServices savedServices;
    MessageBoxFunction savedBox = nullptr;
};

TEST_F(ClipboardTest, RecordsRoundTripInTheirOwnFormat)
{
    const UINT format = RegisterClipboardFormatName("LVTESTCBF");
    ASSERT_NE(format, 0u);
    TClipboardStream *out = TClipboardStream::Init(nullptr, format, ClipboardWrite, true);
    ASSERT_NE(out, nullptr);
    out->WriteWord(2);
    out->WriteShort("first");
    out->WriteInt32(-7);
    // Disposal hands the collected data to the clipboard, so the format can be looked for only
    // after it.
    DisposeObject(out);
    EXPECT_TRUE(g_clipboardBoxes.empty());
    ASSERT_TRUE(ClipboardHasFormat(format));

    TClipboardStream *in = TClipboardStream::Init(nullptr, format, ClipboardRead, false);
    ASSERT_NE(in, nullptr);
    // The values must be read in the order in which they were written: word, string, 32-bit
    // integer.
    EXPECT_EQ(in->ReadWord(), 2);
    ShortStr text;
    EXPECT_TRUE(in->ReadShort(text));
    EXPECT_EQ(text, "first");
    EXPECT_EQ(in->ReadInt32(), -7);
    // One position beyond the end is already refused, and the failure shows in Status because Seek
    // itself is not tested here.
    in->Seek(in->Size() + 1);
    EXPECT_EQ(in->Status, StreamPositionError);
    DisposeObject(in);

    // A format the clipboard does not offer gives no read stream.
    EXPECT_EQ(TClipboardStream::Init(nullptr, RegisterClipboardFormatName("LVTESTNONE"), ClipboardRead, false),
              nullptr);
}

TEST_F(ClipboardTest, DataBeyondTheLimitIsRefused)
{
    TClipboardStream *out = TClipboardStream::Init(nullptr, CF_TEXT, ClipboardWrite, true);
    ASSERT_NE(out, nullptr);
    // 0xFFF0 is 65520, which still fits the 16-bit count of Write. Sixteen blocks make 1048320
    // bytes, and the 240 that follow bring the total to the limit of 1048560.
    std::string block(0xFFF0, 'z');
    for (int i = 0; i < 16; ++i)
        out->Write(block.data(), static_cast<std::uint16_t>(block.size())); // 1048320 bytes
    EXPECT_EQ(out->Status, StreamOk);
    out->Write(block.data(), 240); // exactly the limit
    EXPECT_EQ(out->Status, StreamOk);
    // Byte 1048561 is the first one refused. It sets the write error and brings up exactly one
    // box.
    out->Write("!", 1);
    EXPECT_EQ(out->Status, StreamWriteError);
    ASSERT_EQ(g_clipboardBoxes.size(), 1u);
    EXPECT_EQ(g_clipboardBoxes[0], LoadResString(kTextClipboardTooLarge).Str());
    DisposeObject(out); // failed: nothing reaches the clipboard
}

TEST_F(ClipboardTest, LongTextsComeBackWhole)
{
    std::string text;
    for (int i = 0; i < 40000; ++i)
        text += static_cast<char>('a' + i % 26);
    ASSERT_TRUE(ClipboardPutText(nullptr, text.c_str()));
    char *back = ClipboardGetText(nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::string(back), text);
    // The text returned by ClipboardGetText belongs to the caller and is released with CStrFree.
    CStrFree(back);
    ShortStr s;
    ClipboardGetShort(nullptr, s);
    // A ShortStr holds at most 255 characters, so the long text arrives cut to its beginning,
    // without an error box.
    EXPECT_EQ(s.Str(), text.substr(0, 255));
    EXPECT_TRUE(g_clipboardBoxes.empty());
}

} // namespace
