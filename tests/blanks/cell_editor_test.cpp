// The in-place cell editor of filled blanks: the entry rules on the text
// alone, then real cells over a spy viewing machine under the desktop, with
// keys posted as the user types them and the messages the cells send to
// their viewing machine recorded.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "blanks/editor/universal_editor.h"
#include "blanks/viewer/cell_entry_rules.h"
#include "blanks/viewer/field_cell_editor.h"
#include "blanks/viewer/field_element_view.h"
#include "core/date_text.h"
#include "core/message_box.h"
#include "core/number_display.h"
#include "viewer_fixture.h"

namespace {

// ------------------------------------------------------------ the rules --

TEST(CellEntryRules, NumberTypingFromAnEmptyCell)
{
    // Keys are typed one after the other into an empty entry. With -1 decimals the number of
    // places is not limited, and 0 allows no point at all.
    struct Case {
        const char* keys;
        int decimals;
        const char* expected;
    } cases[] = {
        {"12,5", 2, "12.5"},
        {"12,56", 2, "12.56"},
        {"12,567", 2, "12.56"},  // a third decimal is refused
        {"12.5", 0, "125"},      // no point with 0 decimals
        {"--5", 2, "-5"},        // one minus only
        {"5-+", 2, "5"},         // "+" removes it
        {"0078", -1, "78"},      // typing at the end drops the zeros one by one
        {"1,2,3", -1, "12.3"},   // a second point moves the point
        {"x1", 2, "1"},          // letters are refused
        {",5", 2, ".5"},
    };
    for (const Case& c : cases) {
        TNumberEntry entry{"", 0};
        // Typing "1,2,3" gives "1.2" after three keys. The second comma takes the point to the
        // caret, making "12.", and the 3 then gives "12.3".
        for (const char* k = c.keys; *k; ++k)
            NumberTypedChar(entry, *k, c.decimals, false, false);
        EXPECT_EQ(entry.Text, c.expected) << c.keys << " with " << c.decimals << " decimals";
    }
}

TEST(CellEntryRules, NumberTypingAtTheCaret)
{
    struct Case {
        const char* text;
        // The caret is the number of characters to its left: 3 in "12.56" is just behind the
        // point.
        int caret;
        char ch;
        int decimals;
        bool overwrite;
        const char* expected;
        int caretAfter;
        // Three outcomes are told apart: the text changed, the key was refused, or the caret alone
        // moved. For "12.5" with the caret at 1, a comma jumps to 3, behind the existing point.
        TEntryResult result;
    } cases[] = {
        {"12.56", 3, '7', 2, false, "12.76", 4, TEntryResult::Typed},   // a full fraction: replaced
        {"12.56", 5, '7', 2, false, "12.56", 5, TEntryResult::Refused},  // beyond the places
        {"0", 1, '7', 2, false, "7", 1, TEntryResult::Typed},            // the lone zero gives way
        {"007", 3, '8', -1, false, "078", 3, TEntryResult::Typed},
        {"12.5", 1, ',', 2, false, "12.5", 3, TEntryResult::CaretMoved},  // with the jump setting
        {"15", 1, '3', 2, true, "13", 2, TEntryResult::Typed},            // overwrite
        {"-5", 2, '+', 2, false, "5", 1, TEntryResult::Typed},
    };
    for (const Case& c : cases) {
        TNumberEntry entry{c.text, c.caret};
        // The last argument is the jump setting, switched on here for the comma row alone. Without
        // it a second point would be moved, as in the test above.
        const TEntryResult result = NumberTypedChar(entry, c.ch, c.decimals, c.overwrite, c.ch == ',');
        EXPECT_EQ(result, c.result) << c.text << " + " << c.ch;
        EXPECT_EQ(entry.Text, c.expected) << c.text << " + " << c.ch;
        EXPECT_EQ(entry.Caret, c.caretAfter) << c.text << " + " << c.ch;
    }
}

TEST(CellEntryRules, NumberTextsNormaliseAndReadExactly)
{
    EXPECT_EQ(NumberTextNormalize(" 12. "), "12.0");
    EXPECT_EQ(NumberTextNormalize(""), "0");
    // A start value that no read below yields, so the 0 read from an empty text must really have
    // been stored.
    long double value = -1;
    ASSERT_TRUE(ReadNumberText("12.", value));
    EXPECT_EQ(value, 12.0L);
    ASSERT_TRUE(ReadNumberText("", value));
    EXPECT_EQ(value, 0.0L);
    for (const char* bad : {"1.2.3", "12a", "-", "1e5", "1 2"})
        EXPECT_FALSE(ReadNumberText(bad, value)) << bad;
    // A half-typed number has to be allowed while it is being entered, though "-" is refused above
    // as a finished number.
    for (const char* entry : {"-", "+", ".", "-12.5", "007"})
        EXPECT_TRUE(IsNumberEntryText(entry)) << entry;
    // 80 bits: a value a double cannot hold survives the cell text.
    ASSERT_TRUE(ReadNumberText("12345678901234567.25", value));
    // The whole part is above 2^53 and needs 54 bits, and the quarter needs 2 more. A double has
    // 53, so the value passes through long double all the way.
    EXPECT_EQ(NumberCellText(value, 2), "12345678901234567.25");
    EXPECT_EQ(NumberCellText(12.5L, -1), "12.5");
    EXPECT_EQ(NumberCellText(0.0L, 2), "0.00");
}

TEST(CellEntryRules, DatesByFieldWidthAndTimes)
{
    // Sets the shared date picture first, so the results do not depend on what ran before.
    SetProgramDatePicture("dd.mm.yyyy");
    EXPECT_EQ(DayNumberToFieldText(8, EncodeDayNumber(31, 12, 2024)), "31.12.24");
    EXPECT_EQ(DayNumberToFieldText(10, EncodeDayNumber(31, 12, 2024)), "31.12.2024");
    // A field 8 wide has two-digit years, and 03 is read as 2003. A field 10 wide refuses the same
    // short form.
    EXPECT_EQ(FieldTextToDayNumber(8, "01.02.03"), EncodeDayNumber(1, 2, 2003));
    EXPECT_EQ(FieldTextToDayNumber(10, "01.02.2003"), EncodeDayNumber(1, 2, 2003));
    EXPECT_EQ(FieldTextToDayNumber(10, "01.02.03"), kNoDate);
    EXPECT_EQ(FieldTextToDayNumber(10, "31.02.2003"), kNoDate);
    std::int32_t seconds = 0;
    ASSERT_TRUE(ReadTimeText("12:34:56", seconds));
    // 12:34:56 is 43200 + 2040 + 56 = 45296 seconds.
    EXPECT_EQ(seconds, 12 * 3600 + 34 * 60 + 56);
    for (const char* bad : {"24:00:00", "12:60:00", "1:2:3", "ab:cd:ef", ""})
        EXPECT_FALSE(ReadTimeText(bad, seconds)) << bad;
    EXPECT_EQ(TimeText(3661), "01:01:01");
    std::string date = "15.03.2024";
    // Positions count from 0, so 3 is the first digit of the month. It turns into a space, which
    // keeps the separators in their columns.
    DateTimeDelete(date, 3, "dd.mm.yyyy");
    EXPECT_EQ(date, "15. 3.2024");
    date = "15.03.2024";
    DateTimeDelete(date, 6, "dd.mm.yyyy");  // the year part closes up
    EXPECT_EQ(date, "15.03.024");
}

// ------------------------------------------------------------ real cells --

// The viewing machine as the cells see it: a universal editor window that
// records the messages cells send it.
class SpyViewer : public TUniversalEditor, public TViewerHost {
public:
    explicit SpyViewer(TWindowBase* parent) : TUniversalEditor(parent) {}

