// The blank formats of the text exchange: framed text (joints, bars, styles,
// fields, page feeds, code pages), the conversion of DOS blanks (page
// breaks, frames, formulae, placeholders) and their import as new blank
// files, another blank's contents under this blank's header, pages as
// pictures, the blank editor's open command, and mutated files of each.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <random>
#include <sstream>

#include "blanks/archive/byte_stream.h"
#include "blanks/dialogs/blank_file_dialog.h"
#include "blanks/dialogs/export_option_dialogs.h"
#include "blanks/editor/blank_editor.h"
#include "blanks/editor/blank_editor_frame.h"
#include "blanks/editor/blank_open_file.h"
#include "blanks/elements/frame_element.h"
#include "blanks/elements/page_break_element.h"
#include "blanks/model/blank_model.h"
#include "blanks/model/blank_neighbours.h"
#include "blanks/model/field_element.h"
#include "core/buf_file_stream.h"
#include "core/code_page.h"
#include "core/global_memory_stream.h"
#include "editors/dos_blank.h"
#include "editors/framed_text.h"
#include "editors/text_exchange.h"
#include "tests/blanks/dialog_answer.h"
#include "tests/blanks/sample_blanks.h"
#include "tests/core/cp1251.h"
#include "tests/editors/find_test_support.h"
#include "tests/ui/file_dialog_step.h"
#include "ui/list_fields.h"
#include "ui/folder_chooser.h"
#include "ui/input_fields.h"

namespace {

// Goes through windows-1251 first and then converts in place, so the result has one byte for each
// letter. The column numbers in the expectations below count on that.
std::string Cp866(const char* utf8)
{
    std::string text = Cp1251(utf8);
    AnsiToOemBytes(text.data(), text.size());
    return text;
}

// Code page 866 box characters by a readable letter (see the frame tables).
std::string Box(const std::string& picture)
{
    std::string out;
    for (char c : picture) {
        switch (c) {
        case '[': out += char(0xDA); break;  // ┌
        case ']': out += char(0xBF); break;  // ┐
        case '{': out += char(0xC0); break;  // └
        case '}': out += char(0xD9); break;  // ┘
        case '-': out += char(0xC4); break;  // ─
        case '|': out += char(0xB3); break;  // │
        case 'T': out += char(0xC2); break;  // ┬ 194
        case 'L': out += char(0xC1); break;  // ┴ 193
        case '>': out += char(0xC3); break;  // ├ 195
        case '<': out += char(0xB4); break;  // ┤ 180
        case '+': out += char(0xC5); break;  // ┼ 197
        case 'I': out += char(0xBA); break;  // ║ 186
        case 'F': out += char(0xC9); break;  // ╔
        case '7': out += char(0xBB); break;  // ╗
        case 'l': out += char(0xC8); break;  // ╚
        case 'J': out += char(0xBC); break;  // ╝
        case '=': out += char(0xCD); break;  // ═
        // Everything not listed stays as it is, so a picture can carry text, as in "IabI". The
        // letters listed above, and the plus sign, cannot be used as text here; the ASCII case
        // below is therefore written without this helper.
        default: out += c;
        }
    }
    return out;
}

// One frame in character cells, counted from 1. W includes both side bars, so X 1 with W 5 covers
// columns 1 to 5. H counts only the text lines between the edges. LineWidth 1 draws single strokes
// and 2 double ones.
struct FrameSpec {
    int X, Y, W, H, LineWidth;
};

// Each frame is built with a pointer to the document and then handed over to it, so the document
// has to outlive the elements it is given.
void AddFrames(TDocumentModel& document, const std::vector<FrameSpec>& frames)
{
    for (const FrameSpec& f : frames) {
        auto frame = std::make_unique<TFrameElement>(&document, f.X, f.Y, f.W, f.H);
        frame->SetLineWidth(static_cast<std::uint8_t>(f.LineWidth));
        document.AddElement(std::move(frame));
    }
}

// Runs the writer into memory and returns its raw bytes, in the DOS code page when toAnsi is
// false. A failed write is reported but does not stop the caller, which still gets whatever was
// written.
std::string Framed(const TDocumentModel& document, int style, bool toAnsi, const TFieldOverlay& overlay = nullptr)
{
    std::unique_ptr<TGlobalMemoryStream> stream(TGlobalMemoryStream::Init(0, 4096));
    EXPECT_TRUE(WriteFramedText(*stream, document, style, toAnsi, overlay));
    std::string bytes(static_cast<std::size_t>(stream->Size()), '\0');
    // Writing leaves the position at the end, so without the rewind the read would find nothing.
    stream->Seek(0);
    // The count passes through 16 bits, so this helper suits texts shorter than 65536 bytes.
    if (!bytes.empty())
        stream->Read(bytes.data(), static_cast<std::uint16_t>(bytes.size()));
    return bytes;
}

// The last line gets its line end too. An empty string in an expected list therefore stands for an
// empty output line, not for the end of the text.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + "\r\n";
    return out;
}

