// The compile-time symbol table: order and duplicates, routine numbering,
// hidden names, the system's names with the organisation's requisites and
// definitions, run variables in slot order, and the integer list.
#include "script_test_support.h"

#include "script/compiler/symbol_table.h"
#include "script/runtime/run_module.h"

namespace {

// Wraps a new symbol in a new entry for AddSymbol. When the table refuses the entry, it stays with
// the caller, who must dispose it.
TSymbolEntry* Variable(const char* name, std::uint8_t kind = SymbolLocalVariable)
{
    auto* symbol = new TVariableSymbol;
    symbol->Name = name;
    return new TSymbolEntry(kind, symbol);
}

}  // namespace

class SymbolTableTest : public ScriptTest {};

TEST_F(SymbolTableTest, SymbolTableFindsByteForByteAndRefusesDuplicates)
{
    TSymbolTable table;
    TSymbolEntry* entry = nullptr;
    std::int32_t index = -1;
    EXPECT_FALSE(FindSymbol(&table, "a", entry, index));
    // A failed search still sets the index, to the place where the name would be inserted; in an
    // empty table that is 0.
    EXPECT_EQ(index, 0);
    ASSERT_TRUE(AddSymbol(&table, Variable("b")));
    ASSERT_TRUE(AddSymbol(&table, Variable("B")));
    ASSERT_TRUE(AddSymbol(&table, Variable("a")));
    EXPECT_EQ(table.Count, 3);
    ASSERT_TRUE(FindSymbol(&table, "B", entry, index));
    EXPECT_EQ(entry->Symbol->Name, "B");
    // The order is by byte value: "B" is 0x42, "a" 0x61 and "b" 0x62. So "B" comes first although
    // it was added second.
    EXPECT_EQ(index, 0);
    TSymbolEntry* twice = Variable("_h_total");
    ASSERT_TRUE(AddSymbol(&table, twice));
    TSymbolEntry* again = Variable("_h_total");
    EXPECT_FALSE(AddSymbol(&table, again));
    EXPECT_TRUE(HasMessageStarting(TextNameTwice));
    // The message must not reveal a hidden name, so the quoted name is masked by asterisks.
    EXPECT_NE(MessageTexts().back().find("\"********\""), std::string::npos);
    DisposeObject(again);
}

TEST_F(SymbolTableTest, RoutinesNumberedOnceAndHiddenNames)
{
    TRoutineSymbol first, second;
    std::uint16_t counter = 0;
    NumberRoutine(&first, counter);
    // A routine that already has a number keeps it and the counter does not move: first gets 0,
    // the repeat changes nothing, second gets 1, and the counter ends at 2.
    NumberRoutine(&first, counter);
    NumberRoutine(&second, counter);
    EXPECT_EQ(first.Number, 0);
    EXPECT_EQ(second.Number, 1);
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(DisplayName("_h_total"), "********");
    // The prefix by itself is not a hidden name; something must follow it. The prefix also counts
    // with case, so "_H_" hides nothing.
    EXPECT_EQ(DisplayName("_h_"), "_h_");
    EXPECT_FALSE(IsHiddenName("_H_x"));
}

TEST(SymbolTableIntegerList, DefaultsOutsideAndGrowth)
{
    // The list starts with one element, so index 1 is still outside and yields the default 9,
    // while the 7 added next lands at index 1.
    TIntegerList list(5);
    EXPECT_EQ(list.At(-1, 9), 9);
    EXPECT_EQ(list.At(1, 9), 9);
    EXPECT_TRUE(list.Add(7));
    EXPECT_TRUE(list.SetCount(4, 0));
    // SetCount only grows the list. Asked for 2 when there are 4, it refuses and the count stays
    // as it was.
    EXPECT_FALSE(list.SetCount(2, 0));
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.IndexOf(7), 1);
    EXPECT_FALSE(list.Contains(3));
}

