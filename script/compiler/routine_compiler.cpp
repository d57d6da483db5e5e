// Routine compilation.
#include "script/compiler/routine_compiler.h"

#include "core/res_text.h"
#include "script/compiler/compile_progress.h"
#include "script/compiler/compiler.h"
#include "script/compiler/expression_compiler.h"
#include "script/compiler/lexer.h"
#include "script/compiler/library_import.h"
#include "script/compiler/statement_compiler.h"
#include "script/runtime/byte_code.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/object_variable.h"
#include "script/runtime/run_module.h"
#include "script/runtime/script_messages.h"

using namespace bytecode;

namespace {

// The capacity handed to CreateRoutineCompileContext for the body's byte code; it bounds nothing
// in the CodeBytes buffer that CompileProgramText fills first.
constexpr std::uint32_t ContextCodeSize = 0xfff8;
constexpr std::uint32_t ContextVectorSize = 8191;

// Decides both which importer symbols are lent to the body and which symbols left in the body's
// table go back to the importer. The two uses must agree: a kind lent but not moved back would be
// lost when the body declares one itself.
bool IsGlobalKind(std::uint8_t kind)
{
    return kind == SymbolGlobalVariable || kind == SymbolGlobalArray || kind == SymbolBoundRoutine ||
           kind == SymbolRoutine || kind == SymbolConstant;
}

// Compiles one routine body as a program text of its own. Symbols holds the body's locals plus
// borrowed entries for the importer's globals, and line numbers count from the body's first line
// until FirstLine shifts them to lines of the library file.
class TRoutineCompiler : public TCompiler {
public:
    TRoutineSymbol* Routine = nullptr;
    std::int32_t FirstLine = 1;  // the body's first line in the library file
    // The borrowed entries now standing in Symbols. An entry is listed here only after its
    // insertion, so RemoveCopies never looks for one that was not inserted.
    std::vector<TSymbolEntry*> Copies;

    void AddMessage(TScriptMessage* message) override
    {
        TCompiler::AddMessage(message);
        if (message != nullptr && message->Line > 0)
            message->Line += FirstLine - 1;
    }
    TScriptContext* GetParent() override { return Importer; }
    std::int32_t PositionLineOffset() override { return FirstLine - 1; }
    ValueType GetOwnObjectType() override { return Routine->ObjectType; }
    bool CompileOwnNameAssignment(CodeBytes& code, TSymbolEntry* entry) override
    {
        // Only an assignment to the name of the routine being compiled sets its result; for
        // another routine's name the caller is told that nothing was emitted.
        if (entry->Symbol != Routine)
            return false;
        return EmitStatementOpcode(this, code, OpResult);
    }
    bool CompileProgramText(TRunModule* module) override;

    // The early returns of CompileProgramText leave the borrowed entries in place, so they are
    // taken out here, while the base class and its symbol table still exist. After a successful
    // compile the list is already empty.
    ~TRoutineCompiler() noexcept(false) override { RemoveCopies(); }

