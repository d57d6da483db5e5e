// lvsafe8r.exe: the backup module's helper that acts once the program has
// ended and let go of its files.
//   lvsafe8r /R <process id> "<staged folder>" "<data folder>" ["<archive>"]
//       holds every table of the data folder exclusively through the
//       database engine (refused while another work place has one open),
//       moves the staged files over the data folder's, all of them or none,
//       then removes the staged folder; the outcome goes to a note in the
//       data folder that the program shows at its next start (exit code 0
//       restored, 2 the program did not end, 3 a file could not be moved, 5
//       another work place uses the database);
//   lvsafe8r /F 0 "<data folder>"
//       finishes a restore whose helper ended between its moves (the
//       program runs it at its start, before it opens the tables), under
//       the same hold of the tables; the outcome goes to the note as above
//       (exit code 0 finished or nothing to finish, 3 a file could not be
//       moved, 5 another work place uses the database);
//   lvsafe8r /S <process id> <command line>
//       starts the command line again.
// Exit code 0 when done. For the crash tests, LVSAFE8R_STOP_AT_MOVE=N ends
// the helper as a crash would just before its Nth file move.
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "outside/bde/bde_loader.h"
#include "outside/bde/dbase_table_file.h"
#include "outside/lvsafe8/ansi_text.h"
#include "outside/lvsafe8/restore_swap.h"

namespace {

// Longer than any clean exit of the program; a program still running then
// keeps its files as they are.
constexpr DWORD kWaitLimitMs = 120000;

// The exit codes. kNotMoved: the data folder holds the old set whole;
// kOldNotWhole: it does not (the old files wait in the aside folder).
enum : int { kRestored = 0, kNotEnded = 2, kNotMoved = 3, kNotExclusive = 5, kRunning = 6, kOldNotWhole = 7 };

bool WaitForEnd(DWORD processId) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
  if (!process) return true;  // already gone
  bool ended = WaitForSingleObject(process, kWaitLimitMs) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

std::wstring SystemText(DWORD code) {
  wchar_t text[256] = {};
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, 256, nullptr);
  std::wstring line(text);
  while (!line.empty() && (line.back() == L'\r' || line.back() == L'\n' || line.back() == L' ' || line.back() == L'.'))
    line.pop_back();
  return line.empty() ? L"код " + std::to_wstring(code) : line;
}

bool EndsWith(const std::wstring& name, const wchar_t* tail) {
  const size_t length = wcslen(tail);
  return name.size() > length && _wcsicmp(name.c_str() + name.size() - length, tail) == 0;
}

// Every table of the data folder held exclusively through the engine for
// the life of the object: no other work place can open one meanwhile. The
// engine's persistent table lock takes the table's lock file only, so the
// table files themselves stay free to be moved.
class TExclusiveHold {
 public:
  ~TExclusiveHold() {
    if (database_) engine_.BdeCloseDatabase(&database_);
    if (session_) engine_.BdeCloseSession(session_);
    if (started_) engine_.BdeExit();
  }
  // False with the reason in `refusal`.
  bool Take(const std::wstring& folder, std::wstring& refusal) {
    if (bde::LoadEngine(engine_) != BDE_OK || engine_.BdeInit(BDE_INTERFACE_VERSION) != BDE_OK) {
      refusal = L"не удалось запустить ядро базы данных, чтобы проверить, не работают ли с ней другие рабочие места";
      return false;
    }
    started_ = true;
    if (engine_.BdeStartSession("lvsafe8r", &session_, nullptr) != BDE_OK ||
        engine_.BdeSetCurrSession(session_) != BDE_OK ||
        engine_.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &database_) != BDE_OK ||
        engine_.BdeSetDirectory(database_, Ansi(folder).c_str()) != BDE_OK) {
      refusal = L"ядро базы данных не открыло папку " + folder;
      return false;
    }
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return true;
    bool held = true;
    do {
      const std::wstring name = found.cFileName;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      const bool paradox = EndsWith(name, L".DB");
      // a dBASE table of a script may have any name: known by its header
      const bool dbase = !paradox && (EndsWith(name, L".DBF") || bde::IsDbaseTableFile(folder + L"\\" + name));
      if (!dbase && !paradox) continue;
      if (engine_.BdeAcqPersistTableLock(database_, Ansi(name).c_str(), dbase ? "DBASE" : "PARADOX") == BDE_OK)
        continue;
      char user[64] = {};
      engine_.BdeGetErrorContext(BDE_CTX_USER, user, sizeof user);
      refusal = L"с базой данных работает другое рабочее место (таблица " + name + L" открыта" +
                (user[0] ? L" пользователем " + Wide(user) : std::wstring()) + L")";
      held = false;
    } while (held && FindNextFileW(search, &found));
    FindClose(search);
    return held;
  }

 private:
  bde::EngineEntries engine_;
  bool started_ = false;
  hBdeSession session_ = 0;
  hBdeDb database_ = 0;
};

