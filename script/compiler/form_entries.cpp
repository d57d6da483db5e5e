/*
 * Compiles the entries of a blank one at a time into code blocks filed under their names in the
 * program's holder. PutElementValue takes fields, charts, events and libraries, and
 * GetElementValue takes formulae. Both first set up a TEntryScan, because lexer and source
 * position are shared state that an entry's own text must replace for a while. The text then goes
 * through the ordinary designator, expression or handler compilers, and KeepEntry files the
 * result. A false return stops the entry before anything is filed.
 */
#include "script/compiler/form_entries.h"

#include <algorithm>

#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/compiler/compiler.h"
#include "script/compiler/expression_compiler.h"
#include "script/compiler/handler_reference.h"
#include "script/compiler/lexer.h"
#include "script/compiler/library_import.h"
#include "script/runtime/byte_code.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/script_messages.h"

namespace {

// A null text reads as an empty one, so an entry without library or routine can be passed on
// unchecked.
std::string_view View(HeapStr text) { return text == nullptr ? std::string_view() : HeapStrView(text); }

// Lexer, declaration name and line continuation of one entry's compile,
// given back afterwards.
class TEntryScan {
public:
    // The continuation flag is copied in the initializer list, before the body clears it; the
    // destructor needs the old value.
    TEntryScan(TCompiler* compiler, const ShortStr& name) : compiler_(compiler), continued_(compiler->LinesContinue)
    {
        SaveLexerState(saved_);
        AssignHeapStr(compiler->DeclarationName, name.View());
        compiler->LinesContinue = false;
    }
    ~TEntryScan()
    {
        compiler_->LinesContinue = continued_;
        RestoreLexerState(saved_);
    }
    // A copy would restore the lexer a second time, on top of whatever was being scanned by then.
    TEntryScan(const TEntryScan&) = delete;
    TEntryScan& operator=(const TEntryScan&) = delete;

    static void Start(std::string_view text)
    {
        SetLexerText(ShortStr(text));
        SourceLineNo = 0;
        SourceColumn = 1;
    }

private:
    TCompiler* compiler_;
    bool continued_;
    TLexerState saved_;
};

void ReportBadField(TCompiler* compiler) { ReportCompileError(compiler, LoadResString(TextBadFieldName)); }

// A global field's variable or array: the one declared, or a new one.
bool DeclareGlobalTarget(TCompiler* compiler, const TDesignator& designator, ValueType type)
{
    // An existing symbol is accepted on its kind alone: `a[1]` needs a global array and `a` a
    // global variable, while a name of another kind is reported as a bad field.
    const bool element = designator.Kind == DesignatorElement;
    TSymbolEntry* entry = nullptr;
    std::int32_t index = 0;
    if (FindSymbol(compiler->Symbols, designator.Name, entry, index)) {
        if (entry->Kind == (element ? SymbolGlobalArray : SymbolGlobalVariable))
            return true;
        ReportBadField(compiler);
        return false;
    }
    auto* symbol = new (std::nothrow) TInitializedVariableSymbol;
    if (symbol == nullptr)
        return false;
    symbol->Name = designator.Name;
    symbol->Type = element ? TypeArray : type;
    // Arrays and plain variables are numbered separately. With three global variables counted, the
    // new one gets slot 3 and the count becomes 4.
    std::int32_t& counter = element ? compiler->Shared->GlobalArrayCount : compiler->Shared->GlobalVariableCount;
    symbol->Slot = counter;
    if (!DeclareSymbol(compiler, element ? SymbolGlobalArray : SymbolGlobalVariable, symbol))
        return false;
    // Counted only once the declaration has succeeded, so a refused symbol uses up no slot.
    ++counter;
    return true;
}

bool KeepEntry(TTypedValueList* list, const ShortStr& name, ValueType type, std::uint16_t flags,
               const CodeBytes& code)
{
    // A second entry of one name is compiled (its errors reported) but the
    // first is kept.
    if (FindProgramEntry(list, name.View()) != nullptr)
        return true;
    return AddProgramEntry(list, name.View(), type, flags, code.data(), static_cast<std::uint32_t>(code.size()));
}

bool CompileFieldEntry(TCompiler* compiler, const ShortStr& name, const TElementEntry& entry)
{
    const std::string_view text = View(entry.Text);
    TEntryScan::Start(text);
    TDesignator designator;
    // A trial parse that only settles the form: a plain name or an array element, beginning with
    // an identifier character. It emits no code.
    if (!ParseDesignator(compiler, designator, LongNameLimit)
        || (designator.Kind != DesignatorSimple && designator.Kind != DesignatorElement)
        || designator.Name.empty() || !IsIdentifierStart(designator.Name[0])) {
        ReportBadField(compiler);
        return false;
    }
    // The entry's own scope wins over the code option: a local entry stays local with
    // CodeGlobalFormVariables set, and only an entry with neither scope follows the option.
    const bool global = entry.Scope == ElementScopeGlobal
        || (entry.Scope != ElementScopeLocal && (compiler->Settings.CodeOptions & CodeGlobalFormVariables) != 0);
    if (global && !DeclareGlobalTarget(compiler, designator, entry.Type))
        return false;
    // The trial parse has used up the text, so it is scanned again from the start. Global targets
    // are declared by now, so the designator can find them.
    TEntryScan::Start(text);
    CodeBytes code;
    if (!CompileDesignator(compiler, code, entry.Type, DesignatorAssignment))
        return false;
    // The handler reference is appended to the same code block, behind the assignment target.
    // Charts share this path but get no handler.
    if (entry.Kind == ElementField && entry.Handler == ElementHasHandler
        && !CompileHandlerRoutineReference(compiler, code, View(entry.Library), TypeNone, entry.Type,
                                           View(entry.Routine)))
        return false;
    return KeepEntry(compiler->Holder()->Entries, name, entry.Type, 0, code);
}

bool CompileEventEntry(TCompiler* compiler, const ShortStr& name, const TElementEntry& entry)
{
    if (entry.Handler != ElementHasHandler) {
        ReportCompileError(compiler, LoadResString(TextEmptyElement));
        return false;
    }
    const std::string_view text = View(entry.Text);
    TEntryScan::Start(text);
    // Puts the position just behind the text: 10 characters give column 11. The limit is applied
    // before the cast, so a long text stops at MaxLength instead of wrapping round.
    SourceColumn = static_cast<std::uint8_t>(std::min<std::size_t>(text.size() + 1, ShortStr::MaxLength));
    CodeBytes code;
    if (!CompileTextHandlerReference(compiler, code, View(entry.Library), View(entry.Routine)))
        return false;
    return KeepEntry(compiler->Holder()->Entries, name, entry.Type, 0, code);
}

} // namespace

