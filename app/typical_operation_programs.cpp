#include "app/typical_operation_programs.h"

#include "app/script_programs.h"
#include "app/typical_op_binder.h"
#include "app/typical_op_run_modules.h"
#include "app/typical_operation_runs.h"
#include "core/file_utils.h"
#include "core/item_collection.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "editors/program_set_export.h"
#include "script/builtins/typical_op_field_file.h"
#include "script/compiler/compiler.h"
#include "script/compiler/form_entries.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/compiled_program_file.h"
#include "script/runtime/diagnostics_logs.h"
#include "script/runtime/run_module.h"
#include "script/runtime/script_messages.h"
#include "ui/window_base.h"

namespace {

constexpr std::uint16_t kTextLoadFailures[] = {22130, 22131, 22132, 22133, 22134, 22136};
// Compiled programs of typical operations carry no kind flag of their own.
constexpr std::uint32_t kTypicalOpProgramFlags = 0;
// Programs written before this version stored the names of the field file
// in lower case as well.
constexpr char kUpperNamesBefore[] = "1.006";

// The typical operation's compiler: the block of the ".TOP" file compiled
// into the program file the operation names, and the dialog's fields into
// the field file beside it. Messages count lines in the ".TOP" file.
class TTypicalOpCompiler : public TCompiler {
public:
    std::string CompiledPath;
    std::int32_t FirstLine = 0;

    void AddMessage(TScriptMessage* message) override
    {
        TCompiler::AddMessage(message);
        PlaceTypicalOpMessage(dynamic_cast<TTypicalOpBinder*>(HandlerTable), FirstLine, message);
    }
    // The dialog's fields are the program's variables of their names, and
    // entries by which the loaded program's fields find them again.
    bool CompileWithProgress(bool& stopped, std::int32_t& line) override
    {
        auto* binder = dynamic_cast<TTypicalOpBinder*>(HandlerTable);
        for (int i = 0; binder != nullptr && i < binder->FieldCount(); ++i) {
            TFormFieldDescriptor* field = binder->Field(i);
            TElementEntry entry;
            entry.Kind = ElementField;
            entry.Type = field->ValueKind;
            entry.Scope = ElementScopeGlobal;
            entry.Text = field->Name;
            ValueBuffer value;
            ValueType type = field->ValueKind;
            const bool declared = PutElementValue(ShortStr(HeapStrView(field->Name)),
                                                  reinterpret_cast<const std::uint8_t*>(&entry), value, type);
            entry.Text = nullptr;  // the field's own
            if (!declared) {
                stopped = false;
                line = -1;
                return false;
            }
        }
        return TCompiler::CompileWithProgress(stopped, line);
    }
    // Run-time positions count in the ".TOP" file too.
    std::int32_t PositionLineOffset() override { return FirstLine; }
    void GetCompiledProgramTarget(ShortStr& path) override { path.Assign(CompiledPath); }
    bool SaveCompiledProgram(const ShortStr& name, std::uint32_t mode) override
    {
        return SaveTypicalOpProgram(name, mode);
    }
    // The compiled program first, then its field file: the field file's
    // write answers, as a run needs both.
    bool SaveTypicalOpProgram(const ShortStr& name, std::uint32_t mode)
    {
        if (!TCompiler::SaveCompiledProgram(name, mode | kTypicalOpProgramFlags))
            return false;
        auto* binder = dynamic_cast<TTypicalOpBinder*>(HandlerTable);
        return binder != nullptr && WriteVfxFile(binder, binder->Labels, FieldFilePathOf(CompiledPath));
    }
};

// The file times compared to the second, as the file systems of other work
// places keep them.
bool NotLaterToTheSecond(TFileTime a, TFileTime b)
{
    a.Millisecond = b.Millisecond = 0;
    return FileTimeNotLater(a, b);
}

bool Exists(const std::string& path) { return FileExistsShort(ShortStr(path)); }

void DisposeCompiler(TTypicalOpCompiler* compiler) { DisposeObject(compiler); }

}  // namespace

std::string TypicalOpCompiledPath(const TTypicalOperation& operation)
{
    ShortStr path;
    GetCompiledProgramPathFor(ShortStr(operation.ProgramFile), path);
    ShortStr withExtension;
    ForceFileExt(path, ShortStr("LVX"), withExtension);
    return UpperShort(withExtension).Str();
}

bool TypicalProgramNeedsCompile(const TTypicalOperation& operation, bool badHeaderAnswer)
{
    const ShortStr compiledPath(TypicalOpCompiledPath(operation));
    const std::string fieldFile = FieldFilePathOf(compiledPath.Str());
    TFileTime compiled, fieldTime;
    if (!GetFileTime(compiledPath, compiled) || !GetFileTime(ShortStr(fieldFile), fieldTime))
        return true;
    const ShortStr source(operation.SourceFile);
    TFileTime newest;
    ShortStr newestName;
    if (!FindNewestProgramSource(source, compiledPath, newest, newestName)) {
        LogCompiledProgramProblem(source, compiledPath, newestName, badHeaderAnswer);
        return badHeaderAnswer;
    }
    const bool programOld = NotLaterToTheSecond(compiled, newest);
    if (programOld || NotLaterToTheSecond(fieldTime, newest)) {
        LogCompiledProgramOutdated(source, compiledPath, programOld ? compiled : fieldTime, newest, newestName);
        return true;
    }
    return false;
}

