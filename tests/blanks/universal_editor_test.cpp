// The universal editor: element masks and shifts on their own, then a real
// editor window under a top-level host: caret placement with beeps counted
// through the beep seam, elements met by the caret, inserted and deleted,
// and what the painting leaves on the screen.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "blanks/archive/byte_stream.h"
#include "blanks/editor/editor_scroller.h"
#include "blanks/editor/element_mask.h"
#include "blanks/editor/element_shifts.h"
#include "blanks/editor/universal_editor.h"
#include "blanks/dialogs/field_params_dialog.h"
#include "blanks/elements/frame_element.h"
#include "blanks/elements/page_break_element.h"
#include "blanks/model/cell_metrics.h"
#include "blanks/model/field_element.h"
#include "blank_test_support.h"
#include "dialog_answer.h"
#include "editor_fixture.h"
#include "tests/ui/window_picture.h"
#include "ui/dialog_utils.h"
#include "blanks/model/text_line.h"

namespace {

// The list is filled with push_back because a unique_ptr can only be moved, and an initializer
// list would have to copy it.
TElementList ListHolding(std::unique_ptr<TBlankElement> element)
{
    TElementList list;
    list.push_back(std::move(element));
    return list;
}

}  // namespace

TEST(ElementMask, ConvertsBetweenTextIndexesAndColumnsAroundAnElement)
{
    const TElementList list = ListHolding(Element(5, 3, 5, 1));
    const TElementMask mask(list, 3);
    EXPECT_EQ(mask.TextIndexToColumn(4), 4);
    EXPECT_EQ(mask.TextIndexToColumn(5), 10);
    EXPECT_EQ(mask.ColumnToTextIndex(7), 4);
    EXPECT_EQ(mask.ColumnToTextIndex(10), 5);
    // After four characters the next column would be 5, but it is covered, so the end of the text
    // moves on to 10.
    EXPECT_EQ(mask.EndColumn(4), 10);
    const TElementMask other(list, 4);
    EXPECT_EQ(other.TextIndexToColumn(5), 5);
}

TEST(ElementMask, LineWithBlanksFillsCoveredRunsUpToTheTextEnd)
{
    // x and w give the covered run. With "abcd" a run from column 5 touches the text end and adds
    // five blanks, while a run from column 7 leaves a gap at 5 and 6 and adds none. For an empty
    // line the text end is column 1, so a run there is filled.
    struct Case {
        int x, w;
        const char* text;
        const char* expected;
    } cases[] = {
        {5, 5, "abcd", "abcd     "},   // the run right after the text is filled
        {7, 3, "abcd", "abcd"},        // a run further right is not
        {3, 2, "abcdef", "ab  cdef"},  // inside the text
        {1, 2, "", "  "},
    };
    for (const Case& c : cases) {
        TTextLine line(c.text);
        InsertCoveredBlanks(line, TElementMask(ListHolding(Element(c.x, 1, c.w, 1)), 1));
        EXPECT_EQ(line.Text(), c.expected) << c.text << " with columns " << c.x << ".." << c.x + c.w - 1;
    }
}

TEST(ElementShifts, MoveStretchAndShrinkByKind)
{
    struct Case {
        const char* what;
        bool autoMove, autoExtend;
        int kind, linesMoved, endLine;
        int expectY, expectH;
    } cases[] = {
        // An element at line 5, 3 lines high; the edit at line 3.
        {"a line inserted above moves it", true, false, skMoveAndStretch, 1, 0, 6, 3},
        {"no auto_move keeps it", false, true, skMoveOnly, 1, 0, 5, 3},
        {"stretch only ignores the origin", true, false, skStretchOnly, 1, 0, 5, 3},
        {"out of the range stays", true, false, skMoveOnly, 1, 4, 5, 3},
    };
    for (const Case& c : cases) {
        // A new element is made for each case, since ShiftElements changes Y and Height in place
        // and one case would otherwise distort the next.
        TElementList list = ListHolding(Element(2, 5, 4, 3));
        list[0]->AutoMove = c.autoMove;
        list[0]->AutoExtend = c.autoExtend;
        ShiftElements(list, 1, 3, c.kind, c.linesMoved, 0, c.endLine, 0);
        EXPECT_EQ(list[0]->Y, c.expectY) << c.what;
        EXPECT_EQ(list[0]->Height, c.expectH) << c.what;
    }
    // Joining lines that an auto_extend element crosses shrinks it, never below its least height.
    TElementList list = ListHolding(Element(2, 2, 4, 2));
    for (int join = 0; join < 3; ++join)
        ShiftElements(list, 1, 3, skStretchOnly, -1, 0, 0, 0);
    EXPECT_EQ(list[0]->Height, 1);
    // A move never takes an element to line 0.
    TElementList top = ListHolding(Element(2, 1, 4, 1));
    ShiftElements(top, 1, 1, skMoveOnly, -1, 0, 0, 0);
    EXPECT_EQ(top[0]->Y, 1);
}

