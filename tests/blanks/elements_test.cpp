// Element kinds and factories: defaults, geometry, stored records.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "blank_test_support.h"
#include "blanks/elements/button_element.h"
#include "blanks/elements/chart_element.h"
#include "blanks/elements/checkbox_element.h"
#include "blanks/elements/element_factory.h"
#include "blanks/viewer/control_views.h"
#include "blanks/elements/frame_element.h"
#include "blanks/elements/image_element.h"
#include "blanks/elements/page_break_element.h"
#include "blanks/archive/byte_stream.h"
#include "blanks/model/blank_model.h"
#include "blanks/model/document_model.h"
#include "blanks/model/field_element.h"
#include "sample_blanks.h"

namespace {

// An owner without guards that numbers its fields.
class PlainOwner : public TElementOwner {
public:
    // The first number handed out is 7 and each call moves it on by one, so a test can tell from a
    // field's text, or from this counter, how many numbers were taken.
    std::int32_t next = 7;
    // Both outputs are cleared before false is returned, so a caller that reads them anyway finds
    // zeros.
    bool FormatInfo(int& e, int& i) const override { e = i = 0; return false; }
    std::int32_t TakeFieldNumber() override { return next++; }
};

// Gives the record that Store writes for the element as raw bytes, ready to be compared with
// BuildElement's or wrapped in a new stream. The result of Store is dropped here; a test that
// needs it calls Store itself.
std::string Stored(TBlankElement& e)
{
    auto stream = EmptyStream();
    e.Store(*stream);
    return BytesOf(*stream);
}

}  // namespace

// One owner serves the whole test, so the number the last field gets also depends on which of the
// elements made earlier took one.
TEST(ElementFactory, CreatesEachKindWithItsDefaults)
{
    PlainOwner owner;
    TBlankEditorElementFactory editor;
    struct Case { int kind, x, y, w, h; };
    // Each row is kind, column, line, width and height. The page break, kind 3, differs from the
    // rest: it starts at column 1, is 250 wide and has no height.
    for (const Case& c : {Case{0, 0, 0, 10, 1}, Case{1, 0, 0, 10, 1}, Case{2, 0, 0, 10, 1}, Case{3, 1, 0, 250, 0},
                          Case{4, 0, 0, 10, 3}, Case{6, 0, 0, 15, 7}, Case{7, 0, 0, 10, 1}, Case{8, 0, 0, 10, 1}}) {
        auto e = editor.CreateElement(&owner, c.kind, 0);
        ASSERT_NE(e, nullptr) << c.kind;
        EXPECT_EQ(e->Kind, c.kind);
        EXPECT_EQ((std::array<int, 4>{e->X, e->Y, e->Width, e->Height}), (std::array<int, 4>{c.x, c.y, c.w, c.h}))
            << c.kind;
    }
    // Unknown kinds are not made, nor buttons and check boxes without an
    // owner to number them.
    for (int kind : {5, 9, -1})
        EXPECT_EQ(editor.CreateElement(&owner, kind, 0), nullptr) << kind;
    for (int kind : {7, 8})
        EXPECT_EQ(editor.CreateElement(nullptr, kind, 0), nullptr) << kind;
    // The plain factory makes kind 0 but gives null for kind 1, which the blank editor's factory
    // made above.
    TUniEditorElementFactory plain;
    EXPECT_NE(plain.CreateElement(&owner, 0, 0), nullptr);
    EXPECT_EQ(plain.CreateElement(&owner, 1, 0), nullptr);
    TViewerElementFactory viewer;
    // The new element is a temporary that lives until the comparison is done, so the cast pointer
    // is only tested for null and never kept.
    EXPECT_NE(dynamic_cast<TFrameElementView*>(viewer.CreateElement(&owner, 1, 0).get()), nullptr);

    auto field = editor.CreateElement(&owner, 2, 0);
    EXPECT_EQ(static_cast<TFieldElement&>(*field).Source, Cp1251("Графа8"));   // 7 went to the first field
    EXPECT_EQ(field->EditorStop, 1);
    EXPECT_EQ(field->AutoExtend, 0);
    // Starting from 7, two fields leave 9. The buttons and check boxes made in the loop after the
    // first field used the same owner, so this also shows that they take no field numbers.
    EXPECT_EQ(owner.next, 9);
    EXPECT_EQ(ElementKindName(7), Cp1251("Кнопка"));
}

