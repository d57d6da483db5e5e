// Requests to external modules as scripts make them, against a test module
// (extmod.dll) that logs every call of its entry: opening and closing by
// name in any letter case, the call frame of each request, the data types
// written and read, and the end of the run closing what is left open.
#include "builtins_support.h"

#include <windows.h>

#include <filesystem>
#include <random>
#include <fstream>
#include <sstream>

#include "script/builtins/module_data.h"
#include "script/runtime/direct_execution.h"

namespace {

// Each test runs script lines through Run() and then looks at three things: the module's own log
// through Calls(), the script's variables through Answer(), and the messages through Said(). The
// log's path goes to the module in an environment variable. It carries the process id, so test
// processes running side by side do not share a log.
class ModuleRequests : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        InstallScriptRunServices();
        log_ = (std::filesystem::temp_directory_path() / ("lv_extmod_" + std::to_string(GetCurrentProcessId()) + ".log"))
                   .string();
        std::filesystem::remove(log_);
        SetEnvironmentVariableA("LV_EXT_MODULE_LOG", log_.c_str());
    }
    void TearDown() override
    {
        SetEnvironmentVariableA("LV_EXT_MODULE_LOG", nullptr);
        // Cleared here too, because a failed assertion can leave a test before it takes the
        // variable away, and the next opening would then fail.
        SetEnvironmentVariableA("LV_EXT_MODULE_FAIL", nullptr);
        std::filesystem::remove(log_);
        RegistryTest::TearDown();
    }
    // The lines run directly; the module's calls they made.
    bool Run(std::vector<std::string> lines)
    {
        ClearScriptMessages();
        // The log starts anew with each run, so Calls() shows only the latest one.
        std::filesystem::remove(log_);
        for (std::string& line : lines)
            line = Cp(line.c_str());
        // Every run gets a new module, and Answer() reads the variables of the last.
        module_ = Module(lines);
        return RunModuleDirect(module_);
    }
    // One string per logged call, in order. If the module was never called there is no log, and
    // the list is empty.
    std::vector<std::string> Calls()
    {
        std::vector<std::string> calls;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);)
            calls.push_back(line);
        return calls;
    }
    std::string Answer(const char* name)
    {
        ValueBuffer value;
        ValueType type = TypeNone;
        if (TTypedValue* variable = module_->OwnVariables->Find(Cp(name)))
            variable->GetValue(value, type);
        switch (type) {
        case TypeLogical: return value.Logical() ? "true" : "false";
        case TypeNumber: return std::to_string(std::int64_t(value.Number()));
        case TypeString: return "\"" + value.Text.Str() + "\"";
        default: return "<none>";
        }
    }
    // Looks for the text anywhere in a message, not just at its start. An empty text matches as
    // soon as there is any message at all.
    bool Said(const std::string& start)
    {
        for (const std::string& text : MessageTexts())
            if (text.find(start) != std::string::npos)
                return true;
        return false;
    }
    std::string log_;
    TScriptModule* module_ = nullptr;
};

// The common start of a request. The caller adds the request word, its arguments and the closing
// bracket.
const std::string M = "МОДУЛЬ_ЗАПРОС(\"extmod.dll\", ";

}  // namespace

