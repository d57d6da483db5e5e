// Downloads, mail, HTTP requests and transfer jobs as scripts call them,
// against the loopback test servers; the download waiter's progress.
#include "builtins_support.h"

#include <windows.h>

#include <string>
#include <vector>

#include "outside/lvplug8/lvplug8.h"
#include "script/builtins/transfer_builtins.h"
#include "script/runtime/direct_execution.h"
#include "script/runtime/script_host.h"
#include "script/runtime/system_variables.h"
#include "script/runtime/text_lines.h"
#include "tests/unix_shell.h"
#include "transfer_servers.h"
#include "ui/application_base.h"
#include "ui/waiter.h"
#include "ui/window.h"

namespace {

using transfer_servers::Address;
using transfer_servers::Pattern;

std::vector<std::string> PaneLines;

class TransferBuiltins : public RegistryTest {
protected:
    // The servers are started once for the whole suite. Tests share them and their folder, which
    // is why they delete or rewrite their files before use.
    static void SetUpTestSuite() { ASSERT_TRUE(transfer_servers::Start()) << "the test servers did not start"; }
    void SetUp() override
    {
        RegistryTest::SetUp();
        // Stops a test whose server has no port before it builds addresses from it.
        ASSERT_NE(transfer_servers::HttpPort, 0);
        InstallScriptRunServices();
        using Limits = EnvSetTransferLimitsProc;
        // The limits are set inside the plug-in through its own export. LoadLibraryA returns the
        // copy already loaded in the process if there is one, so the built-ins work under the same
        // limits.
        reinterpret_cast<Limits>(GetProcAddress(LoadLibraryA(LVPLUG8_FILE_NAME), "envSetTransferLimits"))(
            3000, 1500, 1 << 20, 20000);
        // Relative names are the test folder's files.
        GetCurrentDirectoryA(MAX_PATH, savedFolder_);
        SetCurrentDirectoryA(transfer_servers::Folder.c_str());
        PaneLines.clear();
        savedOptions_ = GeneralOptions();
        // Only the pane bit is added; the other options keep their values, and TearDown puts the
        // saved word back.
        GeneralOptions() |= GeneralOutputToPane;
        ScriptHost.OutputPaneWrite = [](const char* text) { PaneLines.emplace_back(text); };
    }
    void TearDown() override
    {
        ScriptHost.OutputPaneWrite = nullptr;
        GeneralOptions() = savedOptions_;
        SetCurrentDirectoryA(savedFolder_);
        RegistryTest::TearDown();
    }
    // Takes the lines by value because they are converted to the script code page in place. Each
    // call replaces module_, so Value, Answer and Lines see the variables of the latest run and
    // nothing from earlier ones.
    bool Run(std::vector<std::string> lines)
    {
        ClearScriptMessages();
        for (std::string& line : lines)
            line = Cp(line.c_str());
        module_ = Module(lines);
        return RunModuleDirect(module_);
    }
    ValueBuffer Value(const char* name, ValueType& type)
    {
        ValueBuffer value;
        type = TypeNone;
        if (TTypedValue* variable = module_->OwnVariables->Find(Cp(name)))
            variable->GetValue(value, type);
        return value;
    }
    std::string Answer(const char* name)
    {
        ValueType type = TypeNone;
        const ValueBuffer value = Value(name, type);
        switch (type) {
        case TypeLogical: return value.Logical() ? "true" : "false";
        // The fraction is cut off, so a test that compares the text can't tell 5 from 5.6.
        case TypeNumber: return std::to_string(std::int64_t(value.Number()));
        case TypeString: return value.Text.Str();
        default: return "<none>";
        }
    }
    std::vector<std::string> Lines(const char* name)
    {
        ValueType type = TypeNone;
        const ValueBuffer value = Value(name, type);
        auto* lines = dynamic_cast<TTextVariable*>(static_cast<TRootObject*>(value.Object()));
        return lines != nullptr ? lines->Lines : std::vector<std::string>{"<none>"};
    }
    // Reads a global list variable, the kind that "&name" arguments of a request refer to. It
    // doesn't depend on module_.
    static std::vector<std::string> List(const char* name)
    {
        std::vector<std::string> lines;
        GetListVar(GlobalVariables(), name, lines);
        return lines;
    }
    static std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

    TScriptModule* module_ = nullptr;
    char savedFolder_[MAX_PATH] = {};
    std::uint16_t savedOptions_ = 0;
};

}  // namespace