    // A copy of the numbers as they came. An LPARAM that carries a field's address is good for
    // comparing, and for use only while that field lives.
    struct Sent {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Sent> Messages;
    int FocusChanges = 0;

    TUniversalEditor& HostEditor() override { return *this; }
    // The flag is ignored here and below: all cells get the viewer's one font.
    HFONT CellFont(bool) override { return EditorFont; }
    LOGFONTA CellLogFont(bool) override { return Font; }
    void CellFocusChanged(bool) override { ++FocusChanges; }

    bool Dispatch(TMessage& msg) override
    {
        const UINT m = msg.Message;
        // Recorded messages are answered as handled and do not reach the base editor. Otherwise a
        // key passed on by a cell would also act on the viewer's own text.
        if ((m >= 2025 && m <= 2044) || (m == WM_KEYDOWN && Recording)) {
            Messages.push_back({m, msg.WParam, msg.LParam});
            return true;
        }
        return TUniversalEditor::Dispatch(msg);
    }
    bool Recording = true;
    // How many messages of that number arrived.
    int Count(UINT message) const
    {
        int n = 0;
        for (const Sent& s : Messages)
            n += s.message == message ? 1 : 0;
        return n;
    }
    // Searches from the newest message back and returns null if there was none. The pointer leads
    // into Messages, so it is void once another message arrives or the list is cleared.
    const Sent* Last(UINT message) const
    {
        for (auto it = Messages.rbegin(); it != Messages.rend(); ++it)
            if (it->message == message)
                return &*it;
        return nullptr;
    }
};

class CellEditorTest : public ViewerTest {
protected:
    // The vector owns the field views, so this destroys them and ends the validity of the pointers
    // Field handed out.
    void DropElements() override { fields.clear(); }

