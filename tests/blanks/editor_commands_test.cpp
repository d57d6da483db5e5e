// The universal editor's commands: enabled states, find and replace through
// the system find dialog, what links, find in files, help and extension
// actions hand over to the program, and the go-to request.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "blanks/editor/universal_editor.h"
#include "blank_test_support.h"
#include "dialog_answer.h"
#include "editor_fixture.h"

TEST(EditorSearch, WholeWordsCaseAndDirection)
{
    // Expected values are positions counted from 1, with 0 for no match. In "xabc abc_1 (abc)" the
    // whole-word search rejects column 2 because x stands before it and column 6 because the
    // underscore counts as part of the word, so it lands on 13. Backwards, the last occurrence
    // wins, unless it is no whole word: in "abc x abcd" the one at 7 runs on into d, which leaves
    // 1.
    struct Case {
        const char* pattern;
        std::string text;
        bool forward, whole, matchCase;
        int expected;
    } cases[] = {
        {"abc", "xabc abc_1 (abc)", true, true, false, 13},
        {"abc", "xabc abc_1 (abc)", true, false, false, 2},
        {"abc", "abc x abc y", false, false, false, 7},
        {"abc", "abc x abcd", false, true, false, 1},
        {"ABC", "xx abc", true, false, true, 0},
        {"ABC", "xx abc", true, false, false, 4},
        {"", "abc", true, false, false, 0},
        {"abc", "ab", true, false, false, 0},
        // An occurrence that is no whole word is passed over whole: the
        // overlapping one after it is not found either.
        {"y.y", "ay.y.y", true, true, false, 0},
        {"y.y", "ay.y.y z", true, false, false, 2},
    };
    // In "ay.y.y" the match at 2 has a letter before it. The search goes on at 5, behind that
    // match, so the occurrence at 4 is never tried and the result is 0.
    for (const Case& c : cases)
        EXPECT_EQ(SearchText(c.pattern, c.text, c.forward, c.whole, c.matchCase), c.expected)
            << c.pattern << " in " << c.text;
    // Cyrillic letters are found in another case but never taken for the
    // find text by replace.
    EXPECT_EQ(SearchText(Cp1251("где"), Cp1251("ГДЕ"), true, false, false), 1);
    EXPECT_FALSE(SameForReplace(Cp1251("ГДЕ"), Cp1251("где"), false));
    EXPECT_TRUE(SameForReplace("ABC", "abc", false));
    EXPECT_FALSE(SameForReplace("ABC", "abc", true));
    // Columns count from 1: column 8 is the dot, which belongs to no word, so the word ending
    // before it is taken. Column 9 is already the b of beta.
    EXPECT_EQ(WordAtOrBefore("  alpha.beta gamma", 8), "alpha");
    EXPECT_EQ(WordAtOrBefore("  alpha.beta gamma", 9), "beta");
}

// Backwards from a match the caret stands behind, that match is cut off
// the line: an occurrence overlapping it is not the next one.
TEST_F(UniversalEditorTest, SearchingBackFromAMatchSkipsWhatOverlapsIt)
{
    Lines({"aaaa"});
    // With the caret at 5 the match in columns 3 and 4 is cut off, and the remaining "aa" is found
    // at 1. With the caret at 4 the cut takes columns 2 and 3, and the single "a" left over cannot
    // match.
    EXPECT_EQ(editor->SearchInLine("aa", 1, false, POINT{5, 1}, false, false).x, 1);
    EXPECT_EQ(editor->SearchInLine("aa", 1, false, POINT{4, 1}, false, false).x, 0);
}

