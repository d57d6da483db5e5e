// The commands that open texts in the running program: a recent source,
// the compile and error logs and the program's text files open in text
// windows among the documents, one window a file.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "app/accounting_app.h"
#include "app/command_dispatcher.h"
#include "app/command_switches.h"
#include "app/config_file.h"
#include "app/main_window.h"
#include "app/program_block.h"
#include "app/recent_lists.h"
#include "app/shell_options.h"
#include "app/startup_sequence.h"
#include "core/message_box.h"
#include "db/database_services.h"
#include "editors/anti_word.h"
#include "test_data_folder.h"
#include "ui/mdi_windows.h"

namespace {

// Kept at file scope because RecordBox is a plain WINAPI callback and has no way to reach the
// fixture.
std::vector<std::string> Boxes;
int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR, UINT)
{
    Boxes.emplace_back(text);
    return IDOK;
}

// Handles whatever is queued and returns without waiting for more. A WM_QUIT is taken off the
// queue and dropped, so it can't end a message loop that runs later on this thread.
void Drain()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

class SourceCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        Boxes.clear();
        savedBox = BoxFunction;
        BoxFunction = &RecordBox;
        // These settings are globals that outlive a test, so they go back to defaults before
        // Create, and a config file left by an earlier run is deleted.
        SetCommandArguments({});
        ShellSettings = TShellSettings{};
        NetworkOptions = TNetworkOptions{};
        ShortStr config;
        ConfigFilePath(config);
        DeleteFileA(config.Str().c_str());
        StartOutcome outcome;
        app = TAccountingApp::Create(outcome);
        ASSERT_NE(app, nullptr);
        ASSERT_FALSE(app->StartFailed);
        // Drops boxes raised during start-up, so the test sees only those its own commands cause.
        Boxes.clear();
        char current[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, current);
        folder = current;
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when an assertion in SetUp fails, so app may still be null
        // here. The close is requested before RunApplication so that its loop has a reason to end.
        if (app) {
            app->RequestClose(kCloseQuietly);
            RunApplication(app, StartOutcome::Started);
            app = nullptr;
        }
        Drain();
        for (const std::string& name : written)
            DeleteFileA(name.c_str());
        BoxFunction = savedBox;
    }
    std::string Write(const char* name, const std::string& text)
    {
        const std::string path = folder + "\\" + name;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a command opens it. Binary mode keeps "\r\n" from becoming "\r\r\n".
        std::ofstream(path, std::ios::binary) << text;
        written.push_back(path);
        return path;
    }
    void Run(uint16_t command)
    {
        app->HandleCommand(command);
        Drain();
    }
    // The text windows among the documents: their files and first lines.
    std::vector<std::pair<std::string, std::string>> TextWindows()
    {
        std::vector<std::pair<std::string, std::string>> found;
        app->MainFrame()->ClientWnd->ForEachChild([&](TWindowBase* child) {
            // Children of other types give null and are skipped. A document without lines would
            // make at(0) throw.
            if (auto* frame = dynamic_cast<TAntiWordFrame*>(child))
                found.emplace_back(frame->Editor->FileName, frame->Editor->Document.Lines.at(0).Text());
        });
        return found;
    }
    TAccountingApp* app = nullptr;
    MessageBoxFunction savedBox = nullptr;
    std::string folder;
    std::vector<std::string> written;
};

TEST_F(SourceCommands, LogsAndARecentSourceOpenTheirFilesOnce)
{
    const std::string compileLog = Write("compile.log", "compiled\r\n");
    const std::string errorLog = Write("error.log", "failed\r\n");
    const std::string source = Write("RECENT.LVL", "PROC\r\n");
    // Must precede the commands, as one of them has to find this source in the list.
    AddRecentSource(source);
    Run(13604);
    Run(13609);
    Run(21620);
    Run(13609);  // already open: no second window
    const std::vector<std::pair<std::string, std::string>> expected = {
        {compileLog, "compiled"}, {errorLog, "failed"}, {source, "PROC"}};
    auto windows = TextWindows();
    // Both sides are sorted, so window order doesn't matter, but duplicates still count: a second
    // error.log window would give four pairs against three.
    std::sort(windows.begin(), windows.end());
    auto sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(windows, sorted);
    EXPECT_TRUE(Boxes.empty());
}

}  // namespace
