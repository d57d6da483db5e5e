/*
 * Runs the outside diagnostic for the database engine's settings, applies the script it proposes
 * and offers a restart. The start-up and on-demand calls differ in title, flags and result
 * pointer; both pass through BdeConfigCheck, which calls RunBdeSetupDiag and then ApplyBdeSetup. A
 * script file carries the proposed changes from the one outside program to the other and is
 * deleted once the second has been tried. The diagnostic runs in the plug-in's floating-point
 * mode, so its help callback switches to the program's mode for its own work and back again.
 */
#include "app/engine_check.h"

#include <shellapi.h>

#include <vector>

#include "app/backup_module.h"
#include "app/command_switches.h"
#include "app/edition_values.h"
#include "app/env_plugin.h"
#include "app/shell_options.h"
#include "app/help_system.h"
#include "app/shell_services.h"
#include "core/message_box.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "ui/application_base.h"

namespace {

constexpr uint16_t kTextStartupTitle = 15289;
constexpr uint16_t kTextOnDemandTitle = 15290;
constexpr uint16_t kTextApplied = 15299;
constexpr uint16_t kTextApplyFailed = 15300;
constexpr uint16_t kTextRestartQuestion = 15301;
constexpr DWORD kWaitLimitMs = 10000;
constexpr int kScriptChars = 255;

enum : int { kFlagOnRequest = 0x01, kFlagAlways = 0x02, kFlagOwnLocale = 0x04 };

using DiagEntry = int(WINAPI*)(HWND parent, const wchar_t* title, int flags, wchar_t* script, int scriptSize,
                               int* resultFlag, void* help);

std::wstring WideOf(std::string_view text) {
  std::wstring out(text.size(), L'\0');
  int size = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), out.data(), int(out.size()));
  out.resize(size_t(size > 0 ? size : 0));
  return out;
}

// The buffer starts zeroed and the conversion may write all but its last byte, so the result ends
// even when the text is too long.
std::string AnsiOf(const wchar_t* text) {
  char out[MAX_PATH * 2] = {};
  WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out - 1, nullptr, nullptr);
  return out;
}

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The program's floating-point mode inside the diagnostic's call.
struct TProgramFpuInside {
  TProgramFpuInside() { RestoreProgramFpuMode(); }
  ~TProgramFpuInside() { SetPluginFpuMode(); }
};

}  // namespace

int RunProgramWait(const std::string& file, const std::string& parameters, const char* verb, bool wait) {
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  // Without SEE_MASK_NOCLOSEPROCESS the shell returns no process handle, so there would be nothing
  // to wait on or to close.
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_FLAG_DDEWAIT | (wait ? SEE_MASK_NOCLOSEPROCESS : 0);
  info.lpVerb = verb;
  info.lpFile = file.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExA(&info)) return -1;
  // A start can succeed without giving a process handle, for example when a running program takes
  // the file; that counts as started, 0, even if waiting was asked for.
  if (!wait || !info.hProcess) return 0;
  int result = -1;
  DWORD code = 0;
  if (WaitForSingleObject(info.hProcess, kWaitLimitMs) == WAIT_OBJECT_0 && GetExitCodeProcess(info.hProcess, &code))
    result = int(code);
  CloseHandle(info.hProcess);
  return result;
}

void BdeSetupExePath(std::string& out) { out = ProgramFolder().Str() + "\\bdesetup.exe"; }

bool BdeSetupExeExists() {
  std::string path;
  BdeSetupExePath(path);
  return FileExists(path);
}

bool ApplyBdeSetup(const std::string& script) {
  std::string program;
  BdeSetupExePath(program);
  if (script.empty() || !FileExists(script) || !FileExists(program)) return false;
  return RunProgramWait(program, "/A \"" + script + "\"", nullptr, true) == 0;
}

int RunBdeSetupDiag(HWND parent, const ShortStr& title, int flags, int* resultFlag, std::string& script) {
  script.clear();
  int result = -1;
  // Declared before the library is loaded, so load, call and unload all run in the plug-in's mode
  // and each return restores the program's.
  TPluginFpuBracket bracket;
  HMODULE library = LoadLibraryQuiet(ShortStr("bdesetup.dll"));
  if (!library) return -1;
  if (auto diag = reinterpret_cast<DiagEntry>(reinterpret_cast<void*>(GetProcAddress(library, "BDESetupDiag")))) {
    std::vector<wchar_t> buffer(kScriptChars + 1, L'\0');
    // The script buffer is offered only if bdesetup.exe is there to apply it; otherwise the
    // diagnostic gets a null buffer of size 0 and script stays empty. The size passed is 255 of
    // the 256 units, which keeps the last one as the closing zero.
    const bool offered = BdeSetupExeExists();
    const std::wstring wideTitle = WideOf(title.View());
    result = diag(parent, wideTitle.c_str(), flags, offered ? buffer.data() : nullptr, offered ? kScriptChars : 0,
                  resultFlag, reinterpret_cast<void*>(&BdeSetupHelpCallback));
    if (offered) script = AnsiOf(buffer.data());
  }
  FreeLibrary(library);
  return result;
}

void WINAPI BdeSetupHelpCallback(const char* text) {
  TProgramFpuInside mode;
  GuideHelpByName(text ? text : "", "h8.bde.params");
}

void BdeConfigCheck(HWND window, const ShortStr& title, int flags, int* resultFlag) {
  // A start-up call comes in with 0 and goes on as 0x02, an on-demand call with 0x01 goes on as
  // 0x03; a matching resource mark adds 0x04, giving 0x06 or 0x07.
  flags |= kFlagAlways;
  if (ResourceTextMatchesMark()) flags |= kFlagOwnLocale;
  std::string script;
  // Only the answer 1 leads on to applying; other values, including -1 for a missing library, end
  // the check without a message.
  if (RunBdeSetupDiag(window, title, flags, resultFlag, script) != 1) return;
  const bool applied = ApplyBdeSetup(script);
  if (!script.empty() && FileExists(script)) DeleteFileA(script.c_str());
  if (!applied) {
    ShowErrorBox(nullptr, LoadResString(kTextApplyFailed).View());
    return;
  }
  if (!RestartAvailable()) return;
  std::string question = LoadResString(kTextApplied).Str() + "\r" + LoadResString(kTextRestartQuestion).Str();
  if (!AskYesNo(nullptr, question)) return;
  // A window of its own (the system information) closes first; the main
  // window closes with the program when the restart is under way.
  if (window && window != MainWindowHandle() && IsWindow(window) && GetWindow(window, GW_CHILD))
    SendMessageA(window, WM_CLOSE, 0, 0);
  RestartByBackupModule(false);
}

void StartupBdeCheck(HWND mainWindow) {
  if (HasSwitch("NOBDEDIAG") || (ShellSettings.ProgramOptions.ShellFlags & kShellNoEngineCheck)) return;
  // Starts at 0, so a missing library never turns the start-up check off.
  int resultFlag = 0;
  BdeConfigCheck(mainWindow, LoadResString(kTextStartupTitle), 0, &resultFlag);
  if (resultFlag) ShellSettings.ProgramOptions.ShellFlags |= kShellNoEngineCheck;
}

void BdeCheckOnDemand(HWND window) { BdeConfigCheck(window, LoadResString(kTextOnDemandTitle), kFlagOnRequest, nullptr); }
