/*
 * Shows message boxes, pauses the run and starts other programs for scripts. Option texts are
 * split at commas into upper-cased words and turned into Windows flags before the system is
 * called. RunProgram takes one of three ways: an elevated start through the shell, a waited Linux
 * program under Wine, or plain process creation. It answers -1 when the start fails, the exit code
 * when asked to wait, and 0 otherwise. LastChildProcessId is shared by these starts: it is reset
 * first and filled only when a Windows process was obtained.
 */
#include "script/builtins/process_builtins.h"

#include <shellapi.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/linux_program.h"
#include "core/message_box.h"
#include "core/number_text.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/builtin_host.h"
#include "script/builtins/builtin_results.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_module.h"

// Stays 0 after a failed start or a Linux program. It keeps its value after the child has ended,
// so it does not show that the process still runs.
std::uint32_t LastChildProcessId = 0;

namespace {

std::string Trimmed(std::string_view word) {
    while (!word.empty() && (word.front() == ' ' || word.front() == '\t'))
        word.remove_prefix(1);
    while (!word.empty() && (word.back() == ' ' || word.back() == '\t'))
        word.remove_suffix(1);
    return std::string(word);
}

// The words between "," trimmed and with a-z upper-cased.
std::vector<std::string> Words(const ShortStr& text) {
    // An empty text still gives one empty word, so the result is never empty: " ok, Cancel" gives
    // "OK" and "CANCEL". Only a-z are changed, other letters stay as they are.
    std::vector<std::string> words;
    std::string_view rest = text.View();
    for (;;) {
        const std::size_t comma = rest.find(',');
        std::string word = Trimmed(rest.substr(0, comma));
        for (char& c : word)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        words.push_back(word);
        if (comma == std::string_view::npos)
            return words;
        rest.remove_prefix(comma + 1);
    }
}

// Looks the function up at run time, so the program also starts on systems whose kernel32 lacks
// it. The result is null there and has to be tested before the call.
template <class Proc>
Proc Kernel32Proc(const char* name) {
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name)));
}

// The 32-bit file-system redirection switched off for its life, when asked
// and the program runs as a 32-bit process on 64-bit Windows.
class TFsRedirectionOff {
public:
    // The switch works per thread, so the object must be destroyed on the thread that made it, and
    // its scope should hold little more than the launch.
    explicit TFsRedirectionOff(bool asked) {
        if (!asked)
            return;
        using IsWow64Proc = BOOL(WINAPI*)(HANDLE, PBOOL);
        using DisableProc = BOOL(WINAPI*)(PVOID*);
        BOOL wow64 = FALSE;
        auto isWow64 = Kernel32Proc<IsWow64Proc>("IsWow64Process");
        if (!isWow64 || !isWow64(GetCurrentProcess(), &wow64) || !wow64)
            return;
        auto disable = Kernel32Proc<DisableProc>("Wow64DisableWow64FsRedirection");
        // Set only when the switch succeeded; the destructor relies on it, since old_ has no
        // meaning otherwise.
        switchedOff_ = disable && disable(&old_);
    }
    ~TFsRedirectionOff() {
        using RevertProc = BOOL(WINAPI*)(PVOID);
        if (auto revert = Kernel32Proc<RevertProc>("Wow64RevertWow64FsRedirection"); switchedOff_ && revert)
            revert(old_);
    }
    // A copy would restore the redirection twice with the same saved value.
    TFsRedirectionOff(const TFsRedirectionOff&) = delete;
    TFsRedirectionOff& operator=(const TFsRedirectionOff&) = delete;

private:
    bool switchedOff_ = false;
    PVOID old_ = nullptr;
};

// Ends the start-up picture, then the exit code (signed) of the process.
std::int32_t WaitForExitCode(HANDLE process) {
    // The picture goes first because the wait below blocks this thread with no time limit and
    // handles no window messages meanwhile.
    if (BuiltinHost.EndSplashPhase)
        BuiltinHost.EndSplashPhase();
    WaitForSingleObject(process, INFINITE);
    // Stays 0 if the code cannot be read. As the answer is signed, exit code 0xFFFFFFFF comes back
    // as -1, the same as a failed start.
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return static_cast<std::int32_t>(code);
}

