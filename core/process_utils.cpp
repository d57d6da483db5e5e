// Processes and platform.
#include "core/process_utils.h"

#include <objbase.h>

#include <string>

#include "core/linux_program.h"
#include "core/message_box.h"
#include "core/res_text.h"

namespace {

// Under Wine a Linux program is started here rather than by WinExec, which
// closes (and first waits on) the handles its start answers: for a Linux
// program those are Wine's leftovers, handles of this program among them.
// Answers as WinExec does.
UINT StartLinuxProgram(std::string line)
{
    STARTUPINFOA start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    // 33 lies just above 31, the highest value RunCommandLine takes for a failure.
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process))
        return 33;
    const DWORD error = GetLastError();
    // Errors other than these three become 0, which RunCommandLine shows as the out-of-resources
    // text.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_BAD_FORMAT ? UINT(error) : 0;
}

bool StartsLinuxProgram(const std::string &line)
{
    // An ANSI text never needs more UTF-16 units than it has bytes, so this size is enough. A
    // failed conversion leaves an empty string.
    std::wstring wide(line.size(), L'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, line.data(), int(line.size()), wide.data(), int(wide.size()));
    wide.resize(std::size_t(n > 0 ? n : 0));
    return linux_program::StartsAsLinuxProcess(linux_program::ProgramOfCommandLine(wide));
}

}  // namespace

// Both ways of starting follow WinExec's convention: above 31 means started. Codes 2 and 3 show
// the file-not-found text followed by the command line; a code without a text of its own returns
// false with no box.
bool RunCommandLine(const ShortStr &command)
{
    std::string line = command.Str();
    UINT result = StartsLinuxProgram(line) ? StartLinuxProgram(line) : WinExec(line.c_str(), SW_SHOWDEFAULT);
    if (result > 31)
        return true;
    ShortStr text;
    switch (result) {
    case 0:
        LoadResString(kTextOutOfResources, text);
        break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        LoadResString(kTextFileNotFound, text);
        text.Append(' ');
        text.Append(line);
        break;
    case ERROR_BAD_FORMAT:
        LoadResString(kTextInvalidProgram, text);
        break;
    default:
        return false;
    }
    ShowErrorBox(nullptr, text.View());
    return false;
}

HMODULE LoadLibraryQuiet(const ShortStr &name)
{
    // The error mode belongs to the whole process, so the previous one is put back right after the
    // load.
    UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryA(name.Str().c_str());
    SetErrorMode(previous);
    return module;
}

// Asks COM for the class identifier of the name; no object is created. False also when ole32 or
// one of its three entries can't be had.
bool ProgIdRegistered(const ShortStr &progId)
{
    // ole32 is bound by name so that the core library needs no import of it.
    HMODULE ole = LoadLibraryQuiet("ole32.dll");
    if (!ole)
        return false;
    using InitProc = HRESULT(WINAPI *)(LPVOID);
    using UninitProc = void(WINAPI *)();
    using ClsidProc = HRESULT(WINAPI *)(LPCOLESTR, LPCLSID);
    auto init = reinterpret_cast<InitProc>(GetProcAddress(ole, "CoInitialize"));
    auto uninit = reinterpret_cast<UninitProc>(GetProcAddress(ole, "CoUninitialize"));
    auto clsidFromProgId = reinterpret_cast<ClsidProc>(GetProcAddress(ole, "CLSIDFromProgID"));
    bool found = false;
    if (init && uninit && clsidFromProgId) {
        wchar_t wide[256] = {};
        std::string id = progId.Str();
        // Only 255 of the 256 places are offered, so the last one stays zero.
        MultiByteToWideChar(CP_ACP, 0, id.c_str(), -1, wide, 255);
        // CoInitialize fails when the thread already uses COM in another mode. The lookup still
        // works then, so it goes ahead, but CoUninitialize may balance only a call that succeeded,
        // S_FALSE included.
        HRESULT initResult = init(nullptr);
        CLSID clsid;
        found = SUCCEEDED(clsidFromProgId(wide, &clsid));
        if (SUCCEEDED(initResult))
            uninit();
    }
    FreeLibrary(ole);
    return found;
}

// The top bit of an HRESULT marks failure, so S_FALSE (1) counts as success.
bool HResultSucceeded(std::int32_t code) { return code >= 0; }

bool IsNegativeInt(std::int32_t code) { return code < 0; }

// The parts are not masked: severity must be 0 or 1 and code below 65536, or they spill into each
// other. Severity 1, facility 7, code 5 give 0x80070005.
std::int32_t MakeHResult(std::uint32_t severity, std::uint32_t facility, std::uint32_t code)
{
    return static_cast<std::int32_t>((severity << 31) | (facility << 16) | code);
}

std::uint8_t DetectWindowsKind()
{
    OSVERSIONINFOA info{};
    // GetVersionExA refuses the structure unless its size is set beforehand.
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExA(&info))
        return WindowsUnknown;
#pragma GCC diagnostic pop
    switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
        return WindowsWin32s;
    case VER_PLATFORM_WIN32_WINDOWS:
        return Windows9x;
    case VER_PLATFORM_WIN32_NT:
        if (info.dwMajorVersion <= 3)
            return WindowsNt3;
        if (info.dwMajorVersion == 4)
            return WindowsNt4;
        if (info.dwMajorVersion == 5)
            return WindowsNt5;
        // Major versions from 6 up share this kind, so Windows 10 lands here whether it reports
        // itself as 6.2 or as 10.
        return WindowsNt6;
    default:
        return WindowsUnknown;
    }
}

std::uint8_t GetWindowsKind()
{
    // A local static is initialised on the first call, and later calls reuse the answer.
    static const std::uint8_t kind = DetectWindowsKind();
    return kind;
}

void PostAppCommand(std::uint32_t command)
{
    // The framework tells core where the main window is (it fills the box
    // services when it starts); before that there is nobody to tell.
    HWND main = BoxWindows.MainWindowHandle ? BoxWindows.MainWindowHandle() : nullptr;
    // Posting returns at once; the command travels in wParam and is handled when the main window's
    // thread takes the message.
    if (main)
        PostMessageA(main, kAppCommandMessage, command, 0);
}

bool DispatchWaitingAppCommand()
{
    HWND main = BoxWindows.MainWindowHandle ? BoxWindows.MainWindowHandle() : nullptr;
    MSG msg;
    // The filter names one message at both ends, so other posted messages stay queued. PeekMessage
    // sees only windows of the calling thread, so call this from the main window's thread.
    if (!main || !PeekMessageA(&msg, main, kAppCommandMessage, kAppCommandMessage, PM_REMOVE))
        return false;
    DispatchMessageA(&msg);
    return true;
}
