// A filled demo blank whose events run a library routine of an interpreted
// program: keys of the viewer and of a cell, clicks on an output field
// (Ctrl+click edits its shown value), a button, the event options around a
// handler, timers, moving between the stops, recalculation, the script's
// viewer commands and closing.
#include <gtest/gtest.h>

#include <algorithm>

#include "blanks/list/blank_opening.h"

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "blanks/archive/byte_stream.h"
#include "blanks/elements/blank_event.h"
#include "blanks/elements/button_element.h"
#include "blanks/elements/checkbox_element.h"
#include "blanks/model/blank_model.h"
#include "blanks/model/field_element.h"
#include "blanks/viewer/blank_events.h"
#include "blanks/viewer/control_views.h"
#include "blanks/viewer/field_cell_editor.h"
#include "blanks/viewer/field_element_view.h"
#include "blanks/viewer/viewing_machine.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "blank_script_support.h"
#include "dialog_answer.h"
#include "blanks/viewer/document_output.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_host.h"
#include "script/builtins/builtin_tables.h"
#include "script/builtins/office_builtins.h"
#include "script/runtime/text_lines.h"
#include "script/compiler/lexer.h"
#include "script/compiler/library_call.h"
#include "script/compiler/script_library.h"
#include "script/runtime/direct_execution.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"
#include "script/runtime/system_variables.h"
#include "tests/ui/window_picture.h"
#include "ui/input_fields.h"

namespace {

std::vector<std::string>& ShownBoxes()
{
    static std::vector<std::string> texts;
    return texts;
}
int boxAnswer = IDOK;
int WINAPI RecordShownBox(HWND, LPCSTR text, LPCSTR, UINT)
{
    ShownBoxes().push_back(text ? text : "");
    return boxAnswer;
}

struct Calculation {
    int Full = 0, Prepare = 0;
};
Calculation calculations;

class BlankEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = std::make_unique<TScriptLibraryFolder>("lv_blank_events");
        ASSERT_TRUE(library->Ready);
        TScriptLibraryFolder::Write("EVENTS", {"ПРОЦЕДУРА Событие(СТРОКА: e, a, b)",
                                               "  СООБЩЕНИЕ(e + \"|\" + a + \"|\" + b)", "КОНЕЦ_ПРОЦЕДУРЫ"});
        path = TScriptLibraryFolder::Folder() + "\\DEMO.BLW";
        savedBox = BoxFunction;
        BoxFunction = &RecordShownBox;
        boxAnswer = IDOK;
        ShownBoxes().clear();
        savedHooks = ViewerHooks;
        calculations = {};
        ViewerHooks.CalculateBlank = [](TViewingMachine&, bool prepareOnly) {
            ++(prepareOnly ? calculations.Prepare : calculations.Full);
            return true;
        };
        program = CreateScriptModule(nullptr, "DEMO", ModuleKindProgram, nullptr);
        ASSERT_NE(program, nullptr);
        program->InterpreterModule = true;
    }
    void TearDown() override
    {
        BYTE none[256] = {};
        SetKeyboardState(none);
        for (auto& [frame, handle] : frames)
            if (IsWindow(handle)) {
                frame->Viewer()->Calculating = false;
                delete frame;
            }
        DisposeObject(program);
        library.reset();
        ViewerHooks = savedHooks;
        BoxFunction = savedBox;
    }

    // Inputs Sum and Note, the output Total, a button and a check box; the
    // events given as name and options.
    void WriteBlank(const std::vector<std::pair<std::string, std::uint16_t>>& events, const char* archive = "")
    {
        TBlankModel model;
        model.Lines.clear();
        for (int i = 0; i < 12; ++i)
            model.Lines.emplace_back("");
        model.Lines[1] = TTextLine(Cp("Сумма:"));
        model.Header.Archive.SetText(archive);
        auto field = [&](const char* name, std::uint8_t type, int y, std::uint8_t kind = kFieldInput) {
            AddDemoField(model, name, type, y, kind);
        };
        field("Sum", kInputNumber, 2);
        field("Note", kInputString, 4);
        field("Total", kInputString, 6, kFieldOutput);
        auto button = std::make_unique<TButtonElement>(&model, 30, 2, 12, 1);
        button->Text.SetText(Cp("Расчёт"));
        button->Name.SetText("Go");
        button->EventName.SetText("Button:Go");
        button->EditorStop = 1;
        model.Elements.push_back(std::move(button));
        auto box = std::make_unique<TCheckboxElement>(&model, 30, 4, 12, 1);
        box->Variable.SetText("Flag");
        box->Text.SetText(Cp("Срочно"));
        box->EditorStop = 1;
        model.Elements.push_back(std::move(box));
        for (const auto& [name, options] : events) {
            auto event = std::make_unique<TBlankEvent>(name);
            event->SetHandler("EVENTS", Cp("Событие"), options);
            model.Events.push_back(std::move(event));
        }
        StoreBlankFile(model, path);
    }
    TViewingMachine& Open()
    {
        TViewingMachine& viewer = OpenViewer(path, frames);
        viewer.UseProgram(program, false);
        return viewer;
    }
    static void Pump() { PumpMessages(); }
    static void Keys(bool ctrl, bool shift, bool alt)
    {
        BYTE state[256] = {};
        state[VK_CONTROL] = ctrl ? 0x80 : 0;
        state[VK_SHIFT] = shift ? 0x80 : 0;
        state[VK_MENU] = alt ? 0x80 : 0;
        SetKeyboardState(state);
    }
    // A key posted to the window as the user types it, with the modifiers held.
    static void Key(HWND window, unsigned key, bool ctrl = false, bool shift = false)
    {
        Keys(ctrl, shift, false);
        PostMessageA(window, WM_KEYDOWN, key, 1);
        Pump();
        Keys(false, false, false);
    }
    static void Click(TViewingMachine& viewer, int column, int line, WPARAM buttons, bool alt)
    {
        const POINT at = viewer.PixelsOfTextPos(column, line);
        Keys((buttons & MK_CONTROL) != 0, (buttons & MK_SHIFT) != 0, alt);
        PostMessageA(viewer.HWnd, WM_LBUTTONDOWN, buttons | MK_LBUTTON, MAKELPARAM(at.x + 3, at.y + 3));
        PostMessageA(viewer.HWnd, WM_LBUTTONUP, buttons, MAKELPARAM(at.x + 3, at.y + 3));
        Pump();
        Keys(false, false, false);
    }
    static TFieldElementView* FieldOf(TViewingMachine& viewer, const std::string& name)
    {
        for (const auto& element : viewer.Document.Elements)
            if (auto* field = AsFieldView(element.get()); field && field->FieldName() == name)
                return field;
        return nullptr;
    }
    template <class T>
    static T* First(TViewingMachine& viewer)
    {
        for (const auto& element : viewer.Document.Elements)
            if (auto* found = dynamic_cast<T*>(element.get()))
                return found;
        return nullptr;
    }
    static void ShowOutput(TFieldElementView& field, const char* text)
    {
        ValueBuffer value;
        value.Text = ShortStr(text);
        field.SetValueText(value, TypeString);
    }

    std::unique_ptr<TScriptLibraryFolder> library;
    std::string path;
    TScriptModule* program = nullptr;
    TViewerHooks savedHooks;
    MessageBoxFunction savedBox = nullptr;
    std::vector<std::pair<TViewFrame*, HWND>> frames;
};

