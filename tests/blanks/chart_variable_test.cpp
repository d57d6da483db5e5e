// The chart object: defaults, data and ranges, names, the stored form read
// back (and read as hostile input), and scripts that fill a chart through
// its methods and properties, compiled and run directly.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "blank_test_support.h"
#include "blanks/code/chart_element_binding.h"
#include "blanks/code/chart_script_binding.h"
#include "blanks/elements/chart_element.h"
#include "blanks/model/chart_variable.h"
#include "core/res_text.h"
#include "core/utf8_text_stream.h"
#include "script/builtins/builtin_tables.h"
#include "script/compiler/compiler.h"
#include "script/compiler/constants.h"
#include "script/compiler/form_entries.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/run_module.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/statement_interpreter.h"

// Of script/runtime/direct_execution.h, whose keyword constants clash with
// the compiler's.
bool RunModuleDirect(TScriptModule* module);
// Exercises chart variables through direct calls, a store and load round trip, assignment, whole
// scripts and the binding to a chart element. The fixture makes a fresh chart named g for a test,
// after readying the global services, built-ins and message list that the script tests depend on.
// Stored charts travel as byte strings, either written by the store call or built by hand with bad
// numbers. The script test gives the same lines to the compiler and to a directly run module, then
// puts both resulting charts through one check.
void InstallScriptRunServices();

namespace {

std::string A(std::string_view utf8) { return Utf8ToAnsi(utf8); }

// Stores the chart into an empty stream and returns the bytes, so that two charts can be compared
// by their whole stored form. A failed store is reported but does not stop the caller.
std::string StoredBytes(TChartVariable& chart)
{
    auto stream = EmptyStream();
    EXPECT_TRUE(StoreChart(chart, *stream));
    return BytesOf(*stream);
}

// The stored form of the settings, with the numbers given.
std::string Record(std::uint16_t gallery, std::uint32_t style, std::int16_t decimals, double scale,
                   std::uint16_t pointType, std::uint16_t grid)
{
    std::string bytes;
    // The first byte of a text is its length, so length plus one bytes are copied: "\x02g1" gives
    // three bytes. The explicit count matters for the empty texts, whose single zero byte would be
    // lost if they were appended as C strings.
    for (const char* text : {"\x02g1", "\x01T", "\x00", "\x00", "\x01R"})
        bytes.append(text, std::size_t(text[0]) + 1);
    // Numbers are appended one by one in memory order, so no struct padding gets between them.
    // With the widths below they take 2+4+4+2+8+2+2 = 24 bytes after the 9 bytes of texts.
    auto put = [&bytes](const void* p, std::size_t n) { bytes.append(static_cast<const char*>(p), n); };
    const std::uint32_t reserved = 0x55;
    put(&gallery, 2);
    put(&style, 4);
    put(&reserved, 4);
    put(&decimals, 2);
    put(&scale, 8);
    put(&pointType, 2);
    put(&grid, 2);
    return bytes;
}

}  // namespace

// Tests that derive from this share process-wide script state, so set-up clears what an earlier
// test may have left and tear-down releases the chart before the built-ins are closed.
class ChartObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!LocaleModule)
            InitLocaleModule();
        ClearScriptMessages();
        // Emptying the services has to come before the two install calls, or anything they
        // register there would be wiped again.
        ScriptServices = TScriptServices();
        InstallChartObject();
        InstallScriptRunServices();
        ASSERT_TRUE(BuiltinsInit());
        chart_ = CreateChartVariable("g");
        ASSERT_NE(chart_, nullptr);
    }
    void TearDown() override
    {
        DisposeObject(chart_);
        BuiltinsDone();
        ClearScriptMessages();
    }
    // Copies the texts of the global message list into strings, so the result stays valid after
    // the list is cleared. Callers look at the first text only after checking that there is one.
    std::vector<std::string> Messages()
    {
        std::vector<std::string> texts;
        for (TScriptMessage* message : ScriptMessages().Messages)
            texts.emplace_back(message->TextView());
        return texts;
    }
    TChartVariable* chart_ = nullptr;
};