    // An input field with its cell, shown over the viewer.
    TFieldElementView* Field(std::uint8_t inputType, int x, int y, int w, int h = 1, int decimals = 2)
    {
        auto field = std::make_unique<TFieldElementView>(nullptr, x, y, w, h);
        field->FieldKind = kFieldInput;
        field->InputType = inputType;
        field->DecPlaces = static_cast<std::int16_t>(decimals);
        // The field is not in the vector yet, so the size plus one numbers them from 1.
        field->Source = "Поле" + std::to_string(fields.size() + 1);
        field->ResetValue();
        EXPECT_TRUE(field->AttachEditor(*viewer, false));
        fields.push_back(std::move(field));
        // The plain pointer stays good as the vector grows, because only the owning pointers move
        // and not the fields.
        return fields.back().get();
    }
    void Focus(TFieldElementView* field)
    {
        SetFocus(field->CellEditor->HWnd);
        // SetFocus delivers its own messages at once. Pump handles what the cells posted
        // meanwhile, such as a report of an invalid entry.
        Pump();
    }
    void Type(const std::string& text)
    {
        for (char ch : text) {
            // Through unsigned char, as a Cyrillic letter may be negative as a plain char and
            // would turn into a huge key number.
            unsigned key = static_cast<unsigned char>(ch);
            if (ch == ',')
                key = VK_OEM_COMMA;
            else if (ch == '.')
                key = VK_OEM_PERIOD;
            else if (ch == '-')
                key = VK_OEM_MINUS;
            else if (ch == '+')
                key = VK_OEM_PLUS;
            else if (ch >= 'a' && ch <= 'z')
                key = static_cast<unsigned>(ch - 32);
            Key(key, ch);
        }
    }

