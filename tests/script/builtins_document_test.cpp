// The document output built-ins run by scripts against a recording
// document: lines, fields with their computed sizes, frames, styled
// fields with their option words, buttons, copied blocks, field values
// with the dialog fallback, text measure, the font conversion, and the
// Aztec call without its library and with a faulting one.
#include "builtins_support.h"

#include <cstring>

#include "core/std_fonts.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/aztec_barcode.h"
#include "script/builtins/document_builtins.h"
#include "script/builtins/document_operations.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/direct_execution.h"
#include "script/runtime/object_variable.h"
#include "script/runtime/script_module.h"
#include "tests/unix_shell.h"

namespace {

// What the recording document was asked, one line per call.
std::vector<std::string> Calls;
bool Refuse = false;  // every operation answers false
// Negative means no limit. With 1, the first counted EditLine call succeeds and the second fails,
// which lets a test stop a multi-line edit partway.
int RefuseAfter = -1;  // EditLine answers false from this call on
// Advances only while Refuse is false and RefuseAfter is not negative, because the condition in
// EditLine short-circuits before the increment. Runs without a limit therefore leave it at 0.
int EditLineCalls = 0;
// Filled by AddValueField when it gets a font and by TextExtent on each call. SetUp does not clear
// it, so read it only after a call that is known to have set it.
LOGFONTA LastFont{};

// Renders an optional colour as "r,g,b". A null pointer, meaning no colour was passed, becomes
// "-", so an absent colour differs from black, which prints as "0,0,0".
std::string Colour(const COLORREF* c)
{
    return c == nullptr ? "-" : std::to_string(GetRValue(*c)) + "," + std::to_string(GetGValue(*c)) + "," +
                                    std::to_string(GetBValue(*c));
}

// Renders a value so that its type shows in the recorded text: strings are quoted, while numbers
// and logicals are bare. Numbers are cut to whole ones, so 12.5 is recorded as 12, and expected
// strings must be written that way.
std::string Value(const ValueBuffer& value, ValueType type)
{
    if (IsStringKind(type))
        return "'" + value.Text.Str() + "'";
    if (type == TypeNumber)
        return std::to_string(static_cast<long long>(value.Number()));
    if (type == TypeLogical)
        return value.Logical() ? "true" : "false";
    return "type" + std::to_string(type);
}

// Fills both operation tables with lambdas that capture nothing and work through the file-level
// variables above. Most document entries log their arguments and then answer by Refuse; the dialog
// entries always accept, so a refusing document leads on to a dialog that answers. The exact
// spelling of each logged line is what the tests compare, so changing a format here means changing
// the expected strings too.
void InstallRecordingDocument()
{
    DocumentOperations.EditLine = [](TScriptContext*, const TLineRequest& r) {
        // The " ?" suffix appears as soon as one of the two flags is missing. Expected strings
        // without it thus also check that the built-ins ask for elements to be both moved and
        // stretched.
        Calls.push_back(std::string(r.Insert ? "insert " : "delete ") + std::to_string(r.Line) +
                        (r.MoveElements && r.StretchElements ? "" : " ?"));
        return !Refuse && (RefuseAfter < 0 || EditLineCalls++ < RefuseAfter);
    };
    DocumentOperations.AddValueField = [](TScriptContext*, std::int32_t x, std::int32_t y, int width, int decimals,
                                          const ValueBuffer& value, ValueType type, std::uint8_t flags,
                                          const LOGFONTA* font, int height, int columns) {
        // The font is optional. Without one LastFont keeps its earlier content.
        if (font != nullptr)
            LastFont = *font;
        Calls.push_back("field " + std::to_string(x) + "," + std::to_string(y) + " w" + std::to_string(width) + " d" +
                        std::to_string(decimals) + " " + Value(value, type) + " f" + std::to_string(flags) + " " +
                        std::to_string(height) + "x" + std::to_string(columns));
        return !Refuse;
    };
    DocumentOperations.AddStyledField = [](TScriptContext*, std::int32_t x, std::int32_t y, std::int32_t width,
                                           std::int32_t height, const ValueBuffer& value, ValueType type,
                                           int formatWidth, int decimals, std::uint8_t flags, const LOGFONTA*,
                                           int rotation, const COLORREF* text, const COLORREF* background) {
        Calls.push_back("styled " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" +
                        std::to_string(height) + " " + Value(value, type) + " fw" + std::to_string(formatWidth) +
                        " d" + std::to_string(decimals) + " f" + std::to_string(flags) + " r" +
                        std::to_string(rotation) + " t" + Colour(text) + " b" + Colour(background));
        return !Refuse;
    };
    DocumentOperations.AddFrame = [](TScriptContext*, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                     std::int32_t line) {
        Calls.push_back("frame " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                        std::to_string(h) + " l" + std::to_string(line));
        return !Refuse;
    };
    DocumentOperations.AddPageBreak = [](TScriptContext*, std::int32_t line) {
        Calls.push_back("break " + std::to_string(line));
        return !Refuse;
    };
    DocumentOperations.AddImage = [](TScriptContext*, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                     const ShortStr& file, std::uint8_t flags, std::int32_t angle) {
        Calls.push_back("image " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                        std::to_string(h) + " " + file.Str() + " f" + std::to_string(flags) + " a" +
                        std::to_string(angle));
        return !Refuse;
    };
    DocumentOperations.AddButton = [](TScriptContext*, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                      const ShortStr& name, const ShortStr& caption, const ShortStr& image,
                                      const ShortStr& comment, const ShortStr& event, bool above, const LOGFONTA* font) {
        Calls.push_back("button " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                        std::to_string(h) + " " + name.Str() + " '" + caption.Str() + "' " + image.Str() +
                        (above ? " above " : " beside ") + comment.Str() + " " + event.Str() +
                        (font != nullptr ? " font" : ""));
        // Answers false whatever Refuse says. The button test still expects its run to succeed,
        // which shows that the built-in does not pass the document's answer on.
        return false;
    };
    DocumentOperations.InsertBlock = [](TScriptContext*, const ShortStr& file, std::int32_t first, std::int32_t count,
                                        std::int32_t copies, std::int32_t target, std::int32_t number) {
        Calls.push_back("block '" + file.Str() + "' " + std::to_string(first) + " " + std::to_string(count) + " " +
                        std::to_string(copies) + " " + std::to_string(target) + " " + std::to_string(number));
        return !Refuse;
    };
    DocumentOperations.FindBlankFile = [](const ShortStr& name) {
        Calls.push_back("find " + name.Str());
        // Knows a single name, compared in exact case and with its extension. Any other name gives
        // an empty string, which the built-in has to treat as not found.
        return name.View() == "OTHER.BLW" ? ShortStr("C:\\BLANKS\\OTHER.BLW") : ShortStr();
    };
    DocumentOperations.GetFieldText = [](TScriptContext*, const ShortStr& ident, std::int32_t index, ShortStr& text) {
        Calls.push_back("get " + ident.Str() + " " + std::to_string(index));
        // The text is written even when the call is refused. A test that then reads "dialog text"
        // proves that the refused document's text was dropped.
        text = ShortStr("value of " + ident.Str());
        return !Refuse;
    };
    DocumentOperations.SetFieldValue = [](TScriptContext*, const ShortStr& ident, std::int32_t index, ValueType type,
                                          const ValueBuffer& value) {
        Calls.push_back("set " + ident.Str() + " " + std::to_string(index) + " " + Value(value, type));
        return !Refuse;
    };
    DocumentOperations.FocusField = [](TScriptContext*, const ShortStr& ident) {
        Calls.push_back("focus " + ident.Str());
        return !Refuse;
    };
    DocumentOperations.TextExtent = [](TScriptContext*, const LOGFONTA& font, const ShortStr& text, long double& w,
                                       long double& h) {
        LastFont = font;
        // A made-up but predictable measure: 1.5 per character and a fixed height of 2, so "abcd"
        // is 6 wide. The tests need no real font metrics.
        w = text.Length() * 1.5L;
        h = 2;
        return !Refuse;
    };
    DialogFieldOperations.GetText = [](TScriptContext*, const ShortStr& ident, ShortStr& text) {
        Calls.push_back("dialog get " + ident.Str());
        text = ShortStr("dialog text");
        return true;
    };
    DialogFieldOperations.SetValue = [](TScriptContext*, const ShortStr& ident, const ValueBuffer& value,
                                        ValueType type) {
        Calls.push_back("dialog set " + ident.Str() + " " + Value(value, type));
        return true;
    };
    DialogFieldOperations.GetEnabled = [](TScriptContext*, const ShortStr& ident, bool& enabled) {
        Calls.push_back("dialog enabled? " + ident.Str());
        enabled = true;
        return true;
    };
    DialogFieldOperations.SetEnabled = [](TScriptContext*, const ShortStr& ident, bool enabled) {
        Calls.push_back("dialog enable " + ident.Str() + (enabled ? " on" : " off"));
        return true;
    };
    DialogFieldOperations.RequestFocus = [](TScriptContext*, const ShortStr& ident) {
        Calls.push_back("dialog focus " + ident.Str());
        return true;
    };
}

// Stands in for a library function that crashes. The pointer is volatile so that the read is
// really carried out and not optimised away; it then faults on address 0.
std::int32_t __stdcall FaultingExport(const char*, const char*, std::int32_t)
{
    volatile std::int32_t* nowhere = nullptr;
    return *nowhere;
}

// Returns the text length plus the size, so the result shows that both arguments came through the
// guarded call: "abc" with 4 gives 3 + 4 = 7.
std::int32_t __stdcall AnsweringExport(const char* text, const char*, std::int32_t size)
{
    return std::int32_t(std::strlen(text)) + size;
}

// Returns a folder path that ends in a backslash, so callers append a file name directly.
// GetTempPathA supplies a trailing backslash itself, which is why the folder name is joined
// without one.
std::string TempFolder()
{
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "lv_document_builtins\\";
    // The result is ignored because the call fails harmlessly when the folder is left from an
    // earlier call.
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
}

// Reads the 1-bit BMP and decodes it with zxing-cpp on the host; writes
// "format|text" (UTF-8) or nothing.
constexpr char DecodeScript[] = R"(import sys, struct, numpy, zxingcpp
d = open(sys.argv[1], 'rb').read()
off, = struct.unpack_from('<I', d, 10)
w, h = struct.unpack_from('<ii', d, 18)
row = ((w + 31) // 32) * 4
a = numpy.zeros((h, w), numpy.uint8)
for y in range(h):
    bits = numpy.frombuffer(d[off + (h - 1 - y) * row: off + (h - y) * row], numpy.uint8)
    a[y] = numpy.unpackbits(bits)[:w] * 255
r = zxingcpp.read_barcode(a)
open(sys.argv[2], 'w', encoding='utf-8').write('' if r is None else r.format.name + '|' + r.text)
)";

// Writes the Python script, runs it through the host's shell with paths converted to Unix form,
// and reads back what it wrote. The script walks the bitmap from the last stored row to the first,
// since BMP rows are stored bottom up, each padded to 4 bytes. The bracketed failure texts cannot
// equal an "Aztec|..." expectation, so a missing interpreter fails the comparison and shows its
// cause.
std::string DecodeOnHost(const std::string& picture)
{
    const std::string script = TempFolder() + "decode.py", out = TempFolder() + "decoded.txt";
    // Removes the previous answer first; otherwise a decoder that stops early would leave the last
    // picture's text to be read as this one's.
    DeleteFileA(out.c_str());
    if (!unix_shell::WriteText(script, DecodeScript))
        return "<no script>";
    if (!unix_shell::RunUnixShell("/usr/bin/python3 '" + unix_shell::UnixPath(script) + "' '" +
                                  unix_shell::UnixPath(picture) + "' '" + unix_shell::UnixPath(out) + "'"))
        return "<not run>";
    return unix_shell::ReadText(out);
}

}  // namespace

