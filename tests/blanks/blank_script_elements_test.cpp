// What a running program adds to its open blank: single elements, blocks
// of lines copied from the blank itself or from another blank (fields
// renumbered per copy, inputs mirrored as outputs, elements below moved),
// and the blank's own help.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "blank_script_support.h"
#include "script_viewer_fixture.h"
#include "blanks/elements/frame_element.h"
#include "blanks/elements/page_break_element.h"
#include "blanks/model/blank_header.h"
#include "blanks/viewer/control_views.h"
#include "blanks/viewer/field_cell_editor.h"
#include "blanks/viewer/field_element_view.h"
#include "blanks/viewer/viewer_host.h"
#include "blanks/viewer/viewing_machine.h"
#include "core/message_box.h"
#include "reports/account_window_shell.h"
#include "blanks/viewer/blank_printing.h"
#include "script/runtime/script_module.h"

namespace {

// EnumThreadWindows carries one pointer-sized argument, so the counter arrives as an int address
// packed into LPARAM.
BOOL CALLBACK CountVisible(HWND window, LPARAM counter)
{
    *reinterpret_cast<int*>(counter) += IsWindowVisible(window) ? 1 : 0;
    // Returning FALSE would end the enumeration at this window and leave the rest of the thread's
    // windows uncounted.
    return TRUE;
}

// The visible windows of this thread.
int VisibleWindows()
{
    int count = 0;
    // The enumeration finishes before the call returns, so the address of a local is good for its
    // whole length. It visits top-level windows, not child controls, so the count shows whether
    // another window was opened, not what is inside one.
    EnumThreadWindows(GetCurrentThreadId(), &CountVisible, reinterpret_cast<LPARAM>(&count));
    return count;
}

// The demo blank has a known layout, and the helpers reduce an open viewer to plain vectors that
// can be compared whole. Changing a line or element in WriteDemo shifts the expected numbers in
// the tests below.
class BlankScriptElements : public ScriptViewerTest {
protected:
    // Twelve lines "L1".."L12"; the input Row on line 3, the output Out on
    // line 4, a frame over lines 3-5 and one over 3-6, a page break on line
    // 6, the input Below on line 11.
    std::string WriteDemo(const char* name)
    {
        TBlankModel model;
        model.Lines.clear();
        for (int i = 1; i <= 12; ++i)
            model.Lines.emplace_back("L" + std::to_string(i));
        AddDemoField(model, "Row", kInputNumber, 3);
        AddDemoField(model, "Out", kInputString, 4, kFieldOutput);
        AddDemoField(model, "Below", kInputString, 11);
        model.Elements.push_back(std::make_unique<TFrameElement>(&model, 2, 3, 30, 3));
        model.Elements.push_back(std::make_unique<TFrameElement>(&model, 40, 3, 10, 4));
        model.Elements.push_back(std::make_unique<TPageBreakElement>(&model, 6));
        const std::string file = FileNamed(name);
        StoreBlankFile(model, file);
        return file;
    }
    // A field cut down to what copying may change, with equality so that whole lists can be
    // compared in one expectation.
    struct Placed {
        std::string Ident;
        std::int32_t Number;
        int Y;
        bool Input;
        friend bool operator==(const Placed&, const Placed&) = default;
    };
    // Frames, page breaks and fields without an identifier are skipped. The result follows the
    // order of the element list, not the order on the page, so a caller comparing positions must
    // sort it first.
    static std::vector<Placed> Fields(TViewingMachine& viewer)
    {
        std::vector<Placed> placed;
        for (const auto& element : viewer.Document.Elements)
            if (auto* field = AsFieldView(element.get()); field && field->Ident)
                placed.push_back({field->Ident->Name, field->Ident->Number, field->Y, field->IsInputField()});
        return placed;
    }
    // The lines come in element-list order and are not sorted, so expectations on them also fix
    // where the copies stand in that list.
    static std::vector<int> LinesOf(TViewingMachine& viewer, int kind)
    {
        std::vector<int> lines;
        for (const auto& element : viewer.Document.Elements)
            if (element->Kind == kind)
                lines.push_back(element->Y);
        return lines;
    }
    static std::vector<std::string> Texts(TViewingMachine& viewer)
    {
        std::vector<std::string> texts;
        for (const TTextLine& line : viewer.Document.Lines)
            texts.push_back(line.Text());
        return texts;
    }

};

TEST_F(BlankScriptElements, AddedElementsComeFromTheViewersFactoryAndGrowTheText)
{
    TViewingMachine& viewer = Open(WriteDemo("ADD.BLW"));
    struct Case {
        int kind, column, line;
        bool made;
    };
    const Case cases[] = {
        {kKindField, 5, 20, true}, {kKindFrame, 60, 2, true}, {kKindButton, 3, 14, true},
        {kKindPageBreak, 1, 25, true}, {kKindImage, 2, 8, true}, {99, 1, 1, false},
    };
    for (const Case& c : cases) {
        const std::size_t before = viewer.Document.Elements.size();
        // Kind 99 is the refused case: the call gives null and the element count stays as it was.
        // The other kinds must raise the count by one.
        TBlankElement* added = viewer.AddElement(c.kind, c.column, c.line, 0);
        ASSERT_EQ(added != nullptr, c.made) << c.kind;
        EXPECT_EQ(viewer.Document.Elements.size(), before + (c.made ? 1 : 0));
        if (!added)
            continue;
        EXPECT_EQ(added->X, c.column);
        EXPECT_EQ(added->Y, c.line);
        EXPECT_GE(static_cast<int>(viewer.Document.Lines.size()), added->Y + added->Height - 1) << c.kind;
        EXPECT_GE(viewer.Document.LongestLine, added->X + added->Width) << c.kind;
    }
    EXPECT_NE(AsFieldView(viewer.AddElement(kKindField, 1, 1, 0)), nullptr);
    EXPECT_NE(dynamic_cast<TButtonElementView*>(viewer.AddElement(kKindButton, 1, 1, 2)), nullptr);
}

TEST_F(BlankScriptElements, ThreeLinesCopiedTwiceAfterLineTenAreLinesElevenToSixteen)
{
    TViewingMachine& viewer = Open(WriteDemo("COPY.BLW"));
    // A first number of 0 must give the same result as 1: the copies are numbered 1 and 2, because
    // the originals already hold number 0. The second round opens a freshly written blank, since
    // the first one has grown to 18 lines.
    for (int firstNumber : {1, 0}) {
        TViewingMachine& v = firstNumber == 1 ? viewer : Open(WriteDemo("COPY0.BLW"));
        ASSERT_TRUE(v.InsertBlankLines("", 3, 3, firstNumber, 2, 10));
        const std::vector<std::string> texts = Texts(v);
        ASSERT_EQ(texts.size(), 18u);
        const std::vector<std::string> expected = {"L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "L9",
                                                   "L10", "L3", "L4", "L5", "L3", "L4", "L5", "L11", "L12"};
        EXPECT_EQ(texts, expected);
        // Inputs come as outputs; the fields below moved by six lines.
        const std::vector<Placed> fields = {{"Row", 0, 3, true},    {"Out", 0, 4, false},   {"Row", 1, 11, false},
                                            {"Out", 1, 12, false},  {"Row", 2, 14, false},  {"Out", 2, 15, false},
                                            {"Below", 0, 17, true}};
        std::vector<Placed> got = Fields(v);
        // No two fields share a line here, so sorting by Y gives one definite order.
        std::sort(got.begin(), got.end(), [](const Placed& a, const Placed& b) { return a.Y < b.Y; });
        EXPECT_EQ(got, fields) << firstNumber;
        // The frame reaching below the lines stays single; the page break
        // right below them is copied.
        EXPECT_EQ(LinesOf(v, kKindFrame), (std::vector<int>{3, 3, 11, 14}));
        EXPECT_EQ(LinesOf(v, kKindPageBreak), (std::vector<int>{6, 14, 17}));
        // Copies must be reachable through the field index as well as the element list, and with
        // distinct numbers no name and number pair may be reported as a duplicate.
        EXPECT_NE(v.FieldIndexFind("Row", 2), nullptr);
        EXPECT_TRUE(v.DuplicateKeys.empty());
    }
}

TEST_F(BlankScriptElements, EdgesOfTheLineBlock)
{
    TViewingMachine& viewer = Open(WriteDemo("EDGE.BLW"));
    const std::size_t elements = viewer.Document.Elements.size();
    // The lines value is the size a twelve-line blank would have after the call. The cases share
    // one viewer, so the loop uses only the growth, lines - 12.
    struct Case {
        int first, count, copies;
        std::size_t lines;
    };
    const Case cases[] = {
        {3, 0, 2, 12}, {3, 2, 0, 12}, {3, -1, 1, 12}, {40, 3, 2, 12},
        // Only the lines there are: two from line 11.
        {11, 9, 1, 14},
    };
    for (const Case& c : cases) {
        const std::size_t before = viewer.Document.Lines.size();
        EXPECT_TRUE(viewer.InsertBlankLines("", c.first, c.count, 1, c.copies, 1)) << c.first;
        EXPECT_EQ(viewer.Document.Lines.size(), before + (c.lines - 12)) << c.first;
    }
    EXPECT_EQ(viewer.Document.Lines[1].Text(), "L11");
    EXPECT_EQ(viewer.Document.Lines[2].Text(), "L12");
    // After a line beyond the text: the copy starts right after that line.
    ASSERT_TRUE(viewer.InsertBlankLines("", 5, 1, 4, 1, 20));
    ASSERT_EQ(viewer.Document.Lines.size(), 21u);
    EXPECT_EQ(viewer.Document.Lines[20].Text(), "L3");
    ASSERT_NE(viewer.FieldIndexFind("Row", 4), nullptr);
    EXPECT_EQ(viewer.FieldIndexFind("Row", 4)->Y, 21);
    // Below, copied with number 1, is now an output field on line 2.
    TFieldElementView* copy = viewer.FieldIndexFind("Below", 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Y, 2);
    EXPECT_FALSE(copy->IsInputField());
    EXPECT_EQ(viewer.Document.Elements.size(), elements + 2);
}

TEST_F(BlankScriptElements, LinesOfAnotherBlankAreReadUnseen)
{
    const std::string source = WriteDemo("SOURCE.BLW");
    TViewingMachine& viewer = Open(WriteDemo("TARGET.BLW"));
    const int shownBefore = VisibleWindows();
    ASSERT_TRUE(viewer.InsertBlankLines(source, 3, 2, 5, 1, 0));
    EXPECT_EQ(VisibleWindows(), shownBefore);
    EXPECT_EQ(viewer.Document.Lines[0].Text(), "L3");
    EXPECT_EQ(viewer.Document.Lines[1].Text(), "L4");
    EXPECT_EQ(viewer.Document.Lines[2].Text(), "L1");
    TFieldElementView* row = viewer.FieldIndexFind("Row", 5);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Y, 1);
    EXPECT_FALSE(row->IsInputField());
    ASSERT_NE(viewer.FieldIndexFind("Out", 5), nullptr);
    EXPECT_EQ(viewer.FieldIndexFind("Row", 0)->Y, 5);