TEST_F(ModuleRequests, OpenedByNameInAnyCaseAndClosedAtTheEndOfTheRun)
{
    // The three spellings mean one module: the second opening and the second closing are answered
    // false without stopping the run. The text given on opening is logged with the low byte first,
    // so Жук (0416 0443 043A) becomes 160443043A04.
    ASSERT_TRUE(Run({"a = МОДУЛЬ_ЗАПРОС(\"ExtMod.dll\", ОТКРЫТЬ, \"Жук\")", "b = МОДУЛЬ_ЗАПРОС(\"EXTMOD.DLL\", ОТКРЫТЬ)",
                     "c = МОДУЛЬ_ЗАПРОС(\"extmod.DLL\", ЗАКРЫТЬ)", "d = МОДУЛЬ_ЗАПРОС(\"extmod.dll\", ЗАКРЫТЬ)",
                     "e = " + M + "ОТКРЫТЬ)"}));
    EXPECT_EQ(Answer("a") + Answer("b") + Answer("c") + Answer("d") + Answer("e"), "truefalsetruefalsetrue");
    // Initialised, given its text in UTF-16, released; then the one left
    // open is released when the run ends.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"1 0 -1 0 0 0 -", "3 7 1 16 0 3 - 160443043A04", "2 0 -1 0 0 0 -",
                                                 "1 0 -1 0 0 0 -", "2 0 -1 0 0 0 -"}));

    // A module whose initialising fails is freed at once, never released.
    SetEnvironmentVariableA("LV_EXT_MODULE_FAIL", "1");
    ASSERT_TRUE(Run({"a = " + M + "ОТКРЫТЬ)"}));
    // The run goes on after a failed opening; the script learns of it only from the answer.
    EXPECT_EQ(Answer("a"), "false");
    EXPECT_EQ(Calls(), std::vector<std::string>{"1 0 -1 0 0 0 -"});
    SetEnvironmentVariableA("LV_EXT_MODULE_FAIL", nullptr);
    // A request other than opening or closing needs an open module. Where closing one that is not
    // open just gave false above, this stops the run with a message naming the library.
    EXPECT_FALSE(Run({"a = МОДУЛЬ_ЗАПРОС(\"nothing.dll\", ОТКРЫТЬ)", "b = МОДУЛЬ_ЗАПРОС(\"never\", ВЫПОЛНИТЬ)"}));
    EXPECT_TRUE(Said("library not open: never"));
}

TEST_F(ModuleRequests, CommandsAndTheOtherRequestsKeepTheirFrames)
{
    ASSERT_TRUE(Run({"o = " + M + "ОТКРЫТЬ)", "a = " + M + "КОМАНДА, \"do.it\")", "b = " + M + "КОМАНДА, \"doit\")",
                     "c = " + M + "ВЫПОЛНИТЬ)", "d = " + M + "ОБНОВИТЬ)", "e = " + M + "СОСТОЯНИЕ, t, n)",
                     "f = " + M + "УКАЗАТЕЛЬ, p, 2, \"Struct\", \"\", 7)",
                     "g = " + M + "ЧИСЛО_ИЗ_МОДУЛЯ, k, \"Int32\", \"size\", 21)"}));
    // Values the module wrote back through the variables in the requests. For k, 21 was passed and
    // 42 returned.
    EXPECT_EQ(Answer("t") + Answer("n") + Answer("p") + Answer("k"), "\"ready\"42\"0xDEADBEEF\"42");
    const std::vector<std::string> calls = Calls();
    // Guards the range below, which skips the opening in calls[0] and takes the next seven. The
    // release at the end of the run may follow them.
    ASSERT_GE(calls.size(), 8u);
    // The same request is logged with 2 for "do.it" and 1 for "doit", so the dot in the name
    // decides. The index 2 of the sixth line arrives as 1, since the module counts from 0, and -1
    // stands where no index was given.
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 1, calls.begin() + 8),
              (std::vector<std::string>{"5 2 -1 0 0 0 do.it", "5 1 -1 0 0 0 doit", "4 0 -1 0 0 0 -", "7 0 -1 0 0 0 -",
                                        "9 0 -1 0 0 0 -", "10 6 1 17 7 0 -", "11 0 -1 8 21 0 size"}));
}