// A scratch folder that lives as long as the object. The process id in its name keeps test
// programs running side by side apart; tests within one process get the same path, so the
// destructor has to empty it for the next one.
class TempFolder {
public:
    TempFolder()
    {
        char base[MAX_PATH] = {};
        GetTempPathA(sizeof base, base);
        path_ = std::string(base) + "lv_blank_exchange_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    ~TempFolder()
    {
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA((path_ + "\\*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            // FindFirstFileA has already delivered an entry, hence the do loop. The entries "."
            // and ".." pass through as well, and DeleteFileA simply fails on folders. The files
            // must go and the search must be closed first, because RemoveDirectoryA takes only an
            // empty folder.
            do
                DeleteFileA((path_ + "\\" + found.cFileName).c_str());
            while (FindNextFileA(find, &found));
            FindClose(find);
        }
        RemoveDirectoryA(path_.c_str());
    }
    // An empty name gives the folder with a trailing backslash, which the folder import test cuts
    // off again.
    std::string File(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

// Binary mode keeps the line ends and form feeds as given. The stream is a temporary, so the file
// is closed before the next statement reads it.
void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Returns the bytes unchanged. A file that cannot be opened gives an empty string rather than a
// failure.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The editor reaches the text exchange through a global hook. The fixture points that hook at the
// real exchange for each test, so that commands sent to an editor window run the same code as the
// direct calls.
class BlankExchangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = BlankEditorHooks.RunTextExchange;
        BlankEditorHooks.RunTextExchange = [](TBlankEditor& editor, const std::string& fileName, std::uint16_t mode,
                                              int format, const TExchangeOptions& options) {
            return RunTextExchange(editor, fileName, mode, format, options);
        };
    }
    // The hook is shared by the whole program, so the earlier value has to come back or later
    // tests would run with this one.
    void TearDown() override { BlankEditorHooks.RunTextExchange = saved_; }

    // Loads a blank afresh from disk, so the tests check what was really saved and not what an
    // editor holds in memory. LoadBinary answers 0 for success; after a failure the blank is still
    // returned, and the caller's own checks follow.
    static std::unique_ptr<TBlankModel> ReadBlank(const std::string& path)
    {
        std::string bytes = Read(path);
        auto blank = std::make_unique<TBlankModel>();
        TByteStream stream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        EXPECT_EQ(blank->LoadBinary(stream), 0) << path;
        return blank;
    }

    // Made before SetUp and destroyed after TearDown, so its files exist for the whole of a test.
    TempFolder folder;

private:
    decltype(BlankEditorHooks.RunTextExchange) saved_ = nullptr;
};

}  // namespace

TEST(FramedText, FramesBecomeJointsBarsAndEdgeLines)
{
    struct Case {
        const char* name;
        std::vector<FrameSpec> frames;
        int style;
        std::vector<std::string> lines;
    };
    // In the first case the frames cover columns 1 to 5 and 5 to 9. They share column 5, where the
    // edges get T joints and the sides a single bar. Frames one above the other share one edge
    // line in the same way. A frame of width 1 is only a vertical bar, without edge lines.
    const Case cases[] = {
        {"side by side", {{1, 1, 5, 2, 1}, {5, 1, 5, 2, 1}}, fsBoxDrawing,
         {Box("[---T---]"), Box("|   |   |"), Box("|   |   |"), Box("{---L---}"), ""}},
        {"one above the other", {{1, 1, 5, 1, 1}, {1, 2, 5, 1, 1}}, fsBoxDrawing,
         {Box("[---]"), Box("|   |"), Box(">---<"), Box("|   |"), Box("{---}"), ""}},
        {"four meet", {{1, 1, 3, 1, 1}, {3, 1, 3, 1, 1}, {1, 2, 3, 1, 1}, {3, 2, 3, 1, 1}}, fsBoxDrawing,
         {Box("[-T-]"), Box("| | |"), Box(">-+-<"), Box("| | |"), Box("{-L-}"), ""}},
        {"width 1, single and double", {{2, 1, 1, 2, 1}, {4, 1, 1, 3, 2}}, fsBoxDrawing,
         {Box(" | I"), Box(" | I"), Box("   I")}},
        {"ascii", {{1, 1, 3, 1, 2}}, fsAscii, {"+=+", "| |", "+=+", "", ""}},
        {"no edges without a style", {{1, 1, 5, 2, 1}}, fsNone, {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDocumentModel document;
        // The three lines are the document's own; edge lines are added on output. Two frames side
        // by side give 3 + 2 = 5 lines, two stacked ones 3 + 3 = 6, and a bar still 3.
        document.Lines = {TTextLine(""), TTextLine(""), TTextLine("")};
        AddFrames(document, c.frames);
        EXPECT_EQ(Framed(document, c.style, false), Joined(c.lines));
    }
}

TEST(FramedText, TextFieldsPageFeedsAndCodePages)
{
    TDocumentModel document;
    document.Lines = {TTextLine(Cp1251("Итог:  руб.")), TTextLine("end")};
    // The field takes columns 6 to 9, so the two blanks and the word behind the colon move on to
    // column 10. The value "42" fills two of the four cells, which leaves four blanks before the
    // word.
    auto field = std::make_unique<TFieldElement>(&document, 6, 1, 4, 1);
    document.AddElement(std::move(field));
    auto hidden = std::make_unique<TFieldElement>(&document, 1, 2, 2, 1);
    // An unprinted field still takes its two cells, so "end" moves right by two, but no value
    // appears in them.
    FieldSetPrinted(*hidden, false);
    document.AddElement(std::move(hidden));
    document.AddElement(std::make_unique<TPageBreakElement>(&document, 2));
    // The overlay edits the text of a whole line. X counts from 1 and string positions from 0,
    // hence the subtraction; two characters replace two, so the line keeps its length.
    const TFieldOverlay overlay = [](const TBlankElement& element, std::string& text, int line) {
        if (line == element.Y)
            text.replace(static_cast<std::size_t>(element.X - 1), 2, "42");
    };
    // The text flows around the fields' cells, the values are laid over them.
    const std::string windows = Cp1251("Итог:42    руб.") + "\r\n\f\r\n  end\r\n";
    // The document has no frames, so the different styles do not matter here and the two results
    // differ only in their code page.
    EXPECT_EQ(Framed(document, fsAscii, true, overlay), windows);
    std::string dos = windows;
    AnsiToOemBytes(dos.data(), dos.size());
    EXPECT_EQ(Framed(document, fsBoxDrawing, false, overlay), dos);
}

TEST(DosBlank, PageBreaksFramesFormulaeAndPlaceholders)
{
    TBlankModel blank;
    blank.Lines.clear();
    // Covers the special lines of a DOS blank: a form feed alone, a double box, a formula section
    // whose keywords are found in any case and after leading blanks, and a rule followed by text.
    for (const std::string& line :
         {Cp866("Итог  #SUM###  дата @D"), std::string("\f"), Box("F==7"), Box("IabI"), Box("l==J"),
          Cp866("  вычислить"), std::string("SUM := 1;"), Cp866("Конец"), Box("-----x"), std::string("\fA")})
        blank.Lines.emplace_back(line);
    ConvertDosBlank(blank);

    std::vector<std::string> lines;
    for (const TTextLine& line : blank.Lines)
        lines.push_back(line.Text());
    // A form feed alone leaves the text and becomes a page break, while one followed by text stays
    // where it is. Box edges turn into blanks instead of vanishing, and the formula section is
    // removed together with both its keyword lines.
    const std::vector<std::string> expected{Cp1251("Итог    дата "), "    ", "ab", "    ", "     x", "\fA"};
    EXPECT_EQ(lines, expected);
    ASSERT_EQ(blank.Formulae.size(), 1u);
    EXPECT_EQ(blank.Formulae[0].Text(), "SUM := 1;");

    // Each element is flattened into one string: kind, position and size, then the line width of a
    // frame or the source, input type and kind of a field. Sorting makes the check independent of
    // the order in which the conversion adds elements.
    std::vector<std::string> elements;
    for (const auto& element : blank.Elements) {
        std::string text = std::to_string(element->Kind) + ":" + std::to_string(element->X) + "," +
                           std::to_string(element->Y) + "," + std::to_string(element->Width) + "x" +
                           std::to_string(element->Height);
        if (const auto* frame = dynamic_cast<const TFrameElement*>(element.get()))
            text += "/" + std::to_string(frame->LineWidth());
        if (const auto* field = dynamic_cast<const TFieldElement*>(element.get()))
            text += "/" + field->Source + "/" + std::to_string(field->InputType) + "/" +
                    std::to_string(field->FieldKind);
        elements.push_back(text);
    }
    std::sort(elements.begin(), elements.end());
    // These are sorted as text, so "2:21" comes before "2:7". "#SUM###" starts behind six
    // characters and is seven long, giving column 7 and width 7; "@D" has no trailing marks and
    // gets 13 cells. The double box has line width 2, and the rule is a frame of height 0.
    const std::vector<std::string> expectedElements{
        "1:1,2,4x2/2", "1:1,8,5x0/1", "2:21,1,13x1/D/2/1", "2:7,1,7x1/SUM/1/1", "3:1,2,250x0"};
    EXPECT_EQ(elements, expectedElements);
}

TEST(DosBlank, PlaceholdersOutsideCommentsGiveTheirWidthAndType)
{
    // The comment in braces on the first line hides "#skip". The one opened on the second line
    // runs on into the third, hiding "#no" as well. A mark without a name directly behind it, as
    // in "# x #", declares nothing.
    const auto found = ScanOutputPlaceholders({"{#skip} #A## $B @C$$$ # x #", "{ open", "#no } $Name"});
    std::vector<std::string> got;
    for (const TDeclaredField& f : found)
        got.push_back(f.Name + ":" + std::to_string(f.X) + "," + std::to_string(f.Y) + "," + std::to_string(f.Width) +
                      "," + std::to_string(f.Type));
    // Each entry is name, column, line, width and type. "#A##" starts at column 9 and is four
    // long; a "$" name without trailing marks gets 255. These types are not the input types of the
    // finished fields: "#" is 2 here, but became input type 1 in the test above.
    const std::vector<std::string> expected{"A:9,1,4,2", "B:14,1,255,0", "C:17,1,5,3", "Name:7,3,255,0"};
    EXPECT_EQ(got, expected);
}

TEST(DosBlank, MutatedDosBlanksConvertWithoutHarm)
{
    const std::vector<std::string> base{Cp866("Счёт #N### от @DATE"), Box("[--T--]"), Box("|  |  |"),
                                        Box("{--L--}"),         "\f",             Cp866("ВЫЧИСЛИТЬ"),
                                        "N := 1;",              Cp866("КОНЕЦ"),   Box("F====7")};
    // The fixed seed makes a failing round come back on the next run.
    std::mt19937 random(4505);
    for (int round = 0; round < 300; ++round) {
        TBlankModel blank;
        blank.Lines.clear();
        for (std::string line : base) {
            // Each line gets up to two edits. About one in four inserts a run of up to 259 equal
            // bytes, the others overwrite a single byte.
            for (int e = 0, n = static_cast<int>(random() % 3); e < n; ++e) {
                // The added 1 allows insertion at the end and keeps the divisor above zero for an
                // empty line. An overwrite that lands on the end does nothing.
                const std::size_t at = random() % (line.size() + 1);
                if (random() % 4 == 0)
                    line.insert(at, std::string(random() % 260, static_cast<char>(random())));
                else if (at < line.size())
                    line[at] = static_cast<char>(random());
            }
            // Two insertions can add 518 bytes, so the line is cut back to 255 before the blank
            // takes it.
            blank.Lines.emplace_back(line.substr(0, 255));
        }
        ConvertDosBlank(blank);
        // Positions count from 1, whatever the damage did to the drawing or the marks.
        for (const auto& element : blank.Elements) {
            ASSERT_GE(element->Y, 1);
            ASSERT_GE(element->X, 1);
        }
        // The bytes 1 and 2 must not be left in the text. The mutations can put them in
        // themselves, so they have to disappear from the input as well.
        for (const TTextLine& line : blank.Lines)
            ASSERT_EQ(line.Text().find_first_of(std::string("\x01\x02", 2)), std::string::npos);
    }
}

TEST_F(BlankExchangeTest, ADosBlankBecomesANewBlankOfItsSection)
{
    const std::string dos = folder.File("FORM.BLN");
    // The box has only its top and bottom rows with no line between them, and still has to count
    // as a frame.
    Write(dos, Joined({Cp866("Сумма #SUM###"), Box("[--]"), Box("{--}"), Cp866("ВЫЧИСЛИТЬ"), "SUM := 2;",
                       Cp866("КОНЕЦ")}));
    const std::string section = Cp1251("Отчеты");
    ASSERT_TRUE(ImportDosBlankFile(dos, section));
    // The result lies beside the source under the same name with the extension BLW; title and
    // archive name are derived from it too.
    const auto blank = ReadBlank(folder.File("FORM.BLW"));
    EXPECT_EQ(blank->Header.Part.Text(), section);
    EXPECT_EQ(blank->Header.Title.Text(), "FORM.BLW");
    EXPECT_EQ(blank->Header.Archive.Text(), "FORM.BAR");
    EXPECT_EQ(blank->Lines.at(0).Text(), Cp1251("Сумма"));  // stored without trailing blanks
    ASSERT_EQ(blank->Formulae.size(), 1u);
    EXPECT_EQ(blank->Formulae[0].Text(), "SUM := 2;");
    EXPECT_EQ(blank->Elements.size(), 2u);  // the frame and the field

    // An existing blank of that name is kept when the user says so.
    BoxAnswer keep({IDNO});
    const std::string before = Read(folder.File("FORM.BLW"));
    EXPECT_FALSE(ImportDosBlankFile(dos, section));
    // One question was asked, and after No the import reports false and leaves every byte of the
    // file alone.
    EXPECT_EQ(BoxAnswer::Texts().size(), 1u);
    EXPECT_EQ(Read(folder.File("FORM.BLW")), before);
}

// The chooser's import asks for a folder (starting in the first blank
// folder) and converts every DOS blank in it; each gets its input fields
// from the layout's markup besides its output fields, and the count is
// shown.
TEST_F(BlankExchangeTest, AFolderOfDosBlanksImportsWithTheirInputFieldsAndTheCount)
{
    const std::string names[] = {"ONE.BLN", "TWO.BLN", "THREE.BLN"};
    for (const std::string& name : names)
        Write(folder.File(name), Joined({Cp866("Получатель: *NAME"), Cp866("Сумма: &SUM&&&&&&&&&"),
                                         Cp866("Дата: ~DAY"), Cp866("Итого: #TOTAL####")}));
    // Lies in the same folder to show that files are chosen by extension: the count below stays 3.
    Write(folder.File("NOTES.TXT"), "not a blank\r\n");
    const std::string root = folder.File("");
    const auto savedFolder = BlankNeighbours.FirstBlankFolder;
    // Static, so that the lambda without captures can reach it.
    static std::string start;
    start = root.substr(0, root.size() - 1);
    BlankNeighbours.FirstBlankFolder = [] { return start; };
    BoxAnswer boxes;
    int count = -1;
    {
        // The import blocks inside its folder dialog, so the step that presses the choose button
        // has to be in place before the call. It accepts the folder the dialog starts in.
        file_dialog_step::DialogStep step([](HWND dialog) {
            SendMessageA(GetDlgItem(dialog, kFolderChooseButtonId), BM_CLICK, 0, 0);
        });
        count = ImportDosBlankFiles(nullptr, Cp1251("Отчеты"));
        // Shows that the dialog really appeared and the count did not come about without it.
        EXPECT_TRUE(file_dialog_step::DialogStep::Ran);
    }
    // Put back before the ASSERT lines below, since a failing one leaves the test at once and the
    // hook would stay changed.
    BlankNeighbours.FirstBlankFolder = savedFolder;
    EXPECT_EQ(count, 3);
    ASSERT_EQ(BoxAnswer::Texts().size(), 1u);
    EXPECT_EQ(BoxAnswer::Texts()[0], Cp1251("Количество преобразованных бланков DOS: 3"));
    for (const std::string& name : names) {
        const auto blank = ReadBlank(folder.File(name.substr(0, name.size() - 3) + "BLW"));
        EXPECT_EQ(blank->Header.Part.Text(), Cp1251("Отчеты"));
        std::vector<std::string> fields;
        for (const auto& element : blank->Elements)
            if (const auto* field = dynamic_cast<const TFieldElement*>(element.get()))
                fields.push_back(field->Source + (field->FieldKind == kFieldInput ? " in " : " out ") +
                                 std::to_string(field->InputType) + " " + std::to_string(field->X) + "," +
                                 std::to_string(field->Y) + " " + std::to_string(field->Width));
        // The mark decides the field: "*" is text input, "&" a number, "~" a date, and "#" an
        // output. Widths count the mark, the name and the trailing marks, so "&SUM" with nine more
        // gives 13; "~DAY" is only four long but gets 8. The order is compared too.
        EXPECT_EQ(fields, (std::vector<std::string>{"NAME in 0 13,1 5", "SUM in 1 8,2 13", "DAY in 2 7,3 8",
                                                    "TOTAL out 1 8,4 10"}))
            << name;
        // The markup leaves the text.
        EXPECT_EQ(blank->Lines.at(1).Text(), Cp1251("Сумма:"));
    }
}

TEST_F(BlankExchangeTest, AnotherBlankComesInUnderThisBlanksHeader)
{
    SampleBlank mine;
    mine.Title = "Mine";
    mine.Lines = {"old text"};
    SampleBlank other;
    other.Title = "Other";
    other.Lines = {"new text", "second"};
    other.Formulae = {"X := 1;"};
    other.Elements = {SampleElement{1, 2, 1, 4, 1, 1}};
    const std::string path = folder.File("MINE.BLW"), source = folder.File("OTHER.BLW");
    Write(path, BuildBlank(mine));
    Write(source, BuildBlank(other));

    TBlankEditor editor(nullptr, path);
    editor.QuietLoad = true;
    ASSERT_EQ(editor.LoadFromFile(), loWritable);
    // A font of this blank's own; the other blank names none, so the
    // default font comes back with it.
    editor.ResetEditorFont();
    const LOGFONTA standard = editor.Font;
    // No whole number h equals 3h + 7, so this height differs from the standard one whatever that
    // is, and the last check cannot pass by chance.
    LOGFONTA own = standard;
    own.lfHeight = standard.lfHeight * 3 + 7;
    editor.UseLogFont(own);
    {
        BoxAnswer keep({IDNO});  // keep the existing file: nothing comes in
        EXPECT_FALSE(RunTextExchange(editor, source, FileModeRead, xfWindowsBlank, {}));
        EXPECT_EQ(editor.Blank.Lines.at(0).Text(), "old text");
    }
    BoxAnswer replace({IDYES});
    ASSERT_TRUE(RunTextExchange(editor, source, FileModeRead, xfWindowsBlank, {}));
    // Title and file name stay those of the open blank, while lines, formulae and elements come
    // from the other one.
    EXPECT_EQ(editor.Blank.Header.Title.Text(), "Mine");
    EXPECT_EQ(editor.Blank.Lines.at(1).Text(), "second");
    EXPECT_EQ(editor.Blank.Formulae.at(0).Text(), "X := 1;");
    EXPECT_EQ(editor.Blank.Elements.size(), 1u);
    EXPECT_EQ(editor.FileName, path);
    EXPECT_EQ(editor.Font.lfHeight, standard.lfHeight);
}

TEST_F(BlankExchangeTest, MutatedBlanksNeverReplaceTheOpenOne)
{
    SampleBlank mine;
    mine.Lines = {"kept"};
    SampleBlank other;
    other.Lines = {"line one", "line two"};
    other.Elements = {SampleElement{1, 2, 1, 4, 1, 1}, SampleElement{3, 0, 2, 0, 1}};
    const std::string valid = BuildBlank(other);
    const std::string path = folder.File("MINE.BLW"), source = folder.File("BAD.BLW");
    Write(path, BuildBlank(mine));
    std::mt19937 random(4506);
    int refused = 0;
    for (int round = 0; round < 150; ++round) {
        std::string bytes = valid;
        // One to four edits. About one in five cuts the file at a random place, the others
        // overwrite one byte.
        for (int e = 0, n = 1 + static_cast<int>(random() % 4); e < n; ++e) {
            const std::size_t at = random() % bytes.size();
            if (random() % 5 == 0)
                bytes.resize(at);
            else if (!bytes.empty())
                bytes[at] = static_cast<char>(random());
            // A cut at position 0 leaves nothing, and the next edit would take a remainder by
            // zero.
            if (bytes.empty())
                break;
        }
        Write(source, bytes);
        // A new editor for each round, so that contents accepted from one mutated file do not
        // carry over into the next round.
        TBlankEditor editor(nullptr, path);
        editor.QuietLoad = true;
        ASSERT_EQ(editor.LoadFromFile(), loWritable);
        BoxAnswer answers({IDYES});
        // A mutated file may still be readable and come in. Only a refusal must leave the open
        // blank as it was; in both cases at least one line has to remain.
        if (!RunTextExchange(editor, source, FileModeRead, xfWindowsBlank, {})) {
            ++refused;
            ASSERT_EQ(editor.Blank.Lines.at(0).Text(), "kept");
        }
        ASSERT_FALSE(editor.Blank.Lines.empty());
    }
    // Without a single refusal the check for the kept text would never have run.
    EXPECT_GT(refused, 0);
}

TEST_F(BlankExchangeTest, APageBecomesAPictureAtTheChosenResolution)
{
    SampleBlank sample;
    sample.Lines = {"picture text"};
    const std::string path = folder.File("PIC.BLW"), picture = folder.File("PIC.BMP");
    Write(path, BuildBlank(sample));
    // If the export wrote over the start without shortening the file, the old tail would remain
    // and the size in the header would no longer match.
    Write(picture, std::string(300000, 'z'));  // an older, longer file
    TBlankEditor editor(nullptr, path);
    editor.QuietLoad = true;
    ASSERT_EQ(editor.LoadFromFile(), loWritable);
    struct Case {
        int resolution;
        std::uint32_t pixelsPerMetre;
    } cases[] = {{0, 1535}, {3, 11890}};  // the bitmap's own: its rows widened to whole words over the paper
    for (const Case& c : cases) {
        // Chooses the resolution by its place in the list while the dialog is open, then answers
        // OK.
        DialogAnswer answer(IDOK, [&](TDialog& d) {
            SendMessageA(static_cast<TBlankExportParamsDialog&>(d).Resolution->HWnd, CB_SETCURSEL,
                         static_cast<WPARAM>(c.resolution), 0);
        });
        ASSERT_TRUE(RunTextExchange(editor, picture, FileModeReadWrite, xfPicture, {}));
        const std::string bytes = Read(picture);
        // 62 bytes are the headers of a monochrome bitmap: 14 for the file, 40 for the picture and
        // 2 × 4 for the palette. Anything less than 63 holds no pixels.
        ASSERT_GT(bytes.size(), 62u);
        // Bitmap numbers are stored with the low byte first. Offset 2 holds the file size, 38 the
        // horizontal pixels per metre and 28 the bits per pixel. 11890 per metre is about 302 per
        // inch.
        auto dword = [&](std::size_t at) {
            return std::uint32_t(std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8 |
                                 std::uint8_t(bytes[at + 2]) << 16 | std::uint32_t(std::uint8_t(bytes[at + 3])) << 24);
        };
        EXPECT_EQ(bytes.substr(0, 2), "BM");
        EXPECT_EQ(dword(2), bytes.size());
        EXPECT_EQ(dword(38), c.pixelsPerMetre);
        EXPECT_EQ(bytes[28], 1);  // monochrome unless asked
    }
    DialogAnswer cancel(IDCANCEL, nullptr);
    EXPECT_FALSE(RunTextExchange(editor, picture, FileModeReadWrite, xfPicture, {}));
    // Framed text wants a filled blank.
    EXPECT_FALSE(RunTextExchange(editor, folder.File("T.TXT"), FileModeReadWrite, xfFramedText, {}));
}

TEST(BlankOpenFile, TheKindFollowsTheExtension)
{
    // Upper and lower case do not matter, but the whole extension has to match: "blwx" is not
    // taken for "blw".
    const std::pair<const char*, int> cases[] = {{"a.blw", ofWindowsBlank}, {"C:\\X\\B.BLN", ofDosBlank},
                                                 {"t.Txt", ofText},         {"p.bmp", ofPicture},
                                                 {"noext", ofOther},        {"x.blwx", ofOther}};
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(ClassifyOpenFile(name), kind) << name;
}

namespace {

// The file dialogs answer these paths (empty: cancelled).
std::string OpenAnswer, SaveAnswer;
// Takes the place of the system's file dialogs. False means cancelled, as it does for the real
// ones.
bool AnswerFileDialog(OPENFILENAMEA& request, bool open)
{
    const std::string& answer = open ? OpenAnswer : SaveAnswer;
    if (answer.empty())
        return false;
    // Copies at most nMaxFile - 1 characters and always adds the closing zero, so the caller's
    // buffer is not overrun.
    lstrcpynA(request.lpstrFile, answer.c_str(), int(request.nMaxFile));
    request.nFilterIndex = 1;
    return true;
}

}  // namespace

// Command 24330 of a blank editor window: a DOS blank becomes a new blank
// that the window then edits, a text file goes into a blank of a new name
// (Save As first; cancelled, nothing comes in); the open blank's file stays.
TEST_F(BlankExchangeTest, TheOpenCommandTakesDosBlanksAndTextsIntoNewFiles)
{
    SampleBlank mine;
    mine.Lines = {"mine"};
    const std::string path = folder.File("MINE.BLW");
    Write(path, BuildBlank(mine));
    const std::string kept = Read(path);
    Write(folder.File("FORM.BLN"), Joined({Cp866("Сумма #S##"), "\f", "tail"}));
    Write(folder.File("NOTES.TXT"), Joined({Cp866("Первая"), "second"}));
    const BlankFileDialogRunner savedRunner = RunBlankFileDialog;
    RunBlankFileDialog = &AnswerFileDialog;

    auto* frame = new TBlankEditorFrame(nullptr, path);
    ASSERT_TRUE(frame->CreateHandle());
    TBlankEditor* editor = frame->BlankEditor();
    // Going by what follows, cmSave is the command that asks for a file to open, in spite of its
    // name.
    ASSERT_TRUE(editor->CommandEnabled(cmSave));

    OpenAnswer = folder.File("FORM.BLN");
    SendMessageA(editor->HWnd, WM_COMMAND, cmSave, 0);
    EXPECT_EQ(editor->FileName, folder.File("FORM.BLW"));
    // The converted blank is already on disk when the window takes it over, so nothing is left to
    // save.
    EXPECT_FALSE(editor->Document.Modified);
    EXPECT_EQ(ReadBlank(folder.File("FORM.BLW"))->Lines.at(0).Text(), Cp1251("Сумма"));
    EXPECT_EQ(editor->Blank.Elements.size(), 2u);  // the field and the page break

    OpenAnswer = folder.File("NOTES.TXT");
    // An empty answer cancels Save As, so the window has to go on with FORM.BLW and its two
    // elements.
    SaveAnswer.clear();
    SendMessageA(editor->HWnd, WM_COMMAND, cmSave, 0);
    EXPECT_EQ(editor->FileName, folder.File("FORM.BLW"));
    EXPECT_EQ(editor->Blank.Elements.size(), 2u);

    SaveAnswer = folder.File("NOTES.BLW");
    SendMessageA(editor->HWnd, WM_COMMAND, cmSave, 0);
    EXPECT_EQ(editor->FileName, SaveAnswer);
    const auto notes = ReadBlank(SaveAnswer);
    ASSERT_EQ(notes->Lines.size(), 2u);
    EXPECT_EQ(notes->Lines[0].Text(), Cp1251("Первая"));
    // The field and the page break of the blank edited before must not come along into the text's
    // new blank, and FORM.BLW on disk keeps its own.
    EXPECT_TRUE(notes->Elements.empty());
    EXPECT_EQ(ReadBlank(folder.File("FORM.BLW"))->Elements.size(), 2u);
    EXPECT_EQ(Read(path), kept);

    RunBlankFileDialog = savedRunner;
    SendMessageA(frame->HWnd, WM_CLOSE, 0, 0);
    PumpPending();
}
