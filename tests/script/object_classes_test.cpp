// The built-ins' object classes on the run time: a text file object made by
// its constructor functions, written and read back by a script, and the
// font object's cleared character set.
#include "builtins_support.h"

#include <filesystem>

#include "core/message_box.h"
#include "script/builtins/font_object.h"
#include "script/builtins/object_classes.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/direct_execution.h"

namespace {

// Has the signature of MessageBoxA, because BoxFunction holds either of the two.
int WINAPI AnswerOk(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }

}  // namespace

class ObjectClassesTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        InstallScriptRunServices();
        // A failed open is reported in a box: answered at once.
        BoxFunction = AnswerOk;
        path_ = (std::filesystem::temp_directory_path() / "lv_object_classes.txt").string();
        // The error_code form does not throw when there is no file to remove, which is the usual
        // case here.
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
        BoxFunction = &MessageBoxA;
        RegistryTest::TearDown();
    }
    std::string Run(const std::vector<const char*>& lines, const char* name)
    {
        std::vector<std::string> converted;
        for (const char* line : lines) {
            std::string text = line;
            // Each search starts again from the beginning of the text, so the loop ends provided
            // that path_ does not itself contain "PATH" in capitals.
            for (std::size_t at; (at = text.find("PATH")) != std::string::npos;)
                text.replace(at, 4, path_);
            converted.push_back(Cp(text.c_str()));
        }
        TScriptModule* module = Module(converted);
        const bool ran = RunModuleDirect(module);
        // The messages are gathered before the check so that a failed run shows its reasons.
        std::string all;
        for (const std::string& m : MessageTexts())
            all += m + "\n";
        EXPECT_TRUE(ran) << all;
        // Names in the module are in the ANSI code page, so the name is converted just as the
        // script lines were.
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
    // The script adds the last bar only if the end of file is reported after two reads, so
    // "первая|вторая|" checks both lines and the end. f is closed before g opens the same file.
    EXPECT_EQ(Run({"ОБЪЕКТ(f, ТИП_ФАЙЛ)", "ОБЪЕКТ(g, ТИП_ФАЙЛ)", "f = СОЗДАТЬ_ФАЙЛ(\"PATH\")", "f.ЗАПИСАТЬ(\"первая\")", "f.ЗАПИСАТЬ(\"вторая\")", "f.ЗАКРЫТЬ",
                   "g = ОТКРЫТЬ_ФАЙЛ(\"PATH\")", "a = g.ЧИТАТЬ", "b = g.ЧИТАТЬ", "e = g.КОНЕЦ_ФАЙЛА",
                   "s = a + \"|\" + b", "ЕСЛИ e ТО s = s + \"|\" КОНЕЦ_ЕСЛИ"},
                  "s"),
              Cp("первая|вторая|"));
    // Appending keeps what was there.
    EXPECT_EQ(Run({"ОБЪЕКТ(f, ТИП_ФАЙЛ)", "ОБЪЕКТ(g, ТИП_ФАЙЛ)", "f = ДОПИСАТЬ_ФАЙЛ(\"PATH\")", "f.ЗАПИСАТЬ(\"третья\")", "f.ЗАКРЫТЬ", "g = ОТКРЫТЬ_ФАЙЛ(\"PATH\")",
                   "a = g.ЧИТАТЬ", "a = g.ЧИТАТЬ", "a = g.ЧИТАТЬ"},
                  "a"),
              Cp("третья"));
}

TEST_F(ObjectClassesTest, ConstructorOfAMissingFileLeavesNoObject)
{
    // SetUp has removed the file, so opening it fails and the run stops.
    TScriptModule* module = Module({Cp("f = ОТКРЫТЬ_ФАЙЛ(\"") + path_ + "\")"});
    EXPECT_FALSE(RunModuleDirect(module));
    // The list of temporary objects may never have been created or may be empty; either way the
    // failed constructor left nothing behind.
    EXPECT_TRUE(module->TemporaryObjects == nullptr || module->TemporaryObjects->Count == 0);
}

TEST_F(ObjectClassesTest, FontObjectClearsItsCharacterSet)
{
    // Made without a script, so the test owns the variable and disposes of it at the end.
    TObjectVariable* font = CreateVariableForType("font", TypeFont);
    ASSERT_NE(font, nullptr);
    ValueBuffer value;
    ValueType type = 0;
    ASSERT_TRUE(FindObjectProperty(font, Text(TextFontCharSet), value, type));
    // A cleared character set reads as -1, which no real character set number can be mistaken for.
    EXPECT_EQ(value.Number(), -1);
    EXPECT_EQ(font->Properties->Count, 5);
    DisposeObject(font);
}