// Written values: the data type's bytes as the module receives them, with
// the target, index (from 0), item and subscripts.
TEST_F(ModuleRequests, WrittenValuesArriveAsTheirTypesBytes)
{
    // Bytes are logged lowest first. 300 is hexadecimal 12C, of which Int8 keeps 2C; -2 as Int16
    // is FEFF; 2.5 as a double is 4004000000000000 and is logged as 0000000000000440. The fourth
    // case passes two subscripts, which the frame counts and then lists as [4] [5].
    struct Case {
        const char* Arguments;
        const char* Call;
    } cases[] = {
        {"300, \"Int8\", \"param\"", "6 4 -1 4 0 1 - 2C"},
        {"3000000000, \"Uint32\", \"param\"", "6 4 -1 9 0 4 - 00000000"},
        {"-2, \"Int16\", \"return\", 3", "6 5 2 6 0 2 - FEFF"},
        {"\"5\", \"Int64\", \"temp\", 1, \"\", [4, 5]", "6 6 0 10 2 8 - [4] [5] 0500000000000000"},
        {"ИСТИНА, \"Bool\", \"param\", 1, \"flag\"", "6 4 0 1 0 1 flag 01"},
        {"\"Ж\", \"WChar\", \"param\"", "6 4 -1 3 0 2 - 1604"},
        {"\"ab\", \"ZTString\", \"param\"", "6 4 -1 15 0 2 - 6162"},
        {"\"0x0012FF40\", \"Pointer\", \"this\"", "6 3 -1 14 0 0 - 40FF1200"},
        {"2.5, \"Float64\", \"param\"", "6 4 -1 13 0 8 - 0000000000000440"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Run({"o = " + M + "ОТКРЫТЬ)", "w = " + M + "ЗАПИСАТЬ_ДАННЫЕ, " + c.Arguments + ")"}))
            << c.Arguments << (MessageTexts().empty() ? "" : ": " + MessageTexts()[0]);
        // calls[0] is the opening, so the written value is in calls[1].
        const std::vector<std::string> calls = Calls();
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[1], c.Call) << c.Arguments;
        EXPECT_EQ(Answer("w"), "true");
    }
    // Where Said is empty, any message will do. Note the pairs with the table above: 300 is
    // refused as Uint8 though Int8 takes it, and Int64 wants its value as a text, so the number 5
    // is refused where "5" passes. Type names must match in case.
    struct Refused {
        const char* Arguments;
        const char* Said;
    } refused[] = {
        {"300, \"Uint8\", \"param\"", ""},
        {"5, \"Int64\", \"param\"", ""},
        {"\"x\", \"Int64\", \"param\"", "invalid 64bit value"},
        {"\"ab\", \"Char\", \"param\"", "invalid char value"},
        {"\"12FF40\", \"Pointer\", \"param\"", "invalid pointer value: 12FF40"},
        {"1, \"int32\", \"param\"", "invalid data type: int32"},
        {"1, \"Int32\", \"self\"", "invalid target: self"},
        {"1, \"Struct\", \"param\"", "invalid data type"},
        {"1, \"Int32\", \"this\"", "invalid type for this pointer"},
    };
    for (const Refused& r : refused) {
        EXPECT_FALSE(Run({"o = " + M + "ОТКРЫТЬ)", "w = " + M + "ЗАПИСАТЬ_ДАННЫЕ, " + r.Arguments + ")"}))
            << r.Arguments;
        EXPECT_FALSE(MessageTexts().empty()) << r.Arguments;
        EXPECT_TRUE(Said(r.Said)) << r.Arguments;
        // The two calls also show that a run stopped by an error still releases its module.
        EXPECT_EQ(Calls().size(), 2u) << r.Arguments << ": opened, released, nothing sent";
    }
}

TEST_F(ModuleRequests, ReadValuesBecomeScriptValuesAndTextsGrowOnce)
{
    // The variables are given a value first, which fixes them as number or text before the
    // module's data is read into them.
    ASSERT_TRUE(Run({"u32 = 0", "i64 = \"\"", "ptr = \"\"", "u8 = 0", "ch = \"\"", "w = \"\"", "z = \"\"", "gr = \"\"",
                     "o = " + M + "ОТКРЫТЬ)", "a = " + M + "ЧИТАТЬ_ДАННЫЕ, u32, \"Uint32\", \"return\")",
                     "b = " + M + "ЧИТАТЬ_ДАННЫЕ, i64, \"Int64\", \"return\")",
                     "c = " + M + "ЧИТАТЬ_ДАННЫЕ, ptr, \"Pointer\", \"return\")",
                     "d = " + M + "ЧИТАТЬ_ДАННЫЕ, u8, \"Uint8\", \"return\")",
                     "e = " + M + "ЧИТАТЬ_ДАННЫЕ, ch, \"WChar\", \"return\")",
                     "f = " + M + "ЧИТАТЬ_ДАННЫЕ, w, \"WZTString\", \"return\")",
                     "g = " + M + "ЧИТАТЬ_ДАННЫЕ, z, \"ZTString\", \"return\")",
                     "h = " + M + "ЧИТАТЬ_ДАННЫЕ, gr, \"ZTString\", \"return\", 1, \"greedy\")"}))
        << (MessageTexts().empty() ? "" : MessageTexts()[0]);
    // A Uint32 reaches the script as a signed number, so 4294967295 reads as -1, while the Uint8
    // below keeps its 255.
    EXPECT_EQ(Answer("u32"), "-1");
    // 64-bit values and pointers come back as texts, in the same form in which they are written.
    EXPECT_EQ(Answer("i64"), "\"-5\"");
    EXPECT_EQ(Answer("ptr"), "\"0x0012FF40\"");
    EXPECT_EQ(Answer("u8"), "255");
    EXPECT_EQ(Answer("ch"), "\"" + Cp("Ж") + "\"");
    EXPECT_EQ(Answer("w"), "\"" + Cp("Привет") + "\"");
    // The buffer grew to 300, but a script string holds 255 characters, so the rest is cut off.
    EXPECT_EQ(Answer("z"), "\"" + std::string(255, 'x') + "\"");
    EXPECT_EQ(Answer("h"), "true");
    std::vector<std::string> reads;
    // Picks the log lines of the two ZTString reads and keeps what follows from "cap=", the room
    // offered to the module. Each read starts at 255 and asks once more with the larger size, 300
    // for the first and 355 for the greedy one.
    for (const std::string& call : Calls())
        if (call.rfind("8 5 ", 0) == 0 && call.find(" 15 ") != std::string::npos)
            reads.push_back(call.substr(call.find("cap=")));
    EXPECT_EQ(reads, (std::vector<std::string>{"cap=255", "cap=300", "cap=255", "cap=355"}))
        << "one regrowth each, none for a second larger answer";

    // A number variable does not take a text.
    EXPECT_FALSE(Run({"o = " + M + "ОТКРЫТЬ)", "n = 1", "a = " + M + "ЧИТАТЬ_ДАННЫЕ, n, \"Int64\", \"return\")"}));
}

