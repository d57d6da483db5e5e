// The events dialog of the blank editor, run for real and answered from
// inside its modal loops: adding, editing with the record navigation and
// removing events on the working copy, the checks that keep the edit dialog
// open, OK that changes nothing, Cancel, choose mode, the go-to-handler
// button, and the library routine field with its chooser.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>

#include "blank_test_support.h"
#include "reports/table_window.h"
#include "blanks/dialogs/events_dialog.h"
#include "blanks/dialogs/lib_func_edit.h"
#include "blanks/dialogs/library_routine_chooser.h"
#include "core/list_nodes.h"
#include "dialog_answer.h"
#include "reports/table_status_bar.h"
#include "script/compiler/script_library.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_messages.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"

namespace {

// Builds one event with its handler set. The options arrive as int, so combined flags can be
// passed, and are narrowed to the 16 bits the event stores. The caller owns the result.
std::unique_ptr<TBlankEvent> Event(const char* name, const char* library, const char* function, int options)
{
    auto event = std::make_unique<TBlankEvent>(name);
    event->SetHandler(library, function, std::uint16_t(options));
    return event;
}

// The common starting list: row 0 is Shift+F5 handled by LIBA.OnKey, row 1 is Timer:1000 handled
// by LIBA.Tick. Names, functions and options all differ, so a check on any of them shows which row
// it came from.
TBlankEventList TwoEvents()
{
    TBlankEventList events;
    events.push_back(Event("Shift+F5", "LIBA", "OnKey", kEventRefresh));
    events.push_back(Event("Timer:1000", "LIBA", "Tick", kEventReread));
    return events;
}

std::string NameText(TEventEditDialog& edit) { return edit.NameText(); }

// Clicks a bar button the way Windows reports it: WM_COMMAND with the control's own id, which is
// looked up from the button found by command. SendMessageA returns only after the dialog has
// handled the click, so the caller can read the fields at once. ASSERT_NE leaves only this helper;
// after a missing button the caller carries on with the failure recorded.
void Press(TDialog& dialog, std::uint16_t command)
{
    TDialogButton* button = dialog.BarButtonWithCommand(command);
    ASSERT_NE(button, nullptr) << command;
    SendMessageA(dialog.HWnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button->HWnd), BN_CLICKED),
                 LPARAM(button->HWnd));
}

// Gives each test a private settings file for table views and puts the global hooks back
// afterwards. The tests assign their own functions to these hooks, and without the reset the next
// test would call them.
class EventsDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        TTableView::SettingsFile = (std::filesystem::temp_directory_path() / "lv_events_dialog.ini").string();
    }
    void TearDown() override
    {
        // The file goes before the path is cleared, because the path is the only record of where
        // it is. Removing a file that was never written is not an error.
        std::filesystem::remove(TTableView::SettingsFile);
        TTableView::SettingsFile.clear();
        OpenLibraryFunction = nullptr;
        ChooseLibraryRoutine = &RunLibraryFunctionDialog;
    }
};

}  // namespace

