// Shared names and routine calls of the running program.
#include "script/builtins/program_forms.h"

#include <memory>
#include <new>

#include "core/item_collection.h"
#include "core/res_text.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/compile_arguments.h"
#include "script/compiler/builtin_calls.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/code_buffer.h"
#include "script/compiler/expression_compiler.h"
#include "script/compiler/lexer.h"
#include "script/runtime/byte_code.h"
#include "script/runtime/script_messages.h"

namespace {

// Turns the arguments of two built-ins into parameter blocks along two routes. In direct execution
// a Parse method reads the source and fills the block; in compiled programs a Compile method
// writes argument code, which the matching Load method reads back in the same order. A name list
// stays with an owning pointer until PutNames releases it into the block, so a failure before that
// frees the list and leaves the block unwritten. FreeShareNamesArgs later frees the list through
// the block.
constexpr std::uint16_t ShareNamesSize = 261, CallRoutinesSize = 2;
// The name at offset 1 has room for 256 bytes, which puts the list pointer at 1 + 256 = 257; the 4
// bytes up to 261 hold the pointer.
constexpr std::size_t NameListAt = 257;

// The name is copied to the heap because the callers reuse their name buffer for the next pair.
// The variable is kept as a bare pointer and must outlive the list.
bool AddSharedName(TItemCollection* list, const ShortStr& name, std::uint8_t plain, TTypedValue* variable)
{
    auto* item = new (std::nothrow) TSharedName;
    if (item == nullptr)
        return false;
    item->Name = NewHeapStr(name.View());
    item->Plain = plain;
    item->Variable = variable;
    list->AddItem(item);
    return true;
}

// A pair's variable at run time: a local or a local array's element is
// the run's own (reference kinds 0 and 2).
TTypedValue* PairVariable(TRunArguments& s, std::uint8_t& plain)
{
    plain = 0;
    // Fetching zero bytes gives the current code address without moving on. It has to be taken
    // before s.Variable, which reads past the kind byte examined below.
    const std::uint8_t* at = RunArgumentReaders.FetchCode ? RunArgumentReaders.FetchCode(s.Module(), 0) : nullptr;
    TTypedValue* variable = s.Variable(TypeNone);
    // A loaded reference has read its kind byte at that address.
    if (variable != nullptr && at != nullptr)
        plain = *at == bytecode::RefLocal || *at == bytecode::RefLocalArray ? 1 : 0;
    return variable;
}

bool PutNames(void* block, const ShortStr& single, TOwnedItemList list)
{
    const TBlock b(block, ShareNamesSize);
    // The flag follows from the list: null means a single name (1), a list means pairs (0).
    b.PutByte(0, list ? 0 : 1);
    b.PutText(1, single);
    b.PutPointer(NameListAt, list.release());
    return true;
}

}  // namespace

// "(" library ")" or "(" name "," variable { "," name "," variable } ")".
bool CompileShareNamesArgs(TScriptContext* compiler, TCodeBuffer* code)
{
    // Flag and pair count stand first in the code but are known only after the last pair, so the
    // expressions wait in a side buffer and are appended behind them.
    TOwnedCodeBuffer first = NewSideCodeBuffer();
    if (!first || !ExpectChar(compiler, '(') || !CompileExpressionOfType(compiler, first.get(), TypeString))
        return false;
    if (AcceptChar(compiler, ')')) {
        const std::uint8_t single = 1;
        return CodeAppend(code, &single, 1) && CodeAppendBuffer(first.get(), code);
    }
    if (!ExpectChar(compiler, ',') || !CompileDesignator(compiler, first.get(), TypeNone, DesignatorNoDeclaration))
        return false;
    int count = 1;
    while (AcceptChar(compiler, ',')) {
        // Tested before another pair is compiled, so a list of exactly MaxListItems pairs is still
        // accepted.
        if (count == MaxListItems) {
            ReportUnexpectedToken(compiler);
            return false;
        }
        if (!CompileExpressionOfType(compiler, first.get(), TypeString) || !ExpectChar(compiler, ',') ||
            !CompileDesignator(compiler, first.get(), TypeNone, DesignatorNoDeclaration))
            return false;
        ++count;
    }
    const std::uint8_t single = 0;
    const std::uint16_t pairs = std::uint16_t(count);
    return ExpectChar(compiler, ')') && CodeAppend(code, &single, 1) && CodeAppend(code, &pairs, 2) &&
           CodeAppendBuffer(first.get(), code);
}

// The same with constants and the module's variables by name.
bool ParseShareNamesArgs(TScriptContext* module, void* block)
{
    TConstantArguments s(module);
    ShortStr name;
    if (!s.Open() || !s.Text(name))
        return false;
    if (AcceptChar(module, ')'))
        return PutNames(block, name, nullptr);
    TOwnedItemList list = NewItemList();
    if (!list)
        return false;
    for (;;) {
        // The name of this pair has been read already: the first one before the loop, later ones
        // at the end of the previous pass.
        TTypedValue* variable = s.Next() ? s.Variable(TypeNone) : nullptr;
        if (variable == nullptr || !AddSharedName(list.get(), name, 1, variable))
            return false;
        if (!AcceptChar(module, ','))
            break;
        if (list->Count == MaxListItems) {
            ReportUnexpectedToken(module);
            return false;
        }
        name = ShortStr();
        if (!s.Text(name))
            return false;
    }
    return s.Close() && PutNames(block, ShortStr(), std::move(list));
}

bool LoadShareNamesArgs(TScriptContext* run, void* block)
{
    TRunArguments s(run);
    std::uint8_t single = 0;
    ShortStr name;
    if (!s.CodeByte(single))
        return false;
    if (single != 0)
        return s.Text(name) && PutNames(block, name, nullptr);
    std::uint16_t count = 0;
    TOwnedItemList list = NewItemList();
    if (!list || !s.CodeWord(count))
        return false;
    // Name and variable are read in the order they were compiled; on failure the list's owner
    // frees the pairs gathered so far.
    for (int i = 0; i < count; ++i) {
        std::uint8_t plain = 0;
        TTypedValue* variable = nullptr;
        if (!s.Text(name) || (variable = PairVariable(s, plain)) == nullptr ||
            !AddSharedName(list.get(), name, plain, variable))
            return false;
    }
    return PutNames(block, ShortStr(), std::move(list));
}

void FreeShareNamesArgs(void* block) { FreeItemListAt(block, ShareNamesSize, NameListAt); }

// "(" routine { "," routine } ")": the count before the references.
bool CompileCallRoutinesArgs(TScriptContext* compiler, TCodeBuffer* code)
{
    return ExpectChar(compiler, '(') && CompileCountedItems(compiler, code, CompileRoutineReference) &&
           ExpectChar(compiler, ')');
}

// Routines exist only in compiled programs.
bool ParseCallRoutinesArgs(TScriptContext* module, void*)
{
    ReportCompileError(module, LoadResString(TextRoutinesNotCompiled));
    return false;
}

// The block takes just the count, low byte first: 300 is stored as 44 and 1. Nothing in it is
// owned.
bool LoadCallRoutinesArgs(TScriptContext* run, void* block)
{
    TRunArguments s(run);
    std::uint16_t count = 0;
    if (!s.CodeWord(count))
        return false;
    const TBlock b(block, CallRoutinesSize);
    b.PutByte(0, std::uint8_t(count & 0xFF));
    b.PutByte(1, std::uint8_t(count >> 8));
    return true;
}
