// Export of a filled blank: the table the office export gets (text runs and
// fields as merged areas, an assigned value narrowing its area, frames as
// borders, page breaks, turned pictures without a shape), the XML export
// read back, the error box without lvsheet, and the framed text and page
// picture commands of the viewing machine.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>

#include "blank_script_support.h"
#include "dialog_answer.h"
#include "blanks/dialogs/export_option_dialogs.h"
#include "blanks/editor/blank_editor.h"
#include "blanks/elements/frame_element.h"
#include "blanks/elements/image_element.h"
#include "blanks/elements/page_break_element.h"
#include "blanks/viewer/blank_table_export.h"
#include "blanks/viewer/field_element_view.h"
#include "core/app_ini.h"
#include "editors/text_exchange.h"
#include "ui/grid_controls.h"
#include "ui/list_fields.h"

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string Shown(const char* text) { return text ? text : "<none>"; }

std::string ChosenFile;
int ChosenFilter = 1;
std::string ChooseExportFile(HWND, const std::string&, const std::string&, int& filterIndex)
{
    filterIndex = ChosenFilter;
    return ChosenFile;
}

class BlankTableExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        folder = std::string(temp) + "lv_blank_table_export";
        CreateDirectoryA(folder.c_str(), nullptr);
        path = folder + "\\FILLED.BLW";
        boxes = std::make_unique<BoxAnswer>();
        savedExchange = BlankEditorHooks.RunTextExchange;
        BlankEditorHooks.RunTextExchange = [](TBlankEditor& editor, const std::string& file, std::uint16_t mode,
                                              int format, const TExchangeOptions& options) {
            return RunTextExchange(editor, file, mode, format, options);
        };
        savedChooser = ExportFileChooser;
        ExportFileChooser = &ChooseExportFile;
        WriteBlank();
    }
    void TearDown() override
    {
        for (auto& [frame, handle] : frames)
            if (IsWindow(handle))
                delete frame;
        boxes.reset();
        BlankEditorHooks.RunTextExchange = savedExchange;
        ExportFileChooser = savedChooser;
        std::filesystem::remove_all(folder);
    }
    // Line 1 plain text; line 2 text on both sides of an input field;
    // line 3 a one-line output field of width 20; a frame one column wide,
    // an empty frame, a double frame, a page break at line 4 and a turned,
    // framed picture.
    void WriteBlank()
    {
        TBlankModel model;
        model.Header.Title.SetText("Title");
        model.Lines = {TTextLine(Cp("  Итог")), TTextLine("ab cd"), TTextLine(""), TTextLine("x"),
                       TTextLine(""), TTextLine("")};
        auto field = [&](const char* name, int x, int y, int w, std::uint8_t kind) {
            auto f = std::make_unique<TFieldElement>(&model, x, y, w, 1);
            f->FieldKind = kind;
            f->IsInput = kind == kFieldInput ? 1 : 0;
            f->EditorStop = kind == kFieldInput ? 1 : 0;
            FieldSetSource(*f, name);
            FieldSetIdent(*f, name, 0);
            model.Elements.push_back(std::move(f));
        };
        field("In", 4, 2, 3, kFieldInput);
        field("Out", 2, 3, 20, kFieldOutput);
        auto frame = [&](int x, int y, int w, int h, int lw) {
            auto f = std::make_unique<TFrameElement>(&model, x, y, w, h);
            f->SetLineWidth(static_cast<std::uint8_t>(lw));
            model.Elements.push_back(std::move(f));
        };
        frame(30, 1, 1, 2, 1);
        frame(40, 1, 0, 0, 3);
        frame(2, 5, 4, 1, 2);
        model.Elements.push_back(std::make_unique<TPageBreakElement>(&model, 4));
        auto image = std::make_unique<TImageElement>(&model, 10, 5);
        image->Width = 4;
        image->Height = 2;
        image->Framed = 1;
        image->Orientation = 1;
        image->StoredFile = "PIC.BMP";
        model.Elements.push_back(std::move(image));
        StoreBlankFile(model, path);
    }
    TViewingMachine& Open()
    {
        TViewingMachine& viewer = OpenViewer(path, frames);
        for (const auto& element : viewer.Document.Elements)
            if (auto* f = dynamic_cast<TFieldElementView*>(element.get()); f && f->FieldName() == "Out") {
                ValueBuffer value;
                value.Text = ShortStr("12345");
                f->AssignValue(value, TypeString);
            }
        BoxAnswer::Texts().clear();
        return viewer;
    }

    std::string folder, path;
    std::vector<std::pair<TViewFrame*, HWND>> frames;
    std::unique_ptr<BoxAnswer> boxes;
    decltype(BlankEditorHooks.RunTextExchange) savedExchange = nullptr;
    decltype(ExportFileChooser) savedChooser = nullptr;
};

}  // namespace

