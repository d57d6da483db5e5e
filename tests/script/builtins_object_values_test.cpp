// Times from and into parts, replacing text, number parts and texts, type
// names, holidays, named values of the window a script runs in and the
// object constructors: evaluated as constants or run by scripts.
#include "builtins_support.h"

#include <filesystem>
#include <fstream>
#include <map>

#include "core/day_number.h"
#include "script/compiler/constants.h"
#include "script/runtime/direct_execution.h"
#include "script/runtime/object_variable.h"
#include "script/runtime/record_scope.h"
#include "script/runtime/value_types.h"
#include "ui/holidays.h"

namespace {

// A record window whose fields and columns are numbers by upper-cased name.
class NamedWindow : public TScopeRecordWindow, public TScopeTableView {
public:
    // The keys are capitals and Get compares them exactly, so the script's "#amount" reaches
    // AMOUNT only because the caller drops the "#" and raises the letters first.
    std::map<std::string, long double> Fields{{"AMOUNT", 1}};
    std::map<std::string, long double> Columns{{"SUM", 2}};

    bool GetFieldValue(const ShortStr& name, ValueBuffer& value, ValueType& type) override
    {
        return Get(Fields, name, value, type);
    }
    bool SetFieldValue(const ShortStr& name, const ValueBuffer& value, ValueType type) override
    {
        return Set(Fields, name, value, type);
    }
    bool GetColumnValue(const ShortStr& name, ValueBuffer& value, ValueType& type) override
    {
        return Get(Columns, name, value, type);
    }
    bool SetColumnValue(const ShortStr& name, const ValueBuffer& value, ValueType type) override
    {
        return Set(Columns, name, value, type);
    }
    bool SelectColumn(const ShortStr&) override { return false; }
    ShortStr CurrentColumn() override { return ShortStr(); }

private:
    // A name the map lacks leaves value and type untouched and returns false, which lets the
    // lookup go on: "Rate" is no column here and is found further along, among the window's own
    // values.
    static bool Get(std::map<std::string, long double>& map, const ShortStr& name, ValueBuffer& value,
                    ValueType& type)
    {
        auto it = map.find(name.Str());
        if (it == map.end())
            return false;
        value.Clear();
        value.SetNumber(it->second);
        type = TypeNumber;
        return true;
    }
    // Numbers only: a value of another type is refused.
    static bool Set(std::map<std::string, long double>& map, const ShortStr& name, const ValueBuffer& value,
                    ValueType type)
    {
        // The search is by find, not by the subscript operator, which would add an unknown name to
        // the map and make a later read of it succeed.
        auto it = map.find(name.Str());
        if (it == map.end() || type != TypeNumber)
            return false;
        it->second = value.Number();
        return true;
    }
};

}  // namespace

// Run compiles and executes a script, and the readers below then look into the variables of the
// module it left in module_. They need a Run before them and see the latest one only.
class ObjectValueBuiltinsTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        InstallScriptRunServices();
    }
    void TearDown() override
    {
        // The loaded holidays are held outside the fixture, so they are dropped here, or a later
        // test would find them still in force.
        ForgetHolidays();
        RegistryTest::TearDown();
    }
    // The lines are taken by value because each is converted in place. The result is false when
    // the run fails, and the messages then tell why.
    bool Run(std::vector<std::string> lines)
    {
        // Messages of an earlier run would otherwise satisfy a check meant for this one.
        ClearScriptMessages();
        for (std::string& line : lines)
            line = Cp(line.c_str());
        module_ = Module(lines);
        return RunModuleDirect(module_);
    }
    // False means the module has no variable of that name, and value and type are then left as
    // they were. The name goes through the same conversion as the script lines, or names in
    // Cyrillic would not match.
    bool Variable(const char* name, ValueBuffer& value, ValueType& type)
    {
        TTypedValue* variable = module_->OwnVariables->Find(Cp(name));
        if (variable == nullptr)
            return false;
        variable->GetValue(value, type);
        return true;
    }
    std::string StringOf(const char* name)
    {
        ValueBuffer value;
        ValueType type = TypeNone;
        return Variable(name, value, type) && IsStringKind(type) ? value.Text.Str() : "<none>";
    }
    // EXPECT is used since ASSERT cannot stand in a function that returns a value; after a failure
    // the number of the buffer is still returned.
    long double NumberOf(const char* name)
    {
        ValueBuffer value;
        ValueType type = TypeNone;
        EXPECT_TRUE(Variable(name, value, type) && type == TypeNumber) << name;
        return value.Number();
    }
    std::string Messages()
    {
        std::string all;
        for (const std::string& m : MessageTexts())
            all += m + "\n";
        return all;
    }
    // True when some message is the text of the id formatted with the name.
    bool Told(std::uint16_t id, const char* name)
    {
        // The text may stand anywhere in a message, so whatever surrounds it does not matter.
        const std::string text = FormatShort1(LoadResString(id), ShortStr(name)).Str();
        for (const std::string& m : MessageTexts())
            if (m.find(text) != std::string::npos)
                return true;
        return false;
    }
    // Null until the first Run, and replaced by each later one.
    TScriptModule* module_ = nullptr;
};

