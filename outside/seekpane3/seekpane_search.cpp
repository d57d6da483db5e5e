// seekpane3.dll: the search. A find runs on its own thread over the
// category's folders and posts every found line to the results pane; files
// of a category with a provider are read through the provider on the thread
// that made the environment (the program's user-interface thread), which the
// search thread asks by a sent message. The environment is busy from the
// start until that thread has taken the end of the find.
#include <memory>
#include <string>

#include "outside/seekpane3/seekpane_state.h"

namespace {

constexpr UINT kProviderMessage = WM_APP + 40;
constexpr UINT kFindDoneMessage = WM_APP + 41;
constexpr wchar_t kMessengerClass[] = L"SeekPane3Messenger";
// Folders nested deeper than this are not entered (loops of links).
constexpr int kDeepestFolder = 32;
// A provider that never reaches its end is left after this many texts.
constexpr int kMostProviderItems = 1000000;
// Found lines are shown cut to this length.
constexpr size_t kLongestShownLine = 500;

struct TFindCounts {
  int Hits = 0;
  int Files = 0;
};

struct TProviderRun {
  const TFindJob* Job;
  const std::wstring* File;
  int Hits = 0;
};

std::wstring Trimmed(const std::wstring& text) {
  size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return {};
  size_t last = text.find_last_not_of(L" \t");
  return text.substr(first, last - first + 1);
}

void PostFound(const TFindJob& job, const std::wstring& file, const std::wstring& place, const std::wstring& text) {
  if (job.PaneWindow == nullptr) return;
  auto line = std::make_unique<TPaneLine>();
  line->File = file;
  line->Place = place;
  line->Text = file + L"(" + place + L"): " + Trimmed(text).substr(0, kLongestShownLine);
  if (PostMessageW(job.PaneWindow, kPaneAddLineMessage, 0, reinterpret_cast<LPARAM>(line.get()))) line.release();
}

void SearchTextFile(const TFindJob& job, const std::wstring& file, TFindCounts& counts) {
  std::string bytes;
  if (!ReadFileBytes(file, bytes)) return;
  const std::vector<std::wstring> lines = SplitLines(DecodeText(bytes, job.Category.CodePage));
  for (size_t i = 0; i < lines.size() && !job.Env->Cancel; ++i) {
    if (!LineMatches(lines[i], job.Pattern, job.Options)) continue;
    PostFound(job, file, std::to_wstring(i + 1), lines[i]);
    ++counts.Hits;
  }
}

// On the environment's own thread.
void RunProvider(TProviderRun& run) {
  const TFindJob& job = *run.Job;
  const TSeekProvider* provider = job.Category.Provider;
  if (!provider->Open || !provider->Close || !provider->AtEnd || !provider->TextW) return;
  TSeekOpenRequest request{run.File->c_str(), 0, job.Category.Key.c_str(), job.Category.Flags};
  void* context = provider->Open(&request);
  if (context == nullptr) return;
  std::wstring text(4096, L'\0');
  for (int item = 0; item < kMostProviderItems && !job.Env->Cancel && !provider->AtEnd(context, 1); ++item) {
    wchar_t place[256] = {};
    if (provider->Place) provider->Place(context, place, 255);
    place[255] = 0;
    std::fill(text.begin(), text.end(), L'\0');
    int length = provider->TextW(context, 2, text.data(), int(text.size()) - 1);
    if (length < 0) length = 0;
    if (size_t(length) >= text.size()) length = int(text.size()) - 1;
    const std::wstring found(text.data(), size_t(length));
    if (LineMatches(found, job.Pattern, job.Options)) {
      PostFound(job, *run.File, place, found);
      ++run.Hits;
    }
  }
  provider->Close(context);
}

void SearchFile(const TFindJob& job, const std::wstring& file, TFindCounts& counts) {
  ++counts.Files;
  if (job.Category.Provider == nullptr) {
    SearchTextFile(job, file, counts);
    return;
  }
  TProviderRun run{&job, &file};
  SendMessageW(job.Env->Messenger, kProviderMessage, reinterpret_cast<WPARAM>(&run), 0);
  counts.Hits += run.Hits;
}

bool IsDots(const wchar_t* name) { return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0)); }