TEST_F(BlankTableExportTest, TheTableHoldsRunsFieldsBordersBreaksAndShapes)
{
    TViewingMachine& viewer = Open();
    TBlankTableBuilder builder(8, 16, 45, static_cast<int>(viewer.Document.Lines.size()));
    FillBlankTable(viewer, builder);
    const TExportTable& table = builder.Build();
    EXPECT_EQ(std::string(table.title), "Title");
    EXPECT_EQ(table.borderCount, 3);
    EXPECT_EQ(table.rowCount, 6);

    std::vector<std::string> merges;
    for (const auto& m : builder.Merges)
        merges.push_back(std::to_string(m.column) + "," + std::to_string(m.row) + " " + std::to_string(m.columns) +
                         "x" + std::to_string(m.rows));
    // The plain line from its first letter to its end, "ab " before the
    // input and "cd" after it, the input itself, the assigned value five
    // characters long in an area of six.
    const std::vector<std::string> expected{"2,0 4x1", "0,1 3x1", "6,1 2x1", "3,1 3x1", "1,2 6x1"};
    EXPECT_EQ(merges, expected);
    EXPECT_EQ(Shown(builder.Cell(0, 5)->text), Cp("Итог"));
    EXPECT_EQ(Shown(builder.Cell(1, 7)->text), "cd");
    EXPECT_EQ(Shown(builder.Cell(2, 6)->text), "12345");
    EXPECT_EQ(builder.Cell(2, 7)->text, nullptr);
    EXPECT_EQ(builder.Cell(0, 1)->text, nullptr);

    // The one-column frame draws its left line only; the empty frame none.
    EXPECT_EQ(builder.Cell(0, 29)->rightBorder, 0);
    EXPECT_EQ(builder.Cell(0, 30)->leftBorder, 0);
    EXPECT_EQ(builder.Cell(0, 30)->rightBorder, -1);
    EXPECT_EQ(builder.Cell(0, 39)->rightBorder, -1);
    EXPECT_EQ(builder.Cell(0, 39)->topBorder, -1);
    // The double frame at column 2, line 5, 4 wide and 1 high.
    EXPECT_EQ(builder.Cell(4, 2)->topBorder, 1);
    EXPECT_EQ(builder.Cell(3, 2)->bottomBorder, 1);
    EXPECT_EQ(builder.Cell(5, 3)->topBorder, 1);
    EXPECT_EQ(builder.Cell(4, 1)->rightBorder, 1);
    EXPECT_EQ(builder.Cell(4, 4)->rightBorder, 1);
    // The framed picture has its borders but, turned, no shape.
    EXPECT_EQ(builder.Cell(4, 10)->topBorder, 0);
    EXPECT_TRUE(builder.Shapes.empty());

    ASSERT_EQ(builder.PageBreaks.size(), 1u);
    EXPECT_EQ(builder.PageBreaks[0].position, 3);
    ASSERT_GE(table.fontCount, 2);
    EXPECT_EQ(table.defaults->flags, 127);
    EXPECT_EQ(table.pageSetup->flags & 1, 1);
}

