// The blank editor's commands on groups of elements and the whole blank:
// indexed and numbered names with the paste adjuster, field renaming over a
// row, going to an exactly named element, and Save As by edition and block.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "blank_test_support.h"
#include "core/std_fonts.h"
#include "blanks/dialogs/blank_file_dialog.h"
#include "blanks/dialogs/blank_params_dialog.h"
#include "blanks/dialogs/element_dialogs.h"
#include "blanks/editor/blank_editor.h"
#include "blanks/editor/blank_save_as.h"
#include "blanks/editor/element_names.h"
#include "blanks/elements/button_element.h"
#include "blanks/model/blank_model.h"
#include "blanks/model/field_element.h"
#include "dialog_answer.h"
#include "reports/account_window_shell.h"
#include "tests/ui/window_picture.h"
#include "ui/dialog.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"

namespace {

// Each row gives a name, whether it parses, its number and its successor. The separator style and
// the digit width must survive: "Графа09" goes to "Графа10", "Сумма[2]" to "Сумма[3]". A name
// without digits still parses, with number 0, and its successor is "Графа1". A leading digit, an
// unclosed bracket and an explicit "!0" are refused.
TEST(ElementNames, IndexedNamesParseAndBuildInTheirOwnForm)
{
    const struct {
        const char* name;
        bool parses;
        int number;
        const char* next;
    } cases[] = {
        {"Графа09", true, 9, "Графа10"}, {"Графа9", true, 9, "Графа10"}, {"Итог!3", true, 3, "Итог!4"},
        {"Сумма[2]", true, 2, "Сумма[3]"}, {"Графа", true, 0, "Графа1"},  {"Сумма[2", false, 0, ""},
        {"9Графа1", false, 0, ""},         {"123", false, 0, ""},          {"A!0", false, 0, ""},
        {"_x7", true, 7, "_x8"},
    };
    for (const auto& c : cases) {
        TIndexedName parts;
        const std::string name = Cp1251(c.name);
        EXPECT_EQ(ParseIndexedName(name, parts), c.parses) << c.name;
        // After a refusal the parts hold nothing worth comparing, so the row ends here.
        if (!c.parses)
            continue;
        EXPECT_EQ(parts.Number, c.number) << c.name;
        // Rebuilding must return the very same text, so the parts have to carry more than the
        // number: 9 alone could not tell "Графа09" from "Графа9".
        EXPECT_EQ(BuildIndexedName(parts), c.number ? name : Cp1251(c.name)) << c.name;
        EXPECT_EQ(NextIndexedName(parts), Cp1251(c.next)) << c.name;
    }
}

TEST(ElementNames, PastedElementsGetNamesTheBlankDoesNotUse)
{
    TBlankModel blank;
    // A null ident leaves the field's Ident unset, and the check at the end skips such rows,
    // because Ident may be dereferenced only when it was given.
    const auto field = [&](const char* source, const char* ident) {
        auto made = std::make_unique<TFieldElement>(&blank, 1, 1, 5, 1);
        made->Source = Cp1251(source);
        if (ident)
            made->Ident = TFieldKey{Cp1251(ident), 0};
        return made;
    };
    for (const char* present : {"Графа09", "Итог!3", "9Графа1"})
        blank.AddElement(field(present, nullptr));
    blank.AddElement(field("X1", "НОМЕР"));
    blank.AddElement(field("X2", "НОМЕР1"));
    // Built only after the blank is filled, so that the names already in use are there for it to
    // collect.
    TPasteNameAdjuster adjuster(blank);
    EXPECT_EQ(adjuster.Variables.count(Cp1251("9Графа1")), 0u);  // not indexable, not collected

    // A taken name moves on to the next free index. With both "НОМЕР" and "НОМЕР1" present the
    // pasted key becomes "НОМЕР2", while its unused source "Новая5" stays. "9Графа1" is in the
    // blank too, but having no index form it is pasted unchanged as a duplicate.
    const struct {
        const char* source;
        const char* ident;
        const char* source_after;
        const char* ident_after;
    } cases[] = {
        {"Графа09", nullptr, "Графа10", nullptr},
        {"Итог!3", nullptr, "Итог!4", nullptr},
        {"9Графа1", nullptr, "9Графа1", nullptr},
        {"Графа", nullptr, "Графа", nullptr},
        {"Новая5", "НОМЕР", "Новая5", "НОМЕР2"},
    };
    for (const auto& c : cases) {
        auto pasted = field(c.source, c.ident);
        adjuster.Adjust(*pasted);
        EXPECT_EQ(pasted->Source, Cp1251(c.source_after)) << c.source;
        if (c.ident)
            EXPECT_EQ(pasted->Ident->Name, Cp1251(c.ident_after)) << c.source;
    }
}

// A visible host window with a blank editor inside it. The tests drive the editor by window
// messages, as a user would, or call it directly, and then read its public state.
class BlankCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = std::make_unique<TWindow>(nullptr, "host");
        host->Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
        host->W = 640;
        host->H = 400;
        ASSERT_TRUE(host->CreateHandle());
        // Held as a raw pointer and not deleted by the fixture: the host is its parent, and
        // TearDown releases only the host.
        editor = new TBlankEditor(host.get(), "C:\\BLANKS\\TEST.BLW");
        editor->W = 600;
        editor->H = 340;
        ASSERT_TRUE(editor->CreateHandle());
        // Four empty lines, so that the rows 1 to 3 on which the tests put elements exist.
        editor->Document.Lines = {TTextLine(""), TTextLine(""), TTextLine(""), TTextLine("")};
    }
    void TearDown() override
    {
        // Cleared before the windows go, so that no unsaved change is pending when the editor
        // closes.
        editor->SetModified(false);
        host.reset();
    }
    TFieldElement* Field(const std::string& source, int x, int y, int width = 6)
    {
        auto made = std::make_unique<TFieldElement>(&editor->Document, x, y, width, 1);
        made->Source = source;
        // Taken before the move, which empties the unique_ptr. The pointer is good only while the
        // element stays in the document; clearing Elements ends it.
        TFieldElement* raw = made.get();
        editor->InsertElement(std::move(made));
        return raw;
    }
    // F6 on the field, the dialog answered with the index change from start.
    void Rename(TFieldElement* from, int start, bool automatic)
    {
        editor->SelectElement(from);
        // Has to be in place before the key is sent, since the dialog runs inside that call. The
        // cast holds because F6 on an indexed field opens the renaming dialog.
        DialogAnswer answer(IDOK, [&](TDialog& d) {
            auto& dialog = static_cast<TRenameFieldsDialog&>(d);
            SetWindowTextA(dialog.IndexValue->HWnd, std::to_string(start).c_str());
            // Item 1 counts upwards from the start index, item 0 gives the same index to the whole
            // row.
            SendMessageA(dialog.IndexKind->HWnd, CB_SETCURSEL, automatic ? 1 : 0, 0);
        });
        SendMessageA(editor->HWnd, WM_KEYDOWN, VK_F6, 1);
        EXPECT_TRUE(answer.Seen);
    }
    std::unique_ptr<TWindow> host;
    TBlankEditor* editor = nullptr;
};

