// The registry: every entry at its id and name, lookups by the capitals
// rule, the kinds, the forms' block sizes and the method rows.
#include "builtins_support.h"

#include <map>
#include <set>

#include "script/builtins/argument_forms.h"
#include "script/builtins/font_object.h"
#include "script/compiler/constants.h"
#include "script/compiler/lexer.h"

namespace {

// The ids in use are 1 to 231 without eleven gaps, which makes the 220 entries the tables must
// hold. A new function needs its id taken out of the gaps or the range extended, and the counts
// below raised.
std::set<int> UsedFunctionIds()
{
    std::set<int> ids;
    for (int id = 1; id <= 231; ++id)
        ids.insert(id);
    for (int id : {98, 99, 100, 101, 102, 103, 113, 153, 188, 208, 209})
        ids.erase(id);
    return ids;
}

}  // namespace

TEST_F(RegistryTest, EveryIdHoldsItsEntryAndItsNameFindsIt)
{
    ASSERT_EQ(FunctionTableSize(), 220);
    ASSERT_EQ(ProcedureTableSize(), 79);
    const std::set<int> used = UsedFunctionIds();
    int constantSafe = 0;
    std::set<int> redefinable;
    // The scan covers the whole capacity and not just the used ids, so an entry at 0, in a gap or
    // past 231 fails as surely as a missing one.
    for (int id = 0; id < FunctionIdCapacity; ++id) {
        TBuiltinDescriptor* d = BuiltinById(BuiltinFunctionIds, std::uint16_t(id));
        ASSERT_EQ(d != nullptr, used.count(id) == 1) << id;
        if (d == nullptr)
            continue;
        EXPECT_EQ(d->FunctionId, id);
        // The name must lead back to this very descriptor. Two functions sharing a name would fail
        // here, since the lookup returns only the first.
        EXPECT_EQ(FindBuiltinByName(BuiltinFunctions, HeapStrView(d->Name)), d) << id;
        // Kind is a set of bits, so the two properties are tested apart.
        constantSafe += (d->Kind & BuiltinConstantSafe) ? 1 : 0;
        if (d->Kind & BuiltinRedefinable)
            redefinable.insert(id);
    }
    EXPECT_EQ(constantSafe, 48);
    // Comparing the ids and not their number shows which entry gained or lost the bit.
    EXPECT_EQ(redefinable, (std::set<int>{166, 203}));
    EXPECT_EQ(BuiltinFunctions->Count, 220);

    for (int id = 0; id < ProcedureIdCapacity; ++id) {
        TBuiltinDescriptor* d = BuiltinById(BuiltinProcedureIds, std::uint16_t(id));
        // Procedures run from 1 to 81 with 31 and 35 left free, which gives the 79 entries.
        ASSERT_EQ(d != nullptr, id >= 1 && id <= 81 && id != 31 && id != 35) << id;
        if (d != nullptr)
            EXPECT_EQ(FindBuiltinByName(BuiltinProcedures, HeapStrView(d->Name)), d) << id;
    }
    EXPECT_EQ(BuiltinProcedures->Count, 79);
    EXPECT_EQ(BuiltinById(BuiltinFunctionIds, 250), nullptr);
    // A table that does not exist answers null like an unused id, so callers need only one check.
    EXPECT_EQ(BuiltinById(nullptr, 1), nullptr);
}

