// The progress status, its modal dialog and the export worker, with an
// exporter and a task of the test's own. The dialog is the real one from
// resource 129; the test stops it through its window, as the user would.
#include <windows.h>
#include <comdef.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>

#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/export_thread.h"
#include "sheet/tasks/number_text.h"
#include "sheet/tasks/status.h"

namespace {

DWORD WINAPI EndAtOnce(void*) { return 5; }

class FakeTask : public tblx::ITask {
 public:
  explicit FakeTask(tblx::IStatus* status) : status_(status) {}
  int Kind() const override { return tblx::kTaskTable; }
  tblx::IStatus* Status() const override { return status_; }
  tblx::ITaskOptions* Options() const override { return nullptr; }

 private:
  tblx::IStatus* status_;
};

// Runs the given steps; remembers which of its operations ran.
class FakeExporter : public tblx::IExporter {
 public:
  std::function<void()> onStart = [] {};
  std::function<void(tblx::ITask*)> onRun = [](tblx::ITask*) {};
  std::function<void()> onFinish = [] {};
  bool started = false, finished = false;

  void Start(tblx::IStatus*) override {
    started = true;
    onStart();
  }
  void Finish() override {
    finished = true;
    onFinish();
  }
  void Check(HWND, tblx::ITask*) override {}
  void Run(tblx::ITask* task) override { onRun(task); }
  std::wstring Title() const override { return L"Test"; }
};

// The progress dialog, handed from this thread (where it becomes active) to
// the worker that waits for it.
HWND g_dialog = nullptr;
HANDLE g_dialogShown = nullptr;

LRESULT CALLBACK NoteDialog(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && !g_dialog) {
    g_dialog = reinterpret_cast<HWND>(wParam);
    SetEvent(g_dialogShown);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

struct DialogHook {
  DialogHook() {
    g_dialog = nullptr;
    g_dialogShown = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    hook = SetWindowsHookExW(WH_CBT, NoteDialog, nullptr, GetCurrentThreadId());
  }
  ~DialogHook() {
    UnhookWindowsHookEx(hook);
    CloseHandle(g_dialogShown);
  }
  HHOOK hook;
};

std::wstring ControlText(HWND dialog, int id) {
  wchar_t text[256] = {};
  GetWindowTextW(GetDlgItem(dialog, id), text, 256);  // answered by the dialog's thread
  return text;
}

// Waits until the dialog shows `text`, stops it the given way, then reports
// on as an exporter does until the status raises the cancel.
void ShowTextThenStop(tblx::ITask* task, const std::wstring& text, bool byEscapeKey) {
  tblx::IStatus* status = task->Status();
  status->SetText(text);
  status->SetPosition(40);
  WaitForSingleObject(g_dialogShown, INFINITE);
  while (ControlText(g_dialog, tblx::kProgressTextId) != text) SwitchToThread();
  HWND stop = GetDlgItem(g_dialog, IDCANCEL);
  if (byEscapeKey)
    PostMessageW(stop, WM_KEYDOWN, VK_ESCAPE, 0);
  else
    SendMessageW(stop, BM_CLICK, 0, 0);
  for (;;) status->SetPosition(50);
}

}  // namespace

TEST(ProgressStatus, DialogEndsWithTheWorkersExitCode) {
  auto status = tblx::MakeStatus(nullptr, L"Title");
  HANDLE thread = CreateThread(nullptr, 0, EndAtOnce, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(status->RunModal(thread), 5);
}

TEST(ProgressStatus, StopButtonAndEscapeCancelTheWorkerWithSeven) {
  const std::wstring text = tblx::LoadResourceText(1007);  // "Передача строк таблицы..."
  ASSERT_FALSE(text.empty());
  for (bool byEscapeKey : {false, true}) {
    SCOPED_TRACE(byEscapeKey ? "Escape" : "Stop button");
    auto status = tblx::MakeStatus(nullptr, tblx::LoadResourceText(1001));
    FakeTask task(status.get());
    FakeExporter exporter;
    exporter.onRun = [&](tblx::ITask* t) { ShowTextThenStop(t, text, byEscapeKey); };
    DialogHook hook;
    auto thread = tblx::MakeExportThread(&exporter, &task);
    EXPECT_EQ(thread->RunAndWait(), 7);
    EXPECT_TRUE(exporter.finished) << "Finish runs after a cancel";
    ASSERT_NE(g_dialog, nullptr);
    EXPECT_FALSE(IsWindow(g_dialog));
    EXPECT_THROW(status->CheckCancel(), tblx::export_error) << "the cancel flag stays set";
  }
}

TEST(ProgressStatus, DialogThatCannotBeShownStopsTheWorkerBeforeRaising) {
  // A module without dialog 129: DialogBoxParam fails at once while the
  // worker is still busy with the status the caller is about to release.
  void* own = tblx::ModuleInstance();
  tblx::SetModuleInstance(GetModuleHandleW(L"kernel32.dll"));
  struct Worker {
    tblx::IStatus* status;
    std::atomic<bool> ended{false};
    static DWORD WINAPI Run(void* parameter) {
      auto* self = static_cast<Worker*>(parameter);
      try {
        for (;;) self->status->CheckCancel();
      } catch (const tblx::export_error&) {
      }
      self->ended = true;
      return 7;
    }
  };
  auto status = tblx::MakeStatus(nullptr, L"Title");
  Worker worker{status.get()};
  HANDLE thread = CreateThread(nullptr, 0, Worker::Run, &worker, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  try {
    status->RunModal(thread);
    ADD_FAILURE() << "no exception";
  } catch (const tblx::export_error& e) {
    EXPECT_EQ(e.code, 7);
    EXPECT_STREQ(e.what(), "Canceled by user");
  }
  EXPECT_TRUE(worker.ended) << "the worker had ended before RunModal raised";
  tblx::SetModuleInstance(own);
}

TEST(ExportWorker, EveryFailureBecomesTheExitCodeAndFinishStillRuns) {
  struct Case {
    const char* what;
    std::function<void()> start, run, finish;
    int code;
  } cases[] = {
      {"success", [] {}, [] {}, [] {}, 0},
      {"task kind", [] {}, [] { throw tblx::export_error(5, "Task not supported by XML"); }, [] {}, 5},
      {"out of memory", [] {}, [] { throw std::bad_alloc(); }, [] {}, 8},
      {"COM", [] { throw _com_error(E_FAIL); }, [] {}, [] {}, 1},
      {"other", [] {}, [] { throw 3; }, [] {}, 8},
      {"Finish fails alone", [] {}, [] {}, [] { throw tblx::export_error(8, "export failed"); }, 8},
      {"the first failure stands", [] {}, [] { throw tblx::export_error(7, "Canceled by user"); },
       [] { throw std::runtime_error("closing"); }, 7},
  };
  for (const Case& c : cases) {
    FakeTask task(nullptr);
    FakeExporter exporter;
    exporter.onStart = c.start;
    exporter.onRun = [&](tblx::ITask*) { c.run(); };
    exporter.onFinish = c.finish;
    EXPECT_EQ(tblx::RunExporter(exporter, task), c.code) << c.what;
    EXPECT_TRUE(exporter.finished) << c.what;
  }
}