TEST_F(ChartObject, DefaultsDataRangesAndNames)
{
    TChartVariable& c = *chart_;
    EXPECT_EQ(c.Gallery, 1);
    EXPECT_EQ(c.PointType, 2);
    EXPECT_EQ(ChartDecimals(c), 2);
    EXPECT_EQ(c.Scale, 1.0);
    EXPECT_EQ(c.Steps, 5);
    EXPECT_EQ((std::vector<int>{c.Overlay, c.Grid, int(c.Style), ChartSeriesCount(c), ChartPointCount(c)}),
              (std::vector<int>{0, 0, 0, 0, 0}));
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(ChartTitle(c, index), "") << index;
    // Neither range below contains -1, so a call that left its outputs alone would fail.
    // ChartValueRange takes the maximum first, while the pairs compared here put the minimum
    // first.
    double maximum = -1, minimum = -1;
    ChartValueRange(c, false, maximum, minimum);
    EXPECT_EQ((std::pair{minimum, maximum}), (std::pair{0.0, 0.0}));
    // With true the range is that of the point positions: 0 to 1 for an empty chart, and again 0
    // to 1 further down, where two points stand at 0 and 1.
    ChartValueRange(c, true, maximum, minimum);
    EXPECT_EQ((std::pair{minimum, maximum}), (std::pair{0.0, 1.0}));

    EXPECT_TRUE(ChartAddValue(c, 0, 5));
    EXPECT_TRUE(ChartAddValue(c, 0, 7));
    ChartValueRange(c, false, maximum, minimum);
    EXPECT_EQ((std::pair{minimum, maximum}), (std::pair{5.0, 7.0}));
    // The style pulls the lower end down to zero, turning 5..7 into 0..7.
    SetChartStyle(c, kChartStyleFromZero, true);
    ChartValueRange(c, false, maximum, minimum);
    EXPECT_EQ((std::pair{minimum, maximum}), (std::pair{0.0, 7.0}));
    // The style is taken off again so that the zero minimum found later can come only from the
    // missing value.
    SetChartStyle(c, kChartStyleFromZero, false);
    EXPECT_FALSE(ChartAddValue(c, 3, 9));  // one series only is added, and nothing stored
    EXPECT_EQ(ChartSeriesCount(c), 2);
    EXPECT_EQ(ChartPointCount(c), 2);
    // Series 1 already exists, left empty by the refused call. It now has one value against two in
    // series 0, so its point 1 is missing and reads as 0.
    EXPECT_TRUE(ChartAddValue(c, 1, 3));
    EXPECT_EQ(ChartValue(c, 1, 1), 0);
    ChartValueRange(c, false, maximum, minimum);
    EXPECT_EQ((std::pair{minimum, maximum}), (std::pair{0.0, 7.0}));  // the missing value counts 0
    ChartValueRange(c, true, maximum, minimum);
    EXPECT_EQ((std::pair{minimum, maximum}), (std::pair{0.0, 1.0}));

    // Indexes count from 0 and default names from 1, so index 2 gives number 3, although the chart
    // has only series 0 and 1.
    EXPECT_EQ(ChartSeriesName(c, 2, false), A("Серия 3"));
    EXPECT_EQ(ChartPointLabel(c, 0), "1");
    ChartAddSeriesName(c, "A");
    ChartAddPointLabel(c, "Jan");
    EXPECT_EQ(ChartSeriesName(c, 0, false), "A");
    // With true the name comes from the point labels in place of the series names, so the same
    // index 0 gives "Jan" and not "A".
    EXPECT_EQ(ChartSeriesName(c, 0, true), "Jan");

    // Setters refuse what is out of range and keep the value.
    EXPECT_FALSE(SetChartGallery(c, 10));
    EXPECT_FALSE(SetChartScale(c, 0));
    // NaN needs its own case because every ordered comparison with it is false: a bare test for a
    // scale of zero or less would let it through.
    EXPECT_FALSE(SetChartScale(c, std::nan("")));
    EXPECT_FALSE(SetChartPointType(c, 7));
    EXPECT_FALSE(SetChartSteps(c, 101));
    EXPECT_FALSE(SetChartOverlay(c, 3));
    EXPECT_FALSE(SetChartDecimals(c, 11));
    // The values still equal the defaults checked at the top, which shows that none of the refused
    // calls wrote its value before failing.
    EXPECT_EQ((std::vector<double>{double(c.Gallery), c.Scale, double(c.PointType), double(c.Steps),
                                   double(c.Overlay), double(ChartDecimals(c))}),
              (std::vector<double>{1, 1, 2, 5, 0, 2}));
    // A name is replaced only by another name.
    SetChartVarName(c, "");
    std::string name;
    ChartVarName(c, name);
    EXPECT_EQ(name, "g");
}

