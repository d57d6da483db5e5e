// Automation objects as scripts use them, against the test server
// (lvtestauto.dll, registered for the test): creation by program and class
// identifier, members by their case-sensitive names, arguments left out,
// output and VARIANT parameters, soft and hard errors, and the conversions
// of every VARIANT type.
#include "builtins_support.h"

#include <windows.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <limits>
#include <sstream>

#include "core/path_names.h"
#include "script/builtins/automation_variable.h"
#include "script/runtime/direct_execution.h"
#include "script/runtime/run_context.h"
#include "test_automation_server.h"

namespace {

class AutomationTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        InstallScriptRunServices();
        registration_ = std::make_unique<TTestServerRegistration>();
    }
    void TearDown() override
    {
        registration_.reset();
        RegistryTest::TearDown();
    }
    // Runs the lines directly after creating "o" on the server with the
    // options; false when the run stopped.
    bool Run(std::vector<std::string> lines, const std::string& options = "")
    {
        lines.insert(lines.begin(), {"ОБЪЕКТ(o, ТИП_COM)",
                                     "ok = o.СОЗДАТЬ_ОБЪЕКТ(\"\", \"\", \"LvTest.Server\", \"" + options + "\")"});
        ClearScriptMessages();
        for (std::string& line : lines)
            line = Cp(line.c_str());
        module_ = Module(lines);
        return RunModuleDirect(module_);
    }
    std::string Answer(const char* name)
    {
        ValueBuffer value;
        ValueType type = TypeNone;
        TTypedValue* variable = module_->OwnVariables->Find(Cp(name));
        if (variable == nullptr)
            return "<none>";
        variable->GetValue(value, type);
        std::ostringstream out;
        switch (type) {
        case TypeLogical: return value.Logical() ? "true" : "false";
        case TypeNumber: out.precision(16); out << double(value.Number()); return out.str();
        case TypeString: return "\"" + value.Text.Str() + "\"";
        case TypeDate: return "date " + std::to_string(value.Date());
        case TypeTime: return "time " + std::to_string(value.Time());
        default: return "<none>";
        }
    }
    std::string LastError()
    {
        ShortStr text;
        GetLastError(module_, text);
        return text.Str();
    }
    std::string AllMessages()
    {
        std::string all;
        for (const std::string& m : MessageTexts())
            all += m + "\n";
        return all;
    }
    std::unique_ptr<TTestServerRegistration> registration_;
    TScriptModule* module_ = nullptr;
};

}  // namespace

TEST_F(AutomationTest, CreatedByProgramOrClassIdentifierAndReachedByName)
{
    ASSERT_TRUE(Run({"r = 0", "c = o.ВЫЗВАТЬ(\"Add\", (2, 3), r)", "m = 0", "c2 = o.ВЫЗВАТЬ(\"Add\", (40), m)",
                     "v = o.ЧИТАТЬ(\"Version\")", "o.ЗАПИСАТЬ(\"Title\", \"Жук\")", "t = o.ЧИТАТЬ(\"Title\")",
                     "e = o.СУЩЕСТВУЕТ", "o.ЗАКРЫТЬ", "e2 = o.СУЩЕСТВУЕТ",
                     std::string("ОБЪЕКТ(p, ТИП_COM)"),
                     std::string("okp = p.СОЗДАТЬ_ОБЪЕКТ(\"\", \"\", \"") + TestServerClassId + "\", \"\")",
                     std::string("ОБЪЕКТ(q, ТИП_COM)"),
                     std::string("okq = q.СОЗДАТЬ_ОБЪЕКТ(\"") + TestServerLibraryId + "\", \"" + TestServerInterfaceId +
                         "\", \"LvTest.Server\", \"\")",
                     "eq = q.СУЩЕСТВУЕТ"}))
        << AllMessages();
    EXPECT_EQ(Answer("ok") + Answer("c") + Answer("r") + Answer("c2") + Answer("m"), "truetrue5true1040");
    EXPECT_EQ(Answer("v") + Answer("t"), "8" + Cp("\"Жук\""));
    EXPECT_EQ(Answer("e") + Answer("e2"), "truefalse");
    EXPECT_EQ(Answer("okp") + Answer("okq") + Answer("eq"), "truetruetrue");
}

