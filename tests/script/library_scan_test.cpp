// The declaration scan of script libraries: routine entries with their
// positions, library variables and array names, nested imports with their
// importers, a library imported twice or in a cycle, and every message of
// the scan (only the first of a run shown).
#include <filesystem>
#include <fstream>

#include "script/compiler/script_library.h"
#include "script/compiler/script_library_scan.h"
#include "script/runtime/script_host.h"
#include "script_test_support.h"

namespace {

// Lies outside the fixture so that the free function below can read it when the host asks for the
// library path.
std::string ScanFolder;
void ScanLibraryFolder(ShortStr& out) { out.Assign(ScanFolder); }

// Each test writes its libraries as files, runs the real import on them, and looks at the module's
// lists and the messages. The path hook, the options hook and the abort flag are global, so they
// are set before each test and reset after it.
class LibraryScanTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        ScanFolder = (std::filesystem::temp_directory_path() / "lv_library_scan").string();
        std::filesystem::remove_all(ScanFolder);
        std::filesystem::create_directories(ScanFolder);
        ScriptHost.LibraryPath = ScanLibraryFolder;
        options_ = LibraryOptionCp1251;
        // Reads options_ at each call, so a test changes the options by assigning to it and need
        // not install the hook again. The name is ignored: all libraries of a test get the same
        // options.
        LibraryFileOptionsQuery = [](const ShortStr&) { return options_; };
        ScriptAbortFlag = false;
    }
    void TearDown() override
    {
        ScriptHost.LibraryPath = nullptr;
        LibraryFileOptionsQuery = nullptr;
        ScriptAbortFlag = false;
        std::filesystem::remove_all(ScanFolder);
        ScriptTest::TearDown();
    }
    // Lines in UTF-8, written in code page 1251.
    void Library(const std::string& name, std::initializer_list<const char*> lines)
    {
        // Binary mode, so each line ends in exactly two bytes. The file position checked in the
        // first test counts on that.
        std::ofstream out(ScanFolder + "\\" + name + ".LVL", std::ios::binary);
        for (const char* line : lines)
            out << Cp(line) << "\r\n";
    }
    bool Import(TScriptModule* module, const std::string& list)
    {
        // The list is the text that follows the import word, with its parentheses and quotes. It
        // has to be in the lexer before the import starts reading.
        SetLexerText(ShortStr(list));
        return ImportLibraries(module);
    }
    // Compares exact bytes in code page 1251, so case matters. A null result means either no such
    // name or an entry that is not a library routine.
    TLibraryRoutine* Routine(TScriptModule* module, const char* utf8)
    {
        const std::string name = Cp(utf8);
        for (std::int32_t i = 0; i < module->GlobalRoutines->Count; ++i)
            if (module->GlobalRoutines->At(i)->NameView() == name)
                return dynamic_cast<TLibraryRoutine*>(module->GlobalRoutines->At(i));
        return nullptr;
    }
    static inline std::uint32_t options_ = 0;
};

}  // namespace