    std::vector<std::unique_ptr<TFieldElementView>> fields;
};

TEST_F(CellEditorTest, PostedKeysFollowTheNumberRules)
{
    TFieldElementView* cell = Field(kInputNumber, 5, 2, 10);
    TFieldElementView* other = Field(kInputNumber, 5, 4, 10, 1, 0);
    Focus(cell);
    EXPECT_EQ(Text(cell), "0");  // a zero cell shows 0 while it is edited
    Type("12,5");
    EXPECT_EQ(Text(cell), "12.5");
    Type("6");
    EXPECT_EQ(Text(cell), "12.56");
    // Set to zero so that exactly the one refused key is counted.
    beeps = 0;
    Type("7");
    EXPECT_EQ(Text(cell), "12.56");
    EXPECT_EQ(beeps, 1);
    // Two steps back from the end of "12.56" put the caret behind the point. The fraction is full,
    // so the 7 replaces the 5.
    Key(VK_LEFT);
    Key(VK_LEFT);
    Type("7");
    EXPECT_EQ(Text(cell), "12.76");

    Focus(other);  // the first cell commits as the focus leaves
    EXPECT_EQ(Number(cell), 12.76L);
    // This field has no decimals, so the comma leaves no trace; of the two minus signs below, one
    // counts.
    Type("1,");
    EXPECT_EQ(Text(other), "1");
    Type("--");
    EXPECT_EQ(Text(other), "-1");
    Type("+");
    EXPECT_EQ(Text(other), "1");

    // Leaving the cell and coming back must not tidy "007" into "7": the 8 typed at the end would
    // then give "78" and not "078".
    SetText(other, "007");
    Focus(cell);
    Focus(other);
    Key(VK_END);
    Type("8");
    EXPECT_EQ(Text(other), "078");
}

TEST_F(CellEditorTest, ShowingModesPadZerosBlankZeroAndAsterisks)
{
    NumberDisplayOptions |= NumberZeroAsDash;
    TFieldElementView* padded = Field(kInputNumber, 5, 2, 6, 1, 0);
    // Pads to the field's width with zeros once the focus has left: 42 in a field 6 wide shows as
    // "000042".
    FieldSetNullPad(*padded, true);
    TFieldElementView* zero = Field(kInputNumber, 5, 4, 6);
    TFieldElementView* narrow = Field(kInputNumber, 5, 6, 5, 1, 0);
    Focus(padded);
    Type("42");
    Focus(zero);
    EXPECT_EQ(Text(padded), "000042");
    EXPECT_EQ(Text(zero), "0");  // focused: a zero shows as 0
    Focus(narrow);
    EXPECT_EQ(Text(zero), "-");  // without focus: "-"
    // The text is just "-", while the row as shown sets it to the right edge: five spaces and the
    // dash fill the 6 columns.
    EXPECT_EQ(zero->CellEditor->RowText(1), "     -");
    // Six digits do not fit the 5 columns. Without the focus the cell shows five asterisks, but
    // the entry itself remains valid.
    SetText(narrow, "123456");
    Focus(zero);
    EXPECT_TRUE(narrow->CellEditor->Asterisks);
    EXPECT_EQ(narrow->CellEditor->RowText(1), "*****");
    EXPECT_TRUE(narrow->CellEditor->IsEntryValid());
}

TEST_F(CellEditorTest, DateCellsKeepTheirSeparators)
{
    TFieldElementView* date = Field(kInputDate, 5, 2, 10);
    TFieldElementView* time = Field(kInputTime, 5, 4, 8);
    SetText(date, "15.03.2024");
    Focus(date);
    // Columns count from 1. In "15.03.2024" the first separator is column 3, so three steps to the
    // right go 2, 4, 5.
    EXPECT_EQ(date->CellEditor->CaretColumn, 1);
    for (int i = 0; i < 3; ++i)
        Key(VK_RIGHT);  // the separator is stepped over
    EXPECT_EQ(date->CellEditor->CaretColumn, 5);
    // Deletes the 0 of the month in column 4. A space takes its place and the caret moves onto it,
    // so the next digit typed fills the gap.
    Key(VK_BACK);
    EXPECT_EQ(Text(date), "15. 3.2024");
    EXPECT_EQ(date->CellEditor->CaretColumn, 4);
    Type("a");
    EXPECT_EQ(Text(date), "15. 3.2024");
    Type("0");
    EXPECT_EQ(Text(date), "15.03.2024");
    EXPECT_EQ(date->CellEditor->CaretColumn, 5);
    // Overwrites the 3 in column 5; the caret then skips the separator in column 6.
    Type("4");
    EXPECT_EQ(Text(date), "15.04.2024");
    EXPECT_EQ(date->CellEditor->CaretColumn, 7);  // past the separator

    EXPECT_EQ(Text(time), "00:00:00");  // an empty time cell
    Focus(time);
    // The x is refused without moving the caret, so the 1 and the 2 fill the two hour digits.
    Type("1x2");
    EXPECT_EQ(Text(time), "12:00:00");
    Key(VK_F2);  // without Ctrl the time pick does nothing
    EXPECT_EQ(Text(time), "12:00:00");
    // The value is taken over when the focus leaves the cell, so it can be read only after this.
    Focus(date);
    std::int32_t seconds = 0;
    ValueBuffer value;
    ValueType type = TypeNone;
    time->Value->GetValue(value, type);
    EXPECT_EQ(value.Time(), 12 * 3600);
    EXPECT_TRUE(ReadTimeText(Text(time), seconds));
}

TEST_F(CellEditorTest, NavigationKeysAndFocusGoToTheViewer)
{
    TFieldElementView* cell = Field(kInputString, 5, 2, 10);
    TFieldElementView* lines = Field(kInputString, 5, 4, 10, 2);
    Focus(cell);
    const auto* current = viewer->Last(kMsgCellCurrent);
    ASSERT_NE(current, nullptr);
    // The first word tells whether the entry was changed: 0 on arrival, 1 after a key has been
    // typed.
    EXPECT_EQ(current->wParam, 0u);
    EXPECT_EQ(current->lParam, reinterpret_cast<LPARAM>(cell));
    Type("a");
    EXPECT_EQ(viewer->Last(kMsgCellCurrent)->wParam, 1u);
    EXPECT_EQ(Text(cell), "a");

    // Keys that a one-line cell does not use itself. Tab and plain Enter become cell messages,
    // while the others arrive as the key press they were, Ctrl+Enter among them.
    struct Case {
        unsigned key;
        bool shift, ctrl;
        UINT message;
    } cases[] = {
        {VK_TAB, false, false, kMsgCellNext},
        {VK_TAB, true, false, kMsgCellPrevious},
        {VK_RETURN, false, false, kMsgCellNext},
        {VK_RETURN, false, true, WM_KEYDOWN},
        {VK_ESCAPE, false, false, WM_KEYDOWN},
        {VK_NEXT, false, false, WM_KEYDOWN},
        {VK_DOWN, false, false, WM_KEYDOWN},
    };
    for (const Case& c : cases) {
        viewer->Messages.clear();
        Key(c.key, 0, c.shift, c.ctrl);
        // Exactly one message for a key: it must neither get lost nor be passed on twice.
        ASSERT_EQ(viewer->Messages.size(), 1u) << c.key;
        EXPECT_EQ(viewer->Messages[0].message, c.message) << c.key;
        EXPECT_EQ(viewer->Messages[0].wParam, c.key);
    }
    EXPECT_EQ(Text(cell), "a");  // nothing typed by the keys passed on

    // A two-line cell breaks its line; Enter on its full last line moves on.
    Focus(lines);
    Type("x");
    viewer->Messages.clear();
    // The cell still has a free line, so Enter breaks the text and the viewer hears nothing. The
    // second Enter finds the caret on the last line and asks for the next cell without adding a
    // third line.
    Key(VK_RETURN);
    EXPECT_EQ(lines->CellEditor->LineCount(), 2);
    EXPECT_EQ(viewer->Count(kMsgCellNext), 0);
    Key(VK_RETURN);
    EXPECT_EQ(viewer->Count(kMsgCellNext), 1);
    EXPECT_EQ(lines->CellEditor->LineCount(), 2);
    Focus(cell);
    ValueBuffer value;
    ValueType type = TypeNone;
    lines->Value->GetValue(value, type);
    // The break is stored as a single carriage return, and the empty second line adds nothing
    // behind it.
    EXPECT_EQ(std::string(value.Text.View()), "x\r");
}

TEST_F(CellEditorTest, LeavingAnInvalidEntryPostsItsField)
{
    TFieldElementView* number = Field(kInputNumber, 5, 2, 10);
    TFieldElementView* account = Field(kInputAccount, 5, 4, 10);
    TFieldElementView* loose = Field(kInputAccount, 5, 6, 10);
    FieldSetNoValidation(*loose, true);
    Focus(number);
    // Set directly, because the rules for typing would have refused the letter.
    SetText(number, "12a");
    viewer->Messages.clear();
    Focus(account);
    const auto* invalid = viewer->Last(kMsgCellInvalid);
    ASSERT_NE(invalid, nullptr);
    EXPECT_EQ(invalid->lParam, reinterpret_cast<LPARAM>(number));
    // The other word is the low half of the handle of the window that gets the focus, so the
    // viewer can tell where the user was going.
    EXPECT_EQ(invalid->wParam, LOWORD(reinterpret_cast<UINT_PTR>(account->CellEditor->HWnd)));
    EXPECT_TRUE(number->ReportInvalid());
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "\xcd\xe5\xef\xf0\xe0\xe2\xe8\xeb\xfc\xed\xee \xed\xe0\xe1\xf0\xe0\xed\xee \xf7\xe8\xf1\xeb\xee.");

