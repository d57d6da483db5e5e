// Field views of a filled blank over a spy viewing machine: the value
// through archive records both ways, complaints about invalid entries,
// values assigned from outside, output fields and their text rows, output
// copies and the rows laid over the blank's lines for printing and export.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "blanks/archive/archive_record.h"
#include "blanks/editor/printed_element.h"
#include "blanks/viewer/cell_entry_rules.h"
#include "blanks/viewer/control_views.h"
#include "blanks/viewer/field_cell_editor.h"
#include "blanks/viewer/field_element_view.h"
#include "core/res_text.h"
#include "tests/ui/window_picture.h"
#include "viewer_fixture.h"

namespace {

// The fixture owns the views it makes in `fields` and hands the tests plain pointers, which stay
// valid while the vector grows because only the unique_ptrs move. Clearing the vector destroys the
// views.
class FieldViewTest : public ViewerTest {
protected:
    void DropElements() override { fields.clear(); }

    // Makes a field in the order its set-up needs: kind, input type, decimals and source first,
    // then ResetValue, then the editor, so that both see the final settings. Without a name the
    // field is numbered from the count before it is added, so the first is "Поле1". A failed
    // attachment is an EXPECT because gtest's ASSERT cannot be used in a function returning a
    // value.
    TFieldElementView* Field(std::uint8_t kind, std::uint8_t inputType, int x, int y, int w, int h = 1,
                             int decimals = 2, const char* name = nullptr)
    {
        auto field = std::make_unique<TFieldElementView>(nullptr, x, y, w, h);
        field->FieldKind = kind;
        field->InputType = inputType;
        field->DecPlaces = static_cast<std::int16_t>(decimals);
        field->Source = name ? name : "Поле" + std::to_string(fields.size() + 1);
        field->ResetValue();
        EXPECT_TRUE(field->AttachEditor(*viewer, false));
        fields.push_back(std::move(field));
        return fields.back().get();
    }
    TFieldElementView* Input(std::uint8_t inputType, int x, int y, int w, int h = 1, const char* name = nullptr)
    {
        return Field(kFieldInput, inputType, x, y, w, h, 2, name);
    }
    // Passes the number on as the buffer's raw bytes, so it reaches the value without being
    // narrowed to a double.
    static std::unique_ptr<TFieldValue> NumberValue(const char* name, long double x)
    {
        ValueBuffer buffer;
        buffer.SetNumber(x);
        return TFieldValue::CreateNumber(name, buffer.Raw);
    }