TEST_F(LibraryScanTest, DeclarationsOfALibraryAndItsImports)
{
    Library("MAIN", {"// разные объявления",
                     "ИСПОЛЬЗУЕТ(\"HELP\")",
                     "ПЕРЕМЕННАЯ ЧИСЛО: Итого",
                     "ПЕРЕМЕННАЯ Ставка = 5",
                     "ПЕРЕМЕННАЯ Строки[]",
                     "ПРОЦЕДУРА ЧИСЛО: Сумма(ЧИСЛО: a, b)",
                     "  Сумма = a + b",
                     "КОНЕЦ_ПРОЦЕДУРЫ",
                     "ОПЕРАЦИЯ",
                     "ПРОЦЕДУРА Скрытая",
                     "КОНЕЦ",
                     "ПРОЦЕДУРА ТЕКСТОВАЯ Текст",
                     "КОНЕЦ_ПРОЦЕДУРЫ"});
    // Imports MAIN back, which makes a cycle. The scan has to end, with each library read once.
    Library("HELP", {"ПРОЦЕДУРА Помощь", "КОНЕЦ_ПРОЦЕДУРЫ", "ИСПОЛЬЗУЕТ(\"MAIN\")"});
    TScriptModule* module = Module();
    // The text after the check is built only on failure. It looks at whether the list is empty
    // first, because a failed import might leave no message.
    ASSERT_TRUE(Import(module, "(\"main\")")) << (MessageTexts().empty() ? "" : MessageTexts()[0]);
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_FALSE(ScriptAbortFlag);

    TLibraryRoutine* sum = Routine(module, "Сумма");
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(sum->Type, TypeNumber);
    // Numbers follow the order in which libraries are met: MAIN is 0 and HELP is 1, although HELP
    // is imported above this routine.
    EXPECT_EQ(sum->LibraryNumber, 0);
    // Counted from zero, so the sixth line of MAIN is 5.
    EXPECT_EQ(sum->HeaderLine, 5);
    EXPECT_EQ(sum->Flags, TLibraryRoutine::FlagCp1251);
    // The byte position of the header line in the file.
    std::size_t position = 0;
    // Sizes are taken after conversion, because a Cyrillic letter is two bytes in UTF-8 and one in
    // the file. The first line has 20 characters and so adds 20 + 2 = 22.
    for (const char* line : {"// разные объявления", "ИСПОЛЬЗУЕТ(\"HELP\")", "ПЕРЕМЕННАЯ ЧИСЛО: Итого",
                             "ПЕРЕМЕННАЯ Ставка = 5", "ПЕРЕМЕННАЯ Строки[]"})
        position += Cp(line).size() + 2;
    EXPECT_EQ(sum->FilePosition, position);
    EXPECT_EQ(Routine(module, "Скрытая"), nullptr);  // inside a text block
    TLibraryRoutine* text = Routine(module, "Текст");
    ASSERT_NE(text, nullptr);
    // A text routine gets the caching class as well as the flag to keep its body; an ordinary one
    // such as the sum above carries only the code page flag.
    EXPECT_NE(dynamic_cast<TCachedLibraryRoutine*>(text), nullptr);
    EXPECT_EQ(text->Flags, TLibraryRoutine::FlagKeepBody | TLibraryRoutine::FlagCp1251);
    // The nested library got the next number and its importer.
    TLibraryRoutine* help = Routine(module, "Помощь");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->LibraryNumber, 1);
    // The list holds library numbers, and 0 is MAIN.
    EXPECT_EQ(help->Importers, (std::vector<std::int32_t>{0}));
    // Visible in the importing module: its own and the imported one's.
    EXPECT_GE(module->OwnRoutines->FindIndex(sum), 0);
    EXPECT_GE(module->OwnRoutines->FindIndex(help), 0);

    TTypedValue* total = module->GlobalVariables->Find(Cp("Итого"));
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->Type, TypeNumber);
    TTypedValue* rate = module->GlobalVariables->Find(Cp("Ставка"));
    ASSERT_NE(rate, nullptr);
    ValueBuffer value;
    ValueType type = 0;
    rate->GetValue(value, type);
    // This variable is declared without a type, and the scan has to store its starting value along
    // with its name.
    EXPECT_EQ(value.Number(), 5);
    std::int32_t index = 0;
    // An array is entered under its name without the brackets.
    EXPECT_TRUE(FindText(module->ArrayNameList, Cp("Строки"), index));

    // A second import scans nothing again.
    const std::int32_t routines = module->GlobalRoutines->Count;
    // The names differ in case from those used before, so this also shows that a library already
    // read is recognised whatever the case.
    ASSERT_TRUE(Import(module, "(\"MAIN\", \"help\")"));
    EXPECT_EQ(module->GlobalRoutines->Count, routines);
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(LibraryScanTest, MessagesOfTheScan)
{
    struct Case {
        std::initializer_list<const char*> Lines;
        std::uint32_t Options;
        std::uint16_t Text;
    } cases[] = {
        {{"ПРОЦЕДУРА А", "ПРОЦЕДУРА Б", "КОНЕЦ_ПРОЦЕДУРЫ"}, 0, TextHeaderInRoutine},
        {{"ПРОЦЕДУРА А", "КОНЕЦ_ПРОЦЕДУРЫ", "ПРОЦЕДУРА А", "КОНЕЦ_ПРОЦЕДУРЫ"}, 0, TextRoutineDeclaredTwice},
        {{"КОНЕЦ_ПРОЦЕДУРЫ"}, 0, TextEndOutsideRoutine},
        {{"ПЕРЕМЕННАЯ ЧИСЛО Итого"}, 0, TextBadLibraryVariable},
        {{"КОНЕЦ"}, 0, TextExpected},
        {{"КОНСТАНТА"}, 0, TextNotAtTopLevel},
        {{"ПРОЦЕДУРА А", "  x = 1"}, 0, TextFileEndsInRoutine},
        {{"ОПЕРАЦИЯ", "КОНЕЦ"}, LibraryOptionNoTextBlocks, TextBlocksRefused},
        {{"ПРОЦЕДУРА А", "КОНЕЦ_ПРОЦЕДУРЫ"}, LibraryOptionRefused, TextLibraryLabel},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new name for each case, since a module passes over a library it has already read.
        const std::string name = "BAD" + std::to_string(n++);
        Library(name, c.Lines);
        // The last two cases hold sound declarations; only the added option makes the scan refuse
        // them.
        options_ = LibraryOptionCp1251 | c.Options;
        // The messages and the flag are both cleared, because after one error a second is not
        // shown in the same run, as the end of this test checks.
        ClearScriptMessages();
        ScriptAbortFlag = false;
        TScriptModule* module = Module();
        EXPECT_FALSE(Import(module, "(\"" + name + "\")")) << name;
        EXPECT_TRUE(ScriptAbortFlag) << name;
        // Stops the test unless there is exactly one message, which also makes the access to the
        // first one below valid. In the first case the second header is reported and the closing
        // line after it adds nothing.
        ASSERT_EQ(MessageTexts().size(), 1u) << name;
        EXPECT_TRUE(HasMessageStarting(c.Text)) << name << ": " << MessageTexts()[0];
    }
    // A missing library is fatal; a second error of the run is not shown.
    ClearScriptMessages();
    ScriptAbortFlag = false;
    options_ = LibraryOptionCp1251;
    TScriptModule* module = Module();
    EXPECT_FALSE(Import(module, "(\"NONE\")"));
    EXPECT_TRUE(HasMessageStarting(TextLibraryNotOpened));
    // BAD0 is still on disk and still wrong, so the import fails again, yet the count stays at
    // one.
    EXPECT_FALSE(Import(module, "(\"BAD0\")"));
    EXPECT_EQ(MessageTexts().size(), 1u);
}

TEST_F(LibraryScanTest, NestedImportOfAMarkedLibraryDrawsANote)
{
    Library("OUTER", {"ИСПОЛЬЗУЕТ(\"INNER\")"});
    Library("INNER", {"ПРОЦЕДУРА Внутри", "КОНЕЦ_ПРОЦЕДУРЫ"});
    // Both libraries get this option, because the hook does not look at the name.
    options_ = LibraryOptionCp1251 | LibraryOptionNoteNestedImport;
    TScriptModule* module = Module();
    EXPECT_TRUE(Import(module, "(\"OUTER\")"));
    EXPECT_FALSE(ScriptAbortFlag);
    // The note begins with the same text as the refusal in the test above. Only the successful
    // import and the clear abort flag tell the two apart.
    EXPECT_TRUE(HasMessageStarting(TextLibraryLabel));
    EXPECT_NE(Routine(module, "Внутри"), nullptr);
}