TEST_F(ChartObject, StoredFormReadBackAndReadAsHostileInput)
{
    TChartVariable& c = *chart_;
    SetChartTitle(c, "Main", kChartTitleMain);
    SetChartTitle(c, "Bottom", kChartTitleBottom);
    SetChartTitle(c, "Left", kChartTitleLeft);
    SetChartTitle(c, "Right", kChartTitleRight);
    SetChartGallery(c, 5);
    c.Style = kChartStyle3D | kChartStyleLegend;
    c.ReservedStyle = 0x1234;
    SetChartDecimals(c, 4);
    SetChartScale(c, 0.25);
    SetChartPointType(c, 6);
    SetChartGridFlags(c, true, true);
    // Steps, overlay and the data value are set away from their defaults because the stored form
    // leaves them out: the chart read back must show 5, 0 and no series.
    SetChartSteps(c, 9);
    SetChartOverlay(c, 2);
    ChartAddValue(c, 0, 1);
    const std::string bytes = StoredBytes(c);

    // Created without a name, so the "g" found after loading must have come from the stream.
    TChartVariable* back = CreateChartVariable("");
    ASSERT_NE(back, nullptr);
    auto stream = StreamOf(bytes);
    ASSERT_TRUE(LoadChart(*back, *stream));
    std::string name;
    ChartVarName(*back, name);
    EXPECT_EQ(name, "g");
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(ChartTitle(*back, index), ChartTitle(c, index)) << index;
    // Both grid flags together read as 3. The last three numbers are the defaults of a new chart,
    // not the 9, 2 and one series of the stored one.
    EXPECT_EQ((std::vector<double>{double(back->Gallery), double(back->Style), double(back->ReservedStyle),
                                   double(ChartDecimals(*back)), back->Scale, double(back->PointType),
                                   double(back->Grid), double(back->Steps), double(back->Overlay),
                                   double(ChartSeriesCount(*back))}),
              (std::vector<double>{5, double(kChartStyle3D | kChartStyleLegend), 0x1234, 4, 0.25, 6, 3, 5, 0, 0}));
    // Storing the loaded chart again must give the same bytes, which also covers stored fields
    // that are not compared one by one.
    EXPECT_EQ(StoredBytes(*back), bytes);
    DisposeObject(back);

    // Out-of-range decimals, scale and point type leave the defaults;
    // gallery, style and grid are kept as stored.
    const struct {
        // The first five fields go into the record, and the Want fields are what the chart must
        // hold after loading.
        std::uint16_t Gallery;
        std::int16_t Decimals;
        double Scale;
        std::uint16_t PointType, Grid;
        int WantDecimals;
        double WantScale;
        int WantPointType;
    } cases[] = {
        {77, 12, 0, 7, 9, 2, 1, 2},
        {0, -1, std::numeric_limits<double>::quiet_NaN(), 65535, 65535, 2, 1, 2},
        {9, 10, -3, 0, 0, 10, 1, 0},
        {1, 0, std::numeric_limits<double>::infinity(), 6, 1, 0, 1, 6},
        {2, 3, 1e-300, 1, 2, 3, 1e-300, 1},
    };
    // Bad numbers do not fail the load; they are replaced one at a time. In the third case
    // decimals 10 and point type 0 are kept as the ends of their ranges, while scale -3 falls back
    // to 1.
    for (const auto& k : cases) {
        TChartVariable* read = CreateChartVariable("");
        auto in = StreamOf(Record(k.Gallery, 0xFFFFFFFF, k.Decimals, k.Scale, k.PointType, k.Grid));
        ASSERT_TRUE(LoadChart(*read, *in)) << k.Gallery;
        EXPECT_EQ(read->Gallery, k.Gallery);
        EXPECT_EQ(read->Style, 0xFFFFFFFFu);
        EXPECT_EQ(read->Grid, k.Grid);
        EXPECT_EQ(ChartDecimals(*read), k.WantDecimals) << k.Decimals;
        EXPECT_EQ(read->Scale, k.WantScale) << k.Scale;
        EXPECT_EQ(read->PointType, k.WantPointType) << k.PointType;
        EXPECT_EQ(ChartTitle(*read, kChartTitleMain), "T");
        DisposeObject(read);
    }
    // Cut and mutated records fail or load, never read past their end.
    std::mt19937 random(58);
    // The seed is fixed, so a failing round can be repeated. Every third round cuts the record,
    // possibly to nothing, and the others overwrite one byte, which may happen to draw the value
    // it had.
    for (int round = 0; round < 300; ++round) {
        std::string mutated = bytes;
        const std::size_t at = random() % mutated.size();
        if (round % 3 == 0)
            mutated.resize(at);
        else
            mutated[at] = char(random());
        TChartVariable* read = CreateChartVariable("");
        auto in = StreamOf(mutated);
        // Either outcome is accepted, but a load that succeeds must leave scale, point type and
        // decimals in range. Gallery, style and grid are not checked, since they are kept as
        // stored.
        if (LoadChart(*read, *in)) {
            EXPECT_TRUE(read->Scale > 0 && std::isfinite(read->Scale)) << round;
            EXPECT_LE(read->PointType, 6) << round;
            EXPECT_LE(ChartDecimals(*read), 10) << round;
        }
        DisposeObject(read);
    }
}

