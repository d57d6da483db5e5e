// The string list dialog over text lines: rows edited in place, through the
// row dialog, added and deleted; OK, Cancel and the chosen row; the
// ";"-separated list editor; and the choice of a library routine reference.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "blank_test_support.h"
#include "blanks/dialogs/library_reference_choice.h"
#include "blanks/dialogs/library_routine_chooser.h"
#include "blanks/dialogs/source_name_field.h"
#include "blanks/dialogs/string_list_dialog.h"
#include "blanks/dialogs/string_list_view.h"
#include "core/message_box.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "dialog_answer.h"
#include "reports/table_window.h"
#include "script/runtime/text_lines.h"
#include "tests/ui/window_picture.h"
#include "ui/input_fields.h"
#include "ui/overlay_editors.h"
#include "ui/record_item.h"
#include "ui/select_dialog.h"

namespace {

void Pump()
{
    MSG msg{};
    for (int i = 0; i < 3; ++i)
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
}

// The first cast is unchecked, so the caller must pass a list dialog. The later casts give null
// when the list is no table window or shows another view, which is why callers assert the result.
TStringListView* ListOf(TDialog& dialog)
{
    auto* window = dynamic_cast<TTableWindow*>(static_cast<TSelectDialog&>(dialog).List);
    return window != nullptr ? dynamic_cast<TStringListView*>(window->View) : nullptr;
}

// Replaces the text of the open in-place editor as typing would, then
// stores the row with Ctrl+Shift+Enter.
void TypeInPlace(TStringListView& view, const std::string& text, bool pump = true)
{
    // CellEditor is null while no cell can be edited. A failed ASSERT here leaves just this
    // helper, not the test that called it.
    auto* control = view.CellEditor ? dynamic_cast<TTextOverlayEditor*>(view.CellEditor->Editor) : nullptr;
    ASSERT_TRUE(control && control->Edit);
    SendMessageA(control->Edit->HWnd, EM_SETSEL, 0, -1);
    // Without the unsigned char cast, Cyrillic bytes above 127 would be sign-extended into a wrong
    // WPARAM.
    for (char c : text)
        SendMessageA(control->Edit->HWnd, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1);
    BYTE state[256] = {}, saved[256] = {};
    GetKeyboardState(state);
    std::copy(state, state + 256, saved);
    // 0x80 is the bit for a key held down. A sent WM_KEYDOWN does not change the thread's key
    // state, so Shift and Ctrl have to be set by hand, then restored so that later messages do not
    // see them.
    state[VK_SHIFT] = state[VK_CONTROL] = 0x80;
    SetKeyboardState(state);
    SendMessageA(control->HWnd, WM_KEYDOWN, VK_RETURN, 1);
    SetKeyboardState(saved);
    // Without the pump the caller can see what ran during the storing itself, before the rest of
    // the queue is delivered.
    if (pump)
        Pump();
}

// The main window's program notices as they are dispatched.
std::vector<WPARAM> notices;
// Notices are recorded when dispatched, not when posted, so the vector shows which ones have run
// so far and in what order.
LRESULT CALLBACK NoticeWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kAppCommandMessage)
        notices.push_back(wParam);
    return DefWindowProcA(window, message, wParam, lParam);
}
// Global because the main window hook is a lambda without captures and cannot see a test's local
// variable.
HWND noticeMain = nullptr;

class StringListDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Table settings go to a file in the temporary folder, so the tests neither read nor
        // change the ones in use.
        TTableView::SettingsFile = (std::filesystem::temp_directory_path() / "lv_string_list.ini").string();
    }
    void TearDown() override
    {
        // The file is removed while its path is still known; the path is cleared after that.
        std::filesystem::remove(TTableView::SettingsFile);
        TTableView::SettingsFile.clear();
    }
};

}  // namespace