// Fixture for the tests below. Run builds and executes a small script, the built-ins call the
// recording tables, and the test then compares Calls, the messages and the script's variables.
// Each Run starts with empty Calls, but Refuse and RefuseAfter stay as set until the next SetUp,
// so one test can make several runs against a refusing document.
class DocumentBuiltinsTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        InstallScriptRunServices();
        // Calls and the switches are file-level and outlive a test, so they are reset here
        // together with the tables; a test that ends with Refuse set does not affect the next one.
        InstallRecordingDocument();
        Calls.clear();
        Refuse = false;
        RefuseAfter = -1;
        EditLineCalls = 0;
    }
    void TearDown() override
    {
        // Puts back default-constructed tables so that the recording lambdas do not stay installed
        // for tests of other fixtures in the same program.
        DocumentOperations = TDocumentOperations();
        DialogFieldOperations = TDialogFieldOperations();
        RegistryTest::TearDown();
    }
    // Runs the lines (UTF-8) after a font object "f" of the size, and
    // answers whether the run succeeded; the calls are in Calls.
    bool Run(std::vector<std::string> lines, int fontSize = 18)
    {
        // Only the recorded calls are cleared here, not the script messages. A test that looks for
        // a message which an earlier run could also have produced has to call ClearScriptMessages
        // first.
        Calls.clear();
        // Two lines always precede the test's own: the declaration of "f" and its size. The
        // sources are UTF-8, so each line goes through Cp to reach the code page the scripts use.
        std::vector<std::string> converted = {Cp("ОБЪЕКТ(f, ТИП_ШРИФТ)"),
                                              Cp(("f.РАЗМЕР = " + std::to_string(fontSize)).c_str())};
        for (const std::string& line : lines)
            converted.push_back(Cp(line.c_str()));
        // Kept in the fixture because Variable looks into the variables of the module that ran
        // last.
        module_ = Module(converted);
        return RunModuleDirect(module_);
    }
    std::string Variable(const char* name)
    {
        TTypedValue* variable = module_->OwnVariables->Find(Cp(name));
        if (variable == nullptr)
            return "<none>";
        ValueBuffer value;
        ValueType type = 0;
        variable->GetValue(value, type);
        if (type == TypeNumber) {
            char text[32];
            // The %g format prints whole numbers without decimals, so an answer of -1 compares
            // equal to "-1".
            std::snprintf(text, sizeof text, "%g", double(value.Number()));
            return text;
        }
        return IsStringKind(type) ? value.Text.Str() : "?";
    }
    // Joins the messages one per line, for use as the explanation printed with a failed assertion.
    std::string Messages()
    {
        std::string all;
        for (const std::string& m : MessageTexts())
            all += m + "\n";
        return all;
    }
    TScriptModule* module_ = nullptr;
};