TEST_F(BlankEventsTest, KeysAndClicksFireTheirEventsWithTheirTexts)
{
    WriteBlank({{"Shift+F5", 0}, {"Shift+F2", 0}, {"Ctrl+Alt+Click", 0}, {"Button:Go", 0}, {"Export:Text", 0}});
    TViewingMachine& viewer = Open();
    TFieldElementView* note = FieldOf(viewer, "Note");
    TFieldElementView* total = FieldOf(viewer, "Total");
    ASSERT_TRUE(note && total && note->CellEditor);

    SetFocus(viewer.HWnd);
    Key(viewer.HWnd, VK_F5, false, true);
    // A key without an event of its name fires nothing.
    Key(viewer.HWnd, VK_F6, false, true);

    SetFocus(note->CellEditor->HWnd);
    SendMessageA(note->CellEditor->HWnd, WM_SETTEXT, 1, reinterpret_cast<LPARAM>("a \"quoted\" line"));
    Key(note->CellEditor->HWnd, VK_F2, false, true);

    ShowOutput(*total, "42.00");
    Click(viewer, total->X + 1, total->Y, MK_CONTROL, true);
    // Shift alone has no click event on this blank; a click beside the field finds nothing.
    Click(viewer, total->X + 1, total->Y, MK_SHIFT, false);
    Click(viewer, 2, 10, MK_CONTROL, true);

    auto* button = First<TButtonElementView>(viewer);
    ASSERT_TRUE(button && button->Window);
    SendMessageA(button->Window->HWnd, BM_CLICK, 0, 0);
    Pump();

    // The Word export fires the blank's export event instead; without the
    // handler's request no standard export follows.
    static int exported;
    exported = 0;
    ViewerHooks.ExportBlankReport = [](TViewingMachine&, const std::string&) { ++exported; };
    SendMessageA(viewer.HWnd, WM_COMMAND, kCmWordExport, 0);
    EXPECT_EQ(exported, 0);
    EXPECT_FALSE(viewer.ExportEvent(1, "EXCEL "));
    // Writer's export tells the event the suite's application word.
    ViewerHooks.OfficeSuiteAvailable = [] { return true; };
    viewer.Calculated = true;
    SendMessageA(viewer.HWnd, WM_COMMAND, 50023, 0);

    const std::vector<std::string> expected = {"Shift+F5||", "Shift+F2|Note|a \"quoted\" line",
                                               "Ctrl+Alt+Click|Total|42.00", "Button:Go|Go|" + Cp("Расчёт"),
                                               "Export:Text||WORD ", "Export:Text||OPENOFFICE WRITER "};
    EXPECT_EQ(ShownBoxes(), expected);
    EXPECT_FALSE(viewer.EventRunning);
    // A menu entry of the blank-event kind fires it in the viewer's frame,
    // with an empty text; any other window takes nothing.
    ShownBoxes().clear();
    EXPECT_TRUE(FireViewerEvent(viewer.Parent->HWnd, "Shift+F5"));
    EXPECT_EQ(ShownBoxes(), std::vector<std::string>{"Shift+F5||"});
    EXPECT_FALSE(FireViewerEvent(GetDesktopWindow(), "Shift+F5"));
    // Without a program no event runs.
    viewer.UseProgram(nullptr, false);
    EXPECT_FALSE(viewer.FireEvent("Shift+F5", "", ""));
}