// Elevated start through the shell: the program part (its quotes removed)
// and the parameters go to the shell apart.
std::int32_t ShellStart(const char* commandLine, const ShortStr& folder, const TRunOptions& options) {
    std::string written, program, parameters;
    // The second extraction works on the result of the first, not on the command line. The
    // parameters get a limit of the whole line's length, so they are not cut at 256 like the
    // program. Without the host's splitter the start fails.
    if (!BuiltinHost.PathExtract || !BuiltinHost.PathExtract(1, commandLine, written, 256) ||
        !BuiltinHost.PathExtract(3, written, program, 256) ||
        !BuiltinHost.PathExtract(2, commandLine, parameters, std::strlen(commandLine) + 1))
        return -1;
    // The structure below keeps bare pointers into these strings, so they have to live until the
    // shell call returns.
    const std::string directory = folder.Str();
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    // Keep the process, wait for the launch, no error boxes.
    info.fMask = 0x10540;
    info.lpVerb = "runas";
    info.lpFile = program.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.lpDirectory = directory.empty() ? nullptr : directory.c_str();
    // The default show mode is replaced by a plain SW_SHOW for the shell.
    info.nShow = options.ShowMode == SW_SHOWDEFAULT ? SW_SHOW : options.ShowMode;
    BOOL started;
    {
        // Redirection is off for the launch alone and is back on before any waiting.
        TFsRedirectionOff redirection(options.NoFsRedirection);
        started = ShellExecuteExA(&info);
    }
    if (!started)
        return -1;
    std::int32_t result = 0;
    // The shell can succeed without giving a process handle. The answer is then 0 and the child ID
    // stays 0, even if waiting was asked for.
    if (info.hProcess) {
        using GetProcessIdProc = DWORD(WINAPI*)(HANDLE);
        auto processId = Kernel32Proc<GetProcessIdProc>("GetProcessId");
        LastChildProcessId = processId ? processId(info.hProcess) : 0;
        if (options.Wait)
            result = WaitForExitCode(info.hProcess);
        // Closed last, because both the ID query and the wait need the handle.
        CloseHandle(info.hProcess);
    }
    return result;
}

// Converts from the system's ANSI code page. The buffer has one wide character for each byte, and
// a failed conversion gives an empty text.
std::wstring Wide(const std::string& text) {
    std::wstring wide(text.size(), L'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), wide.data(), int(wide.size()));
    wide.resize(std::size_t(n > 0 ? n : 0));
    return wide;
}

// Wine's names of a Windows path on the Linux side and back; empty when
// there is none.
std::wstring UnixName(const std::wstring& path) {
    using ToUnix = char*(CDECL*)(LPCWSTR);
    // Only Wine exports this function; on Windows the lookup gives null and the name stays empty.
    auto toUnix = Kernel32Proc<ToUnix>("wine_get_unix_file_name");
    char* name = toUnix ? toUnix(path.c_str()) : nullptr;
    if (!name)
        return {};
    // (Linux names are UTF-8)
    const int n = MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0);
    // The measured length includes the closing zero, which the resize below removes. If measuring
    // fails, the one-character buffer shrinks to an empty text.
    std::wstring wide(std::size_t(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, name, -1, wide.data(), n);
    wide.resize(wide.size() - 1);
    // Wine allocates the name on the process heap and leaves freeing it to the caller.
    HeapFree(GetProcessHeap(), 0, name);
    return wide;
}

// The way back from UnixName, with the same rules: empty outside Wine, and the returned name is
// freed here.
std::wstring WindowsName(const char* unixPath) {
    using ToDos = WCHAR*(CDECL*)(LPCSTR);
    auto toDos = Kernel32Proc<ToDos>("wine_get_dos_file_name");
    WCHAR* name = toDos ? toDos(unixPath) : nullptr;
    if (!name)
        return {};
    std::wstring path(name);
    HeapFree(GetProcessHeap(), 0, name);
    return path;
}

// One argument, quoted by the rules command lines are split by.
std::wstring Quoted(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L'"';
}

// A Linux program waited for. Its start under Wine gives nothing to wait
// on, so it runs under the shell, which writes the program's exit code
// into a file (written beside and moved into place) when it ends; that
// file ends the wait. -1 when the shell did not start.
std::int32_t RunLinuxProgramWaiting(const std::wstring& program, const std::wstring& arguments,
                                    const wchar_t* folder, STARTUPINFOW& start) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // Process ID and tick count keep the files of different starts apart.
    const std::wstring done = std::wstring(temp) + L"lv_exit_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                              std::to_wstring(GetTickCount()) + L".txt";
    const std::wstring doneName = UnixName(done), programName = UnixName(linux_program::FoundProgram(program));
    std::wstring shell = WindowsName("/bin/sh");
    // The file's name stands between single quotes in the script, so a quote inside it would end
    // the text early. The program's name needs no such test, because it is passed as an argument
    // and not written into the script.
    if (doneName.empty() || programName.empty() || shell.empty() || doneName.find(L'\'') != std::wstring::npos)
        return -1;
    // A file left under this name would end the wait at once with a foreign exit code.
    DeleteFileW(done.c_str());
    // The shell takes the program as $0 and its arguments as $@. The echo must come straight after
    // the program, as any command between them would replace $?. Moving the finished file keeps
    // the loop below from reading it half written.
    const std::wstring script = L"\"$0\" \"$@\"; echo $? >'" + doneName + L".part'; mv '" + doneName + L".part' '" +
                                doneName + L"'";
    // The arguments are added as written; quoting them again would turn them all into one.
    std::wstring line = Quoted(shell) + L" -c " + Quoted(script) + L" " + Quoted(programName);
    if (!arguments.empty())
        line += L" " + arguments;
    PROCESS_INFORMATION process{};
    // (the start's handles are Wine's leftovers: none is touched)
    if (!CreateProcessW(shell.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder, &start, &process))
        return -1;
    if (BuiltinHost.EndSplashPhase)
        BuiltinHost.EndSplashPhase();
    // Looks for the file every 20 ms and blocks this thread until it appears.
    while (GetFileAttributesW(done.c_str()) == INVALID_FILE_ATTRIBUTES)
        Sleep(20);
    // The file holds a number and a line end, such as "3\n"; the conversion stops at the line end,
    // and an empty text gives 0.
    std::string code;
    if (FILE* in = _wfopen(done.c_str(), L"rb")) {
        char buffer[32] = {};
        code.assign(buffer, std::fread(buffer, 1, sizeof buffer - 1, in));
        std::fclose(in);
    }
    DeleteFileW(done.c_str());
    return static_cast<std::int32_t>(std::strtol(code.c_str(), nullptr, 10));
}

}  // namespace