TEST_F(DocumentBuiltinsTest, LinesAreInsertedAndDeletedOneCallPerLine)
{
    struct Case {
        const char* line;
        std::vector<std::string> calls;
    };
    // A repeated insert or delete names the same line each time, since the edit itself shifts the
    // lines that follow. A left-out count means one line, and a zero or negative count does
    // nothing yet still succeeds.
    const Case cases[] = {
        {"ВСТАВИТЬ_СТРОКИ(5, 3)", {"insert 5", "insert 5", "insert 5"}},
        {"УДАЛИТЬ_СТРОКИ(2)", {"delete 2"}},
        {"ВСТАВИТЬ_СТРОКИ(5, 0)", {}},
        {"УДАЛИТЬ_СТРОКИ(7, -2)", {}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Run({c.line})) << c.line;
        EXPECT_EQ(Calls, c.calls) << c.line;
    }
    // The failing line is reported with the lines already done added.
    RefuseAfter = 1;
    // The first call passes (0 < 1) and the second is refused (1 < 1 is false). One line was done,
    // so the message must name 5 + 1 = 6.
    EXPECT_FALSE(Run({"ВСТАВИТЬ_СТРОКИ(5, 3)"}));
    EXPECT_TRUE(HasMessageStarting(TextLinesNotEdited));
    bool named = false;
    for (const std::string& m : MessageTexts())
        named = named || m.find(Text(TextLinesNotEdited) + " 6") != std::string::npos;
    EXPECT_TRUE(named);
}