// A menu entry or toolbar button that fires a blank event: the filled
// blank keeps the command for itself, enables it while its blank has that
// event and fires it as the main window hands it on.
TEST_F(BlankEventsTest, EventCommandsOfTheMenusAreTheViewersWhileItsBlankHasTheEvent)
{
    WriteBlank({{"Check", 0}});
    TViewingMachine& viewer = Open();
    ViewerHooks.BlankEventCommand = [](std::uint16_t command, std::string& event) {
        event = command == 37701 ? "Check" : command == 39951 ? "Missing" : "";
        return !event.empty();
    };
    EXPECT_TRUE(viewer.CommandEnabled(37701));
    EXPECT_FALSE(viewer.CommandEnabled(39951));
    for (WPARAM command : {37701, 39951})
        SendMessageA(viewer.HWnd, WM_COMMAND, command, 0);
    Pump();
    EXPECT_EQ(ShownBoxes(), std::vector<std::string>{"Check||"});
}

TEST_F(BlankEventsTest, CtrlClickEditsTheShownValueWithoutRecalculating)
{
    WriteBlank({});
    TViewingMachine& viewer = Open();
    TFieldElementView* total = FieldOf(viewer, "Total");
    ASSERT_TRUE(total);
    ShowOutput(*total, "1.00");
    std::string title;
    {
        DialogAnswer answer(IDOK, [&](TDialog& dialog) {
            auto* field = dynamic_cast<TInputField*>(dialog.FirstChildThat(
                [](TWindowBase* child) { return dynamic_cast<TInputField*>(child) != nullptr; }));
            ASSERT_NE(field, nullptr);
            char shown[64] = {};
            GetWindowTextA(field->HWnd, shown, sizeof shown);
            EXPECT_STREQ(shown, "1.00");
            SetWindowTextA(field->HWnd, Cp("исправлено").c_str());
            if (const char* pictures = std::getenv("LV_SCREENSHOT_DIR"); pictures && *pictures) {
                // Shown and painted before the picture: the answer comes at activation.
                ShowWindow(dialog.HWnd, SW_SHOW);
                for (int i = 0; i < 20; ++i) {
                    RedrawWindow(dialog.HWnd, nullptr, nullptr,
                                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
                    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
                }
                SaveWindowPicture(dialog.HWnd, std::string(pictures) + "/output-value-dialog.bmp");
            }
        });
        Click(viewer, total->X, total->Y, MK_CONTROL, false);
        EXPECT_TRUE(answer.Seen);
        title = answer.Title;
    }
    EXPECT_EQ(title, std::string(LoadResString(10980).View()));
    EXPECT_EQ(total->Display->Text, Cp("исправлено"));
    EXPECT_EQ(calculations.Full + calculations.Prepare, 0);

    // Cancelled: the value stays; an empty cell opens nothing.
    {
        DialogAnswer answer(IDCANCEL, [](TDialog&) {});
        Click(viewer, total->X, total->Y, MK_CONTROL, false);
        EXPECT_TRUE(answer.Seen);
    }
    EXPECT_EQ(total->Display->Text, Cp("исправлено"));
    {
        DialogAnswer answer(IDOK, [](TDialog&) {});
        Click(viewer, 2, 10, MK_CONTROL, false);
        EXPECT_FALSE(answer.Seen);
    }
}

TEST_F(BlankEventsTest, EventOptionsDecideDeclaringReloadingAndTakingBack)
{
    struct Case {
        std::uint16_t options;
        int prepared;  // reloads: the prepare-only calculation runs
    };
    const Case cases[] = {
        {0, 0},
        {kEventReload, 0},  // reload without refresh is ignored
        {kEventRefresh, 0},
        {kEventRefresh | kEventReload, 1},
        {kEventReread, 0},
    };
    for (const Case& c : cases) {
        WriteBlank({{"Ctrl+F7", c.options}});
        TViewingMachine& viewer = Open();
        calculations = {};
        ShownBoxes().clear();
        EXPECT_TRUE(viewer.FireEvent("Ctrl+F7", "a", "b")) << c.options;
        EXPECT_EQ(calculations.Prepare, c.prepared) << c.options;
        EXPECT_EQ(calculations.Full, 0);
        EXPECT_EQ(ShownBoxes(), std::vector<std::string>{"Ctrl+F7|a|b"});
    }
}

TEST_F(BlankEventsTest, TimersFireWhileIdleOnly)
{
    WriteBlank({{"Timer:500", 0}, {"Timer:0", 0}, {"Timer:x", 0}, {"Timer:", 0}, {"Timer:70000", 0}});
    TViewingMachine& viewer = Open();
    ASSERT_EQ(viewer.Timers.size(), 1u);
    EXPECT_EQ(viewer.Timers[0].Id, 10000u);
    EXPECT_EQ(viewer.Timers[0].Event, "Timer:500");

    ShownBoxes().clear();
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1250)) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        else
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    EXPECT_GE(ShownBoxes().size(), 1u);
    EXPECT_LE(ShownBoxes().size(), 3u);
    for (const std::string& text : ShownBoxes())
        EXPECT_EQ(text, "Timer:500||");

    // While a handler runs or the blank calculates, ticks are dropped.
    ShownBoxes().clear();
    for (bool* flag : {&viewer.EventRunning, &viewer.Calculating, &viewer.TimerGuard}) {
        *flag = true;
        SendMessageA(viewer.HWnd, WM_TIMER, 10000, 0);
        *flag = false;
    }
    EXPECT_TRUE(ShownBoxes().empty());
    SendMessageA(viewer.HWnd, WM_TIMER, 10000, 0);
    EXPECT_EQ(ShownBoxes().size(), 1u);
}