TEST(EditorScroller, SmoothJumpPassesHalvedSteps)
{
    std::vector<int> lines;
    for (POINT p : SmoothScrollSteps(POINT{0, 0}, POINT{0, 16}))
        lines.push_back(p.y);
    // The start is left out and the target is the last step. The distances between the steps are
    // 2, 2, 8, 2, 1 and 1, together 16; a distance of one gives just the one step.
    EXPECT_EQ(lines, (std::vector<int>{2, 4, 12, 14, 15, 16}));
    EXPECT_EQ(SmoothScrollSteps(POINT{3, 0}, POINT{4, 0}).size(), 1u);
}


// The beep count is followed through the whole test: each coordinate below 1 and a line past the
// end add a beep, but a column past the right limit adds none.
TEST_F(UniversalEditorTest, CaretIsClampedWithBeepsAndPadsTheLine)
{
    Lines({"12345", "abc"});
    EXPECT_TRUE(editor->SetCaret(0, 0));
    EXPECT_EQ(editor->CaretColumn, 1);
    EXPECT_EQ(editor->CaretLine, 1);
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(editor->SetCaret(300, 1));
    EXPECT_EQ(editor->CaretColumn, 255);
    EXPECT_EQ(beeps, 2);
    // The line is padded to 254 characters so that the caret in column 255 stands right behind the
    // last one.
    EXPECT_EQ(editor->Document.Lines[0].Length(), 254);
    EXPECT_EQ(editor->Document.Lines[0].Text().substr(0, 5), "12345");
    EXPECT_EQ(editor->Document.LongestLine, 255);
    editor->SetCaret(2, 9);
    EXPECT_EQ(editor->CaretLine, 2);
    EXPECT_EQ(beeps, 3);
    // With CaretInText set the caret cannot go past the text: column 40 becomes 4, just after
    // "abc", and the line gets no padding.
    editor->CaretInText = true;
    editor->SetCaret(40, 2);
    EXPECT_EQ(editor->CaretColumn, 4);
    EXPECT_EQ(editor->Document.Lines[1].Text(), "abc");
}

// What SetCaret does at a stop element depends on LastKey, so each part of the test sets the key
// before it places the caret.
TEST_F(UniversalEditorTest, CaretSelectsAStopElementAndTypingStepsPastIt)
{
    Lines({"abcdefghijkl"});
    TBlankElement* element = Add(5, 1, 3, 1, true);
    editor->LeaveElement(1, 1);
    EXPECT_EQ(editor->Mode, emText);
    EXPECT_EQ(editor->CurrentElement, nullptr);

    editor->LastKey = VK_RIGHT;
    editor->SetCaret(5, 1);
    EXPECT_EQ(editor->Mode, emElement);
    EXPECT_EQ(editor->CurrentElement, element);
    // The tracker bounds are in columns here, and the right one is exclusive: start 5 plus width 3
    // gives 8.
    EXPECT_EQ(editor->Tracker->Bounds.left, 5);
    EXPECT_EQ(editor->Tracker->Bounds.right, 8);

    editor->LeaveElement(4, 1);
    // After a typed letter the element is skipped instead of selected. The caret goes to column 8,
    // the first one free, and its text index is 5 because four characters precede the element.
    editor->LastKey = 'A';
    editor->SetCaret(5, 1);
    EXPECT_EQ(editor->Mode, emText);
    EXPECT_EQ(editor->CaretColumn, 8);
    EXPECT_EQ(editor->CaretIndex, 5);

    // Backwards the caret lands left of the element.
    editor->LastKey = VK_LEFT;
    // Without the stop the element cannot hold the caret. Column 7 is inside columns 5 to 7, and
    // with the left key as the last one the caret goes to 4 instead of 8.
    element->EditorStop = 0;
    editor->SetCaret(7, 1);
    EXPECT_EQ(editor->CaretColumn, 4);
}

