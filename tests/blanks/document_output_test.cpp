// The document operations of a script that runs for a filled blank: the
// run finds its blank through its owner frame; lines inserted and deleted
// with the elements around them, output fields with ready values, styled
// fields, frames, images, buttons, page breaks, text measured, line
// blocks copied, field values read and set by identifier.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "blank_script_support.h"
#include "script_viewer_fixture.h"
#include "blanks/elements/frame_element.h"
#include "blanks/elements/image_element.h"
#include "blanks/viewer/control_views.h"
#include "blanks/viewer/document_output.h"
#include "blanks/viewer/field_element_view.h"
#include "blanks/viewer/viewing_machine.h"
#include "core/message_box.h"
#include "script/builtins/document_operations.h"
#include "script/runtime/script_module.h"
#include "tests/ui/window_picture.h"

namespace {

// Calls the document operations directly on a viewer that shows a small stored blank and reads the
// outcome from the viewer's Document. SetUp depends on its order: the model is built and stored,
// the file is opened, and only then can the viewer's parent become the owner of the run, through
// which the operations find their document. They answer with a bool, and the tests look up the
// elements concerned with LastAdded, Frame or FieldIndexFind. Lines count from 1 in the calls but
// from 0 in Document.Lines.
class DocumentOutput : public ScriptViewerTest {
protected:
    void SetUp() override
    {
        ScriptViewerTest::SetUp();
        run = program;

        // Eight lines; the input Sum on line 2, a frame over lines 2-4.
        TBlankModel model;
        // Emptied first so that the blank has exactly the eight lines added below; the line counts
        // in the tests, such as 9 after one insertion, rest on this.
        model.Lines.clear();
        for (int i = 1; i <= 8; ++i)
            model.Lines.emplace_back("L" + std::to_string(i));
        model.Lines[0] = TTextLine(Cp("Акт сверки расчётов"));
        AddDemoField(model, "Sum", kInputNumber, 2);
        model.Elements.push_back(std::make_unique<TFrameElement>(&model, 4, 2, 40, 3));
        const std::string file = FileNamed("DOC.BLW");
        StoreBlankFile(model, file);
        viewer = &Open(file);
        // The blank's program runs with the frame as its owner.
        SetRunOwner(run, viewer->Parent);
    }
    // Goes through all elements and keeps the last one that casts to T, so it relies on new
    // elements being appended. Elements of the stored blank match as well: a result that is not
    // null does not yet prove that something was added, and the tests compare a place or size too.
    template <class T>
    T* LastAdded()
    {
        T* found = nullptr;
        for (const auto& element : viewer->Document.Elements)
            if (auto* e = dynamic_cast<T*>(element.get()))
                found = e;
        return found;
    }
    static ValueBuffer Text(const std::string& text)
    {
        ValueBuffer value;
        value.SetText(text);
        return value;
    }
    // Returns the first frame, which is the one SetUp placed, and searches again on each call.
    // LastAdded would give another frame once a test has drawn one.
    TFrameElement* Frame()
    {
        for (const auto& element : viewer->Document.Elements)
            if (auto* frame = dynamic_cast<TFrameElement*>(element.get()))
                return frame;
        return nullptr;
    }