// Output parameters are written back; a VARIANT parameter always goes by
// reference and may turn a number variable into a string one; money
// crosses exactly; a logical true arrives as 1.
TEST_F(AutomationTest, ArgumentsAndOutputParametersKeepTheirTypes)
{
    ASSERT_TRUE(Run({"h = \"\"", "n = 0", "o.ВЫЗВАТЬ(\"Split\", (\"alpha beta\", ПЕРЕМЕННАЯ h, ПЕРЕМЕННАЯ n))",
                     "d = 5", "o.ВЫЗВАТЬ(\"Describe\", (7, ПЕРЕМЕННАЯ d))", "k1 = \"\"", "k2 = \"\"", "k3 = \"\"",
                     "o.ВЫЗВАТЬ(\"Kind\", (25), k1)", "o.ВЫЗВАТЬ(\"Kind\", (ИСТИНА), k2)",
                     "o.ВЫЗВАТЬ(\"Kind\", (\"текст\"), k3)", "f = 0", "o.ВЫЗВАТЬ(\"Flag\", (ИСТИНА), f)",
                     "y = 0", "o.ВЫЗВАТЬ(\"Twice\", (12345678.34), y)", "b = 0", "o.ВЫЗВАТЬ(\"Byte\", (255), b)"}))
        << AllMessages();
    EXPECT_EQ(Answer("h") + Answer("n"), "\"alpha\"10");
    EXPECT_EQ(Answer("d"), "\"n=7\"");
    EXPECT_EQ(Answer("k1") + Answer("k2") + Answer("k3"), "\"&5:25\"\"&11:1\"" + Cp("\"&8:текст\""));
    EXPECT_EQ(Answer("f") + Answer("b"), "1255");
    EXPECT_EQ(Answer("y"), "24691356.68");

    // A byte out of range stops the run, whatever the operation.
    EXPECT_FALSE(Run({"b = 0", "o.ВЫЗВАТЬ(\"Byte\", (300), b)"}));
}

// Create and Call fail softly: the text becomes the run's last error.
TEST_F(AutomationTest, CallFailuresLeaveTheirTextAsTheLastError)
{
    const std::string eFail = Text(22275) + [] {
        char text[256] = {};
        DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, DWORD(E_FAIL), 0,
                                 text, sizeof text, nullptr);
        while (n > 0 && (std::uint8_t(text[n - 1]) < '!' || text[n - 1] == '.'))
            --n;
        return std::string(text, n);
    }();
    const struct {
        const char* Call;
        const char* Options;
        std::string Error;
    } cases[] = {
        {"o.ВЫЗВАТЬ(\"Total\", (1, 1), r)", "", Text(22283) + "Total"},
        {"o.ВЫЗВАТЬ(\"add\", (1, 1), r)", "", Text(22283) + "add"},
        {"o.ВЫЗВАТЬ(\"Version\")", "", "Version" + Text(22286)},
        {"o.ВЫЗВАТЬ(\"Add\", (1, 2, 3), r)", "", Text(22288) + "Add (" + Text(22289) + "2)"},
        {"o.ВЫЗВАТЬ(\"Split\", (\"a\", \"b\"))", "", Text(22291) + " (" + Text(22292) + "2)"},
        {"o.ВЫЗВАТЬ(\"Split\", (5))", "", Text(22295) + Cp("число") + Text(22296) + "VT_BSTR"},
        {"o.ВЫЗВАТЬ(\"Make\", (5), r)", "", "VT_DISPATCH" + Text(22294)},
        {"o.ВЫЗВАТЬ(\"Fail\")", "", eFail},
        {"o.ВЫЗВАТЬ(\"Total\", (1, 1), r)", " usedoc ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Call);
        ASSERT_TRUE(Run({"r = 0", std::string("c = ") + c.Call}, c.Options)) << AllMessages();
        EXPECT_EQ(Answer("c"), c.Error.empty() ? "true" : "false");
        EXPECT_EQ(LastError(), c.Error);
    }
    EXPECT_EQ(Answer("r"), "2");

    // A server that moves the current folder has it set back.
    const std::string before = CurrentFolder();
    ASSERT_TRUE(Run({"c = o.ВЫЗВАТЬ(\"ChangeFolder\", (\"C:\\\\\"))"}));
    EXPECT_EQ(Answer("c"), "true");
    EXPECT_EQ(CurrentFolder(), before);

    // Creations that fail: the object is held without its dispatch.
    const struct {
        std::string Arguments;
        std::string Error;
    } creations[] = {
        {"\"\", \"\", \"No.Such.Server\", \"\"", Text(22281) + " (No.Such.Server)"},
        {"\"\", \"\", \"{zz}\", \"\"", Text(22280) + " ({zz})"},
        {std::string("\"") + TestServerLibraryId + "\", \"\", \"LvTest.Server\", \"\"", Text(22279) + " ()"},
        {"\"{nonsense\", \"\", \"LvTest.Server\", \"\"", Text(22278) + " ({nonsense)"},
    };
    for (const auto& c : creations) {
        SCOPED_TRACE(c.Arguments);
        ASSERT_TRUE(Run({"ОБЪЕКТ(x, ТИП_COM)", "n = x.СОЗДАТЬ_ОБЪЕКТ(" + c.Arguments + ")", "e = x.СУЩЕСТВУЕТ"}))
            << AllMessages();
        EXPECT_EQ(Answer("n") + Answer("e"), "falsefalse");
        EXPECT_EQ(LastError(), c.Error);
    }
}