    std::vector<std::unique_ptr<TFieldElementView>> fields;
};

TEST_F(FieldViewTest, ArchiveRecordsFillAndCollectTheCells)
{
    TFieldElementView* sum = Input(kInputNumber, 5, 2, 12, 1, "Сумма");
    TFieldElementView* day = Input(kInputDate, 5, 4, 8, 1, "Дата");
    TFieldElementView* note = Input(kInputString, 5, 6, 20, 2, "Текст");
    TArchiveRecord record;
    // Four entries compete for the field "Сумма". The text entry has the wrong kind and "сумма"
    // differs in case, so neither may be taken; of the two that match, the later one wins over
    // 1.5.
    record.Values.push_back(NumberValue("Сумма", 1.5L));
    record.Values.push_back(TFieldValue::CreateText("Сумма", {}));  // another kind
    record.Values.push_back(NumberValue("сумма", 7));                // another name
    // This number needs 54 bits before the point and two after it, 56 in all. A double has 53 and
    // would lose the fraction, while the 80-bit format has 64. Its 20 characters also exceed the
    // 12-column field, and the cell must still hold them whole.
    record.Values.push_back(NumberValue("Сумма", 12345678901234567.25L));
    record.Values.push_back(TFieldValue::CreateDate("Дата", EncodeDayNumber(31, 12, 2024)));
    record.Values.push_back(TFieldValue::CreateText("Текст", {TTextLine("первая"), TTextLine("вторая")}));
    for (auto& field : fields)
        EXPECT_TRUE(field->TakeArchiveValue(record)) << field->FieldName();
    EXPECT_EQ(Text(sum), "12345678901234567.25");  // the later value, all 80 bits
    EXPECT_EQ(Number(sum), 12345678901234567.25L);
    EXPECT_EQ(Text(day), "31.12.24");               // 8 columns: the short year
    EXPECT_EQ(note->CellEditor->LineCount(), 2);

    // Collected back: the same values, in the field order.
    TArchiveRecord collected;
    // Giving appends one value per field to the record, so the result follows the order in which
    // the fields were made. The rejected and overridden entries of the first record do not come
    // back: indexes 3, 4 and 5 are the ones that were taken.
    for (auto& field : fields)
        ASSERT_TRUE(field->ExchangeValue(kExchangeGive, collected));
    ASSERT_EQ(collected.Values.size(), 3u);
    EXPECT_TRUE(*collected.Values[0] == *record.Values[3]);
    EXPECT_TRUE(*collected.Values[1] == *record.Values[4]);
    EXPECT_TRUE(*collected.Values[2] == *record.Values[5]);

    // Without a value of its own the number resets, its cell text stays.
    TArchiveRecord other;
    other.Values.push_back(NumberValue("Иное", 3));
    // A false answer means that no entry matched. The field does not keep its former number in
    // that case, though the cell goes on showing the old text, so value and cell differ until
    // something is entered or assigned.
    EXPECT_FALSE(sum->TakeArchiveValue(other));
    EXPECT_EQ(Number(sum), 0.0L);
    EXPECT_EQ(Text(sum), "12345678901234567.25");
}

TEST_F(FieldViewTest, CommitsNormaliseNumbersAndReadDatesByWidth)
{
    TFieldElementView* number = Input(kInputNumber, 5, 2, 10);
    TFieldElementView* wide = Input(kInputDate, 5, 4, 10);
    TFieldElementView* narrow = Input(kInputDate, 5, 6, 8);
    struct Case {
        const char* text;
        // A trailing point and blanks around the number are accepted. An empty entry and one that
        // is no number both end as 0.
        long double expected;
    } numbers[] = {{"12.", 12.0L}, {"", 0.0L}, {" -3.25 ", -3.25L}, {"abc", 0.0L}};
    for (const Case& c : numbers) {
        SetText(number, c.text);
        EXPECT_EQ(Number(number), c.expected) << c.text;
    }
    // Reads the date from the field's value and not from its cell, so the checks see how the entry
    // was understood.
    auto date = [](TFieldElementView* field) {
        ValueBuffer value;
        ValueType type = TypeNone;
        field->Value->GetValue(value, type);
        return value.Date();
    };
    // Eight columns fit only a two-digit year, and 03 is taken as 2003. Ten columns expect four
    // digits, so the same short form entered there gives no date and replaces the valid one set
    // just before.
    SetText(narrow, "01.02.03");
    EXPECT_EQ(date(narrow), EncodeDayNumber(1, 2, 2003));
    SetText(wide, "01.02.2003");
    EXPECT_EQ(date(wide), EncodeDayNumber(1, 2, 2003));
    SetText(wide, "01.02.03");
    EXPECT_EQ(date(wide), kNoDate);
}

TEST_F(FieldViewTest, ComplaintsByInputType)
{
    // A function field complains according to its parameter type: 1 gives the text of a number
    // field and 2 that of a date field, while 0 stays silent like a string.
    struct Case {
        std::uint8_t inputType;
        int paramType;
        std::uint16_t text;  // 0: no complaint
    } cases[] = {
        {kInputNumber, 0, 10378}, {kInputDate, 0, 10379}, {kInputTime, 0, 10454}, {kInputAccount, 0, 10380},
        {kInputString, 0, 0},     {kInputDbf, 0, 0},      {kInputFunction, 1, 10378}, {kInputFunction, 2, 10379},
        {kInputFunction, 0, 0},
    };
    int y = 1;
    for (const Case& c : cases) {
        // The field has no viewer and no editor here; ReportInvalid has to manage with the input
        // type and parameter type alone.
        auto field = std::make_unique<TFieldElementView>(nullptr, 5, y++, 10, 1);
        field->InputType = c.inputType;
        FieldSetParamType(*field, c.paramType);
        field->ResetValue();
        // The recorded boxes are shared between the cases, so they are cleared for the count below
        // to belong to this case only.
        BoxTexts().clear();
        beeps = 0;
        EXPECT_EQ(field->ReportInvalid(), c.text != 0) << int(c.inputType);
        if (c.text == 0) {
            EXPECT_TRUE(BoxTexts().empty()) << int(c.inputType);
            continue;
        }
        ASSERT_EQ(BoxTexts().size(), 1u) << int(c.inputType);
        EXPECT_EQ(BoxTexts()[0], std::string(LoadResString(c.text).View())) << int(c.inputType);
        // If the resource were absent, both sides of the comparison above could be empty and
        // agree; this check rules that out.
        EXPECT_FALSE(BoxTexts()[0].empty());
    }
}

TEST_F(FieldViewTest, OutputFieldsShowAssignedValuesInTheirRows)
{
    TFieldElementView* narrow = Field(kFieldOutput, kInputString, 5, 2, 5);
    TFieldElementView* money = Field(kFieldOutput, kInputString, 5, 3, 10);
    TFieldElementView* text = Field(kFieldOutput, kInputString, 5, 4, 8, 2);
    narrow->Source = "a + b";
    ValueBuffer value;
    value.SetNumber(123456);
    ASSERT_TRUE(narrow->AssignValue(value, TypeNumber));
    // With two decimals the number is "123456.00", nine characters for five columns. It is
    // replaced by one asterisk per column, since a cut number would read as a different amount.
    EXPECT_EQ(narrow->Display->Text, "*****");
    EXPECT_TRUE(narrow->Source.empty());  // no longer computed
    value.SetNumber(12.5L);
    ASSERT_TRUE(money->AssignValue(value, TypeNumber));
    EXPECT_EQ(money->Display->Text, "12.50");
    // Text holds the bare number, while LineText gives the row as laid out: "12.50" is padded on
    // the left to the ten columns. Rows are counted from 1.
    EXPECT_EQ(money->Display->LineText(1), "     12.50");
    value.SetText("one two three four");
    ASSERT_TRUE(text->AssignValue(value, TypeString));
    // Wrapped at words; the last row takes the rest cut to the width.
    EXPECT_EQ(text->Display->Rows(), (std::vector<std::string>{"one two", "three fo"}));

    // The rows laid over the blank's lines.
    struct Case {
        TFieldElementView* field;
        const char* line;
        int number;
        const char* expected;
    } cases[] = {
        {money, "abcd....................", 3, "abcd     12.50.........."},
        {money, "short", 3, "shor     12.50"},
        {money, "ab", 3, "ab       12.50"},
        {money, "untouched", 2, "untouched"},
        {text, "", 5, "    three fo"},
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        c.field->OverlayLineText(line, c.number);
        EXPECT_EQ(line, c.expected) << c.line;
    }

    // An input field assigned from outside keeps its name and shows the value.
    TFieldElementView* input = Input(kInputNumber, 30, 2, 10, 1, "Итог");
    value.SetNumber(7.25L);
    ASSERT_TRUE(input->AssignValue(value, TypeNumber));
    EXPECT_EQ(input->FieldName(), "Итог");
    EXPECT_EQ(Text(input), "7.25");
    // The text "7" could be read as a number, but the type decides: the call is refused and the
    // earlier 7.25 stays.
    value.SetText("7");
    EXPECT_FALSE(input->AssignValue(value, TypeString));  // not its type
    std::string shown;
    ASSERT_TRUE(input->ValueText(shown));
    EXPECT_EQ(shown, "7.25");
}

TEST_F(FieldViewTest, OutputCopiesMirrorAnInputField)
{
    TFieldElementView* source = Input(kInputNumber, 10, 3, 8, 1, "Сумма");
    FieldSetBold(*source, true);
    SetText(source, "42.5");
    // The copy starts with another place, a smaller width and no bold, so each property checked
    // below must have come from the source field.
    TFieldElementView* copy = Field(kFieldOutput, kInputString, 1, 1, 3);
    copy->Source = "Сумма";
    ASSERT_TRUE(copy->MakeOutputCopy(*source));
    EXPECT_EQ(copy->X, 10);
    EXPECT_EQ(copy->Y, 3);
    EXPECT_EQ(copy->Width, 8);
    EXPECT_TRUE(FieldIsBold(*copy));
    EXPECT_TRUE(copy->MadeOutput);
    EXPECT_EQ(copy->IsInput, 0);
    EXPECT_EQ(copy->Display->Text, "42.50");
    std::string line(20, '.');
    copy->OverlayLineText(line, 3);
    // The line shows the copy at its new place: nine dots before column 10, "42.50" right-aligned
    // in eight columns, then the remaining three dots.
    EXPECT_EQ(line, ".........   42.50...");
}

}  // namespace