TEST_F(ChartObject, AssignCopiesDataAndSettingsButNotTitles)
{
    TChartVariable* other = CreateChartVariable("o");
    ASSERT_NE(other, nullptr);
    // Series are filled in order because a value for a series too far beyond the last is refused.
    // The result is {1} and {2, 3}.
    ChartAddValue(*other, 0, 1);
    ChartAddValue(*other, 1, 2);
    ChartAddValue(*other, 1, 3);
    ChartAddSeriesName(*other, "S");
    ChartAddPointLabel(*other, "P");
    other->Gallery = 4;
    other->Steps = 8;
    other->Overlay = 1;
    SetChartTitle(*other, "Other", kChartTitleMain);
    // Decimals, like the title, stay behind on Assign: the target must still have 2 afterwards,
    // not 5.
    SetChartDecimals(*other, 5);
    // Gives the target data of its own, so the comparison of the series fails if Assign adds to
    // old values instead of replacing them.
    ChartAddValue(*chart_, 0, 99);
    ASSERT_TRUE(chart_->Assign(other));
    EXPECT_EQ(chart_->Series, other->Series);
    EXPECT_EQ(chart_->SeriesNames, std::vector<std::string>{"S"});
    EXPECT_EQ(chart_->PointLabels, std::vector<std::string>{"P"});
    EXPECT_EQ((std::vector<int>{chart_->Gallery, chart_->Steps, chart_->Overlay}), (std::vector<int>{4, 8, 1}));
    EXPECT_EQ(ChartTitle(*chart_, kChartTitleMain), "");
    EXPECT_EQ(ChartDecimals(*chart_), 2);
    // Assigning null counts as success; what the chart holds afterwards is not checked here.
    EXPECT_TRUE(chart_->Assign(nullptr));
    DisposeObject(other);
}