TEST_F(BlankEventsTest, StopsWrapAndRecalculationKeepsInputsAndDropsRunTimeButtons)
{
    WriteBlank({});
    TViewingMachine& viewer = Open();
    TFieldElementView* sum = FieldOf(viewer, "Sum");
    TFieldElementView* note = FieldOf(viewer, "Note");
    auto* box = First<TCheckboxElementView>(viewer);
    ASSERT_TRUE(sum && note && box);

    // The check box is the last stop: Tab wraps to the first, Shift+Tab back.
    viewer.CurrentElement = box;
    SendMessageA(viewer.HWnd, kMsgCellNext, VK_TAB, 0);
    EXPECT_EQ(viewer.CurrentElement, sum);
    SendMessageA(viewer.HWnd, kMsgCellPrevious, VK_TAB, 0);
    EXPECT_EQ(viewer.CurrentElement, box);

    // An invalid number keeps the focus at its field and stops the recalculation.
    SetFocus(sum->CellEditor->HWnd);
    Pump();
    viewer.CurrentElement = sum;
    SendMessageA(sum->CellEditor->HWnd, WM_SETTEXT, 1, reinterpret_cast<LPARAM>("12a"));
    SendMessageA(viewer.HWnd, kMsgCellNext, VK_TAB, 0);
    EXPECT_EQ(viewer.CurrentElement, sum);
    EXPECT_EQ(ShownBoxes().size(), 1u);
    EXPECT_FALSE(viewer.CommandEnabled(kCmRecalculate));
    SendMessageA(viewer.HWnd, WM_COMMAND, kCmRecalculate, 0);
    Key(viewer.HWnd, VK_F7);
    EXPECT_EQ(calculations.Full, 0);
    EXPECT_EQ(ShownBoxes().size(), 2u);  // F7 complained once more
    // The focus went elsewhere with the invalid text left behind: the field
    // complains and takes the focus back.
    ShownBoxes().clear();
    viewer.CurrentElement = note;
    SendMessageA(viewer.HWnd, kMsgCellInvalid, LOWORD(reinterpret_cast<UINT_PTR>(note->CellEditor->HWnd)),
                 reinterpret_cast<LPARAM>(sum));
    EXPECT_EQ(viewer.CurrentElement, sum);
    EXPECT_EQ(ShownBoxes().size(), 1u);
    // An element that is gone by the time the message arrives is ignored.
    SendMessageA(viewer.HWnd, kMsgCellInvalid, LOWORD(reinterpret_cast<UINT_PTR>(note->CellEditor->HWnd)), 12345);
    EXPECT_EQ(ShownBoxes().size(), 1u);
    ShownBoxes().clear();

    SendMessageA(sum->CellEditor->HWnd, WM_SETTEXT, 1, reinterpret_cast<LPARAM>("12.50"));
    SendMessageA(note->CellEditor->HWnd, WM_SETTEXT, 1, reinterpret_cast<LPARAM>("kept"));
    box->SetCheckboxState(true);
    auto made = std::make_unique<TButtonElementView>(&viewer.Blank, 50, 8, 8, 1);
    made->AddedAtRunTime = true;
    made->Text.SetText("Run");
    made->MakeButtonWindow(viewer, 0);
    TButtonElementView* runTime = made.get();
    viewer.Document.Elements.push_back(std::move(made));
    const std::size_t before = viewer.Document.Elements.size();

    SetFocus(viewer.HWnd);
    Key(viewer.HWnd, VK_F7);
    EXPECT_EQ(calculations.Full, 1);
    EXPECT_EQ(viewer.Document.Elements.size(), before - 1);
    for (const auto& element : viewer.Document.Elements)
        EXPECT_NE(element.get(), runTime);
    EXPECT_EQ(FieldOf(viewer, "Sum"), sum);
    EXPECT_EQ(sum->CellEditor->FirstLine(), "12.50");
    EXPECT_EQ(note->CellEditor->FirstLine(), "kept");
    EXPECT_TRUE(box->CheckboxState());
    EXPECT_NE(FieldOf(viewer, "Total"), nullptr);
    EXPECT_TRUE(viewer.Calculated);

    // Ctrl+Enter posts the recalculation.
    SetFocus(viewer.HWnd);
    Key(viewer.HWnd, VK_RETURN, true);
    EXPECT_EQ(calculations.Full, 2);
    EXPECT_TRUE(ShownBoxes().empty());
}