TEST_F(EventsDialog, AddsEditsAndRemovesEventsOnTheCopyAndReplacesTheListOnOk)
{
    TBlankEventList events = TwoEvents();
    // Kept for its address only and never dereferenced: after OK replaces the list, the event
    // behind it may be gone.
    const TBlankEvent* original = events[0].get();
    int index = 0;
    // Each flag starts at the opposite of its expected value, here and two lines below, so a
    // callback that never ran fails the checks instead of passing them by default.
    bool addSeen = false, editSeen = false;
    std::string shownName, shownAfterMove, status;
    bool nameEnabledInEdit = true, navigationInNew = true, reloadEnabled = false, rereadEnabled = true;
    {
        // The answer has to be in place before EditBlankEvents is called, because that call does
        // not return until its modal loop ends. The callback works on the open dialog, then IDOK
        // closes it. Dialogs opened from inside the callback get nested answers of their own.
        DialogAnswer outer(IDOK, [&](TDialog& d) {
            auto& dialog = dynamic_cast<TEventsDialog&>(d);
            TEventsTable* table = dialog.Table;
            ASSERT_EQ(table->RowCount(), 2);
            EXPECT_EQ(table->CurRow, 0);
            {
                DialogAnswer add(IDOK, [&](TDialog& e) {
                    auto& edit = dynamic_cast<TEventEditDialog&>(e);
                    // A new event has no neighbours to move to, so the bar is expected to lack the
                    // record navigation.
                    navigationInNew = edit.BarButtonWithCommand(kCmRecordNext) != nullptr;
                    SetWindowTextA(edit.Name->HWnd, "Export:Text");
                    edit.Library->SetText("LIBB");
                    edit.Function->SetText("Out");
                    edit.Options->SetData(kEventRefresh | kEventReload);
                    // The enabled mask is read only after Relayout, with the new name and both
                    // options already in place. For Export:Text, reload must then be available and
                    // reread not.
                    edit.Relayout();
                    reloadEnabled = (edit.Options->EnabledMask() & kEventReload) != 0;
                    rereadEnabled = (edit.Options->EnabledMask() & kEventReread) != 0;
                });
                // Runs the whole edit dialog and returns once it has closed, which is why Seen can
                // be read on the next line.
                ExecuteCommand(table, cmNewRow, false);
                addSeen = add.Seen;
            }
            ASSERT_EQ(table->RowCount(), 3);
            {
                // Opens on row 0, the row still current after the addition. Next moves the same
                // dialog to row 1, so the function typed afterwards and confirmed by OK belongs to
                // Timer:1000, not to the event the dialog was opened for.
                DialogAnswer change(IDOK, [&](TDialog& e) {
                    auto& edit = dynamic_cast<TEventEditDialog&>(e);
                    nameEnabledInEdit = IsWindowEnabled(edit.Name->HWnd) != FALSE;
                    shownName = NameText(edit);
                    Press(edit, kCmRecordNext);   // unchanged: nothing applied
                    shownAfterMove = NameText(edit);
                    edit.Function->SetText("Tick2");
                });
                ExecuteCommand(table, cmEditRow, false);
                editSeen = change.Seen;
            }
            // The table follows the navigation made inside the edit dialog.
            EXPECT_EQ(table->CurRow, 1);
            // Row 1 is current after the edit, so the move back makes the deletion hit Shift+F5
            // and not the event just changed.
            TableViewGoTo(table, 0, 0);
            ExecuteCommand(table, cmDeleteSelection, false);
            ASSERT_NE(table->StatusBar, nullptr);
            // Copied while the dialog is open; the table and its status bar belong to the dialog
            // and are not available after it closes.
            status = table->StatusBar->Items().front();
        });
        EXPECT_TRUE(EditBlankEvents(nullptr, nullptr, false, index, events));
        EXPECT_EQ(outer.Title, Cp1251("События бланка"));
        EXPECT_EQ(outer.HelpContext, 4104);
    }
    EXPECT_TRUE(addSeen);
    EXPECT_TRUE(editSeen);
    EXPECT_FALSE(navigationInNew);
    EXPECT_FALSE(nameEnabledInEdit);
    EXPECT_TRUE(reloadEnabled);
    EXPECT_FALSE(rereadEnabled);
    EXPECT_EQ(shownName, "Shift+F5");
    EXPECT_EQ(shownAfterMove, "Timer:1000");
    EXPECT_EQ(status, Cp1251("Изменено"));
    // Two events, plus Export:Text at the end, less Shift+F5 from the front: Timer:1000 with its
    // new function is now row 0 and Export:Text row 1.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_NE(events[0].get(), original);   // the copy took the list's place
    EXPECT_EQ(events[0]->Name, "Timer:1000");
    EXPECT_EQ(events[0]->Function, "Tick2");
    EXPECT_EQ(events[0]->Options, kEventReread);
    EXPECT_EQ(events[1]->Name, "Export:Text");
    EXPECT_EQ(events[1]->Library, "LIBB");
    EXPECT_EQ(events[1]->Options, kEventRefresh | kEventReload);
    EXPECT_EQ(index, 0);
}