// The three records lie back to back in one stream, so the second and third load properly only if
// each load consumes exactly its own record.
TEST(ElementFactory, ReadsByKindAndLeavesTheStreamBehindTheRecord)
{
    const SampleBlank plain = [] { SampleBlank s; s.Index = 0; return s; }();
    // In these lists the first five values are kind, column, line, width and height; the ninth is
    // the data version and the tenth the flags. Here the flags are 2, which the image must return
    // as Orientation 2.
    const std::string image = BuildElement(plain, {4, 2, 3, 10, 3, 0, 0, 0, 1, 2, 1, 1, ImageData("a.bmp", 0, 1, 0, 1)});
    const std::string page = BuildElement(plain, {3, 1, 9, 250, 0, 0, 0, 0, 0, 0, 1, 1, ""});
    const std::string frame = BuildElement(plain, {1, 0, 0, 5, 2, 7, 0, 1, 0, 0, 1, 1, ""});
    PlainOwner owner;
    for (int which = 0; which < 3; ++which) {
        std::unique_ptr<TFormElementFactory> factory;
        if (which == 0) factory = std::make_unique<TBlankEditorElementFactory>();
        if (which == 1) factory = std::make_unique<TViewerElementFactory>();
        if (which == 2) factory = std::make_unique<TUniEditorElementFactory>();
        // Loading moves the stream's position, so each factory gets its own stream over the same
        // bytes.
        auto stream = StreamOf(image + page + frame);
        auto a = factory->LoadElement(&owner, *stream, 0);
        auto b = factory->LoadElement(&owner, *stream, 0);
        auto c = factory->LoadElement(&owner, *stream, 0);
        ASSERT_TRUE(a && b && c) << which;
        if (which == 2) {
            // The plain factory reads only the common record: the image's
            // own data then reads as the next record.
            EXPECT_EQ(typeid(*a), typeid(TBlankElement));
            // The checks below need the own data of each kind to have been read, which this
            // factory does not do.
            continue;
        }
        EXPECT_EQ(stream->Position(), stream->Size()) << which;
        EXPECT_EQ(c->Kind, 1);
        // Images and page breaks have no view variant.
        EXPECT_EQ(typeid(*a), typeid(TImageElement));
        EXPECT_EQ(typeid(*b), typeid(TPageBreakElement));
        // typeid compares the exact class, so a view returned by the editor's factory would fail
        // here, where a dynamic_cast to the base class would let it pass.
        EXPECT_EQ(typeid(*c), which == 1 ? typeid(TFrameElementView) : typeid(TFrameElement));
        EXPECT_EQ(static_cast<TFrameElement&>(*c).LineWidth(), 1);   // a stored 7 draws as 1
        EXPECT_EQ(static_cast<TImageElement&>(*a).Orientation, 2);
    }
}