TEST_F(UniversalEditorTest, InsertingBelowTheTextAddsLinesAndDeletingKeepsThem)
{
    Lines({"one", "two"});
    TBlankElement* element = Add(3, 4, 6, 3);
    EXPECT_EQ(editor->LineCount(), 6);
    EXPECT_EQ(editor->CurrentElement, element);
    EXPECT_EQ(editor->Mode, emElement);
    EXPECT_GE(editor->Document.LongestLine, 9);
    std::unique_ptr<TBlankElement> taken = editor->DeleteElement(element);
    EXPECT_EQ(taken.get(), element);
    EXPECT_TRUE(editor->Document.Elements.empty());
    EXPECT_EQ(editor->LineCount(), 6);
    EXPECT_EQ(editor->Mode, emText);
    EXPECT_EQ(editor->CaretColumn, 3);
    EXPECT_EQ(editor->CaretLine, 4);
}

TEST_F(UniversalEditorTest, TextFlowsAroundElementsAndReadOnlyIsGrey)
{
    Lines({"XXXXXXXX"});
    EXPECT_TRUE(Inked(3, 1));
    // Columns 3 and 4 are now covered, so the third X is drawn in column 5 and the eighth in
    // column 10, while the stored text stays as it was.
    Add(3, 1, 2, 1);
    editor->LeaveElement(1, 1);
    EXPECT_FALSE(Inked(3, 1));
    EXPECT_FALSE(Inked(4, 1));
    EXPECT_TRUE(Inked(5, 1));
    EXPECT_TRUE(Inked(10, 1));   // the eighth X moved two columns right
    EXPECT_FALSE(Inked(11, 1));
    EXPECT_FALSE(Inked(1, 3));   // past the last line: blanks only

    editor->ReadOnly = true;
    RedrawWindow(editor->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    const POINT at = editor->PixelsOfTextPos(20, 2);
    HDC dc = GetDC(editor->HWnd);
    EXPECT_EQ(GetPixel(dc, at.x + 1, at.y + 1), kReadOnlyBackground);
    ReleaseDC(editor->HWnd, dc);
}

TEST_F(UniversalEditorTest, TabGoesToTheNextStopInsertingBlanks)
{
    // The stops reached here are columns 9 and 17. From column 3 six blanks lead to 9; a caret
    // already on a stop goes on to the next, so 9 takes eight blanks to 17.
    struct Case {
        int column, blanks, to;
    } cases[] = {{3, 6, 9}, {9, 8, 17}, {1, 8, 9}};
    for (const Case& c : cases) {
        Lines({"abcdefghijklmnopqrstu"});
        editor->SetCaret(c.column, 1);
        Key(VK_TAB);
        EXPECT_EQ(editor->CaretColumn, c.to) << c.column;
        EXPECT_EQ(Text(1).size(), 21u + c.blanks) << c.column;
        EXPECT_EQ(Text(1).substr(c.column - 1, c.blanks), std::string(c.blanks, ' ')) << c.column;
    }
}

TEST_F(UniversalEditorTest, EnterSplitsTheLineAndMovesElementsBelow)
{
    Lines({"x", "abcdef", "", "", ""});
    TBlankElement* below = Add(2, 4, 4, 1);
    TBlankElement* crossing = Add(10, 1, 3, 2);
    TBlankElement* right = Add(20, 2, 3, 1);  // starts on the caret line right of the caret
    editor->LeaveElement(3, 2);
    Key(VK_RETURN);
    EXPECT_EQ(Text(2), "ab");
    EXPECT_EQ(Text(3), "cdef");
    EXPECT_EQ(editor->CaretLine, 3);
    EXPECT_EQ(editor->CaretColumn, 1);
    EXPECT_EQ(below->Y, 5);
    EXPECT_EQ(crossing->Y, 1);
    EXPECT_EQ(crossing->Height, 3);
    EXPECT_EQ(right->Y, 3);
    EXPECT_TRUE(editor->Document.Modified);

    // At 16380 lines Enter must add nothing, so the count is the same before and after.
    std::vector<std::string> many(16380, "x");
    Lines(many);
    editor->SetCaret(1, 16380);
    Key(VK_RETURN);
    EXPECT_EQ(editor->LineCount(), 16380);
}

TEST_F(UniversalEditorTest, BackspaceJoinsLinesAndShrinksACrossingElement)
{
    // The trailing blanks of "three   " are dropped in the join. The caret therefore lands in
    // column 6, directly between the two words.
    Lines({"one", "two", "three   ", "four", "", ""});
    TBlankElement* crossing = Add(20, 2, 2, 3);
    TBlankElement* below = Add(20, 6, 2, 1);
    TBlankElement* small = Add(30, 3, 2, 2);
    editor->LeaveElement(1, 4);
    Key(VK_BACK);
    EXPECT_EQ(Text(3), "threefour");
    EXPECT_EQ(editor->CaretLine, 3);
    EXPECT_EQ(editor->CaretColumn, 6);
    EXPECT_EQ(crossing->Height, 2);
    EXPECT_EQ(below->Y, 5);
    // The small element starts 2 lines high, and the repeated joins must not take it below its
    // least height.
    for (int join = 0; join < 2; ++join) {
        editor->LeaveElement(1, 4);
        Key(VK_BACK);
    }
    EXPECT_EQ(small->Height, small->MinHeight());
    editor->LeaveElement(1, 1);
    const int before = beeps;
    Key(VK_BACK);
    EXPECT_EQ(beeps, before + 1);
}

TEST_F(UniversalEditorTest, DeleteJoinsTheNextLineUnlessAnElementStartsThere)
{
    Lines({"ab", "cd", "ef"});
    // Column 3 is just behind "ab", so Delete has no character to remove and pulls up the next
    // line instead.
    editor->SetCaret(3, 1);
    Key(VK_DELETE);
    EXPECT_EQ(Text(1), "abcd");
    EXPECT_EQ(editor->LineCount(), 2);
    Add(1, 2, 1, 1);
    editor->LeaveElement(5, 1);
    Key(VK_DELETE);
    EXPECT_EQ(Text(1), "abcd");
    EXPECT_EQ(editor->LineCount(), 2);
    editor->SetCaret(1, 1);
    Key(VK_DELETE);
    EXPECT_EQ(Text(1), "bcd");
    editor->SetCaret(4, 2);  // past "ef", which the element at column 1 pushes right
    // The caret is at the end of the last line, with nothing left to join, so Delete beeps and
    // changes no text.
    const int before = beeps;
    Key(VK_DELETE);
    EXPECT_EQ(beeps, before + 1);
    EXPECT_EQ(Text(2), "ef");
}

TEST_F(UniversalEditorTest, TypingInsertsOrOverwritesAndStepsPastAStopElement)
{
    Lines({"abcdefgh"});
    editor->SetCaret(2, 1);
    // The first argument is the key and the last the character it types, with Shift and Ctrl
    // between them.
    Key('X', false, false, 'x');
    EXPECT_EQ(Text(1), "axbcdefgh");
    EXPECT_EQ(editor->CaretColumn, 3);
    // Insert switches to overwriting, so the y replaces the b instead of pushing it on. The second
    // press below switches back for the rest of the test.
    Key(VK_INSERT);
    Key('Y', false, false, 'y');
    EXPECT_EQ(Text(1), "axycdefgh");
    Key(VK_INSERT);

    Lines({"abcdefgh"});
    Add(4, 1, 2, 1, true);
    editor->LeaveElement(3, 1);
    Key(VK_RIGHT);
    EXPECT_EQ(editor->Mode, emElement);
    Key(VK_LEFT);
    EXPECT_EQ(editor->Mode, emText);
    EXPECT_EQ(editor->CaretColumn, 3);
    // The q goes into column 3 and the caret would move to 4, where the element covers 4 and 5. An
    // arrow key selects the element there, but typing carries the caret on to column 6.
    Key('Q', false, false, 'q');
    EXPECT_EQ(Text(1), "abqcdefgh");
    EXPECT_EQ(editor->Mode, emText);
    EXPECT_EQ(editor->CaretColumn, 6);
}

TEST_F(UniversalEditorTest, ElementsMoveAndSizeWithTheKeys)
{
    Lines({"", "", ""});
    TBlankElement* element = Add(1, 2, 4, 1);
    ASSERT_EQ(editor->Mode, emElement);
    // Shift+Enter starts moving and sizing: plain arrows move the element and arrows with Shift
    // size it, until Enter ends the mode. From column 1 and width 4 the keys below give column 2
    // and width 5, while the height goes to 2 and back to 1.
    Key(VK_RETURN, true);
    EXPECT_EQ(editor->Mode, emMoveSize);
    Key(VK_LEFT);   // already at column 1
    Key(VK_RIGHT);
    Key(VK_RIGHT, true);
    Key(VK_DOWN, true);
    Key(VK_UP, true);
    Key(VK_UP, true);  // never below the least height
    Key(VK_RETURN);
    EXPECT_EQ(editor->Mode, emElement);
    EXPECT_EQ(element->X, 2);
    EXPECT_EQ(element->Y, 2);
    EXPECT_EQ(element->Width, 5);
    EXPECT_EQ(element->Height, 1);
    // Enter has returned the editor to the selected element, so Delete removes the element and not
    // a character.
    Key(VK_DELETE);
    EXPECT_TRUE(editor->Document.Elements.empty());
    EXPECT_EQ(editor->Mode, emText);
}

TEST_F(UniversalEditorTest, CtrlYRemovesTheCaretLineAndLiftsElementsBelow)
{
    Lines({"one", "two", "three", ""});
    TBlankElement* element = Add(5, 4, 2, 1);
    // The caret is set to column 2 on purpose, since removing its line must also take it back to
    // column 1.
    editor->LeaveElement(2, 2);
    Key('Y', false, true);
    EXPECT_EQ(editor->LineCount(), 3);
    EXPECT_EQ(Text(2), "three");
    EXPECT_EQ(element->Y, 3);
    EXPECT_EQ(editor->CaretColumn, 1);
}

TEST_F(UniversalEditorTest, DraggingHandlesStaysWithinTheElementsLimits)
{
    ASSERT_EQ(GetFocus(), editor->HWnd);
    Lines({"", "", ""});
    // Wide enough that MaxWidth counts; the view scrolled so that its right edge shows.
    TBlankElement* wide = Add(100, 2, 4000, 1);
    editor->Scroller->ScrollTo(3000, 0);
    editor->UpdateScroller();
    // The tracker must have been drawn at the new scroll position before its handle can be found,
    // so the window is repainted at once.
    RedrawWindow(editor->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    ASSERT_EQ(editor->Tracker->State, dtsShown);
    POINT from = HandleCentre(dzBottomRight);
    // The drag asks for 300 more columns, which would make the width 4300; it has to stop at 4094.
    Mouse({{WM_LBUTTONDOWN, from}, {WM_MOUSEMOVE, POINT{from.x + 300 * editor->ColumnWidth, from.y}},
           {WM_LBUTTONUP, POINT{from.x + 300 * editor->ColumnWidth, from.y}}});
    EXPECT_EQ(wide->Width, 4094);
    EXPECT_EQ(editor->Mode, emElement);
    std::unique_ptr<TBlankElement> gone = editor->DeleteElement(wide);
    // The view goes back to the origin so that the page break and its handle can be reached by the
    // mouse.
    editor->Scroller->ScrollTo(0, 0);
    editor->UpdateScroller();

    // A page break cannot change horizontally: its width stays.
    auto pageBreak = std::make_unique<TPageBreakElement>(&editor->Document, 2);
    TBlankElement* page = pageBreak.get();
    editor->InsertElement(std::move(pageBreak));
    const int width = page->Width;
    from = HandleCentre(dzBottomRight);
    Mouse({{WM_LBUTTONDOWN, from}, {WM_MOUSEMOVE, POINT{from.x - 3 * editor->ColumnWidth, from.y}},
           {WM_LBUTTONUP, POINT{from.x - 3 * editor->ColumnWidth, from.y}}});
    EXPECT_EQ(page->Width, width);
}

TEST_F(UniversalEditorTest, MovingLeftOfColumnOneShiftsRightAndEscRestores)
{
    Lines({"", "", ""});
    TBlankElement* element = Add(3, 2, 4, 1);
    // The element starts in column 3, and five columns to the left would be -2. It stops at column
    // 1 with its width of 4 kept, so it is shifted and not cut off.
    POINT grab = Cell(4, 2);
    Mouse({{WM_LBUTTONDOWN, grab}, {WM_MOUSEMOVE, POINT{grab.x - 5 * editor->ColumnWidth, grab.y}},
           {WM_LBUTTONUP, POINT{grab.x - 5 * editor->ColumnWidth, grab.y}}});
    EXPECT_EQ(element->X, 1);
    EXPECT_EQ(element->Width, 4);
    EXPECT_EQ(element->Y, 2);
    EXPECT_EQ(editor->Mode, emElement);

    grab = HandleCentre(dzBottomRight);
    // These messages are posted one by one because Esc has to arrive while the button is still
    // down, between the move and the release.
    PostMessageA(editor->HWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(grab.x, grab.y));
    PostMessageA(editor->HWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(grab.x + 40, grab.y + 40));
    PostMessageA(editor->HWnd, WM_KEYDOWN, VK_ESCAPE, 1);
    Mouse({{WM_LBUTTONUP, POINT{grab.x + 40, grab.y + 40}}});
    EXPECT_EQ(element->X, 1);
    EXPECT_EQ(element->Width, 4);
    EXPECT_EQ(element->Height, 1);
    EXPECT_EQ(editor->Mode, emElement);
    // Esc must only cancel the drag and leave no character of its own in the text.
    EXPECT_EQ(editor->Document.Lines[0].Text().find('\x1b'), std::string::npos);
}

TEST_F(UniversalEditorTest, ClicksSelectElementsOrTextAndDoubleClickInserts)
{
    Lines({"abcdefgh", "", ""});
    TBlankElement* element = Add(10, 2, 3, 1);
    editor->LeaveElement(1, 1);
    Mouse({{WM_LBUTTONDOWN, Cell(11, 2)}, {WM_LBUTTONUP, Cell(11, 2)}});
    EXPECT_EQ(editor->CurrentElement, element);
    EXPECT_EQ(editor->Mode, emElement);
    // A click in the text starts a selection with equal corners, so the mode is emSelection
    // although nothing is selected yet.
    Mouse({{WM_LBUTTONDOWN, Cell(3, 1)}, {WM_LBUTTONUP, Cell(3, 1)}});
    EXPECT_EQ(editor->CurrentElement, nullptr);
    EXPECT_EQ(editor->Mode, emSelection);
    EXPECT_EQ(editor->CaretColumn, 3);
    const RECT empty{3, 1, 3, 1};
    EXPECT_TRUE(EqualRect(&editor->Selection.Rect, &empty));
    // The plain editor's elements (kind 0) would be lost with its file:
    // a double click and Shift+Enter make none.
    Mouse({{WM_LBUTTONDBLCLK, Cell(2, 3)}});
    editor->SetCaret(2, 3);
    // The caret stands in a free cell, where nothing else would stop an insertion. Neither the
    // line count nor the number of elements may change.
    const int lines = editor->LineCount();
    Key(VK_RETURN, true);
    EXPECT_EQ(editor->LineCount(), lines);
    EXPECT_EQ(editor->Document.Elements.size(), 1u);
    EXPECT_EQ(editor->CurrentElement, nullptr);
}

// A click in the text leaves nothing selected: the first Backspace or Delete
// after it deletes at the caret, as it would without the click.
TEST_F(UniversalEditorTest, BackspaceAndDeleteRightAfterAClickDeleteAtTheCaret)
{
    Lines({"abcdefgh", "ijkl"});
    Mouse({{WM_LBUTTONDOWN, Cell(4, 1)}, {WM_LBUTTONUP, Cell(4, 1)}});
    ASSERT_EQ(editor->Mode, emSelection);
    // The mode is still emSelection with an empty selection. Backspace at column 4 removes the c
    // before the caret, and Delete at column 2 of the next line removes the j under it.
    Key(VK_BACK);
    EXPECT_EQ(editor->Document.Lines[0].Text(), "abdefgh");
    EXPECT_EQ(editor->CaretColumn, 3);
    Mouse({{WM_LBUTTONDOWN, Cell(2, 2)}, {WM_LBUTTONUP, Cell(2, 2)}});
    Key(VK_DELETE);
    EXPECT_EQ(editor->Document.Lines[1].Text(), "ikl");
    EXPECT_TRUE(editor->Document.Modified);
}

// A save trims the lines' trailing blanks but keeps those of the caret's
// line in the editor: the next character lands where the caret stands.
TEST_F(UniversalEditorTest, ASaveKeepsTheCaretLinesBlanksSoTypingStaysInItsColumn)
{
    Lines({"ab", "cd   "});
    // Placing the caret in column 7 pads "ab" with four blanks, and these are the blanks the save
    // has to leave alone in the editor.
    editor->SetCaret(7, 1);
    ASSERT_EQ(editor->Document.Lines[0].Text(), "ab    ");
    TByteStream stream;
    editor->Document.StoreData(stream);
    EXPECT_EQ(editor->Document.Lines[0].Text(), "ab    ");
    EXPECT_EQ(editor->Document.Lines[1].Text(), "cd");
    Key('X', false, false, 'X');
    EXPECT_EQ(editor->Document.Lines[0].Text(), "ab    X");
    TDocumentModel read;
    // The bytes were written before the X was typed, so reading them back gives "ab": the blanks
    // were kept in the editor but not in the saved data.
    TByteStream in(stream.Bytes());
    ASSERT_EQ(read.LoadData(in, false), 0);
    EXPECT_EQ(read.Lines[0].Text(), "ab");
}

// Paging stops at the text's first and last lines with a beep.
TEST_F(UniversalEditorTest, PagingBeyondTheTextStopsAtItsEndsWithABeep)
{
    Lines({"a", "b", "c"});
    editor->SetCaret(1, 2);
    beeps = 0;
    Key(VK_NEXT);
    EXPECT_EQ(editor->CaretLine, 3);
    EXPECT_EQ(beeps, 1);
    Key(VK_PRIOR);
    EXPECT_EQ(editor->CaretLine, 1);
    EXPECT_EQ(beeps, 2);
}

// A field made narrower in its dialog, opened by a double click, keeps the
// size the dialog gave it.
TEST_F(UniversalEditorTest, ADoubleClickedFieldKeepsTheSizeItsDialogGave)
{
    // The editor of the fixture is replaced by another kind, whose handle must be created before
    // the mouse can be used on it.
    editor = NewEditor(true);
    ASSERT_TRUE(editor->CreateHandle());
    Lines({"", "", ""});
    auto made = editor->Document.Factory().CreateElement(&editor->Document, kKindField, 0);
    auto* field = static_cast<TFieldElement*>(made.get());
    field->Source = "SUMMA";
    field->Width = 10;
    field->MoveTo(3, 2);
    editor->InsertElement(std::move(made));
    Mouse({{WM_LBUTTONDOWN, Cell(5, 2)}, {WM_LBUTTONUP, Cell(5, 2)}});
    ASSERT_EQ(editor->CurrentElement, field);
    {
        // The answer must be in place before the double click opens the dialog. Seen then proves
        // that the dialog was really shown.
        DialogAnswer answer(IDOK, [](TDialog& d) {
            auto& dialog = static_cast<TFieldParamsDialog&>(d);
            SetWindowTextA(dialog.Ident->HWnd, "S1");
            SetWindowTextA(dialog.Width->HWnd, "4");
        });
        Mouse({{WM_LBUTTONDBLCLK, Cell(5, 2)}});
        EXPECT_TRUE(answer.Seen);
    }
    // The field was 10 wide when the mouse went down. The release that ends the double click must
    // not put that width back or move the field.
    EXPECT_EQ(field->Width, 4);
    EXPECT_EQ(field->X, 3);
    EXPECT_EQ(field->Y, 2);
}

// A page break is picked by the pointer near its line and dragged to
// another line; it never widens the document.
TEST_F(UniversalEditorTest, APageBreakIsPickedNearItsLineAndDraggedDown)
{
    Lines({"ab", "", "", "", "", ""});
    const int longest = editor->Document.LongestLine;
    auto made = std::make_unique<TPageBreakElement>(&editor->Document, 3);
    TBlankElement* page = made.get();
    editor->InsertElement(std::move(made));
    EXPECT_EQ(editor->Document.LongestLine, longest);
    editor->LeaveElement(1, 1);
    ASSERT_EQ(editor->CurrentElement, nullptr);
    const TCellMetrics& metrics = editor->ScreenCellMetrics();
    const int a = metrics.LineHeight();
    // This gives the pixel row of the break above a line. With a line height of 16 it is 8 - 16 -
    // 1, that is 9 pixels above the top of the line's cell.
    auto breakAt = [&](int line) { return metrics.CellToPixels(1, line).y + (a + 1) / 2 - a - 1; };
    const int x = metrics.CellToPixels(10, 3).x;
    Mouse({{WM_LBUTTONDOWN, POINT{x, breakAt(3) + 1}}, {WM_MOUSEMOVE, POINT{x, breakAt(5) + 1}},
           {WM_LBUTTONUP, POINT{x, breakAt(5) + 1}}});
    EXPECT_EQ(editor->CurrentElement, page);
    EXPECT_EQ(page->Y, 5);
    EXPECT_EQ(page->Height, 0);
    EXPECT_EQ(editor->Document.LongestLine, longest);
}

namespace {
// The painter in the test below captures nothing, so it reaches the test's list through this
// pointer, which is set only while that test runs.
std::vector<std::string>* highlighted = nullptr;
}

TEST_F(UniversalEditorTest, TheHighlightPainterDrawsLinesOnlyWithFlags)
{
    Lines({"one", "two"});
    std::vector<std::string> lines;
    highlighted = &lines;
    // The hooks are shared by all editors in the program, so they are saved here and put back at
    // the end; otherwise later tests would paint through this painter.
    const TEditorHooks saved = EditorHooks;
    EditorHooks.PaintHighlighted = [](TUniversalEditor&, HDC, int, int, const char* text, int count) {
        // The length comes from count. Only the first three characters are kept, so whatever
        // follows "two" in the drawn run does not affect the comparison.
        highlighted->push_back(std::string(text, static_cast<std::size_t>(count)).substr(0, 3));
        return true;
    };
    RedrawWindow(editor->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(Inked(2, 1));
    // The painter is installed all along, yet it was not called while the flags were 0. With a
    // flag set it replaces the normal drawing, and as it returns true without drawing, the cell
    // stays empty.
    editor->HighlightFlags = 1;
    RedrawWindow(editor->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "two"), lines.end());
    EXPECT_FALSE(Inked(2, 1));  // the painter drew nothing
    EditorHooks = saved;
    highlighted = nullptr;
}

// A document that cannot be loaded says so in the editor's words, unless
// the load is silent.
TEST_F(UniversalEditorTest, LoadErrorsAreReportedByKind)
{
    BoxAnswer boxes;
    // The silent call must add no text, so four calls leave three. Kind 5 has no wording of its
    // own and gets the general one.
    editor->ReportLoadError(1, true);
    for (int kind : {1, 2, 5})
        editor->ReportLoadError(kind, false);
    EXPECT_EQ(BoxAnswer::Texts(),
              (std::vector<std::string>{Cp1251("Критическая ошибка загрузки."), Cp1251("Файл защищен от записи."),
                                        Cp1251(" Неустановленная ошибка загрузки.")}));
}