TEST_F(ObjectValueBuiltinsTest, TimesAreMadeFromPartsAndTakenApart)
{
    struct Case { const char* text; DaySeconds seconds; };
    const Case made[] = {
        {"ВРЕМЯ_ИЗ(25, 0)", 3600},        // hours taken modulo 24
        {"ВРЕМЯ_ИЗ(12, 30)", 45000},      // no seconds given: 0
        {"ВРЕМЯ_ИЗ(23, 59, 59)", 86399},
        {"ВРЕМЯ_ИЗ(0, 255, 255)", (255 * 60 + 255) % 86400},
    };
    // Only the hours wrap: 25 becomes 1, which is 3600 seconds. Minutes and seconds may be any
    // byte, so 0, 255, 255 gives 15300 + 255 = 15555 seconds, or 04:19:15.
    for (const Case& c : made) {
        ValueBuffer value;
        ValueType type = TypeNone;
        ASSERT_TRUE(Eval(Cp(c.text), value, type)) << c.text;
        EXPECT_EQ(type, TypeTime) << c.text;
        EXPECT_EQ(value.Time(), c.seconds) << c.text;
    }
    // Each part must fit a byte. 255 passes above, while 300, -1 and 256 are refused before any
    // wrapping, the hours included.
    for (const char* text : {"ВРЕМЯ_ИЗ(1, 300)", "ВРЕМЯ_ИЗ(-1, 0)", "ВРЕМЯ_ИЗ(1, 2, 256)"})
        EXPECT_TRUE(FailsWith(Cp(text), TextByteOutOfRange)) << text;
    EXPECT_EQ(double(RegistryTest::Number(Cp("ЧАСЫ(13:14:15)"))), 13.0);
    EXPECT_EQ(double(RegistryTest::Number(Cp("МИНУТЫ(13:14:15)"))), 14.0);
    EXPECT_EQ(double(RegistryTest::Number(Cp("СЕКУНДЫ(13:14:15)"))), 15.0);
}

TEST_F(ObjectValueBuiltinsTest, FractionsAndPlainNumberTexts)
{
    // The fraction keeps the sign of the number, as the whole part is cut towards zero: -2.75
    // gives -0.75, where rounding down would give 0.25.
    EXPECT_DOUBLE_EQ(double(RegistryTest::Number(Cp("ДРОБНАЯ_ЧАСТЬ(-2.75)"))), -0.75);
    EXPECT_DOUBLE_EQ(double(RegistryTest::Number(Cp("ДРОБНАЯ_ЧАСТЬ(2.75)"))), 0.75);
    EXPECT_DOUBLE_EQ(double(RegistryTest::Number(Cp("ДРОБНАЯ_ЧАСТЬ(3)"))), 0.0);
    // The text has at most six decimals here, rounded: 0.1234567 becomes 0.123457. Whole digits
    // are not grouped, and a whole number gets no decimal point.
    ASSERT_TRUE(Run({"a = ЧИСЛО_В_СТРОКУ(1234567.5)", "b = ЧИСЛО_В_СТРОКУ(0.1234567)", "c = ЧИСЛО_В_СТРОКУ(-2)"}))
        << MessageTexts().size();
    EXPECT_EQ(StringOf("a"), "1234567.5");
    EXPECT_EQ(StringOf("b"), "0.123457");
    EXPECT_EQ(StringOf("c"), "-2");
}