// Charts, buttons and check boxes are read into their classes by the blank
// editor and into their views by the viewing machine; the plain factory
// reads their common record only. Both make new buttons and check boxes; a
// new chart (a chart view in the
// viewing machine) stands at column 0, line 0, 15 columns wide and 7 lines
// high, with an unnamed default chart.
TEST(ElementFactory, ReadsChartsButtonsAndCheckboxesWithTheirData)
{
    const SampleBlank plain = [] { SampleBlank s; s.Index = 0; return s; }();
    // The chart, button and check box records are joined without separators, so a wrong length in
    // one would spoil the reading of the next.
    const std::string records =
        BuildElement(plain, {6, 0, 0, 15, 7, 0, 0, 0, 0, 0x01, 1, 1, ChartData("G", "T", 2, 0x100, 0)}) +
        BuildElement(plain, {7, 1, 1, 10, 1, 0, 1, 1, 1, 0x00, 0, 1, ButtonData("B", "E", "", "N", "", "", 1, 0)}) +
        BuildElement(plain, {8, 1, 2, 10, 1, 0, 1, 1, 1, 0x02, 0, 1, CheckboxData("V", "T", "E", "", "", 1, 0x02)});
    PlainOwner owner;
    for (int which = 0; which < 2; ++which) {
        std::unique_ptr<TFormElementFactory> factory;
        if (which == 0) factory = std::make_unique<TBlankEditorElementFactory>();
        else factory = std::make_unique<TViewerElementFactory>();
        auto stream = StreamOf(records);
        auto chart = factory->LoadElement(&owner, *stream, 0);
        auto button = factory->LoadElement(&owner, *stream, 0);
        auto box = factory->LoadElement(&owner, *stream, 0);
        ASSERT_TRUE(chart && button && box) << which;
        EXPECT_EQ(stream->Position(), stream->Size());
        // The chart's scope comes from its flags, 0x01 in the record above.
        EXPECT_EQ(dynamic_cast<TChartElement&>(*chart).Declaration(), 1);
        EXPECT_EQ(dynamic_cast<TButtonElement&>(*button).Name.Text(), "N");
        // The check box record has 0x02 in its flags and still declares 1, so its scope does not
        // follow the chart's flag rule, under which 2 would read as 2.
        EXPECT_EQ(dynamic_cast<TCheckboxElement&>(*box).Declaration(), 1);
        EXPECT_EQ(button->TypeName().Str(), Cp1251("Кнопка   10x1"));
        auto made = factory->CreateElement(&owner, 6, 0);
        auto* fresh = dynamic_cast<TChartElement*>(made.get());
        ASSERT_NE(fresh, nullptr) << which;
        // Compared as one list, so a failure prints all seven values together: place, size, kind,
        // then scope 0 and gallery 1.
        EXPECT_EQ((std::vector<int>{fresh->X, fresh->Y, fresh->Width, fresh->Height, fresh->Kind,
                                    fresh->Declaration(), fresh->Chart->Gallery}),
                  (std::vector<int>{0, 0, 15, 7, 6, 0, 1}))
            << which;
        EXPECT_EQ(ChartElementVariable(fresh), "") << which;
        if (which == 0) {
            // typeid evaluates its operand when the class is polymorphic, so CreateElement really
            // runs here, and the temporary element is freed at the end of the statement.
            EXPECT_EQ(typeid(*factory->CreateElement(&owner, 7, 0)), typeid(TButtonElement));
            EXPECT_EQ(typeid(*factory->CreateElement(&owner, 8, 0)), typeid(TCheckboxElement));
            // What follows holds for the viewing machine only.
            continue;
        }
        EXPECT_NE(dynamic_cast<TButtonElementView*>(button.get()), nullptr);
        EXPECT_NE(dynamic_cast<TCheckboxElementView*>(box.get()), nullptr);
        // A script's new elements start at column 0, line 0.
        for (int kind : {2, 7, 8}) {
            auto made = factory->CreateElement(&owner, kind, 0);
            ASSERT_NE(made, nullptr) << kind;
            EXPECT_EQ((std::vector<int>{made->X, made->Y, made->Width, made->Height}), (std::vector<int>{0, 0, 10, 1}));
        }
        EXPECT_NE(dynamic_cast<TButtonElementView*>(factory->CreateElement(&owner, 7, 0).get()), nullptr);
        EXPECT_NE(dynamic_cast<TCheckboxElementView*>(factory->CreateElement(&owner, 8, 0).get()), nullptr);
    }
    auto stream = StreamOf(records);
    // Only the first of the three records is read here, and the stream is not used afterwards, so
    // the chart data left unread in it does no harm.
    auto chart = TUniEditorElementFactory().LoadElement(&owner, *stream, 0);
    ASSERT_TRUE(chart);
    EXPECT_EQ(typeid(*chart), typeid(TBlankElement));
}