namespace {
// The two name providers take no argument for the case at hand, so the loop passes each case's
// names through these.
std::string RequisiteName, DefinitionName;
bool Requisites(std::vector<std::pair<std::string, ValueType>>& names)
{
    names = {{RequisiteName, TypeString}};
    return true;
}
bool Definitions(std::vector<std::pair<std::string, ValueType>>& names)
{
    names = {{DefinitionName, TypeNumber}};
    return true;
}
}  // namespace

TEST_F(SymbolTableTest, RequisitesAndDefinitionsMayNotRepeatASystemName)
{
    // ScriptTest::SetUp does not reset these sources, so the test saves them and puts them back at
    // the end.
    const TSymbolNameSources saved = SymbolNameSources;
    SymbolNameSources = {Requisites, Definitions};
    struct Case {
        std::string Requisite, Definition;
        bool Built;
        std::uint16_t Message;
    } cases[] = {
        {Cp("Банк"), Cp("Ставка"), true, 0},
        {Text(17180), Cp("Ставка"), false, TextRequisiteTwice},  // a common method's name
        {Cp("Банк"), Cp("Банк"), false, TextDefinitionTwice},
    };
    for (const Case& c : cases) {
        ClearScriptMessages();
        RequisiteName = c.Requisite;
        DefinitionName = c.Definition;
        TSymbolTable table;
        EXPECT_EQ(BuildGlobalNameTable(&table), c.Built) << c.Requisite;
        if (c.Built) {
            TSymbolEntry* entry = nullptr;
            std::int32_t index = 0;
            ASSERT_TRUE(FindSymbol(&table, c.Requisite, entry, index));
            EXPECT_EQ(entry->Kind, SymbolRequisite);
            ASSERT_TRUE(FindSymbol(&table, c.Definition, entry, index));
            EXPECT_EQ(entry->Kind, SymbolDefinition);
            EXPECT_EQ(entry->Symbol->Type, TypeNumber);
            // These symbols have no place among the run variables, which the slot -1 marks.
            EXPECT_EQ(static_cast<TVariableSymbol*>(entry->Symbol)->Slot, -1);
            continue;
        }
        EXPECT_TRUE(HasMessageStarting(TextNameTwice)) << c.Requisite;
        // A clash leaves two messages: the general one about a name used twice, then one that says
        // whether a requisite or a definition caused it.
        ASSERT_EQ(MessageTexts().size(), 2u);
        EXPECT_NE(MessageTexts()[1].find(c.Definition == c.Requisite ? c.Definition : c.Requisite), std::string::npos);
        // Only the first five characters are compared, because further on the message has the
        // clashing name filled in.
        EXPECT_EQ(MessageTexts()[1].substr(0, 5), Text(c.Message).substr(0, 5));
    }
    SymbolNameSources = saved;
}

TEST_F(SymbolTableTest, RunVariablesLandAtTheirSlots)
{
    TVariableSymbol a, b, c;
    a.Slot = 0;
    b.Slot = 1;
    b.Type = TypeString;
    c.Slot = 2;
    c.Type = TypeArray;
    TVariableVector vector;
    // The slots 0, 1 and 2 match the positions in the vector, so each variable can be reached by
    // its symbol's slot.
    ASSERT_TRUE(CreateRunVariables({&a, &b, &c}, &vector));
    ASSERT_EQ(vector.Count(), 3u);
    EXPECT_EQ(vector.At(1)->Type, TypeString);
    EXPECT_NE(dynamic_cast<TArrayVariable*>(vector.At(2)), nullptr);
    // A gap in the slots fails at the symbol after it.
    TVariableVector gap;
    c.Type = TypeNumber;
    // After slot 0 the next position is 1, but the symbol asks for slot 2, so the call fails
    // there. The variable made before the gap stays in the vector, hence the count of 1.
    EXPECT_FALSE(CreateRunVariables({&a, &c}, &gap));
    EXPECT_EQ(gap.Count(), 1u);
    EXPECT_FALSE(CreateRunVariables({&a}, nullptr));
}
