// The run side of compiled programs: a compiled program runs as a tree of
// run modules. The program module ("PROGRAM") owns the main code, the
// global variables and the per-run state; each call of a script routine
// gets a function activation with its own locals, local arrays, RESULT and
// parameter block; a detached code block (a handler stub, a formula) runs
// in a block activation that borrows every list of its module. Also the
// compiled routines, the parameter block and array variables.
//
// Ownership: the program module owns its globals, global arrays, locals,
// local arrays, cache, run state, stop block, named object list and code.
// A function activation owns its locals, local arrays, RESULT, parameter
// block and local registrations and borrows the rest from its caller. A
// block activation owns nothing but its base fields; its code belongs to
// the caller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/runtime/byte_code.h"
#include "script/runtime/script_module.h"

class TCompiledProgram;
class TObjectVariable;
namespace decoded {
class TDecodedBlock;
}

// Texts of the run modules.
constexpr std::uint16_t TextProgramModuleFailed = 22093;
constexpr std::uint16_t TextActivationFailed = 22094;
constexpr std::uint16_t TextResultAssignment = 22095;
constexpr std::uint16_t TextParameterAssignment = 22096;
constexpr std::uint16_t TextParameterBlockBad = 22097;
constexpr std::uint16_t TextParameterBlockFull = 22098;
constexpr std::uint16_t TextProgramRunning = 22129;
constexpr std::uint16_t TextRunCodeFull = 22192;
constexpr std::uint16_t TextVectorFull = 22193;
constexpr std::uint16_t TextOutParameterUntyped = 22336;
constexpr std::uint16_t TextBlankBeforeFailed = 22341;
constexpr std::uint16_t TextBlankAfterFailed = 22342;

// Limits.
// Largest code block of a run module (the append grows it in 0xfff8 steps).
constexpr std::uint32_t RunCodeLimit = 0x7ffffffe;
constexpr std::uint32_t RunCodeGrowth = 0xfff8;
// The parameter block of a call unless the compiled program says otherwise.
constexpr std::uint32_t DefaultParameterBlockSize = 8192;
// Value type of array variables.
constexpr ValueType TypeArray = 22;

// Module kinds of run modules.
enum : std::uint8_t {
    RunModuleProgram = 0,
    RunModuleFunction = 2,
    RunModuleBlock = 3,
};

// A growable vector of value objects; disposing it disposes every item
// unless it only borrows them.
class TVariableVector : public TRootObject {
public:
    std::vector<TTypedValue*> Items;
    ~TVariableVector() noexcept(false) override;
    // False (text 22193, without module) when memory is short.
    bool Append(TTypedValue* item);
    TTypedValue* At(std::uint32_t index) const { return index < Items.size() ? Items[index] : nullptr; }
    std::uint32_t Count() const { return std::uint32_t(Items.size()); }
};

// A typed value of type 22 whose elements are typed values or object
// variables named by their keys, kept sorted by key (texts compared byte for
// byte, the shorter first).
// Elements[0, SortedCount) are in key order; the keys added since stand
// behind them, in key order among themselves, until Settle merges them in:
// new keys mostly fall inside the list ("10" before "2"), and putting each
// in its place at once moved half the list every time. Whatever reads the
// elements by position settles first. The list only grows through Insert
// or is emptied whole.
class TArrayVariable : public TTypedValue {
public:
    TTypedValueList* Elements = nullptr;
    std::int32_t SortedCount = 0;
    static TArrayVariable* Create(std::string_view name);
    ~TArrayVariable() noexcept(false) override;
    // Searches both parts, reading the names in place: true when the key is
    // there, at its position; else at is where it would go (among the keys
    // added since).
    bool Locate(std::string_view key, std::int32_t& at);
    // The element put at that position; false when the list cannot grow.
    bool Insert(std::int32_t at, TTypedValue* element);
    // Merges the keys added since into key order: afterwards the whole list
    // is sorted.
    void Settle();

private:
    void AfterInsert(bool sorted);
};