TEST_F(DocumentBuiltinsTest, OutputFieldsTakeTheirSizesAndFlags)
{
    struct Case {
        const char* line;
        std::string call;  // empty: nothing placed
    };
    // A left-out width or number of decimals is recorded as 255. In the flags, the logical
    // argument gives 1 and a font gives 2. A tab inside the text arrives as a space, and a width
    // of zero or less places nothing without failing the run.
    const Case cases[] = {
        // 20 characters in 18 points: 2 lines and 20 * 18 * 1.1 / 12 + 1 columns.
        {"ПОЛЕ_ВЫВОДА(1, 2, \"12345678901234567890\", f)", "field 1,2 w255 d255 '12345678901234567890' f2 2x34"},
        {"ПОЛЕ_ВЫВОДА(3, 4, 12.5, 10, 2, ИСТИНА)", "field 3,4 w10 d2 12 f1 1x0"},
        {"ПОЛЕ_ВЫВОДА(3, 4, \"a\" + СИМВОЛ(9) + \"b\")", "field 3,4 w255 d255 'a b' f0 1x0"},
        {"ПОЛЕ_ВЫВОДА(3, 4, \"x\", 0)", ""},
        {"ПОЛЕ_ВЫВОДА(3.6, 4.4, \"x\", -5)", ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Run({c.line})) << c.line << "\n" << (MessageTexts().empty() ? "" : MessageTexts().back());
        // An empty expected call stands for an empty list, not for a list holding one empty
        // string, so the cases that place nothing are compared with no calls at all.
        EXPECT_EQ(Calls, c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call}) << c.line;
    }
    // At most 12 points keep one line and the plain length.
    ASSERT_TRUE(Run({"ПОЛЕ_ВЫВОДА(1, 1, \"abcde\", 255, 255, f)"}, 12));
    EXPECT_EQ(Calls, std::vector<std::string>{"field 1,1 w255 d255 'abcde' f2 1x5"});
    // A width beyond a byte fails the run.
    EXPECT_FALSE(Run({"ПОЛЕ_ВЫВОДА(1, 1, \"x\", 300)"}));
    EXPECT_TRUE(Calls.empty());
    // So does a font size beyond a byte, told by the byte range error.
    ClearScriptMessages();
    EXPECT_FALSE(Run({"ПОЛЕ_ВЫВОДА(1, 1, \"x\", f)"}, 300));
    EXPECT_TRUE(Calls.empty());
    EXPECT_TRUE(HasMessageStarting(TextByteOutOfRange)) << Messages();
}