bool IsConstantElementCode(const std::vector<std::uint8_t>& code)
{
    using namespace bytecode;
    // The key follows the expression head and the array reference. Its first byte tells the two
    // forms apart: 0 for a list of parts, otherwise a computed key. Each size test comes before
    // the bytes it covers are read.
    constexpr std::size_t keyAt = ExpressionHeadSize + ReferenceSize;
    if (code.size() <= keyAt || code[0] != FormSingle || code[2] != OperandVariable
        || (code[3] != RefLocalArray && code[3] != RefGlobalArray))
        return false;
    // One constant part qualifies; a key of two parts has count 2 and fails.
    if (code[keyAt] == 0) {
        // parts: count, then the kind of the first part
        return code.size() > keyAt + 2 && code[keyAt + 1] == 1 && code[keyAt + 2] == OperandConstant;
    }
    // a computed key: one expression, here a lone constant
    return code.size() > keyAt + 3 && code[keyAt + 1] == FormSingle && code[keyAt + 3] == OperandConstant;
}

bool TCompiler::PutElementValue(const ShortStr& name, const std::uint8_t* descriptor, ValueBuffer&, ValueType& type)
{
    if (descriptor == nullptr)
        return true;
    const auto& entry = *reinterpret_cast<const TElementEntry*>(descriptor);
    // Set up before the switch, so every way out of it, failures included, gives the lexer back.
    TEntryScan scan(this, name);
    switch (entry.Kind) {
    case ElementField:
    case ElementChart:
        // The caller gets the declared type even when the compile then fails; a formula's type is
        // known only after its expression has compiled.
        type = entry.Type;
        return Holder() != nullptr && CompileFieldEntry(this, name, entry);
    case ElementEvent:
        return Holder() != nullptr && CompileEventEntry(this, name, entry);
    case ElementLibrary:
        return ImportLibrary(this, name.View(), ImportRoutineReference);
    default:
        return true;
    }
}

bool TCompiler::GetElementValue(const ShortStr& name, const std::uint8_t* descriptor, ValueBuffer&, ValueType& type)
{
    TEntryScan scan(this, name);
    SourceColumn = 1;
    // The name is tested before the descriptor, so a blank name is an error even when there is
    // nothing to compile.
    if (TrimShort(name).Empty()) {
        ReportCompileError(this, LoadResString(TextEmptyElement));
        return false;
    }
    if (descriptor == nullptr || descriptor[0] != ElementConstant || Holder() == nullptr)
        return true;
    const auto& entry = *reinterpret_cast<const TElementEntry*>(descriptor);
    TEntryScan::Start(View(entry.Text));
    CodeBytes code;
    ValueType found = TypeNone;
    if (!CompileExpression(this, code, found))
        return false;
    type = found;
    const std::uint16_t flags = IsConstantElementCode(code) ? FormulaConstantElement : 0;
    // Formulae go to a list of their own, so a formula and a field of the same name do not
    // displace each other.
    return KeepEntry(Holder()->Handlers, name, found, flags, code);
}
