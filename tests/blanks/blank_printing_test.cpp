// Printing a filled blank: the print parameters of scripts (and their
// fuzzing), the page settings lists, the print script LVPRINT.TXT against
// its expected text, and a two-page blank printed through the real print
// job into the test printer's file and read back.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "blank_script_support.h"
#include "print_script_sample.h"
#include "blanks/archive/byte_stream.h"
#include "blanks/elements/frame_element.h"
#include "blanks/elements/page_break_element.h"
#include "blanks/model/blank_model.h"
#include "blanks/model/field_element.h"
#include "blanks/viewer/blank_events.h"
#include "blanks/viewer/blank_printing.h"
#include "blanks/viewer/field_cell_editor.h"
#include "blanks/viewer/field_element_view.h"
#include "blanks/viewer/viewing_machine.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "reports/page_setup.h"
#include "reports/print_preview.h"
#include "tests/reports/test_printer.h"

namespace {

// Answers every box at once with OK, so no test waits for a user; the texts are not kept.
int WINAPI AnswerBox(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }

TEST(PrintParameters, AcceptedTextsAndRefusals)
{
    // Refused cases give just the list and the result. Their other members are zero or empty and
    // are not compared, because the loop moves on before it looks at the request.
    struct Case {
        std::vector<std::string> list;
        bool accepted;
        std::string printer, file;
        int copies, from, to;
    };
    // A value that was not given stays at its default: 0 copies, pages -1. Names are accepted in
    // any case and with blanks around them, while a blank inside a value, as in "Office Printer",
    // is kept. An empty list is accepted; an empty entry in a list is not.
    const Case cases[] = {
        {{}, true, "", "", 0, -1, -1},
        {{"printer=LvTestQueue", "copies=2"}, true, "LvTestQueue", "", 2, -1, -1},
        {{"  PRINTER = Office Printer  ", " Copies =3", "FROM=2", "to=\t4"}, true, "Office Printer", "", 3, 2, 4},
        {{"file=C:\\out.ps"}, true, "", "C:\\out.ps", 0, -1, -1},
        {{"copies=2", "copies=2"}, false},
        {{"from=0"}, false},
        {{"copies=65536"}, false},
        {{"copies=-1"}, false},
        {{"copies=2x"}, false},
        {{"=2"}, false},
        {{"copies"}, false},
        {{"printer="}, false},
        {{"printer=A", "printer=B"}, false},
        {{"pages=2"}, false},
        {{"copies=2", ""}, false},
    };
    for (const Case& c : cases) {
        TPrintOptions request;
        bool any = false;
        const bool accepted = ParsePrintParameters(c.list, request, any);
        EXPECT_EQ(accepted, c.accepted) << (c.list.empty() ? "" : c.list[0]);
        if (!accepted || !c.accepted)
            continue;
        // Tells a script that gave no parameters from one that did: among the accepted cases it is
        // false for the empty list alone.
        EXPECT_EQ(any, !c.list.empty());
        EXPECT_EQ(request.PrinterName, c.printer);
        EXPECT_EQ(request.OutputName, c.file);
        EXPECT_EQ(request.Copies, c.copies);
        EXPECT_EQ(request.FirstPage, c.from);
        EXPECT_EQ(request.LastPage, c.to);
    }
}

// Mutated lists from scripts: an answer every time, and what is accepted
// stays in range.
TEST(PrintParameters, MutatedListsNeverCrash)
{
    // A fixed seed repeats the same 400 lists in every run.
    std::mt19937 random(47);
    const std::vector<std::string> seed = {"printer=LvTestQueue", "copies=2", "from=1", "to=3", "file=C:\\a.ps"};
    // Mixes the separator, digits, blanks, signs and a quote with control and high bytes, so that
    // edits fall on the borders between name, "=" and number.
    const std::string alphabet = "=0123456789 \t\x01\xFF-+aZ\xC0\xE0\"";
    for (int round = 0; round < 400; ++round) {
        std::vector<std::string> list = seed;
        // One to four edits, each on an entry picked anew, so one text may be changed several
        // times.
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            std::string& text = list[random() % list.size()];
            // The position may equal the length, which lets an insertion go behind the last
            // character.
            const std::size_t at = text.empty() ? 0 : random() % (text.size() + 1);
            switch (random() % 4) {
            case 0: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
            case 1:
                // The position may be one past the end, so it is pulled back to the last
                // character. An empty text is skipped, as size() - 1 would wrap around to a huge
                // number.
                if (!text.empty())
                    text.erase(std::min(at, text.size() - 1), 1);
                break;
            // Cuts the text off at the position; at 0 it leaves an empty entry.
            case 2: text.resize(at); break;
            // Adds a copy of an entry, which gives the parser repeated names, and lengthens the
            // list that later edits choose from.
            default: list.push_back(list[random() % list.size()]); break;
            }
        }
        TPrintOptions request;
        bool any = false;
        // A refusal is a good answer too. Only accepted requests have limits to keep, with -1 for
        // a first page that was not given.
        if (ParsePrintParameters(list, request, any)) {
            EXPECT_GE(request.Copies, 0);
            EXPECT_LE(request.Copies, 65535);
            EXPECT_TRUE(request.FirstPage == -1 || (request.FirstPage >= 1 && request.FirstPage <= 65535));
        }
    }
}

