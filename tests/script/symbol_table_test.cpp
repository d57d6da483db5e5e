// The compile-time symbol table: order and duplicates, routine numbering,
// hidden names and the integer list.
#include "script_test_support.h"

#include "script/compiler/symbol_table.h"

namespace {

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
    EXPECT_EQ(index, 0);
    ASSERT_TRUE(AddSymbol(&table, Variable("b")));
    ASSERT_TRUE(AddSymbol(&table, Variable("B")));
    ASSERT_TRUE(AddSymbol(&table, Variable("a")));
    EXPECT_EQ(table.Count, 3);
    ASSERT_TRUE(FindSymbol(&table, "B", entry, index));
    EXPECT_EQ(entry->Symbol->Name, "B");
    EXPECT_EQ(index, 0);
    TSymbolEntry* twice = Variable("_h_total");
    ASSERT_TRUE(AddSymbol(&table, twice));
    TSymbolEntry* again = Variable("_h_total");
    EXPECT_FALSE(AddSymbol(&table, again));
    EXPECT_TRUE(HasMessageStarting(TextNameTwice));
    EXPECT_NE(MessageTexts().back().find("\"********\""), std::string::npos);
    DisposeObject(again);
}

TEST_F(SymbolTableTest, RoutinesNumberedOnceAndHiddenNames)
{
    TRoutineSymbol first, second;
    std::uint16_t counter = 0;
    NumberRoutine(&first, counter);
    NumberRoutine(&first, counter);
    NumberRoutine(&second, counter);
    EXPECT_EQ(first.Number, 0);
    EXPECT_EQ(second.Number, 1);
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(DisplayName("_h_total"), "********");
    EXPECT_EQ(DisplayName("_h_"), "_h_");
    EXPECT_FALSE(IsHiddenName("_H_x"));
}

TEST(SymbolTableIntegerList, DefaultsOutsideAndGrowth)
{
    TIntegerList list(5);
    EXPECT_EQ(list.At(-1, 9), 9);
    EXPECT_EQ(list.At(1, 9), 9);
    EXPECT_TRUE(list.Add(7));
    EXPECT_TRUE(list.SetCount(4, 0));
    EXPECT_FALSE(list.SetCount(2, 0));
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.IndexOf(7), 1);
    EXPECT_FALSE(list.Contains(3));
}