TEST_F(EventsDialog, FailedChecksKeepTheEditOpenAndUnchangedOkLeavesTheList)
{
    TBlankEventList events = TwoEvents();
    // Comparing this address later proves that the list kept its own objects, which equal names
    // alone would not show.
    const TBlankEvent* first = events[0].get();
    int index = 1;
    int refused = 0;
    {
        DialogAnswer outer(IDOK, [&](TDialog& d) {
            TEventsTable* table = dynamic_cast<TEventsDialog&>(d).Table;
            EXPECT_EQ(table->CurRow, 1);
            // A new event without a library, one named like an existing
            // event (in other letters and blanks), and one without a name.
            for (const char* name : {"Ctrl+F5", " shift+f5 ", "  "}) {
                // One answer per attempt, each pressing OK on input the edit dialog must refuse.
                DialogAnswer add(IDOK, [&](TDialog& e) {
                    auto& edit = dynamic_cast<TEventEditDialog&>(e);
                    SetWindowTextA(edit.Name->HWnd, name);
                    // Each attempt breaks one rule only: Ctrl+F5 is a free name with a blank
                    // library, while the other two get a valid library and fail on the name.
                    edit.Library->SetText(std::string(name) == "Ctrl+F5" ? "  " : "LIB");
                    edit.Function->SetText("F");
                });
                ExecuteCommand(table, cmInsertRow, false);
            }
            // Editing without a change.
            DialogAnswer same(IDOK, nullptr);
            ExecuteCommand(table, cmOpenRow, false);
            // Holds the row count after all attempts; 2 means that none of the three additions
            // reached the table.
            refused = table->RowCount();
        });
        // OK without a change returns false, like Cancel, but leaves the index on the current row,
        // here 1.
        EXPECT_FALSE(EditBlankEvents(nullptr, nullptr, false, index, events));
    }
    EXPECT_EQ(refused, 2);
    EXPECT_EQ(events[0].get(), first);
    EXPECT_EQ(index, 1);

    // Cancel: nothing survives and the index is -1.
    {
        DialogAnswer outer(IDCANCEL, [&](TDialog& d) {
            auto& dialog = dynamic_cast<TEventsDialog&>(d);
            // A command given to the list window reaches the table.
            SendMessageA(dialog.List->HWnd, WM_COMMAND, cmDeleteSelection, 0);
            // The working copy is down to one row here, while the caller's list must still have
            // two after Cancel.
            EXPECT_EQ(dialog.Table->RowCount(), 1);
        });
        EXPECT_FALSE(EditBlankEvents(nullptr, nullptr, false, index, events));
    }
    EXPECT_EQ(events.size(), 2u);
    // Both outcomes return false, so the index is what tells them apart: -1 after Cancel, a row
    // number after OK.
    EXPECT_EQ(index, -1);
}