TEST(PrintScriptTexts, QuotesAndNumbers)
{
    EXPECT_EQ(PrintScriptQuoted("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(PrintScriptQuoted(""), "\"\"");
    // Doubling 300 quotes would need 602 characters, over the limit of 255. The cut must not split
    // a pair, so the length stays even: at most 254, which is 126 pairs and the two outer quotes.
    const std::string quotes = PrintScriptQuoted(std::string(300, '"'));
    EXPECT_LE(quotes.size(), 255u);
    EXPECT_EQ(quotes.size() % 2, 0u);  // opening, pairs, closing
    EXPECT_EQ(PlainNumberText(1.5), "1.5");
    EXPECT_EQ(PlainNumberText(2.0), "2");
    EXPECT_EQ(PlainNumberText(0.85), "0.85");
    EXPECT_EQ(PlainNumberText(0.0), "0");
}

class BlankPrintingTest : public ::testing::Test {
protected:
    // Installs the test printer once for all tests of the class. The result is kept so that a test
    // can demand the printer or leave out the checks that depend on it.
    static void SetUpTestSuite() { Installed = test_printer::Install(); }
    void SetUp() override
    {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        folder = std::string(temp) + "lv_blank_printing";
        CreateDirectoryA(folder.c_str(), nullptr);
        path = folder + "\\PRINTED.BLW";
        savedBox = BoxFunction;
        BoxFunction = AnswerBox;
        savedHooks = ViewerHooks;
        // Pages printed by an earlier test would otherwise be read as the result of this one.
        DeleteFileA(test_printer::QueueFile().c_str());
    }
    void TearDown() override
    {
        // The window handle is kept beside the pointer so that it can be asked first: the frame of
        // a window that is already gone is not touched. The hooks and the box function are
        // restored after this loop, so closing a frame still runs with those of the test.
        for (auto& [frame, handle] : frames)
            if (IsWindow(handle))
                delete frame;
        ViewerHooks = savedHooks;
        BoxFunction = savedBox;
        DeleteFileA(path.c_str());
    }
    // Two pages: text lines with Cyrillic, a quote and blank lines, a frame,
    // a page break at line 6, an input field, a bold output field of three
    // lines whose middle one is blank, and a field left out of printing.
    void WriteBlank(std::uint32_t options, const TPageSetup& setup)
    {
        TBlankModel model;
        // Ten empty lines replace whatever a new model starts with; the settings test relies on
        // this number with LineCount=10.
        model.Lines.clear();
        for (int i = 0; i < 10; ++i)
            model.Lines.emplace_back("");
        model.Header.Title.SetText(Cp("Счёт \"Б\""));
        // Of the options passed in, this one bit is taken over; the others have no effect here.
        BlankSetOption(model.Header, kBlankOptNoPrintFirst, (options & kBlankOptNoPrintFirst) != 0);
        model.Header.PageSetup = PageSetupToBytes(setup);
        // Two leading blanks and 18 characters make 20; the two trailing blanks do not count, so
        // the settings test expects MaxLineLen=20.
        model.Lines[0] = TTextLine(Cp("  Счёт на оплату \"Б\"  "));
        model.Lines[2] = TTextLine(Cp("Сумма:"));
        model.Lines[3] = TTextLine("     ");
        model.Lines[7] = TTextLine(Cp("Вторая страница"));
        auto frame = std::make_unique<TFrameElement>(&model, 1, 9, 30, 2);
        frame->SetLineWidth(2);
        model.Elements.push_back(std::move(frame));
        model.Elements.push_back(std::make_unique<TPageBreakElement>(&model, 6));
        // Adds a field 12 columns wide. An input field also gets the input flag, the editor stop
        // and the string type; for other kinds these are 0.
        auto field = [&](const char* name, int x, int y, int height, std::uint8_t kind) {
            auto f = std::make_unique<TFieldElement>(&model, x, y, 12, height);
            f->FieldKind = kind;
            f->IsInput = kind == kFieldInput ? 1 : 0;
            f->EditorStop = kind == kFieldInput ? 1 : 0;
            f->InputType = kind == kFieldInput ? kInputString : 0;
            FieldSetSource(*f, name);
            FieldSetIdent(*f, name, 0);
            model.Elements.push_back(std::move(f));
            // The unique_ptr has been moved into the model, so the pointer is taken from there. It
            // stays valid while more elements are added, because the vector moves the owners and
            // not the fields.
            return static_cast<TFieldElement*>(model.Elements.back().get());
        };
        // Rows and columns of elements count from 1, while Lines counts from 0: row 3 is Lines[2].
        // Column 8 follows the six characters of "Сумма:" and one blank, which gives "Сумма: 1
        // 234,50 р." in the rendered page.
        field("Sum", 8, 3, 1, kFieldInput);
        // Three rows from row 3 fill rows 3 to 5, so the field ends just before the page break at
        // row 6.
        FieldSetBold(*field("Total", 20, 3, 3, kFieldOutput), true);
        // Stands on the second page and gets the value "secret" in Open, so any output with that
        // word shows that the field was printed after all.
        FieldSetPrinted(*field("Hidden", 20, 8, 1, kFieldOutput), false);
        StoreBlankFile(model, path);
    }
    TViewingMachine& Open()
    {
        // Reads the file at path, so WriteBlank has to come first. The frames list receives what
        // TearDown closes; a test may open several viewers.
        TViewingMachine& viewer = OpenViewer(path, frames);
        for (const auto& element : viewer.Document.Elements)
            if (auto* field = AsFieldView(element.get())) {
                ValueBuffer value;
                const std::string name = field->FieldName();
                // A carriage return parts the lines of a value; two in a row leave the middle line
                // of "Total" blank.
                value.Text = ShortStr(name == "Sum" ? Cp("1 234,50 р.") : name == "Total" ? "first\r\rthird" : "secret");
                // A field with a cell editor gets its text through the editor's window, the others
                // directly as a string value.
                if (field->CellEditor)
                    SendMessageA(field->CellEditor->HWnd, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(value.Text.Str().c_str()));
                else
                    field->SetValueText(value, TypeString);
            }
        return viewer;
    }
    // Starts from the default setup and sets the same margin on all four sides. Landscape is set
    // or cleared explicitly, while the other flags stay at their defaults, among them the one that
    // the settings test reads as ShowPages.
    static TPageSetup Setup(std::uint16_t margins, std::uint16_t scale, bool landscape)
    {
        TPageSetup setup;
        PageSetupDefault(setup, true);
        setup.Left = setup.Top = setup.Right = setup.Bottom = margins;
        setup.Scale = scale;
        setup.Flags = landscape ? (setup.Flags | psLandscape) : (setup.Flags & ~psLandscape);
        return setup;
    }

    static inline bool Installed = false;
    std::string folder, path;
    MessageBoxFunction savedBox = nullptr;
    TViewerHooks savedHooks;
    std::vector<std::pair<TViewFrame*, HWND>> frames;
};

TEST_F(BlankPrintingTest, PrintScriptOfAFilledBlank)
{
    TPageSetup setup = Setup(15, 85, true);
    // One side at 0 beside three at 15 covers a setup in which only some of the margins are set.
    setup.Top = 0;
    WriteBlank(0, setup);
    TViewingMachine& viewer = Open();
    const std::string expected = FilledBlankPrintScript();
    EXPECT_EQ(PrintScriptText(viewer), expected);

    // Margins 0 and scale 100: no margin or scale lines.
    WriteBlank(0, Setup(0, 100, false));
    // The file is written anew under the same path and opened in a second viewer; the first stays
    // open until TearDown.
    const std::string plain = PrintScriptText(Open());
    EXPECT_EQ(plain.find("Margin"), std::string::npos);
    EXPECT_EQ(plain.find("DrawScale"), std::string::npos);
    EXPECT_NE(plain.find(Cp("Landscape = НЕТ\r\n")), std::string::npos);
}

TEST_F(BlankPrintingTest, PageSettingsListsReadAndApply)
{
    WriteBlank(0, Setup(10, 100, false));
    TViewingMachine& viewer = Open();
    int saved = 0;
    // The hook lambda captures nothing, so it reaches the local counter through a static pointer.
    // The pointer is set anew in each run, and TearDown replaces the hook once the counter is
    // gone.
    static int* savedCount;
    savedCount = &saved;
    ViewerHooks.SaveUserPrintSettings = [](TViewingMachine&) { ++*savedCount; };
    const std::string yes(LoadResString(17042).View()), no(LoadResString(17043).View());

    std::vector<std::string> list;
    LoadPageSettings(viewer, list);
    // Stops here if there are fewer than seven, because the next line takes seven entries by
    // iterator.
    ASSERT_GE(list.size(), 7u);
    const std::vector<std::string> head(list.begin(), list.begin() + 7);
    EXPECT_EQ(head, (std::vector<std::string>{"FieldL=10", "FieldR=10", "FieldT=10", "FieldB=10", "Scale=100",
                                               "Horizontal=" + no, "ShowPages=" + yes}));
    // With a printer four more entries follow the seven, two of them about the page, two about the
    // text.
    if (Installed) {
        ASSERT_EQ(list.size(), 11u);
        EXPECT_EQ(list[9], "MaxLineLen=20");  // trailing blanks are not kept
        EXPECT_EQ(list[10], "LineCount=10");
        // "CharsInPage=" has 12 characters, so the number starts at index 12. A page has to hold
        // more than the 20 characters of the longest line.
        EXPECT_GT(std::stoi(list[7].substr(12)), 20);  // CharsInPage=
    }

    // Names exact, values trimmed; unknown names and unreadable values change nothing.
    EXPECT_FALSE(SavePageSettings(viewer, {"fieldl=5", "FieldL=x", "FieldL=70000", "Other=1", "FieldL", "Horizontal=1"}));
    EXPECT_TRUE(SavePageSettings(viewer, {" FieldL = 25 ", "Scale=85", "Horizontal=" + yes, "ShowPages=" + no,
                                          "SaveCustom=" + no}));
    // SaveCustom with the "no" text changes the blank's setup but does not call the save hook; the
    // later call with "yes" raises the count to 1.
    EXPECT_EQ(saved, 0);
    TPageSetup setup = PageSetupFromBytes(viewer.Blank.Header.PageSetup);
    EXPECT_EQ(setup.Left, 25);
    // A setting that the list does not name keeps its value.
    EXPECT_EQ(setup.Right, 10);
    EXPECT_EQ(setup.Scale, 85);
    EXPECT_TRUE(setup.Flags & psLandscape);
    EXPECT_FALSE(setup.Flags & psShowPages);
    EXPECT_TRUE(SavePageSettings(viewer, {"FieldB=0", "SaveCustom=" + yes}));
    EXPECT_EQ(saved, 1);

    // Mutated lists: an answer every time.
    std::mt19937 random(103);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> mutated = {"FieldL=25", "Scale=85", "Horizontal=" + yes, "SaveCustom=" + no};
        std::string& text = mutated[random() % mutated.size()];
        const std::size_t at = random() % (text.size() + 1);
        if (random() % 2)
            text.insert(at, 1, static_cast<char>(random() % 256));
        else
            text.resize(at);
        // The result is ignored, since a mutated list may be accepted or refused; what counts is
        // that the call returns.
        SavePageSettings(viewer, mutated);
    }
}