// A new element of an array: an object variable for the object types, else
// a plain value of the type named by the key; nullptr when memory is short.
TTypedValue* CreateArrayElement(std::string_view key, ValueType type);

// The array variable at that position of an array vector; nullptr when
// there is none.
TArrayVariable* ArrayVariableAt(const TVariableVector* arrays, std::uint32_t index);

struct TLocalDescriptor {
    ValueType Type = TypeNone;
    std::string Name;
};

// One compiled script routine.
class TCompiledRoutine : public TRootObject {
public:
    std::string Name;
    ValueType ResultType = TypeNone;
    std::uint8_t Flags = 0;
    // The object value type the routine is bound to (0: a plain routine);
    // kept in compiled files, not read by the run time.
    ValueType ObjectType = TypeNone;
    std::vector<std::uint8_t> Code;
    std::uint32_t ReturnPoint = 0;
    bool NamesKept = false;
    std::int16_t SourceIndex = bytecode::SourceNone;
    std::vector<TLocalDescriptor> Locals;
    std::vector<std::string> Arrays;
    // The decoded form of Code (decoded_code.h), owned.
    decoded::TDecodedBlock* DecodedCode = nullptr;

    ~TCompiledRoutine() noexcept(false) override;
    // A zeroed code block of that length and zeroed descriptors.
    static TCompiledRoutine* Create(std::uint32_t codeLength, std::uint32_t locals, std::uint32_t arrays);
};
bool SetRoutineLocal(TCompiledRoutine* routine, std::uint32_t index, std::string_view name, ValueType type);
bool SetRoutineArray(TCompiledRoutine* routine, std::uint32_t index, std::string_view name);
bool GetRoutineLocalInfo(TCompiledRoutine* routine, std::uint32_t index, bool isArray, ValueType& type,
                         std::string& name);

// Values passed to and from a routine: each a header {0, type} and the
// value (a counted string for type 2, else the type's fixed size).
class TParameterBlock : public TRootObject {
public:
    std::vector<std::uint8_t> Data;
    std::uint32_t ReadPosition = 0;
    std::uint32_t Capacity = 0;
    std::uint32_t InitialCapacity = 0;

    explicit TParameterBlock(std::uint32_t capacity) : Capacity(capacity), InitialCapacity(capacity) {}
    std::uint32_t WritePosition() const { return std::uint32_t(Data.size()); }
    // Text 22097 for a bad header or sizeless type, 22098 when full.
    bool Append(const ValueBuffer& value, ValueType type);
    // Text 22097 when nothing (whole) is left.
    bool Take(ValueBuffer& value, ValueType& type);
    void Reset();
    // "(" + the first n values as text joined by ", " + ")".
    std::string TraceText(std::uint32_t n) const;
};
// The size of a value of the type in code and parameter blocks (string:
// from its length byte); -1 for types without a size.
int ValueStorageSize(ValueType type, const std::uint8_t* value);

class TRunModule : public TScriptContext {
public:
    std::uint8_t RunKind = RunModuleProgram;
    TVariableVector* Locals = nullptr;
    TVariableVector* LocalArrays = nullptr;
    TVariableVector* Globals = nullptr;
    TVariableVector* GlobalArrays = nullptr;
    TCompiledProgram* Program = nullptr;  // never owned
    std::uint8_t* Code = nullptr;
    std::uint32_t CodeCapacity = 0;
    std::uint32_t CodeLength = 0;
    std::uint32_t CodeOffset = 0;
    bool OwnsCode = false;
    // Counts every change of the code block through the members below, so
    // that a decoded form of the block is not used once it changed.
    std::uint32_t CodeVersion = 0;
    TTypedValue* CurrentObject = nullptr;
    TTypedValueList* Cache = nullptr;
    std::int16_t PositionSource = bytecode::SourceNone;
    std::uint16_t PositionLine = 0;
    std::uint8_t PositionColumn = 0;
    // Set when a call of the current statement left the stop flag set: the
    // statement then answers stop.
    bool CallStopped = false;
    // The array element the last reference went through (element of an
    // array, or the object whose property it named), so that a by-reference
    // argument can be checked before the copy-back writes into it.
    TTypedValueList* LastElementList = nullptr;
    TTypedValue* LastElement = nullptr;

