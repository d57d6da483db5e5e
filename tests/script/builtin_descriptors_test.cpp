// Built-in names at the lexer position and direct calls.
#include "script_test_support.h"

#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/constants.h"
#include "script/compiler/lexer.h"

namespace {

// Checks how built-ins are found by name at the lexer's position and how they are called while
// constants are read. The fixture fills a list with small handlers and installs it as the global
// BuiltinFunctions, so both explicit lookups and ReadConstantToken reach the same descriptors. For
// a built-in with parameters, the form's parser fills a raw block that the handler then reads, so
// the two must agree on its layout. Handlers report failure by returning false.
bool Fortytwo(TScriptContext*, void*, ValueBuffer& value, ValueType& type)
{
    value.SetNumber(42);
    type = TypeNumber;
    return true;
}

bool Fails(TScriptContext*, void*, ValueBuffer&, ValueType&) { return false; }

// Records the last block given to Twice, so a test can see that the handler received one.
void* SeenBlock = nullptr;
bool Twice(TScriptContext*, void* block, ValueBuffer& value, ValueType& type)
{
    SeenBlock = block;
    long double x = 0;
    // Copies the 10 bytes that ParseOneNumber wrote, which is also the form's BlockSize; x starts
    // at zero, so its padding is defined.
    std::memcpy(&x, block, 10);
    value.SetNumber(2 * x);
    type = TypeNumber;
    return true;
}

bool ParseOneNumber(TScriptContext* module, void* block)
{
    long double x = 0;
    // On a parse failure the block is left untouched and false is passed on.
    if (!ExpectParenNumber(module, x))
        return false;
    std::memcpy(block, &x, 10);
    return true;
}

}  // namespace

class BuiltinsTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        table_ = new TBuiltinList;
        TArgumentForm form;
        form.ParseConstants = ParseOneNumber;
        form.BlockSize = 10;
        // The form must be registered before FormById(1) is used for a descriptor below.
        ASSERT_TRUE(RegisterArgumentForm(1, form));
        table_->AddItem(TBuiltinDescriptor::Create(Cp("СОРОК_ДВА"), nullptr, Fortytwo, nullptr, TypeNumber, 10, 0));
        table_->AddItem(TBuiltinDescriptor::Create(Cp("ДВАЖДЫ"), nullptr, Twice, FormById(1), TypeNumber, 11, BuiltinConstantSafe));
        table_->AddItem(TBuiltinDescriptor::Create("FAIL", nullptr, Fails, nullptr, TypeNumber, 12, 0));
        table_->AddItem(TBuiltinDescriptor::Create("?", nullptr, Fortytwo, nullptr, TypeNumber, 1, 2));
        BuiltinFunctions = table_;
    }
    void TearDown() override
    {
        // The global is cleared before the list it points to is disposed, so it never refers to a
        // freed list.
        BuiltinFunctions = nullptr;
        DisposeObject(table_);
        FreeArgumentForms();
        ScriptTest::TearDown();
    }
    TBuiltinList* table_ = nullptr;
};

TEST_F(BuiltinsTest, NamesInCapitalsAreFound)
{
    struct Case { std::string text; bool found; int column; };
    // The column is where the lexer stands afterwards, counted from 1. The nine-character name
    // leaves it at 10, two leading spaces make that 12, and a failed search leaves it at 1.
    const Case cases[] = {
        {Cp("СОРОК_ДВА("), true, 10},
        {Cp("  СОРОК_ДВА"), true, 12},
        {Cp("СОРОК_ДВАа"), false, 1},     // goes on with a small letter
        {Cp("СОРОК_ДВАx"), false, 1},
        {Cp("СОРОК_ДВА1"), false, 1},     // a digit belongs to the name
        {Cp("СОРОК"), false, 1},          // a prefix is not the name
        {Cp("сорок_два"), false, 1},
        {"?(1, 2, 3)", true, 2},
    };
    for (const Case& c : cases) {
        SetLexerText(ShortStr(c.text));
        TBuiltinDescriptor* found = nullptr;
        EXPECT_EQ(FindBuiltinAtCursor(table_, nullptr, found), c.found) << c.text;
        EXPECT_EQ(SourceColumn, c.column) << c.text;
    }
    EXPECT_NE(FindBuiltinByName(table_, Cp("ДВАЖДЫ")), nullptr);
    EXPECT_EQ(FindBuiltinByName(table_, Cp("ДВАЖД")), nullptr);
    EXPECT_EQ(FindBuiltinByName(nullptr, "FAIL"), nullptr);
}