    // An unknown account; after the skip message no complaint.
    Type("99.99");
    viewer->Messages.clear();
    Focus(loose);
    EXPECT_EQ(viewer->Count(kMsgCellInvalid), 1);
    Focus(account);
    // Tells the cell to skip its check. The entry is still the unknown account, which was reported
    // on the previous way out.
    SendMessageA(account->CellEditor->HWnd, kMsgCellSkipValidation, 0, 0);
    viewer->Messages.clear();
    Focus(loose);
    EXPECT_EQ(viewer->Count(kMsgCellInvalid), 0);

    // Without validation the unknown account commits silently.
    Type("77");
    Focus(number);
    EXPECT_EQ(viewer->Count(kMsgCellInvalid), 0);
    ValueBuffer value;
    ValueType type = TypeNone;
    loose->Value->GetValue(value, type);
    EXPECT_EQ(std::string(value.Text.View()), "77");
    TFieldElementView* text = Field(kInputString, 30, 2, 10);
    // A text field has nothing to complain of, so the answer is false.
    EXPECT_FALSE(text->ReportInvalid());
}

TEST_F(CellEditorTest, TheCellStaysOnItsFieldAndRightClicksDoNotFocus)
{
    TFieldElementView* cell = Field(kInputNumber, 5, 3, 8);
    TFieldElementView* other = Field(kInputString, 5, 6, 8);
    const RECT wanted = cell->CellEditor->CellWindowRect();
    // GetWindowRect gives screen positions. A RECT is two points in a row, so one call converts
    // both corners to the viewer's coordinates.
    auto position = [&] {
        RECT r{};
        GetWindowRect(cell->CellEditor->HWnd, &r);
        MapWindowPoints(nullptr, viewer->HWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    EXPECT_EQ(position().left, wanted.left);
    EXPECT_EQ(position().top, wanted.top);
    // The right member of the wanted rectangle is compared with a width, not with an edge: it
    // holds the cell's size.
    EXPECT_EQ(position().right - position().left, wanted.right);
    // Pushes the window away from outside; the cell has to put itself back on its field.
    SetWindowPos(cell->CellEditor->HWnd, nullptr, 200, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Pump();
    EXPECT_EQ(position().left, wanted.left);
    EXPECT_EQ(position().top, wanted.top);

    // The cell's text lies in the field's columns of the viewer.
    const POINT text = cell->CellEditor->PixelsOfTextPos(1, 1);
    POINT onViewer = text;
    MapWindowPoints(cell->CellEditor->HWnd, viewer->HWnd, &onViewer, 1);
    const POINT field = viewer->PixelsOfTextPos(5, 3);
    EXPECT_NEAR(onViewer.x, field.x, 1);
    EXPECT_NEAR(onViewer.y, field.y, 2);

    Focus(other);
    // A right press must neither activate the cell nor be passed on as a click, so the focus
    // remains in the other cell.
    const LRESULT right = SendMessageA(cell->CellEditor->HWnd, WM_MOUSEACTIVATE,
                                       reinterpret_cast<WPARAM>(frame->HWnd), MAKELPARAM(HTCLIENT, WM_RBUTTONDOWN));
    EXPECT_EQ(right, MA_NOACTIVATEANDEAT);
    EXPECT_EQ(GetFocus(), other->CellEditor->HWnd);
    // A left press moves the focus while this message is still being handled, so no pumping is
    // needed before the check.
    SendMessageA(cell->CellEditor->HWnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(frame->HWnd),
                 MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    EXPECT_EQ(GetFocus(), cell->CellEditor->HWnd);

    // The pop-up button shows with the focus beside the cell, and goes with it.
    ASSERT_NE(cell->CellEditor->Button, nullptr);
    EXPECT_TRUE(IsWindowVisible(cell->CellEditor->Button->HWnd));
    Focus(other);
    EXPECT_FALSE(IsWindowVisible(cell->CellEditor->Button->HWnd));
}

// Shift with the arrows and a drag of the mouse select in a text cell; a
// date cell has neither: the caret moves alone. A press holds the mouse
// until the release, also in a cell that keeps its caret in the text.
TEST_F(CellEditorTest, DateCellsHaveNoShiftOrMouseSelection)
{
    struct Case {
        std::uint8_t type;
        const char* text;
        bool selects;
    } cases[] = {{kInputString, "abcdefgh", true}, {kInputDate, "15.03.2024", false}};
    // Each cell gets rows of its own, so the second does not cover the first.
    int y = 2;
    for (const Case& c : cases) {
        TFieldElementView* cell = Field(c.type, 5, y, 10);
        y += 2;
        SetText(cell, c.text);
        Focus(cell);
        TFieldCellEditor& editor = *cell->CellEditor;
        // Starts from column 1 with no selection, whatever taking the focus may have selected.
        Key(VK_HOME);
        Key(VK_RIGHT, 0, true);
        Key(VK_RIGHT, 0, true);
        EXPECT_EQ(!editor.Selection.Empty(), c.selects) << c.text;
        EXPECT_GT(editor.CaretColumn, 1) << c.text;
        Key(VK_HOME);
        EXPECT_TRUE(editor.Selection.Empty()) << c.text;

        auto at = [&](int column) {
            const POINT p = editor.PixelsOfTextPos(column, 1);
            // Aims at the middle of the character, well away from the edges where rounding could
            // choose a neighbour.
            return MAKELPARAM(p.x + editor.ColumnWidth / 2, p.y + editor.TextHeight / 2);
        };
        SendMessageA(editor.HWnd, WM_LBUTTONDOWN, MK_LBUTTON, at(2));
        EXPECT_EQ(GetCapture(), editor.HWnd) << c.text;
        // Dragging from column 2 to 8 moves the caret in both kinds of cell, but leaves a
        // selection in the text cell alone.
        SendMessageA(editor.HWnd, WM_MOUSEMOVE, MK_LBUTTON, at(8));
        SendMessageA(editor.HWnd, WM_LBUTTONUP, 0, at(8));
        EXPECT_NE(GetCapture(), editor.HWnd) << c.text;
        EXPECT_EQ(!editor.Selection.Empty(), c.selects) << c.text;
        // At least 8, as the caret may end up on either side of the character under the mouse.
        EXPECT_GE(editor.CaretColumn, 8) << c.text;
    }
}

TEST_F(CellEditorTest, CopyAndCutFollowTheCellKind)
{
    TFieldElementView* date = Field(kInputDate, 5, 2, 10);
    TFieldElementView* text = Field(kInputString, 5, 4, 10);
    FieldSetReadOnly(*text, true);
    TFieldElementView* free = Field(kInputString, 5, 6, 10);
    SetText(free, "abc");
    Focus(free);  // the first line is selected
    EXPECT_TRUE(free->CellEditor->CommandEnabled(24321));
    EXPECT_TRUE(free->CellEditor->CommandEnabled(24320));
    SetText(text, "abc");
    // The cell already exists, so the editor's own flag is set besides the field's.
    text->CellEditor->ReadOnly = true;
    Focus(text);
    // Of the three commands just 24321 remains in a read-only cell; the other two are off.
    EXPECT_TRUE(text->CellEditor->CommandEnabled(24321));
    EXPECT_FALSE(text->CellEditor->CommandEnabled(24320));
    EXPECT_FALSE(text->CellEditor->CommandEnabled(24322));
    Focus(date);
    // A date cell has no selection, so 24321 is off here although the cell may be edited.
    EXPECT_FALSE(date->CellEditor->CommandEnabled(24321));
    EXPECT_FALSE(date->CellEditor->CommandEnabled(24322));
}

}  // namespace