    // Both pointers are borrowed from the fixture and are not deleted here.
    TScriptModule* run = nullptr;
    TViewingMachine* viewer = nullptr;
};

TEST_F(DocumentOutput, TheRunsDocumentIsTheViewerOfItsOwnerFrame)
{
    EXPECT_EQ(RunCurrentDocument(run), viewer);
    EXPECT_EQ(RunCurrentDocument(nullptr), nullptr);
    // Not a frame: no document, every operation fails quietly.
    for (TRootObject* owner : {static_cast<TRootObject*>(nullptr), static_cast<TRootObject*>(viewer)}) {
        // Two owners that are no frame: none at all, and the viewer itself, which lies inside the
        // frame but is not one.
        SetRunOwner(run, owner);
        EXPECT_EQ(RunCurrentDocument(run), nullptr);
        ShortStr text;
        long double w = 0, h = 0;
        EXPECT_FALSE(DocumentEditLine(run, TLineRequest{true, 1, true, true}));
        EXPECT_FALSE(DocumentAddValueField(run, 1, 1, 5, 0, Text("x"), TypeString, 0, nullptr, 1, 1));
        EXPECT_FALSE(DocumentAddFrame(run, 1, 1, 5, 1, 1));
        EXPECT_FALSE(DocumentAddPageBreak(run, 3));
        EXPECT_FALSE(DocumentGetFieldText(run, ShortStr("Sum"), 0, text));
        EXPECT_FALSE(DocumentTextExtent(run, viewer->Font, ShortStr("x"), w, h));
        EXPECT_FALSE(DocumentInsertBlock(run, ShortStr(), 1, 1, 1, 1, 1));
        EXPECT_FALSE(DocumentFocusField(run, ShortStr("Sum")));
        EXPECT_FALSE(DocumentExport(run, ShortStr("XML"), ShortStr(FileNamed("NONE.XML"))));
    }
    // The right owner is put back, so that the refusals below are due to the places alone and not
    // to a missing document.
    SetRunOwner(run, viewer->Parent);
    // Places of 0 or less.
    const std::size_t elements = viewer->Document.Elements.size();
    EXPECT_FALSE(DocumentAddFrame(run, 0, 1, 5, 1, 1));
    EXPECT_FALSE(DocumentAddImage(run, 1, 0, 5, 1, ShortStr(), 0, 0));
    EXPECT_FALSE(DocumentAddPageBreak(run, 0));
    EXPECT_FALSE(DocumentAddValueField(run, -1, 1, 5, 0, Text("x"), TypeString, 0, nullptr, 1, 1));
    EXPECT_FALSE(DocumentEditLine(run, TLineRequest{true, 0, true, true}));
    // A refused call must not leave an element behind.
    EXPECT_EQ(viewer->Document.Elements.size(), elements);
    // The built-ins reach these through their table.
    InstallDocumentOperations();
    EXPECT_EQ(DocumentOperations.InsertBlock, &DocumentInsertBlock);
    EXPECT_EQ(DocumentOperations.EditLine, &DocumentEditLine);
}

TEST_F(DocumentOutput, LinesInsertedAndDeletedMoveAndStretchTheElements)
{
    // The pointer is kept across all the edits below: they are expected to move the field in
    // place, not to replace it.
    TFieldElementView* sum = viewer->FieldIndexFind("Sum", 0);
    ASSERT_NE(sum, nullptr);
    // Above the frame and the field: both move down.
    ASSERT_TRUE(DocumentEditLine(run, TLineRequest{true, 2, true, true}));
    EXPECT_EQ(viewer->Document.Lines.size(), 9u);
    EXPECT_EQ(viewer->Document.Lines[1].Text(), "");
    EXPECT_EQ(sum->Y, 3);
    EXPECT_EQ(Frame()->Y, 3);
    EXPECT_EQ(Frame()->Height, 3);
    // Inside the frame (lines 3-5): it grows, what lies above stays.
    ASSERT_TRUE(DocumentEditLine(run, TLineRequest{true, 4, true, true}));
    EXPECT_EQ(sum->Y, 3);
    EXPECT_EQ(Frame()->Y, 3);
    EXPECT_EQ(Frame()->Height, 4);
    ASSERT_TRUE(DocumentEditLine(run, TLineRequest{false, 4, true, true}));
    EXPECT_EQ(Frame()->Height, 3);
    // Beyond the end: appended; deleting past the end fails.
    ASSERT_TRUE(DocumentEditLine(run, TLineRequest{true, 1000, true, true}));
    EXPECT_EQ(viewer->Document.Lines.size(), 10u);
    // 11 is the first number past the last line, 10.
    EXPECT_FALSE(DocumentEditLine(run, TLineRequest{false, 11, true, true}));
    EXPECT_EQ(viewer->Document.Lines.size(), 10u);
    // A line deleted above: everything below moves up.
    ASSERT_TRUE(DocumentEditLine(run, TLineRequest{false, 1, true, true}));
    EXPECT_EQ(sum->Y, 2);
    EXPECT_EQ(Frame()->Y, 2);
    // The heading was deleted, so the empty line from the first insertion is now the first one.
    EXPECT_EQ(viewer->Document.Lines[0].Text(), "");
    // Without the flags nothing around moves.
    ASSERT_TRUE(DocumentEditLine(run, TLineRequest{true, 1, false, false}));
    // With the flags set, a line inserted at 1 would have moved both to 3.
    EXPECT_EQ(sum->Y, 2);
    EXPECT_EQ(Frame()->Y, 2);
}

TEST_F(DocumentOutput, ValueFieldsTakeTheirSizeFromTheirValue)
{
    // Width 255 takes the width from the value: "  free  " loses its outer blanks and gives 4.
    // With a fixed width the decimals mean different things: for a text they are the height, so 10
    // and 3 make three rows, while for a number they are the digits after the point, so 1234.5
    // shows as 1234.50. A computed size is used when a font is given with width 255. An empty
    // shown skips the comparison of the text.
    struct Case {
        int width, decimals;
        ValueBuffer value;
        ValueType type;
        std::uint8_t flags;
        int computedHeight, computedWidth;
        int expectWidth, expectHeight;
        std::string shown;
    };
    ValueBuffer number;
    number.SetNumber(1234.5L);
    const std::string twenty(20, 'x');
    const Case cases[] = {
        {255, 0, Text("  free  "), TypeString, 0, 0, 0, 4, 1, "free"},
        {10, 3, Text("three lines"), TypeString, 0, 0, 0, 10, 3, ""},
        {10, 2, number, TypeNumber, FieldBold, 0, 0, 10, 1, "1234.50"},
        // A 20-character string in an 18-point font: 2 lines of 34.
        {255, 0, Text(twenty), TypeString, FieldFontGiven, 2, 34, 34, 2, twenty},
    };
    LOGFONTA font = viewer->Font;
    // A negative height is the character height in pixels: 24 pixels at 96 dots per inch are 24 *
    // 72 / 96 = 18 points.
    font.lfHeight = -24;
    int y = 10;
    for (const Case& c : cases) {
        ASSERT_TRUE(DocumentAddValueField(run, 3, ++y, c.width, c.decimals, c.value, c.type, c.flags, &font,
                                          c.computedHeight, c.computedWidth))
            << c.width << " " << c.decimals;
        auto* field = LastAdded<TFieldElementView>();
        ASSERT_NE(field, nullptr);
        // The line differs in each case, which proves that LastAdded found the new field and not
        // an earlier one.
        EXPECT_EQ(field->Y, y);
        EXPECT_FALSE(field->IsInputField());
        EXPECT_EQ(field->Width, c.expectWidth) << c.width << " " << c.decimals;
        EXPECT_EQ(field->Height, c.expectHeight) << c.width << " " << c.decimals;
        EXPECT_EQ(FieldIsBold(*field), (c.flags & FieldBold) != 0);
        // The font is passed in all cases, but the field may keep it only when the flag says so.
        EXPECT_EQ(field->Font.has_value(), (c.flags & FieldFontGiven) != 0);
        std::string shown;
        ASSERT_TRUE(field->ValueText(shown));
        if (!c.shown.empty())
            EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
        EXPECT_GE(viewer->Document.LongestLine, 3 + field->Width);
        EXPECT_GE(static_cast<int>(viewer->Document.Lines.size()), field->Y + field->Height - 1);
    }
}

TEST_F(DocumentOutput, StyledFieldsImagesFramesButtonsAndBreaks)
{
    // "b:255,0,0;H": a red background, not printed.
    const COLORREF red = RGB(255, 0, 0);
    ASSERT_TRUE(DocumentAddStyledField(run, 4, 6, 0, 0, Text("styled"), TypeString, 255, 255, FieldNotPrinted,
                                       nullptr, 1, nullptr, &red));
    auto* styled = LastAdded<TFieldElementView>();
    ASSERT_NE(styled, nullptr);
    EXPECT_EQ(styled->Width, 2);  // at least its smallest width
    EXPECT_EQ(styled->Height, 1);
    // Colours are optional: the background goes in by address and is stored, while the text colour
    // is not given and stays without a value.
    EXPECT_EQ(styled->BackColor, std::optional<std::uint32_t>(red));
    EXPECT_FALSE(styled->TextColor.has_value());
    EXPECT_FALSE(FieldIsPrinted(*styled));
    EXPECT_EQ(styled->Orientation, 1);

    struct ImageCase {
        std::int32_t angle;
        std::uint8_t flags, orientation;
    };
    // The angle becomes a count of quarter turns: 90 gives 1, 180 gives 2 and 270 gives 3. 45 is
    // no quarter turn and gives 0. Each flag is tried by itself, and the last case has none.
    for (const ImageCase& c : {ImageCase{45, ImageCentre, 0}, ImageCase{90, ImageStretch, 1},
                               ImageCase{180, ImagePrintOnly, 2}, ImageCase{270, 0, 3}}) {
        ASSERT_TRUE(DocumentAddImage(run, 2, 3, 8, 4, ShortStr("  logo.bmp "), c.flags, c.angle));
        auto* image = LastAdded<TImageElement>();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Orientation, c.orientation) << c.angle;
        EXPECT_EQ(image->Centre != 0, (c.flags & ImageCentre) != 0);
        EXPECT_EQ(image->Stretch != 0, (c.flags & ImageStretch) != 0);
        EXPECT_EQ(image->PrintOnly != 0, (c.flags & ImagePrintOnly) != 0);
        EXPECT_EQ(image->Width, 8);
        EXPECT_EQ(image->Height, 4);
        EXPECT_TRUE(image->AddedAtRunTime);
    }