TEST_F(BuiltinsTest, OverriddenNamesAreSkipped)
{
    TScriptModule* module = Module();
    // The descriptor stays in the list; only the module's own list of overridden names hides it,
    // and the cursor must not move.
    AddTextIfAbsent(module->OverriddenNames, Cp("СОРОК_ДВА"));
    SetLexerText(ShortStr(Cp("СОРОК_ДВА")));
    TBuiltinDescriptor* found = nullptr;
    EXPECT_FALSE(FindBuiltinAtCursor(table_, module, found));
    EXPECT_EQ(SourceColumn, 1);
}

TEST_F(BuiltinsTest, DirectCallsInConstants)
{
    ValueBuffer value;
    ValueType type = 0;
    SeenBlock = nullptr;
    SetLexerText(ShortStr(Cp("ДВАЖДЫ(4) + СОРОК_ДВА")));
    ASSERT_TRUE(ReadConstantToken(nullptr, value, type));
    // The whole expression is evaluated: 2 * 4 from the call plus 42 gives 50.
    EXPECT_EQ(value.Number(), 50);

    TBuiltinDescriptor* plain = FindBuiltinByName(table_, Cp("СОРОК_ДВА"));
    EXPECT_TRUE(CallBuiltinStatementDirect(nullptr, plain));
    EXPECT_NE(SeenBlock, nullptr);  // ДВАЖДЫ above got its parameter block

    SetLexerText("FAIL");
    EXPECT_FALSE(ReadConstantToken(nullptr, value, type));
    // The handler only returned false; the message with the built-in's name comes from the code
    // that called it.
    EXPECT_EQ(MessageTexts().back(), FormatShort1(LoadResString(22310), "FAIL").Str());

    // A constant declaration takes only constant-safe built-ins.
    ClearScriptMessages();
    TScriptModule* module = Module();
    module->ConstantDeclaration = true;
    SetLexerText(ShortStr(Cp("СОРОК_ДВА")));
    EXPECT_FALSE(ReadConstantToken(module, value, type));
    EXPECT_EQ(MessageTexts().back(), FormatShort1(LoadResString(22309), ShortStr(Cp("СОРОК_ДВА"))).Str());
    // This built-in was created with BuiltinConstantSafe, so the same module accepts it and 2 * 1
    // gives 2.
    SetLexerText(ShortStr(Cp("ДВАЖДЫ(1)")));
    type = 0;
    EXPECT_TRUE(ReadConstantToken(module, value, type));
    EXPECT_EQ(value.Number(), 2);
}

TEST_F(BuiltinsTest, FormTable)
{
    EXPECT_EQ(FormById(0), nullptr);
    // Identifiers 0 and 201 lie just outside the table, for lookup and registration alike.
    EXPECT_EQ(FormById(201), nullptr);
    EXPECT_FALSE(RegisterArgumentForm(0, TArgumentForm()));
    EXPECT_FALSE(RegisterArgumentForm(201, TArgumentForm()));
    TArgumentForm other;
    other.BlockSize = 256;
    // Form 1 already exists from SetUp, so this shows that registering again replaces it: the
    // block size goes from 10 to 256.
    ASSERT_TRUE(RegisterArgumentForm(1, other));
    EXPECT_EQ(FormById(1)->BlockSize, 256);
}
