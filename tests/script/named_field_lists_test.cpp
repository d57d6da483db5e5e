// The program-wide named field lists and the built-ins over them: found by
// their exact name, created on demand, kept sorted; fields added at their
// place with attribute letters, read back, counted and removed.
#include "builtins_support.h"

#include <array>

#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/named_field_lists.h"

namespace {

// The lists belong to the whole program and outlive a test, so the fixture empties them both
// before and after. The helpers fill argument blocks by hand and call the built-ins directly,
// without compiling a script; Count is the exception and evaluates an expression.
class NamedFieldListsTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        Clear();
    }
    void TearDown() override
    {
        Clear();
        RegistryTest::TearDown();
    }
    static void Clear()
    {
        for (const std::string& name : FieldListNames())
            DeleteFieldList(name);
    }
    // Adds a field with the parts given (flags as the compiled call sets them).
    bool Add(const std::string& list, const std::string& field, std::uint16_t given, const std::string& caption = "",
             int width = 0, const std::string& letters = "", std::int32_t position = 0)
    {
        // The offsets must match those the built-in reads. A counted text takes 256 bytes, a
        // length and up to 255 characters, so the field name starts at 256. The position's four
        // bytes at 1283 end the block at 1287.
        std::array<std::uint8_t, 1287> block{};
        const TBlock b(block.data(), block.size());
        b.PutText(0, ShortStr(list));
        b.PutText(256, ShortStr(field));
        // Bit 1 is set whatever the caller passes. The tests add 0x02, 0x04 and 0x08 when they
        // give a caption, width and letters, and 0x20 when they give a position; a part whose bit
        // is missing counts as not given.
        b.PutByte(512, std::uint8_t(given | 1));
        b.PutText(514, ShortStr(caption));
        b.PutByte(770, std::uint8_t(width));
        b.PutText(771, ShortStr(letters));
        b.PutInt(1283, position);
        // Clears earlier messages, so that after a refused call MessageTexts starts with that
        // call's own message.
        ClearScriptMessages();
        return ProcAddField(Module(), block.data());
    }
    void Remove(const std::string& list, const char* field)
    {
        std::array<std::uint8_t, 514> block{};
        const TBlock b(block.data(), block.size());
        b.PutText(0, ShortStr(list));
        // A null field is passed as "not given", which makes the built-in remove the whole list.
        b.PutByte(256, field != nullptr ? 1 : 0);
        b.PutText(258, ShortStr(field != nullptr ? field : ""));
        EXPECT_TRUE(ProcRemoveField(Module(), block.data()));
    }
    std::string Fields(const std::string& list)
    {
        std::string names;
        // Positions count from 1. An empty name means the end of the list has been passed; the
        // limit of 10 is enough for the lists built here.
        for (int n = 1; n <= 10; ++n) {
            std::array<std::uint8_t, 278> block{};
            const TBlock b(block.data(), block.size());
            b.PutText(0, ShortStr(list));
            b.PutInt(256, n);
            b.PutByte(260, 0x20);
            ValueBuffer value;
            ValueType type = TypeNone;
            EXPECT_TRUE(FnFieldInfo(Module(), block.data(), value, type));
            if (value.Text.Length() == 0)
                break;
            names += (names.empty() ? "" : ",") + value.Text.Str();
        }
        return names;
    }
    long double Count(const std::string& list) { return Number(Text(17527) + "(\"" + list + "\")"); }
};

}  // namespace

TEST_F(NamedFieldListsTest, FoundByExactNameCreatedOnDemandAndRemoved)
{
    EXPECT_EQ(FindFieldList(Cp("Б"), false), nullptr);
    // Created before "A", yet listed after it below: the names are kept sorted, not in order of
    // creation.
    TFieldListEntries* second = FindFieldList(Cp("Б"), true);
    TFieldListEntries* first = FindFieldList("A", true);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    // The pointer was taken before list "A" was created, so adding a list must not move the
    // entries of the others.
    second->push_back({"CODE", "", 5, FieldListKey, "", ""});
    EXPECT_EQ(FindFieldList(Cp("Б"), true), second);  // an existing list is not replaced
    EXPECT_EQ(FindFieldList(Cp("Б"), false)->size(), 1u);
    EXPECT_EQ(FindFieldList("a", false), nullptr);  // letter case counts
    EXPECT_EQ(FieldListNames(), (std::vector<std::string>{"A", Cp("Б")}));
    EXPECT_TRUE(DeleteFieldList("A"));
    // Deleting a list that is no longer there answers false.
    EXPECT_FALSE(DeleteFieldList("A"));
    EXPECT_TRUE(DeleteFieldList(Cp("Б")));
    EXPECT_TRUE(FieldListNames().empty());
}

