// Shared helpers of the script tests and the environment that loads the
// locale and plug-in stand-ins.
#include "script_test_support.h"

#include <fstream>

#include "core/code_page.h"

#include <windows.h>

#include "core/date_text.h"
#include "core/option_blocks.h"
#include "script/compiler/lexer.h"
#include "script/runtime/script_host.h"

namespace {

// Runs once before the first test of the program. Each ASSERT leaves SetUp at once, so the date
// formats are not loaded when the locale library is absent.
class ScriptEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        LocaleModule = LoadLibraryA("lvlocale.dll");
        ASSERT_NE(LocaleModule, nullptr) << "lvlocale.dll must lie beside the tests";
        ASSERT_NE(LoadLibraryA("lvplug8.dll"), nullptr);
        LoadLocaleDateFormats();
        // Logs the runs write land in a folder of the tests' own.
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        const std::string folder = std::string(temp) + "lv_script_tests";
        // The result is ignored because the call also fails when the folder is left from an
        // earlier run. A folder that really cannot be used is caught by the next line.
        CreateDirectoryA(folder.c_str(), nullptr);
        // Relative names, such as those passed to WriteLibraryFile, resolve to this folder from
        // here on.
        ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    }
};

// The constant exists for its initialiser, which registers the environment before main starts.
// GoogleTest takes ownership of the object and deletes it.
const ::testing::Environment* const Registered = ::testing::AddGlobalTestEnvironment(new ScriptEnvironment);

}  // namespace

std::string Text(std::uint16_t id) { return LoadResString(id).Str(); }

std::string Cp(const char* utf8)
{
    // Each conversion is called twice, first for the size and then to fill the buffer. The length
    // -1 makes both sizes include the terminating zero.
    const int wide = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring w(size_t(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &w[0], wide);
    const int narrow = WideCharToMultiByte(1251, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string s(size_t(narrow), '\0');
    WideCharToMultiByte(1251, 0, w.c_str(), -1, &s[0], narrow, nullptr, nullptr);
    // Drops the terminator that was counted above: "ab" gives 3 and is cut to 2. A failed
    // conversion gives 0 and stays an empty string.
    s.resize(size_t(narrow > 0 ? narrow - 1 : 0));
    return s;
}

void MutateLines(std::vector<std::string>& lines, std::mt19937& random)
{
    static const char pieces[] = "()[]!\".,;:#+-*/=<> _019aZ\xC0\xFF";
    // The array's size counts its terminating zero, and subtracting 1 keeps that zero from being
    // picked.
    auto piece = [&] { return pieces[random() % (sizeof pieces - 1)]; };
    // An edit may remove the last line, so emptiness is tested each time round; the modulo by
    // lines.size() would otherwise divide by zero.
    for (int edits = 1 + int(random() % 3); edits > 0 && !lines.empty(); --edits) {
        const std::size_t n = random() % lines.size();
        std::string& line = lines[n];
        const std::size_t at = line.empty() ? 0 : random() % line.size();
        switch (random() % 6) {
        case 0: line.insert(at, 1, piece()); break;
        case 1: if (!line.empty()) line.erase(at, 1); break;
        case 2: if (!line.empty()) line[at] = piece(); break;
        case 3: lines.erase(lines.begin() + std::ptrdiff_t(n)); break;
        // The copied line is an element of the same vector, which insert by const reference
        // allows. Erasing or inserting may invalidate the reference, so it is not used after
        // either.
        case 4: lines.insert(lines.begin() + std::ptrdiff_t(n), line); break;
        // The other line may be the same one, in which case this edit changes nothing.
        default: std::swap(line, lines[random() % lines.size()]); break;
        }
    }
}

// The upper bound must be at least 1, since it is used as a modulus; 3 gives one to three edits.
void MutateBytes(std::string& bytes, std::mt19937& random, int most)
{
    const int edits = 1 + int(random() % unsigned(most));
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        const std::size_t at = random() % bytes.size();
        switch (random() % 4) {
        case 0: bytes[at] = char(random()); break;
        // Cutting at position 0 empties the string, and the loop condition then ends the edits.
        case 1: bytes.resize(at); break;
        case 2: bytes.insert(at, 1, char(random())); break;
        default: bytes[at] = char(bytes[at] ^ (1 << (random() % 8))); break;
        }
    }
}

void WriteLibraryFile(const std::string& name, const std::vector<std::string>& lines)
{
    // Binary mode keeps the stream from turning the written "\r\n" into "\r\r\n".
    std::ofstream out(name, std::ios::binary);
    for (const std::string& line : lines) {
        std::string text = Cp(line.c_str());
        AnsiToOemBytes(text.data(), text.size());
        out << text << "\r\n";
    }
}

void ScriptTest::SetUp()
{
    ClearScriptMessages();
    ResetBatchRouting();
    ScriptHost = TScriptHost();
    // The settings words scripts follow, as a program starts with them.
    *OptionBlocks.Program = TProgramOptions();
    *OptionBlocks.Journal = TJournalOptions();
    *OptionBlocks.NumberFormat = TNumberFormatOptions();
    ScriptServices = TScriptServices();
    SetLexerText(ShortStr());
}

void ScriptTest::TearDown()
{
    // The modules go before the messages are cleared, so anything reported while they are freed
    // does not reach the next test.
    for (TScriptModule*& module : modules_)
        DisposeObject(module);
    ClearScriptMessages();
}

TScriptModule* ScriptTest::Module(std::vector<std::string> lines, bool multiLine)
{
    TScriptModule* module = CreateScriptModule(nullptr, "TEST", ModuleKindProgram, nullptr);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that has a result.
    EXPECT_NE(module, nullptr);
    for (const std::string& line : lines)
        module->AddLine(line);
    module->LinesContinue = multiLine;
    modules_.push_back(module);
    return module;
}

std::vector<std::string> ScriptTest::MessageTexts()
{
    std::vector<std::string> texts;
    for (TScriptMessage* message : ScriptMessages().Messages)
        texts.emplace_back(message->TextView());
    return texts;
}

bool ScriptTest::HasMessageStarting(std::uint16_t id)
{
    const std::string start = Text(id);
    for (const std::string& text : MessageTexts())
        if (text.rfind(start, 0) == 0)
            return true;
    return false;
}