// Button words may come in any order, and a number chooses the default button: "Yes,No,2" gives
// bits 0x0C, so MB_YESNO with the second button as default. Words that form no listed set leave
// the plain OK box.
UINT MessageBoxStyleOf(const ShortStr& buttons, const ShortStr& icon) {
    static const struct {
        const char* Word;
        unsigned Bit;
    } kButtons[] = {{"OK", 0x01},     {"CANCEL", 0x02}, {"YES", 0x04},   {"NO", 0x08},
                    {"RETRY", 0x10},  {"IGNORE", 0x20}, {"ABORT", 0x40}, {"HELP", 0x80}};
    unsigned bits = 0;
    std::int32_t defaultButton = 0;
    for (const std::string& word : Words(buttons)) {
        bool known = false;
        for (const auto& b : kButtons)
            if (word == b.Word) {
                bits |= b.Bit;
                known = true;
            }
        if (known)
            continue;
        std::int32_t number = 0;
        // Each unknown word sets the default button anew, so the last one decides, and one that is
        // no number puts it back to 0.
        defaultButton = TextToInt(ShortStr(word), number) && number >= 0 && number <= 0xFFFF ? number : 0;
    }
    // True only when all the words of a set are present. The three-button sets are tested first
    // because they contain smaller ones: YES, NO and CANCEL would otherwise match YES and NO.
    auto has = [bits](unsigned mask) { return (bits & mask) == mask; };
    UINT style = (bits & 0x80) ? MB_HELP : 0;
    if (has(0x10 | 0x20 | 0x40))
        style |= MB_ABORTRETRYIGNORE;
    else if (has(0x02 | 0x04 | 0x08))
        style |= MB_YESNOCANCEL;
    else if (has(0x02 | 0x10))
        style |= MB_RETRYCANCEL;
    else if (has(0x04 | 0x08))
        style |= MB_YESNO;
    else if (has(0x01 | 0x02))
        style |= MB_OKCANCEL;
    if (defaultButton == 2)
        style |= MB_DEFBUTTON2;
    else if (defaultButton == 3)
        style |= MB_DEFBUTTON3;
    else if (defaultButton == 4)
        style |= MB_DEFBUTTON4;
    // The last icon word wins, while TOPMOST and RIGHT add to the style beside any icon.
    UINT iconStyle = 0;
    for (const std::string& word : Words(icon)) {
        if (word == "INFO")
            iconStyle = MB_ICONINFORMATION;
        else if (word == "WARNING")
            iconStyle = MB_ICONWARNING;
        else if (word == "QUESTION")
            iconStyle = MB_ICONQUESTION;
        else if (word == "ERROR")
            iconStyle = MB_ICONERROR;
        else if (word == "TOPMOST")
            style |= MB_TOPMOST;
        else if (word == "RIGHT")
            style |= MB_RIGHT;
    }
    return style | iconStyle;
}