TEST_F(UniversalEditorTest, FindDialogFindsForwardBackwardAndReportsTheEnd)
{
    BoxAnswer boxes;
    Lines({"xabc abc_1", "(abc) abc", "abc"});
    editor->SetCaret(1, 1);
    editor->HandleCommand(cmFind);
    ASSERT_NE(editor->FindDialog, nullptr);
    // The dialog stays open between searches, so one handle serves the whole test. The copy is
    // needed because the editor's own handle becomes null on closing.
    HWND dialog = editor->FindDialog;
    // The first search looks down and matches case.
    EXPECT_EQ(IsDlgButtonChecked(dialog, chx2), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, rad2), BST_CHECKED);
    AnswerFindDialog(dialog, "abc", true, false, true, IDOK);
    EXPECT_TRUE(editor->Selection.Selecting);
    EXPECT_EQ(editor->Selection.Rect.left, 2);
    EXPECT_EQ(editor->Selection.Rect.top, 2);
    EXPECT_EQ(editor->Selection.Rect.right, 5);
    EXPECT_EQ(editor->CaretColumn, 5);
    AnswerFindDialog(dialog, "abc", true, false, true, IDOK);
    EXPECT_EQ(editor->SearchLine, 2);
    EXPECT_EQ(editor->SearchIndex, 7);
    AnswerFindDialog(dialog, "abc", true, false, true, IDOK);
    EXPECT_EQ(editor->SearchLine, 3);
    EXPECT_TRUE(boxes.Texts().empty());
    // From the last one down: not found, no wrap.
    AnswerFindDialog(dialog, "abc", true, false, true, IDOK);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], Cp1251("Текст \"abc\" не найден."));
    // A failed search leaves the last match in place, which is what the backward search below
    // starts from.
    EXPECT_EQ(editor->SearchLine, 3);
    // Backwards from the match found: the previous one, not the same.
    AnswerFindDialog(dialog, "abc", true, false, false, IDOK);
    EXPECT_EQ(editor->SearchLine, 2);
    EXPECT_EQ(editor->SearchIndex, 7);
    AnswerFindDialog(dialog, "abc", true, false, false, IDOK);
    EXPECT_EQ(editor->SearchLine, 2);
    EXPECT_EQ(editor->SearchIndex, 2);
    // The dialog's settings stay for the next opening.
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    MSG msg;
    // Messages still queued after the cancel are dispatched first, so the editor has finished with
    // the dialog before its state is checked.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    EXPECT_EQ(editor->FindDialog, nullptr);
    EXPECT_TRUE(editor->FindFlags & FR_WHOLEWORD);
    EXPECT_FALSE(editor->FindFlags & FR_DOWN);
}