TEST_F(DocumentBuiltinsTest, FramesBreaksAndImagesAreBoundedAndReportRefusals)
{
    struct Case {
        const char* line;
        std::string call;
    };
    // Positions below 1 become 1. A frame is recorded one column wider than asked, with negative
    // widths counted as 0: 10 gives 11 and -3 gives 1; its height only stops at 0. The line
    // argument is at least 1, also when left out. The three image logicals add 1, 2 and 4, so
    // true, false, true gives f5, and an angle of -90 is recorded as 0 while 270 is kept.
    const Case cases[] = {
        {"РАМКА(2, 3, 10, 4)", "frame 2,3 11x4 l1"},
        {"РАМКА(0, -1, -3, -2, 0)", "frame 1,1 1x0 l1"},
        {"РАМКА(1, 1, 1, 1, 3)", "frame 1,1 2x1 l3"},
        {"РАЗРЫВ_СТРАНИЦЫ(-4)", "break 1"},
        {"РИСУНОК(0, 2, 0, 5, \"a.bmp\", ИСТИНА, ЛОЖЬ, ИСТИНА, -90)", "image 1,2 1x5 a.bmp f5 a0"},
        {"РИСУНОК(1, 1, 2, 2, \"a.bmp\", ЛОЖЬ, ИСТИНА, ЛОЖЬ, 270)", "image 1,1 2x2 a.bmp f2 a270"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Run({c.line})) << c.line;
        EXPECT_EQ(Calls, std::vector<std::string>{c.call}) << c.line;
    }
    // Stays set for the rest of the test, so the last run shows an image call that succeeds
    // although the document refused it.
    Refuse = true;
    EXPECT_FALSE(Run({"РАМКА(2, 3, 10, 4)"}));
    EXPECT_TRUE(HasMessageStarting(TextFrameRefused));
    EXPECT_FALSE(Run({"РАЗРЫВ_СТРАНИЦЫ(4)"}));
    EXPECT_TRUE(HasMessageStarting(TextPageBreakRefused));
    // Images succeed whatever the document answers.
    EXPECT_TRUE(Run({"РИСУНОК(1, 1, 2, 2, \"a.bmp\", ЛОЖЬ, ИСТИНА, ЛОЖЬ, 0)"}));
}

TEST_F(DocumentBuiltinsTest, StyledFieldsReadTheirOptionWords)
{
    struct Case {
        const char* line;
        std::string call;
    };
    // Format width 0 and decimals -1 are both recorded as 255, while decimals 0 stay 0. The angle
    // becomes quarter turns: 90 gives r1, 180 gives r2, and 45 falls back to r0. Option words may
    // be in either case, have blanks around them and come in any order; the unknown "x:1" is
    // skipped. "H" sets flag 4, and the last argument may be a font object in place of the option
    // text, which sets flag 2.
    const Case cases[] = {
        {"ПОЛЕ_ВЫВОДА_СТИЛЬ(1, 2, 10, 1, \"x\", 0, -1, 90, \"b:255,0,0;H\")",
         "styled 1,2 10x1 'x' fw255 d255 f4 r1 t- b255,0,0"},
        {"ПОЛЕ_ВЫВОДА_СТИЛЬ(1, 2, 10, 1, 5, 8, 2, 45, \" T:0,128,0 ; x:1 ; B:1,2,3 \", ИСТИНА)",
         "styled 1,2 10x1 5 fw8 d2 f1 r0 t0,128,0 b1,2,3"},
        {"ПОЛЕ_ВЫВОДА_СТИЛЬ(1, 2, 10, 1, \"x\", 0, 0, 180, f)", "styled 1,2 10x1 'x' fw255 d0 f2 r2 t- b-"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Run({c.line})) << c.line << "\n" << (MessageTexts().empty() ? "" : MessageTexts().back());
        EXPECT_EQ(Calls, std::vector<std::string>{c.call}) << c.line;
    }
    // A colour word without its colon is an error, unlike an unknown word, and nothing may be
    // placed.
    EXPECT_FALSE(Run({"ПОЛЕ_ВЫВОДА_СТИЛЬ(1, 2, 10, 1, \"x\", 0, 0, 0, \"B255,0,0\")"}));
    EXPECT_TRUE(Calls.empty());
    // The message has to quote the missing character, so the search is for a colon between double
    // quotes.
    bool expectedColon = false;
    for (const std::string& m : MessageTexts())
        expectedColon = expectedColon || m.find("\":\"") != std::string::npos;
    EXPECT_TRUE(expectedColon);
    // A colour needs three parts. Two fail the run before the document is asked.
    EXPECT_FALSE(Run({"ПОЛЕ_ВЫВОДА_СТИЛЬ(1, 2, 10, 1, \"x\", 0, 0, 0, \"T:1,2\")"}));
    EXPECT_TRUE(HasMessageStarting(15374));
    EXPECT_TRUE(Calls.empty());
}

TEST_F(DocumentBuiltinsTest, ButtonCaptionsNameTheirImages)
{
    struct Case {
        const char* caption;
        const char* text;
        const char* image;
        bool above;
    };
    // A leading asterisk opens an image name that runs to the next asterisk, or to the end if
    // there is none, which leaves the text empty. A caret directly after the first asterisk puts
    // the image above the text. Without a leading asterisk the caption stays whole, as
    // "Plain*text" shows, and the bar in "Go|on" is left in the text.
    const Case cases[] = {
        {"*^logo.bmp*Save", "Save", "logo.bmp", true},
        {"*logo.bmp", "", "logo.bmp", false},
        {"*a.ico*Go|on", "Go|on", "a.ico", false},
        {"Plain*text", "Plain*text", "", false},
        {"", "", "", false},
    };
    for (const Case& c : cases) {
        ShortStr text, image;
        // Starts as true so that the cases expecting false prove that the function writes the
        // result.
        bool above = true;
        SplitButtonCaption(ShortStr(c.caption), text, image, above);
        EXPECT_EQ(text.Str(), c.text) << c.caption;
        EXPECT_EQ(image.Str(), c.image) << c.caption;
        EXPECT_EQ(above, c.above) << c.caption;
    }
    // Here the caption goes through the whole built-in. Column 0 and height 0 are both raised to
    // 1, and the font argument reaches the document.
    ASSERT_TRUE(Run({"КНОПКА(0, 2, 8, 0, \"ok\", \"*^logo.bmp*Save\", \"hint\", \"Click\", f)"}));
    EXPECT_EQ(Calls, std::vector<std::string>{"button 1,2 8x1 ok 'Save' logo.bmp above hint Click font"});
}

