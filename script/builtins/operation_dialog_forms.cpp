// The fields a typical operation's dialog enables.
#include "script/builtins/operation_dialog_forms.h"

#include <new>
#include <string>

#include "core/item_collection.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/builtins/argument_source.h"
#include "script/compiler/builtin_calls.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/code_buffer.h"
#include "script/compiler/lexer.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"

namespace {

// Four bytes of chain pointer at 0 and the flag byte at 4.
constexpr std::uint16_t OperationDialogSize = 5;
// The largest count that fits the 16-bit word written before the names.
constexpr int MaxNames = 65535;

// The table's field of that exact name; nullptr after the message.
TFormFieldDescriptor* FieldByName(TScriptContext* module, THandlerTable* table, const ShortStr& name, bool compiling)
{
    for (std::int32_t i = 0; table != nullptr && table->Descriptors != nullptr && i < table->Descriptors->Count; ++i) {
        auto* descriptor = static_cast<TFormFieldDescriptor*>(table->Descriptors->ItemAt(i));
        ShortStr own;
        GetRunDescriptorName(descriptor, own);
        if (own.View() == name.View())
            return descriptor;
    }
    // Reached when no name matches or there is no table. The same text goes out as a compile or a
    // runtime error, depending on who asked.
    const ShortStr text = LoadResString(TextNoOperationField) + " " + name.View();
    if (compiling)
        ReportCompileError(module, text);
    else
        ReportRuntimeError(module, text);
    return nullptr;
}

// A name's field at the head of the chain.
bool AddField(TScriptContext* module, THandlerTable* table, const ShortStr& name, bool compiling,
              TOperationFieldNode*& chain)
{
    TFormFieldDescriptor* field = FieldByName(module, table, name, compiling);
    // A null node means either an unknown name, already reported, or no memory, which is not
    // reported here. The chain is then unchanged and still the caller's to free.
    auto* node = field != nullptr ? new (std::nothrow) TOperationFieldNode : nullptr;
    if (node == nullptr)
        return false;
    node->Field = field;
    // Adding at the head reverses the order: names A, B, C give C, B, A. ProcShowOperationDialog
    // turns the chain round before use.
    node->Next = chain;
    chain = node;
    return true;
}

// The words of a text of names, split at "," and trimmed; empty words are
// passed by.
bool AddFieldsOfText(TScriptContext* module, THandlerTable* table, const ShortStr& text, bool compiling,
                     TOperationFieldNode*& chain)
{
    std::string word;
    // The added comma closes the last word, so the loop needs no extra step after it: "A,,B" is
    // read as "A,,B," and gives A, an empty word that is skipped, and B.
    const std::string all = text.Str() + ",";
    for (char c : all) {
        if (c != ',') {
            word += c;
            continue;
        }
        const ShortStr name = TrimShort(ShortStr(word));
        word.clear();
        if (!name.View().empty() && !AddField(module, table, name, compiling, chain))
            return false;
    }
    return true;
}

// Hands the chain over to the block, which owns it from here on. The flag is stored negated:
// accepted true gives 0, the named fields themselves; false gives 1, all fields but those.
bool PutChain(void* block, TOperationFieldNode* chain, bool accepted)
{
    const TBlock b(block, OperationDialogSize);
    b.PutPointer(0, chain);
    b.PutByte(4, accepted ? 0 : 1);
    return true;
}

}  // namespace

void FreeOperationFieldChain(TOperationFieldNode*& chain)
{
    // Next is read before its node is deleted. The fields belong to the handler table and are left
    // alone; the caller's pointer ends null, so a second call does nothing.
    while (chain != nullptr) {
        TOperationFieldNode* next = chain->Next;
        delete chain;
        chain = next;
    }
}

THandlerTable* FindHandlerTable(TScriptContext* module)
{
    // The depth limit ends the walk after 1000 modules, even if the parent links form a loop.
    for (int depth = 0; module != nullptr && depth < 1000; ++depth, module = module->GetParent())
        if (THandlerTable* table = GetModuleHandlerTable(module))
            return table;
    return nullptr;
}