    void RemoveCopies()
    {
        for (TSymbolEntry* copy : Copies) {
            Symbols->Remove(copy);
            DisposeObject(copy);
        }
        Copies.clear();
    }
};

// Fills the symbol table (globals, parameters, own properties), copies the body's lines out of the
// shared library text, then emits parameter intake, statements, parameter return and the end
// opcode. The finished code and the run variables go into the activation passed as module, which
// must therefore be a TFunctionActivation.
bool TRoutineCompiler::CompileProgramText(TRunModule* module)
{
    auto* context = static_cast<TFunctionActivation*>(module);
    LocalVariableCount = 0;
    LocalArrayCount = 0;
    SetModuleSourceFile(this, Routine->Source);
    SetModuleName(this, DisplayName(Routine->Name));
    if (!ReportCompileProgress(this, StageRoutine, 0, 0, DisplayName(Routine->Name)))
        return false;

    // The globals of every imported library are visible in the body.
    TSymbolTable* importer = Importer->Symbols;
    for (std::int32_t i = 0; i < importer->Count; ++i) {
        TSymbolEntry* entry = importer->At(i);
        if (!IsGlobalKind(entry->Kind))
            continue;
        auto* copy = new (std::nothrow) TSymbolEntry(entry->Kind, entry->Symbol, false);
        if (copy == nullptr)
            return false;
        TSymbolEntry* existing = nullptr;
        std::int32_t index = 0;
        // FindSymbol also yields the insertion index that keeps the table in its search order. A
        // name already present, such as a built-in, stops the compile; the copy is not yet in
        // Copies and has to be disposed of here.
        if (FindSymbol(Symbols, entry->Symbol->Name, existing, index)) {
            ReportSymbolClash(this, entry->Symbol->Name, existing);
            DisposeObject(copy);
            return false;
        }
        Symbols->InsertAt(index, copy);
        Copies.push_back(copy);
    }
    // The opcodes below address parameter i as local i, so parameters are declared in list order
    // and before the body can declare locals of its own.
    for (const TParameterSymbol& parameter : Routine->Parameters)
        if (DeclareLocal(this, parameter.Name, parameter.Type, false) == nullptr)
            return false;
    if (IsObjectType(Routine->ObjectType)) {
        // A temporary object of the routine's object type, made only to read the names and types
        // of its properties, so the body can use them as plain names. It is disposed of on each
        // way out of this block.
        TObjectVariable* object = CreateVariableForType("", Routine->ObjectType);
        for (std::int32_t i = 0; object != nullptr && object->Properties != nullptr && i < object->Properties->Count;
             ++i) {
            TTypedValue* property = object->Properties->At(i);
            auto* symbol = new (std::nothrow) TVariableSymbol;
            if (symbol == nullptr) {
                DisposeObject(object);
                return false;
            }
            symbol->Name = std::string(property->NameView());
            symbol->Type = property->Type;
            if (!DeclareSymbol(this, SymbolOwnProperty, symbol)) {
                DisposeObject(object);
                return false;
            }
        }
        DisposeObject(object);
    }

    // The body's lines: from the end of the header to the end keyword.
    const auto found = Shared->LibraryLines.find(Routine->Source);
    if (found == Shared->LibraryLines.end()) {
        ReportFatalError(this, ShortStr(std::string(LoadResString(TextLibraryNotOpened).View()) + " " + Routine->Source));
        return false;
    }
    const std::vector<std::string>& lines = found->second;
    const std::size_t first = std::size_t(Routine->Line) + Routine->BodyLines;  // 1-based
    FirstLine = std::int32_t(first);
    for (std::size_t n = first; n >= 1 && n <= lines.size(); ++n) {
        std::string text = lines[n - 1];
        // The body may begin on the header's last line, at 1-based BodyColumn. Column 5 drops the
        // first four characters; a line shorter than that gives an empty text, because substr
        // would throw for a start beyond the end.
        if (n == first)
            text = Routine->BodyColumn > 1 && Routine->BodyColumn - 1u <= text.size() ? text.substr(Routine->BodyColumn - 1u)
                   : Routine->BodyColumn > 1                                        ? std::string()
                                                                                    : text;
        if (!AddLine(text))
            return false;
        // The line with the end keyword is added before the loop stops, since the statement loop
        // below looks for that keyword. On the first line the test uses the cut text, so header
        // words do not count.
        if (n > first && LineStartsWithKeyword(lines[n - 1], KeywordEndRoutine))
            break;
        if (n == first && LineStartsWithKeyword(text, KeywordEndRoutine))
            break;
    }

    SourceLineNo = 1;
    SourceColumn = 1;
    LinesContinue = true;
    CodeBytes code;
    // Intake code for each parameter: opcode, transfer flags, type, reference kind, then the
    // local's index. The byte order is the operand layout of OpParameter and matches the return
    // code further down.
    for (std::size_t i = 0; i < Routine->Parameters.size(); ++i) {
        EmitStatementOpcode(this, code, OpParameter);
        PutByte(code, Routine->Parameters[i].ByReference ? TransferByReference : 0);
        PutByte(code, Routine->Parameters[i].Type);
        PutByte(code, RefLocal);
        PutU32(code, std::uint32_t(i));
    }
    if (LineCount() >= 1) {
        if (!ReadLine(SourceLine, ShortStr::MaxLength, 0, 1))
            return false;
        for (;;) {
            bool atEnd = false;
            if (!SkipBlanksToEnd(this, atEnd))
                return false;
            // A body ends at its end keyword or, if the library text runs out first, at the end of
            // the lines.
            if (atEnd || AcceptKeyword(this, KeywordEndRoutine))
                break;
            if (!ReportCompileProgress(this, StageRoutineStatements, LineCount(), SourceLineNo) || IsStopped() ||
                !CompileStatement(this, code))
                return false;
        }
    }
    // Taken after the last statement and before the parameter code, so that execution resumed at
    // this offset still passes through the reset and the copies back to by-reference parameters.
    context->ReturnPoint = std::uint32_t(code.size());
    EmitStatementOpcode(this, code, OpResetParameters);
    if (!ReportCompileProgress(this, StageRoutineEnd, LineCount(), LineCount()))
        return false;
    for (std::size_t i = 0; i < Routine->Parameters.size(); ++i) {
        if (!Routine->Parameters[i].ByReference)
            continue;
        EmitStatementOpcode(this, code, OpParameter);
        PutByte(code, TransferOut | TransferByReference);
        PutByte(code, Routine->Parameters[i].Type);
        PutByte(code, RefLocal);
        PutU32(code, std::uint32_t(i));
    }
    EmitStatementOpcode(this, code, OpEnd);
    if (!context->AppendRunCode(code.data(), std::uint32_t(code.size())))
        return false;
    // Run variables are created only now because the statements may have declared further locals.
    if (!CreateRunVariables(VariablesOfKind(Symbols, SymbolLocalVariable), context->Locals) ||
        !CreateRunVariables(VariablesOfKind(Symbols, SymbolLocalArray), context->LocalArrays))
        return false;

    // Globals the body declared itself (through an import) move to the
    // importing compiler.
    RemoveCopies();
    // Runs backwards because RemoveAt shifts the later entries down. The borrowed entries had to
    // go first, or they would be found here and clash with their own originals in the importer.
    for (std::int32_t i = Symbols->Count - 1; i >= 0; --i) {
        TSymbolEntry* entry = Symbols->At(i);
        if (!IsGlobalKind(entry->Kind))
            continue;
        Symbols->RemoveAt(i);
        TSymbolEntry* existing = nullptr;
        std::int32_t index = 0;
        // The entry has already left Symbols, so on a clash nobody else would dispose of it;
        // otherwise the importer's table takes it over.
        if (FindSymbol(importer, entry->Symbol->Name, existing, index)) {
            ReportDuplicateName(this, entry->Symbol->Name, entry->Symbol->Source, existing);
            DisposeObject(entry);
            return false;
        }
        importer->InsertAt(index, entry);
    }
    return true;
}

}  // namespace