TEST_F(RegistryTest, EntriesCarryTheirNamesFormsTypesAndKinds)
{
    // A sample of rows in the order id, name text, form, result type and kind. Form 0 stands for a
    // null Form, as FormById(0) is null. Text 17082 occurs twice: function 94 with form 23 and
    // procedure 6 with form 44 are separate entries.
    struct Case { bool function; int id; std::uint16_t name; int form; ValueType result; std::uint16_t kind; };
    const Case cases[] = {
        {true, 2, 17042, 0, TypeLogical, 2},   {true, 4, 17096, 2, TypeString, 0},
        {true, 16, 17028, 5, TypeDate, 2},     {true, 37, 17038, 9, TypeNone, 2},
        {true, 94, 17082, 23, TypeNumber, 2},  {true, 114, 23503, 52, TypeScriptTable, 0},
        {true, 137, 17265, 65, TypeTime, 2},   {true, 166, 17338, 2, TypeLogical, 1},
        {true, 186, 17361, 110, TypeLogical, 0}, {true, 231, 17569, 155, TypeLogical, 0},
        {false, 1, 17075, 0, TypeNone, 0},     {false, 6, 17082, 44, TypeNone, 0},
        {false, 76, 17455, 136, TypeNone, 0},  {false, 81, 17570, 156, TypeNone, 0},
    };
    for (const Case& c : cases) {
        TBuiltinDescriptor* d = BuiltinById(c.function ? BuiltinFunctionIds : BuiltinProcedureIds, std::uint16_t(c.id));
        ASSERT_NE(d, nullptr) << c.id;
        EXPECT_EQ(HeapStrView(d->Name), Text(c.name)) << c.id;
        EXPECT_EQ(d->Form, FormById(c.form)) << c.id;
        EXPECT_EQ(d->ResultType, c.result) << c.id;
        EXPECT_EQ(d->Kind, c.kind) << c.id;
    }
    // The name of function 1 is the sign itself and not a text from the resources.
    TBuiltinDescriptor* question = BuiltinById(BuiltinFunctionIds, 1);
    EXPECT_EQ(HeapStrView(question->Name), "?");
    EXPECT_EQ(HeapStrView(BuiltinById(BuiltinFunctionIds, ChartFunctionId)->Name), Text(TextChartFunctionName));
    // Four names are both a function and a procedure.
    for (std::uint16_t name : {17082, 17097, 17098, 17101}) {
        // The lists are searched separately, so the caller's choice of list decides which of the
        // two entries a name means.
        EXPECT_NE(FindBuiltinByName(BuiltinFunctions, Text(name)), nullptr) << name;
        EXPECT_NE(FindBuiltinByName(BuiltinProcedures, Text(name)), nullptr) << name;
    }
}

TEST_F(RegistryTest, NamesAreFoundByTheCapitalsRule)
{
    // The column is where the cursor ends: just past the name when it is found, still at 1 when
    // not. "АБС(1)" ends at 4. In "АБСx" the next letter belongs to the word, so the shorter name
    // does not match, and "В_СТРОКУ_НУЛИ" is taken whole, to column 14, though "В_СТРОКУ" is also
    // a name.
    struct Case { std::string text; bool found; int column; };
    const Case cases[] = {
        {"?(1, 2, 3)", true, 2},
        {Cp("АБС(1)"), true, 4},
        {Cp("АБСx(1)"), false, 1},
        {Cp("АБСа"), false, 1},
        {Cp("абс(1)"), false, 1},
        {Cp("В_СТРОКУ_НУЛИ(1)"), true, 14},
        {Cp("В_СТРОКУ(1)"), true, 9},
        {"XML_TEXT", false, 1},
    };
    for (const Case& c : cases) {
        // Setting the text puts the cursor back at column 1; the expected columns count from
        // there.
        SetLexerText(ShortStr(c.text));
        TBuiltinDescriptor* d = nullptr;
        EXPECT_EQ(FindBuiltinAtCursor(BuiltinFunctions, nullptr, d), c.found) << c.text;
        EXPECT_EQ(SourceColumn, c.column) << c.text;
    }
}

TEST_F(RegistryTest, RegistrationRefusesTakenAndOutsideIds)
{
    // A refusal comes back as false and not as a replaced entry: id 6 keeps its function.
    EXPECT_FALSE(RegisterFunction("NEW_NAME", nullptr, 1, TypeNumber, 6));    // id taken
    EXPECT_FALSE(RegisterFunction("NEW_NAME", nullptr, 1, TypeNumber, 250));  // outside
    EXPECT_FALSE(RegisterProcedure("NEW_NAME", nullptr, 0, 100));
    // A name registered twice keeps the first descriptor; the second lives by id.
    TBuiltinDescriptor* first = FindBuiltinByName(BuiltinFunctions, Text(17041));
    // Id 98 is one of the gaps, so it is free to take. The name is not, and the registration still
    // succeeds.
    ASSERT_TRUE(RegisterFunction(Text(17041), nullptr, 1, TypeNumber, 98));
    EXPECT_EQ(FindBuiltinByName(BuiltinFunctions, Text(17041)), first);
    ASSERT_NE(BuiltinById(BuiltinFunctionIds, 98), nullptr);
    EXPECT_NE(BuiltinById(BuiltinFunctionIds, 98), first);
}

