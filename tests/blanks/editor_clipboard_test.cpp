// Copy, cut and paste of the universal editor: text in stream and block
// shape, elements carried between editors in the private clipboard format,
// plain text for other programs, text from them, and the private record
// read back from mutated bytes.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "blanks/archive/byte_stream.h"
#include "blanks/editor/selection_buffer.h"
#include "blanks/editor/universal_editor.h"
#include "blanks/elements/frame_element.h"
#include "blanks/model/blank_model.h"
#include "blanks/model/field_element.h"
#include "blank_test_support.h"
#include "editor_fixture.h"
#include "sample_blanks.h"

namespace {

std::string ClipboardBytes(UINT format)
{
    std::string bytes;
    if (!OpenClipboard(nullptr))
        return bytes;
    if (HGLOBAL block = GetClipboardData(format)) {
        const char* data = static_cast<const char*>(GlobalLock(block));
        bytes.assign(data, GlobalSize(block));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return bytes;
}

void Select(TUniversalEditor& editor, POINT from, POINT to)
{
    editor.RemoveSelection();
    editor.SetCaret(from.x, from.y);
    editor.BeginSelection();
    editor.SetCaret(to.x, to.y);
}

}  // namespace

TEST_F(UniversalEditorTest, StreamPasteSplitsTheLineAroundThePastedLines)
{
    Lines({"12345", "z"});
    PutUnicodeText(L"ab\r\ncd\nef");
    editor->SetCaret(3, 1);
    ASSERT_TRUE(editor->PasteClipboard());
    EXPECT_EQ(editor->LineCount(), 4);
    EXPECT_EQ(Text(1), "12ab");
    EXPECT_EQ(Text(2), "cd");
    EXPECT_EQ(Text(3), "ef345");
    EXPECT_EQ(Text(4), "z");
    EXPECT_EQ(editor->CaretLine, 3);
    EXPECT_EQ(editor->CaretColumn, 3);
    EXPECT_TRUE(editor->Document.Modified);

    // A lone CR ends a line too, a blank line is kept, and Cyrillic text
    // arrives in code page 1251.
    Lines({""});
    PutUnicodeText(L"\u043f\u0440\r\rx");
    editor->SetCaret(1, 1);
    ASSERT_TRUE(editor->PasteClipboard());
    EXPECT_EQ(editor->LineCount(), 3);
    EXPECT_EQ(Text(1), Cp1251("пр"));
    EXPECT_EQ(Text(2), "");
    EXPECT_EQ(Text(3), "x");

    // Lines of other programs are cut at 255 characters.
    Lines({""});
    PutUnicodeText(std::wstring(300, L'w') + L"\r\nz");
    editor->SetCaret(1, 1);
    ASSERT_TRUE(editor->PasteClipboard());
    EXPECT_EQ(Text(1), std::string(255, 'w'));
    EXPECT_EQ(Text(2), "z");
}

TEST_F(UniversalEditorTest, BlockPasteExpandsTabsPadsLinesAndStopsAtTheLastLine)
{
    editor->ColumnBlock = true;
    Lines({"x", "xyz"});
    PutUnicodeText(L"a\tb\r\nc");
    editor->SetCaret(5, 1);
    ASSERT_TRUE(editor->PasteClipboard());
    EXPECT_EQ(Text(1), "x   a        b");
    EXPECT_EQ(Text(2), "xyz c         ");
    EXPECT_EQ(editor->CaretColumn, 15);
    EXPECT_EQ(editor->CaretLine, 2);

    // Three copied lines, the middle one shorter than the block.
    Lines({"abcdefgh", "ab", "abcdefgh", "q"});
    Select(*editor, {3, 1}, {6, 3});
    EXPECT_EQ(editor->Selection.Rect.left, 3);
    EXPECT_EQ(editor->Selection.Rect.right, 6);
    ASSERT_TRUE(editor->CopySelection(nullptr));
    const auto& copied = editor->Selection.Buffer.Lines;
    ASSERT_EQ(copied.size(), 3u);
    EXPECT_EQ(copied[0].Text(), "cde");
    EXPECT_EQ(copied[1].Text(), "");
    EXPECT_EQ(copied[2].Text(), "cde");
    editor->RemoveSelection();
    RECT pasted = editor->Selection.Buffer.PasteAt(*editor, 4, 4);
    EXPECT_EQ(Text(4), "q  cde");
    EXPECT_EQ(pasted.right, 7);

    // A paste that would run past line 16379 stops there.
    std::vector<std::string> many(16378, "x");
    Lines(many);
    PutUnicodeText(L"p1\r\np2\r\np3\r\np4");
    editor->SetCaret(1, 16378);
    ASSERT_TRUE(editor->PasteClipboard());
    EXPECT_EQ(editor->LineCount(), 16379);
    EXPECT_EQ(Text(16379), "p2");
}

TEST_F(UniversalEditorTest, DeletingAStreamKeepsTheRemaindersAndMovesElementsUp)
{
    Lines({"0", "abcdef", "middle", "ghijkl", "", "", "z"});
    TBlankElement* below = Add(3, 6, 2, 1);
    editor->LeaveElement(1, 1);
    Select(*editor, {3, 2}, {4, 4});
    ASSERT_TRUE(editor->DeleteSelection(false, nullptr));
    EXPECT_EQ(editor->LineCount(), 6);
    EXPECT_EQ(Text(2), "ab");
    EXPECT_EQ(Text(3), "jkl");
    EXPECT_EQ(below->Y, 5);
    EXPECT_EQ(editor->CaretColumn, 3);
    EXPECT_EQ(editor->CaretLine, 2);
    EXPECT_FALSE(editor->Selection.Selecting);
    // Nothing selected: nothing to delete.
    EXPECT_FALSE(editor->DeleteSelection(false, nullptr));

    // A block in overwrite mode leaves blanks so the text right of it stays.
    editor->ColumnBlock = true;
    editor->InsertMode = false;
    Lines({"abcdef", "abcdef"});
    Select(*editor, {2, 1}, {4, 2});
    ASSERT_TRUE(editor->DeleteSelection(false, nullptr));
    EXPECT_EQ(Text(1), "a  def");
    EXPECT_EQ(Text(2), "a  def");
}

// A block pasted in overwrite mode takes away the elements wholly under
// it; an element it only touches stays.
TEST_F(UniversalEditorTest, OverwritePasteRemovesOnlyTheElementsWhollyUnderIt)
{
    editor->ColumnBlock = true;
    Lines({"abcdefgh", "abcdefgh", "", "abcdefgh", "abcdefgh", "abcdefgh"});
    Add(2, 1, 2, 1);
    editor->LeaveElement(1, 1);
    ASSERT_EQ(editor->Selection.Buffer.CopyFrom(*editor, RECT{1, 1, 5, 2}, nullptr), 0);
    ASSERT_EQ(editor->Selection.Buffer.Elements.size(), 1u);
    Add(3, 4, 1, 1);   // wholly under the pasted block
    Add(4, 5, 6, 1);   // reaching out of it
    editor->LeaveElement(1, 1);
    editor->InsertMode = false;
    editor->Selection.Buffer.PasteAt(*editor, 1, 4);
    // (The freed element's memory may hold the pasted copy: compared by place.)
    std::vector<std::vector<int>> left;
    for (const auto& e : editor->Document.Elements)
        left.push_back({e->X, e->Y, e->Width});
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::vector<int>>{{2, 1, 2}, {2, 4, 2}, {4, 5, 6}}));
}