TEST_F(EventsDialog, ChooseModeHasNoHandlerButtonAndTheButtonOpensTheHandlerOtherwise)
{
    TBlankEventList events = TwoEvents();
    // Static so that the hook below can reach it without a capture. It outlives the test body,
    // hence the clear before use when the test is repeated.
    static std::string opened;
    opened.clear();
    OpenLibraryFunction = [](const std::string& library, const std::string& function) {
        opened = library + "." + function;
    };
    int index = -1;
    bool hasButton = true;
    int startRow = -1;
    std::vector<std::string> offered;
    // Stands for the buttons of the blank, whose names the edit dialog offers as event names.
    TBlankEventList buttons;
    buttons.push_back(std::make_unique<TBlankEvent>(Cp1251("Кнопка1")));
    {
        DialogAnswer outer(IDOK, [&](TDialog& d) {
            auto& dialog = dynamic_cast<TEventsDialog&>(d);
            hasButton = dialog.BarButtonWithCommand(kCmGoToHandler) != nullptr;
            startRow = dialog.Table->CurRow;
            // Cancelled on purpose: the dialog is opened only to read its name list, and the
            // events must stay as they are.
            DialogAnswer add(IDCANCEL, [&](TDialog& e) {
                auto& edit = dynamic_cast<TEventEditDialog&>(e);
                const int count = int(SendMessageA(edit.Name->HWnd, CB_GETCOUNT, 0, 0));
                for (int i = 0; i < count; ++i) {
                    // CB_GETLBTEXT takes no buffer size, so an offered name has to fit in 63
                    // characters and the closing null.
                    char text[64] = {};
                    SendMessageA(edit.Name->HWnd, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
                    offered.emplace_back(text);
                }
            });
            ExecuteCommand(dialog.Table, cmNewRow, false);
            // Moves off the starting row 1, so that index 0 afterwards can only come from the row
            // chosen in the dialog.
            TableViewGoTo(dialog.Table, 0, 0);
        });
        // Choose mode reports its result through the index; the return value still says only
        // whether the list changed, so it is false here.
        EXPECT_FALSE(EditBlankEvents(nullptr, &buttons, true, index, events));
    }
    EXPECT_FALSE(hasButton);
    EXPECT_EQ(startRow, 1);   // one past the last row is not a row: the last
    EXPECT_EQ(index, 0);
    ASSERT_FALSE(offered.empty());
    // The blank's own buttons come first and the timer names last. Shift+F5 already has an event
    // in the list and must not be offered again.
    EXPECT_EQ(offered.front(), Cp1251("Кнопка1"));
    EXPECT_EQ(offered.back(), "Timer:10000");
    EXPECT_EQ(std::count(offered.begin(), offered.end(), "Shift+F5"), 0);
    EXPECT_TRUE(opened.empty());

    index = 1;
    {
        // Ends the dialog with the button's command instead of OK. The handler of current row 1 is
        // then passed to OpenLibraryFunction, giving LIBA.Tick, and the index stays on that row.
        DialogAnswer outer(kCmGoToHandler, nullptr);
        EXPECT_FALSE(EditBlankEvents(nullptr, nullptr, false, index, events));
    }
    EXPECT_EQ(opened, "LIBA.Tick");
    EXPECT_EQ(index, 1);
}

TEST_F(EventsDialog, AnEmptyListTakesNewEventsOneAfterAnotherWithApply)
{
    TBlankEventList events;
    int index = -1;
    bool editEnabled = true, handlerEnabled = true;
    {
        DialogAnswer outer(IDOK, [&](TDialog& d) {
            auto& dialog = dynamic_cast<TEventsDialog&>(d);
            // With no rows there is nothing to edit and no handler to go to, so both commands are
            // expected to be off.
            editEnabled = dialog.Table->CommandEnabled(cmEditRow);
            TDialogButton* handler = dialog.BarButtonWithCommand(kCmGoToHandler);
            handlerEnabled = handler != nullptr && IsWindowEnabled(handler->HWnd);
            // Cancel closes the edit dialog at the end, yet both events survive: each Apply has
            // already put its event into the working copy, and Cancel drops only the empty record
            // that follows.
            DialogAnswer add(IDCANCEL, [&](TDialog& e) {
                auto& edit = dynamic_cast<TEventEditDialog&>(e);
                SetWindowTextA(edit.Name->HWnd, "Timer:100");
                edit.Library->SetText("L");
                edit.Function->SetText("A");
                Press(edit, kCmRecordApply);
                // The next new event begins empty.
                EXPECT_EQ(NameText(edit), "");
                // Ten characters over the limit, so the stored name shows where it is cut: 60
                // typed, 50 kept.
                SetWindowTextA(edit.Name->HWnd, std::string(60, 'x').c_str());
                edit.Library->SetText("L");
                edit.Function->SetText("B");
                Press(edit, kCmRecordApply);
            });
            ExecuteCommand(dialog.Table, cmNewRow, false);
        });
        // The result depends on OK in the outer dialog and on the two applied events, not on the
        // Cancel of the inner one.
        EXPECT_TRUE(EditBlankEvents(nullptr, nullptr, false, index, events));
    }
    EXPECT_FALSE(editEnabled);
    EXPECT_FALSE(handlerEnabled);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->Name, "Timer:100");
    EXPECT_EQ(events[1]->Name, std::string(50, 'x'));   // the dialog keeps the first 50
    EXPECT_EQ(events[1]->Function, "B");
}

