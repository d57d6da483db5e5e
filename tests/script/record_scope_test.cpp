// Record-handler scope: the look-up order of names, store-back only after
// a handler succeeded, stacks freed at their last pop, and the custom
// dialog action words. A test window stands for the record windows; the
// notifications and the wait run on plain windows.
#include <gtest/gtest.h>

#include <map>

#include <windows.h>

#include "core/message_box.h"
#include "core/process_utils.h"
#include "script/runtime/record_scope.h"
#include "script/runtime/window_waits.h"
#include "ui/window_base.h"

namespace {

// LocateKey gives the place where the name belongs, and inserting there keeps the list in key
// order for later look-ups. The returned pointer is the item now in the list, so a test can watch
// it change.
TTypedValue* AddValue(TTypedValueList& list, const char* name, long double number)
{
    TTypedValue* value = TTypedValue::Create(name, TypeNumber);
    ValueBuffer buffer;
    buffer.SetNumber(number);
    value->SetValue(buffer, TypeNumber);
    std::int32_t index = 0;
    list.LocateKey(ShortStr(name).Raw(), index);
    list.InsertAt(index, value);
    return value;
}

long double NumberOf(const TTypedValue* value)
{
    ValueBuffer buffer;
    ValueType type = TypeNone;
    value->GetValue(buffer, type);
    return buffer.Number();
}

// Plays both the record window and the table view, backed by two maps. The look-ups match case
// exactly and the keys are upper case, so a name in lower case is found only if the scope code
// upper-cased it first.
class TestWindow : public TScopeRecordWindow, public TScopeTableView {
public:
    std::map<std::string, long double> Fields {{"AMOUNT", 1}};
    std::map<std::string, long double> Columns {{"SUM", 2}};

    bool GetFieldValue(const ShortStr& name, ValueBuffer& value, ValueType& type) override
    {
        return Get(Fields, name, value, type);
    }
    bool SetFieldValue(const ShortStr& name, const ValueBuffer& value, ValueType) override
    {
        // The count check comes first because operator[] would create a missing field. The comma
        // makes the answer true even when the stored number is 0.
        return Fields.count(name.Str()) && (Fields[name.Str()] = value.Number(), true);
    }
    bool GetColumnValue(const ShortStr& name, ValueBuffer& value, ValueType& type) override
    {
        return Get(Columns, name, value, type);
    }
    bool SetColumnValue(const ShortStr& name, const ValueBuffer& value, ValueType) override
    {
        return Columns.count(name.Str()) && (Columns[name.Str()] = value.Number(), true);
    }
    bool SelectColumn(const ShortStr& name) override { return Columns.count(name.Str()) > 0; }
    ShortStr CurrentColumn() override { return "SUM"; }

private:
    // A miss leaves value and type untouched and only answers false.
    static bool Get(std::map<std::string, long double>& map, const ShortStr& name, ValueBuffer& value, ValueType& type)
    {
        auto it = map.find(name.Str());
        if (it == map.end())
            return false;
        value.SetNumber(it->second);
        type = TypeNumber;
        return true;
    }
};

// Checks the answer and hands back the number. When the expected answer is not Found, the number
// means nothing and callers drop it.
long double Read(const char* name, ScopeAnswer expected = ScopeAnswer::Found)
{
    ValueBuffer value;
    ValueType type = TypeNone;
    EXPECT_EQ(ReadScopedName(name, value, type), expected) << name;
    return value.Number();
}

}  // namespace

TEST(RecordScope, NamesAreLookedUpInFieldColumnVariableSourceOrder)
{
    TestWindow window;
    TTypedValueList source(4, 4), record(4, 4);
    AddValue(source, "Rate", 7);
    // SUM is in three places with different numbers: 2 as a column, 20 in the record and 70 here.
    // The number read back therefore shows which place was asked first.
    AddValue(source, "SUM", 70);
    AddValue(record, "sum", 20);
    AddValue(record, "Price", 3);
    PushValueSource(&source);
    PushScopeWindow(&window);
    PushScopeTableView();
    // The push only opens a level for a table view; this call puts the view into it.
    SetScopeTableView(&window);
    PushRecordValues(&record);

    EXPECT_EQ(Read("#amount"), 1);          // the window's field
    EXPECT_EQ(Read("sum"), 2);              // a column before the variable
    EXPECT_EQ(Read("price"), 3);            // the upper-cased record copy
    EXPECT_EQ(Read("Rate"), 7);             // the value source, exact name
    Read("rate", ScopeAnswer::Unknown);
    // A name with # asks for the window's field alone, and a miss has an answer of its own instead
    // of Unknown.
    Read("#nothing", ScopeAnswer::NoWindowField);
    ValueBuffer seven;
    seven.SetNumber(7);
    EXPECT_EQ(WriteScopedName("Rate", seven, TypeNumber), ScopeAnswer::Unknown);   // sources are read-only
    EXPECT_EQ(WriteScopedName("#Amount", seven, TypeNumber), ScopeAnswer::Found);
    EXPECT_EQ(window.Fields["AMOUNT"], 7);
    // The empty name, as the get built-in reads it, is the current column's name.
    ValueBuffer current;
    ValueType type = TypeNone;
    ASSERT_EQ(ReadScopedName("", current, type), ScopeAnswer::Found);
    EXPECT_EQ(type, TypeString);
    EXPECT_EQ(current.Text.Str(), "SUM");

    // The scope was given the addresses of local objects, so every level is popped before they go,
    // in the reverse order of the pushes.
    PopRecordValues();
    PopScopeTableView();
    PopScopeWindow();
    PopValueSource();
    Read("#amount", ScopeAnswer::NoWindowField);
}