// The text is scanned once from the left: a replacement holding the
// searched text is not searched again, and the result stops at 255.
TEST_F(ObjectValueBuiltinsTest, ReplaceAllScansOnce)
{
    // In "banana" each of the three letters a becomes two, giving "baanaanaa"; searching the
    // inserted text again would never end. An empty searched text changes nothing, and an empty
    // replacement deletes.
    ASSERT_TRUE(Run({"a = ЗАМЕНИТЬ(\"a\", \"banana\", \"aa\")", "b = ЗАМЕНИТЬ(\"\", \"banana\", \"x\")",
                     "c = ЗАМЕНИТЬ(\"ан\", \"банан\", \"\")", "d = ЗАМЕНИТЬ(\"q\", \"banana\", \"x\")",
                     "s = \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"",
                     "e = ЗАМЕНИТЬ(\"a\", s + s + s, \"abcdef\")"}));
    EXPECT_EQ(StringOf("a"), "baanaanaa");
    EXPECT_EQ(StringOf("b"), "banana");
    EXPECT_EQ(StringOf("c"), Cp("б"));
    EXPECT_EQ(StringOf("d"), "banana");
    std::string cut;
    // The loop stops at 43 copies, 258 characters. Cutting to 255 keeps 42 whole copies and "abc",
    // so the limit may fall inside a replacement.
    while (cut.size() < 255)
        cut += "abcdef";
    EXPECT_EQ(StringOf("e"), cut.substr(0, 255));
}

TEST_F(ObjectValueBuiltinsTest, ValueTypeNamesOfVariables)
{
    struct Case { const char* declaration; std::string name; };
    const Case cases[] = {
        {"v = 1", Text(23529)},          {"v = \"x\"", Text(23528)},    {"v = 01.02.2024", Text(23531)},
        {"v = ИСТИНА", Text(23530)},     {"v = 10:00:00", Text(23532)},
        {"ОБЪЕКТ(v, ТИП_ШРИФТ)", ValueTypeName(TypeFont).Str()},
    };
    // Each case is a module of its own, because v takes its type from the first line: from the
    // assigned value, or from the object declaration for the font.
    for (const Case& c : cases) {
        EXPECT_TRUE(Run({c.declaration, "a = ИМЯ_ТИПА(v)"})) << c.declaration << "\n" << Messages();
        EXPECT_EQ(StringOf("a"), c.name) << c.declaration;
    }
}

TEST_F(ObjectValueBuiltinsTest, HolidaysComeFromTheHolidayFile)
{
    const std::string path = std::filesystem::absolute("holiday_test.ini").string();
    // The unnamed stream is destroyed at the end of the statement, which closes the file and
    // writes it out before it is loaded. A four-digit key is day and month of every year; eight
    // digits add the year, so 08032025 holds for 2025 and not for 2026.
    std::ofstream(path) << "[HoliDay]\r\n0101=New year\r\n08032025=Once\r\n";
    ASSERT_TRUE(LoadHolidaysFrom(path));
    ASSERT_TRUE(Run({"a = ПРАЗДНИК(01.01.2031)", "b = ПРАЗДНИК(08.03.2025)", "c = ПРАЗДНИК(08.03.2026)"}));
    ValueBuffer value;
    ValueType type = TypeNone;
    for (auto [name, expected] : {std::pair{"a", true}, {"b", true}, {"c", false}}) {
        ASSERT_TRUE(Variable(name, value, type));
        EXPECT_EQ(type, TypeLogical);
        EXPECT_EQ(value.Logical(), expected) << name;
    }
    std::remove(path.c_str());
}

