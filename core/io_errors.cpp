// File I/O error messages.
#include "core/io_errors.h"

#include <windows.h>

#include <string>

#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"

namespace {

// The code that IoErrorClass and IoErrorText work from; it must not change between the two calls,
// or class and message could disagree.
std::uint32_t g_lastIoError = 0;

// Message parts by class: the leading text, what follows it, the trailing text.
enum class Tail { None, Path, Directory, DriveAndText, DriveColon };

// trailing is a second text number, used only with Tail::DriveAndText.
struct ClassMessage {
    std::uint16_t text;
    Tail tail;
    std::uint16_t trailing;
};

// Indexed by the result of IoErrorClass, so the row order must follow its numbers. Class 16 has no
// row and gets the general message.
const ClassMessage kMessages[16] = {
    {12023, Tail::Path, 0},
    {12024, Tail::Directory, 0},
    {12025, Tail::None, 0},
    {12026, Tail::Path, 0},
    {12028, Tail::Path, 0},
    {12029, Tail::DriveAndText, 12030},
    {12029, Tail::DriveAndText, 12031},
    {12032, Tail::DriveAndText, 12033},
    {12034, Tail::DriveColon, 0},
    {12035, Tail::None, 0},
    {12036, Tail::None, 0},
    {12029, Tail::DriveAndText, 12037},
    {12038, Tail::None, 0},
    {12039, Tail::None, 0},
    {12040, Tail::None, 0},
    {12027, Tail::Path, 0},
};

std::string Text(std::uint16_t id) { return LoadResString(id).Str(); }

} // namespace

std::uint32_t LastIoError() { return g_lastIoError; }

void SetLastIoError(std::uint32_t code) { g_lastIoError = code; }

// Call it right after the failed operation, before another Windows call replaces the thread's
// error code. It overwrites a code stored by SetLastIoError.
bool IoResultSet()
{
    g_lastIoError = GetLastError();
    return g_lastIoError != 0;
}

// Several codes share a class when they share a message. The result runs from 0 to 16, with 16 for
// every code not listed.
int IoErrorClass(const ShortStr &fileName)
{
    switch (g_lastIoError) {
    case 1:
    case 2:
        return 0;
    case 3:
        return 1;
    case 4:
        return 2;
    case 5:
    case 12:
        return 3;
    case 23:
    case 24:
    case 30:
    case 100:
        return 4;
    case 101:
    case 112:
        return 5;
    case 19:
    case 150:
        return 6;
    case 21:
        return 7;
    case 152:
        // Class 7 names the drive, which takes a file name; without one, class 13 gives a text
        // that stands alone.
        return fileName.Empty() ? 13 : 7;
    case 154:
        return 8;
    case 25:
    case 156:
        return 9;
    case 26:
    case 27:
    case 29:
    case 31:
    case 157:
        return 10;
    case 158:
        return 11;
    case 159:
        return 12;
    case 160:
    case 161:
        return 13;
    case 162:
        return 14;
    case 32:
        return 15;
    default:
        return 16;
    }
}

void IoErrorText(const ShortStr &fileName, int errorClass, ShortStr &out)
{
    ShortStr path, directory;
    ExpandPath(fileName, path);
    ExtractDirPart(path, directory);
    // The first character of the expanded folder: "C:\data\x.txt" gives "C". It stays empty when
    // there is no folder part.
    const std::string drive = directory.Empty() ? std::string() : std::string(1, directory[0]);
    std::string message;
    if (errorClass >= 0 && errorClass < 16) {
        const ClassMessage &m = kMessages[errorClass];
        message = Text(m.text);
        switch (m.tail) {
        case Tail::None:
            break;
        case Tail::Path:
            message += ' ' + path.Str();
            break;
        case Tail::Directory:
            message += ' ' + directory.Str();
            break;
        case Tail::DriveAndText:
            message += ' ' + drive + ": " + Text(m.trailing);
            break;
        case Tail::DriveColon:
            message += ' ' + drive + ":";
            break;
        }
    }
    else {
        // The general message has up to three lines: the error number, the system's text when
        // there is one, and the file name as the caller gave it, not expanded.
        message = Text(12041) + " #" + std::to_string(g_lastIoError);
        ShortStr system;
        if (SystemErrorText(g_lastIoError, system))
            message += '\r' + system.Str();
        message += '\r' + Text(kTextIoFile) + ": " + fileName.Str();
    }
    out.Assign(message);
}

// Must be kept in step with the numbers of IoErrorClass; the general class 16 is not retryable.
bool IoErrorRetryable(int errorClass)
{
    switch (errorClass) {
    case 4:
    case 6:
    case 7:
    case 11:
    case 12:
    case 13:
        return true;
    default:
        return false;
    }
}

// True means the user wants another try, and the caller then repeats the operation itself. Other
// classes only show the message and answer false.
bool AskIoRetry(const ShortStr &fileName)
{
    const int errorClass = IoErrorClass(fileName);
    ShortStr message;
    IoErrorText(fileName, errorClass, message);
    if (!IoErrorRetryable(errorClass)) {
        ShowErrorBox(nullptr, message.View());
        return false;
    }
    // Code 3 after the CR keeps the line break apart from the question; the
    // box removes it.
    std::string question = message.Str() + "\r\x03" + Text(kTextIoRetryQuestion);
    return AskYesNo(nullptr, question, BoxError);
}

bool SystemErrorText(std::uint32_t code, ShortStr &out)
{
    char buf[512] = {};
    // Inserts are ignored because no arguments are passed for the "%1" places some system messages
    // have.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                  MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buf, sizeof buf, nullptr);
    if (length == 0)
        return false;
    std::string text(buf, length);
    // System messages end in a line break, which would leave a blank line before the file name in
    // IoErrorText.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    out.Assign(text);
    return !text.empty();
}