TEST(RecordScope, ValuesGoBackOnlyAfterSuccessAndTheLastPopFreesTheStack)
{
    TTypedValueList record(4, 4);
    TTypedValue* price = AddValue(record, "PRICE", 3);
    ValueBuffer nine;
    nine.SetNumber(9);
    // The first round stands for a failed handler: the scope's copy is set to 9 but never stored,
    // so the record keeps 3. The second round stores before the pop, and the record then holds 9.
    for (bool succeeded : {false, true}) {
        PushRecordValues(&record);
        ASSERT_TRUE(SetScopedVariable("price", nine, TypeNumber));
        if (succeeded)
            StoreRecordValues(record);
        PopRecordValues();
        EXPECT_EQ(NumberOf(price), succeeded ? 9 : 3);
    }
    PushRecordValues(&record);
    PushRecordValues(&record);
    // Pushing the same record twice makes two levels, each needing its own pop.
    EXPECT_EQ(RecordScopeDepth(), 2);
    PopRecordValues();
    PopRecordValues();
    PopRecordValues();   // one too many does nothing
    EXPECT_EQ(RecordScopeDepth(), 0);
    EXPECT_EQ(FindScopedVariable("PRICE"), nullptr);
    std::vector<std::string> names;
    EXPECT_FALSE(ScopedVariableNames(names));
}

TEST(RecordScope, CustomDialogActionWords)
{
    const struct { const char* text; bool ok; int code; } cases[] = {
        {"first", true, 1}, {"Next", true, 2}, {"PREV", true, 3}, {"last", true, 4},
        {"repeat", true, 5}, {"CONTINUE", true, 6}, {"", true, 0}, {"cont", false, 0}, {"continue ", false, 0},
    };
    for (const auto& c : cases) {
        // 99 is no valid code, so the checks show that a refused word also sets the code to 0.
        // Case is ignored, but the word must be whole: "cont" and a trailing space are refused,
        // while an empty text is accepted as 0.
        std::uint8_t code = 99;
        EXPECT_EQ(ParseCustomDialogAction(c.text, code), c.ok) << c.text;
        EXPECT_EQ(code, c.code) << c.text;
    }
    // The way back gives the word in lower case. 0 and the first number past the end, 7, both give
    // an empty text.
    EXPECT_EQ(CustomDialogActionWord(6).Str(), "continue");
    EXPECT_TRUE(CustomDialogActionWord(0).Empty());
    EXPECT_TRUE(CustomDialogActionWord(7).Empty());
}

namespace {

std::vector<WPARAM> AppCommands;
HWND CommandWindow = nullptr;

// Notes only the command messages, in the order they arrive, and passes every message on to the
// default handling.
LRESULT CALLBACK RecordCommands(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kAppCommandMessage)
        AppCommands.push_back(wParam);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The window is never shown. The class must be registered already, as STATIC is by Windows,
// otherwise the answer is null.
HWND PlainWindow(const char* className)
{
    return CreateWindowExA(0, className, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr),
                           nullptr);
}

}  // namespace

TEST(RecordScope, NotificationsAreDeliveredBeforeTheCallReturns)
{
    WNDCLASSA windowClass {};
    windowClass.lpfnWndProc = RecordCommands;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "RecordScopeCommands";
    RegisterClassA(&windowClass);
    CommandWindow = PlainWindow("RecordScopeCommands");
    ASSERT_NE(CommandWindow, nullptr);
    // The whole service table is saved, then put back before the window it points to is destroyed.
    const BoxWindowServices saved = BoxWindows;
    BoxWindows.MainWindowHandle = [] { return CommandWindow; };
    AppCommands.clear();
    NotifyAccountsChangedNow();
    NotifyJournalChangedNow();
    BoxWindows = saved;
    DestroyWindow(CommandWindow);
    // The test runs no message loop of its own after the two calls, so both commands must have
    // been handled inside them, accounts before journal.
    EXPECT_EQ(AppCommands, (std::vector<WPARAM> {50001, 50004}));
}

TEST(RecordScope, WaitingEndsWhenTheWindowCloses)
{
    TWindowBase window(nullptr);
    window.HWnd = PlainWindow("STATIC");
    ASSERT_NE(window.HWnd, nullptr);
    // Posted before the wait starts, so the waiting loop itself has to fetch and dispatch it;
    // without that the window would stay open and the wait would not end.
    PostMessageA(window.HWnd, WM_CLOSE, 0, 0);   // the static control's default closes it
    WaitWhileWindowOpen(&window);
    EXPECT_FALSE(IsWindow(window.HWnd));
    // A null window must return at once, as there is nothing to wait for.
    WaitWhileWindowOpen(nullptr);

    // A quit on its way ends the wait too: nothing would ever close the
    // window, and the quit stays for the program's loop.
    window.HWnd = PlainWindow("STATIC");
    PostQuitMessage(0);
    WaitWhileWindowOpen(&window);
    MSG msg {};
    // Finding the message shows that the wait left it in place. PM_REMOVE also takes it out, so
    // that no loop in a later test ends on it.
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    DestroyWindow(window.HWnd);
    // Cleared so that the window object does not go out of scope with the handle of a destroyed
    // window.
    window.HWnd = nullptr;
}