TEST_F(StringListDialog, RowsAreEditedInPlaceOrByTheRowDialogAddedAndDeleted)
{
    WNDCLASSA noticeClass{};
    noticeClass.lpfnWndProc = NoticeWindow;
    noticeClass.hInstance = GetModuleHandleA(nullptr);
    noticeClass.lpszClassName = "LvStringListNotices";
    RegisterClassA(&noticeClass);
    noticeMain = CreateWindowA("LvStringListNotices", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    const auto savedMain = BoxWindows.MainWindowHandle;
    BoxWindows.MainWindowHandle = [] { return noticeMain; };
    notices.clear();
    // Splits into three rows, with the blanks around the entries dropped. Changing the second row,
    // deleting the first and adding one leaves "Отчеты\Квартал;Архив;Новые".
    std::string list = "  Формы ; Отчеты\\Год;Архив  ";
    std::string title, header, rowTitle;
    int width = 0;
    bool confirmed = false;
    {
        DialogAnswer answer(IDOK, [&](TDialog& d) {
            TStringListView* view = ListOf(d);
            ASSERT_NE(view, nullptr);
            ASSERT_EQ(view->RowCount(), 3);
            header = view->Header;
            width = view->Width;
            // The second row in place; one notice the program posted
            // meanwhile runs as the row is stored, the next one waits.
            TableViewGoTo(view, 0, 1);
            ExecuteCommand(view, cmEditRow, false);
            PostMessageA(noticeMain, kAppCommandMessage, 50009, 0);
            PostMessageA(noticeMain, kAppCommandMessage, 50004, 0);
            TypeInPlace(*view, "Отчеты\\Квартал", false);
            EXPECT_EQ(notices, std::vector<WPARAM>{50009});
            Pump();
            // The first row goes.
            TableViewGoTo(view, 0, 0);
            ExecuteCommand(view, cmDeleteSelection, false);
            // A new row through the row dialog.
            DialogAnswer row(IDOK, [&](TDialog& r) {
                // With no starting control, GetNextDlgTabItem gives the dialog's first tab stop,
                // which is the row's input field.
                auto* field = dynamic_cast<TInputField*>(WindowObjectFromHandle(GetNextDlgTabItem(r.HWnd, nullptr, FALSE)));
                ASSERT_NE(field, nullptr);
                field->SetText(ShortStr("Новые"));
            });
            // The row dialog opens inside the list dialog's callback, so its own answer has to be
            // in place before this call. One row deleted and one added make three again.
            EXPECT_TRUE(view->EditInDialog(true));
            rowTitle = row.Title;
            EXPECT_EQ(view->RowCount(), 3);
            SaveDialogPictureIfAsked(d.HWnd, "string_list_dialog.bmp");
        });
        // The callback above runs during this call, so the values it collects are valid only
        // afterwards.
        confirmed = EditSemicolonList(nullptr, "&Бланки", list);
        title = answer.Title;
        ASSERT_TRUE(answer.Seen);
    }
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(list, "Отчеты\\Квартал;Архив;Новые");
    // The & that marks a shortcut letter in the label does not appear in the title.
    EXPECT_EQ(title, "Бланки");
    EXPECT_EQ(header, LoadResString(15009).Str());
    EXPECT_EQ(width, 50);
    EXPECT_EQ(rowTitle, LoadResString(22205).Str());
    // The hook is put back before the window it returns is destroyed.
    BoxWindows.MainWindowHandle = savedMain;
    DestroyWindow(noticeMain);

    // Cancel keeps the list whatever was changed.
    {
        DialogAnswer answer(IDCANCEL, [&](TDialog& d) {
            TStringListView* view = ListOf(d);
            ASSERT_NE(view, nullptr);
            ExecuteCommand(view, cmDeleteSelection, false);
        });
        EXPECT_FALSE(EditSemicolonList(nullptr, "Бланки", list));
    }
    EXPECT_EQ(list, "Отчеты\\Квартал;Архив;Новые");
}

TEST_F(StringListDialog, AnswersTheChosenRowOrMinusOneAndKeepsTheAnswer)
{
    TTextVariable lines;
    for (const char* line : {"a", "b", "c"})
        TextObjectAddLine(&lines, line);
    struct Case {
        int Answer;
        bool Confirmed;
        int Selected;
    } const cases[] = {{IDOK, true, 2}, {IDCANCEL, false, -1}};
    for (const Case& c : cases) {
        int width = 0;
        DialogAnswer answer(c.Answer, [&](TDialog& d) {
            TStringListView* view = ListOf(d);
            ASSERT_NE(view, nullptr);
            width = view->Width;
            TableViewGoTo(view, 0, 2);
        });
        // Both results start with wrong values, the opposite answer and row 7, so a call that
        // leaves them unwritten fails the checks.
        bool confirmed = !c.Confirmed;
        int selected = 7;
        // The call returns true after Cancel too; the user's decision is in confirmed, and
        // selected becomes -1 although row 2 was current.
        EXPECT_TRUE(RunStringListDialog(nullptr, &lines, confirmed, selected, 10, "Строки", "Список"));
        EXPECT_EQ(confirmed, c.Confirmed);
        EXPECT_EQ(selected, c.Selected);
        EXPECT_EQ(LastDialogAnswer(), c.Confirmed ? 1 : 0);
        EXPECT_EQ(width, 32);  // never narrower
        EXPECT_EQ(answer.HelpContext, 4204);
    }
}

// A list that may not be changed, as a script's choice shows it: the label
// above the list, the start row, no in-place editor, adding and deleting
// refused, and Enter choosing the current row.
TEST_F(StringListDialog, AChoiceWithoutRightsShowsItsLabelAndStartRowAndEnterChooses)
{
    TTextVariable lines;
    for (const char* line : {"a", "b", "c", "d"})
        TextObjectAddLine(&lines, line);
    TStringListOptions options;
    options.Label = Cp1251("Выберите строку");
    options.VisibleRows = 5;
    // Rows count from 0, so 2 is the third row, "c".
    options.Initial = 2;
    options.MayAdd = options.MayEdit = options.MayDelete = false;
    int startRow = -1;
    bool labelShown = false, enterChose = false, editorGone = false;
    // The planned answer is Cancel, so a confirmed result can come only from the Enter key sent
    // inside the callback.
    DialogAnswer answer(IDCANCEL, [&](TDialog& d) {
        TStringListView* view = ListOf(d);
        ASSERT_NE(view, nullptr);
        startRow = view->CurRow;
        editorGone = view->CellEditor == nullptr;
        EXPECT_FALSE(view->CommandEnabled(cmNewRow));
        EXPECT_FALSE(view->CommandEnabled(cmDeleteSelection));
        EXPECT_FALSE(view->CommandEnabled(cmEditRow));
        // The commands are sent even though they are disabled; the count of 4 lines at the end
        // shows that they changed nothing.
        for (std::uint16_t command : {std::uint16_t(cmDeleteSelection), std::uint16_t(cmNewRow), std::uint16_t(cmEditRow)})
            view->DoCommand(command);
        labelShown = FindWindowExA(d.HWnd, nullptr, "STATIC", options.Label.c_str()) != nullptr;
        SaveDialogPictureIfAsked(d.HWnd, "string_list_choice.bmp");
        SendMessageA(view->HWnd, WM_KEYDOWN, VK_RETURN, 1);
        MSG posted{};
        // Enter posts the OK command to the dialog. It is taken off the queue to be checked, so it
        // must then be sent by hand to close the dialog.
        enterChose = PeekMessageA(&posted, d.HWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE) && LOWORD(posted.wParam) == IDOK;
        // Taken as the user's OK.
        if (enterChose)
            SendMessageA(d.HWnd, WM_COMMAND, IDOK, 0);
    });
    bool confirmed = false;
    int selected = -1;
    EXPECT_TRUE(RunStringListDialog(nullptr, &lines, confirmed, selected, 20, Cp1251("Строки"), Cp1251("Выбор"), options));
    EXPECT_EQ(startRow, 2);
    EXPECT_TRUE(labelShown);
    EXPECT_TRUE(editorGone);
    EXPECT_TRUE(enterChose);
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(TextObjectLineCount(&lines), 4u);
}

namespace {

// The choosers are replaced by plain functions, so what they are asked and what they pick passes
// through these globals.
std::string ChooserLibrary;
std::uint32_t ChooserOptions = 0;
std::string FileToPick;

// An empty FileToPick plays a cancelled file choice.
bool PickFile(TWindowBase*, std::string& path)
{
    if (FileToPick.empty())
        return false;
    path = FileToPick;
    return true;
}

bool PickRoutine(TWindowBase*, const std::string& library, std::uint32_t options, TLibraryRoutineInfo& info,
                 std::uint16_t, const std::string&)
{
    ChooserLibrary = library;
    ChooserOptions = options;
    // 40 characters are more than the 31 the result keeps, so the cut is tested as well.
    info.Name = std::string(40, 'R');
    return true;
}

}  // namespace

TEST(LibraryReference, ALibraryAndAPlainRoutineMakeTheCallText)
{
    const auto savedFile = LibrarySourceFileChooser;
    const auto savedRoutine = ChooseLibraryRoutine;
    LibrarySourceFileChooser = &PickFile;
    ChooseLibraryRoutine = &PickRoutine;
    std::string reference = "old", routine = "old";
    FileToPick.clear();
    EXPECT_FALSE(ChooseLibraryRoutineReference(nullptr, reference, routine));
    EXPECT_EQ(reference, "old");
    FileToPick = "C:\\Other\\tools.lvl";
    EXPECT_TRUE(ChooseLibraryRoutineReference(nullptr, reference, routine));
    LibrarySourceFileChooser = savedFile;
    ChooseLibraryRoutine = savedRoutine;
    EXPECT_EQ(routine, std::string(31, 'R'));
    // The reference is the upper-case path, quoted in square brackets, then a dot and the
    // shortened routine name.
    EXPECT_EQ(reference, "[\"C:\\OTHER\\TOOLS.LVL\"]." + std::string(31, 'R'));
    EXPECT_EQ(ChooserLibrary, "C:\\OTHER\\TOOLS.LVL");
    // Plain routines only, with their result type shown; no pattern.
    EXPECT_EQ(ChooserOptions & (kRoutinesNoKind9 | kRoutinesNoKind10 | kRoutinesMatchPattern | kRoutinesResultColumn),
              kRoutinesNoKind9 | kRoutinesResultColumn);
}