    for (std::int32_t style : {0, 2, 5}) {
        ASSERT_TRUE(DocumentAddFrame(run, 1, 12, 11, 2, style));
        auto* frame = LastAdded<TFrameElement>();
        // Of the styles tried only 2 draws a line of width 2; 5 is accepted as well and gives 1,
        // as 0 does.
        EXPECT_EQ(frame->LineWidth(), style == 2 ? 2 : 1);
        // The frame from SetUp is 40 wide, so 11 shows that this is the new one.
        EXPECT_EQ(frame->Width, 11);
    }
    ASSERT_TRUE(DocumentAddPageBreak(run, 20));
    // A page break past the end lengthens the document up to its line.
    EXPECT_GE(viewer->Document.Lines.size(), 20u);

    // A button answers false but is there, with its window, dropped by a
    // recalculation.
    EXPECT_FALSE(DocumentAddButton(run, 50, 2, 12, 2, ShortStr("Go"), ShortStr(Cp("Два|слова")), ShortStr(),
                                   ShortStr("note"), ShortStr("Button:Go"), false, nullptr));
    // With false as the normal answer, finding the element is the only proof that the button was
    // added.
    auto* button = LastAdded<TButtonElementView>();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->AddedAtRunTime);
    EXPECT_EQ(button->Name.Text(), "Go");
    EXPECT_EQ(button->EventName.Text(), "Button:Go");
    EXPECT_TRUE(ButtonTextIsMultiLine(*button));
    // No messages are pumped in between, so the window has to be made within the call itself.
    ASSERT_NE(button->Window, nullptr);
    EXPECT_TRUE(IsWindow(button->Window->HWnd));
    EXPECT_FALSE(DocumentAddButton(run, 50, 6, 12, 1, ShortStr("Pic"), ShortStr("Save"), ShortStr("logo.bmp"),
                                   ShortStr(), ShortStr("Button:Pic"), true, nullptr));
    auto* pictured = LastAdded<TButtonElementView>();
    EXPECT_EQ(pictured->PictureFile.Text(), "logo.bmp");
    // The vertical flag comes from the true passed just before the last argument.
    EXPECT_TRUE(pictured->Flags & TButtonElement::kFlagVertical);
}

