// The programs of document windows: which kinds are made, the formulae
// lines they take from their window, and a compiled program that does not
// load (its failure named with the file, no program).
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "blanks/editor/blank_editor.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "editors/document_program.h"
#include "script/compiler/compiler.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/script_module.h"
#include "tests/core/cp1251.h"
#include "ui/window.h"

namespace {

// The list is a static inside a function and outlives each test, so a test sees only its own boxes
// because SetUp clears it.
std::vector<std::string>& ShownBoxes()
{
    static std::vector<std::string> texts;
    return texts;
}
// Stands in for the message box through BoxFunction, so no modal window stops the run. A null text
// is stored as an empty string, since a std::string cannot be built from null.
int WINAPI RecordShownBox(HWND, LPCSTR text, LPCSTR, UINT)
{
    ShownBoxes().push_back(text ? text : "");
    return IDOK;
}

class DocumentProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // BoxFunction and the whole compiled-folder setting are saved before they are overwritten,
        // as both are globals that other tests in the process would otherwise inherit.
        InitLocaleModule();
        savedBox = BoxFunction;
        BoxFunction = &RecordShownBox;
        ShownBoxes().clear();
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        folder = std::string(temp) + "lv_docprog";
        CreateDirectoryA(folder.c_str(), nullptr);
        savedFolder = CompiledFolderSetting;
        CompiledFolderSetting.Folder = ShortStr(folder);
        CompiledFolderSetting.Flags = 0;
        // Only a path: no SALES.BLW is written, and the tests use it just as the name passed to
        // the program.
        blank = folder + "\\SALES.BLW";
        editor = std::make_unique<TBlankEditor>(nullptr, blank);
    }
    void TearDown() override
    {
        // The editor goes first, while the box recorder and the test's folder setting still stand,
        // so a box raised during its destruction would be recorded rather than shown.
        editor.reset();
        CompiledFolderSetting = savedFolder;
        BoxFunction = savedBox;
        // RemoveDirectory takes only an empty folder, so the one file a test may leave there is
        // deleted before it.
        DeleteFileA((folder + "\\SALES.LVX").c_str());
        RemoveDirectoryA(folder.c_str());
    }
    // Program lines are numbered from 1 to LineCount inclusive, so a loop from 0 would ask for a
    // line outside that range.
    static std::vector<std::string> LinesOf(TScriptContext* program)
    {
        std::vector<std::string> lines;
        ShortStr line;
        for (std::int32_t i = 1; i <= program->LineCount(); ++i) {
            program->ReadLine(line, ShortStr::MaxLength, 0, i);
            lines.push_back(line.Str());
        }
        return lines;
    }

    std::string folder, blank;
    std::unique_ptr<TBlankEditor> editor;
    TCompiledFolderSetting savedFolder;
    MessageBoxFunction savedBox = nullptr;
};

TEST_F(DocumentProgramTest, ModulesAndCompilersTakeTheWindowsFormulae)
{
    editor->Blank.Formulae = {TTextLine(Cp1251("ВЫЧИСЛИТЬ")), TTextLine("a = 1"), TTextLine(Cp1251("конец"))};
    const std::vector<std::string> expected = {"", "a = 1", "", Cp1251("КОНЕЦ")};
    for (int kind : {kProgramInterpreted, kProgramCompiler}) {
        TScriptContext* program = CreateDocumentProgram(kind, editor.get(), "Sales", blank);
        ASSERT_NE(program, nullptr) << kind;
        EXPECT_EQ(LinesOf(program), expected) << kind;
        EXPECT_EQ(GetRunOwner(program), editor.get());
        ShortStr name, source, file;
        GetModuleName(program, name);
        GetModuleSourceFile(program, source);
        GetModuleProgramFile(program, file);
        EXPECT_EQ(name.Str(), "Sales");
        EXPECT_EQ(source.Str(), blank);
        EXPECT_EQ(file.Str(), blank);
        if (auto* compiler = dynamic_cast<TCompiler*>(program))
            EXPECT_FALSE(compiler->SectionMode);  // the lines need no section keyword
        else
            EXPECT_EQ(program->GetRunMode(), RunModeInterpreter);
        // The pointer is passed so that the call can reset it; the next line relies on it being
        // null afterwards.
        DisposeDocumentProgram(program);
        EXPECT_EQ(program, nullptr);
    }
    // No formulae: the one empty line the window shows.
    editor->Blank.Formulae.clear();
    TScriptContext* empty = CreateDocumentProgram(kProgramInterpreted, editor.get(), "Sales", blank);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(LinesOf(empty), (std::vector<std::string>{"", Cp1251("КОНЕЦ")}));
    DisposeDocumentProgram(empty);
    EXPECT_TRUE(ShownBoxes().empty());
}

TEST_F(DocumentProgramTest, NoLinesNoKindOrNoCompiledProgramMakeNothing)
{
    TWindow plain(nullptr, "plain");  // a window without formulae
    EXPECT_EQ(CreateDocumentProgram(kProgramInterpreted, &plain, "T", blank), nullptr);
    EXPECT_EQ(CreateDocumentProgram(kProgramCompiler, nullptr, "T", blank), nullptr);
    for (int kind : {0, 4, -1})
        EXPECT_EQ(CreateDocumentProgram(kind, editor.get(), "T", blank), nullptr) << kind;
    EXPECT_TRUE(ShownBoxes().empty());

    // A missing and a foreign compiled file: each named in its box.
    const std::string compiled = folder + "\\SALES.LVX";
    // Null bytes mean that no file is written; text is the resource id of the message expected for
    // that case.
    struct Case {
        const char* bytes;
        std::uint16_t text;
    } cases[] = {{nullptr, 22131}, {"not a program at all, only text", 22132}};
    for (const Case& c : cases) {
        // Deleting first makes the missing-file case hold even if an earlier run left a SALES.LVX
        // behind.
        DeleteFileA(compiled.c_str());
        if (c.bytes)
            std::ofstream(compiled, std::ios::binary) << c.bytes;
        ShownBoxes().clear();
        EXPECT_EQ(CreateDocumentProgram(kProgramCompiled, editor.get(), "T", blank), nullptr);
        ASSERT_EQ(ShownBoxes().size(), 1u);
        // rfind with position 0 can match only at the start, so this is a prefix test: the
        // resource text, then " (", with the file name and ")" checked next.
        EXPECT_EQ(ShownBoxes()[0].rfind(LoadResString(c.text).Str() + " (", 0), 0u) << ShownBoxes()[0];
        EXPECT_NE(ShownBoxes()[0].find("SALES.LVX)"), std::string::npos) << ShownBoxes()[0];
    }
}

}  // namespace