namespace {

// Renders into a white bitmap of the viewer's size and reads it back.
template <class Draw>
std::vector<COLORREF> RenderPage(int w, int h, HFONT font, Draw draw)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made to match the screen DC. A new memory DC holds a one-pixel monochrome
    // bitmap, so asking for one compatible with it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, font);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    draw(dc);
    std::vector<COLORREF> pixels;
    // The pixels are collected row by row, so pixel (x, y) is found at y * w + x.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    // The former font and bitmap are selected back first, because GDI does not delete a bitmap
    // that is still selected into a DC.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// An output field turned by 90 degrees shows its text going up inside its
// rectangle, on the screen and on paper.
TEST_F(FieldViewTest, ATurnedOutputFieldDrawsItsTextTurned)
{
    TFieldElementView* turned = Field(kFieldOutput, kInputString, 5, 2, 3, 10);
    turned->Orientation = 3;
    ValueBuffer value;
    value.SetText("ABCDEFGH");
    ASSERT_TRUE(turned->AssignValue(value, TypeString));
    RECT client{};
    GetClientRect(viewer->HWnd, &client);
    const int w = client.right, h = client.bottom;
    // `corner` is the pixel where the field begins and `beyond` the first position past it: 5 + 3
    // columns and 2 + 10 rows. That is why the upper bounds below are strict.
    const POINT corner = viewer->PixelsOfTextPos(5, 2);
    const POINT beyond = viewer->PixelsOfTextPos(8, 12);
    for (const bool paper : {false, true}) {
        // Both drawing paths get the same metrics and the same kind of bitmap, so the same bounds
        // can be applied to screen and paper.
        const std::vector<COLORREF> pixels = RenderPage(w, h, viewer->EditorFont, [&](HDC dc) {
            paper ? turned->PaintAux(dc, viewer->ScreenCellMetrics()) : turned->Paint(dc, viewer->ScreenCellMetrics());
        });
        // The rectangle starts inside out, so the first text pixel sets all four sides. If nothing
        // was drawn, right stays below left and the assertion after the loop reports it. Only
        // pixels of exactly the text colour count, so blended edges are ignored.
        RECT ink{w, h, -1, -1};
        const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (pixels[std::size_t(y) * w + x] == text)
                    ink = RECT{std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y), std::max<LONG>(ink.right, x),
                               std::max<LONG>(ink.bottom, y)};
        ASSERT_GE(ink.right, ink.left) << "nothing drawn, paper " << paper;
        // Eight letters in a row are much wider than tall, so ink more than twice as tall as wide
        // shows that the text was really turned.
        EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left)) << "paper " << paper;
        EXPECT_GE(ink.left, corner.x) << "paper " << paper;
        EXPECT_LT(ink.right, beyond.x) << "paper " << paper;
        EXPECT_GE(ink.top, corner.y) << "paper " << paper;
        EXPECT_LT(ink.bottom, beyond.y) << "paper " << paper;
    }
}

