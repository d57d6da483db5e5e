// Built-in descriptors: one small record per built-in function or
// procedure of the language, the two name-sorted tables the registry fills
// at start-up (table A functions, table B procedures, among them the
// statement words), the argument-form table the descriptors point into, the
// recognition of a built-in name at the lexer position, and the direct calls
// with which the constant evaluator and direct execution run a built-in at
// once.
//
// Built-in names are written in capitals: "?", A-Z, "_", Cyrillic А-Я and,
// after the first character, digits; a word that goes on with a small
// letter is a user's name. Names compare byte for byte.
#pragma once

#include <cstdint>

#include "core/short_str.h"
#include "core/sorted_item_collection.h"
#include "script/runtime/value_types.h"

class TScriptContext;
class TCodeBuffer;

// One shape of argument list: its constant-argument parser, its argument
// compiler, its run-time loader and its parameter-block size.
struct TArgumentForm {
    bool (*ParseConstants)(TScriptContext* module, void* block) = nullptr;
    bool (*Compile)(TScriptContext* compiler, TCodeBuffer* code) = nullptr;
    bool (*Load)(TScriptContext* run, void* block) = nullptr;
    std::uint16_t BlockSize = 0;
};

// Form ids run from 1 to 200; 0 means no arguments.
constexpr int MaxArgumentForm = 200;
bool RegisterArgumentForm(int id, const TArgumentForm& form);
const TArgumentForm* FormById(int id);
void FreeArgumentForms();

using ProcedureBody = bool (*)(TScriptContext* module, void* block);
using FunctionBody = bool (*)(TScriptContext* module, void* block, ValueBuffer& value, ValueType& type);

// Kind bits.
enum : std::uint16_t {
    BuiltinRedefinable = 1,    // a script routine of the same name takes the name over
    BuiltinConstantSafe = 2,   // allowed in constant declarations
};
constexpr std::uint16_t SearchKeyFunctionId = 0xFFFF;

class TBuiltinDescriptor : public TRootObject {
public:
    HeapStr Name = nullptr;
    ProcedureBody Procedure = nullptr;  // table B
    FunctionBody Function = nullptr;    // table A
    const TArgumentForm* Form = nullptr;
    ValueType ResultType = TypeNone;
    std::uint16_t FunctionId = 0;
    std::uint16_t Kind = 0;

    // nullptr when memory is short.
    static TBuiltinDescriptor* Create(std::string_view name, ProcedureBody procedure, FunctionBody function,
                                      const TArgumentForm* form, ValueType resultType, std::uint16_t functionId,
                                      std::uint16_t kind);
    ~TBuiltinDescriptor() noexcept(false) override { DisposeHeapStr(Name); }
};

int CompareBuiltinNames(const TBuiltinDescriptor* a, const TBuiltinDescriptor* b);

// Sorted by name byte for byte, owns its descriptors, no duplicates.
class TBuiltinList : public TSortedItemCollection {
public:
    TBuiltinList() : TSortedItemCollection(30, 5) {}
    ~TBuiltinList() noexcept(false) override { FreeAllItems(); }
    int CompareKeys(const void* a, const void* b) override;
    TBuiltinDescriptor* At(std::int32_t index) { return static_cast<TBuiltinDescriptor*>(ItemAt(index)); }
};

// Tables A and B; nullptr until the registry makes them.
extern TBuiltinList* BuiltinFunctions;
extern TBuiltinList* BuiltinProcedures;

// The id array of a table: descriptors by function id, not owned.
class TBuiltinIdTable {
public:
    explicit TBuiltinIdTable(std::uint16_t capacity);
    ~TBuiltinIdTable();
    TBuiltinIdTable(const TBuiltinIdTable&) = delete;
    TBuiltinIdTable& operator=(const TBuiltinIdTable&) = delete;

    std::uint16_t Capacity() const { return capacity_; }
    bool Valid() const { return slots_ != nullptr; }
    // False when the id is not below the capacity or its slot is taken.
    bool Set(std::uint16_t id, TBuiltinDescriptor* descriptor);
    TBuiltinDescriptor* At(std::uint16_t id) const;

private:
    TBuiltinDescriptor** slots_ = nullptr;
    std::uint16_t capacity_ = 0;
};

// Table A has ids 0 to 249, table B 0 to 99.
constexpr std::uint16_t FunctionIdCapacity = 250;
constexpr std::uint16_t ProcedureIdCapacity = 100;
extern TBuiltinIdTable* BuiltinFunctionIds;
extern TBuiltinIdTable* BuiltinProcedureIds;

// nullptr when there is no table, the id is too large or its slot empty.
TBuiltinDescriptor* BuiltinById(TBuiltinIdTable* ids, std::uint16_t id);

class TTypedValue;

// How the run-time loaders of the argument forms read a call's operands
// from the byte code: the interpreter installs its readers here. A reader
// left empty makes every loader that needs it fail.
struct TRunArgumentReaders {
    // The next expression; its type must be the given one (a mismatch is
    // reported by the reader).
    bool (*Fetch)(TScriptContext* run, ValueBuffer& value, ValueType type) = nullptr;
    // The next expression of any type; type receives its type.
    bool (*FetchAny)(TScriptContext* run, ValueBuffer& value, ValueType& type) = nullptr;
    // The address of the next count inline bytes; nullptr past the end.
    const std::uint8_t* (*FetchCode)(TScriptContext* run, int count) = nullptr;
    // The next variable reference; createType creates a missing array
    // element of that type (0: none).
    TTypedValue* (*LoadVariable)(TScriptContext* run, ValueType createType) = nullptr;
    // Whether the running program's byte-code version is at least the
    // version text (e.g. "1.011"); without the reader every version counts.
    bool (*CodeVersionAtLeast)(TScriptContext* run, const char* version) = nullptr;
    // The answer of a variable probe of the code (a plain name's answer, or
    // an array element looked up silently); false when the code is broken.
    bool (*ElementExists)(TScriptContext* run, bool& exists) = nullptr;
    // A variable named in a constant argument list; nullptr when none.
    TTypedValue* (*ConstantVariable)(TScriptContext* module, const ShortStr& name, ValueType createType) = nullptr;
};
extern TRunArgumentReaders RunArgumentReaders;

// Table-B ids with a statement meaning.
enum : std::uint16_t {
    StatementIf = 1,
    StatementLoop = 2,
    StatementBreak = 7,
    StatementImport = 10,
    StatementReturn = 11,
    StatementObject = 27,
    StatementStop = 30,
    StatementContinue = 52,
    StatementSelect = 53,
};

constexpr std::uint16_t TextBuiltinFailed = 22310;
constexpr std::uint16_t TextNotConstantSafe = 22309;
constexpr std::uint16_t TextSelectInDirectRun = 22297;

// Recognises a built-in name at the lexer position; on success the column
// is after the name, otherwise where it was.
bool FindBuiltinAtCursor(TBuiltinList* table, TScriptContext* module, TBuiltinDescriptor*& descriptor);
TBuiltinDescriptor* FindBuiltinByName(TBuiltinList* table, std::string_view name);
void BuiltinName(const TBuiltinDescriptor* descriptor, ShortStr& out);
void ReportBuiltinFailed(TScriptContext* module, const TBuiltinDescriptor* descriptor);
bool CallBuiltinProcedureDirect(TScriptContext* module, const TBuiltinDescriptor* descriptor);
bool CallBuiltinFunctionDirect(TScriptContext* module, const TBuiltinDescriptor* descriptor, ValueBuffer& value,
                               ValueType& type);
bool CallBuiltinStatementDirect(TScriptContext* module, const TBuiltinDescriptor* descriptor);