TEST_F(BlankCommandsTest, RenamingRenumbersTheRowFromTheCurrentField)
{
    for (bool automatic : {true, false}) {
        editor->Document.Elements.clear();
        // Clearing the elements destroyed the one this pointed at, so it must be reset before
        // anything uses the editor again.
        editor->CurrentElement = nullptr;
        TFieldElement* a7 = Field("A!7", 1, 2);
        TFieldElement* a3 = Field("A!3", 10, 2);
        TFieldElement* b2 = Field("B[2]", 20, 2);
        TFieldElement* other = Field("C!5", 1, 3);  // another row
        Rename(a3, 10, automatic);
        EXPECT_EQ(a3->Source, "A!10");
        EXPECT_EQ(a7->Source, automatic ? "A!11" : "A!10");
        EXPECT_EQ(b2->Source, automatic ? "B[12]" : "B[10]");
        EXPECT_EQ(other->Source, "C!5");
        EXPECT_TRUE(editor->Document.Modified);
    }
    editor->Document.Elements.clear();
    editor->CurrentElement = nullptr;
    // The two-digit width of the old index is kept, so 7 is written as 07.
    TFieldElement* sum = Field("SUM01", 1, 1);
    Rename(sum, 7, false);
    EXPECT_EQ(sum->Source, "SUM07");
}

