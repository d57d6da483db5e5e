// Calls of library routines by a library and a routine name from an
// interpreted module: the handler call with three texts, the value call
// through temporary variables and the field call; typed quotes stay text,
// names that are no routine names or file paths are refused.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "blank_script_support.h"
#include "blanks/code/library_routine_call.h"
#include "core/message_box.h"
#include "script/builtins/builtin_tables.h"
#include "script/compiler/lexer.h"
#include "script/compiler/library_call.h"
#include "script/compiler/script_library.h"
#include "script/runtime/direct_execution.h"
#include "script/runtime/direct_variables.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"

namespace {

// The replacement for the message box is a plain function without room for a context pointer, so
// what it records has to be global. SetUp empties it.
std::vector<std::string> Boxes;
// Stands in for the message box: it keeps the text and answers OK at once, so a script that shows
// a message does not wait for a user.
int WINAPI AnswerBox(HWND, LPCSTR text, LPCSTR, UINT)
{
    Boxes.emplace_back(text ? text : "");
    return IDOK;
}

// Each test gets a library folder with the routines of "EVENTS" and an interpreted module to call
// them from. The message box function is swapped for the recording one and put back afterwards.
class LibraryRoutineCallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = std::make_unique<TScriptLibraryFolder>("lv_routine_call");
        ASSERT_TRUE(library->Ready);
        Boxes.clear();
        savedBox = BoxFunction;
        BoxFunction = AnswerBox;
        // The routines differ in what they do with their variable and result. The first shows its
        // three texts joined by "|". The next appends "!" and answers true, the third changes the
        // variable but answers false, the fourth changes it without setting a result, and the last
        // turns it into the number 5 and answers true.
        TScriptLibraryFolder::Write("EVENTS", {
                                                  "ПРОЦЕДУРА Событие(СТРОКА: e, a, b)",
                                                  "  СООБЩЕНИЕ(e + \"|\" + a + \"|\" + b)",
                                                  "КОНЕЦ_ПРОЦЕДУРЫ",
                                                  "ПРОЦЕДУРА ЛОГИЧЕСКОЕ: Дополнить(ПЕРЕМЕННАЯ СТРОКА: v)",
                                                  "  v = v + \"!\"",
                                                  "  Дополнить = ИСТИНА",
                                                  "КОНЕЦ_ПРОЦЕДУРЫ",
                                                  "ПРОЦЕДУРА ЛОГИЧЕСКОЕ: Отказ(ПЕРЕМЕННАЯ СТРОКА: v)",
                                                  "  v = \"нет\"",
                                                  "  Отказ = ЛОЖЬ",
                                                  "КОНЕЦ_ПРОЦЕДУРЫ",
                                                  "ПРОЦЕДУРА ЛОГИЧЕСКОЕ: Молча(ПЕРЕМЕННАЯ СТРОКА: v)",
                                                  "  v = v + \"?\"",
                                                  "КОНЕЦ_ПРОЦЕДУРЫ",
                                                  "ПРОЦЕДУРА ЛОГИЧЕСКОЕ: ВЧисло(ПЕРЕМЕННАЯ v)",
                                                  "  v = 5",
                                                  "  ВЧисло = ИСТИНА",
                                                  "КОНЕЦ_ПРОЦЕДУРЫ",
                                              });
        module = CreateScriptModule(nullptr, "TEST", ModuleKindProgram, nullptr);
        ASSERT_NE(module, nullptr);
        module->InterpreterModule = true;
    }
    // The module is disposed while the library folder still exists, then the folder goes, and the
    // saved message box function returns last.
    void TearDown() override
    {
        DisposeObject(module);
        library.reset();
        BoxFunction = savedBox;
    }
    // Writes a variable of the module; the fourth argument of AccessVariable makes the call a
    // write, and TextOf passes false there to read. Names are converted with Cp so that Cyrillic
    // ones match the script's code page.
    void SetText(const char* name, const std::string& text)
    {
        ValueBuffer value;
        value.Text = ShortStr(text);
        ValueType type = TypeString;
        ASSERT_TRUE(AccessVariable(module, ShortStr(Cp(name)), false, true, value, type));
    }
    std::string TextOf(const char* name)
    {
        ValueBuffer value;
        ValueType type = TypeNone;
        if (!AccessVariable(module, ShortStr(Cp(name)), false, false, value, type))
            return "<none>";
        return value.Text.Str();
    }
    // Joins the collected script messages, one per line, to explain a failed call in the test
    // output.
    std::string Messages()
    {
        std::string all;
        for (TScriptMessage* m : ScriptMessages().Messages)
            all += std::string(m->TextView()) + "\n";
        return all;
    }

    std::unique_ptr<TScriptLibraryFolder> library;
    TScriptModule* module = nullptr;
    MessageBoxFunction savedBox = nullptr;
};

