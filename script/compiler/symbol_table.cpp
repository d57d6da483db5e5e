// The compile-time symbol table.
#include "script/compiler/symbol_table.h"

#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/runtime/object_variable.h"
#include "script/runtime/run_module.h"
#include "script/runtime/script_messages.h"

// Fills and searches the sorted name table that a compilation resolves its names against, and
// turns variable symbols into run values. The order rests on CompareKeys and KeyOfItem; AddSymbol
// inserts at the position FindSymbol's search leaves behind, so sorting and uniqueness are kept by
// the same step. BuildGlobalNameTable loads the system names group by group and hands each new
// symbol to AddNew, which owns it from then on. A failure is answered with false, and what was
// added before it stays in the table.
int TSymbolTable::CompareKeys(const void* a, const void* b)
{
    const auto& x = *static_cast<const std::string*>(a);
    const auto& y = *static_cast<const std::string*>(b);
    return x.compare(y) < 0 ? -1 : x == y ? 0 : 1;
}

const void* TSymbolTable::KeyOfItem(void* item) { return &static_cast<TSymbolEntry*>(item)->Symbol->Name; }

bool FindSymbol(TSymbolTable* table, std::string_view name, TSymbolEntry*& entry, std::int32_t& index)
{
    entry = nullptr;
    index = 0;
    if (table == nullptr)
        return false;
    // The key has to be a std::string because CompareKeys casts both of its arguments to that
    // type; a pointer to the string_view would be misread.
    const std::string key(name);
    if (!table->LocateKey(&key, index))
        return false;
    entry = table->At(index);
    return true;
}

bool AddSymbol(TSymbolTable* table, TSymbolEntry* entry)
{
    if (table == nullptr || entry == nullptr || entry->Symbol == nullptr)
        return false;
    TSymbolEntry* existing = nullptr;
    std::int32_t index = 0;
    // A search that finds nothing leaves the insertion point in index, so InsertAt below keeps the
    // table sorted without a second look-up.
    if (FindSymbol(table, entry->Symbol->Name, existing, index)) {
        const std::string text =
            std::string(LoadResString(TextNameTwice).View()) + " \"" + DisplayName(entry->Symbol->Name) + "\"";
        ReportFatalNoModule(ShortStr(text));
        return false;
    }
    table->InsertAt(index, entry);
    // Reading the position back tells whether the insertion took place; on false the entry still
    // belongs to the caller.
    return table->At(index) == entry;
}

void NumberRoutine(TRoutineSymbol* routine, std::uint16_t& counter)
{
    // The Numbered mark makes a repeated call do nothing: with the counter at 5 the first call
    // gives number 5 and moves the counter to 6, and a second call changes neither.
    if (routine == nullptr || routine->Numbered)
        return;
    routine->Number = std::int16_t(counter++);
    routine->Numbered = true;
}

// The bare prefix counts as an ordinary name because the size must exceed 3; "_h_ab" is hidden,
// and DisplayName shows it as five stars.
bool IsHiddenName(std::string_view name) { return name.size() > 3 && name.substr(0, 3) == "_h_"; }

std::string DisplayName(std::string_view name)
{
    return IsHiddenName(name) ? std::string(name.size(), '*') : std::string(name);
}

std::int32_t TIntegerList::IndexOf(std::int32_t value) const
{
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == value)
            return std::int32_t(i);
    return -1;
}

bool TIntegerList::SetCount(std::int32_t count, std::int32_t value)
{
    // A negative count is refused here as well, since Count() is not below zero, so the cast below
    // cannot wrap. From {7}, SetCount(3, -1) gives {7, -1, -1}.
    if (count < Count())
        return false;
    try {
        items_.resize(std::size_t(count), value);
    } catch (...) {
        return false;
    }
    return true;
}

TSymbolEntry* DetachSymbol(TSymbolTable* table, std::string_view name)
{
    TSymbolEntry* entry = nullptr;
    std::int32_t index = 0;
    if (!FindSymbol(table, name, entry, index))
        return nullptr;
    table->RemoveAt(index);
    return entry;
}

void SetSymbolFlag(TSymbolEntry* entry, bool value)
{
    if (entry == nullptr)
        return;
    // The static_cast is valid only for kinds whose symbol is a TVariableSymbol; a new kind may
    // join this list only if its symbol derives from that type.
    switch (entry->Kind) {
    case SymbolLocalVariable:
    case SymbolLocalArray:
    case SymbolGlobalVariable:
    case SymbolGlobalArray:
    case SymbolRequisite:
    case SymbolDefinition:
        static_cast<TVariableSymbol*>(entry->Symbol)->InLoop = value;
        break;
    default: break;
    }
}