TEST_F(UniversalEditorTest, ReplaceAllReplacesEachOccurrenceOnce)
{
    struct Case {
        const char* what;
        bool down, selectFirst;
        const char* replacement;
    } cases[] = {
        {"down from the start", true, false, "abc!"},
        {"down with the first selected", true, true, "abc!"},
        {"up from the end, the replacement holding the find text", false, false, "xabcabc"},
    };
    for (const Case& c : cases) {
        // A fresh collector for each case keeps the count of one message box independent of the
        // cases before it.
        BoxAnswer boxes;
        Lines({"abc x abc", "abc", "tail"});
        if (c.selectFirst) {
            editor->SetCaret(1, 1);
            // The first "abc" is selected as if a search had just found it. It must still be
            // replaced and counted, although the caret then no longer stands in front of it.
            editor->SelectFound(1, 1, true, 3);
        } else {
            editor->RemoveSelection();
            c.down ? editor->SetCaret(1, 1) : editor->SetCaret(5, 3);
        }
        editor->HandleCommand(cmReplace);
        ASSERT_NE(editor->FindDialog, nullptr) << c.what;
        if (c.down) {
            AnswerFindDialog(editor->FindDialog, "abc", false, false, c.down, psh2, c.replacement);
        } else {
            // The replace dialog always searches down; upwards comes from a request of the program's own.
            char find[] = "abc";
            // The request takes a pointer to writable characters, so the replacement is copied
            // into a string that outlives the call.
            std::string replacement = c.replacement;
            FINDREPLACEA request{};
            request.lStructSize = sizeof request;
            // Leaving out FR_DOWN makes this request run upwards.
            request.Flags = FR_REPLACEALL;
            request.lpstrFindWhat = find;
            request.lpstrReplaceWith = replacement.data();
            editor->ReplaceAll(request, true, true);
        }
        ASSERT_EQ(boxes.Texts().size(), 1u) << c.what;
        EXPECT_EQ(boxes.Texts()[0], Cp1251("Произведено замен: 3.")) << c.what;
        const std::string r = c.replacement;
        EXPECT_EQ(Text(1), r + " x " + r) << c.what;
        EXPECT_EQ(Text(2), r) << c.what;
        EXPECT_TRUE(editor->Document.Modified);
        // The dialog is closed at the end of each case, so that the next cmReplace opens a new one
        // instead of meeting the old one with its settings.
        SendMessageA(editor->FindDialog, WM_COMMAND, IDCANCEL, 0);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
}

TEST_F(UniversalEditorTest, ReplaceTakesOnlyAnExactSelectionAndGoesOn)
{
    BoxAnswer boxes;
    Lines({Cp1251("ГДЕ где"), "ABC abc"});
    editor->SetCaret(1, 1);
    editor->HandleCommand(cmReplace);
    HWND dialog = editor->FindDialog;
    ASSERT_NE(dialog, nullptr);
    // The Cyrillic word in capitals is found but not replaced.
    AnswerFindDialog(dialog, Cp1251("где"), false, false, true, IDOK, Cp1251("там"));
    EXPECT_EQ(editor->SearchIndex, 1);
    // Replace first compares the selection with the find text by SameForReplace. The capitals fail
    // that test, so the line stays as it is, but the search still moves on to the next word at
    // column 5. The second press finds an exact selection there and replaces it.
    AnswerFindDialog(dialog, Cp1251("где"), false, false, true, psh1, Cp1251("там"));
    EXPECT_EQ(Text(1), Cp1251("ГДЕ где"));
    EXPECT_EQ(editor->SearchIndex, 5);
    AnswerFindDialog(dialog, Cp1251("где"), false, false, true, psh1, Cp1251("там"));
    EXPECT_EQ(Text(1), Cp1251("ГДЕ там"));
    // Latin letters match in any case.
    AnswerFindDialog(dialog, "abc", false, false, true, IDOK, "x");
    AnswerFindDialog(dialog, "abc", false, false, true, psh1, "x");
    EXPECT_EQ(Text(2), "x abc");
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

TEST_F(UniversalEditorTest, CommandsAreEnabledByStateAndReadOnly)
{
    Lines({"abc", "def"});
    // The editor answers the query message with nonzero for an enabled command; an id it does not
    // know, such as 12345 below, counts as disabled.
    auto enabled = [&](int command) { return SendMessageA(editor->HWnd, kCommandEnabledMessage, command, 0) != 0; };
    EXPECT_FALSE(enabled(cmElementProperties));
    EXPECT_TRUE(enabled(cmInsertElement));
    EXPECT_TRUE(enabled(cmSelectAll));
    EXPECT_FALSE(enabled(cmCut));
    EXPECT_FALSE(enabled(cmCopy));
    EXPECT_TRUE(enabled(cmFind));
    EXPECT_TRUE(enabled(cmReplace));
    EXPECT_FALSE(enabled(cmSaveChanged));
    EXPECT_FALSE(enabled(cmOpenLink));   // nothing installed to find links
    EXPECT_FALSE(enabled(12345));
    editor->HandleCommand(cmSelectAll);
    EXPECT_TRUE(enabled(cmCut));
    EXPECT_TRUE(enabled(cmCopy));
    editor->RemoveSelection();
    // Add leaves the caret in the new element, unlike the tests that call LeaveElement afterwards.
    // That switches the element commands on and find and paste off, and lets cut work without
    // selected text. It also changes the document, which enables cmSaveChanged.
    Add(2, 2, 2, 1);
    EXPECT_TRUE(enabled(cmElementProperties));
    EXPECT_TRUE(enabled(cmDeleteElement));
    EXPECT_TRUE(enabled(cmCut));
    EXPECT_FALSE(enabled(cmFind));
    EXPECT_FALSE(enabled(cmPaste));
    EXPECT_TRUE(enabled(cmSaveChanged));
    editor->ReadOnly = true;
    EXPECT_FALSE(enabled(cmCut));
    EXPECT_TRUE(enabled(cmCopy));
    EXPECT_FALSE(enabled(cmDeleteElement));
    EXPECT_FALSE(enabled(cmSave));
    // A read-only editor ignores changing commands.
    editor->HandleCommand(cmDeleteElement);
    EXPECT_EQ(editor->Document.Elements.size(), 1u);
}

namespace {

// Each hook call is logged as one string, so a single comparison checks the arguments and the
// order of the calls.
struct HandedOver {
    std::vector<std::string> Calls;
};
// The hook lambdas capture nothing and reach the log of the running test through this pointer. It
// must be set before a hook can run and cleared before the log goes out of scope.
HandedOver* handed = nullptr;

}  // namespace

TEST_F(UniversalEditorTest, LinksFindInFilesHelpAndActionsHandOverWhatIsUnderTheCaret)
{
    HandedOver seen;
    handed = &seen;
    // The hooks are global to the program, so they are put back before the test ends; otherwise
    // later tests would call lambdas that write through a null pointer. Keep fatal assertions out
    // of the stretch in between, since their early return would skip the restoring.
    const TEditorHooks saved = EditorHooks;
    EditorHooks.QuotedStringAt = [](const std::string& line, int column, std::string& text) {
        const auto open = line.find('"'), close = line.rfind('"');
        // The positions found count from 0 and the column from 1. With the quotes at 5 and 19,
        // columns 6 to 19 are accepted, which takes in the opening quote but not the closing one.
        if (open == std::string::npos || close == open || column <= int(open) || column > int(close))
            return false;
        // The text goes back with its blanks and angle brackets, " <mylib.lvc> ". The editor has
        // to strip them, as the bare name in the menu and in the calls shows.
        text = line.substr(open + 1, close - open - 1);
        return true;
    };
    EditorHooks.OpenFile = [](const std::string& name, bool inShell) {
        handed->Calls.push_back((inShell ? "shell " : "open ") + name);
    };
    EditorHooks.FindInFiles = [](const std::string& word) { handed->Calls.push_back("files " + word); };
    EditorHooks.Help = [](int context) { handed->Calls.push_back("help " + std::to_string(context)); };
    EditorHooks.HelpOnWord = [](const std::string& word) { handed->Calls.push_back("index " + word); };
    EditorHooks.RunAction = [](int operation, const TEditorActionRecord* record, int value) {
        handed->Calls.push_back("action " + std::to_string(operation) + " " +
                                (record ? std::to_string(record->Column) + ":" + std::to_string(record->Line) : "-") +
                                " " + std::to_string(value));
        return true;
    };
    Lines({"x", "call(\" <mylib.lvc> \") total"});
    editor->HelpContext = 42;
    editor->SetCaret(10, 2);
    editor->ActionMenu = CreatePopupMenu();
    AppendMenuA(editor->ActionMenu, MF_STRING, cmOpenLink, "open");
    // Asking whether cmOpenLink is enabled also rewrites its item in ActionMenu with the name of
    // the linked file, so the menu has to exist before the message is sent.
    EXPECT_NE(SendMessageA(editor->HWnd, kCommandEnabledMessage, cmOpenLink, 0), 0);
    char item[256] = {};
    GetMenuStringA(editor->ActionMenu, cmOpenLink, item, sizeof item, MF_BYCOMMAND);
    EXPECT_EQ(std::string(item), Cp1251("Открыть файл под курсором mylib.lvc\tCtrl+O"));
    DestroyMenu(editor->ActionMenu);
    editor->ActionMenu = nullptr;
    // The last argument is the control character that goes with the key, 15 for Ctrl+O and 5 for
    // Ctrl+E. Opening in the editor turns the extension .lvc into .LVL, while the shell gets the
    // name as written.
    Key('O', false, true, 15);
    Key('E', false, true, 5);
    // Column 27 is the last letter of "total", so find in files and Ctrl+F1 both get that word.
    // Plain F1 passes on HelpContext instead.
    editor->SetCaret(27, 2);
    editor->HandleCommand(cmFindInFiles);
    Key(VK_F1);
    Key(VK_F1, false, true);
    // A command from the action item range runs operation 8 with a record of the caret position
    // and its offset in the range, here 3. cmAction4 runs operation 4 with no record and the value
    // 0.
    editor->HandleCommand(cmActionItemFirst + 3);
    editor->HandleCommand(cmAction4);
    EditorHooks = saved;
    handed = nullptr;
    EXPECT_EQ(seen.Calls, (std::vector<std::string>{"open mylib.LVL", "shell mylib.lvc", "files total", "help 42",
                                                    "index total", "action 8 27:2 3", "action 4 - 0"}));
}

TEST_F(UniversalEditorTest, GoToRequestPlacesTheCaretAndPastes)
{
    Lines({"one", "two", "three", "four"});
    struct Case {
        WPARAM flags;
        int column, line;
        int expectColumn, expectLine;
    } cases[] = {
        {0, 3, 2, 3, 2},
        {gtLastLine, 9, 1, 1, 4},
        {0, 0, 3, 1, 3},
    };
    for (const Case& c : cases) {
        // The caret starts away from every expected place, so a request that did nothing would
        // fail the case.
        editor->SetCaret(2, 1);
        SendMessageA(editor->HWnd, kGoToPositionMessage, c.flags, MAKELPARAM(c.column, c.line));
        EXPECT_EQ(editor->CaretColumn, c.expectColumn) << c.flags << " " << c.column << ":" << c.line;
        EXPECT_EQ(editor->CaretLine, c.expectLine) << c.flags << " " << c.column << ":" << c.line;
    }
    PutUnicodeText(L"XY");
    SendMessageA(editor->HWnd, kGoToPositionMessage, gtThenPaste, MAKELPARAM(1, 2));
    MSG msg;
    // Queued messages are dispatched before the text is checked, so that a paste left for later
    // has run.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    EXPECT_EQ(Text(2), "XYtwo");
}

TEST_F(UniversalEditorTest, RoutineAndOperationKeysHandOverTheLinkOrWord)
{
    HandedOver seen;
    handed = &seen;
    const TEditorHooks saved = EditorHooks;
    EditorHooks.LinkAtColumn = [](const std::string& line, int, std::string& file, std::string& routine) {
        // The stub ignores the column and looks at the start of the line: one beginning with "own"
        // gives an empty file name, meaning a routine of the document itself. The editor then
        // passes its own FileName and sets the own flag.
        file = line.rfind("own", 0) == 0 ? "" : "lib";
        routine = "Proc";
        return true;
    };
    EditorHooks.PlainWordAt = [](const std::string&, int, std::string& word) {
        word = "Total";
        return true;
    };
    EditorHooks.OpenRoutine = [](const std::string& source, const std::string& routine, bool own) {
        handed->Calls.push_back("routine " + source + " " + routine + (own ? " own" : ""));
    };
    EditorHooks.OpenOperation = [](const std::string& word, const std::string& source) {
        handed->Calls.push_back("operation " + word + " " + source);
    };
    EditorHooks.RunAction = [](int operation, const TEditorActionRecord* record, int) {
        handed->Calls.push_back("action " + std::to_string(operation) + " " + (record ? record->DocumentPath : "-"));
        return true;
    };
    editor->FileName = "C:\\SRC\\DOC.LVL";
    Lines({"x := lib.Proc;", "own Proc"});
    editor->SetCaret(8, 1);
    // Ctrl+D follows the link under the caret, and with Shift it hands over the plain word
    // together with the document's path. Ctrl with the keypad's multiply key runs action 5, and
    // with Shift action 6, both with a record that carries the path.
    Key('D', false, true, 4);
    editor->SetCaret(5, 2);
    Key('D', false, true, 4);
    Key('D', true, true, 4);
    Key(VK_MULTIPLY, false, true);
    Key(VK_MULTIPLY, true, true);
    EditorHooks = saved;
    handed = nullptr;
    EXPECT_EQ(seen.Calls, (std::vector<std::string>{"routine lib Proc", "routine C:\\SRC\\DOC.LVL Proc own",
                                                    "operation Total C:\\SRC\\DOC.LVL", "action 5 C:\\SRC\\DOC.LVL",
                                                    "action 6 C:\\SRC\\DOC.LVL"}));
}
