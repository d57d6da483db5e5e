// The named field lists of record list windows as scripts build, read,
// count and remove them.
#include "builtins_support.h"

#include <string>
#include <utility>
#include <vector>

#include "script/builtins/field_info.h"
#include "script/builtins/named_field_lists.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/runtime/direct_execution.h"
#include "script/runtime/direct_variables.h"
#include "script/runtime/expression_evaluator.h"
#include "script/runtime/object_variable.h"
#include "script/runtime/script_module.h"

namespace {

class FieldListBuiltinsTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        InstallScriptRunServices();
        // Lists other tests' scripts made are not this test's.
        for (const std::string& name : FieldListNames())
            DeleteFieldList(name);
    }
    // Runs the text (UTF-8 lines) as a program module.
    TScriptModule* RunText(const std::vector<const char*>& lines, bool expect = true)
    {
        std::vector<std::string> converted;
        for (const char* line : lines)
            converted.push_back(Cp(line));
        TScriptModule* module = Module(converted);
        EXPECT_EQ(RunModuleDirect(module), expect) << (MessageTexts().empty() ? "" : MessageTexts()[0]);
        return module;
    }
    std::string Value(TScriptModule* module, const char* name)
    {
        TTypedValue* variable = module->OwnVariables->Find(Cp(name));
        if (variable == nullptr)
            return "<none>";
        ValueBuffer value;
        ValueType type = 0;
        variable->GetValue(value, type);
        ShortStr text;
        ValueToText(value, type, text);
        return text.Str();
    }
};

}  // namespace

// The named field lists through the script's own calls: a duplicate name in
// another case refused (22330), the attribute letters read back in their
// order, places outside the list appending, a missing field leaving the
// variables alone, and the list gone with its last field.
TEST_F(FieldListBuiltinsTest, ListsAreBuiltReadAndRemoved)
{
    TScriptModule* module = RunText({
        "ДОБАВИТЬ_ПОЛЕ(\"Л\", \"SUM\", \"Сумма\", 12, \"*%з\", \"подсказка\")",
        "ДОБАВИТЬ_ПОЛЕ(\"Л\", \"B\", \"\", 0, \"\", \"\", 0)",
        "ДОБАВИТЬ_ПОЛЕ(\"Л\", \"A\", \"\", 0, \"\", \"\", 1)",
        "ДОБАВИТЬ_ПОЛЕ(\"Л\", \"C\", \"\", 0, \"\", \"\", 9)",
        "n = ЧИСЛО_ПОЛЕЙ_СПИСКА(\"Л\")",
        "первое = ПОЛЕ_СПИСКА(\"Л\", 1)",
        "заголовок = \"-\"",
        "ширина = -1",
        "признаки = \"-\"",
        "подсказка = \"-\"",
        "имя = ПОЛЕ_СПИСКА(\"Л\", 2, заголовок, ширина, признаки, подсказка)",
        "нет = ПОЛЕ_СПИСКА(\"Л\", 5, заголовок)",
        "УДАЛИТЬ_ПОЛЕ(\"Л\", \"sum\")",
        "после = ЧИСЛО_ПОЛЕЙ_СПИСКА(\"Л\")",
        "УДАЛИТЬ_ПОЛЕ(\"Л\", \"A\")",
        "УДАЛИТЬ_ПОЛЕ(\"Л\", \"B\")",
        "УДАЛИТЬ_ПОЛЕ(\"Л\", \"C\")",
        "конец = ЧИСЛО_ПОЛЕЙ_СПИСКА(\"Л\")",
    });
    const std::pair<const char*, const char*> expected[] = {
        {"n", "4"},         {"первое", "A"},    {"имя", "SUM"},         {"заголовок", "Сумма"}, {"ширина", "12"},
        {"признаки", "НЧЗ"}, {"подсказка", "подсказка"}, {"нет", ""}, {"после", "3"},          {"конец", "0"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(Value(module, name), Cp(value)) << name;
    EXPECT_EQ(FieldListNames().size(), 0u);

    ClearScriptMessages();
    RunText({"ДОБАВИТЬ_ПОЛЕ(\"Л\", \"SUM\")", "ДОБАВИТЬ_ПОЛЕ(\"Л\", \"Sum\")"}, false);
    const std::string twice = FormatShort2(LoadResString(22330), ShortStr("Sum"), ShortStr(Cp("Л"))).Str();
    ASSERT_FALSE(MessageTexts().empty());
    EXPECT_NE(MessageTexts()[0].find(twice), std::string::npos) << MessageTexts()[0];
    RunText({"УДАЛИТЬ_ПОЛЕ(\"Л\")", "УДАЛИТЬ_ПОЛЕ(\"НЕТ\", \"X\")"});
    EXPECT_EQ(FieldListNames().size(), 0u);
}

namespace {

struct CountedObject : TRootObject {
    static inline int Disposed = 0;
    ~CountedObject() noexcept(false) override { ++Disposed; }
};

}  // namespace

// The search by name is exact and takes the first of equal names; a list
// that is missing, empty or already disposed answers -1. Attaching replaces
// (and frees) the object attached before, nil included.
TEST(FieldInfoItems, SearchByNameAndAttaching)
{
    TItemCollection list(4, 4);
    for (const char* name : {"Sum", "sum", "", "Sum"})
        list.AddItem(CreateFieldInfo(ShortStr(name)));
    struct Case {
        const char* name;
        std::int32_t index;
    } cases[] = {{"Sum", 0}, {"sum", 1}, {"SUM", -1}, {"", 2}, {"Su", -1}, {"Sum ", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(FindFieldInfo(&list, ShortStr(c.name)), c.index) << '"' << c.name << '"';
    EXPECT_EQ(FindFieldInfo(nullptr, ShortStr("Sum")), -1);
    TItemCollection empty(1, 1);
    EXPECT_EQ(FindFieldInfo(&empty, ShortStr("")), -1);

    ShortStr name("x");
    FieldInfoGetName(static_cast<TFieldInfo*>(list.ItemAt(2)), name);
    EXPECT_TRUE(name.Empty());

    auto* info = static_cast<TFieldInfo*>(list.ItemAt(0));
    CountedObject::Disposed = 0;
    FieldInfoAttach(info, new CountedObject);
    FieldInfoAttach(info, new CountedObject);
    EXPECT_EQ(CountedObject::Disposed, 1);
    FieldInfoAttach(info, nullptr);
    EXPECT_EQ(CountedObject::Disposed, 2);
    EXPECT_EQ(info->Attached, nullptr);
}