TEST_F(NamedFieldListsTest, AttributeLettersAnyCaseReadBackInOrder)
{
    // Reading back gives one fixed order and one letter per flag, whatever was typed: "*%з"
    // returns as "НЧЗ". Blanks between letters are skipped, and unknown characters set no flag.
    const struct {
        const char* Letters;
        std::uint16_t Flags;
        const char* Read;
    } cases[] = {
        {"*%з", FieldListKey | FieldListReadOnly | FieldListEditTwo, "НЧЗ"},
        {"о п и н ч з", 0x3F, "НИЧПЗО"},
        {"xyz12", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FieldListFlagsOfLetters(Cp(c.Letters)), c.Flags) << c.Letters;
        EXPECT_EQ(FieldListLettersOfFlags(c.Flags), Cp(c.Read)) << c.Letters;
    }
}

TEST_F(NamedFieldListsTest, FieldsAddedAtTheirPlaceCountedAndRemoved)
{
    ASSERT_TRUE(Add("L", "SUM", 0x02 | 0x04 | 0x08, Cp("Сумма"), 12, Cp("*з")));
    // The reference points into the list itself, so it is used up before the next field is added.
    const TFieldListEntry& sum = FindFieldList("L", false)->front();
    EXPECT_EQ(sum.Caption, Cp("Сумма"));
    EXPECT_EQ(sum.Width, 12);
    EXPECT_EQ(sum.Flags, FieldListKey | FieldListEditTwo);
    // A field of the same name in another case is refused, naming both.
    EXPECT_FALSE(Add("L", "Sum", 0));
    const std::vector<std::string> messages = MessageTexts();
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.front().find(Cp("Поле Sum уже есть в списке полей L")), std::string::npos) << messages.front();
    // Position 1 is the front. Zero, a negative number and a place past the end, such as 5 in a
    // list of three, all append. With A,SUM,B,C in the list, position 4 puts D before C.
    const struct {
        const char* Field;
        std::int32_t Position;
        const char* After;
    } places[] = {
        {"A", 1, "A,SUM"}, {"B", 0, "A,SUM,B"}, {"C", 5, "A,SUM,B,C"}, {"D", 4, "A,SUM,B,D,C"}, {"E", -1, "A,SUM,B,D,C,E"},
    };
    for (const auto& p : places) {
        ASSERT_TRUE(Add("L", p.Field, 0x20, "", 0, "", p.Position)) << p.Field;
        EXPECT_EQ(Fields("L"), p.After) << p.Field;
    }
    EXPECT_EQ(Count("L"), 6);
    EXPECT_EQ(Count("NONE"), 0);
    // Field names ignore case when removed, so "sum" takes SUM out, whereas list names must match
    // exactly.
    Remove("L", "sum");
    // A missing field or list is no error: Remove expects the built-in to succeed here too.
    Remove("L", "none");
    Remove("NONE", "A");
    EXPECT_EQ(Fields("L"), "A,B,D,C,E");
    for (const char* field : {"A", "B", "D", "C"})
        Remove("L", field);
    EXPECT_EQ(Count("L"), 1);
    Remove("L", "E");  // the last field takes the list with it
    EXPECT_EQ(FindFieldList("L", false), nullptr);
    ASSERT_TRUE(Add("M", "X", 0));
    // Without a field name the whole list goes, even though X is still in it.
    Remove("M", nullptr);
    EXPECT_TRUE(FieldListNames().empty());
}
