// The script reference for script writers (docs/script-language.md) and the
// registry name the same built-ins: every name of tables A and B has a
// "### NAME" section with its arguments, result and an example, and every
// such section names a registered built-in.
#include "builtins_support.h"

#include "script/compiler/compiler.h"
#include "script/runtime/compiled_program.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace {

// A section of the built-in chapters: its heading's name and the lines below
// it, in code page 1251 like the registry's names.
using TDocSections = std::map<std::string, std::vector<std::string>>;

std::string ReferencePath()
{
    std::string path = std::string("Z:") + LV_SOURCE_DIR + "/docs/script-language.md";
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// The "### " sections under the chapters whose "## " heading begins with
// "Встроенные"; a name that heads two sections is listed in duplicates.
TDocSections ReadBuiltinSections(std::vector<std::string>& duplicates)
{
    std::ifstream file(ReferencePath(), std::ios::binary);
    std::stringstream utf8;
    utf8 << file.rdbuf();
    std::istringstream text(Cp(utf8.str().c_str()));
    const std::string chapterPrefix = "## " + Cp("Встроенные");
    TDocSections sections;
    bool inChapter = false;
    std::vector<std::string>* current = nullptr;
    std::string line;
    while (std::getline(text, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("## ", 0) == 0 || line.rfind("# ", 0) == 0) {
            inChapter = line.rfind(chapterPrefix, 0) == 0;
            current = nullptr;
        } else if (inChapter && line.rfind("### ", 0) == 0) {
            const std::string name = line.substr(4);
            if (sections.count(name) != 0)
                duplicates.push_back(name);
            current = &sections[name];
        } else if (current != nullptr) {
            current->push_back(line);
        }
    }
    return sections;
}

// The example lines of a section: the texts between backquotes on its
// "Пример:" line (a name that is both a function and a procedure has two).
std::vector<std::string> Examples(const std::string& line)
{
    std::vector<std::string> examples;
    for (std::size_t open = line.find('`'); open != std::string::npos; open = line.find('`', open)) {
        const std::size_t close = line.find('`', open + 1);
        if (close == std::string::npos)
            break;
        examples.push_back(line.substr(open + 1, close - open - 1));
        open = close + 1;
    }
    return examples;
}

// The variables that the examples read, each example being compiled after
// them as a program of its own.
const char* const ExampleContext[] = {
    "Итог = 0", "Сумма = 0", "x = 0", "y = 0", "n = 1", "i = 1", "Ш = 0", "В = 0", "Строк = 0", "Сост = 0",
    "Всего = 0", "Готово = 0", "Файлов = 0", "Ошибок = 0", "Текст = \"\"", "Остаток = \"\"", "Стр = \"\"",
    "К = \"\"", "К2 = \"\"", "Кем = \"\"", "Код = \"\"", "Где = \"\"", "Файл = \"\"", "Заголовок = \"\"",
    "Книга = \"\"", "Взято = ЛОЖЬ", "Снято = ЛОЖЬ", "Цены!1 = 5", "ОБЪЕКТ(Список, ТИП_СТРОКИ)",
    "ОБЪЕКТ(Строки, ТИП_СТРОКИ)", "ОБЪЕКТ(Слова, ТИП_СТРОКИ)", "ОБЪЕКТ(Адреса, ТИП_СТРОКИ)",
    "ОБЪЕКТ(Файлы, ТИП_СТРОКИ)", "ОБЪЕКТ(Кому, ТИП_СТРОКИ)", "ОБЪЕКТ(Шрифт, ТИП_ШРИФТ)", "ОБЪЕКТ(Т, ТИП_ТАБЛИЦА)",
};

// Examples that compile only where they belong: in the code of a typical
// operation, in a procedure, or with a library of the script writer's.
const char* const ExamplesInTheirContext[] = {"ДИАЛОГ_ОПЕРАЦИИ", "ВОЗВРАТ", "ИМПОРТ", "ВЫЗВАТЬ_ПРОЦЕДУРЫ"};

// A code page 1251 name as UTF-8, for the failure messages.
std::string Utf8(const std::string& text)
{
    const int wide = MultiByteToWideChar(1251, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring buffer(std::size_t(wide), L'\0');
    MultiByteToWideChar(1251, 0, text.data(), int(text.size()), buffer.data(), wide);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, buffer.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string utf8(std::size_t(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, buffer.data(), wide, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

std::set<std::string> RegisteredNames()
{
    std::set<std::string> names;
    for (int id = 0; id < FunctionIdCapacity; ++id)
        if (TBuiltinDescriptor* d = BuiltinById(BuiltinFunctionIds, std::uint16_t(id)))
            names.insert(std::string(HeapStrView(d->Name)));
    for (int id = 0; id < ProcedureIdCapacity; ++id)
        if (TBuiltinDescriptor* d = BuiltinById(BuiltinProcedureIds, std::uint16_t(id)))
            names.insert(std::string(HeapStrView(d->Name)));
    return names;
}

std::vector<std::string> Undocumented(const std::set<std::string>& names, const TDocSections& sections)
{
    std::vector<std::string> missing;
    for (const std::string& name : names)
        if (sections.count(name) == 0)
            missing.push_back(name);
    return missing;
}

// The line of the section that starts with the label, or none.
const std::string* LabelledLine(const std::vector<std::string>& lines, const std::string& label)
{
    for (const std::string& line : lines) {
        const std::size_t start = line.find_first_not_of("- ");
        if (start != std::string::npos && line.compare(start, label.size(), label) == 0)
            return &line;
    }
    return nullptr;
}

}  // namespace

TEST_F(RegistryTest, ReferenceDescribesEveryBuiltinAndNoOther)
{
    std::vector<std::string> duplicates;
    const TDocSections sections = ReadBuiltinSections(duplicates);
    ASSERT_FALSE(sections.empty()) << ReferencePath();
    EXPECT_TRUE(duplicates.empty()) << Utf8(duplicates.front());

    const std::set<std::string> names = RegisteredNames();
    // 220 functions and 79 procedures, four names in both tables.
    EXPECT_EQ(names.size(), 295u);
    for (const std::string& name : Undocumented(names, sections))
        ADD_FAILURE() << "no section for the built-in " << Utf8(name);
    for (const auto& [name, lines] : sections) {
        EXPECT_EQ(names.count(name), 1u) << "a section for no built-in: " << Utf8(name);
        EXPECT_NE(LabelledLine(lines, Cp("Аргументы:")), nullptr) << Utf8(name);
        EXPECT_NE(LabelledLine(lines, Cp("Результат:")), nullptr) << Utf8(name);
        const std::string* example = LabelledLine(lines, Cp("Пример:"));
        ASSERT_NE(example, nullptr) << Utf8(name);
        EXPECT_NE(example->find(name), std::string::npos) << "the example does not call " << Utf8(name);
    }
}

TEST_F(RegistryTest, BuiltinAddedWithoutSectionIsFound)
{
    std::vector<std::string> duplicates;
    const TDocSections sections = ReadBuiltinSections(duplicates);
    ASSERT_TRUE(RegisterFunction(Cp("НОВАЯ_ФУНКЦИЯ"), nullptr, 1, TypeNumber, 98));
    ASSERT_TRUE(RegisterProcedure(Cp("НОВАЯ_ПРОЦЕДУРА"), nullptr, 0, 31));
    const std::vector<std::string> missing = Undocumented(RegisteredNames(), sections);
    EXPECT_EQ(missing, (std::vector<std::string>{Cp("НОВАЯ_ПРОЦЕДУРА"), Cp("НОВАЯ_ФУНКЦИЯ")}));
}

TEST_F(RegistryTest, ReferenceExamplesCompile)
{
    std::vector<std::string> duplicates;
    const TDocSections sections = ReadBuiltinSections(duplicates);
    ASSERT_FALSE(sections.empty());
    std::set<std::string> skipped;
    for (const char* name : ExamplesInTheirContext)
        skipped.insert(Cp(name));
    ShortStr programFile;
    GetCompiledProgramPath(ShortStr("DOCEXAMPLE.SRC"), programFile);
    int compiled = 0;
    for (const auto& [name, lines] : sections) {
        const std::string* line = LabelledLine(lines, Cp("Пример:"));
        if (line == nullptr || skipped.count(name) != 0)
            continue;
        for (const std::string& example : Examples(*line)) {
            TCompiler* compiler = CreateCompiler(nullptr);
            ASSERT_NE(compiler, nullptr);
            ClearScriptMessages();
            SetCompilerSourceMode(compiler, true);
            SetModuleSourceFile(compiler, "DOCEXAMPLE.SRC");
            for (const char* context : ExampleContext)
                compiler->AddLine(Cp(context));
            compiler->AddLine(example);
            compiler->AddLine(Text(17073));
            std::string messages;
            if (!compiler->Run())
                for (const std::string& text : MessageTexts())
                    messages += Utf8(text) + "; ";
            EXPECT_TRUE(messages.empty()) << Utf8(example) << ": " << messages;
            compiled += messages.empty() ? 1 : 0;
            DisposeObject(compiler);
            DeleteFileA(std::string(programFile.View()).c_str());
        }
    }
    EXPECT_GT(compiled, 290);
}