// Windows numbers these answers 1 to 7 in the order of the table. Any other result, such as 0 from
// a box that failed to open, gives an empty text.
const char* ButtonWord(int result) {
    static const char* const kWords[] = {"OK", "CANCEL", "ABORT", "RETRY", "IGNORE", "YES", "NO"};
    return result >= 1 && result <= 7 ? kWords[result - 1] : "";
}

// The number goes to Sleep unscaled, so it counts milliseconds: 1500.4 gives 1500. The negated
// test also turns a NaN into 0, and the upper limit keeps the conversion within 32 bits.
std::uint32_t PauseMilliseconds(long double seconds) {
    if (!(seconds > 0.5L))
        return 0;
    const long double rounded = std::nearbyint(std::min(seconds, 4294967295.0L));
    return rounded > 0 ? static_cast<std::uint32_t>(rounded) : 0;
}

// Reads the text twice: first for whole words in any case, then for named values.
// "wait,console_title=My Run" sets Wait and the title "My Run". Unknown words are ignored, and the
// last of MIN, MAX and HIDE wins.
TRunOptions RunOptionsOf(const ShortStr& words) {
    TRunOptions options;
    for (const std::string& upper : Words(words)) {
        if (upper == "WAIT")
            options.Wait = true;
        else if (upper == "ADMIN")
            options.Admin = true;
        else if (upper == "NOFSREDIR")
            options.NoFsRedirection = true;
        else if (upper == "MIN")
            options.ShowMode = SW_SHOWMINIMIZED;
        else if (upper == "MAX")
            options.ShowMode = SW_SHOWMAXIMIZED;
        else if (upper == "HIDE")
            options.ShowMode = SW_HIDE;
    }
    // Named values keep the case of their value.
    std::string_view rest = words.View();
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view word = rest.substr(0, comma);
        const std::size_t equals = word.find('=');
        // Only a word with exactly one "=" counts, so a value cannot contain "=" itself, nor a
        // comma, which ends the word.
        if (equals != std::string_view::npos && word.find('=', equals + 1) == std::string_view::npos) {
            std::string name = Trimmed(word.substr(0, equals));
            for (char& c : name)
                if (c >= 'a' && c <= 'z')
                    c = char(c - 'a' + 'A');
            if (name == "CONSOLE_TITLE")
                options.ConsoleTitle = Trimmed(word.substr(equals + 1));
            else if (name == "CONSOLE_ATTR")
                options.ConsoleAttribute = Trimmed(word.substr(equals + 1));
        }
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return options;
}

std::int32_t RunProgram(const char* commandLine, const ShortStr& folder, const TRunOptions& options) {
    // Reset before the first check, so that a refused or failed start does not leave the ID of an
    // earlier child.
    LastChildProcessId = 0;
    if (commandLine == nullptr || *commandLine == 0)
        return -1;
    std::wstring arguments;
    const std::wstring program = linux_program::ProgramOfCommandLine(Wide(commandLine), &arguments);
    // Wine starts a Linux program as a plain Linux process: its start gives
    // no handle or ID but whatever Wine's stack held (handles of this
    // program among them), so none is touched; elevation is Windows's own.
    const bool linuxProcess = linux_program::StartsAsLinuxProcess(program);
    // Without the host's answer "true" the ADMIN option is passed over and the program starts in
    // the ordinary way below.
    if (!linuxProcess && options.Admin && BuiltinHost.SysInfo && BuiltinHost.SysInfo(9, ShortStr()).View() == "true")
        return ShellStart(commandLine, folder, options);
    STARTUPINFOA start{};
    start.cb = sizeof start;
    if (options.ShowMode != SW_SHOWDEFAULT) {
        start.dwFlags |= STARTF_USESHOWWINDOW;
        start.wShowWindow = static_cast<WORD>(options.ShowMode);
    }
    // A local copy, because the start structure wants a writable pointer that stays valid until
    // the process is created.
    std::string title = options.ConsoleTitle;
    if (!title.empty())
        start.lpTitle = title.data();
    std::int32_t attribute = 0;
    // A text that is no number leaves the flag unset, so the console keeps its usual colours.
    if (TextToInt(ShortStr(options.ConsoleAttribute), attribute)) {
        start.dwFlags |= STARTF_USEFILLATTRIBUTE;
        start.dwFillAttribute = static_cast<DWORD>(attribute);
    }
    // The line goes to process creation as written: a copy, since the call
    // may write into it.
    std::string line = commandLine;
    // Room for the longest short string, 255 characters, and the closing zero.
    char folderText[256];
    ShortToCStr(folderText, folder);
    if (linuxProcess && options.Wait) {
        // A fresh structure: show mode, title and console attribute are not carried over to a
        // Linux program that is waited for.
        STARTUPINFOW wideStart{};
        wideStart.cb = sizeof wideStart;
        const std::wstring wideFolder = Wide(folderText);
        return RunLinuxProgramWaiting(program, arguments, folder.Empty() ? nullptr : wideFolder.c_str(), wideStart);
    }
    PROCESS_INFORMATION process{};
    BOOL created;
    {
        // The inner scope brings the redirection back before the wait, which may last as long as
        // the child runs.
        TFsRedirectionOff redirection(options.NoFsRedirection);
        created = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 folder.Empty() ? nullptr : folderText, &start, &process);
    }
    if (!created)
        return -1;
    // Must come before the lines that use the process handles, since these hold nothing usable for
    // a Linux program.
    if (linuxProcess)
        return 0;
    LastChildProcessId = process.dwProcessId;
    CloseHandle(process.hThread);
    const std::int32_t result = options.Wait ? WaitForExitCode(process.hProcess) : 0;
    // The process handle has to stay open until the wait is over; the thread handle is not needed
    // and is closed at once.
    CloseHandle(process.hProcess);
    return result;
}