// "#" names are the record window's fields; other names the list's
// columns, the handler's record variables, then the window's own values
// (read only); what nobody knows is an error naming it.
TEST_F(ObjectValueBuiltinsTest, NamedValuesOfTheWindowContexts)
{
    // No window is pushed yet, so even a field name that exists later fails with the field
    // message.
    ASSERT_FALSE(Run({"x = ЗНАЧЕНИЕ(\"#amount\")"}));
    EXPECT_TRUE(HasMessageStarting(15372));

    NamedWindow window;
    TTypedValueList record(2, 2), sources(2, 2);
    TTypedValue* rate = TTypedValue::Create("Rate", TypeNumber);
    ValueBuffer seven;
    seven.SetNumber(7);
    rate->SetValue(seven, TypeNumber);
    sources.AddItem(rate);
    TTypedValue* note = TTypedValue::Create("note", TypeNumber);
    record.AddItem(note);
    // From here to the pops only EXPECT is used: ASSERT would leave the function at once, with the
    // addresses of its locals still on the scope stacks.
    PushScopeWindow(&window);
    PushScopeTableView();
    SetScopeTableView(&window);
    PushRecordValues(&record);
    PushValueSource(&sources);

    // The reads of "#amount" and "sum" come before the writes, so a and b keep 1 and 2 while the
    // window ends with 11 and 12. "NOTE" and "Note" both reach the record variable created as
    // "note", so its case does not matter.
    EXPECT_TRUE(Run({"a = ЗНАЧЕНИЕ(\"#amount\")", "b = ЗНАЧЕНИЕ(\"sum\")", "c = ЗНАЧЕНИЕ(\"Rate\")",
                     "УСТАНОВИТЬ_ЗНАЧЕНИЕ(\"#Amount\", 11)", "УСТАНОВИТЬ_ЗНАЧЕНИЕ(\"Sum\", 12)",
                     "УСТАНОВИТЬ_ЗНАЧЕНИЕ(\"NOTE\", 13)", "d = ЗНАЧЕНИЕ(\"Note\")"}));
    EXPECT_EQ(double(NumberOf("a")), 1.0);
    EXPECT_EQ(double(NumberOf("b")), 2.0);
    EXPECT_EQ(double(NumberOf("c")), 7.0);
    EXPECT_EQ(double(window.Fields["AMOUNT"]), 11.0);
    EXPECT_EQ(double(window.Columns["SUM"]), 12.0);
    EXPECT_EQ(double(NumberOf("d")), 13.0);

    struct Failure { const char* line; std::uint16_t id; const char* name; };
    const Failure failures[] = {
        {"x = ЗНАЧЕНИЕ(\"#none\")", 15372, nullptr},
        {"x = ЗНАЧЕНИЕ(\"rate\")", 14660, "rate"},              // the window's values keep their case
        {"УСТАНОВИТЬ_ЗНАЧЕНИЕ(\"Rate\", 1)", 14660, "Rate"},     // and are not written
        {"УСТАНОВИТЬ_ЗНАЧЕНИЕ(\"Sum\", \"text\")", 14660, "Sum"}, // a column refuses another type
        {"УСТАНОВИТЬ_ЗНАЧЕНИЕ(\"#none\", 1)", 15372, nullptr},
    };
    // Where name is null only the start of the message is checked; otherwise the message must also
    // hold the name as the script spelled it.
    for (const Failure& f : failures) {
        EXPECT_FALSE(Run({f.line})) << f.line;
        EXPECT_TRUE(f.name ? Told(f.id, f.name) : HasMessageStarting(f.id)) << f.line << "\n" << Messages();
    }
    // The refused text must not have changed the column: it still holds the 12 written by the
    // first script.
    EXPECT_EQ(double(window.Columns["SUM"]), 12.0);

    // The contexts come off in the reverse order of their pushes. Setting the table view filled
    // the entry already pushed, so it needs no pop of its own.
    PopValueSource();
    PopRecordValues();
    PopScopeTableView();
    PopScopeWindow();
}

// A constructor whose object cannot be loaded fails and leaves no object
// behind; one whose load succeeds hands the object to the variable.
TEST_F(ObjectValueBuiltinsTest, ConstructorsLoadTheirObjects)
{
    // The object variable must be declared with its type first; the assignment then runs the
    // constructor. Each constructor reports its own message, and Run clears the list between them,
    // so the second check cannot be met by the first failure.
    EXPECT_FALSE(Run({"ОБЪЕКТ(t, ТИП_ОПЕРАЦИЯ)", "t = НОВАЯ_ОПЕРАЦИЯ(999)"}));
    EXPECT_TRUE(HasMessageStarting(14732));
    EXPECT_FALSE(Run({"ОБЪЕКТ(f, ТИП_ФИЛЬТР_ПРОВОДОК)", "f = НОВЫЙ_ФИЛЬТР_ПРОВОДОК(\"no_such_preset\")"}));
    EXPECT_TRUE(HasMessageStarting(14759));
}