TEST_F(DocumentBuiltinsTest, BlocksAreCopiedFromFoundBlanks)
{
    ASSERT_TRUE(Run({"КОПИРОВАТЬ_СТРОКИ(\"\", 0, 3, 2, 10)"}));
    EXPECT_EQ(Calls, std::vector<std::string>{"block '' 1 3 2 10 1"});
    ASSERT_TRUE(Run({"КОПИРОВАТЬ_СТРОКИ(\"OTHER\", 2, 3, 1, 0, 5)"}));
    EXPECT_EQ(Calls, (std::vector<std::string>{"find OTHER.BLW", "block 'C:\\BLANKS\\OTHER.BLW' 2 3 1 1 5"}));
    // This name already has an extension and is searched unchanged. After the failed search no
    // block call may follow, so "find" is the only record.
    EXPECT_FALSE(Run({"КОПИРОВАТЬ_СТРОКИ(\"missing.blw\", 1, 3, 1, 1)"}));
    EXPECT_EQ(Calls, std::vector<std::string>{"find missing.blw"});
    EXPECT_TRUE(HasMessageStarting(TextBlankNotFound));
    bool quoted = false;
    for (const std::string& m : MessageTexts())
        quoted = quoted || m.find("\"missing.blw\"") != std::string::npos;
    EXPECT_TRUE(quoted);
}

TEST_F(DocumentBuiltinsTest, FieldValuesGoToTheDocumentOrTheDialog)
{
    // Indexes reach the document one lower than in the script: 2 becomes 1, and a left-out index
    // arrives as -1.
    ASSERT_TRUE(Run({"УСТАНОВИТЬ_ПОЛЕ(12, \"sum\", 2)", "t = ТЕКСТ_ПОЛЯ(\"sum\")", "ФОКУС_НА_ПОЛЕ(\"sum\")"}));
    EXPECT_EQ(Calls, (std::vector<std::string>{"set sum 1 12", "get sum -1", "focus sum"}));
    EXPECT_EQ(Variable("t"), "value of sum");
    // Without a document: the dialog's fields; index -1 is the enabled state.
    Refuse = true;
    ASSERT_TRUE(Run({"УСТАНОВИТЬ_ПОЛЕ(\"abc\", \"name\")", "УСТАНОВИТЬ_ПОЛЕ(ЛОЖЬ, \"name\", -1)",
                     "t = ТЕКСТ_ПОЛЯ(\"name\")", "e = ТЕКСТ_ПОЛЯ(\"name\", -1)", "ФОКУС_НА_ПОЛЕ(\"name\")"}));
    // The document is asked first for each line and the dialog only after the refusal, hence the
    // pairs. The script's index -1 arrives at the document as -2, and in the dialog it switches to
    // the enabled state in place of the text.
    EXPECT_EQ(Calls, (std::vector<std::string>{"set name -1 'abc'", "dialog set name 'abc'", "set name -2 false",
                                               "dialog enable name off", "get name -1", "dialog get name",
                                               "get name -2", "dialog enabled? name", "focus name",
                                               "dialog focus name"}));
    EXPECT_EQ(Variable("t"), "dialog text");
    // The enabled state, which the recording dialog reports as true, is returned to the script as
    // a word and not as a logical value.
    EXPECT_EQ(Variable("e"), Text(17042));
    // Neither a document nor a dialog: the field built-ins fail.
    DialogFieldOperations = TDialogFieldOperations();
    EXPECT_FALSE(Run({"t = ТЕКСТ_ПОЛЯ(\"name\")"}));
    EXPECT_FALSE(Run({"УСТАНОВИТЬ_ПОЛЕ(1, \"name\")"}));
    // Moving the focus is the exception: it succeeds even when nothing takes it.
    EXPECT_TRUE(Run({"ФОКУС_НА_ПОЛЕ(\"name\")"}));
}