// Get and Put turn every failure into a run-time error.
TEST_F(AutomationTest, PropertyFailuresStopTheRun)
{
    const struct {
        const char* Line;
        std::string Message;
    } cases[] = {
        {"x = o.ЧИТАТЬ(\"Add\")", "Add" + Text(22285)},
        {"o.ЗАПИСАТЬ(\"Version\", 1)", Text(22284) + "Version"},
        {"x = o.ЧИТАТЬ(\"title\")", Text(22282) + "title"},
        {"o.ЗАКРЫТЬ\nx = o.ЧИТАТЬ(\"Title\")", Text(22276)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        std::vector<std::string> lines;
        std::istringstream in(c.Line);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        EXPECT_FALSE(Run(lines));
        EXPECT_NE(AllMessages().find(c.Message), std::string::npos) << AllMessages();
    }
}

// Results of the types a server may answer, read into a number variable
// that takes the type of each.
TEST_F(AutomationTest, ResultsConvertByTheirVariantType)
{
    const struct {
        int Kind;
        const char* Expected;
    } cases[] = {
        {1, "time 43200"}, {2, "date 0"}, {3, "-2147483648"}, {6, "255"}, {7, "-25536"},
        {8, "12345678901.2345"}, {9, "true"}, {0, "\"Жук\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        ASSERT_TRUE(Run({"r = 0", "o.ВЫЗВАТЬ(\"Make\", (" + std::to_string(c.Kind) + "), r)"})) << AllMessages();
        EXPECT_EQ(Answer("r"), Cp(c.Expected));
    }
    // A long text is cut to 254 characters; a null result stores nothing.
    ASSERT_TRUE(Run({"r = \"\"", "o.ВЫЗВАТЬ(\"Make\", (4), r)", "z = 7", "o.ВЫЗВАТЬ(\"Make\", (10), z)"}));
    EXPECT_EQ(Answer("r"), "\"" + std::string(254, 'x') + "\"");
    EXPECT_EQ(Answer("z"), "7");
    // A date passes as an OLE date; a date variable always gets a date,
    // also for a value below 1.0 (which wraps to before day 0).
    ASSERT_TRUE(Run({"dt = 0", "o.ВЫЗВАТЬ(\"Make\", (2), dt)", "o.ВЫЗВАТЬ(\"Day\", (dt), dt)", "d2 = dt",
                     "o.ВЫЗВАТЬ(\"Make\", (1), dt)"}))
        << AllMessages();
    EXPECT_EQ(Answer("d2"), "date 1");
    EXPECT_EQ(Answer("dt"), "date 65534");
}

// A take-over moves the object: the other variable is left empty.
TEST_F(AutomationTest, TakeOverLeavesTheOtherVariableEmpty)
{
    ASSERT_TRUE(Run({}));
    auto* held = dynamic_cast<TAutomationVariable*>(module_->OwnVariables->Find("o"));
    ASSERT_NE(held, nullptr);
    ASSERT_TRUE(held->Exists());
    TObjectVariable* made = ObjectTypeServices.Make[TypeAutomation]("other");
    auto* other = dynamic_cast<TAutomationVariable*>(made);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->Adopt(held));
    EXPECT_TRUE(other->Exists());
    EXPECT_FALSE(held->Exists());
    EXPECT_FALSE(other->Assign(held));
    DisposeObject(made);
}