// Ctrl+Insert copies the selection and Shift+Insert pastes it, as Ctrl+C
// and Ctrl+V do.
TEST_F(UniversalEditorTest, CtrlInsertCopiesAndShiftInsertPastes)
{
    Lines({"abcdef", ""});
    editor->SetCaret(2, 1);
    Key(VK_RIGHT, true);
    Key(VK_RIGHT, true);
    Key(VK_INSERT, false, true);
    editor->RemoveSelection();
    editor->SetCaret(1, 2);
    Key(VK_INSERT, true);
    EXPECT_EQ(Text(2), "bc");
    EXPECT_TRUE(editor->InsertMode);   // neither key switches the typing mode
}

// Keys over a selection made with Shift and the arrows: a typed character
// replaces the selected text, a blank or an arrow keeps it; Ctrl+comma
// switches between block and stream selections and Ctrl+Shift+comma
// whether touched elements belong to the selection, only while writable.
TEST_F(UniversalEditorTest, TypingReplacesTheSelectionAndCtrlCommaSwitchesItsShape)
{
    struct Case { unsigned key; char typed; const char* line; };
    for (const Case& c : {Case{'X', 'x', "axdef"}, Case{VK_SPACE, ' ', "abc def"}, Case{VK_RIGHT, 0, "abcdef"},
                          Case{VK_BACK, 0, "adef"}}) {
        Lines({"abcdef", "second"});
        editor->SetCaret(2, 1);
        Key(VK_RIGHT, true);
        Key(VK_RIGHT, true);
        ASSERT_TRUE(editor->Selection.Selecting) << c.line;
        ASSERT_EQ(editor->Mode, emSelection);
        Key(c.key, false, false, c.typed);
        EXPECT_EQ(Text(1), c.line);
        EXPECT_FALSE(editor->Selection.Selecting) << c.line;
        EXPECT_EQ(Text(2), "second");
    }
    // With Ctrl down a letter changes nothing.
    Lines({"abcdef"});
    editor->SetCaret(2, 1);
    Key(VK_RIGHT, true);
    Key('C', false, true);
    EXPECT_EQ(Text(1), "abcdef");

    ASSERT_FALSE(editor->ColumnBlock);
    Key(VK_OEM_COMMA, false, true);
    EXPECT_TRUE(editor->ColumnBlock);
    Key(VK_OEM_COMMA, true, true);
    EXPECT_TRUE(editor->Selection.PartlyCovered);
    EXPECT_TRUE(editor->ColumnBlock);
    Key(VK_OEM_COMMA, false, true);
    EXPECT_FALSE(editor->ColumnBlock);
    editor->ReadOnly = true;
    Key(VK_OEM_COMMA, false, true);
    Key(VK_OEM_COMMA, true, true);
    EXPECT_FALSE(editor->ColumnBlock);
    EXPECT_TRUE(editor->Selection.PartlyCovered);
    editor->ReadOnly = false;
}