TEST_F(EventsDialog, KeysOfTheTableEditTheCopy)
{
    TBlankEventList events = TwoEvents();
    int index = 0;
    {
        DialogAnswer outer(IDOK, [&](TDialog& d) {
            HWND table = dynamic_cast<TEventsDialog&>(d).Table->HWnd;
            // Delete removes the current event at once, without a question.
            PostMessageA(table, WM_KEYDOWN, VK_DELETE, 1);
            // The low word is a repeat count of 1; the two top bits mark a key that was down and
            // is now released.
            PostMessageA(table, WM_KEYUP, VK_DELETE, 0xC0000001);
        });
        EXPECT_TRUE(EditBlankEvents(nullptr, nullptr, false, index, events));
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->Name, "Timer:1000");
    EXPECT_EQ(index, 0);
}

TEST_F(EventsDialog, FunctionFieldRunsTheChooserOverTheTypedLibrary)
{
    // Static for the same reason as in the handler test: the replacement chooser has no captures
    // and leaves what it was asked here.
    static std::string askedLibrary, askedPattern;
    static std::uint32_t askedOptions = 0;
    ChooseLibraryRoutine = [](TWindowBase*, const std::string& library, std::uint32_t options,
                              TLibraryRoutineInfo& info, std::uint16_t, const std::string& pattern) {
        askedLibrary = library;
        askedOptions = options;
        askedPattern = pattern;
        // Acts as a user who picked the routine Pay: the name goes out through info and true
        // confirms the choice.
        info.Name = "Pay";
        return true;
    };
    TBlankEventList events = TwoEvents();
    int index = 0;
    std::string chosen;
    {
        DialogAnswer outer(IDCANCEL, [&](TDialog& d) {
            DialogAnswer edit(IDCANCEL, [&](TDialog& e) {
                auto& dialog = dynamic_cast<TEventEditDialog&>(e);
                // Differs from the LIBA stored in the event, so BANK reaching the chooser proves
                // that the typed text is used and not the saved record.
                dialog.Library->SetText("BANK");
                dialog.Relayout();
                dialog.Function->RunButton();
                // Read before the dialog closes. Both dialogs are then cancelled, so the choice is
                // seen only in the field.
                chosen = dialog.Function->GetText().Str();
            });
            ExecuteCommand(dynamic_cast<TEventsDialog&>(d).Table, cmEditRow, false);
        });
        EditBlankEvents(nullptr, nullptr, false, index, events);
    }
    EXPECT_EQ(askedLibrary, "BANK");
    EXPECT_EQ(askedOptions, kBlankEventRoutines);
    // Three by-value strings, the parameters an event handler must take.
    EXPECT_EQ(askedPattern, "sss");
    EXPECT_EQ(chosen, "Pay");
}

namespace {
// Kept outside the tests because ScriptHost.LibraryPath is given a plain function, which can carry
// no state of its own. Set it before the hook is used.
std::string LibraryFolder;
void TestLibraryFolder(ShortStr& out) { out.Assign(LibraryFolder); }
}  // namespace