TEST_F(BlankCommandsTest, RenamingNeedsAnIndexedFieldAndPlainF6)
{
    TFieldElement* plain = Field("TOTAL", 1, 1);
    editor->SelectElement(plain);
    // Catches the message box the refusal shows; without it the test would stop at a real box.
    BoxAnswer boxes;
    SendMessageA(editor->HWnd, WM_KEYDOWN, VK_F6, 1);
    // An assertion that ends the test, because the next line indexes the first text.
    ASSERT_EQ(BoxAnswer::Texts().size(), 1u);
    EXPECT_EQ(BoxAnswer::Texts()[0], "TOTAL" + Cp1251(" - имя графы не является индексной переменной"));

    TFieldElement* indexed = Field("A!3", 1, 3);
    editor->SelectElement(indexed);
    // A sent key message carries no Shift state; the handler can learn it only from the thread's
    // keyboard state, where the high bit, 0x80, means the key is down.
    BYTE state[256] = {};
    state[VK_SHIFT] = 0x80;
    SetKeyboardState(state);
    SendMessageA(editor->HWnd, WM_KEYDOWN, VK_F6, 1);  // Shift+F6 renames nothing
    BYTE none[256] = {};
    // Put back at once, or later key messages in this thread would still count as shifted.
    SetKeyboardState(none);
    EXPECT_EQ(indexed->Source, "A!3");
    // Still the one box from the first part: Shift+F6 is ignored silently, not refused with a
    // message.
    EXPECT_EQ(BoxAnswer::Texts().size(), 1u);
}

TEST_F(BlankCommandsTest, GoToElementMatchesNamesExactly)
{
    Field("SUM", 7, 3);
    auto button = std::make_unique<TButtonElement>(&editor->Document, 20, 2, 8, 1);
    button->Name.SetText("Ok");
    editor->InsertElement(std::move(button));
    editor->SetCaret(1, 1);
    EXPECT_FALSE(editor->GoToElement({0, "sum"}));
    EXPECT_EQ(editor->CaretLine, 1);
    EXPECT_TRUE(editor->GoToElement({0, "SUM"}));
    EXPECT_EQ(editor->CaretLine, 3);
    EXPECT_EQ(editor->CaretColumn, 7);
    EXPECT_TRUE(editor->GoToElement({0, "Ok"}));
    EXPECT_EQ(editor->CaretLine, 2);
}

namespace {
std::string OpenedReference;
}

// The legal-reference command is there only for a title the link knows,
// and opens that title.
TEST_F(BlankCommandsTest, LegalReferenceOpensATitleTheLinkKnows)
{
    // The shell's hooks are shared by the whole program, so the full set is copied here and put
    // back at the end.
    const TAccountWindowShell saved = AccountWindowShell;
    AccountWindowShell.LegalRefPresent = [](const ShortStr& text) { return text.Str() == "Law"; };
    AccountWindowShell.LegalRefOpen = [](const ShortStr& text) { OpenedReference = text.Str(); };
    for (const char* title : {"Law", "Other"}) {
        const bool known = std::string(title) == "Law";
        // Emptied in each round, so that a title left by "Law" cannot pass for an opening under
        // "Other".
        OpenedReference.clear();
        editor->Blank.Header.Title.SetText(title);
        editor->UpdateCaption();
        EXPECT_EQ(editor->CommandEnabled(cmLegalReference), known) << title;
        // Sent even when the command is disabled: the handler itself must also open nothing for an
        // unknown title.
        editor->HandleCommand(cmLegalReference);
        EXPECT_EQ(OpenedReference, known ? title : "") << title;
    }
    AccountWindowShell = saved;
}