TEST_F(UniversalEditorTest, PlainTextForOtherProgramsHasBlanksWhereElementsWere)
{
    Lines({"abcdef", "ghij", "rest"});
    Add(3, 1, 2, 1);
    editor->LeaveElement(1, 1);
    Select(*editor, {1, 1}, {5, 2});
    ASSERT_TRUE(editor->CopySelection(nullptr));
    const std::string text = ClipboardBytes(CF_TEXT);
    EXPECT_EQ(text.substr(0, 20), std::string("ab  cdef\r\nghij\r\n\0\0\0\0", 20));
    const std::string locale = ClipboardBytes(CF_LOCALE);
    ASSERT_GE(locale.size(), 4u);
    LCID id = 0;
    std::memcpy(&id, locale.data(), 4);
    EXPECT_EQ(id, GetThreadLocale());
    EXPECT_TRUE(IsClipboardFormatAvailable(RegisterClipboardFormatA("ZelCFLVW")));
    // The private format wins over the text: the element comes back too.
    editor->RemoveSelection();
    editor->SetCaret(1, 3);
    ASSERT_TRUE(editor->PasteClipboard());
    ASSERT_EQ(editor->Document.Elements.size(), 2u);
    EXPECT_EQ(editor->Document.Elements[1]->Y, 3);
    EXPECT_EQ(editor->Document.Elements[1]->X, 3);
    EXPECT_EQ(Text(3), "abcdef");
    EXPECT_EQ(Text(4), "ghijrest");
}

namespace {

// Renames pasted fields as the blank editor does to keep names unique.
class RenamingEditor : public TUniversalEditor {
public:
    using TUniversalEditor::TUniversalEditor;
    std::unique_ptr<TPasteAdjuster> CreatePasteAdjuster() override
    {
        class Renamer : public TPasteAdjuster {
        public:
            void Adjust(TBlankElement& element) override
            {
                if (auto* field = dynamic_cast<TFieldElement*>(&element))
                    field->Source += "_2";
            }
        };
        return std::make_unique<Renamer>();
    }
};

}  // namespace