// A script fills a chart through its methods and properties; compiled and
// run directly it ends with the same chart, and a refused setting fails
// the run.
TEST_F(ChartObject, ScriptsFillAChartCompiledAndDirectlyAlike)
{
    // The 9 is cleared by the reset. Then 5, given without a series, and 7, given with series 0,
    // make {5, 7}, and 3 goes to series 1. Steps of 10.5 must end up as 10.
    const std::vector<std::string> script = {
        "ОБЪЕКТ(г, ТИП_ГРАФИК)",
        "г.добавить_значение(9)",
        "г.сброс_значений()",  // empty brackets after a method without arguments
        "г.добавить_значение(5)",
        "г.добавить_значение(7, 0)",
        "г.добавить_значение(3, 1)",
        "г.легендарное_значение(\"План\")",
        "г.иксовое_значение(\"Янв\")",
        "г.шаги_по_вертикали(10.5)",
        "г.наложение(2)",
        "г.шкала(0.5)",
        "г.название = \"Продажи\"",
        "г.десятичные_знаки = 3",
    };
    // Takes the variable found by either way of running. A null pointer, when the script made no
    // such variable, also fails at the cast, and the assertion then leaves only this lambda, so
    // the caller goes on to its clean-up.
    auto check = [&](TTypedValue* variable, const char* way) {
        auto* chart = dynamic_cast<TChartVariable*>(variable);
        ASSERT_NE(chart, nullptr) << way;
        EXPECT_EQ(chart->Series, (std::vector<std::vector<float>>{{5, 7}, {3}})) << way;
        EXPECT_EQ(chart->SeriesNames, std::vector<std::string>{A("План")}) << way;
        EXPECT_EQ(chart->PointLabels, std::vector<std::string>{A("Янв")}) << way;
        EXPECT_EQ((std::vector<double>{double(chart->Steps), double(chart->Overlay), chart->Scale}),
                  (std::vector<double>{10, 2, 0.5}))
            << way;
        EXPECT_EQ(ChartTitle(*chart, kChartTitleMain), A("Продажи")) << way;
        EXPECT_EQ(ChartDecimals(*chart), 3) << way;
    };

    TCompiler* compiler = CreateCompiler(nullptr);
    ASSERT_NE(compiler, nullptr);
    SetCompilerSourceMode(compiler, true);
    SetModuleSourceFile(compiler, "CHARTS.SRC");
    for (const std::string& line : script)
        compiler->AddLine(A(line));
    // The compiler gets one more line than the directly run module, taken from the string
    // resources.
    compiler->AddLine(LoadResString(17073).Str());
    ASSERT_TRUE(compiler->Run()) << (Messages().empty() ? "" : Messages()[0]);
    TProgramModule* program = compiler->Holder()->Module;
    ASSERT_EQ(RunStatements(program), ResultEnd) << (Messages().empty() ? "" : Messages()[0]);
    // Stays null if the program has no local of that name, which the check then reports. The chart
    // belongs to the program reached through the compiler, so it is checked before the compiler is
    // disposed.
    TTypedValue* compiled = nullptr;
    for (TTypedValue* local : program->Locals->Items)
        if (local->NameView() == A("г"))
            compiled = local;
    check(compiled, "compiled");
    DisposeObject(compiler);
    ShortStr file;
    // The path is derived from the same source name the compiler was given, so a program file left
    // by the run is removed. The result of the deletion is ignored, as there may be no file.
    GetCompiledProgramPath(ShortStr("CHARTS.SRC"), file);
    DeleteFileA(file.Str().c_str());

    TScriptModule* module = CreateScriptModule(nullptr, "CHARTS", ModuleKindProgram, nullptr);
    ASSERT_NE(module, nullptr);
    for (const std::string& line : script)
        module->AddLine(A(line));
    EXPECT_TRUE(RunModuleDirect(module)) << (Messages().empty() ? "" : Messages()[0]);
    // A direct run keeps its variables in the module itself, so the chart has to be looked up
    // before the module is disposed.
    check(module->OwnVariables->Find(A("г")), "direct");
    DisposeObject(module);

    // Refused: steps outside 1 to 100, overlay outside 0 to 2, a scale of 0,
    // a value for a series two beyond the last.
    for (const char* refused : {"г.шаги_по_вертикали(101)", "г.наложение(3)", "г.шкала(0)",
                                "г.добавить_значение(1, 2)"}) {
        // A new module for each setting starts with a fresh chart, so one refusal cannot influence
        // the next.
        TScriptModule* run = CreateScriptModule(nullptr, "CHARTS", ModuleKindProgram, nullptr);
        run->AddLine(A("ОБЪЕКТ(г, ТИП_ГРАФИК)"));
        run->AddLine(A(refused));
        ClearScriptMessages();
        EXPECT_FALSE(RunModuleDirect(run)) << refused;
        DisposeObject(run);
    }

    // The built-in function hands out an unnamed chart the run frees.
    TScriptModule* run = CreateScriptModule(nullptr, "CHARTS", ModuleKindProgram, nullptr);
    ValueBuffer value;
    // Starts as TypeNone so that TypeChart below can only have been set by the call.
    ValueType type = TypeNone;
    ASSERT_TRUE(ParseConstantText(run, ShortStr(A("ВСТАВИТЬ_ГРАФИК")), value, type))
        << (Messages().empty() ? "" : Messages()[0]);
    EXPECT_EQ(type, TypeChart);
    auto* made = dynamic_cast<TChartVariable*>(static_cast<TObjectVariable*>(value.Object()));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->NameView(), TemporaryObjectName);
    EXPECT_EQ(made->Gallery, 1);
    DisposeObject(run);
}