// Page Up and Down (from a cell too), Home, End and the arrows move the
// caret over the blank and scroll to it; the field stays current, so Enter
// goes on to the next field and nothing is recalculated.
TEST_F(BlankEventsTest, PageKeysMoveTheCaretAndKeepTheCurrentField)
{
    WriteBlank({});
    TViewingMachine& viewer = Open();
    TFieldElementView* sum = FieldOf(viewer, "Sum");
    ASSERT_TRUE(sum && sum->CellEditor && viewer.Scroller);
    SetFocus(sum->CellEditor->HWnd);
    Pump();
    ASSERT_EQ(viewer.CurrentElement, sum);
    const TScroller& s = *viewer.Scroller;
    const int page = s.YPage, lastLine = std::max<int>(s.YRange, 1), lastColumn = std::max<int>(s.XRange, 1);
    viewer.CaretColumn = 3;
    viewer.CaretLine = 2;
    struct Case {
        unsigned key;
        bool ctrl, fromCell;
        int column, line;
    };
    const Case cases[] = {
        {VK_NEXT, false, true, 3, std::min(2 + page + 1, lastLine + 1)},
        {VK_NEXT, true, true, 3, lastLine},
        {VK_PRIOR, false, true, 3, std::max(lastLine - (page + 1), 1)},
        {VK_PRIOR, true, false, 3, 1},
        {VK_END, false, false, lastColumn, 1},
        {VK_HOME, false, false, 1, 1},
        {VK_LEFT, false, false, 1, 1},
        {VK_RIGHT, false, false, 2, 1},
        {VK_DOWN, false, true, 2, 2},
        {VK_UP, false, false, 2, 1},
        {VK_UP, false, false, 2, 1},
    };
    for (const Case& c : cases) {
        Key(c.fromCell ? sum->CellEditor->HWnd : viewer.HWnd, c.key, c.ctrl);
        EXPECT_EQ(viewer.CaretColumn, c.column) << c.key << " " << c.ctrl;
        EXPECT_EQ(viewer.CaretLine, c.line) << c.key << " " << c.ctrl;
        EXPECT_EQ(viewer.CurrentElement, sum) << c.key << " " << c.ctrl;
        if (c.key == VK_NEXT || c.key == VK_PRIOR) {
            EXPECT_EQ(s.YPos, std::clamp(c.line - 1, 0, std::max<int>(s.YRange - s.YPage, 0))) << c.key;
        }
    }
    // The scroll bars take the caret along: line and column follow the
    // scroll position.
    viewer.CaretLine = 7;
    viewer.CaretColumn = 9;
    SendMessageA(viewer.HWnd, WM_VSCROLL, SB_TOP, 0);
    SendMessageA(viewer.HWnd, WM_HSCROLL, SB_TOP, 0);
    EXPECT_EQ(viewer.CaretLine, s.YPos + 1);
    EXPECT_EQ(viewer.CaretColumn, s.XPos + 1);
    EXPECT_EQ(viewer.CurrentElement, sum);

    // Enter in the cell goes on to the next stop: nothing is recalculated.
    TBlankElement* next = viewer.StopElement(0);
    ASSERT_TRUE(next && next != sum);
    SendMessageA(viewer.HWnd, kMsgCellNext, VK_RETURN, 0);
    EXPECT_EQ(viewer.CurrentElement, next);
    EXPECT_EQ(calculations.Full, 0);
    EXPECT_TRUE(ShownBoxes().empty());
}