TEST_F(RegistryTest, ReleaseEmptiesTheTables)
{
    EXPECT_TRUE(ReleaseFunctions());
    // The second release finds nothing to free and says so with false, so calling it twice does no
    // harm.
    EXPECT_FALSE(ReleaseFunctions());
    EXPECT_EQ(BuiltinFunctions, nullptr);
    // Both lookups must answer null on released tables instead of reading them.
    EXPECT_EQ(BuiltinById(BuiltinFunctionIds, 6), nullptr);
    EXPECT_EQ(FindBuiltinByName(BuiltinFunctions, Text(17041)), nullptr);
    // Registering works again after a release and leaves the tables filled for whatever follows.
    EXPECT_TRUE(RegisterFunctions());
}

TEST_F(RegistryTest, FormsHaveTheirBlockSizes)
{
    // Every form id with its block size, by the family that defines it.
    const std::map<int, std::uint16_t> sizes = {
        // elementary, objects and text arguments
        {1, 10}, {2, 256}, {3, 2}, {20, 257}, {21, 257}, {47, 15}, {48, 1}, {49, 14}, {50, 256}, {67, 4},
        {157, 1281}, {158, 260}, {159, 260},
        // accounting data
        {4, 515}, {5, 12}, {6, 258}, {7, 4}, {8, 266}, {9, 513}, {10, 259}, {11, 6}, {12, 20}, {13, 20},
        {14, 13}, {15, 13}, {16, 13}, {17, 5}, {18, 548}, {22, 512}, {23, 14}, {24, 1}, {25, 1}, {26, 261},
        {27, 514}, {32, 512}, {33, 1024}, {34, 512}, {38, 5}, {51, 262}, {63, 516}, {72, 6}, {73, 548},
        {107, 1}, {145, 278}, {146, 256}, {147, 514}, {151, 4}, {155, 784},
        // database
        {39, 20}, {40, 302}, {41, 50}, {52, 513}, {53, 260}, {54, 513}, {55, 259}, {56, 4}, {61, 773},
        {62, 513}, {75, 512}, {77, 588}, {78, 309}, {79, 522}, {94, 772}, {95, 780}, {96, 776}, {125, 306},
        {126, 260}, {127, 517}, {141, 4}, {148, 4}, {149, 1068}, {156, 268},
        // spreadsheet and utilities
        {35, 896}, {36, 1}, {37, 340}, {44, 10}, {46, 261}, {58, 544}, {59, 904}, {64, 10}, {65, 30},
        {66, 769}, {68, 257}, {69, 768}, {70, 1}, {71, 2}, {74, 513}, {86, 512}, {140, 9},
        // system and environment
        {80, 772}, {85, 516}, {87, 512}, {88, 516}, {89, 516}, {90, 768}, {91, 513}, {92, 773}, {93, 768},
        {97, 512}, {98, 516}, {99, 512}, {100, 522}, {101, 270}, {102, 270}, {103, 512}, {104, 1280},
        {105, 768}, {106, 512}, {108, 4}, {109, 1024}, {110, 768}, {111, 512}, {112, 769}, {113, 513},
        {114, 517}, {115, 516}, {116, 260}, {117, 264}, {118, 276}, {119, 266}, {120, 264}, {121, 272},
        {122, 768}, {123, 258}, {124, 513}, {128, 776}, {129, 1024}, {130, 524}, {131, 260}, {132, 512},
        {133, 1}, {134, 512}, {135, 260}, {136, 516}, {138, 516}, {139, 512}, {142, 4}, {143, 512},
        {152, 260}, {153, 260}, {154, 516},
        // interop
        {81, 1024}, {82, 264}, {83, 256}, {84, 513}, {137, 260}, {144, 1287},
        // variables, routines and the compiler's own
        {19, 256}, {42, 533}, {43, 4}, {28, 284}, {29, 284}, {57, 266}, {60, 5},
    };
    // A map silently drops a repeated key, so the count shows an id entered twice in the table
    // above.
    ASSERT_EQ(sizes.size(), 154u);
    // The check goes both ways: a listed form must exist with its size, and an id without a row,
    // such as 30 or 45, must give null. A new form therefore needs a row and a higher count.
    for (int id = 1; id <= MaxArgumentForm; ++id) {
        const TArgumentForm* form = FormById(id);
        const auto expected = sizes.find(id);
        if (id == 150) {
            EXPECT_EQ(form, nullptr);  // comes with the chart object
            continue;
        }
        ASSERT_EQ(form != nullptr, expected != sizes.end()) << id;
        if (form != nullptr)
            EXPECT_EQ(form->BlockSize, expected->second) << id;
    }
    // Ids 0 and 201 lie outside the range, for reading as well as for registering.
    EXPECT_EQ(FormById(0), nullptr);
    EXPECT_EQ(FormById(201), nullptr);
    EXPECT_FALSE(RegisterArgumentForm(0, TArgumentForm{}));
    EXPECT_FALSE(RegisterArgumentForm(201, TArgumentForm{}));
    // Unlike a function id, a form id already taken is overwritten. This comes last because the
    // loop above expects 10 for form 1.
    TArgumentForm replacement;
    replacement.BlockSize = 77;
    ASSERT_TRUE(RegisterArgumentForm(1, replacement));
    EXPECT_EQ(FormById(1)->BlockSize, 77);
}