TEST(AutomationValues, TypeNamesAndHresultTexts)
{
    const struct {
        VARTYPE Type;
        const char* Name;
    } names[] = {{0, "VT_EMPTY"}, {13, "VT_UNKNOWN"}, {14, "???"}, {17, "VT_UT1"}, {18, "VT_UT2"},
                 {20, "???"},     {21, "???"},       {31, "VT_LPWSTR"}, {64, "VT_FILETIME"}, {72, "VT_CLSID"},
                 {73, "???"},     {0x1000, "VT_VECTOR"}, {0x2000, "VT_ARRAY"}, {0x4000, "VT_BYREF"},
                 {0x8000, "VT_RESERVED"}, {0x4003, "???"}};
    for (const auto& n : names)
        EXPECT_EQ(VariantTypeName(n.Type), n.Name) << n.Type;
    // Codes the system has no text for.
    EXPECT_EQ(HresultText(HRESULT(0x8004FE01)), "IDispatch error: 0xFC01");
    EXPECT_EQ(HresultText(HRESULT(0xA0071234)), "Unknown error: 0xA0071234");
}

// Dates: day 0 is OLE date 2; the fraction of a day is its time.
TEST(AutomationValues, OleDatesAndTimes)
{
    EXPECT_EQ(OleDateToDayNumber(2.0), EncodeDayNumber(1, 1, 1900));
    EXPECT_EQ(OleDateToDayNumber(2.75), EncodeDayNumber(1, 1, 1900));
    EXPECT_EQ(OleDateToSeconds(2.75), 64800);
    EXPECT_EQ(DayNumberToOleDate(EncodeDayNumber(31, 12, 1999)), 36525.0);
    EXPECT_DOUBLE_EQ(SecondsToOleDate(43200), 0.5);
    // Hostile values never leave the defined range of the arithmetic.
    OleDateToDayNumber(1e300);
    OleDateToDayNumber(std::nan(""));
    OleDateToSeconds(-std::numeric_limits<double>::infinity());
}

// Every VARIANT type, direct and by reference (pointing at zeros), and every
// declared type for every script value type: an answer or a clear failure,
// never a fault.
TEST(AutomationValues, EveryVariantTypeConvertsOrFailsCleanly)
{
    TAutomationErrors errors{nullptr, 0};
    alignas(16) std::uint8_t zeros[64] = {};
    BSTR text = SysAllocString(L"text");
    // Base types beyond 72 are all unnamed; each with the flag bits.
    for (unsigned base = 0; base <= 80; ++base)
        for (unsigned flags : {0u, unsigned(VT_BYREF), unsigned(VT_ARRAY), unsigned(VT_VECTOR),
                               unsigned(VT_BYREF | VT_ARRAY), unsigned(VT_RESERVED)}) {
        const unsigned vt = base | flags;
        VARIANT v;
        VariantInit(&v);
        V_VT(&v) = VARTYPE(vt);
        if ((vt & VT_BYREF) != 0)
            V_BYREF(&v) = zeros;
        else if ((vt & 0xFFF) == VT_BSTR)
            V_BSTR(&v) = text;
        ValueBuffer value;
        ValueType type = TypeNone;
        VariantToScriptValue(errors, v, value, type);
        CoerceVariantToScriptValue(errors, VT_VARIANT, v, value, type);
        }
    SysFreeString(text);
    for (ValueType type = 0; type <= 20; ++type)
        for (unsigned vt = 0; vt <= 80; ++vt) {
            ValueBuffer value;
            if (type == TypeString)
                value.SetText("abc");
            VARIANT out;
            VariantInit(&out);
            if (vt == VT_I1 || vt == VT_UI1)
                value.SetNumber(7);
            ScriptValueToVariant(errors, VARTYPE(vt), value, type, out);
            VariantClear(&out);
        }
    EXPECT_NE(errors.Flags & AutomationUsageError, 0u);
}