// The menu's cut, copy and paste act on the cell the user typed in, which
// also takes the focus back when the window is activated with no element
// current (as after a handler that failed); a command no one takes ends.
TEST_F(BlankEventsTest, TheCellTheUserTypedInTakesTheEditCommandsAndTheFocusBack)
{
    WriteBlank({});
    TViewingMachine& viewer = Open();
    TFieldElementView* note = FieldOf(viewer, "Note");
    ASSERT_TRUE(note && note->CellEditor && viewer.Parent);
    const HWND cell = note->CellEditor->HWnd, frame = viewer.Parent->HWnd;
    SetFocus(cell);
    Pump();
    ASSERT_EQ(viewer.CurrentElement, note);
    for (const char c : std::string("abc"))
        PostMessageA(cell, WM_CHAR, static_cast<BYTE>(c), 1);
    Pump();
    Key(cell, VK_TAB);
    Key(GetFocus(), VK_TAB, false, true);  // back in the cell, its text selected
    ASSERT_EQ(GetFocus(), cell);
    Key(cell, VK_NEXT);  // passed on to the viewer, which remembers the cell
    auto clipboardText = [] {
        std::string text;
        if (!OpenClipboard(nullptr))
            return text;
        if (HANDLE data = GetClipboardData(CF_TEXT)) {
            text = static_cast<const char*>(GlobalLock(data));
            GlobalUnlock(data);
        }
        CloseClipboard();
        return text;
    };
    EXPECT_EQ(SendMessageA(viewer.HWnd, kCommandEnabledMessage, cmCopy, 0), 1);
    SendMessageA(frame, WM_COMMAND, cmCopy, 0);  // Правка → Копировать
    EXPECT_EQ(clipboardText(), "abc");

    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 3);
    std::memcpy(GlobalLock(block), "xy", 3);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
    Key(cell, VK_END);
    EXPECT_EQ(SendMessageA(viewer.HWnd, kCommandEnabledMessage, cmPaste, 0), 1);
    SendMessageA(frame, WM_COMMAND, cmPaste, 0);
    Pump();
    EXPECT_EQ(note->CellEditor->FirstLine().substr(0, 5), "abcxy");
    // A command neither the viewer nor the cell takes comes back once and ends.
    EXPECT_EQ(SendMessageA(frame, WM_COMMAND, 39999, 0), 0);

    viewer.CurrentElement = nullptr;
    SetFocus(nullptr);
    SetFocus(frame);
    Pump();
    EXPECT_EQ(GetFocus(), cell);
    EXPECT_EQ(viewer.CurrentElement, note);
}