bool CompileTypicalOperation(const TTypicalOperation& operation, std::uint32_t options)
{
    if (operation.TextOnly || operation.Unclosed)
        return false;
    std::vector<std::string> lines;
    if (!ReadTypicalOperationLines(operation, lines))
        return false;
    std::unique_ptr<TTypicalOpCompiler, void (*)(TTypicalOpCompiler*)> compiler(
        new (std::nothrow) TTypicalOpCompiler, DisposeCompiler);
    if (compiler && !ConstructCompiler(compiler.get(), nullptr, CompilerMain, nullptr))
        compiler.reset();
    if (!compiler) {
        ReportFatalNoModule(LoadResString(TextCompilerNotCreated));
        return false;
    }
    compiler->CompiledPath = TypicalOpCompiledPath(operation);
    compiler->FirstLine = operation.FirstLine;
    SetCompilerOptions(compiler.get(), options);
    SetModuleSourceFile(compiler.get(), operation.SourceFile);
    SetModuleProgramFile(compiler.get(), operation.SourceFile);
    SetModuleName(compiler.get(), operation.Name);
    TTypicalOpBinder* binder = CreateTypicalOpBinder(compiler.get());
    if (binder == nullptr)
        return false;
    SetModuleHandlerTable(compiler.get(), binder);
    // The dialog's layout goes to the field file; the code is in its sections.
    const bool layout = TypicalOpHasLayout(lines);
    if (layout) {
        // The markup is read as a text document reads it (its fixed texts
        // too), by a module of that kind whose messages count in the file.
        TTypicalOpInterpModule* reader = TTypicalOpInterpModule::Make(operation, ModuleKindTextDocument);
        bool parsed = reader != nullptr;
        for (const std::string& line : lines)
            parsed = parsed && reader->AddLine(line);
        parsed = parsed && ParseTypicalOpLayout(reader, *binder, lines);
        if (!parsed && reader != nullptr)
            ShowRunErrors(reader);
        DisposeObject(reader);
        if (!parsed)
            return false;
        for (int i = 0; i < binder->FieldCount(); ++i)
            SetDescriptorRunContext(binder->Field(i), compiler.get());
    }
    return RunCompilerOverLines(compiler.get(), lines, !layout);
}

int CompileTypicalOperationProgram(const TTypicalOperation& operation, bool checkFresh, std::uint32_t options)
{
    if (operation.TextOnly)
        return 3;
    if (checkFresh && !TypicalProgramNeedsCompile(operation, true))
        return 2;
    return CompileTypicalOperation(operation, options) ? 0 : 1;
}

bool PrepareTypicalOperationProgram(const TTypicalOperation& operation)
{
    if (!TypicalProgramNeedsCompile(operation, false))
        return true;
    return CompileTypicalOperation(operation, SettingsCompileOptions() | 1);
}

TLoadedTypicalOp LoadTypicalOperationProgram(const TTypicalOperation& operation)
{
    TLoadedTypicalOp holder(CreateProgramFileHolder(), [](TCompiledProgram* program) { DisposeObject(program); });
    if (!holder)
        return holder;
    const ShortStr compiledPath(TypicalOpCompiledPath(operation));
    const std::uint8_t result = LoadCompiledProgram(holder.get(), compiledPath, kTypicalOpProgramFlags);
    if (result >= LoadFailed && result <= LoadWrongKind) {
        ShortStr shown;
        RelativeToCurrentDir(compiledPath, shown);
        ShowErrorBox(nullptr, LoadResString(kTextLoadFailures[result - 1]).Str() + " (" + shown.Str() + ")");
        holder.reset();
        return holder;
    }
    TProgramModule* module = holder->Module;
    TTypicalOpBinder* fields = module != nullptr ? CreateTypicalOpBinder(module) : nullptr;
    if (result != LoadOk || fields == nullptr) {
        holder.reset();
        return holder;
    }
    SetModuleName(module, operation.Name);
    SetModuleSourceFile(module, operation.SourceFile);
    SetModuleProgramFile(module, operation.SourceFile);
    SetModuleHandlerTable(module, fields);
    const bool upperNames = holder->FormatVersion < kUpperNamesBefore;
    TCompiledProgram* program = holder.get();
    // A field's compiled handler is the program's entry of its name; the
    // descriptor gets its own copy, as it disposes what it holds.
    const auto handlerFor = [program](std::string_view name) -> TRootObject* {
        TProgramEntry* entry = FindProgramEntry(program->Entries, name);
        if (entry == nullptr)
            return nullptr;
        auto* copy = new (std::nothrow) TProgramEntry;
        if (copy == nullptr)
            return nullptr;
        copy->Name = NewHeapStr(HeapStrView(entry->Name));
        copy->Type = entry->Type;
        copy->Flags = entry->Flags;
        copy->Code = entry->Code;
        return copy;
    };
    if (!ReadVfxFile(fields, fields->Labels, FieldFilePathOf(compiledPath.Str()), upperNames, handlerFor))
        holder.reset();
    return holder;
}

namespace {

// The operation at the line, from the file's own list or the program's.
template <class Action>
bool WithOperationAt(const std::string& file, int line, Action action)
{
    const auto own = LoadTypicalOperationsOfFile(file);
    const TTypicalOperation* operation = FindTypicalOperationAt(file, line, own.get());
    return operation != nullptr && !operation->TextOnly && action(*operation);
}

}  // namespace

bool CompileTypicalOperationAtLine(const std::string& file, int line)
{
    return WithOperationAt(file, line, [](const TTypicalOperation& operation) {
        // Shown with the end wait and the error source, as the editor's
        // compile of a program.
        return CompileTypicalOperation(operation, SettingsCompileOptions() | 7);
    });
}

bool ExportTypicalOperationProgram(TWindowBase* window, const std::string& file, int line)
{
    return WithOperationAt(file, line, [&](const TTypicalOperation& operation) {
        return ExportProgramSetWithVfx(window, operation.SourceFile, UpperShort(ShortStr(operation.ProgramFile)).Str());
    });
}