TEST_F(DocumentOutput, TheDocumentExportsThroughTheOfficeExport)
{
    const std::string xml = FileNamed("DOC.XML");
    // The blank after "XML" must not keep the application from being recognised.
    EXPECT_TRUE(DocumentExport(run, ShortStr("XML "), ShortStr(xml)));
    EXPECT_EQ(GetFileAttributesA(xml.c_str()) != INVALID_FILE_ATTRIBUTES, true);
    // An application the export does not know answers its error code.
    EXPECT_FALSE(DocumentExport(run, ShortStr("NOSUCHAPP"), ShortStr(FileNamed("DOC2.XML"))));
}

TEST_F(DocumentOutput, MeasuringAnEmptyTextGivesOneEighthOfTheSample)
{
    long double sampleWidth = 0, sampleHeight = 0, emptyWidth = 0, emptyHeight = 0;
    // Eight characters serve as the sample: an empty text is measured as one of them, an eighth of
    // the width at the full height, and so does not come out as zero.
    ASSERT_TRUE(DocumentTextExtent(run, viewer->Font, ShortStr("01234567"), sampleWidth, sampleHeight));
    ASSERT_TRUE(DocumentTextExtent(run, viewer->Font, ShortStr(), emptyWidth, emptyHeight));
    EXPECT_GT(sampleWidth, 0);
    EXPECT_DOUBLE_EQ(static_cast<double>(emptyWidth), static_cast<double>(sampleWidth / 8));
    EXPECT_DOUBLE_EQ(static_cast<double>(emptyHeight), static_cast<double>(sampleHeight));
    // In the viewer's own font one column is about one character.
    EXPECT_NEAR(static_cast<double>(emptyWidth), 1.0, 0.5);
}