TEST_F(RegistryTest, MethodRowsPerObjectType)
{
    struct Case { ValueType type; int methods; };
    // Pairs of type number and method count. Types 7 and 21 lie on either side of the types with
    // rows and give 0, and so does 18, which lies between them.
    const Case cases[] = {{8, 12}, {9, 6}, {10, 2}, {11, 15}, {12, 4}, {13, 11}, {14, 7},
                          {15, 1}, {16, 33}, {17, 13}, {18, 0}, {19, 4}, {20, 6}, {7, 0}, {21, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(MethodCount(c.type), c.methods) << int(c.type);
    // Methods count from 1, so 33 is the last one of type 16. A null form has several meanings
    // here: the method reads without arguments, the type has no methods, or the number is past the
    // count, as 12 is for type 13 with its 11.
    EXPECT_EQ(MethodForm(13, 2), FormById(50));
    EXPECT_EQ(MethodForm(13, 9), FormById(157));
    EXPECT_EQ(MethodForm(13, 1), nullptr);   // reads without arguments
    EXPECT_EQ(MethodForm(16, 33), FormById(141));
    EXPECT_EQ(MethodForm(20, 4), FormById(84));
    EXPECT_EQ(MethodForm(18, 1), nullptr);   // the font has no methods
    EXPECT_EQ(MethodForm(13, 12), nullptr);
    // A form can be set only where a method row exists: type 18 has none and refuses, while method
    // 3 of type 14 is one of seven and takes form 1.
    EXPECT_FALSE(SetMethodForm(18, 1, 2));
    EXPECT_TRUE(SetMethodForm(14, 3, 1));
    EXPECT_EQ(MethodForm(14, 3), FormById(1));
}

TEST_F(RegistryTest, AFunctionWithoutItsFamilyFailsWithTheBuiltinMessage)
{
    // The chart object belongs to a later family: the call fails, named.
    ValueBuffer value;
    ValueType type = 0;
    // The name alone is evaluated, without arguments. Failing is not enough: some message must
    // hold the name, so that a script's author can tell which call it was.
    EXPECT_FALSE(Eval(Text(10295), value, type));
    bool named = false;
    for (const std::string& text : MessageTexts())
        named = named || text.find(Text(10295)) != std::string::npos;
    EXPECT_TRUE(named);
}

// Built-ins that are registered and compile but have no body yet: a call
// fails at run time with 22310. Each family that gets its bodies leaves
// this list; it ends empty. The statement words are compiled, not called.
TEST_F(RegistryTest, BuiltinsWithoutABodyAreTheKnownOnes)
{
    // To let a built-in go without a body, add its id here; once the body is in place, the test
    // fails until the id is taken out again.
    struct Family { const char* name; std::vector<int> functions, procedures; };
    const Family families[] = {
        // Its body comes with the chart object, which the blanks install.
        {"the chart object", {201}, {}},
    };
    // The keys carry the word function or procedure because the two number their entries
    // separately, and the same id can occur in both.
    std::map<std::string, std::string> kept, found;  // "function 23" -> family or name
    for (const Family& family : families) {
        for (int id : family.functions)
            kept["function " + std::to_string(id)] = family.name;
        for (int id : family.procedures)
            kept["procedure " + std::to_string(id)] = family.name;
    }
    // These procedures have a null Procedure by design, so they are left out of the search and
    // need no place on the list.
    const std::set<int> statementWords = {StatementIf,     StatementLoop, StatementBreak,
                                          StatementImport, StatementReturn, StatementObject,
                                          StatementStop,   StatementContinue, StatementSelect};
    // Unused ids give a null descriptor and are passed over; only an entry that exists without a
    // body counts.
    for (int id = 0; id < FunctionIdCapacity; ++id)
        if (TBuiltinDescriptor* d = BuiltinById(BuiltinFunctionIds, std::uint16_t(id)); d && !d->Function)
            found["function " + std::to_string(id)] = std::string(HeapStrView(d->Name));
    for (int id = 0; id < ProcedureIdCapacity; ++id)
        if (TBuiltinDescriptor* d = BuiltinById(BuiltinProcedureIds, std::uint16_t(id));
            d && !d->Procedure && statementWords.count(id) == 0)
            found["procedure " + std::to_string(id)] = std::string(HeapStrView(d->Name));
    // The two maps are compared in both directions. This loop reports a listed entry that has its
    // body, the next one an entry without a body that nobody listed. EXPECT lets one run report
    // all of them.
    for (const auto& [row, family] : kept)
        EXPECT_TRUE(found.count(row)) << row << " (" << family << ") has a body now: take it off the list";
    for (const auto& [row, name] : found)
        EXPECT_TRUE(kept.count(row)) << row << " (" << name << ") has no body and is not on the list";
}

// The families over script tables, work tables, the database server, the
// plug-in's transfers and external modules: every row of theirs has its body in the registry.
TEST_F(RegistryTest, TableAndServerFamiliesHaveTheirBodies)
{
    // Unlike the test above, this one has no exceptions: a row of these families that loses its
    // body fails here even if it is added to the list of known ones.
    struct Family { const char* name; std::vector<int> functions, procedures; };
    const Family families[] = {
        {"script tables", {114, 115, 116, 117, 227}, {}},
        {"work tables", {70, 71, 72, 77, 78}, {17, 18, 19, 20, 21, 22, 23, 24, 25}},
        {"database server and engine settings", {121, 122, 123, 150, 167, 168, 169}, {}},
        {"environment, registry and run values", {159, 179, 180, 181, 182, 205, 213, 214, 223}, {}},
        {"control commands, application actions and run output", {221}, {54, 55, 56, 62, 63, 71, 74}},
        {"folders, file attributes and wildcards", {160, 161, 162, 220, 222}, {}},
        {"downloads, mail, HTTP requests and transfer jobs", {164, 195, 196, 197, 198, 199, 207, 212}, {}},
        {"external modules", {219}, {}},
        {"field lists of record list windows", {224, 225}, {78, 79}},
        {"record list windows", {80, 87, 228}, {}},
        {"spreadsheet", {}, {77}},
        {"office templates, chart export, viewer and progress window", {165, 177, 200, 204, 215, 216}, {59, 60, 61}},
    };
    for (const Family& family : families) {
        for (int id : family.functions) {
            TBuiltinDescriptor* d = BuiltinById(BuiltinFunctionIds, std::uint16_t(id));
            // The descriptor must be there before its body is read, so a missing one ends the test
            // instead of reading through null.
            ASSERT_NE(d, nullptr) << family.name << " function " << id;
            EXPECT_NE(d->Function, nullptr) << family.name << " function " << id;
        }
        for (int id : family.procedures) {
            TBuiltinDescriptor* d = BuiltinById(BuiltinProcedureIds, std::uint16_t(id));
            ASSERT_NE(d, nullptr) << family.name << " procedure " << id;
            EXPECT_NE(d->Procedure, nullptr) << family.name << " procedure " << id;
        }
    }
}

TEST_F(RegistryTest, ConstantsAcceptOnlyConstantSafeFunctions)
{
    TScriptModule* module = Module();
    // This flag makes the parser refuse functions without the constant-safe bit.
    module->ConstantDeclaration = true;
    ValueBuffer value;
    ValueType type = 0;
    ClearScriptMessages();
    // The accepted call shows that the refusal below comes from the function itself and not from
    // calls in constants being forbidden altogether.
    EXPECT_TRUE(ParseConstantText(module, ShortStr(Cp("АБС(-1)")), value, type));
    EXPECT_FALSE(ParseConstantText(module, ShortStr(Cp("СЛУЧАЙНОЕ(3)")), value, type));
    // The refusal must also be explained by a message that holds text 17237. The list was cleared
    // above, so the message comes from these two parses.
    bool named = false;
    for (const std::string& text : MessageTexts())
        named = named || text.find(Text(17237)) != std::string::npos;
    EXPECT_TRUE(named);
}

// A plain TEST, as the font functions work on whatever object the caller passes, through
// callbacks, and need no registry.
TEST(FontObject, PropertiesAndClearedCharacterSet)
{
    struct Props {
        std::vector<std::pair<std::string, ValueType>> Added;
        std::map<std::string, long double> Numbers;
    } props;
    // The lambda captures nothing and gets the object back as the untyped pointer passed in first.
    // Added keeps the order of the calls, so the checks below also fix the places of the first,
    // second and fifth property.
    ASSERT_TRUE(DeclareFontProperties(&props, [](void* o, std::string_view name, ValueType type) {
        static_cast<Props*>(o)->Added.emplace_back(std::string(name), type);
        return true;
    }));
    ASSERT_EQ(props.Added.size(), 5u);
    EXPECT_EQ(props.Added[0], std::make_pair(Text(17151), ValueType(TypeString)));
    EXPECT_EQ(props.Added[1], std::make_pair(Text(22237), ValueType(TypeNumber)));
    EXPECT_EQ(props.Added[4], std::make_pair(Text(17305), ValueType(TypeNumber)));
    // Every value is recorded as a number whatever its property's type; only the one under text
    // 17305 is looked at.
    ASSERT_TRUE(ClearFontObject(&props, [](void* o, std::string_view name, const ValueBuffer& value) {
        static_cast<Props*>(o)->Numbers[std::string(name)] = value.Number();
        return true;
    }));
    // The subscript gives 0 for a name that was never set, so -1 proves that clearing wrote the
    // property and that its cleared state is not zero.
    EXPECT_EQ(double(props.Numbers[Text(17305)]), -1.0);
    // A callback that refuses a property makes the whole declaration fail; the result is not
    // ignored.
    EXPECT_FALSE(DeclareFontProperties(&props, [](void*, std::string_view, ValueType) { return false; }));
}

TEST_F(RegistryTest, AModuleOwnRoutineHidesARedefinableBuiltin)
{
    TScriptModule* module = Module();
    const std::string name = Text(17338);  // function 166, redefinable
    // The module's list of overridden names is what hides the built-in. It matters for redefinable
    // entries, which are functions 166 and 203.
    module->OverriddenNames->AddItem(NewHeapStr(name));
    SetLexerText(ShortStr(name + "(\"x\")"));
    TBuiltinDescriptor* d = nullptr;
    // The hidden name is reported as not found and the cursor stays at column 1, so the same word
    // can still be read as the module's own routine.
    EXPECT_FALSE(FindBuiltinAtCursor(BuiltinFunctions, module, d));
    EXPECT_EQ(SourceColumn, 1);
    // Without a module there is no list to consult, and the same text, still unread, finds
    // function 166. The registry itself was not changed.
    EXPECT_TRUE(FindBuiltinAtCursor(BuiltinFunctions, nullptr, d));
    EXPECT_EQ(d->FunctionId, 166);
}