    // A source file that does not exist makes the call fail, and the text must stay at the 12 + 2
    // lines reached above.
    EXPECT_FALSE(viewer.InsertBlankLines(FileNamed("NONE.BLW"), 1, 2, 1, 1, 0));
    EXPECT_EQ(viewer.Document.Lines.size(), 14u);
}

struct HelpCall {
    std::string Blank, File;
    std::uint16_t Topic;
    int Context;
};
// Kept at namespace scope so that the hook, a lambda without captures, can reach it. It outlives a
// single test, so the test clears it before recording.
std::vector<HelpCall> helpCalls;

TEST_F(BlankScriptElements, TheBlanksOwnHelpAnswersF1AndTheHelpQuery)
{
    TViewingMachine& viewer = Open(WriteDemo("HELP.BLW"));
    helpCalls.clear();
    ViewerHooks.ShowHelp = [](const std::string& blank, const std::string& file, std::uint16_t topic, int context) {
        helpCalls.push_back({blank, file, topic, context});
        return true;
    };
    // Without help set in the header, neither way of asking may reach the hook, even though the
    // hook would answer true.
    EXPECT_FALSE(viewer.ShowBlankHelp(3));
    EXPECT_NE(SendMessageA(viewer.HWnd, kMsgHelpContextQuery, 0, 0), 0xFFF3);
    EXPECT_TRUE(helpCalls.empty());

    BlankSetHelp(viewer.Blank.Header, "DEMO.CHM", 17);
    EXPECT_TRUE(viewer.ShowBlankHelp(3));
    // 0xFFF3 is the reply expected once the blank's help has been shown; the other two queries in
    // this test must get something else.
    EXPECT_EQ(SendMessageA(viewer.HWnd, kMsgHelpContextQuery, 0, 0), 0xFFF3);
    viewer.ShowHelp(false);
    // The three calls are ShowBlankHelp with context 3, the window message and ShowHelp. The last
    // two pass context 0.
    ASSERT_EQ(helpCalls.size(), 3u);
    EXPECT_EQ(helpCalls[0].Blank, viewer.FileName);
    EXPECT_EQ(helpCalls[0].File, "DEMO.CHM");
    EXPECT_EQ(helpCalls[0].Topic, 17);
    EXPECT_EQ(helpCalls[0].Context, 3);
    EXPECT_EQ(helpCalls[1].Context, 0);
    EXPECT_EQ(helpCalls[2].Context, 0);

    // Help that cannot be shown leaves the query to the viewer's own topic.
    ViewerHooks.ShowHelp = [](const std::string&, const std::string&, std::uint16_t, int) { return false; };
    // The header still names its help here, so the false result comes from the hook's refusal
    // alone.
    EXPECT_FALSE(viewer.ShowBlankHelp(0));
    EXPECT_NE(SendMessageA(viewer.HWnd, kMsgHelpContextQuery, 0, 0), 0xFFF3);
}