// New buttons and check boxes take their texts from the blank's own
// counters, loaded ones included; the tail then restores the counters, so
// a blank saved with one button names the next new one Кнопка2.
TEST(ElementFactory, ButtonsAndCheckBoxesAreNamedByTheirOwnCounters)
{
    // The model itself is the owner here, because the counters under test belong to it and not to
    // the factory.
    TBlankModel blank;
    TBlankEditorElementFactory factory;
    auto first = factory.CreateElement(&blank, kKindButton, 0);
    auto box1 = factory.CreateElement(&blank, kKindCheckbox, 0);
    auto box2 = factory.CreateElement(&blank, kKindCheckbox, 0);
    // Made after two check boxes and still expected to be number 2: a counter shared by both kinds
    // would have given it 4.
    auto second = factory.CreateElement(&blank, kKindButton, 0);
    const auto& b1 = static_cast<TButtonElement&>(*first);
    const auto& b2 = static_cast<TButtonElement&>(*second);
    EXPECT_EQ((std::vector<std::string>{b1.Text.Text(), b1.EventName.Text(), b1.Name.Text(), b2.Name.Text()}),
              (std::vector<std::string>{Cp1251("Кнопка1"), Cp1251("Кнопка1"), Cp1251("Кнопка1"), Cp1251("Кнопка2")}));
    const auto& c2 = static_cast<TCheckboxElement&>(*box2);
    // The event name is a fixed prefix followed by the box's numbered name, so it carries the same
    // number as the variable.
    EXPECT_EQ(static_cast<TCheckboxElement&>(*box1).EventName.Text(), Cp1251("ИзменениеОпция1"));
    EXPECT_EQ((std::vector<std::string>{c2.Variable.Text(), c2.Text.Text(), c2.EventName.Text()}),
              (std::vector<std::string>{Cp1251("Опция2"), Cp1251("Опция2"), Cp1251("ИзменениеОпция2")}));
    EXPECT_EQ(first->EditorStop, 1);
    EXPECT_EQ(first->AutoExtend, 0);

    // Saved with one button, read back: the stored counter holds.
    TBlankModel saved;
    // The element is both numbered by this model and handed over to it, so the count and the
    // stored contents agree.
    saved.AddElement(factory.CreateElement(&saved, kKindButton, 0));
    TByteStream out;
    // StoreBinary returns a false value on success, hence ASSERT_FALSE; LoadBinary below likewise
    // returns 0 when it succeeds.
    ASSERT_FALSE(saved.StoreBinary(out));
    TBlankModel read;
    TByteStream in(out.Bytes());
    ASSERT_EQ(read.LoadBinary(in), 0) << read.FailureText();
    auto next = factory.CreateElement(&read, kKindButton, 0);
    EXPECT_EQ(static_cast<TButtonElement&>(*next).Name.Text(), Cp1251("Кнопка2"));
}

// The scope travels in flag bits 0 (local) and 1 (common); both set read
// as common. A chart read back through the factory keeps the scope it was
// stored with.
TEST(ChartElement, ScopeInTheFlagBits)
{
    PlainOwner owner;
    // Pairs of stored flags and the scope they must read as.
    for (const auto& [flags, scope] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {3, 2}}) {
        TChartElement chart(&owner, 0, 0, 15, 7);
        chart.Flags = std::uint8_t(flags);
        EXPECT_EQ(chart.Declaration(), scope) << flags;
        chart.SetDeclaration(scope);
        // Setting a scope must also clear the other bit. Flags 3 read as scope 2, and after
        // setting 2 the low bits are 2, no longer 3.
        EXPECT_EQ(chart.Flags & 3, scope == 0 ? 0 : scope == 1 ? 1 : 2) << flags;
        // The flags were rewritten by SetDeclaration just above, so the case that began as 3 is
        // stored with 2 in its low bits.
        auto stream = EmptyStream();
        ASSERT_TRUE(chart.Store(*stream));
        auto in = StreamOf(BytesOf(*stream));
        auto back = TBlankEditorElementFactory().LoadElement(&owner, *in, 0);
        ASSERT_TRUE(back) << flags;
        EXPECT_EQ(dynamic_cast<TChartElement&>(*back).Declaration(), scope) << flags;
    }
}