void SearchFolder(const TFindJob& job, const std::wstring& folder, int depth, TFindCounts& counts) {
  const std::wstring mask = job.Category.Mask.empty() ? L"*" : job.Category.Mask;
  WIN32_FIND_DATAW found{};
  HANDLE h = FindFirstFileW((folder + L"\\" + mask).c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) SearchFile(job, folder + L"\\" + found.cFileName, counts);
    } while (!job.Env->Cancel && FindNextFileW(h, &found));
    FindClose(h);
  }
  const bool subfolders = (job.Options & kSeekOptionSubfolders) && (job.Category.Flags & 0x10000);
  if (!subfolders || depth >= kDeepestFolder || job.Env->Cancel) return;
  h = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        !IsDots(found.cFileName))
      SearchFolder(job, folder + L"\\" + found.cFileName, depth + 1, counts);
  } while (!job.Env->Cancel && FindNextFileW(h, &found));
  FindClose(h);
}

DWORD WINAPI FindThread(void* parameter) {
  std::unique_ptr<TFindJob> job(static_cast<TFindJob*>(parameter));
  TFindCounts counts;
  for (const auto& folder : job->Folders) {
    if (job->Env->Cancel) break;
    SearchFolder(*job, folder, 0, counts);
  }
  PostMessageW(job->Env->Messenger, kFindDoneMessage, WPARAM(counts.Hits), LPARAM(counts.Files));
  return 0;
}

void FinishFind(TEnv& env) {
  if (env.Thread) {
    WaitForSingleObject(env.Thread, INFINITE);
    CloseHandle(env.Thread);
    env.Thread = nullptr;
  }
  env.Busy = false;
}

LRESULT CALLBACK MessengerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* env = reinterpret_cast<TEnv*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == kProviderMessage) {
    RunProvider(*reinterpret_cast<TProviderRun*>(wParam));
    return 0;
  }
  if (message == kFindDoneMessage && env) {
    if (!env->Busy) return 0;  // stopped already
    FinishFind(*env);
    if (env->Results && IsLivePane(env->Results)) {
      wchar_t summary[128];
      wsprintfW(summary, L"Найдено строк: %d, просмотрено файлов: %d", int(wParam), int(lParam));
      PaneAddLine(*env->Results, TPaneLine{summary, L"", L"", 1});
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

void UnregisterMessengerClass() { UnregisterClassW(kMessengerClass, SeekModule()); }

HWND MakeMessenger(TEnv& env) {
  static const bool registered = [] {
    WNDCLASSW c{};
    c.lpfnWndProc = MessengerProc;
    c.hInstance = SeekModule();
    c.lpszClassName = kMessengerClass;
    // A class left by an earlier load of this module would call into code
    // that is gone.
    UnregisterClassW(kMessengerClass, SeekModule());
    return RegisterClassW(&c) != 0;
  }();
  if (!registered) return nullptr;
  HWND window = CreateWindowExW(0, kMessengerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, SeekModule(), nullptr);
  if (window) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&env));
  return window;
}

bool StartFind(TEnv& env, TFindJob job) {
  if (env.Busy || job.Pattern.empty()) return false;
  env.Cancel = false;
  env.Busy = true;
  auto* owned = new TFindJob(std::move(job));
  env.Thread = CreateThread(nullptr, 0, FindThread, owned, 0, nullptr);
  if (env.Thread == nullptr) {
    delete owned;
    env.Busy = false;
    return false;
  }
  return true;
}

void StopFind(TEnv& env) {
  if (env.Thread == nullptr) return;
  env.Cancel = true;
  // The search thread may be waiting for this thread to run a provider:
  // take sent messages while waiting for it.
  while (MsgWaitForMultipleObjects(1, &env.Thread, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  FinishFind(env);
}