// A computer without any printer: the blank's page settings answer at once
// with the page's own values, and no print dialog (which would only show a
// box that waits) is opened. The prefix's printers are taken away for the
// case and the test printer put back after it.
namespace no_printer {
int dialogs = 0;
// PD_RETURNDEFAULT asks for the data of the default printer without showing a dialog, so such
// calls are not counted. FALSE tells the caller that there is no printer data.
BOOL WINAPI CountDialog(PRINTDLGA* dialog)
{
    if (!(dialog->Flags & PD_RETURNDEFAULT))
        ++dialogs;
    return FALSE;
}
}  // namespace no_printer

TEST_F(BlankPrintingTest, PageSettingsOnAComputerWithoutAPrinterAnswerWithoutADialog)
{
    WriteBlank(0, Setup(10, 100, false));
    TViewingMachine& viewer = Open();
    DWORD needed = 0, count = 0;
    // Asks for the size first: with no buffer the call fills in the number of bytes needed, and
    // the second call fetches the list.
    EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count);
    // One byte more than needed, so that the buffer is not empty when there are no printers.
    std::vector<BYTE> buffer(needed + 1);
    if (needed && EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), needed, &needed, &count))
        for (DWORD i = 0; i < count; ++i) {
            const std::string name = reinterpret_cast<PRINTER_INFO_4A*>(buffer.data())[i].pPrinterName;
            // DeletePrinter needs a handle opened with administrative rights, which the default
            // access does not give.
            PRINTER_DEFAULTSA access{nullptr, nullptr, PRINTER_ALL_ACCESS};
            HANDLE printer = nullptr;
            if (OpenPrinterA(const_cast<char*>(name.c_str()), &printer, &access)) {
                EXPECT_TRUE(DeletePrinter(printer)) << name;
                ClosePrinter(printer);
            }
        }
    const PrintDialogFunction savedDialog = PrintDialogCall;
    PrintDialogCall = &no_printer::CountDialog;
    no_printer::dialogs = 0;
    // Builds the program's printer settings again, so that they reflect the removed queues; the
    // same is done after the test printer is back.
    CreateProgramPrinterSettings();
    EXPECT_FALSE(PrinterInstalled());
    std::vector<std::string> list;
    LoadPageSettings(viewer, list);
    EXPECT_EQ(no_printer::dialogs, 0);
    // Exactly seven entries: the four that follow with a printer are missing.
    EXPECT_EQ(list, (std::vector<std::string>{"FieldL=10", "FieldR=10", "FieldT=10", "FieldB=10", "Scale=100",
                                               "Horizontal=" + std::string(LoadResString(17043).View()),
                                               "ShowPages=" + std::string(LoadResString(17042).View())}));
    PrintDialogCall = savedDialog;
    // From the removal up to here the checks are EXPECT and not ASSERT: a failed ASSERT would
    // leave the test early and the following tests without a printer.
    EXPECT_TRUE(test_printer::InstallQueue());
    CreateProgramPrinterSettings();
    EXPECT_TRUE(PrinterInstalled());
    EXPECT_EQ(std::string(PrinterSettings().DeviceName().View()), test_printer::kPrinterName);
}