TEST_F(BlankTableExportTest, XmlExportAndTheErrorOfAMissingLibrary)
{
    TViewingMachine& viewer = Open();
    const std::string xml = folder + "\\filled.xml";
    EXPECT_EQ(ExportBlankReport(viewer, "XML ", xml), 0);
    const std::string written = ReadFile(xml);
    EXPECT_EQ(written.rfind("<?xml", 0), 0u);
    EXPECT_NE(written.find("12345"), std::string::npos);
    EXPECT_TRUE(BoxAnswer::Texts().empty());
    EXPECT_FALSE(ExportBlankFailed(viewer, "XML ", xml));

    const std::string saved = SheetLibraryName;
    SheetLibraryName = "no_such_lvsheet.dll";
    EXPECT_EQ(ExportBlankKind(viewer, 3), -1);
    SheetLibraryName = saved;
    ASSERT_EQ(BoxAnswer::Texts().size(), 1u);
    EXPECT_EQ(BoxAnswer::Texts()[0], "Export error: -1");
}

TEST_F(BlankTableExportTest, FramedTextAndPicturesFromTheViewer)
{
    TViewingMachine& viewer = Open();
    EXPECT_TRUE(viewer.CommandEnabled(cmSaveAs));
    // The balance text goes to its folder without a question, frames drawn
    // with box characters in the DOS code page.
    static std::string privateIni;
    privateIni = folder + "\\PRIVATE.INI";
    const auto savedQuery = AppPrivateIniNameQuery;
    AppPrivateIniNameQuery = [](ShortStr& name) { name = ShortStr(privateIni); };
    const ShortStr ini = GetAppPrivateIniName();
    IniWriteBool(ini, "ALTBAL", "EnableBalance2", true);
    IniWriteString(ini, "ALTBAL", "Balance2Folder", ShortStr(folder));
    const bool balance = ExportBalanceText(viewer);
    IniEraseSection(ini, "ALTBAL");
    AppPrivateIniNameQuery = savedQuery;
    ASSERT_TRUE(balance);
    const std::string bal = ReadFile(folder + "\\FILLED.bal");
    EXPECT_NE(bal.find("12345"), std::string::npos);
    EXPECT_NE(bal.find('\xB3'), std::string::npos);  // the one-column frame's bar
    EXPECT_NE(bal.find("\f\r\n"), std::string::npos);
    EXPECT_FALSE(BalanceTextEnabled());

    // Save as Windows text with ASCII frames, then again appended (No).
    ChosenFile = folder + "\\out";
    ChosenFilter = 1;
    {
        DialogAnswer conversion(IDOK, nullptr);
        SendMessageA(viewer.HWnd, WM_COMMAND, cmSaveAs, 0);
        EXPECT_TRUE(conversion.Seen);
    }
    const std::string once = ReadFile(folder + "\\out.txt");
    EXPECT_NE(once.find(Cp("Итог")), std::string::npos);
    EXPECT_NE(once.find('|'), std::string::npos);
    boxes.reset();  // the old seam goes first: it puts back what it found
    boxes = std::make_unique<BoxAnswer>(std::vector<int>{IDNO});
    {
        DialogAnswer conversion(IDOK, nullptr);
        ASSERT_TRUE(SaveAsTextOrPicture(viewer));
    }
    EXPECT_EQ(ReadFile(folder + "\\out.txt"), once + once);
    ASSERT_EQ(BoxAnswer::Texts().size(), 1u);

    // The picture filter writes a BMP of the chosen page.
    ChosenFilter = 3;
    ChosenFile = folder + "\\page.txt";
    {
        DialogAnswer params(IDOK, nullptr);
        ASSERT_TRUE(SaveAsTextOrPicture(viewer));
    }
    EXPECT_EQ(ReadFile(folder + "\\page.BMP").substr(0, 2), "BM");
}