// The crash tests' end of the helper before its Nth move.
long g_movesBeforeStop = 0;
bool StopAtMove(const std::string&) {
  if (--g_movesBeforeStop == 0) TerminateProcess(GetCurrentProcess(), 75);
  return true;
}

const wchar_t kKeptText[] = L" Прежние данные сохранены без изменений.";

// The note of a restore's moves that failed (after what could be taken back).
int NoteFailedMoves(const std::wstring& data, const std::wstring& from, const TRestoreResult& result) {
  std::wstring text = L"Данные из копии" + from + L" не восстановлены: не удалось заменить файл " +
                      result.FailedFile + L" (" + SystemText(result.Error) + L").";
  text += result.OldSetWhole ? kKeptText
                             : L" Прежние данные вернуть на место не удалось: они сохранены в папке " +
                                   result.AsideFolder + L".";
  WriteRestoreOutcome(data, false, text);
  return result.OldSetWhole ? kNotMoved : kOldNotWhole;
}

// A restore whose helper ended between its moves, finished (the tables
// held): the note says so, and whether it could be.
int FinishEndedRestore(const std::wstring& data) {
  const TInterruptedRestore ended = FinishInterruptedRestore(data);
  if (!ended.Found) return kRestored;
  if (ended.Running) return kRunning;
  if (ended.Damaged) {
    WriteRestoreOutcome(data, false,
                        L"В папке данных лежал повреждённый план восстановления из копии; по нему ничего не "
                        L"перемещено, файл плана удалён. Проверьте данные.");
    return kNotMoved;
  }
  const std::wstring from = ended.Archive.empty() ? L"" : L" " + ended.Archive;
  if (ended.Result.Replaced) {
    WriteRestoreOutcome(data, true,
                        L"Восстановление данных из копии" + from +
                            L" было прервано на середине; теперь оно завершено, данные восстановлены.");
    return kRestored;
  }
  return NoteFailedMoves(data, from + L" (восстановление было прервано на середине)", ended.Result);
}

int RestoreData(const std::wstring& staged, const std::wstring& data, const std::wstring& archive) {
  const std::wstring from = archive.empty() ? L"" : L" " + archive;
  TExclusiveHold hold;
  std::wstring refusal;
  if (!hold.Take(data, refusal)) {
    WriteRestoreOutcome(data, false, L"Данные из копии" + from + L" не восстановлены: " + refusal + L"." + kKeptText);
    return kNotExclusive;
  }
  const TRestoreResult result = ReplaceDataFiles(staged, data, archive);
  if (result.Replaced) {
    WriteRestoreOutcome(data, true, L"Данные восстановлены из копии" + from + L".");
    return kRestored;
  }
  return NoteFailedMoves(data, from, result);
}

int FinishRestore(const std::wstring& data) {
  // Another work place's restore under way holds the tables and its
  // intent: nothing was interrupted, and nothing is noted.
  if (RestoreRunning(data)) return kRunning;
  TExclusiveHold hold;
  std::wstring refusal;
  if (!hold.Take(data, refusal)) {
    WriteRestoreOutcome(data, false,
                        L"Восстановление данных из копии было прервано на середине и не завершено: " + refusal +
                            L". Оно будет завершено при следующем запуске программы, когда с базой данных никто "
                            L"не будет работать.");
    return kNotExclusive;
  }
  return FinishEndedRestore(data);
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
  if (const char* stop = getenv("LVSAFE8R_STOP_AT_MOVE"); stop && atol(stop) > 0) {
    g_movesBeforeStop = atol(stop);
    RestoreStepAllowed = &StopAtMove;
  }
  if (mode == L"/F" && count == 4) {
    result = FinishRestore(arguments[3]);
  } else if (mode == L"/R" && (count == 5 || count == 6)) {
    const std::wstring archive = count == 6 ? arguments[5] : L"";
    if (WaitForEnd(processId)) {
      result = RestoreData(arguments[3], arguments[4], archive);
    } else {
      result = kNotEnded;
      WriteRestoreOutcome(arguments[4], false,
                          L"Данные из копии не восстановлены: программа не завершилась за две минуты. "
                          L"Прежние данные сохранены без изменений.");
    }
  } else if (mode == L"/S" && count >= 4) {
    result = WaitForEnd(processId) ? Restart(AfterArguments(GetCommandLineW(), 3)) : 2;
  }
  LocalFree(arguments);
  return result;
}