TEST_F(BlankEventsTest, ScriptCommandsAndClosing)
{
    WriteBlank({});
    TViewingMachine& viewer = Open();
    const std::vector<std::string> list{"copies=2"};
    EXPECT_FALSE(ViewerButtonCommand(&viewer, "RECALC", &list));
    EXPECT_FALSE(ViewerButtonCommand(&viewer, "recalc", nullptr));
    EXPECT_FALSE(ViewerButtonCommand(nullptr, "RECALC", nullptr));
    EXPECT_EQ(calculations.Full, 0);
    EXPECT_TRUE(ViewerButtonCommand(&viewer, "RECALC", nullptr));
    EXPECT_EQ(calculations.Full, 1);
    EXPECT_TRUE(ViewerButtonCommand(&viewer, "REFRESH", nullptr));

    // Changed inputs of a blank without an archive: no question.
    TFieldElementView* sum = FieldOf(viewer, "Sum");
    ASSERT_TRUE(sum);
    viewer.CurrentElement = sum;
    sum->SetChanged(true);
    viewer.Calculating = true;
    EXPECT_FALSE(viewer.CanClose());
    viewer.Calculating = false;
    EXPECT_TRUE(viewer.CanClose());
    EXPECT_TRUE(ShownBoxes().empty());

    const HWND frame = frames.back().second;
    EXPECT_TRUE(ViewerButtonCommand(&viewer, "CLOSE", nullptr));
    Pump();
    EXPECT_FALSE(IsWindow(frame));

    // With an archive the question comes; Cancel keeps the window open.
    WriteBlank({}, "DEMO");
    TViewingMachine& archived = Open();
    ViewerHooks.FindArchiveFile = [](const std::string&, bool) { return std::string("C:\\LV\\DEMO.BAR"); };
    archived.CurrentElement = FieldOf(archived, "Sum");
    FieldOf(archived, "Sum")->SetChanged(true);
    boxAnswer = IDCANCEL;
    EXPECT_FALSE(archived.CanClose());
    ASSERT_EQ(ShownBoxes().size(), 1u);
    EXPECT_EQ(ShownBoxes()[0], std::string(LoadResString(10982).View()) + "C:\\LV\\DEMO.BAR ?");
    boxAnswer = IDNO;
    EXPECT_TRUE(archived.CanClose());
}

}  // namespace

