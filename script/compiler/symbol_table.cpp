// The compile-time symbol table.
#include "script/compiler/symbol_table.h"

#include "core/res_text.h"
#include "script/runtime/script_messages.h"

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
    if (FindSymbol(table, entry->Symbol->Name, existing, index)) {
        const std::string text =
            std::string(LoadResString(TextNameTwice).View()) + " \"" + DisplayName(entry->Symbol->Name) + "\"";
        ReportFatalNoModule(ShortStr(text));
        return false;
    }
    table->InsertAt(index, entry);
    return table->At(index) == entry;
}

void NumberRoutine(TRoutineSymbol* routine, std::uint16_t& counter)
{
    if (routine == nullptr || routine->Numbered)
        return;
    routine->Number = std::int16_t(counter++);
    routine->Numbered = true;
}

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
    if (count < Count())
        return false;
    try {
        items_.resize(std::size_t(count), value);
    } catch (...) {
        return false;
    }
    return true;
}