// A module's sizes are not trusted: a read grows only to a fitting size and
// converts no more than the buffer holds.
TEST(ModuleData, GrowingRefusesUnfitSizesAndReadsStayInTheBuffer)
{
    std::unique_ptr<TModuleData> text = MakeOutputData(nullptr, FfiZTString);
    ASSERT_NE(text, nullptr);
    // With one added for the closing zero, this size would wrap round to 0 in 32 bits.
    EXPECT_FALSE(text->Grow(0xFFFFFFFFu));
    EXPECT_FALSE(text->Grow(ModuleTextLimit + 1));
    // A refused size leaves the buffer as it was: 255 characters and a closing zero.
    EXPECT_EQ(text->Bytes.size(), 256u);
    std::unique_ptr<TModuleData> wide = MakeOutputData(nullptr, FfiWZTString);
    // For two-byte characters the wrap comes earlier: 0x7FFFFFFF and one more, doubled, is 0 in 32
    // bits.
    ASSERT_TRUE(wide->Grow(0x7FFFFFFFu) == false && wide->Grow(300));
    // 300 characters and a closing zero, two bytes each.
    EXPECT_EQ(wide->Bytes.size(), 602u);
    // No terminating zero anywhere: the read stops at the capacity.
    std::fill(text->Bytes.begin(), text->Bytes.end(), 'y');
    ValueBuffer value;
    ValueType wanted = TypeNone;
    ASSERT_TRUE(text->Read(nullptr, wanted, value));
    // All 256 bytes are 'y', and the last one, kept for the zero, is not read as text.
    EXPECT_EQ(value.Text.Str(), std::string(255, 'y'));
    // A type of fixed size has nothing to grow, so even a small size is refused.
    std::unique_ptr<TModuleData> scalar = MakeOutputData(nullptr, FfiInt32);
    EXPECT_FALSE(scalar->Grow(8));

    // Whatever bytes a module leaves, every type reads within its buffer.
    std::mt19937 random(51);
    // The seed is fixed, so the 2000 rounds are the same each time and a failure can be repeated.
    for (int round = 0; round < 2000; ++round) {
        // Codes from 1 to 16.
        const std::int32_t code = std::int32_t(random() % 16) + 1;
        std::unique_ptr<TModuleData> data = MakeOutputData(nullptr, code);
        ASSERT_NE(data, nullptr);
        if (random() % 2 == 0)
            data->Grow(std::uint32_t(random() % 600));
        // At least a quarter of the bytes are zero, so texts end at varied places, and now and
        // then with no zero near the end.
        for (std::uint8_t& byte : data->Bytes)
            byte = std::uint8_t(random() % 4 == 0 ? 0 : random());
        ValueBuffer read;
        ValueType type = TypeNone;
        ASSERT_TRUE(data->Read(nullptr, type, read)) << code;
        // Also holds for a buffer grown beyond 255 characters.
        if (IsStringKind(type))
            EXPECT_LE(read.Text.Length(), 255);
    }
}