// The block holds a 4-byte text pointer, then three short strings of 256 bytes: title at 4,
// buttons at 260 and icon at 516, which makes 772. The text belongs to this function, which frees
// it.
LV_FUNCTION(FnMessageBox) {
    TBlock b(block, 772);
    char* text = static_cast<char*>(b.Pointer(0));
    const ShortStr& title = *reinterpret_cast<const ShortStr*>(static_cast<char*>(block) + 4);
    const ShortStr& buttons = *reinterpret_cast<const ShortStr*>(static_cast<char*>(block) + 260);
    const ShortStr& icon = *reinterpret_cast<const ShortStr*>(static_cast<char*>(block) + 516);
    // Remembered so that the focus can return after the box, provided that the window still exists
    // by then.
    HWND focus = GetFocus();
    // The box belongs to the run owner's window, else to the main window.
    HWND owner = nullptr;
    if (TRootObject* record = run ? GetRunOwnerRecord(run) : nullptr; record && ScriptHost.OwnerWindowHandle)
        owner = reinterpret_cast<HWND>(ScriptHost.OwnerWindowHandle(record));
    if (!owner && BoxWindows.MainWindowHandle)
        owner = BoxWindows.MainWindowHandle();
    // An empty title is replaced by the application's name if the host supplies one; if that is
    // empty too, a null caption is passed on.
    std::string caption = title.Empty() && BoxWindows.ApplicationName ? BoxWindows.ApplicationName()
                                                                       : std::string(title.View());
    const int answer = BoxFunction(owner, text ? text : "", caption.empty() ? nullptr : caption.c_str(),
                                   MessageBoxStyleOf(buttons, icon));
    if (focus && IsWindow(focus))
        SetFocus(focus);
    // Freed only after the box has closed, because the box shows this very text.
    CStrFree(text);
    return AnswerText(value, type, ButtonWord(answer));
}

LV_PROCEDURE(ProcPause) {
    (void)run;
    // A result of 0 skips the call. During the sleep this thread does nothing else, so its windows
    // do not respond.
    if (const std::uint32_t ms = PauseMilliseconds(TBlock(block, 10).Number(0)))
        Sleep(ms);
    return true;
}

LV_FUNCTION(FnRunProgram) {
    (void)run;
    // Layout: pointer to the command line at 0, folder at 4, option words at 260, which makes 516
    // bytes.
    TBlock b(block, 516);
    char* line = static_cast<char*>(b.Pointer(0));
    const ShortStr& folder = *reinterpret_cast<const ShortStr*>(static_cast<char*>(block) + 4);
    const ShortStr& words = *reinterpret_cast<const ShortStr*>(static_cast<char*>(block) + 260);
    const std::int32_t result = RunProgram(line, folder, RunOptionsOf(words));
    // The line is allocated for this call and released here, once RunProgram no longer reads it.
    CStrFree(line);
    return AnswerNumber(value, type, result);
}

LV_FUNCTION(FnEnvCommand) {
    (void)run;
    // The block is read as consecutive short strings, which works only while each takes exactly
    // 256 bytes; the assertion below guards that.
    const ShortStr* texts = reinterpret_cast<const ShortStr*>(block);
    static_assert(sizeof(ShortStr) == 256);
    // Cleared so that an ID from an earlier start is not taken for one of this command. Without a
    // host command the answer is false.
    LastChildProcessId = 0;
    const bool ok = BuiltinHost.EnvCommand && BuiltinHost.EnvCommand(texts);
    return AnswerLogical(value, type, ok);
}