// [ "(" ( "[" name { "," name } "]" | text ) [ "," logical ] ")" ].
bool CompileOperationDialogArgs(TScriptContext* compiler, TCodeBuffer* code)
{
    THandlerTable* table = FindHandlerTable(compiler);
    if (table == nullptr || table->Descriptors == nullptr)
        return false;
    // The logical written when the script gives none, so that the code always ends with one for
    // LoadOperationDialogArgs to read.
    ValueBuffer accepted;
    accepted.SetLogical(true);
    const std::uint8_t listForm = 0, textForm = 1;
    // Without parentheses the code is form byte 0, count 0 and the logical true, which loads as an
    // empty chain.
    if (!AcceptChar(compiler, '(')) {
        const std::uint16_t none = 0;
        return CodeAppend(code, &listForm, 1) && CodeAppend(code, &none, 2) &&
               EmitConstant(compiler, code, accepted, TypeLogical);
    }
    if (AcceptChar(compiler, '[')) {
        // The count stands before the names in the code but is known only after the last one, so
        // the names are gathered in a side buffer and appended after it.
        TOwnedCodeBuffer names = NewSideCodeBuffer();
        if (!names)
            return false;
        int count = 0;
        do {
            ShortStr name;
            TOperationFieldNode* probe = nullptr;
            if (count == MaxNames || !ReadIdentifier(compiler, name, 255) ||
                !AddField(compiler, table, name, true, probe))
                return false;
            // The probe node served only to check the name and report an unknown one; the code
            // keeps the name, not the field.
            FreeOperationFieldChain(probe);
            ValueBuffer text;
            text.Text = name;
            if (!EmitConstant(compiler, names.get(), text, TypeString))
                return false;
            ++count;
        } while (AcceptChar(compiler, ','));
        const std::uint16_t counted = std::uint16_t(count);
        if (!ExpectChar(compiler, ']') || !CodeAppend(code, &listForm, 1) || !CodeAppend(code, &counted, 2) ||
            !CodeAppendBuffer(names.get(), code))
            return false;
    } else if (!CodeAppend(code, &textForm, 1) || !CompileExpressionOfType(compiler, code, TypeString)) {
        return false;
    }
    if (AcceptChar(compiler, ',') ? !CompileExpressionOfType(compiler, code, TypeLogical)
                                  : !EmitConstant(compiler, code, accepted, TypeLogical))
        return false;
    return ExpectChar(compiler, ')');
}

// Builds the block straight from constant arguments in the source, without emitting code. Nothing
// is written to the block until every argument has been read.
bool ParseOperationDialogArgs(TScriptContext* module, void* block)
{
    THandlerTable* table = FindHandlerTable(module);
    if (table == nullptr || table->Descriptors == nullptr)
        return false;
    TOperationFieldNode* chain = nullptr;
    std::uint8_t accepted = 1;
    bool ok = true;
    if (AcceptChar(module, '(')) {
        TConstantArguments s(module);
        if (AcceptChar(module, '[')) {
            do {
                ShortStr name;
                ok = ReadIdentifier(module, name, 255) && AddField(module, table, name, true, chain);
            } while (ok && AcceptChar(module, ','));
            ok = ok && ExpectChar(module, ']');
        } else {
            ShortStr text;
            ok = s.Text(text) && AddFieldsOfText(module, table, text, true, chain);
        }
        ok = ok && (!AcceptChar(module, ',') || s.Logical(accepted)) && s.Close();
    }
    // Names read before the failure already have nodes, so the partial chain is freed here.
    if (!ok) {
        FreeOperationFieldChain(chain);
        return false;
    }
    return PutChain(block, chain, accepted != 0);
}

// Programs before 1.005 have no form byte: the list form.
bool LoadOperationDialogArgs(TScriptContext* run, void* block)
{
    TRunArguments s(run);
    THandlerTable* table = FindHandlerTable(run);
    if (table == nullptr || table->Descriptors == nullptr)
        return false;
    std::uint8_t textForm = 0;
    // For older programs the byte must not be read at all, or it would swallow the first byte of
    // the count. Without a version reader the program is taken to have the byte.
    if ((RunArgumentReaders.CodeVersionAtLeast == nullptr || RunArgumentReaders.CodeVersionAtLeast(run, "1.005")) &&
        !s.CodeByte(textForm))
        return false;
    TOperationFieldNode* chain = nullptr;
    ShortStr text;
    bool ok = true;
    // Both forms look names up again, because nodes point into the run's own table. Names in a
    // text expression are checked here for the first time, so an unknown one is a runtime error.
    if (textForm != 0) {
        ok = s.Text(text) && AddFieldsOfText(run, table, text, false, chain);
    } else {
        std::uint16_t count = 0;
        ok = s.CodeWord(count);
        for (int i = 0; ok && i < count; ++i)
            ok = s.Text(text) && AddField(run, table, text, false, chain);
    }
    std::uint8_t accepted = 1;
    // The logical follows the names in the code, so it is read only once they have all been read.
    if (!ok || !s.Logical(accepted)) {
        FreeOperationFieldChain(chain);
        return false;
    }
    return PutChain(block, chain, accepted != 0);
}

// The pointer is cleared after the release, so a repeated call frees nothing; the same holds once
// ProcShowOperationDialog has taken the chain out.
void FreeOperationDialogArgs(void* block)
{
    const TBlock b(block, OperationDialogSize);
    auto* chain = static_cast<TOperationFieldNode*>(b.Pointer(0));
    FreeOperationFieldChain(chain);
    b.PutPointer(0, nullptr);
}
