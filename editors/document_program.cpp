// Making and freeing the programs of document windows.
#include "editors/document_program.h"

#include <vector>

#include "blanks/code/formulae_source_lines.h"
#include "core/message_box.h"
#include "core/short_str.h"
#include "script/compiler/compiler.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/script_module.h"
#include "ui/window_base.h"


namespace {

// Creates the script program behind a document window, fills it with the owner's formulae lines
// where it needs source, and disposes of it again. A compiled program is loaded into a holder and
// only the holder's module is handed out, so disposal must find its way back from the module to
// the holder. InstallDocumentPrograms puts the create and dispose functions into the hook table
// through which the blanks reach them.
TScriptContext* LoadCompiledDocumentProgram(TWindowBase* owner, const std::string& fileName)
{
    TCompiledProgram* holder = CreateProgramFileHolder();
    if (!holder)
        return nullptr;
    ShortStr path;
    GetCompiledProgramPath(ShortStr(fileName), path);
    const std::uint8_t result = LoadCompiledProgram(holder, path, 0);
    if (const ShortStr failure = ProgramLoadFailureText(result, path); !failure.Empty() || !holder->Module) {
        if (!failure.Empty())
            ShowErrorBox(owner, failure.View());
        DisposeObject(holder);
        return nullptr;
    }
    return holder->Module;
}

}  // namespace

TScriptContext* CreateDocumentProgram(int kind, TWindowBase* owner, const std::string& title,
                                      const std::string& fileName)
{
    TScriptContext* program = nullptr;
    switch (kind) {
    case kProgramInterpreted: program = CreateScriptModule(owner, title, ModuleKindProgram, nullptr); break;
    case kProgramCompiler: program = CreateCompiler(owner); break;
    case kProgramCompiled: program = LoadCompiledDocumentProgram(owner, fileName); break;
    default: return nullptr;
    }
    if (!program)
        return nullptr;
    SetRunOwner(program, owner);
    SetModuleSourceFile(program, fileName);
    SetModuleProgramFile(program, fileName);
    SetModuleName(program, title);
    // A loaded program is already compiled and takes no source lines.
    if (kind == kProgramCompiled)
        return program;
    std::vector<std::string> lines;
    bool ok = FormulaeSourceLines(owner, lines);
    // Stops at the first line the program refuses; the half-filled program is then disposed of and
    // the caller gets null.
    for (std::size_t i = 0; ok && i < lines.size(); ++i)
        ok = program->AddLine(lines[i]);
    if (!ok) {
        DisposeDocumentProgram(program);
        return nullptr;
    }
    if (auto* compiler = dynamic_cast<TCompiler*>(program))
        SetCompilerSourceMode(compiler, true);  // the lines are the whole text, no section keyword
    return program;
}

void DisposeDocumentProgram(TScriptContext*& program)
{
    // The caller's pointer is cleared before anything is destroyed, so it never refers to a
    // program being torn down.
    TScriptContext* disposed = program;
    program = nullptr;
    if (!disposed)
        return;
    auto* loaded = dynamic_cast<TProgramModule*>(disposed);
    // The holder is disposed of only if it still names this module as its own; otherwise the
    // module goes by itself.
    if (loaded && loaded->Program && loaded->Program->Module == loaded)
        DisposeObject(loaded->Program);
    else
        DisposeObject(disposed);
}

void InstallDocumentPrograms()
{
    DocumentProgramHooks.Create = CreateDocumentProgram;
    DocumentProgramHooks.Dispose = DisposeDocumentProgram;
}
