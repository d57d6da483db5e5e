// lvsafe8r.exe: the backup module's helper that acts once the program has
// ended and let go of its files.
//   lvsafe8r /R <process id> "<staged folder>" "<data folder>"
//       moves the staged files over the data folder's, all of them or none
//       (exit code 3, a note in LVSAFE8R.LOG), then removes the staged
//       folder;
//   lvsafe8r /S <process id> <command line>
//       starts the command line again.
// Exit code 0 when done.
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Longer than any clean exit of the program; a program still running then
// keeps its files as they are.
constexpr DWORD kWaitLimitMs = 120000;
constexpr int kMoveAttempts = 100;
constexpr DWORD kMoveRetryMs = 100;

bool WaitForEnd(DWORD processId) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
  if (!process) return true;  // already gone
  bool ended = WaitForSingleObject(process, kWaitLimitMs) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

// What went wrong, for whoever looks into the data folder afterwards.
void Note(const std::wstring& folder, const std::wstring& line) {
  HANDLE file = CreateFileW((folder + L"\\LVSAFE8R.LOG").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                            OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const std::wstring text = line + L"\r\n";
  DWORD written = 0;
  WriteFile(file, text.data(), DWORD(text.size() * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(file);
}

// A file someone holds open for a moment (a viewer, a scanner) is tried
// again for a while.
bool MoveWithRetries(const std::wstring& from, const std::wstring& to) {
  for (int attempt = 0; attempt < kMoveAttempts; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) return true;
    Sleep(kMoveRetryMs);
  }
  return false;
}

std::vector<std::wstring> FilesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

// All files or none: each data file the staged set replaces is moved aside
// first, and when any file cannot be moved, the ones moved in go back to
// the staged folder and the old ones come back. The data folder then holds
// the old set or the new one, never a mix.
int MoveStaged(const std::wstring& staged, const std::wstring& target) {
  const std::wstring aside = staged + L".OLD";
  CreateDirectoryW(aside.c_str(), nullptr);
  std::vector<std::wstring> movedAside, movedIn;
  std::wstring failed;
  for (const std::wstring& name : FilesIn(staged)) {
    const std::wstring data = target + L"\\" + name;
    if (GetFileAttributesW(data.c_str()) != INVALID_FILE_ATTRIBUTES) {
      if (!MoveWithRetries(data, aside + L"\\" + name)) {
        failed = name;
        break;
      }
      movedAside.push_back(name);
    }
    if (!MoveWithRetries(staged + L"\\" + name, data)) {
      failed = name;
      break;
    }
    movedIn.push_back(name);
  }
  if (!failed.empty()) {
    const DWORD error = GetLastError();
    for (const std::wstring& name : movedIn)
      MoveFileExW((target + L"\\" + name).c_str(), (staged + L"\\" + name).c_str(), MOVEFILE_REPLACE_EXISTING);
    bool back = true;
    for (const std::wstring& name : movedAside)
      back = MoveWithRetries(aside + L"\\" + name, target + L"\\" + name) && back;
    if (back) RemoveDirectoryW(aside.c_str());
    Note(target, L"not restored: " + failed + L" (" + std::to_wstring(error) + L"); " +
                     (back ? L"the data files are as they were" : L"the data files as they were are in " + aside));
    return 3;
  }
  for (const std::wstring& name : movedAside) DeleteFileW((aside + L"\\" + name).c_str());
  RemoveDirectoryW(aside.c_str());
  RemoveDirectoryW(staged.c_str());
  return 0;
}

int Restart(const wchar_t* commandLine) {
  std::wstring line(commandLine);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process)) return 4;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}

// The rest of a command line after `skip` arguments, as it was written.
const wchar_t* AfterArguments(const wchar_t* line, int skip) {
  for (int i = 0; i < skip; ++i) {
    while (*line == L' ' || *line == L'\t') ++line;
    bool quoted = false;
    for (; *line && (quoted || (*line != L' ' && *line != L'\t')); ++line)
      if (*line == L'"') quoted = !quoted;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments || count < 3) return 1;
  const std::wstring mode = arguments[1];
  const DWORD processId = DWORD(wcstoul(arguments[2], nullptr, 10));
  int result = 1;
  if (mode == L"/R" && count == 5) {
    result = WaitForEnd(processId) ? MoveStaged(arguments[3], arguments[4]) : 2;
    if (result == 2) Note(arguments[4], L"the program did not end: nothing restored");
  } else if (mode == L"/S" && count >= 4) {
    result = WaitForEnd(processId) ? Restart(AfterArguments(GetCommandLineW(), 3)) : 2;
  }
  LocalFree(arguments);
  return result;
}