// The variables go in by reference, as the run's loader hands them over.
TEST_F(DocumentBuiltinsTest, TextIsMeasuredInTheFontIntoVariables)
{
    // Created directly and not by a script, so the test itself disposes of this object and the
    // three variables at its end.
    TObjectVariable* font = CreateVariableForType("font", TypeFont);
    ValueBuffer v;
    v.SetNumber(18);
    ASSERT_TRUE(SetPropertyByName(font, Text(22237), v));
    TTypedValue* width = CreateValueObject("w", TypeNumber);
    TTypedValue* height = CreateValueObject("h", TypeNumber);
    TTypedValue* text = CreateValueObject("t", TypeString);
    // Builds the argument block by hand in the layout ProcTextSize reads: a 4-byte font pointer at
    // 0, a 256-byte short string at 4 (length byte plus 255 characters), then the width and height
    // pointers at 260 and 264, 268 bytes together. An offset changed here without the built-in
    // would make it read the wrong argument.
    auto measure = [&](const char* sample, TTypedValue* w, TTypedValue* h) {
        std::vector<std::uint8_t> block(268, 0);
        const TBlock b(block.data(), block.size());
        b.PutPointer(0, font);
        b.PutText(4, ShortStr(sample));
        b.PutPointer(260, w);
        b.PutPointer(264, h);
        return ProcTextSize(Module(), block.data());
    };
    // Reads the number without checking the type, so it is meant for the width and height
    // variables only.
    auto number = [](TTypedValue* variable) {
        ValueBuffer value;
        ValueType type = 0;
        variable->GetValue(value, type);
        return double(value.Number());
    };
    ASSERT_TRUE(measure("abcd", width, height));
    EXPECT_EQ(number(width), 6);
    EXPECT_EQ(number(height), 2);
    // The size of 18 points is passed on in tenths, hence 180. This shows that the font object's
    // size, not a default, reached the measure.
    EXPECT_EQ(LastFont.lfHeight, PointTenthsToScreenHeight(180));
    // The height variable may be left out. The width is still stored: 2 * 1.5 = 3.
    ASSERT_TRUE(measure("ab", width, nullptr));
    EXPECT_EQ(number(width), 3);
    // A variable of another type and a missing document fail quietly.
    EXPECT_FALSE(measure("ab", text, nullptr));
    Refuse = true;
    // Six characters would measure 9. The width still reads 3 afterwards, so a refused measure
    // leaves the variable untouched.
    EXPECT_FALSE(measure("abcdef", width, nullptr));
    EXPECT_EQ(number(width), 3);
    // The casts give the list one element type, the common base class, which the loop needs
    // because the pointers are of different classes.
    for (TRootObject* object : {static_cast<TRootObject*>(width), static_cast<TRootObject*>(height),
                                static_cast<TRootObject*>(text), static_cast<TRootObject*>(font)})
        DisposeObject(object);
}

TEST_F(DocumentBuiltinsTest, FontObjectsBecomeWindowsFonts)
{
    struct Case {
        const char* face;
        int size;
        bool bold, italic;
        int charSet;  // -1: the standard font's
        int points, weight;
        BYTE outPrecision, pitchAndFamily;
    };
    // Size 0 stands for the default of 10 points. Only the exact spelling "Courier New" is
    // expected to bring the precision and pitch values 3 and 49; the lower-case name gets 0 and 0.
    const Case cases[] = {
        {"Courier New", 0, true, false, 204, 10, FW_BOLD, 3, 49},
        {"Arial", 14, false, true, -1, 14, FW_NORMAL, 0, 0},
        {"courier new", 9, false, false, 0, 9, FW_NORMAL, 0, 0},
    };
    for (const Case& c : cases) {
        TObjectVariable* font = CreateVariableForType("font", TypeFont);
        ASSERT_NE(font, nullptr);
        ValueBuffer v;
        v.SetText(c.face);
        ASSERT_TRUE(SetPropertyByName(font, Text(17151), v));
        // The buffer is cleared whenever the next value is of another kind, so nothing of the face
        // name or the previous value remains in it.
        v.Clear();
        v.SetNumber(c.size);
        ASSERT_TRUE(SetPropertyByName(font, Text(22237), v));
        v.Clear();
        v.SetLogical(c.bold);
        ASSERT_TRUE(SetPropertyByName(font, Text(22238), v));
        v.SetLogical(c.italic);
        ASSERT_TRUE(SetPropertyByName(font, Text(22239), v));
        v.Clear();
        v.SetNumber(c.charSet);
        ASSERT_TRUE(SetPropertyByName(font, Text(17305), v));
        LOGFONTA record{};
        int points = 0;
        // The conversion works without a script context, which is why a null one is passed.
        ASSERT_TRUE(FontObjectToLogFont(nullptr, font, record, points)) << c.face;
        EXPECT_STREQ(record.lfFaceName, c.face);
        EXPECT_EQ(points, c.points) << c.face;
        // The conversion to screen height takes tenths of a point, so 14 points go in as 140.
        EXPECT_EQ(record.lfHeight, PointTenthsToScreenHeight(c.points * 10)) << c.face;
        EXPECT_EQ(record.lfWeight, c.weight) << c.face;
        EXPECT_EQ(record.lfItalic, c.italic ? 1 : 0) << c.face;
        EXPECT_EQ(record.lfOutPrecision, c.outPrecision) << c.face;
        EXPECT_EQ(record.lfPitchAndFamily, c.pitchAndFamily) << c.face;
        // A character set of 0 or more is taken as given. For -1 it comes from the configured
        // document font if that record has a face name, and otherwise from the built-in default
        // record, so the test holds with or without configured fonts.
        EXPECT_EQ(record.lfCharSet, c.charSet >= 0 ? BYTE(c.charSet) : StdFontRecs[sfDocs].lfFaceName[0] != 0
                                                                       ? StdFontRecs[sfDocs].lfCharSet
                                                                       : DefaultStdFontRec(sfDocs).lfCharSet)
            << c.face;
        DisposeObject(font);
    }
    // An empty face takes the standard font's; no object fails.
    TObjectVariable* font = CreateVariableForType("font", TypeFont);
    LOGFONTA record{};
    int points = 0;
    // A font object with no properties set still converts: the face is filled in and the size
    // becomes 10 points.
    ASSERT_TRUE(FontObjectToLogFont(nullptr, font, record, points));
    EXPECT_GT(std::strlen(record.lfFaceName), 0u);
    EXPECT_EQ(points, 10);
    DisposeObject(font);
    EXPECT_FALSE(FontObjectToLogFont(nullptr, nullptr, record, points));
}