TEST_F(UniversalEditorTest, FieldsAndFramesTravelBetweenEditors)
{
    TUniversalEditor* source = NewEditor(true);
    ASSERT_TRUE(source->CreateHandle());
    auto* target = new RenamingEditor(host.get(), std::make_unique<TBlankEditorElementFactory>());
    ASSERT_TRUE(target->CreateHandle());
    source->Document.Lines = {TTextLine("one"), TTextLine("two"), TTextLine("three")};
    auto field = source->Document.Factory().CreateElement(&source->Document, kKindField, 0);
    auto* fieldElement = static_cast<TFieldElement*>(field.get());
    fieldElement->Source = "SUMMA";
    field->MoveTo(6, 2);
    source->InsertElement(std::move(field));
    auto frame = source->Document.Factory().CreateElement(&source->Document, kKindFrame, 0);
    frame->MoveTo(2, 3);
    source->InsertElement(std::move(frame));
    source->LeaveElement(1, 1);
    source->Document.Lines.emplace_back("");
    Select(*source, {1, 2}, {1, 4});

    // Cut: the elements leave the source.
    ASSERT_TRUE(source->DeleteSelection(true, nullptr));
    EXPECT_TRUE(source->Document.Elements.empty());
    EXPECT_EQ(source->Document.Lines[0].Text(), "one");

    target->Document.Lines = {TTextLine("head"), TTextLine("")};
    target->SetCaret(1, 2);
    ASSERT_TRUE(target->PasteClipboard());
    ASSERT_EQ(target->Document.Elements.size(), 2u);
    const TBlankElement* pastedField = nullptr;
    const TBlankElement* pastedFrame = nullptr;
    for (const auto& e : target->Document.Elements)
        (e->Kind == kKindField ? pastedField : pastedFrame) = e.get();
    ASSERT_NE(pastedField, nullptr);
    ASSERT_NE(pastedFrame, nullptr);
    EXPECT_EQ(static_cast<const TFieldElement*>(pastedField)->Source, "SUMMA_2");
    EXPECT_EQ(pastedField->X, 6);
    EXPECT_EQ(pastedField->Y, 2);
    EXPECT_EQ(pastedFrame->Kind, kKindFrame);
    EXPECT_EQ(pastedFrame->Y, 3);
    EXPECT_EQ(pastedField->Owner, &target->Document);
    EXPECT_EQ(target->Document.Lines[1].Text(), "two");
}

TEST(SelectionBuffer, RefusedRecordsLeaveTheBufferAsItWas)
{
    // A record with every element kind, guarded as in a current blank.
    TBlankModel blank;
    auto stored = StreamOf(BuildBlank(StoredKindsSample()));
    ASSERT_EQ(blank.LoadBinary(*stored), 0) << blank.FailureText();
    TSelectionBuffer source;
    int edition = 0, version = 0;
    source.Mark = blank.FormatInfo(edition, version) ? 1 : 0;
    source.Edition = static_cast<std::uint16_t>(edition);
    source.VersionIndex = static_cast<std::uint16_t>(version);
    source.Rect = RECT{1, 1, 10, 2};
    source.Lines = {TTextLine("first"), TTextLine("second")};
    for (const auto& e : blank.Elements)
        source.Elements.push_back(CopyElementThrough(*e, blank.Factory(), &source));
    ASSERT_GE(source.Elements.size(), 7u);
    TByteStream written;
    ASSERT_TRUE(source.Write(written));
    const std::string record(written.Bytes().begin(), written.Bytes().end());

    TBlankEditorElementFactory factory;
    auto readInto = [&](TSelectionBuffer& buffer, const std::string& bytes) {
        TByteStream stream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        return buffer.Read(stream, factory);
    };
    TSelectionBuffer whole;
    ASSERT_TRUE(readInto(whole, record));
    EXPECT_EQ(whole.Elements.size(), source.Elements.size());
    EXPECT_EQ(whole.Lines[1].Text(), "second");

    auto keeps = [&](const std::string& bytes, const char* what) {
        TSelectionBuffer buffer;
        buffer.Lines = {TTextLine("kept")};
        EXPECT_FALSE(readInto(buffer, bytes)) << what;
        ASSERT_EQ(buffer.Lines.size(), 1u) << what;
        EXPECT_EQ(buffer.Lines[0].Text(), "kept") << what;
        EXPECT_TRUE(buffer.Elements.empty()) << what;
    };
    keeps(record.substr(0, record.size() - 3), "a cut record");
    std::string counts = record;
    counts[14] = '\xFF';
    counts[15] = '\x7F';
    keeps(counts, "a line count beyond the data");
    // The first element's kind follows the element count behind the lines.
    std::size_t at = 16;
    for (int i = 0; i < 2; ++i)
        at += 2 + static_cast<unsigned char>(record[at]) + 256 * static_cast<unsigned char>(record[at + 1]) + 1;
    std::string unknown = record;
    unknown[at + 2] = 5;
    keeps(unknown, "an unknown element kind");
    std::string many = record;
    many[at] = '\xFF';
    many[at + 1] = '\xFF';
    keeps(many, "an element count beyond the data");
    std::string guard = record;
    guard[at + 4] = static_cast<char>(guard[at + 4] + 1);   // the first element's x, under its guard
    keeps(guard, "a failing guard");

    // Mutations of the whole record never crash, and a refused one changes nothing.
    std::mt19937 random(4321);
    for (int i = 0; i < 1500; ++i) {
        const std::string mutated = MutateBytes(record, random);
        TSelectionBuffer buffer;
        buffer.Lines = {TTextLine("kept")};
        if (!readInto(buffer, mutated)) {
            ASSERT_EQ(buffer.Lines.size(), 1u) << "mutation " << i;
            ASSERT_TRUE(buffer.Elements.empty()) << "mutation " << i;
        } else {
            for (const auto& e : buffer.Elements)
                ASSERT_TRUE(e->Width >= 0 && e->Height >= 0 && e->X >= 0 && e->Y >= 0 && e->Width <= 4095) << "mutation " << i;
        }
    }
}