TEST_F(BlankPrintingTest, TwoPagesReachThePrinterAndTheFirstMayBeLeftOut)
{
    ASSERT_TRUE(Installed);
    WriteBlank(0, Setup(10, 100, false));
    TViewingMachine& viewer = Open();
    ASSERT_TRUE(PrintBlank(viewer, false, nullptr));
    // The trace lists each printed page as its number and a blank.
    EXPECT_EQ(LastPrintJobTrace.Pages, "1 2 ");
    // The spooler writes the file in pieces: it is read once its size has
    // held still for a second (at most half a minute).
    std::size_t lastSize = 0;
    // 600 polls of at most 50 ms make the half minute, and 20 unchanged ones in a row make the
    // second.
    for (int poll = 0, still = 0; poll < 600 && still < 20; ++poll) {
        const std::size_t size = test_printer::ReadText(test_printer::QueueFile()).size();
        // An empty or absent file does not count as holding still, so the wait does not end before
        // the first bytes are there. Any change of size starts the count again.
        still = size > 0 && size == lastSize ? still + 1 : 0;
        lastSize = size;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    // The conversion on the Linux side is slow under load: up to three tries.
    test_printer::TPdfFacts facts;
    for (int attempt = 0; attempt < 3 && facts.Pages == 0; ++attempt) {
        // Failures reported inside ReadPostScript during a try are caught here and dropped; the
        // checks after the loop judge the facts of the last try. The reporter lives for one round,
        // so those checks report normally.
        testing::TestPartResultArray failures;
        testing::ScopedFakeTestPartResultReporter quiet(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        facts = test_printer::ReadPostScript(test_printer::QueueFile());
    }
    EXPECT_EQ(facts.Pages, 2);
    // The expected texts are written without blanks and are not turned into code page 1251, unlike
    // the texts put into the blank.
    for (const char* text : {"Счётнаоплату\"Б\"", "Сумма:1234,50р.", "first", "third", "Втораястраница"})
        EXPECT_NE(facts.Text.find(text), std::string::npos) << text << " in " << facts.Text;
    EXPECT_EQ(facts.Text.find("secret"), std::string::npos);

    // The script's PRINT: two copies on the named printer; refused lists print nothing.
    LastPrintJobTrace = {};
    // Cleared so that an empty trace after both commands proves that nothing was printed, rather
    // than showing the job before.
    const std::vector<std::string> copiesTwice{"copies=2", "copies=2"}, pageZero{"from=0"};
    EXPECT_FALSE(ViewerButtonCommand(&viewer, "PRINT", &copiesTwice));
    EXPECT_FALSE(ViewerButtonCommand(&viewer, "PRINT", &pageZero));
    EXPECT_EQ(LastPrintJobTrace.Pages, "");
    const std::vector<std::string> twice{std::string("printer=") + test_printer::kPrinterName, "copies=2"};
    EXPECT_TRUE(ViewerButtonCommand(&viewer, "PRINT", &twice));
    // Compares the length and not the order: two copies of two pages give four entries of two
    // characters, eight in all, whether the printer job runs 1 2 1 2 or 1 1 2 2.
    EXPECT_EQ(LastPrintJobTrace.Pages.size(), std::string("1 2 1 2 ").size()) << LastPrintJobTrace.Pages;

    WriteBlank(kBlankOptNoPrintFirst, Setup(10, 100, false));
    TViewingMachine& later = Open();
    DeleteFileA(test_printer::QueueFile().c_str());
    ASSERT_TRUE(PrintBlank(later, false, nullptr));
    // The page left out does not shift the numbers: the page printed is still number 2.
    EXPECT_EQ(LastPrintJobTrace.Pages, "2 ");
}

}  // namespace

namespace {

// Without the print program (off, or Excel without a script of the blank's
// own) the blank goes to the office export; nothing is written.
TEST_F(BlankPrintingTest, PrintProgramOffMeansTheOfficeExport)
{
    WriteBlank(0, Setup(10, 100, false));
    TViewingMachine& viewer = Open();
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, current);
    // The script is checked under its bare name, so the current folder has to be the test's own;
    // the old one is put back at the end.
    SetCurrentDirectoryA(folder.c_str());
    // A script left from another test would count as the blank's own for Excel, and kind 1 would
    // no longer go to the office export.
    DeleteFileA("LVPRINT.TXT");
    // Static so that the lambda can use it without a capture. It outlives the test body, hence the
    // clear.
    static std::vector<int> exported;
    exported.clear();
    const TPrintProgramHooks saved = PrintProgramHooks;
    PrintProgramHooks.OfficeExport = [](TViewingMachine&, int kind) { exported.push_back(kind); };
    for (bool enabled : {false, true}) {
        // The plus turns each lambda into a plain function pointer, which gives both branches of
        // the conditional the same type.
        PrintProgramHooks.Enabled = enabled ? +[] { return true; } : +[] { return false; };
        EXPECT_FALSE(WritePrintScript(viewer, 1));
        EXPECT_FALSE(WritePrintScript(viewer, 2));
    }
    PrintProgramHooks.Enabled = [] { return false; };
    EXPECT_FALSE(WritePrintScript(viewer, 0));
    // The loop adds 1 and 2 for each of its two rounds, and the last call, with the program off,
    // adds 0.
    EXPECT_EQ(exported, (std::vector<int>{1, 2, 1, 2, 0}));
    EXPECT_EQ(GetFileAttributesA("LVPRINT.TXT"), INVALID_FILE_ATTRIBUTES);
    // TearDown restores ViewerHooks but not these hooks or the current folder, so the test does it
    // itself.
    PrintProgramHooks = saved;
    SetCurrentDirectoryA(current);
}

}  // namespace