TEST(FrameElement, LineWidthCellsAndCaretSteps)
{
    TFrameElement frame(nullptr, 2, 5, 6, 4);   // columns 2..7, lines 5..8
    // Widths 1 to 3 are kept. Everything else falls back to 1, as 0, 4 and 200 show, so LineWidth
    // stays within 1 to 3.
    for (int w : {0, 1, 2, 3, 4, 200}) {
        frame.SetLineWidth(static_cast<std::uint8_t>(w));
        EXPECT_EQ(frame.LineWidth(), w >= 1 && w <= 3 ? w : 1);
    }
    EXPECT_EQ(frame.MinHeight(), 0);
    EXPECT_TRUE(frame.ContainsCell(2, 6));
    // The far corner still belongs to the frame: 2 + 6 - 1 = 7 and 5 + 4 - 1 = 8.
    EXPECT_TRUE(frame.ContainsCell(7, 8));
    EXPECT_FALSE(frame.ContainsCell(4, 6));   // the inside is ordinary text
    EXPECT_FALSE(frame.ContainsCell(2, 9));

    std::uint8_t mask[20] = {};
    frame.MarkColumns(mask, 19, 6, 0xFF);
    // The bytes are added as int, so the sum 510 does not wrap, and it can be reached only if both
    // are 0xFF.
    EXPECT_EQ(mask[2] + mask[7], 2 * 0xFF);
    EXPECT_EQ(mask[3] + mask[4] + mask[5] + mask[6], 0);
    frame.MarkColumns(mask, 19, -1, 1);
    EXPECT_EQ(mask[4], 1);

    struct Step { int column, line, direction, toColumn, toLine; };
    for (const Step& s : {Step{2, 6, 2, 3, 6}, Step{4, 6, 2, 8, 6}, Step{5, 5, 2, 6, 5}, Step{2, 6, 3, 1, 6},
                          Step{5, 6, 3, 6, 6}, Step{2, 6, 0, 2, 4}, Step{7, 6, 1, 7, 9}, Step{4, 6, 0, 4, 6}}) {
        // NeighbourCell changes both arguments in place, so it works on copies and the case keeps
        // its start for the message.
        int column = s.column, line = s.line;
        frame.NeighbourCell(column, line, s.direction);
        EXPECT_EQ(column, s.toColumn) << s.column << "," << s.line << " dir " << s.direction;
        EXPECT_EQ(line, s.toLine) << s.column << "," << s.line << " dir " << s.direction;
    }
    // The text gives the last column, 2 + 6 - 1 = 7, but the line just after the last one, 5 + 4 =
    // 9.
    EXPECT_EQ(frame.TypeName(), Cp1251("Рамка   (2,5) - (7,9) "));
    // The first parameter becomes the option word and the second the line width.
    frame.ApplyParameters(5, 3);
    EXPECT_EQ(frame.OptionWord(), 5);
    EXPECT_EQ(frame.LineWidth(), 3);
}

TEST(PageBreakElement, StaysAtColumnOneAndDoesNotWidenTheDocument)
{
    TPageBreakElement page(nullptr, 40);
    // Only the line follows the move; the asked column 17 is dropped and X stays 1.
    page.MoveTo(17, 41);
    EXPECT_EQ(page.X, 1);
    EXPECT_EQ(page.Y, 41);
    EXPECT_EQ(page.MinWidth(), 250);
    // Least and greatest width are equal, so the width is fixed at 250.
    EXPECT_EQ(page.MaxWidth(), 250);
    EXPECT_EQ(page.MaxHeight(), 0);
    EXPECT_FALSE(page.CountsInWidth());
    const SampleBlank plain = [] { SampleBlank s; s.Index = 0; return s; }();
    EXPECT_EQ(Stored(page), BuildElement(plain, {3, 1, 41, 250, 0, 0, 0, 0, 0, 0, 1, 1, ""}));
}