TEST_F(UniversalEditorTest, DraggingSelectsAStreamOrABlockAndShowsItInverted)
{
    struct Case {
        bool block;
        std::vector<std::string> copied;
    } cases[] = {
        {false, {"cdefghijkl", "abcdefghijkl", "abcdefghijkl", "abcdefghi"}},
        {true, {"cdefghi", "cdefghi", "cdefghi", "cdefghi"}},
    };
    for (const Case& c : cases) {
        editor->ColumnBlock = c.block;
        Lines(std::vector<std::string>(6, "abcdefghijkl"));
        editor->SetCaret(1, 1);
        Mouse({{WM_LBUTTONDOWN, Cell(10, 5)}, {WM_MOUSEMOVE, Cell(3, 2)}, {WM_LBUTTONUP, Cell(3, 2)}});
        const RECT expected{3, 2, 10, 5};
        EXPECT_TRUE(EqualRect(&editor->Selection.Rect, &expected)) << c.block;
        EXPECT_EQ(editor->Mode, emSelection);
        EXPECT_FALSE(editor->Selection.MouseSelecting);

        // Inside the selection the background is inverted; past a block it is not.
        RedrawWindow(editor->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        HDC dc = GetDC(editor->HWnd);
        const POINT inside = editor->PixelsOfTextPos(20, 3), before = editor->PixelsOfTextPos(1, 1);
        const COLORREF normal = GetPixel(dc, before.x + 1, before.y + 1);
        EXPECT_EQ(GetPixel(dc, inside.x + 1, inside.y + 1) != normal, !c.block) << c.block;
        ReleaseDC(editor->HWnd, dc);

        ASSERT_TRUE(editor->CopySelection(nullptr));
        std::vector<std::string> copied;
        for (const TTextLine& line : editor->Selection.Buffer.Lines)
            copied.push_back(line.Text());
        EXPECT_EQ(copied, c.copied) << c.block;
        // Moving without Shift ends the selection.
        Key(VK_RIGHT);
        EXPECT_FALSE(editor->Selection.Selecting);
        EXPECT_EQ(editor->Mode, emText);
    }
    // Shift with the arrows selects from the caret.
    editor->ColumnBlock = false;
    editor->SetCaret(2, 1);
    Key(VK_RIGHT, true);
    Key(VK_RIGHT, true);
    Key(VK_DOWN, true);
    const RECT keyed{2, 1, 4, 2};
    EXPECT_TRUE(EqualRect(&editor->Selection.Rect, &keyed));
    Key(VK_DELETE);
    EXPECT_EQ(Text(1), "a");
    EXPECT_EQ(Text(2), "defghijkl");
}

TEST_F(UniversalEditorTest, ExtendingInvertsOnlyTheChangeAtOnce)
{
    Lines({"ab", "cd"});
    RedrawWindow(editor->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    editor->SetCaret(5, 1);
    auto pixel = [&](int column) {
        const POINT at = editor->PixelsOfTextPos(column, 1);
        HDC dc = GetDC(editor->HWnd);
        const COLORREF colour = GetPixel(dc, at.x + editor->ColumnWidth / 2, at.y + 1);
        ReleaseDC(editor->HWnd, dc);
        return colour;
    };
    const COLORREF plain = pixel(5);
    Key(VK_RIGHT, true);
    Key(VK_RIGHT, true);
    EXPECT_NE(pixel(5), plain);
    EXPECT_NE(pixel(6), plain);
    EXPECT_EQ(pixel(7), plain);
    Key(VK_LEFT, true);
    EXPECT_NE(pixel(5), plain);
    EXPECT_EQ(pixel(6), plain);
    Key(VK_LEFT);
    EXPECT_EQ(pixel(5), plain);

    // Losing the focus ends the selection: not inverted, collapsed to the caret.
    Key(VK_RIGHT, true);
    EXPECT_NE(pixel(5), plain);
    SetFocus(host->HWnd);
    EXPECT_FALSE(editor->Selection.Selecting);
    EXPECT_EQ(editor->Selection.Rect.left, editor->CaretColumn);
    EXPECT_EQ(editor->Selection.Rect.right, editor->CaretColumn);
    EXPECT_EQ(pixel(5), plain);
}