// Compiles the body with a separate compiler and activation and appends the result to the holder.
// The lexer state is shared by all compilers, so it is saved on entry and restored on exit,
// letting the caller go on in the middle of its own line.
bool CompileRoutine(TCompiler* compiler, TProgramModule* module, TRoutineSymbol* routine)
{
    TLexerState saved;
    SaveLexerState(saved);
    auto* routineCompiler = new (std::nothrow) TRoutineCompiler;
    TFunctionActivation* context = nullptr;
    bool ok = false;
    if (routineCompiler != nullptr) {
        routineCompiler->Routine = routine;
        if (ConstructCompiler(routineCompiler, GetRunOwner(compiler), CompilerRoutine, compiler)) {
            // Built-ins a library routine took over stay hidden in the body.
            for (std::int32_t i = 0; compiler->OverriddenNames != nullptr && i < compiler->OverriddenNames->Count; ++i)
                if (TSymbolEntry* gone = DetachSymbol(routineCompiler->Symbols,
                                                      HeapStrView(static_cast<HeapStr>(compiler->OverriddenNames->ItemAt(i)))))
                    DisposeObject(gone);
            context = CreateRoutineCompileContext(module, ContextCodeSize, ContextVectorSize, ContextVectorSize);
        }
    }
    if (context != nullptr) {
        SetModuleName(context, DisplayName(routine->Name));
        if (context->Result != nullptr)
            TypedValueSetType(*context->Result, routine->Type);
        ok = routineCompiler->CompileProgramText(context);
    }
    TCompiledRoutine* compiled = nullptr;
    if (ok) {
        TCompiledProgram* holder = compiler->Holder();
        compiled = CreateCompiledRoutine(context, holder->NamesStored && !IsHiddenName(routine->Name));
        // Calls refer to a routine by its number, which must equal its index in the holder: number
        // 3 is accepted only when exactly three routines are already there. Otherwise the compiled
        // routine is discarded.
        ok = compiled != nullptr && holder->Routines.size() == std::size_t(routine->Number);
        if (ok) {
            compiled->ResultType = routine->Type;
            compiled->ObjectType = routine->ObjectType;
            compiled->Name = routine->Name;
            compiled->SourceIndex = std::int16_t(LibraryNumberOfFile(compiler, routine->Source));
            holder->Routines.push_back(compiled);
            // Set only once the routine is in the holder, so a failed compile does not leave it
            // marked as done.
            routine->Compiled = true;
        } else {
            DisposeObject(compiled);
        }
    }
    // The routine's own summary belongs to a compile the user watches.
    if (!ok && compiler->Progress != nullptr && !compiler->IsStopped()) {
        ReportFatalError(compiler, ShortStr(std::string(LoadResString(TextRoutineFailed).View()) + " " +
                                            DisplayName(routine->Name)));
    }
    // Success and failure both pass here; the compiled routine was built from the context
    // beforehand, so the context can go.
    DisposeObject(context);
    DisposeObject(routineCompiler);
    RestoreLexerState(saved);
    return ok;
}