TEST(ImageElement, RecordWithoutStretchOrientationInFlagsAndShownFile)
{
    const SampleBlank plain = [] { SampleBlank s; s.Index = 0; return s; }();
    // data_version 0: no stretch byte; the next record reads correctly.
    const std::string old = BuildElement(plain, {4, 1, 1, 10, 3, 0, 0, 0, 0, 0x43, 1, 1, ImageData("x.bmp", 1, 1, 0, {})});
    const std::string next = BuildElement(plain, {3, 1, 9, 250, 0, 0, 0, 0, 0, 0, 1, 1, ""});
    auto stream = StreamOf(old + next);
    TBlankEditorElementFactory factory;
    // Loading works without an owner here, as the record brings everything the image and the page
    // break need.
    auto image = factory.LoadElement(nullptr, *stream, 0);
    auto page = factory.LoadElement(nullptr, *stream, 0);
    ASSERT_TRUE(image && page);
    auto& img = static_cast<TImageElement&>(*image);
    EXPECT_EQ(img.Stretch, 0);
    // The orientation sits in the two low flag bits: 0x43 & 3 = 3.
    EXPECT_EQ(img.Orientation, 3);
    EXPECT_EQ(page->Y, 9);

    // A name of spaces only is ignored and the shown file stays as it was.
    ImageSetFileName(img, "  ");
    EXPECT_EQ(img.ShownFile, "x.bmp");
    ImageSetFileName(img, "other.bmp");
    EXPECT_EQ(img.ShownFile, "other.bmp");
    img.Orientation = 1;
    // Written back: the stored file, stretch byte present, orientation in flags.
    EXPECT_EQ(Stored(img), BuildElement(plain, {4, 1, 1, 10, 3, 0, 0, 0, 1, 0x41, 1, 1, ImageData("x.bmp", 1, 1, 0, 0)}));
    EXPECT_EQ(img.TypeName(), Cp1251("Рисунок - other.bmp"));

    // The folder source is shared by the whole program, so it is set back to null at the end of
    // this test; otherwise later tests would resolve paths against it.
    BlankImagesFolderSource = [] { return ShortStr("C:\\IMG"); };
    EXPECT_EQ(ImageFullPath("pic.bmp"), "C:\\IMG\\pic.bmp");
    // A path with a drive is returned unchanged; only the bare name above gets the folder in
    // front.
    EXPECT_EQ(ImageFullPath("D:\\x\\pic.bmp"), "D:\\x\\pic.bmp");
    BlankImagesFolderSource = nullptr;
}

TEST(FieldElement, OldRecordsAndPropertyBits)
{
    const SampleBlank plain = [] { SampleBlank s; s.Index = 0; return s; }();
    // data_version 0: no colour byte, no comment, no options, no font.
    Bytes own;
    own.Short("VAR").U8(0).U8(1).I16(3);
    // The Z behind the record is a marker: reading it back next proves that the load took neither
    // too few nor too many bytes.
    auto stream = StreamOf(BuildElement(plain, {2, 4, 4, 12, 3, 0x00, 1, 1, 0, 0x01, 0, 1, own.Data}) + "Z");
    TBlankEditorElementFactory factory;
    auto e = factory.LoadElement(nullptr, *stream, 0);
    ASSERT_NE(e, nullptr);
    auto& f = static_cast<TFieldElement&>(*e);
    EXPECT_EQ(f.Source, "VAR");
    EXPECT_EQ(f.DecPlaces, -1);   // style bit 7 clear: automatic
    EXPECT_TRUE(f.Comment.Empty());
    EXPECT_FALSE(f.Font.has_value());
    // The record says version 0, but the loaded field carries 4.
    EXPECT_EQ(f.DataVersion, 4);
    EXPECT_EQ(stream->ReadByte(), 'Z');
    EXPECT_EQ(f.TypeName(), Cp1251("Графа   ввод : число : 12x3"));

    // The loaded field is a number field 3 lines high, so the drop to 1 is the work of this call
    // and not of the load.
    NormaliseField(f, true);
    EXPECT_EQ(f.Height, 1);   // a number field after the dialog
    FieldSetDecl(f, 2);
    EXPECT_EQ(FieldDecl(f), 2);
    // Scope 2 was set just before. The bits under mask 6 must now be exactly 2, so nothing of the
    // earlier scope may remain in them.
    FieldSetDecl(f, 1);
    EXPECT_EQ(f.Options & 6, 2);
    FieldSetParamType(f, 2);
    EXPECT_EQ(FieldParamType(f), 2);
    EXPECT_TRUE(FieldSetPrinted(f, false));
    EXPECT_FALSE(FieldIsPrinted(f));
    // Flag bit 8 follows the identifier: it is set while there is one and cleared again when the
    // text is empty and the number 0.
    FieldSetIdent(f, "K", 3);
    EXPECT_EQ(f.Flags & 8, 8);
    FieldSetIdent(f, "", 0);
    EXPECT_EQ(f.Flags & 8, 0);

    // An output field keeps no handler texts; a long source is cut to 255.
    TFieldElement out(nullptr, 0, 0, 10, 1);
    out.FieldKind = kFieldOutput;
    out.InputType = kInputDbf;
    out.Library = "DB";
    // 300 characters are more than a length byte can count, so 255 come back.
    out.Source = std::string(300, 's');
    auto written = EmptyStream();
    out.Store(*written);
    // Writing leaves the position at the end, so the stream must be rewound before the record can
    // be read.
    written->Seek(0);
    auto back = factory.LoadElement(nullptr, *written, 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<TFieldElement&>(*back).Source.size(), 255u);
    EXPECT_TRUE(static_cast<TFieldElement&>(*back).Library.empty());
    EXPECT_EQ(written->Position(), written->Size());
}