TEST(SaveAsFilters, EditionAndBlockDecideTheItems)
{
    const auto zarevik = SaveAsFilterItems(true, 0);
    ASSERT_EQ(zarevik.size(), 9u);
    for (const TSaveAsFilter& item : zarevik)
        EXPECT_EQ(item.Kind, 2);
    // Positions count from 1, as in the system dialog's nFilterIndex, so this is the first item.
    EXPECT_EQ(SaveAsPreselected(zarevik, true, 0), 1);

    const auto standard = SaveAsFilterItems(false, 0);
    // Two runs of nine, beginning at 0 and 9, and a closing item at 18 for all files. A non-zero
    // block, such as 3 below, leaves one item for each kind the edition offers.
    ASSERT_EQ(standard.size(), 19u);
    EXPECT_EQ(standard[0], (TSaveAsFilter{1, 0}));
    EXPECT_EQ(standard[9], (TSaveAsFilter{2, 0}));
    EXPECT_EQ(standard[18], (TSaveAsFilter{0, 0}));
    EXPECT_EQ(SaveAsFilterItems(false, 3), (std::vector<TSaveAsFilter>{{1, 3}, {2, 3}}));
    EXPECT_EQ(SaveAsFilterItems(true, 3), (std::vector<TSaveAsFilter>{{2, 3}}));

    const std::string text = SaveAsFilterText(standard);
    // Each item is a label and a pattern, each ended by a zero: 19 items make 38. The string's own
    // terminator then supplies the second zero that closes the list.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\0'), 38);
    EXPECT_NE(text.find(Cp1251("Все файлы")), std::string::npos);
    // The dot in the folder name is no extension, so .BLW is appended here, while .txt in the next
    // case is replaced.
    EXPECT_EQ(WithBlankExtension("C:\\A.B\\NEW"), "C:\\A.B\\NEW.BLW");
    EXPECT_EQ(WithBlankExtension("C:\\NEW.txt"), "C:\\NEW.BLW");
}

// The save dialog answered with a name and a filter position.
struct SaveDialogAnswer {
    // The previous runner is saved before it is replaced and comes back in the destructor, so the
    // answer holds for the enclosing scope only.
    SaveDialogAnswer(std::string name, int index) : saved(RunBlankFileDialog)
    {
        Name() = std::move(name);
        Index() = index;
        RunBlankFileDialog = &Run;
    }
    ~SaveDialogAnswer() { RunBlankFileDialog = saved; }
    // Name, index and the recorded request are static because Run is a static function and has no
    // object to read them from. Two answers alive at once would therefore share them.
    static std::string& Name() { static std::string name; return name; }
    static int& Index() { static int index; return index; }
    static int& OfferedIndex() { static int index; return index; }
    static std::string& Filter() { static std::string filter; return filter; }
    static bool Run(OPENFILENAMEA& request, bool)
    {
        OfferedIndex() = int(request.nFilterIndex);
        const char* end = request.lpstrFilter;
        // The filter list ends with two zeros in a row. The walk stops on the first of them, and
        // the copy below takes that one too, so that every label and pattern keeps its terminator
        // for counting.
        while (*end || *(end + 1))
            ++end;
        Filter().assign(request.lpstrFilter, end + 1);
        // An empty name plays the user's Cancel; the request is left as it came.
        if (Name().empty())
            return false;
        // Copies at most nMaxFile - 1 characters and always terminates the text.
        lstrcpynA(request.lpstrFile, Name().c_str(), int(request.nMaxFile));
        request.nFilterIndex = DWORD(Index());
        return true;
    }
    BlankFileDialogRunner saved;
};