TEST_F(DocumentBuiltinsTest, AztecCallsAnswerTheirCodes)
{
    // A folder without the library.
    AztecLibraryFolder = ShortStr(TempFolder());
    // A missing library does not fail the run. The script gets -1 in its variable and can react to
    // it.
    ASSERT_TRUE(Run({"n = ШТРИХКОД_АЦТЕК(\"abc\", \"x.bmp\", 3)"}));
    // Set back before the checks, because the folder is a global that later tests also use.
    AztecLibraryFolder = ShortStr();
    EXPECT_EQ(Variable("n"), "-1");
    EXPECT_EQ(CallAztecExportGuarded(AnsweringExport, "abc", "x.bmp", 4), 7);
    EXPECT_EQ(CallAztecExportGuarded(FaultingExport, "abc", "x.bmp", 4), AztecCallFaulted);
    // The program goes on as before after the fault.
    EXPECT_EQ(CallAztecExportGuarded(AnsweringExport, "", "", 1), 1);
    // A second fault must be caught as well, so the guard has to be usable again after it has
    // caught one.
    EXPECT_EQ(CallAztecExportGuarded(FaultingExport, "", "", 1), AztecCallFaulted);
}

// The stand-in library of the program folder writes a picture that Windows
// loads and a reader decodes to the text, Cyrillic included.
TEST_F(DocumentBuiltinsTest, AztecPicturesDecodeToTheirTexts)
{
    struct Case {
        const char* text;  // UTF-8; the script holds it in code page 1251
        int size;
    };
    // The texts cover Cyrillic with the number sign, plain ASCII with size 0, and a length that
    // needs a larger symbol.
    const Case cases[] = {
        {"Счёт № 15 от 01.02.2026, сумма 1 234,56 руб.", 4},
        {"ABC-123", 0},
        {"Длинная строка для проверки многослойного символа: 0123456789 0123456789 0123456789 абвгдеёжз", 2},
    };
    const std::string picture = TempFolder() + "aztec.bmp";
    for (const Case& c : cases) {
        // One file serves each case, so the old picture is removed first; otherwise a call that
        // wrote nothing would leave the previous symbol to be decoded.
        DeleteFileA(picture.c_str());
        ASSERT_TRUE(Run({std::string("n = ШТРИХКОД_АЦТЕК(\"") + c.text + "\", \"" + picture + "\", " +
                         std::to_string(c.size) + ")"}))
            << Messages();
        EXPECT_EQ(Variable("n"), "0") << c.text;
        // Loading with width and height 0 keeps the picture's own size. This check is separate
        // from the decoder, which reads the file's bytes itself and could accept a header that
        // Windows rejects.
        HANDLE image = LoadImageA(nullptr, picture.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
        EXPECT_NE(image, nullptr) << c.text;
        // The expectation above does not stop the test, so the handle may be null here.
        if (image != nullptr)
            DeleteObject(image);
        // The reader's answer is UTF-8 and is compared with the UTF-8 source, although the script
        // passed the text in its own code page. The Cyrillic texts therefore match only if the
        // symbol lets the reader recover the letters.
        EXPECT_EQ(DecodeOnHost(picture), std::string("Aztec|") + c.text);
    }
    // The library's own answers: nothing to encode, a size beyond its
    // bound, a folder that does not exist.
    struct Refusal {
        std::string text, file;
        int size;
        const char* code;
    };
    const Refusal refusals[] = {
        {"", picture, 3, "1"},
        {"abc", picture, 33, "1"},
        {"abc", TempFolder() + "no such folder\\a.bmp", 3, "3"},
    };
    for (const Refusal& r : refusals) {
        // Refusals by the library do not fail the run either. The code arrives as a number in "n"
        // and is compared as the text Variable prints.
        ASSERT_TRUE(Run({"n = ШТРИХКОД_АЦТЕК(\"" + r.text + "\", \"" + r.file + "\", " + std::to_string(r.size) + ")"}))
            << Messages();
        EXPECT_EQ(Variable("n"), r.code) << r.file;
    }
}