TEST_F(LibraryRoutineCallTest, HandlerCallPassesTypedTextsAsTheyStand)
{
    struct Case {
        std::string argument, second;
    };
    const Case cases[] = {
        {"Sum", "12.50"},
        {"", ""},
        // Quotes in typed data stay text: no call of another routine runs.
        {"Note", "a\",\"b\") + Отказ(x) + (\""},
        {"\"", "\"\""},
        {"Note", Cp("кавычка \" и \\ обратная черта")},
    };
    for (const Case& c : cases) {
        Boxes.clear();
        // The routine named inside the quoted case would set x to "нет" if the typed text were run
        // as script. Finding "untouched" afterwards shows that it was passed as data only.
        SetText("x", "untouched");
        EXPECT_TRUE(CallLibraryFunctionArgs(module, "Shift+F2", c.argument, c.second, "EVENTS",
                                            Cp("Событие"), nullptr))
            << c.second << "\n" << Messages();
        ASSERT_EQ(Boxes.size(), 1u) << c.second;
        EXPECT_EQ(Boxes[0], "Shift+F2|" + c.argument + "|" + c.second);
        EXPECT_EQ(TextOf("x"), "untouched");
    }
    // Texts too long for one call are shortened, never cut inside a quote pair.
    const std::string quotes(200, '"');
    EXPECT_TRUE(CallLibraryFunctionArgs(module, "E", quotes, quotes, "EVENTS", Cp("Событие"), nullptr));
    ASSERT_FALSE(Boxes.empty());
    // The box list is not cleared after the loop, but the older entries begin with "Shift+F2|", so
    // the prefix check below would notice if this call had shown nothing. How many quotes survive
    // is left open; only a stray character would fail.
    const std::string got = Boxes.back();
    EXPECT_EQ(got.rfind("E|\"", 0), 0u) << got;
    EXPECT_EQ(got.find_first_not_of("E|\""), std::string::npos) << got;
}

TEST_F(LibraryRoutineCallTest, NamesThatAreNoRoutineOrFileAreRefused)
{
    // Each pair has one bad half: a library name that closes its quotes and goes on with script, a
    // routine name with a call attached, a name starting with a digit, an empty name on either
    // side, and a line break.
    const std::pair<std::string, std::string> refused[] = {
        {"EVENTS\"].X(1)+[\"EVENTS", Cp("Событие")},
        {"EVENTS", Cp("Событие(\"a\",\"b\",\"c\")+Отказ")},
        {"EVENTS", "1abc"},
        {"EVENTS", ""},
        {"", Cp("Событие")},
        {std::string("EVE\nNTS"), Cp("Событие")},
    };
    for (const auto& [library, routine] : refused)
        EXPECT_FALSE(CallLibraryFunctionArgs(module, "E", "", "", library, routine, nullptr)) << library << routine;
    // The routine would have shown a box if it had run, so an empty list proves the refusals came
    // before the call. A full path with blanks and a name with Cyrillic letters and an underscore
    // must still be accepted.
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(IsLibraryFileName("C:\\LV\\LIB\\MY LIB.LVL"));
    EXPECT_TRUE(IsPlainRoutineName(Cp("Событие_2")));
    EXPECT_FALSE(CallLibraryFunctionArgs(nullptr, "E", "", "", "EVENTS", Cp("Событие"), nullptr));
    EXPECT_FALSE(CallLibraryFunctionArgs(module, "E", "", "", "EVENTS", "Missing", nullptr));
}