    ~TRunModule() noexcept(false) override;

    void AddMessage(TScriptMessage* message) override;
    bool ReadNamedStringValue(ValueBuffer&) override { return false; }
    std::uint8_t GetKind() override { return 3; }
    std::uint8_t GetRunMode() override { return RunModeProgram; }
    bool Finish() override;
    void GetPosition(std::int32_t& line, std::int32_t& column) override;
    bool SetPosition(std::int32_t line, std::int32_t column) override;
    bool ParseFormArguments(std::uint16_t form, void* block) override;
    void SetNamedText(const ShortStr& name, ValueType type, const ShortStr& text) override;
    void RemoveNamedVariable(const ShortStr& name, ValueType type) override;
    // 21 and 22.
    virtual std::uint8_t RunExtraOpcode(std::uint8_t opcode);
    virtual std::uint8_t ReturnJump() { return 2; }

    // The next n bytes of code, or nullptr (offset unchanged) when they
    // would pass the end of the block.
    // Inline: every operand of every statement comes through here.
    const std::uint8_t* FetchCodeOperand(std::uint32_t n)
    {
        if (Code == nullptr || CodeOffset > CodeLength || n > CodeLength - CodeOffset)
            return nullptr;
        const std::uint8_t* at = Code + CodeOffset;
        CodeOffset += n;
        return at;
    }
    std::uint32_t GetCodeOffset() const { return CodeOffset; }
    void SetCodeOffset(std::uint32_t offset) { CodeOffset = offset; }
    bool AllocRunCode(std::uint32_t size);
    // Runs that block from offset 0 (borrowed).
    void SetRunCode(std::uint8_t* code, std::uint32_t length);
    // Copies the bytes at the code offset; fatal 22192 when it cannot grow.
    bool AppendRunCode(const std::uint8_t* bytes, std::uint32_t n);
    // Shrinks the capacity of an own block to its length (kept as it is
    // when no smaller block is to be had).
    void TrimRunCode();
    void FreeRunCode();
    bool StopRequested() const { return StopBlock != nullptr && StopBlock[0] != 0; }
    void SetStop()
    {
        if (StopBlock != nullptr)
            StopBlock[0] = 1;
    }
};

class TProgramModule : public TRunModule {
public:
    bool QuietRun = false;
    std::uint32_t InitLength = 0;
    // The decoded form of the main code (decoded_code.h), owned.
    decoded::TDecodedBlock* DecodedCode = nullptr;

    ~TProgramModule() noexcept(false) override;
    bool PutElementValue(const ShortStr& name, const std::uint8_t* descriptor, ValueBuffer& value,
                         ValueType& type) override;
    bool GetElementValue(const ShortStr& name, const std::uint8_t* descriptor, ValueBuffer& value,
                         ValueType& type) override;
    bool EvaluateElementText(const ShortStr& name, const std::uint8_t* descriptor, ValueBuffer& value,
                             ValueType& type) override;
    bool Run() override;
    bool Prepare() override;
    // 23: the main code between the blank compile service's two calls; the
    // outcome becomes true when the program executed a stop statement.
    virtual bool RunMain(bool& outcome);
};

class TFunctionActivation : public TRunModule {
public:
    TParameterBlock* Parameters = nullptr;
    TTypedValue* Result = nullptr;
    std::uint32_t ReturnPoint = 0;
    TRunModule* Caller = nullptr;
    TNamedObjectList* LocalRegistrations = nullptr;
    TCompiledRoutine* Routine = nullptr;
    // Set once the return jump was taken: a second request ends the routine
    // instead of jumping again (the abort flag answers stop to every
    // statement).
    bool Returned = false;