TEST_F(TransferBuiltins, DownloadsArriveAndFailuresLeaveTheOldFile)
{
    // Removed first, so the bytes compared below must come from this download.
    DeleteFileA("whole.bin");
    unix_shell::WriteText(transfer_servers::Folder + "kept.bin", "old");
    // The second download gets no file from the server. That must show as a false answer in b and
    // not stop the script, so Run itself still succeeds.
    ASSERT_TRUE(Run({"a = СКАЧАТЬ_ФАЙЛ(" + Quoted(Address("/file/200000")) + ", \"whole.bin\", \"\")",
                     "b = СКАЧАТЬ_ФАЙЛ(" + Quoted(Address("/missing")) + ", \"kept.bin\", \"\")"}))
        << MessageTexts().size();
    EXPECT_EQ(Answer("a"), "true");
    EXPECT_EQ(Answer("b"), "false");
    EXPECT_EQ(unix_shell::ReadText(transfer_servers::Folder + "whole.bin"), Pattern(200000));
    EXPECT_EQ(unix_shell::ReadText(transfer_servers::Folder + "kept.bin"), "old");
    EXPECT_FALSE(PaneLines.empty()) << "the plug-in's progress lines reach the output pane";
}

// The waiter of a download: the running kilobytes while the total is
// unknown, steps of a known total, and a stop that cancels only when the
// plug-in allows it.
TEST_F(TransferBuiltins, TheDownloadWaiterShowsKilobytesAndCancels)
{
    auto* app = new TApplicationBase("downloads");
    auto* main = new TWindow(nullptr, "main");
    main->Style = WS_OVERLAPPEDWINDOW;
    main->W = 600;
    main->H = 400;
    ASSERT_TRUE(main->CreateHandle());
    app->MainWindow = main;
    {
        // The inner block destroys the progress object before the application and its main window
        // are disposed of.
        TDownloadProgress progress;
        progress.Caption = ShortStr(Cp("Загрузка http://x/a"));
        // Event 1 is accepted but creates no waiter; the first event 3 does that.
        EXPECT_EQ(DownloadProgress(&progress, 1, 0, 0, TRUE), 0);
        EXPECT_EQ(progress.Waiter, nullptr);
        // 5 * 1024 + 1000 is 6120 bytes, which is shown as 5 Kb: the division rounds down. A total
        // of 0 means that it isn't known.
        EXPECT_EQ(DownloadProgress(&progress, 3, 5 * 1024 + 1000, 0, TRUE), 0);
        ASSERT_NE(progress.Waiter, nullptr);
        ASSERT_NE(progress.Waiter->AbortWindow, nullptr);
        EXPECT_EQ(progress.Waiter->AbortWindow->Text, Cp("Загрузка http://x/a (5 Kb)..."));
        // The stop button appears because the last argument allows cancelling, and the percentage
        // is off because there is no total to relate to.
        EXPECT_EQ(progress.Waiter->Flags, 15 | wfStopButton | wfNoPercent);
        progress.Waiter->AbortWindow->Stopped = true;
        // The answer 1 tells the plug-in to cancel; 0 lets it continue.
        EXPECT_EQ(DownloadProgress(&progress, 3, 6 * 1024, 0, TRUE), 1);
        // A redirect starts a new waiter, here one that may not be stopped.
        EXPECT_EQ(DownloadProgress(&progress, 4, 0, 0, FALSE), 0);
        EXPECT_EQ(progress.Waiter, nullptr);
        // Sizes are counted in kilobytes: 8192 bytes give a total of 8, and 2048 bytes are 2 of
        // those 8, or 25 percent.
        EXPECT_EQ(DownloadProgress(&progress, 3, 2048, 8192, FALSE), 0);
        ASSERT_NE(progress.Waiter, nullptr);
        EXPECT_EQ(progress.Waiter->Total, 8);
        EXPECT_EQ(progress.Waiter->MaxPercent, 25);
        progress.Waiter->AbortWindow->Stopped = true;
        // The window is marked as stopped, yet the answer stays 0 because this transfer may not be
        // cancelled.
        EXPECT_EQ(DownloadProgress(&progress, 3, 4096, 8192, FALSE), 0);
        // Event 2 ends the progress: the waiter is gone, and WaiterLevel is back at -1, so none is
        // left active.
        EXPECT_EQ(DownloadProgress(&progress, 2, 8192, 8192, FALSE), 0);
        EXPECT_EQ(progress.Waiter, nullptr);
        EXPECT_EQ(WaiterLevel, -1);
    }
    DisposeObject(app);
}