TEST_F(BlankCommandsTest, SaveAsTakesTheNameAndSwitchesTheEditionWhenChosen)
{
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string target = std::string(temp) + "LV_SAVEAS";
    // Removes what an earlier run may have left, so that the file found below can only come from
    // this save.
    DeleteFileA((target + ".BLW").c_str());
    {
        // Position 10 counts from 1 and so is index 9 of the list, where the second run of nine
        // begins. Choosing it must switch the blank's edition.
        SaveDialogAnswer answer(target, 10);  // the first ЗАРЕВИК item
        SendMessageA(editor->HWnd, WM_COMMAND, cmSaveAs, 0);
        // The preselection offered when the dialog opened, before the answer changed the position
        // to 10.
        EXPECT_EQ(SaveDialogAnswer::OfferedIndex(), 1);
        EXPECT_EQ(std::count(SaveDialogAnswer::Filter().begin(), SaveDialogAnswer::Filter().end(), '\0'), 38);
    }
    EXPECT_EQ(editor->FileName, target + ".BLW");
    EXPECT_TRUE(BlankIsZarevik(editor->Blank.Header));
    EXPECT_FALSE(editor->Document.Modified);
    ASSERT_TRUE(GetFileAttributesA((target + ".BLW").c_str()) != INVALID_FILE_ATTRIBUTES);
    DeleteFileA((target + ".BLW").c_str());

    // A cancelled dialog changes nothing.
    editor->SetModified(true);
    {
        SaveDialogAnswer answer("", 1);
        EXPECT_FALSE(editor->SaveAs());
    }
    EXPECT_EQ(editor->FileName, target + ".BLW");
    EXPECT_TRUE(editor->Document.Modified);
}

TEST_F(BlankCommandsTest, NonameBlankIsSavedThroughSaveAs)
{
    // This file name stands for a blank not named yet, so Save must ask for a name instead of
    // writing to it.
    editor->FileName = "C:\\BLANKS\\NONAME.BLW";
    editor->SetModified(true);
    {
        // Cancelled: nothing saved, so a closing window must not go.
        SaveDialogAnswer answer("", 1);
        EXPECT_FALSE(editor->Save(true));
        EXPECT_FALSE(SaveDialogAnswer::Filter().empty());  // the dialog was offered
    }
    EXPECT_EQ(editor->FileName, "C:\\BLANKS\\NONAME.BLW");
    EXPECT_TRUE(editor->Document.Modified);
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    // Already ends in .BLW, so the name must be taken without a second extension.
    const std::string target = std::string(temp) + "LV_NONAME_SAVED.BLW";
    {
        SaveDialogAnswer answer(target, 1);
        EXPECT_TRUE(editor->Save(true));
    }
    EXPECT_EQ(editor->FileName, target);
    EXPECT_FALSE(editor->Document.Modified);
    DeleteFileA(target.c_str());
}

// Positions count from 0, as in a list box selection.
TEST(NewElementKinds, TheLastPositionIsAChart)
{
    EXPECT_EQ(NewElementKindOfItem(6), kKindChart);
    EXPECT_EQ(NewElementKindOfItem(5), kKindCheckbox);
}

}  // namespace

namespace {

TEST_F(BlankCommandsTest, CompilerSettingsAreTheBlanksOwn)
{
    TCompileOptionWords words;
    words.Words[0] = 0;
    // Only the first word is changed in the dialog; these two values must come through its reading
    // and writing untouched.
    words.Words[1] = 2048;
    words.Words[2] = 4096;
    BlankSetCompileOptions(editor->Blank.Header, words);
    {
        // The children form a ring with ChildList as the last one: the walk starts at its Sibling,
        // the first child, and ends after ChildList itself.
        DialogAnswer answer(IDOK, [](TDialog& d) {
            // The first box: names and position records.
            for (TWindowBase* child = d.ChildList ? d.ChildList->Sibling : nullptr; child;
                 child = child == d.ChildList ? nullptr : child->Sibling)
                if (auto* box = dynamic_cast<TButtonGroup*>(child)) {
                    box->SetData(1);
                    // Only the first group is changed, which keeps the expected effect to the
                    // first word.
                    break;
                }
        });
        SendMessageA(editor->HWnd, WM_COMMAND, cmCompilerSettings, 0);
        EXPECT_TRUE(answer.Seen);
    }
    const TCompileOptionWords now = BlankCompileOptions(editor->Blank.Header);
    EXPECT_NE(now.Words[0], 0);
    EXPECT_EQ(now.Words[1], 2048);
    EXPECT_EQ(now.Words[2], 4096);
    EXPECT_TRUE(editor->Document.Modified);

    editor->SetModified(false);
    editor->ReadOnly = true;
    // With no action given, any dialog that opens is just confirmed; on a read-only blank even
    // that must not mark it as modified.
    DialogAnswer answer(IDOK, nullptr);
    SendMessageA(editor->HWnd, WM_COMMAND, cmCompilerSettings, 0);
    EXPECT_FALSE(editor->Document.Modified);
}

}  // namespace