TEST_F(LibraryRoutineCallTest, ValueAndFieldCallsReadBackOnlyATrueAnswerOfAFittingType)
{
    // Temporary variables are numbered from a running counter, so the test notes where it stands
    // and checks the steps relative to it.
    const std::uint32_t before = LastTemporaryNumber();
    ValueBuffer value;
    value.Text = ShortStr("abc");
    bool result = false;
    ASSERT_TRUE(CallLibraryFunction(module, TypeString, value, result, "EVENTS", Cp("Дополнить"), "", nullptr))
        << Messages();
    EXPECT_TRUE(result);
    EXPECT_EQ(value.Text.Str(), "abc!");
    EXPECT_EQ(LastTemporaryNumber(), before + 1);
    // The temporary variable outlives the call and still holds what the routine left in it, here
    // "abc!". The next call takes the following number instead of using it again.
    EXPECT_EQ(TextOf(("__TmpVar" + std::to_string(before + 1)).c_str()), "abc!");

    // False: a success that leaves the value as it was.
    ASSERT_TRUE(CallLibraryFunction(module, TypeString, value, result, "EVENTS", Cp("Отказ"), "", nullptr));
    EXPECT_FALSE(result);
    EXPECT_EQ(value.Text.Str(), "abc!");
    EXPECT_EQ(LastTemporaryNumber(), before + 2);

    // A number where a string is expected: the routine ran, the call failed.
    EXPECT_FALSE(CallLibraryFunction(module, TypeString, value, result, "EVENTS", Cp("ВЧисло"), "", nullptr));
    EXPECT_EQ(value.Text.Str(), "abc!");

    // The field call sets the named variable and reads it back.
    ValueBuffer field;
    field.Text = ShortStr("x");
    // Here the variable has the field's own name, "Sum", instead of a temporary one, so the script
    // can use it under that name later.
    ASSERT_TRUE(CallFieldLibraryFunction(module, field, TypeString, result, "EVENTS", Cp("Дополнить"), "Sum",
                                         nullptr));
    EXPECT_TRUE(result);
    EXPECT_EQ(field.Text.Str(), "x!");
    EXPECT_EQ(TextOf("Sum"), "x!");
    // The field name becomes part of the call as well, so one that carries a bracket and a second
    // call is refused like the library and routine names.
    EXPECT_FALSE(CallFieldLibraryFunction(module, field, TypeString, result, "EVENTS", Cp("Дополнить"),
                                          "Sum) + Отказ(y", nullptr));
    // A field's logical function that never sets its result accepts; the
    // value call of the same function afterwards does not.
    ASSERT_TRUE(CallFieldLibraryFunction(module, field, TypeString, result, "EVENTS", Cp("Молча"), "Sum", nullptr));
    EXPECT_TRUE(result);
    EXPECT_EQ(field.Text.Str(), "x!?");
    // The routine appended another "?" to its temporary variable, but the unset result counts as
    // false here, so the caller's text stays "x!?".
    ASSERT_TRUE(CallLibraryFunction(module, TypeString, field, result, "EVENTS", Cp("Молча"), "", nullptr));
    EXPECT_FALSE(result);
    EXPECT_EQ(field.Text.Str(), "x!?");

    // A definition and a requisite both fit where a string is wanted, while a string does not fit
    // a number. This is the rule behind the failed call with the number 5 above.
    EXPECT_TRUE(ReadBackTypeFits(TypeString, TypeDefinition));
    EXPECT_TRUE(ReadBackTypeFits(TypeString, TypeRequisite));
    EXPECT_FALSE(ReadBackTypeFits(TypeNumber, TypeString));
}

}  // namespace