// The kind byte in this record is 2, the value after the source text, and the field must still
// come out as kFieldOutput.
TEST(FieldElement, AnyKindByteButZeroReadsAsAnOutputFieldWithItsColours)
{
    const SampleBlank plain = [] { SampleBlank s; s.Index = 0; return s; }();
    const std::string own = FieldData("EXPR", 2, 4, 3, 1, "", "", "", 0, "", 0, 0, "", 0x00112233, 0x00445566);
    auto stream = StreamOf(BuildElement(plain, {2, 1, 1, 8, 1, 0x80, 0, 1, 4, 0, 0, 1, own}) + "Z");
    TBlankEditorElementFactory factory;
    auto e = factory.LoadElement(nullptr, *stream, 0);
    ASSERT_NE(e, nullptr);
    const auto& f = static_cast<TFieldElement&>(*e);
    EXPECT_EQ(f.FieldKind, kFieldOutput);
    EXPECT_EQ(f.IsInput, 0);
    EXPECT_TRUE(f.Library.empty());
    // Comparing with a filled optional checks two things at once: that the colour is present and
    // that its value is right.
    EXPECT_EQ(f.TextColor, std::optional<std::uint32_t>(0x00112233));
    EXPECT_EQ(f.BackColor, std::optional<std::uint32_t>(0x00445566));
    EXPECT_EQ(stream->ReadByte(), 'Z');   // the whole record was read
}

TEST(BlankElement, BoxesAndSelections)
{
    // An element without width or height still counts as the one cell at its origin.
    TBlankElement dot(nullptr, 5, 5, 0, 0);
    EXPECT_TRUE(dot.IntersectsBox(5, 5, 5, 5));
    EXPECT_FALSE(dot.IntersectsBox(6, 5, 9, 9));
    // The box's far corner is inclusive, so an origin at exactly 5,5 is inside.
    EXPECT_TRUE(dot.OriginInBox(0, 0, 5, 5));

    TBlankElement e(nullptr, 4, 3, 5, 2);   // columns 4..8, lines 3..4
    // The box is left, top, right, bottom. With partial set a touch is enough, otherwise the whole
    // element must be inside; block chooses a rectangle, and without it the box is a run of text
    // from its first position to its last.
    struct Case { int box[4]; bool partial, block, expected; };
    for (const Case& c : {
             Case{{4, 3, 9, 4}, false, true, true},     // the block holds it exactly
             Case{{4, 3, 8, 4}, false, true, false},    // right column exclusive
             Case{{6, 4, 7, 6}, true, true, true},      // block overlap
             Case{{9, 0, 12, 9}, true, true, false},
             Case{{0, 3, 20, 3}, true, false, false},   // one-line stream at its first line: no touch
             Case{{0, 3, 20, 3}, false, false, false},  // the whole test needs its lines inside
             Case{{0, 2, 0, 5}, false, false, true},    // a stream over its lines
             Case{{5, 3, 0, 5}, false, false, false},   // starts inside the element
         }) {
        EXPECT_EQ(e.InSelection(c.box, c.partial, c.block), c.expected)
            << c.box[0] << "," << c.box[1] << "," << c.box[2] << "," << c.box[3];
    }
    // A one-line stream through a middle line touches a taller element.
    const TBlankElement tall(nullptr, 4, 3, 5, 3);
    const int middle[4] = {0, 4, 20, 4};
    EXPECT_TRUE(tall.InSelection(middle, true, false));
    // A null box stands for no selection, so nothing is selected even when a touch would do.
    EXPECT_FALSE(e.InSelection(nullptr, true, true));

    TFrameElement frame(nullptr, 2, 2, 10, 6);
    const int inside[4] = {4, 3, 8, 5};
    EXPECT_FALSE(frame.InSelection(inside, true, true));
    const int around[4] = {1, 1, 20, 9};
    EXPECT_TRUE(frame.InSelection(around, false, true));
}