namespace {

// The empty second identifier leaves no gap or extra bar in the text. Flags 3 sets two bits, and
// each adds its own mark. The call also writes the upper-cased identifiers back into the
// parameters, as the check on Idents[0] shows.
TEST(BlankParams, SummaryJoinsTheIdentifiersGivenUpperCased)
{
    TBlankParams params;
    params.MainIdent = "A";
    params.Idents[0] = "b";
    params.Idents[2] = "d";
    params.IdentFlags = 3;
    EXPECT_EQ(IdentSummary(params), "A | B | D" + Cp1251(" +Д +Т"));
    EXPECT_EQ(params.Idents[0], "B");
    params.IdentFlags = 0;
    params.Idents[2].clear();
    EXPECT_EQ(IdentSummary(params), "A | B");
}

TEST_F(BlankCommandsTest, CtrlF5EditsTheBlankParameters)
{
    editor->Blank.Header.Title.SetText("Old");
    BlankSetOption(editor->Blank.Header, kBlankOptAutorun, true);
    BlankSetOption(editor->Blank.Header, kBlankOptHidden, true);
    editor->Blank.Header.FirstIdent.SetText("A");
    editor->Blank.Header.IdentFlags = 0;
    // The starting values are the opposite of what is expected, so the test fails if the callback
    // never runs. They are filled inside it because the controls live only as long as the dialog.
    bool fileNameEnabled = true, closeEnabled = true, topicEnabled = true;
    std::uint16_t optionsAfter = 0xFFFF;
    std::string summary, title;
    {
        DialogAnswer answer(IDOK, [&](TDialog& d) {
            auto& dialog = static_cast<TBlankParamsDialog&>(d);
            fileNameEnabled = IsWindowEnabled(dialog.Inputs[4]->HWnd) != 0;
            if (const char* pictures = std::getenv("LV_SCREENSHOT_DIR"); pictures && *pictures) {
                ShowWindow(d.HWnd, SW_SHOW);
                RedrawWindow(d.HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                SaveWindowPicture(d.HWnd, std::string(pictures) + "/blank-params.bmp");
            }
            // Recalculation on opening off: closing after it goes off and greys.
            SendMessageA(dialog.Options->ItemHandle(0), BM_SETCHECK, BST_UNCHECKED, 0);
            SetWindowTextA(dialog.Inputs[6]->HWnd, "*http://help");
            // Called by hand because BM_SETCHECK, unlike a click, sends the dialog no
            // notification.
            dialog.UpdateControls();
            optionsAfter = dialog.Options->GetData();
            closeEnabled = IsWindowEnabled(dialog.Options->ItemHandle(2)) != 0;
            topicEnabled = IsWindowEnabled(dialog.Topic->HWnd) != 0;
            SetWindowTextA(dialog.Inputs[0]->HWnd, "New");
            // A second answer for the dialog opened from within the first one. It must exist
            // before the bar button is pressed, and it ends with this callback.
            DialogAnswer idents(IDOK, [](TDialog& i) {
                auto& identsDialog = static_cast<TArchiveIdentsDialog&>(i);
                SetWindowTextA(identsDialog.Inputs[1]->HWnd, "b");
                identsDialog.Flags->SetData(3);
            });
            std::uint16_t command = kCmArchiveIdents;
            dialog.OnBarButton(command);
            char text[256] = {};
            // The summary may be a frame around an inner control; the text is then read from the
            // inner one.
            GetWindowTextA(dialog.Summary->Inner ? dialog.Summary->Inner->HWnd : dialog.Summary->HWnd, text,
                           sizeof text);
            summary = text;
        });
        BYTE state[256] = {};
        // Control has to be down in the keyboard state while F5 is handled, since plain F5 opens
        // the formulae window instead.
        state[VK_CONTROL] = 0x80;
        SetKeyboardState(state);
        SendMessageA(editor->HWnd, WM_KEYDOWN, VK_F5, 1);
        BYTE none[256] = {};
        SetKeyboardState(none);
        EXPECT_TRUE(answer.Seen);
        title = answer.Title;
    }
    EXPECT_EQ(title, Cp1251("Параметры бланка"));
    EXPECT_FALSE(fileNameEnabled);
    // Bits 0 and 2 belong to the boxes at those positions: the first was unchecked by hand, and
    // the third had to follow it.
    EXPECT_EQ(optionsAfter & 5, 0);
    EXPECT_FALSE(closeEnabled);
    EXPECT_FALSE(topicEnabled);
    EXPECT_EQ(summary, "A | B" + Cp1251(" +Д +Т"));
    EXPECT_EQ(editor->Blank.Header.Title.Text(), "New");
    // Typed as "b" in the nested dialog, it reaches the header upper-cased once both dialogs are
    // confirmed.
    EXPECT_EQ(editor->Blank.Header.Idents[0].Text(), "B");
    EXPECT_EQ(editor->Blank.Header.IdentFlags, 3);
    EXPECT_FALSE(BlankOption(editor->Blank.Header, kBlankOptHidden));
    EXPECT_EQ(editor->Blank.Header.HelpFile, "*http://help");
    EXPECT_TRUE(editor->HeaderChanged);
    EXPECT_TRUE(editor->Document.Modified);
}

}  // namespace

namespace {

// The system font dialog seen, its fixed-pitch limit read, and cancelled.
struct FontDialogCancel {
    // Static because a hook procedure is a plain callback without an object.
    static inline bool Seen = false;
    static inline HHOOK Hook = nullptr;
    // On HCBT_ACTIVATE wParam is the window about to become active, and "#32770" is the class of
    // system dialogs. Seen limits the cancelling to the first such window.
    static LRESULT CALLBACK Watch(int code, WPARAM wParam, LPARAM lParam)
    {
        char name[32] = {};
        if (code == HCBT_ACTIVATE && GetClassNameA(reinterpret_cast<HWND>(wParam), name, sizeof name) &&
            std::string(name) == "#32770" && !Seen) {
            Seen = true;
            // Posted, not sent: the dialog is only being activated here and takes the command
            // later from its own message loop.
            PostMessageA(reinterpret_cast<HWND>(wParam), WM_COMMAND, IDCANCEL, 0);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
};

TEST_F(BlankCommandsTest, DocumentsFontCommandAsksForTheDocsFont)
{
    // A copy of the whole record, so that the comparison at the end notices a change in any of its
    // fields.
    const LOGFONTA before = StdFontRecs[sfDocs];
    FontDialogCancel::Seen = false;
    // Limited to this thread, which is why no module handle is needed. It must be set before the
    // command, because the call returns only after the dialog has closed.
    FontDialogCancel::Hook = SetWindowsHookExA(WH_CBT, &FontDialogCancel::Watch, nullptr, GetCurrentThreadId());
    SendMessageA(editor->HWnd, WM_COMMAND, cmDocumentFont, 0);
    UnhookWindowsHookEx(FontDialogCancel::Hook);
    EXPECT_TRUE(FontDialogCancel::Seen);
    // Cancelled: the font stays.
    EXPECT_EQ(std::memcmp(&before, &StdFontRecs[sfDocs], sizeof before), 0);
}

}  // namespace