    ~TFunctionActivation() noexcept(false) override;
    void GetTitle(ShortStr& out) override;
    TScriptContext* GetParent() override { return Caller; }
    void OnNamedObjectAdded(TNamedObjectItem* item) override;
    std::uint8_t RunExtraOpcode(std::uint8_t opcode) override;
    std::uint8_t ReturnJump() override;
};

class TRoutineActivation : public TRunModule {
public:
    ~TRoutineActivation() noexcept(false) override;
};

// Construction; each reports its failure text and answers nullptr.
TProgramModule* CreateProgramModule(TCompiledProgram* program, std::uint32_t codeSize, std::uint32_t localsSize,
                                    std::uint32_t localArraysSize, std::uint32_t globalsSize,
                                    std::uint32_t globalArraysSize);
TFunctionActivation* CreateFunctionActivation(TCompiledRoutine* routine, TRunModule* caller,
                                              TTypedValue* currentObject);
TRoutineActivation* CreateBlockActivation(TRunModule* module, std::uint8_t* code, std::uint32_t length);

// A value object for a slot of a variable list.
TTypedValue* CreateValueObjectFor(std::string_view name, ValueType type);

// Handler calls from outside (blank fields, record lists).
bool CallHandlerWithValue(TRunModule* module, std::uint8_t* handler, std::uint32_t handlerLength,
                          TTypedValue* currentObject, ValueType expectedType, ValueBuffer& value, ValueType& type,
                          bool& accepted);
bool CallHandlerWithTexts(TRunModule* module, const std::uint8_t* handler, std::uint32_t handlerLength,
                          const ShortStr& text1, const ShortStr& text2, const ShortStr& text3);

// The same with a temporary value of the type in place of the variable:
// the handler holds only the 16-bit routine index.
bool CallHandlerWithTempValue(TRunModule* module, const std::uint8_t* handler, std::uint32_t handlerLength,
                              TTypedValue* currentObject, ValueBuffer& value, ValueType type, bool& accepted);

// A handler bound to a named value: a form field of the run's handler
// table (useElement) or a blank field; an accepted, changed value goes back
// to the blank field.
bool CallNamedValueHandler(TRunModule* module, const ShortStr& name, std::uint8_t* handler,
                           std::uint32_t handlerLength, ValueBuffer& value, ValueType& type, bool useElement,
                           bool& accepted);

// The array variable of the 5-byte reference at the code position, which
// is passed; nullptr (reported) for a malformed or unresolved reference.
TArrayVariable* ReadArrayOperand(TRunModule* run);

// Array operands of the run halves of array built-ins: a 5-byte array
// reference {kind 2 or 3, index}.
bool ReadElementExistsOperand(TRunModule* run, bool& exists);
bool ClearArrayOperand(TRunModule* run);
bool ArrayCountOperand(TRunModule* run, std::uint32_t& count);
// Text 17509 ": " count "\r", then "key -> value\n" per element.
bool ArrayTextOperand(TRunModule* run, std::string& text);
constexpr std::uint16_t TextArrayOperand = 22092;
constexpr std::uint16_t TextArrayElements = 17509;

TTypedValue* FindCachedNamed(TRunModule* module, std::string_view name);
// The variable an entry names (its code read in a block activation).
TTypedValue* FindEntryVariable(TRunModule* module, std::string_view name, class TProgramEntry*& entry);

// The compiler's context for one routine body: a function activation that
// owns a code block of codeSize bytes and collects the routine's locals.
TFunctionActivation* CreateRoutineCompileContext(TRunModule* parent, std::uint32_t codeSize, std::uint32_t localsSize,
                                                 std::uint32_t localArraysSize);
// Turns the context into a compiled routine: its code (up to the code
// length), return point, result type and local descriptors.
TCompiledRoutine* CreateCompiledRoutine(TFunctionActivation* context, bool namesKept);
bool FindEntryCode(TRunModule* module, std::string_view name);

// The program-wide abort flag of compiled runs is ScriptAbortFlag
// (script_host.h): while it is set every statement answers stop.
