// The filled blank's program: made interpreted or from its compiled file,
// compiled in compile-only viewers, run in full or only prepared, and the
// check of the typed inputs that may come before.
#include <windows.h>

#include "blanks/code/document_program_hooks.h"
#include "blanks/viewer/field_cell_editor.h"
#include "blanks/viewer/field_element_view.h"
#include "blanks/viewer/viewing_machine.h"
#include "core/res_text.h"
#include "script/compiler/compiler.h"
#include "script/compiler/compiler_config.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/compiled_program_file.h"
#include "script/runtime/diagnostics_logs.h"
#include "script/runtime/script_module.h"
#include "ui/waiter.h"

namespace {

constexpr std::uint16_t kTextFillingBlank = 10376;
// Compiling only: the compiler keeps its program file and runs nothing.
constexpr std::uint32_t kCompileOnlyFlag = 0x2;

TScriptContext* MakeProgram(int kind, TViewingMachine& viewer)
{
    if (!DocumentProgramHooks.Create)
        return nullptr;
    return DocumentProgramHooks.Create(kind, viewer.Parent, BlankTitleText(viewer.Blank.Header), viewer.FileName);
}

void DisposeProgram(TScriptContext*& program)
{
    if (program && DocumentProgramHooks.Dispose)
        DocumentProgramHooks.Dispose(program);
    program = nullptr;
}

}  // namespace

TScriptContext* TViewingMachine::LoadProgram()
{
    const std::uint32_t flags = CompilerOptions | (CompileOnly ? kCompileOnlyFlag : 0);
    if (CompileOnly) {
        // The compiler reports its own errors.
        const bool compiled = CompileBlankProgram(flags);
        if (CompileResult)
            *CompileResult = compiled;
        return nullptr;
    }
    if (!BlankUsesCompiler(Blank.Header))
        return MakeProgram(kProgramInterpreted, *this);
    ShortStr compiled;
    // A compiled program that cannot be checked is compiled again.
    if (CheckCompiledProgramUpToDate(ShortStr(FileName), compiled, true) && !CompileBlankProgram(flags))
        return nullptr;
    return MakeProgram(kProgramCompiled, *this);
}

bool TViewingMachine::CompileBlankProgram(std::uint32_t flags)
{
    TScriptContext* module = MakeProgram(kProgramCompiler, *this);
    auto* compiler = dynamic_cast<TCompiler*>(module);
    bool compiled = false;
    if (compiler) {
        const TCompileOptionWords words = BlankCompileOptions(Blank.Header);
        TCompilerSettings settings;
        // A header that never had its own settings compiles with the program's.
        if (words.Words[1] != 0) {
            settings.CodeOptions = words.Words[0];
            settings.CodeBufferCapacity = words.Words[1];
            settings.ParameterBlockSize = words.Words[2];
        } else {
            settings = CompilerConfig.Settings;
        }
        SetCompilerCodeOptions(compiler, settings);
        SetCompilerOptions(compiler, flags);
        compiled = RunModule(compiler);
    }
    DisposeProgram(module);
    return compiled;
}

bool TViewingMachine::CalculateBlank(bool prepareOnly)
{
    if (!program_)
        return false;
    TWaiter* waiter = TWaiter::Create(10, LoadResString(kTextFillingBlank), 0x2000);
    Calculating = true;
    bool done = false;
    if (prepareOnly) {
        done = program_->Prepare();
    } else {
        // The print file of the last run is the blank's no longer.
        DeleteFileA("LVPRINT.TXT");
        ShortStr name, source;
        GetModuleName(program_, name);
        GetModuleSourceFile(program_, source);
        TRunLogRecord record;
        WriteRunLogStart(RunKindBlank, name, source, record);
        done = RunModule(program_);
        WriteRunLogFinish(record);
    }
    Calculating = false;
    if (waiter)
        DisposeObject(waiter);
    return done;
}

bool TViewingMachine::ValidateFields()
{
    TFieldElementView* rejected = nullptr;
    ForEachStop([&](TBlankElement& element) {
        auto* field = AsFieldView(&element);
        if (!rejected && field && field->IsInputField() && field->CellEditor && !field->CellEditor->IsEntryValid())
            rejected = field;
    });
    if (!rejected)
        return true;
    rejected->TakeFocus();
    ScrollElementIntoView(*rejected);
    rejected->ReportInvalid();
    return false;
}
