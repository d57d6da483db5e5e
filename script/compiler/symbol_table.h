// The compile-time symbol table: every name a compiled program or library
// may use (built-in functions, object methods and properties, requisites,
// definitions, and what the program and its libraries declare) in one table
// sorted by name byte for byte, without duplicates. Also the rule for hidden
// names and the small integer list of library routine entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/short_str.h"
#include "core/sorted_item_collection.h"
#include "script/runtime/value_types.h"

class TScriptContext;
class TBuiltinDescriptor;
class TRunModule;
class TVariableVector;

// Symbol kinds.
enum : std::uint8_t {
    SymbolReserved = 1,
    SymbolBuiltin = 2,
    SymbolLocalVariable = 3,
    SymbolLocalArray = 4,
    SymbolGlobalVariable = 5,
    SymbolGlobalArray = 6,
    SymbolOwnProperty = 7,
    SymbolMethod = 8,
    SymbolBoundRoutine = 9,
    SymbolRoutine = 10,
    SymbolRequisite = 11,
    SymbolDefinition = 12,
    SymbolConstant = 13,
};

constexpr std::uint16_t TextNameTwice = 22029;

struct TSymbol {
    virtual ~TSymbol() = default;
    std::string Name;
    ValueType Type = TypeNone;
    std::string Source;  // the library source that declared it; empty otherwise
    std::uint16_t Line = 0;
};

struct TVariableSymbol : TSymbol {
    std::int32_t Slot = -1;
    bool InLoop = false;
};

// A library's global variable with the code of its initial value.
struct TInitializedVariableSymbol : TVariableSymbol {
    bool HasInitialCode = false;
    std::vector<std::uint8_t> InitialCode;
};

struct TBuiltinSymbol : TSymbol {
    const TBuiltinDescriptor* Builtin = nullptr;  // not owned
};

// A common method or property of the object value types.
struct TPropertySymbol : TSymbol {
    std::uint16_t Number = 0;
    std::uint32_t ObjectTypes = 0;  // ObjectTypeBit of every type that has it
    // One name may stand for different methods on different object types:
    // the further registrations of the name, each with its own types.
    struct TVariant {
        std::uint16_t Number;
        std::uint32_t ObjectTypes;
        ValueType Type;
    };
    std::vector<TVariant> Others;
};

struct TConstantSymbol : TSymbol {
    ValueBuffer Value;
};

struct TParameterSymbol {
    std::string Name;
    ValueType Type = TypeNone;
    bool ByReference = false;
};

struct TRoutineSymbol : TSymbol {
    std::int16_t Number = -1;
    std::vector<TParameterSymbol> Parameters;
    ValueType ObjectType = 0;
    std::uint32_t LibraryOptions = 0;
    std::uint16_t BodyLines = 0;
    std::uint8_t BodyColumn = 0;
    bool Numbered = false;
    bool Compiled = false;
};

class TSymbolEntry : public TRootObject {
public:
    TSymbolEntry(std::uint8_t kind, TSymbol* symbol, bool owns = true) : Kind(kind), Symbol(symbol), OwnsSymbol(owns) {}
    ~TSymbolEntry() noexcept(false) override
    {
        if (OwnsSymbol)
            delete Symbol;
    }
    std::uint8_t Kind;
    TSymbol* Symbol;
    // False for an entry that shows a symbol another table owns (the
    // declarations a library or routine compiler shares with its importer).
    bool OwnsSymbol;
};

class TSymbolTable : public TSortedItemCollection {
public:
    TSymbolTable() : TSortedItemCollection(50, 10) {}
    ~TSymbolTable() noexcept(false) override { FreeAllItems(); }
    int CompareKeys(const void* a, const void* b) override;
    const void* KeyOfItem(void* item) override;
    TSymbolEntry* At(std::int32_t index) { return static_cast<TSymbolEntry*>(ItemAt(index)); }
};

// Binary search; index is the position found or the insertion point.
bool FindSymbol(TSymbolTable* table, std::string_view name, TSymbolEntry*& entry, std::int32_t& index);
// A name already present is the program-wide fatal error 22029 with the
// name (printable) in double quotes, and false; the caller keeps the entry.
bool AddSymbol(TSymbolTable* table, TSymbolEntry* entry);
// Removes the entry of that name from the table and answers it (the
// caller owns it then); nullptr when absent.
TSymbolEntry* DetachSymbol(TSymbolTable* table, std::string_view name);
// The loop-variable mark of a variable symbol (kinds 3 to 6, 11, 12).
void SetSymbolFlag(TSymbolEntry* entry, bool value);

// Where the organisation's requisite and definition names come from; the
// program installs them from its stores. Without them the table has none.
struct TSymbolNameSources {
    // Each answers false when its list cannot be made.
    bool (*Requisites)(std::vector<std::pair<std::string, ValueType>>& names) = nullptr;
    bool (*Definitions)(std::vector<std::pair<std::string, ValueType>>& names) = nullptr;
};
extern TSymbolNameSources SymbolNameSources;
constexpr std::uint16_t TextRequisiteTwice = 22328;
constexpr std::uint16_t TextDefinitionTwice = 22329;
// The system's names: built-in functions, common object methods,
// requisites and definitions.
bool BuildGlobalNameTable(TSymbolTable* table);
// One run value per symbol in slot order appended to the vector; the slot
// must equal the position it lands at.
bool CreateRunVariables(const std::vector<TVariableSymbol*>& bySlot, TVariableVector* vector);

// A library taken into a compilation.
struct TLibraryReference {
    std::string Path;         // upper-cased
    std::string PathNoExtension;
    std::uint16_t Number = 0;
    std::uint32_t Options = 0;
};

// Numbers the routine from the counter once.
void NumberRoutine(TRoutineSymbol* routine, std::uint16_t& counter);

// "_h_" and at least one more character.
bool IsHiddenName(std::string_view name);
// A hidden name as as many "*" as it has characters.
std::string DisplayName(std::string_view name);

// A growable list of 32-bit integers (library numbers of routine entries).
class TIntegerList {
public:
    explicit TIntegerList(std::int32_t value) : items_{value} {}
    std::int32_t Count() const { return std::int32_t(items_.size()); }
    std::int32_t At(std::int32_t index, std::int32_t fallback) const
    {
        return index >= 0 && index < Count() ? items_[std::size_t(index)] : fallback;
    }
    std::int32_t IndexOf(std::int32_t value) const;
    bool Contains(std::int32_t value) const { return IndexOf(value) != -1; }
    bool Add(std::int32_t value) { return SetCount(Count() + 1, value); }
    // Grows to count, the new elements set to value; a smaller count is refused.
    bool SetCount(std::int32_t count, std::int32_t value);

private:
    std::vector<std::int32_t> items_;
};