namespace {

// The blank's own preview (the editor's, which the viewer keeps): its
// pages in its page setup, from the second page when the blank leaves its
// first page out.
TEST_F(BlankPrintingTest, PreviewStartsAtTheSecondPageWhenTheFirstIsNotPrinted)
{
    for (std::uint32_t options : {0u, std::uint32_t(kBlankOptNoPrintFirst)}) {
        WriteBlank(options, Setup(10, 100, false));
        TViewingMachine& viewer = Open();
        // SendMessageA returns after the command has been handled, so the preview window can be
        // looked up at once.
        SendMessageA(viewer.HWnd, WM_COMMAND, cmPrintPreview, 0);
        // Found by its class name, so the preview of the first round must be closed before the
        // second round looks for its own.
        const HWND preview = FindWindowA("LvPrintPrevFrame", nullptr);
        ASSERT_NE(preview, nullptr);
        const TPreviewState* state = PreviewStateOf(preview);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->PageCount, 2);
        // The page count is 2 in both rounds; the option moves the starting page and takes no page
        // away.
        EXPECT_EQ(state->CurrentPage, options != 0 ? 2 : 1);
        char title[256] = {};
        GetWindowTextA(preview, title, sizeof title);
        EXPECT_EQ(std::string(title), Cp("Счёт \"Б\""));
        SendMessageA(preview, WM_COMMAND, cmPreviewClose, 0);
        MSG msg;
        // Works off the posted messages first, so that a close that was posted has taken effect
        // before the window is checked.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        EXPECT_FALSE(IsWindow(preview));
    }
}