// A filled blank on paper: each input cell prints its text on the blank's
// own grid, a number right-aligned in its field, a text from the field's
// first column, line under line; the cells keep their screen measures.
// The window and the page are saved for a person to look at when
// LV_SCREENSHOT_DIR names a folder.
TEST_F(FieldViewTest, AFilledBlankPrintsItsCellsOnTheBlanksGrid)
{
    // Cyrillic in code page 1251: "Счет-фактура", "Сумма", "Дата", "Время", "Итого", "Оплатить", "Срочно".
    viewer->Document.Lines.clear();
    for (const char* text : {"          \xd1\xf7\xe5\xf2-\xf4\xe0\xea\xf2\xf3\xf0\xe0", "",
                             "\xd1\xf3\xec\xec\xe0:", "", "\xc4\xe0\xf2\xe0:", "", "\xc2\xf0\xe5\xec\xff:", "",
                             "\xc8\xf2\xee\xe3\xee:", "", ""})
        viewer->Document.Lines.emplace_back(text);
    // The lines were replaced directly in the document, so the scroller has to be told about the
    // new extent.
    viewer->UpdateScroller();
    TFieldElementView* sum = Input(kInputNumber, 10, 3, 14, 1, "Sum");
    TFieldElementView* day = Input(kInputDate, 10, 5, 10, 1, "Day");
    TFieldElementView* time = Input(kInputTime, 10, 7, 8, 1, "Time");
    TFieldElementView* note = Input(kInputString, 10, 10, 16, 2, "Note");
    SetText(sum, "12345.67");
    SetText(day, "15.03.2024");
    SetText(time, "09:30:00");
    // The note gets its two lines through an archive record, which holds them as separate lines,
    // where the other cells are filled by typing a single text.
    TArchiveRecord lines;  // "Итого", "Срочно"
    lines.Values.push_back(TFieldValue::CreateText("Note", {TTextLine("\xc8\xf2\xee\xe3\xee"), TTextLine("\xd1\xf0\xee\xf7\xed\xee")}));
    ASSERT_TRUE(note->TakeArchiveValue(lines));
    auto total = std::make_unique<TFieldElementView>(nullptr, 10, 9, 14, 1);
    total->FieldKind = kFieldOutput;
    total->ResetValue();
    total->AttachEditor(*viewer, false);
    ValueBuffer value;
    value.SetNumber(12345.67L);
    total->AssignValue(value, TypeNumber);
    // Ownership of this field passes to the viewer, so `total` is empty from here on. The button
    // and the check box below stay with the test; none of the three is among the cells printed and
    // compared.
    viewer->InsertElement(std::move(total));
    auto button = std::make_unique<TButtonElementView>(nullptr, 30, 3, 14, 2);
    button->Text.SetText("\xce\xef\xeb\xe0\xf2\xe8\xf2\xfc");
    ASSERT_TRUE(button->MakeButtonWindow(*viewer, 0));
    auto box = std::make_unique<TCheckboxElementView>(nullptr, 30, 6, 14, 1);
    box->Text.SetText("\xd1\xf0\xee\xf7\xed\xee");
    ASSERT_TRUE(box->MakeCheckboxWindow(*viewer));
    box->SetCheckboxState(true);
    SetFocus(sum->CellEditor->HWnd);
    Pump();

    // Remembered before printing, since drawing on a page may lay the cell out differently for a
    // while. The end of the test checks that the editor on the screen got its own measures back.
    const RECT margins = sum->CellEditor->Margins;
    const int spacing = sum->CellEditor->LineSpacing;
    RECT client{};
    GetClientRect(viewer->HWnd, &client);
    const int w = client.right, h = client.bottom;
    const std::vector<COLORREF> printed = RenderPage(w, h, viewer->EditorFont, [&](HDC dc) {
        for (TFieldElementView* field : {sum, day, time, note})
            TPrintedElement(*field).DrawOnPage(dc, *viewer);
    });
    struct Row {
        int column, line;
        const char* text;
    } rows[] = {
        {10 + 14 - 8, 3, "12345.67"},  // right-aligned in 14 columns
        {10, 5, "15.03.2024"},
        {10, 7, "09:30:00"},
        {10, 10, "\xc8\xf2\xee\xe3\xee"},
        {10, 11, "\xd1\xf0\xee\xf7\xed\xee"},
    };
    // The expected page is drawn independently of the cells. The explicit advances put each
    // character on its own column, so the font's own widths cannot shift the text off the grid.
    const std::vector<COLORREF> expected = RenderPage(w, h, viewer->EditorFont, [&](HDC dc) {
        for (const Row& row : rows) {
            const POINT at = viewer->PixelsOfTextPos(row.column, row.line);
            const std::string text = row.text;
            std::vector<INT> advances(text.size(), viewer->ColumnWidth);
            ExtTextOutA(dc, at.x, at.y, 0, nullptr, text.data(), static_cast<UINT>(text.size()), advances.data());
        }
    });
    EXPECT_TRUE(printed == expected);
    // Two blank pages would be equal too, so the printed one must also carry a fair amount of ink.
    std::size_t inked = 0;
    for (COLORREF c : printed)
        inked += c != RGB(255, 255, 255);
    EXPECT_GT(inked, 200u);
    // The cell's own measures are its screen ones again.
    EXPECT_TRUE(EqualRect(&sum->CellEditor->Margins, &margins));
    EXPECT_EQ(sum->CellEditor->LineSpacing, spacing);

    if (const char* folder = std::getenv("LV_SCREENSHOT_DIR"); folder && *folder) {
        // Forces the frame and its child windows to repaint at once, so the saved picture shows
        // the final state and not an update still waiting.
        RedrawWindow(frame->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
        Pump();
        SaveWindowPicture(frame->HWnd, std::string(folder) + "/filled-blank-cells.bmp");
    }
    // Takes the focus off the cell before the button, the check box and the fields are destroyed.
    SetFocus(nullptr);
}

}  // namespace
