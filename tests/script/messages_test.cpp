// Script messages: positions, log lines, run sets, quiet collection and the
// decision to show errors.
#include "script_test_support.h"

#include "script/runtime/script_host.h"

// Two ways of testing meet here. The format tests build messages by hand with Message and pass
// them straight to the text functions. The other tests go through the report functions and look at
// the program-wide set in ScriptMessages. Messages made by hand belong to the fixture, which
// disposes of them before the base class tears down.
class MessagesTest : public ScriptTest {
protected:
    TScriptMessage* Message(const char* text, std::uint8_t severity, const char* file, int line, int column)
    {
        TScriptMessage* message = TScriptMessage::Create(text, severity);
        AssignHeapStr(message->FileText, file);
        message->Line = line;
        message->Column = column;
        owned_.push_back(message);
        return message;
    }
    void TearDown() override
    {
        for (TScriptMessage*& m : owned_)
            DisposeObject(m);
        ScriptTest::TearDown();
    }
    std::vector<TScriptMessage*> owned_;
};

TEST_F(MessagesTest, PositionTextsAndLogLines)
{
    struct Case { const char* file; int line, column; std::uint8_t severity; const char* position; const char* log; };
    // In the first case the part after ";" is shown with the column, as (12-TOTAL), and the line
    // is 0. The second has a line and gives (column,line), and the third has neither and gives the
    // bare name. The position text puts the file name in capitals, while the log line keeps its
    // case and quotes it.
    const Case cases[] = {
        {"C:\\DATA\\BLANKS\\sales.blw;TOTAL", 0, 12, 2, "SALES.BLW :(12-TOTAL)", "text, \"sales.blw\": (12-TOTAL)"},
        {"D:\\LIB\\MAIN.LVL", 27, 3, 4, "MAIN.LVL :(3,27)", "text, \"MAIN.LVL\": (3,27)"},
        {"MAIN.LVL", 0, 0, 3, "MAIN.LVL", "text, \"MAIN.LVL\""},
        {"", 0, 0, 2, "", "text"},
    };
    for (const Case& c : cases) {
        TScriptMessage* message = Message("text", c.severity, c.file, c.line, c.column);
        ShortStr position;
        MessagePositionText(*message, position);
        EXPECT_EQ(position.Str(), c.position) << c.file;
        EXPECT_EQ(MessageLogLine(*message), c.log) << c.file;
    }
    // Severities 0 and 1 put a word in front of the text; the cases above, with 2 to 4, have none.
    EXPECT_EQ(MessageLogLine(*Message("n", 1, "", 0, 0)), Text(22021) + ": n");
    EXPECT_EQ(MessageLogLine(*Message("n", 0, "", 0, 0)), Text(22020) + ": n");
    // The row attribute depends on severity: 2 and 3 give one bit each, and 1 gives none.
    EXPECT_EQ(MessageRowAttribute(*Message("e", 2, "", 0, 0)), 0x100000u);
    EXPECT_EQ(MessageRowAttribute(*Message("e", 3, "", 0, 0)), 0x200000u);
    EXPECT_EQ(MessageRowAttribute(*Message("e", 1, "", 0, 0)), 0u);
}

TEST_F(MessagesTest, EachRunStartsAFreshSetUnlessMessagesAreKept)
{
    TScriptModule* module = Module();
    ClearModuleMessages(module);
    ReportCompileError(module, "first run");
    ClearModuleMessages(module);
    ReportCompileError(module, "second run");
    // The second clear has dropped "first run".
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"second run"});

    // With this option a clear keeps the old messages and marks where the new run begins.
    GeneralOptions() = GeneralKeepMessages;
    ClearModuleMessages(module);
    ReportNote(module, "third run, a note");
    // The two are "second run" and the note.
    EXPECT_EQ(MessageTexts().size(), 2u);
    // The error "second run" is still in the list; counting it would make both this check and the
    // next one fail.
    EXPECT_TRUE(HasNoSeriousNewMessage());  // only the third run counts
    EXPECT_FALSE(ShowRunErrors(module));
    ShortStr first;
    FirstNewMessageText(first);
    EXPECT_EQ(first.Str(), "third run, a note");
    // The error joins the current run because no clear comes between, and that is enough to turn
    // ShowRunErrors round.
    ReportRuntimeError(module, "third run, an error");
    EXPECT_TRUE(ShowRunErrors(module));
}

TEST_F(MessagesTest, QuietCollectionKeepsNothingButNotes)
{
    SetErrorListActive();
    // While the error list is active, a report raises MessageSeen and stores no message, so a
    // caller can try something and learn whether it failed.
    ReportRuntimeError(nullptr, "tried");
    EXPECT_TRUE(MessageCollectState.MessageSeen);
    EXPECT_TRUE(ScriptMessages().Messages.empty());
    ClearErrorListActive();
    // Ending the quiet stretch also resets the flag, so a caller has to read it before this call.
    EXPECT_FALSE(MessageCollectState.MessageSeen);
    // A message without a module is stored as a run-time error with an empty file name.
    ReportMessageNoModule("kept");
    ASSERT_EQ(ScriptMessages().Messages.size(), 1u);
    EXPECT_EQ(ScriptMessages().Messages[0]->Severity, SeverityRuntimeError);
    EXPECT_TRUE(ScriptMessages().Messages[0]->FileView().empty());
}

TEST_F(MessagesTest, StatusAndCaption)
{
    TScriptModule* module = Module();
    ClearModuleMessages(module);
    ReportFatalError(module, "fatal");
    ShortStr status;
    MessageStatusText(ScriptMessages().Messages[0], status);
    EXPECT_EQ(status.Str(), Text(22023));
    ShortStr mode;
    MessageRunModeText(mode);
    EXPECT_EQ(mode.Str(), Text(22026));
    ShortStr caption;
    MessageWindowCaption(caption);
    EXPECT_EQ(caption.Str(), Text(22016) + " - TEST");
    // With no module to name, the caption ends in a fixed text in place of the module's name.
    ClearModuleMessages(nullptr);
    MessageWindowCaption(caption);
    EXPECT_EQ(caption.Str(), Text(22016) + " - " + Text(14724));
}