TEST(LibraryRoutineChooser, ListsTheLibraryRoutinesInLibraryOrderByResultType)
{
    LibraryFolder = (std::filesystem::temp_directory_path() / "lv_chooser_libs").string();
    std::filesystem::create_directories(LibraryFolder);
    {
        // Binary mode keeps the "\r\n" written below from becoming "\r\r\n". The block closes the
        // stream, so the file is complete before the library is read.
        std::ofstream out(LibraryFolder + "\\BANK.LVL", std::ios::binary);
        for (const char* line : {"ПРОЦЕДУРА Платеж(СТРОКА: a, b, c)", "КОНЕЦ_ПРОЦЕДУРЫ",
                                 "ПРОЦЕДУРА ЧИСЛО: Сумма(ЧИСЛО: a)", "  Сумма = a", "КОНЕЦ_ПРОЦЕДУРЫ",
                                 "ПРОЦЕДУРА Акт", "КОНЕЦ_ПРОЦЕДУРЫ"})
            out << Cp1251(line) << "\r\n";
    }
    ScriptHost.LibraryPath = TestLibraryFolder;
    // The file is written in code page 1251, and this option tells the reader so; the Cyrillic
    // keywords and names depend on it.
    LibraryFileOptionsQuery = [](const ShortStr&) { return std::uint32_t(LibraryOptionCp1251); };
    bool errors = false;
    const auto all = ListLibraryRoutines("BANK", 0, "", errors);
    const auto handlers = ListLibraryRoutines("BANK", kBlankEventRoutines, kBlankEventPattern, errors);
    // The error flag is shared by the three calls and checked after this last one, where the
    // library does not exist: an empty list and a raised flag are expected.
    const auto missing = ListLibraryRoutines("NOSUCH", 0, "", errors);
    // The chooser starts on the routine nearest at or before the line and
    // answers the one chosen.
    TLibraryRoutineInfo chosen;
    std::string title;
    int columns = 0;
    bool findButton = false;
    {
        DialogAnswer answer(IDOK, [&](TDialog& d) {
            auto* view = dynamic_cast<TRoutineListView*>(
                dynamic_cast<TTableWindow&>(*dynamic_cast<TSelectDialog&>(d).List).View);
            ASSERT_NE(view, nullptr);
            columns = view->ColumnCount();
            findButton = d.BarButtonWithCommand(24326) != nullptr;  // the selection dialog's find
        });
        EXPECT_TRUE(RunLibraryFunctionDialog(nullptr, "bank", kRoutinesResultColumn | 0x04, chosen, 4, ""));
        title = answer.Title;
        EXPECT_EQ(answer.HelpContext, 4206);
    }
    // Sorted by name, descending: the next chooser keeps the sort.
    TLibraryRoutineInfo first;
    {
        DialogAnswer answer(IDOK, [&](TDialog& d) {
            auto* view = dynamic_cast<TRoutineListView*>(
                dynamic_cast<TTableWindow&>(*dynamic_cast<TSelectDialog&>(d).List).View);
            // Picks the name column for the sort command that follows. Descending order puts Сумма
            // above Платеж and Акт, so row 0 is Сумма.
            view->FindColumn = 0;
            ExecuteCommand(view, cmSortDescending, false);
            TableViewGoTo(view, 0, 0);
        });
        EXPECT_TRUE(RunLibraryFunctionDialog(nullptr, "bank", 0, first, 0, ""));
    }
    TLibraryRoutineInfo again;
    {
        // No callback: OK takes the row the chooser starts on. Library order would begin with
        // Платеж, so Сумма shows that the sort was kept.
        DialogAnswer answer(IDOK, nullptr);
        EXPECT_TRUE(RunLibraryFunctionDialog(nullptr, "bank", 0, again, 0, ""));
    }
    // The hooks, messages and folder are cleaned up before the checks below, because a failing
    // ASSERT leaves the test at once and would skip any cleanup after it.
    ScriptHost.LibraryPath = nullptr;
    LibraryFileOptionsQuery = nullptr;
    ClearScriptMessages();
    std::filesystem::remove_all(LibraryFolder);

    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].Name, Cp1251("Платеж"));
    EXPECT_EQ(all[1].Name, Cp1251("Сумма"));
    EXPECT_EQ(all[1].Line, 3);   // counted from 1
    EXPECT_EQ(all[2].Name, Cp1251("Акт"));
    ASSERT_EQ(handlers.size(), 1u);   // no result, three strings
    EXPECT_EQ(handlers[0].Name, Cp1251("Платеж"));
    EXPECT_TRUE(missing.empty());
    EXPECT_TRUE(errors);
    EXPECT_EQ(chosen.Name, Cp1251("Сумма"));
    EXPECT_EQ(columns, 3);
    EXPECT_TRUE(findButton);
    EXPECT_EQ(first.Name, Cp1251("Сумма"));
    EXPECT_EQ(again.Name, Cp1251("Сумма"));
    EXPECT_EQ(title, Cp1251("Процедуры библиотеки BANK"));
}