TEST_F(DocumentOutput, BlocksAndFieldValuesByIdentifier)
{
    // No copies: nothing changes; the first copy at the target line.
    ASSERT_TRUE(DocumentInsertBlock(run, ShortStr(), 2, 1, 0, 5, 1));
    EXPECT_EQ(viewer->Document.Lines.size(), 8u);
    ASSERT_TRUE(DocumentInsertBlock(run, ShortStr(), 2, 1, 2, 5, 1));
    EXPECT_EQ(viewer->Document.Lines.size(), 10u);
    ASSERT_NE(viewer->FieldIndexFind("Sum", 1), nullptr);
    EXPECT_EQ(viewer->FieldIndexFind("Sum", 1)->Y, 5);
    EXPECT_EQ(viewer->FieldIndexFind("Sum", 2)->Y, 6);

    // Set and read by identifier; without an index the field without a
    // number; an unknown field reads empty with a document there.
    ValueBuffer value;
    value.SetNumber(12.5L);
    // Both 0 and -1 reach the Sum without a number, not its copies. The values differ, 12.5 and
    // then 7, so the second reading cannot pass on what the first one left.
    for (std::int32_t index : {0, -1}) {
        value.SetNumber(index == 0 ? 12.5L : 7);
        ASSERT_TRUE(DocumentSetFieldValue(run, ShortStr("Sum"), index, TypeNumber, value));
        ShortStr text;
        ASSERT_TRUE(DocumentGetFieldText(run, ShortStr("Sum"), index, text));
        EXPECT_EQ(text.Str(), index == 0 ? "12.5" : "7");
    }
    // Starts with a text, so that an empty result proves that the reading cleared it.
    ShortStr text("old");
    // True here although there is no such field: a caller cannot learn from the answer whether the
    // field exists.
    EXPECT_TRUE(DocumentSetFieldValue(run, ShortStr("None"), 0, TypeNumber, value));
    EXPECT_TRUE(DocumentGetFieldText(run, ShortStr("None"), 0, text));
    EXPECT_EQ(text.Str(), "");
    EXPECT_TRUE(DocumentFocusField(run, ShortStr("Sum")));
}

}  // namespace