TEST_F(TransferBuiltins, HttpRequestsWithListsRunValuesAndTheirFailures)
{
    // One word split over two list items. The request body joins them without a separator, so the
    // server answers "got:Привет".
    std::vector<std::string> in = {Cp("При"), Cp("вет")};
    SetListVar(GlobalVariables(), "in", in);
    // The log is searched for the error text at the end, so an entry from an earlier run must not
    // be there.
    DeleteFileA("error.log");
    // The header list h is sent with the request and a receives the answer's headers. The server's
    // /headers page returns the value of X-Test, hence "sent". The failing request comes last,
    // because the plug-in's last error is read after the run.
    ASSERT_TRUE(Run({"ОБЪЕКТ(h, ТИП_СТРОКИ)", "ОБЪЕКТ(a, ТИП_СТРОКИ)", "h.ДОБАВИТЬ(\"X-Test: sent\")",
                     "p = HTTP_ЗАПРОС(" + Quoted(Address("/echo")) + ", \"&out\", \"&in\")",
                     "g = HTTP_ЗАПРОС(" + Quoted("GET " + Address("/headers")) + ", \"&page\", \"\", h, a)",
                     "s = HTTP_ЗАПРОС(" + Quoted("GET " + Address("/headers")) + ", \"*\", \"\", h)",
                     "f = HTTP_ЗАПРОС(" + Quoted(Address("/nothing")) + ", \"&lost\", \"\")"}))
        << MessageTexts().size();
    EXPECT_EQ(Answer("p"), "true");
    EXPECT_EQ(List("out"), std::vector<std::string>{Cp("got:Привет")});
    EXPECT_EQ(Answer("g"), "true");
    EXPECT_EQ(List("page"), std::vector<std::string>{"sent"});
    // The other headers may vary, so the list is searched for the one that the test knows.
    const std::vector<std::string> answer = Lines("a");
    EXPECT_NE(std::find(answer.begin(), answer.end(), "X-Answer: 42"), answer.end());
    // "*" is no file name: the body goes to the output channel.
    EXPECT_EQ(Answer("s"), "true");
    EXPECT_NE(std::find(PaneLines.begin(), PaneLines.end(), "sent"), PaneLines.end());
    EXPECT_EQ(GetFileAttributesA("*"), INVALID_FILE_ATTRIBUTES);
    // A 404 keeps the server's words for the environment value and the log.
    EXPECT_EQ(Answer("f"), "false");
    EXPECT_TRUE(List("lost").empty());
    char last[256] = {};
    reinterpret_cast<EnvHttpGetLastErrorProc>(GetProcAddress(LoadLibraryA(LVPLUG8_FILE_NAME), "envHttpGetLastError"))(
        nullptr, nullptr, last);
    EXPECT_STREQ(last, "HTTP 404 Not Found: no such page");
    EXPECT_NE(unix_shell::ReadText(transfer_servers::Folder + "error.log").find("HTTP: HTTP 404 Not Found: no such page"),
              std::string::npos);
    // Global lists don't belong to the module, so they are emptied here to keep later tests from
    // finding them.
    std::vector<std::string> none;
    for (const char* name : {"in", "out", "page"})
        SetListVar(GlobalVariables(), name, none);
}