TSymbolNameSources SymbolNameSources;

namespace {

// Takes over symbol whether or not it succeeds: without an entry it is deleted directly, and after
// a refused insertion the entry's destructor deletes it. Callers must not touch symbol after a
// false answer.
bool AddNew(TSymbolTable* table, std::uint8_t kind, TSymbol* symbol)
{
    auto* entry = new (std::nothrow) TSymbolEntry(kind, symbol);
    if (entry == nullptr) {
        delete symbol;
        return false;
    }
    if (!AddSymbol(table, entry)) {
        DisposeObject(entry);
        return false;
    }
    return true;
}

bool AddCommonMethods(TSymbolTable* table)
{
    TRoutineList methods(20, 10, true);
    if (!RegisterCommonMethods(&methods))
        return false;
    for (std::int32_t i = 0; i < methods.Count; ++i) {
        auto* method = dynamic_cast<TCommonMethodEntry*>(methods.At(i));
        if (method == nullptr)
            continue;
        TSymbolEntry* existing = nullptr;
        std::int32_t index = 0;
        // A name already present as a method becomes a further variant of that symbol, so three
        // registrations of one name give one table entry with two Others. If the name belongs to
        // another kind, AddNew below refuses it as a duplicate.
        if (FindSymbol(table, method->NameView(), existing, index) && existing->Kind == SymbolMethod) {
            static_cast<TPropertySymbol*>(existing->Symbol)
                ->Others.push_back({method->MethodNumber(), method->LibraryMask, method->Type});
            continue;
        }
        auto* symbol = new (std::nothrow) TPropertySymbol;
        if (symbol == nullptr)
            return false;
        symbol->Name = std::string(method->NameView());
        symbol->Type = method->Type;
        symbol->Number = method->MethodNumber();
        symbol->ObjectTypes = method->LibraryMask;
        if (!AddNew(table, SymbolMethod, symbol))
            return false;
    }
    return true;
}

bool AddStoreNames(TSymbolTable* table, bool (*source)(std::vector<std::pair<std::string, ValueType>>&),
                   std::uint8_t kind, std::uint16_t twiceText)
{
    if (source == nullptr)
        return true;
    std::vector<std::pair<std::string, ValueType>> names;
    if (!source(names))
        return false;
    for (const auto& [name, type] : names) {
        auto* symbol = new (std::nothrow) TVariableSymbol;
        if (symbol == nullptr)
            return false;
        symbol->Name = name;
        symbol->Type = type;
        // For a repeated name AddSymbol has already reported the clash; this second message tells
        // which of the store lists it came from, with a hidden name starred out.
        if (!AddNew(table, kind, symbol)) {
            ReportFatalNoModule(FormatShort1(LoadResString(twiceText), ShortStr(DisplayName(name))));
            return false;
        }
    }
    return true;
}

}  // namespace

bool BuildGlobalNameTable(TSymbolTable* table)
{
    if (table == nullptr)
        return false;
    // Built-in functions go in first, so a later method, requisite or definition of the same name
    // is the one refused. A missing function list only skips this loop.
    for (std::int32_t i = 0; BuiltinFunctions != nullptr && i < BuiltinFunctions->Count; ++i) {
        TBuiltinDescriptor* builtin = BuiltinFunctions->At(i);
        auto* symbol = new (std::nothrow) TBuiltinSymbol;
        if (symbol == nullptr)
            return false;
        symbol->Name = std::string(HeapStrView(builtin->Name));
        symbol->Type = builtin->ResultType;
        symbol->Builtin = builtin;
        if (!AddNew(table, SymbolBuiltin, symbol))
            return false;
    }
    return AddCommonMethods(table) &&
           AddStoreNames(table, SymbolNameSources.Requisites, SymbolRequisite, TextRequisiteTwice) &&
           AddStoreNames(table, SymbolNameSources.Definitions, SymbolDefinition, TextDefinitionTwice);
}

bool CreateRunVariables(const std::vector<TVariableSymbol*>& bySlot, TVariableVector* vector)
{
    if (vector == nullptr)
        return false;
    for (TVariableSymbol* symbol : bySlot) {
        TTypedValue* value = symbol->Type == TypeArray ? TArrayVariable::Create(symbol->Name)
                                                       : CreateValueObjectFor(symbol->Name, symbol->Type);
        if (value == nullptr)
            return false;
        // The position in the vector must equal the symbol's slot: with two values already there,
        // the first symbol must have slot 2. A gap, a repeat or the unset slot -1 fails, and the
        // value not taken by the vector is disposed of here.
        if (std::int64_t(vector->Count()) != symbol->Slot || !vector->Append(value)) {
            DisposeObject(value);
            return false;
        }
    }
    return true;
}
