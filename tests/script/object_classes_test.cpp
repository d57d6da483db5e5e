// The built-ins' object classes on the run time: a text file object made by
// its constructor functions, written and read back by a script, and the
// font object's cleared character set.
#include "builtins_support.h"

#include <filesystem>

#include "script/builtins/font_object.h"
#include "script/builtins/object_classes.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/direct_execution.h"

class ObjectClassesTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        InstallScriptRunServices();
        path_ = (std::filesystem::temp_directory_path() / "lv_object_classes.txt").string();
        std::filesystem::remove(path_);
    }
    void TearDown() override
    {
        std::filesystem::remove(path_);
        RegistryTest::TearDown();
    }
    std::string Run(const std::vector<const char*>& lines, const char* name)
    {
        std::vector<std::string> converted;
        for (const char* line : lines) {
            std::string text = line;
            for (std::size_t at; (at = text.find("PATH")) != std::string::npos;)
                text.replace(at, 4, path_);
            converted.push_back(Cp(text.c_str()));
        }
        TScriptModule* module = Module(converted);
        EXPECT_TRUE(RunModuleDirect(module)) << (MessageTexts().empty() ? "" : MessageTexts()[0]);
        TTypedValue* variable = module->OwnVariables->Find(Cp(name));
        if (variable == nullptr)
            return "<none>";
        ValueBuffer value;
        ValueType type = 0;
        variable->GetValue(value, type);
        ShortStr text;
        ValueToText(value, type, text);
        return std::string(text.View());
    }
    std::string path_;
};

TEST_F(ObjectClassesTest, TextFileWrittenAndReadBackByAScript)
{
    EXPECT_EQ(Run({"f = СОЗДАТЬ_ФАЙЛ(\"PATH\")", "f.ЗАПИСАТЬ(\"первая\")", "f.ЗАПИСАТЬ(\"вторая\")", "f.ЗАКРЫТЬ",
                   "g = ОТКРЫТЬ_ФАЙЛ(\"PATH\")", "a = g.ЧИТАТЬ", "b = g.ЧИТАТЬ", "e = g.КОНЕЦ_ФАЙЛА",
                   "s = a + \"|\" + b + \"|\" + e"},
                  "s"),
              Cp("первая|вторая|") + Text(17042));
    // Appending keeps what was there.
    EXPECT_EQ(Run({"f = ДОПИСАТЬ_ФАЙЛ(\"PATH\")", "f.ЗАПИСАТЬ(\"третья\")", "f.ЗАКРЫТЬ", "g = ОТКРЫТЬ_ФАЙЛ(\"PATH\")",
                   "a = g.ЧИТАТЬ", "a = g.ЧИТАТЬ", "a = g.ЧИТАТЬ"},
                  "a"),
              Cp("третья"));
}

TEST_F(ObjectClassesTest, ConstructorOfAMissingFileLeavesNoObject)
{
    TScriptModule* module = Module({Cp("f = ОТКРЫТЬ_ФАЙЛ(\"") + path_ + "\")"});
    EXPECT_FALSE(RunModuleDirect(module));
    EXPECT_TRUE(module->TemporaryObjects == nullptr || module->TemporaryObjects->Count == 0);
}

TEST_F(ObjectClassesTest, FontObjectClearsItsCharacterSet)
{
    TObjectVariable* font = CreateVariableForType("font", TypeFont);
    ASSERT_NE(font, nullptr);
    ValueBuffer value;
    ValueType type = 0;
    ASSERT_TRUE(FindObjectProperty(font, Text(TextFontCharSet), value, type));
    EXPECT_EQ(value.Number(), -1);
    EXPECT_EQ(font->Properties->Count, 5);
    DisposeObject(font);
}