// The vectors record what the hooks were asked to do, while Suite and Legalised are answers the
// test sets for the hooks to return.
struct CommandCalls {
    std::vector<std::string> Setup, Legal;
    std::vector<int> Exports;
    bool Suite = false, Legalised = false;
};
CommandCalls calls;

TEST_F(BlankScriptElements, SetupProgramLegalReferenceAndSuiteExports)
{
    TViewingMachine& viewer = Open(WriteDemo("COMMANDS.BLW"));
    calls = {};
    // These two hook tables are changed below and put back at the end. Use EXPECT rather than
    // ASSERT in this test: a fatal assertion returns at once and would skip the restoring.
    const TAccountWindowShell savedShell = AccountWindowShell;
    const TPrintProgramHooks savedPrint = PrintProgramHooks;
    ViewerHooks.RunSetupProgram = [](HWND, const std::string& program, const std::string& title) {
        calls.Setup.push_back(program + "|" + title);
        return true;
    };
    ViewerHooks.OfficeSuiteAvailable = [] { return calls.Suite; };
    AccountWindowShell.LegalRefPresent = [](const ShortStr&) { return calls.Legalised; };
    AccountWindowShell.LegalRefOpen = [](const ShortStr& title) { calls.Legal.push_back(title.Str()); };
    PrintProgramHooks.OfficeExport = [](TViewingMachine&, int kind) { calls.Exports.push_back(kind); };
    viewer.Blank.Header.Title.SetText("Act");

    struct Case {
        std::uint16_t command;
        bool setup, calculated, suite, legal;
        bool enabled;
    };
    // The flags run setup, calculated, suite, legal, then the expected state. 130 follows the
    // setup program whatever the rest say, and 50016 follows the legal reference. 50020 needs both
    // calculation and the suite, 50021 is enabled by calculation without the suite, and 50023
    // stays off even with both. 1011 is enabled with every flag off.
    const Case cases[] = {
        {130, false, true, true, true, false},     {130, true, false, false, false, true},
        {50016, false, true, true, false, false},  {50016, false, false, false, true, true},
        {50020, false, false, true, false, false}, {50020, false, true, false, false, false},
        {50020, false, true, true, false, true},   {50023, false, true, true, false, false},
        {50023, false, true, false, false, false}, {50021, false, false, true, false, false},
        {50021, false, true, false, false, true},  {1011, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        BlankSetSetupProgram(viewer.Blank.Header, c.setup ? "SETUP.LVX" : "");
        viewer.Calculated = c.calculated;
        calls.Suite = c.suite;
        calls.Legalised = c.legal;
        EXPECT_EQ(viewer.CommandEnabled(c.command), c.enabled) << c.command << " " << c.setup << c.calculated
                                                               << c.suite << c.legal;
    }

    // Writer takes the blank through its "Export:Text" event only.
    viewer.Blank.Events.push_back(std::make_unique<TBlankEvent>("Export:Text"));
    // With the event present, 50023 needs the suite too: the same calculated blank loses the
    // command as soon as Suite is cleared.
    viewer.Calculated = true;
    calls.Suite = true;
    EXPECT_TRUE(viewer.CommandEnabled(50023));
    calls.Suite = false;
    EXPECT_FALSE(viewer.CommandEnabled(50023));

    BlankSetSetupProgram(viewer.Blank.Header, "SETUP.LVX");
    viewer.Calculated = true;
    calls.Suite = calls.Legalised = true;
    for (std::uint16_t command : {130, 50016, 50020, 50021, 50023})
        EXPECT_TRUE(viewer.HandleCommand(command)) << command;
    EXPECT_EQ(calls.Setup, (std::vector<std::string>{"SETUP.LVX|Act"}));
    // Checked before the messages below, because the successful one opens the legal reference
    // again and adds a second title.
    EXPECT_EQ(calls.Legal, (std::vector<std::string>{"Act"}));
    // 50020 exports with kind 2 and 50021 with kind 3. 50023 must leave no entry, since it does
    // not go through this hook.
    EXPECT_EQ(calls.Exports, (std::vector<int>{2, 3})) << "Writer went to the blank's event";
    // The legal reference tells its caller whether the title was shown.
    EXPECT_EQ(SendMessageA(viewer.HWnd, WM_COMMAND, 50016, 0), 0);
    calls.Legalised = false;
    EXPECT_EQ(SendMessageA(viewer.HWnd, WM_COMMAND, 50016, 0), -1);
    // Takes away the "Export:Text" event, which is still the last one, so that 50023 is disabled
    // again for the checks below.
    viewer.Blank.Events.pop_back();
    // Disabled commands do nothing.
    calls = {};
    // Resetting the record has already cleared Suite and Legalised; with this, the conditions of
    // all four commands fail. 130 is left out of the loop because its setup program is still set
    // and would run.
    viewer.Calculated = false;
    // A disabled command is still reported as handled, so the return value cannot show that
    // nothing happened; the empty records do.
    for (std::uint16_t command : {50016, 50020, 50021, 50023})
        EXPECT_TRUE(viewer.HandleCommand(command));
    EXPECT_TRUE(calls.Exports.empty());
    EXPECT_TRUE(calls.Legal.empty());

    AccountWindowShell = savedShell;
    PrintProgramHooks = savedPrint;
}

TEST_F(BlankScriptElements, DocumentFontFromACellKeepsTheCurrentField)
{
    TViewingMachine& viewer = Open(WriteDemo("FONT.BLW"));
    TFieldElementView* below = viewer.FieldIndexFind("Below", 0);
    ASSERT_TRUE(below && below->CellEditor);
    viewer.MoveCurrentTo(below);
    PumpMessages();
    // The keyboard focus sits in the field's cell editor, a window of its own, and the command
    // must still count as belonging to the viewer.
    SetFocus(below->CellEditor->HWnd);
    ASSERT_TRUE(viewer.CommandEnabled(cmDefaultFont));
    // The value serves as a marker: if it is still there after the command, the font was not
    // replaced.
    viewer.Font.lfHeight = -30;  // a font of the blank's own
    ASSERT_TRUE(viewer.HandleCommand(cmDefaultFont));
    EXPECT_NE(viewer.Font.lfHeight, -30);
    EXPECT_EQ(viewer.CurrentElement, below);
    // Going back to the default font must not count as an edit of the document.
    EXPECT_FALSE(viewer.Document.Modified);
    // Outside the viewer the command is off.
    SetFocus(nullptr);
    EXPECT_FALSE(viewer.CommandEnabled(cmDefaultFont));
}

}  // namespace