TEST_F(TransferBuiltins, TheMailServerReceivesTheScriptsMail)
{
    const std::string received = transfer_servers::Folder + "mail.txt";
    // The loop below takes the first non-empty content as the mail, so an old file would be
    // mistaken for it.
    DeleteFileA(received.c_str());
    const std::string server = Quoted("127.0.0.1:" + std::to_string(transfer_servers::SmtpPort));
    ASSERT_TRUE(Run({"ОБЪЕКТ(t, ТИП_СТРОКИ)", "ОБЪЕКТ(r, ТИП_СТРОКИ)", "t.ДОБАВИТЬ(\"Line one\")",
                     "t.ДОБАВИТЬ(\"last\")", "r.ДОБАВИТЬ(\"a@example.org\")", "r.ДОБАВИТЬ(\"b@example.org\")",
                     "m = ОТПРАВИТЬ_ПОЧТУ(" + server + ", \"buh@example.org\", t, r, \"Report\")"}))
        << MessageTexts().size();
    EXPECT_EQ(Answer("m"), "true");
    std::string mail;
    // The server writes the file on its own time, after the script may have finished. The wait is
    // at most 100 polls of 50 ms, about 5 seconds, and ends a poll early when messages arrive.
    for (int poll = 0; poll < 100 && mail.empty(); ++poll) {
        mail = unix_shell::ReadText(received);
        if (mail.empty())
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    // Both recipients travel in one envelope: the server sees a single mail with two addresses,
    // not two mails.
    EXPECT_NE(mail.find("FROM buh@example.org\nTO a@example.org,b@example.org\n"), std::string::npos) << mail;
    EXPECT_NE(mail.find("Subject: Report"), std::string::npos) << mail;
    EXPECT_NE(mail.find("Line one\r\nlast"), std::string::npos) << mail;
}

TEST_F(TransferBuiltins, TransferJobsAreAddedStartedListedAndCompleted)
{
    DeleteFileA("job1.bin");
    // The jobs are given as parallel lists of remote addresses and local names. "Nothing" passes
    // the empty list e for the first and is refused with -1.
    ASSERT_TRUE(Run({"ОБЪЕКТ(r, ТИП_СТРОКИ)", "ОБЪЕКТ(l, ТИП_СТРОКИ)", "ОБЪЕКТ(e, ТИП_СТРОКИ)",
                     "r.ДОБАВИТЬ(" + Quoted(Address("/file/3000")) + ")", "l.ДОБАВИТЬ(\"job1.bin\")",
                     "a = ЗАГРУЗКА_ДОБАВИТЬ(\"Scripted\", r, l)", "n = ЗАГРУЗКА_ДОБАВИТЬ(\"Nothing\", e, l)",
                     "ОБЪЕКТ(r2, ТИП_СТРОКИ)", "ОБЪЕКТ(l2, ТИП_СТРОКИ)", "r2.ДОБАВИТЬ(" + Quoted(Address("/gone")) + ")",
                     "l2.ДОБАВИТЬ(\"job2.bin\")", "b = ЗАГРУЗКА_ДОБАВИТЬ(\"Failing\", r2, l2)"}));
    EXPECT_EQ(Answer("a"), "0") << "added and started";
    EXPECT_EQ(Answer("n"), "-1") << "no files: the plug-in is not asked";
    EXPECT_EQ(Answer("b"), "0");

    // Polls until the job leaves the transferring state, for up to 400 * 50 ms = 20 seconds, then
    // returns the call's answer and the five variables in call order. On a timeout the last state
    // is still in the text, so the comparison shows where the job stood.
    auto waitFor = [&](const char* job) {
        const std::string call = std::string("c = ЗАГРУЗКА_СОСТОЯНИЕ(\"") + job + "\", st, bt, bd, ft, fd)";
        for (int poll = 0; poll < 400; ++poll) {
            EXPECT_TRUE(Run({call}));
            if (Answer("st") != std::to_string(TransferJobTransferring))
                break;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
        return Answer("c") + " " + Answer("st") + " " + Answer("bt") + " " + Answer("bd") + " " + Answer("ft") +
               " " + Answer("fd");
    };
    // Answer 0, state 3, then 3000 of 3000 bytes and 1 of 1 files.
    EXPECT_EQ(waitFor("Scripted"), "0 3 3000 3000 1 1");
    EXPECT_EQ(unix_shell::ReadText(transfer_servers::Folder + "job1.bin"), Pattern(3000));
    // The action number 5.6 is rounded to 6, not cut to 5. The first ЗАГРУЗКА_ФАЙЛЫ finds the job;
    // the second comes after the acknowledgement and answers 1.
    ASSERT_TRUE(Run({"ОБЪЕКТ(r, ТИП_СТРОКИ)", "ОБЪЕКТ(l, ТИП_СТРОКИ)", "r.ДОБАВИТЬ(\"stale\")",
                     "f = ЗАГРУЗКА_ФАЙЛЫ(\"Scripted\", r, l)", "k = ЗАГРУЗКА_УПРАВЛЕНИЕ(\"Scripted\", 5.6)",
                     "g = ЗАГРУЗКА_ФАЙЛЫ(\"Scripted\", r, l)"}));
    EXPECT_EQ(Answer("f"), "0");
    EXPECT_EQ(Answer("k"), "0") << "6 acknowledges the transferred job";
    EXPECT_EQ(Answer("g"), "1") << "then it is forgotten";
    // The lists are cleared even when the job isn't found, so neither "stale" nor the names from
    // the earlier call remain.
    EXPECT_TRUE(Lines("r").empty());

    // Compares just the answer 0 and the state 4; the counts of a failed job are left open.
    EXPECT_EQ(waitFor("Failing").substr(0, 4), "0 4 ");
    ASSERT_TRUE(Run({"j = \"\"", "rr = \"\"", "ll = \"\"", "tt = \"\"", "e = ЗАГРУЗКА_ОШИБКА(\"Failing\", j, rr, ll, tt)",
                     "x = ЗАГРУЗКА_УПРАВЛЕНИЕ(\"Failing\", 5)"}));
    EXPECT_EQ(Answer("e"), "0");
    EXPECT_EQ(Answer("j"), "Failing");
    EXPECT_EQ(Answer("rr"), Address("/gone"));
    // The script gave the relative name "job2.bin"; the job reports it with the full path of the
    // folder that was current when it was added.
    EXPECT_EQ(Answer("ll"), transfer_servers::Folder + "job2.bin");
    EXPECT_EQ(Answer("tt"), "HTTP 404 Not Found");
    EXPECT_EQ(Answer("x"), "0");
}