// Run directly, a chart element's declaration makes the module's own chart
// variable of its name from the element's chart, and after the run the
// element takes back what the code put in, titles included; a variable of
// that name of another type is refused with a message.
TEST_F(ChartObject, AChartElementsDeclarationBindsItsChartInDirectRuns)
{
    // SetUp has emptied the services, so the binding is installed here, before the first element
    // call. It is taken out again at the end because the services are global.
    ScriptServices.BindChartElement = BindChartElementVariable;
    TChartElement element(nullptr, 0, 0, 15, 7);
    TChartVariable& own = *element.Chart;
    SetChartVarName(own, "G");
    SetChartTitle(own, "T", kChartTitleMain);
    own.Gallery = 5;
    ChartAddValue(own, 0, 5);
    TElementEntry entry;
    entry.Kind = ElementChart;
    entry.Type = TypeChart;
    entry.Object = &own;
    // The module takes the descriptor as raw bytes, so the entry is passed by address and must
    // outlive the calls below, as must the element whose chart it points to.
    const auto* descriptor = reinterpret_cast<const std::uint8_t*>(&entry);
    TScriptModule* module = CreateScriptModule(nullptr, "CHARTS", ModuleKindProgram, nullptr);
    ASSERT_NE(module, nullptr);
    ValueBuffer value;
    ValueType type = TypeChart;
    ASSERT_TRUE(module->PutElementValue(ShortStr("G"), descriptor, value, type));
    auto* variable = dynamic_cast<TChartVariable*>(module->OwnVariables->Find("G"));
    ASSERT_NE(variable, nullptr);
    // The variable is a separate object, so the changes made to it below reach the element's chart
    // only through GetElementValue.
    EXPECT_NE(variable, &own);
    EXPECT_EQ(variable->Series, (std::vector<std::vector<float>>{{5}}));
    EXPECT_EQ(ChartTitle(*variable, kChartTitleMain), "T");
    EXPECT_EQ(variable->Gallery, 5);

    ChartAddValue(*variable, 0, 7);
    SetChartTitle(*variable, "U", kChartTitleMain);
    // The element's chart goes from {5} to {5, 7}. The spaces around the name do not hinder the
    // search for the variable.
    ASSERT_TRUE(module->GetElementValue(ShortStr(" G "), descriptor, value, type));
    EXPECT_EQ(own.Series, (std::vector<std::vector<float>>{{5, 7}}));
    EXPECT_EQ(ChartTitle(own, kChartTitleMain), "U");
    EXPECT_EQ(ChartElementVariable(&element), "G");

    // A number named H occupies the name, so the chart cannot be put there. X in the second
    // refusal has no variable at all to take a value from.
    module->OwnVariables->AddItem(CreateValueObject("H", TypeNumber));
    EXPECT_FALSE(module->PutElementValue(ShortStr("H"), descriptor, value, type));
    EXPECT_FALSE(module->GetElementValue(ShortStr("X"), descriptor, value, type));
    EXPECT_FALSE(Messages().empty());
    DisposeObject(module);
    ScriptServices.BindChartElement = nullptr;
}