// The Excel export asks for Excel alone: without the print program the
// office export takes the blank. The Word export asks for Word and the
// print program (or the blank's own export event).
TEST_F(BlankPrintingTest, OfficeCommandsFollowTheApplicationsFound)
{
    WriteBlank(0, Setup(10, 100, false));
    TViewingMachine& viewer = Open();
    viewer.Calculated = true;
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, current);
    SetCurrentDirectoryA(folder.c_str());
    DeleteFileA("LVPRINT.TXT");
    static std::vector<int> exported;
    exported.clear();
    const TPrintProgramHooks saved = PrintProgramHooks;
    PrintProgramHooks.OfficeExport = [](TViewingMachine&, int kind) { exported.push_back(kind); };
    // Asks the viewer whether a command is available; an answer other than 0 means yes.
    auto enabled = [&](std::uint16_t command) { return SendMessageA(viewer.HWnd, kCommandEnabledMessage, command, 0) != 0; };
    struct Case {
        // The first two members set up the case, the last two are the expected answers. With the
        // applications found and the print program off, {true, false, false, true}, Excel is
        // offered and Word is not.
        bool found, printProgram, word, excel;
    } cases[] = {{false, true, false, false}, {true, false, false, true}, {true, true, true, true}};
    for (const Case& c : cases) {
        ViewerHooks.WordAvailable = c.found ? +[] { return true; } : +[] { return false; };
        // Both applications are found or missing together in all three cases.
        ViewerHooks.ExcelAvailable = ViewerHooks.WordAvailable;
        PrintProgramHooks.Enabled = c.printProgram ? +[] { return true; } : +[] { return false; };
        EXPECT_EQ(enabled(kCmWordExport), c.word) << c.found << c.printProgram;
        EXPECT_EQ(enabled(kCmExcelExport), c.excel) << c.found << c.printProgram;
    }
    // The last case left the program on and both applications found; switching off the program
    // alone sends the Excel command to the office export as kind 1.
    PrintProgramHooks.Enabled = [] { return false; };
    SendMessageA(viewer.HWnd, WM_COMMAND, kCmExcelExport, 0);
    EXPECT_EQ(exported, (std::vector<int>{1}));
    PrintProgramHooks = saved;
    SetCurrentDirectoryA(current);
}