TEST(LibraryRoutineChooser, SignaturePatternsTellByValueFromByReference)
{
    // The fields are name, type and by-reference flag. In a pattern a small letter asks for a
    // by-value parameter and a capital for a by-reference one; "?" accepts either, "#" refuses
    // by-reference. The parameter count must match too, so "ss" fails on three strings. Type 20
    // has no letter, and neither "*" nor "#" accepts it.
    const std::vector<TRoutineParameter> byValue{{"a", 2, false}, {"b", 2, false}, {"c", 2, false}};
    const std::vector<TRoutineParameter> lastByReference{{"a", 2, false}, {"b", 2, false}, {"c", 2, true}};
    const std::vector<TRoutineParameter> mixed{{"n", 1, false}, {"d", 3, true}, {"l", 4, false}, {"t", 7, false}};
    const std::vector<TRoutineParameter> object{{"o", 20, false}};
    struct TCase {
        const std::vector<TRoutineParameter>* Parameters;
        const char* Pattern;
        bool Matches;
    } cases[] = {
        {&byValue, "sss", true},         {&lastByReference, "sss", false}, {&lastByReference, "ssS", true},
        {&lastByReference, "ss?", true}, {&lastByReference, "ss#", false}, {&byValue, "ss#", true},
        {&byValue, "ss", false},         {&byValue, "***", true},          {&object, "*", false},
        {&object, "#", false},            {&object, "v", false},            {&mixed, "vDbt", true},
        {&mixed, "vdbt", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(SignatureMatches(*c.Parameters, c.Pattern), c.Matches) << c.Pattern;

    std::string letters;
    EXPECT_TRUE(ParameterSignatureLetters(mixed, letters));
    EXPECT_EQ(letters, "vDbt");
    // Reuses the string still holding "vDbt": a failed call must empty it and not leave the
    // earlier letters behind.
    EXPECT_FALSE(ParameterSignatureLetters(object, letters));
    EXPECT_TRUE(letters.empty());

    // No parameters give an empty text, without brackets.
    EXPECT_EQ(ParameterListText({}), "");
    EXPECT_EQ(ParameterListText(lastByReference), Cp1251("(СТРОКА:a;СТРОКА:b;ПЕРЕМЕННАЯ СТРОКА:c)"));
    // Thirty parameters: what passes 250 characters becomes "..." pieces.
    std::vector<TRoutineParameter> many;
    // The names alone come to 10 × 10 + 20 × 11 = 320 characters, so the text passes the limit
    // even before types and separators are added.
    for (int i = 0; i < 30; ++i)
        many.push_back({"Parameter" + std::to_string(i), 1, false});
    const std::string text = ParameterListText(many);
    const std::size_t dots = text.find("...");
    ASSERT_NE(dots, std::string::npos);
    EXPECT_LE(dots, 251u);
    // Even a shortened text ends with its closing bracket.
    EXPECT_EQ(text.substr(text.size() - 4), "...)");
}

TEST(LibraryRoutineChooser, EventPatternRefusesAByReferenceParameterAndShowsParameters)
{
    LibraryFolder = (std::filesystem::temp_directory_path() / "lv_chooser_signatures").string();
    std::filesystem::create_directories(LibraryFolder);
    {
        std::ofstream out(LibraryFolder + "\\SIGN.LVL", std::ios::binary);
        // The three routines differ only in parameters: three by-value strings, the same with the
        // last by reference, and two strings. Only the first fits an event.
        for (const char* line : {"ПРОЦЕДУРА Платеж(СТРОКА: a, b, c)", "КОНЕЦ_ПРОЦЕДУРЫ",
                                 "ПРОЦЕДУРА Сверка(СТРОКА: a, b; ПЕРЕМЕННАЯ СТРОКА: c)", "КОНЕЦ_ПРОЦЕДУРЫ",
                                 "ПРОЦЕДУРА Акт(СТРОКА: a, b)", "КОНЕЦ_ПРОЦЕДУРЫ"})
            out << Cp1251(line) << "\r\n";
    }
    ScriptHost.LibraryPath = TestLibraryFolder;
    LibraryFileOptionsQuery = [](const ShortStr&) { return std::uint32_t(LibraryOptionCp1251); };
    bool errors = false;
    const auto handlers = ListLibraryRoutines("SIGN", kBlankEventRoutines, kBlankEventPattern, errors);
    const auto all = ListLibraryRoutines("SIGN", 0, "", errors);
    std::vector<std::string> header;
    std::string cell;
    {
        DialogAnswer answer(IDCANCEL, [&](TDialog& d) {
            auto* view = dynamic_cast<TRoutineListView*>(
                dynamic_cast<TTableWindow&>(*dynamic_cast<TSelectDialog&>(d).List).View);
            ASSERT_NE(view, nullptr);
            // The header is asked for like a row. RowItems hands over a list that the caller must
            // free, so the titles are copied out before ListFreeAll.
            TListNode* titles = view->RowItems(kHeaderRow);
            for (TListNode* node = titles; node != nullptr; node = node->Next)
                header.emplace_back(HeapStrView(static_cast<TStringValueNode*>(node)->Text));
            ListFreeAll(titles);
            // The sort of an earlier chooser may hold: find the row.
            int at = 0;
            // RoutineOfRow gives null past the last row, which ends the search if the name is not
            // there.
            while (view->RoutineOfRow(at) != nullptr && view->RoutineOfRow(at)->Name != Cp1251("Платеж"))
                ++at;
            TListNode* row = view->RowItems(at);
            // The first node is the name column and the second the parameters, the order the
            // header check confirms.
            if (row != nullptr && row->Next != nullptr)
                cell = HeapStrView(static_cast<TStringValueNode*>(row->Next)->Text);
            ListFreeAll(row);
        });
        TLibraryRoutineInfo chosen;
        EXPECT_FALSE(RunLibraryFunctionDialog(nullptr, "sign", 0x02 | 0x04, chosen, 0, ""));
    }
    ScriptHost.LibraryPath = nullptr;
    LibraryFileOptionsQuery = nullptr;
    ClearScriptMessages();
    std::filesystem::remove_all(LibraryFolder);

    EXPECT_FALSE(errors);
    ASSERT_EQ(handlers.size(), 1u);
    EXPECT_EQ(handlers[0].Name, Cp1251("Платеж"));
    EXPECT_EQ(handlers[0].Letters, "sss");
    ASSERT_EQ(all.size(), 3u);
    // The full list keeps the routine that the event pattern refused; the capital S marks its
    // by-reference parameter.
    EXPECT_EQ(all[1].Letters, "ssS");
    EXPECT_EQ(all[1].Line, 3);
    EXPECT_EQ(header, (std::vector<std::string>{Cp1251("Имя"), Cp1251("Параметры"), Cp1251("Строка")}));
    // The declaration names the type once for a, b and c, while the cell repeats it for each
    // parameter.
    EXPECT_EQ(cell, Cp1251("(СТРОКА:a;СТРОКА:b;СТРОКА:c)"));
}