namespace {

// The built-ins a script steers viewers with: a command and an event on
// the active document window's viewer, an event and the export of the
// run's own blank.
TEST_F(BlankEventsTest, TheViewerBuiltInsReachTheActiveAndTheRunsBlank)
{
    WriteBlank({{"Shift+F5", 0}});
    TViewingMachine& viewer = Open();
    const HWND frame = frames.back().second;
    static HWND active;
    active = frame;
    const auto savedActive = BuiltinHost.ActiveDocumentWindow;
    BuiltinHost.ActiveDocumentWindow = [] { return active; };
    InstallDocumentOperations();
    TTextVariable* list = CreateTextVariable("list");
    ASSERT_NE(list, nullptr);
    TextObjectAddLine(list, "copies=2");

    auto answer = [&](FunctionBody body, void* block) {
        ValueBuffer value;
        ValueType type = TypeNone;
        EXPECT_TRUE(body(program, block, value, type));
        EXPECT_EQ(type, TypeLogical);
        return value.Logical();
    };
    auto command = [&](const char* text, TTextVariable* lines) {
        std::uint8_t block[260] = {};
        TBlock b(block, sizeof block);
        b.PutText(0, ShortStr(text));
        b.PutPointer(256, lines);
        return answer(FnViewerCommand, block);
    };
    auto event = [&](const char* name, const char* text, bool activeOne) {
        std::uint8_t block[513] = {};
        TBlock b(block, sizeof block);
        b.PutText(0, ShortStr(name));
        b.PutText(256, ShortStr(text));
        b.PutByte(512, activeOne ? 1 : 0);
        return answer(FnFireViewerEvent, block);
    };
    auto exportTo = [&](const char* application, const std::string& options) {
        std::uint8_t block[512] = {};
        TBlock b(block, sizeof block);
        b.PutText(0, ShortStr(application));
        b.PutText(256, ShortStr(options));
        return answer(FnExportDocument, block);
    };

    // A list where the command takes none: refused, the viewer stays.
    EXPECT_FALSE(command("CLOSE", list));
    Pump();
    EXPECT_TRUE(IsWindow(frame));
    EXPECT_FALSE(command("RECALC", list));
    EXPECT_FALSE(command("SHRED", nullptr));
    EXPECT_EQ(calculations.Full, 0);
    EXPECT_TRUE(command("RECALC", nullptr));
    EXPECT_EQ(calculations.Full, 1);

    // The event of the active viewer, and of the run's blank.
    EXPECT_TRUE(event("Shift+F5", "a", true));
    EXPECT_FALSE(event("Shift+F5", "b", false));  // the run shows no blank yet
    SetRunOwner(program, viewer.Parent);
    EXPECT_TRUE(event("Shift+F5", "c", false));
    EXPECT_FALSE(event("Ctrl+F9", "", false));  // the blank has no such event
    EXPECT_EQ(ShownBoxes(), (std::vector<std::string>{"Shift+F5||a", "Shift+F5||c"}));

    // The run's blank exported through lvsheet's XML task file.
    const std::string xml = TScriptLibraryFolder::Folder() + "\\EXPORT.XML";
    EXPECT_TRUE(exportTo("XML ", xml));
    EXPECT_TRUE(std::filesystem::exists(xml));
    EXPECT_FALSE(exportTo("XML ", "Z:\\no\\such\\EXPORT.XML"));
    SetRunOwner(program, nullptr);
    EXPECT_FALSE(exportTo("XML ", xml));

    EXPECT_TRUE(command("CLOSE", nullptr));
    Pump();
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_FALSE(command("RECALC", nullptr));  // no viewer: false
    EXPECT_FALSE(event("Shift+F5", "", true));
    BuiltinHost.ActiveDocumentWindow = savedActive;
    DisposeObject(list);
}

TEST_F(BlankEventsTest, TheRunningProgramReachesItsBlank)
{
    WriteBlank({});
    TViewingMachine& viewer = Open();
    TFieldElementView* sum = FieldOf(viewer, "Sum");
    TFieldElementView* note = FieldOf(viewer, "Note");
    ASSERT_TRUE(sum && note);

    viewer.SetTitle(Cp("Акт сверки"));
    char caption[128] = {};
    GetWindowTextA(frames.back().second, caption, sizeof caption);
    EXPECT_EQ(std::string(caption), Cp("Акт сверки"));

    ValueBuffer value;
    value.SetNumber(12.5L);
    EXPECT_TRUE(viewer.AssignFieldValue("Sum", 0, value, TypeNumber));
    std::string text;
    EXPECT_TRUE(viewer.FieldValueText("Sum", 0, text));
    EXPECT_EQ(text, "12.5");
    EXPECT_FALSE(viewer.FieldValueText("Sum", 1, text));
    EXPECT_FALSE(viewer.AssignFieldValue("Nothing", 0, value, TypeNumber));

    viewer.CurrentElement = sum;
    viewer.FocusField("Note");
    EXPECT_EQ(viewer.CurrentElement, note);
    viewer.FocusField("Total");  // an output field: nothing moves
    viewer.FocusField("note");   // case matters
    EXPECT_EQ(viewer.CurrentElement, note);
    SetFocus(note->CellEditor->HWnd);
    Pump();
    viewer.CurrentElement = sum;
    SetFocus(sum->CellEditor->HWnd);
    Pump();
    SendMessageA(sum->CellEditor->HWnd, WM_SETTEXT, 1, reinterpret_cast<LPARAM>("12a"));
    ShownBoxes().clear();
    viewer.FocusField("Note");
    EXPECT_EQ(viewer.CurrentElement, sum);
    EXPECT_EQ(ShownBoxes().size(), 1u);

    // The script's services find the viewer through the program's run owner.
    InstallViewerEventServices();
    std::vector<std::string> settings;
    EXPECT_FALSE(SystemListServices.GetPageSettings(program, settings));
    SetRunOwner(program, &viewer);
    EXPECT_TRUE(SystemListServices.GetPageSettings(program, settings));
    ASSERT_FALSE(settings.empty());
    EXPECT_EQ(settings[0].rfind("FieldL=", 0), 0u);
    SystemValueServices.SetViewingTitle(program, ShortStr("T2"));
    EXPECT_EQ(viewer.Blank.Header.Title.Text(), "T2");
    ShortStr file, header;
    ASSERT_TRUE(SystemValueServices.BlankFile(program, file));
    EXPECT_EQ(file.Str(), viewer.FileName);
    ASSERT_TRUE(SystemValueServices.BlankHeader(program, header));
    EXPECT_EQ(header.Str(), "T2");
    SetRunOwner(program, nullptr);
    EXPECT_FALSE(SystemValueServices.BlankFile(program, file));
}

}  // namespace