// Returns the text once the file exists, or an empty one after 600 polls of at most 50 ms, about
// half a minute. The searches in the caller then fail instead of hanging.
std::string ReadWhenWritten(const std::string& file)
{
    // The print program runs on its own: poll, with a limit.
    for (int poll = 0; poll < 600; ++poll) {
        if (GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES)
            return test_printer::ReadText(file);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return {};
}

// With Word or Excel detected, the print program of the program folder
// renders the blank's pages from the script written for it; for Excel the
// script already there is used again.
TEST_F(BlankPrintingTest, PrintProgramRendersTheBlank)
{
    WriteBlank(0, Setup(15, 85, true));
    TViewingMachine& viewer = Open();
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, current);
    SetCurrentDirectoryA(folder.c_str());
    DeleteFileA("LVPRINT.TXT");
    // ReadWhenWritten takes a file that exists as the result, so an old LVPRINT.PRN would pass for
    // the new one.
    DeleteFileA("LVPRINT.PRN");
    const TPrintProgramHooks saved = PrintProgramHooks;
    PrintProgramHooks.Enabled = [] { return true; };
    ASSERT_TRUE(WritePrintScript(viewer, 0));
    const std::string word = ReadWhenWritten("LVPRINT.PRN");
    EXPECT_NE(word.find("Microsoft Word"), std::string::npos) << word;
    // Each page starts with a form feed and a line end. Row 2 is empty, which gives the blank line
    // between the heading and the sum.
    EXPECT_NE(word.find(Cp("\f\r\n  Счёт на оплату \"Б\"\r\n\r\nСумма: 1 234,50 р.")), std::string::npos) << word;
    // The second page begins at row 6, the row of the page break: rows 6 and 7 are empty, row 8 is
    // Lines[7], and "+" is the corner of the frame that starts at row 9.
    EXPECT_NE(word.find(Cp("\f\r\n\r\n\r\nВторая страница\r\n+")), std::string::npos) << word;
    EXPECT_EQ(std::count(word.begin(), word.end(), '\f'), 2);
    EXPECT_EQ(word.find("secret"), std::string::npos);

    // Only the rendered file goes; LVPRINT.TXT stays, because the Excel call that follows takes
    // the script already there.
    DeleteFileA("LVPRINT.PRN");
    ASSERT_TRUE(WritePrintScript(viewer, 1));
    EXPECT_NE(ReadWhenWritten("LVPRINT.PRN").find("Microsoft Excel"), std::string::npos);
    DeleteFileA("LVPRINT.PRN");
    DeleteFileA("LVPRINT.TXT");
    PrintProgramHooks = saved;
    SetCurrentDirectoryA(current);
}

}  // namespace
