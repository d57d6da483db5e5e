// Run modules: the program module, function and block activations, the
// variable vectors, compiled routines, parameter blocks and array variables.
#include "script/runtime/run_context.h"
#include "script/runtime/run_module.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>
#include <windows.h>

#include "core/code_page.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/code_buffer.h"
#include "script/compiler/form_entries.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/decoded_code.h"
#include "script/runtime/expression_evaluator.h"
#include "script/runtime/object_variable.h"
#include "script/runtime/script_data.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/statement_interpreter.h"

// Direct execution's end-of-run step (direct_execution.h).
void FinishDirectRun(TScriptContext* module, bool aborted, bool flag);

// ---- vectors, arrays, routines, parameter blocks ----------------------------

TVariableVector::~TVariableVector() noexcept(false)
{
    // The vector owns its items. An activation that only borrows a vector must therefore clear its
    // pointer before destruction instead of disposing the vector.
    for (TTypedValue*& item : Items)
        DisposeObject(item);
}

// Takes ownership only on true. After a failure the item still belongs to the caller, who has to
// dispose it, as CreateFunctionActivation does.
bool TVariableVector::Append(TTypedValue* item)
{
    try {
        Items.push_back(item);
        return true;
    } catch (...) {
        ReportFatalNoModule(LoadResString(TextVectorFull));
        return false;
    }
}

TArrayVariable* TArrayVariable::Create(std::string_view name)
{
    auto* array = new (std::nothrow) TArrayVariable;
    if (array == nullptr)
        return nullptr;
    array->Name = NewHeapStr(name.substr(0, ShortStr::MaxLength));
    array->Type = TypeArray;
    array->Elements = new (std::nothrow) TTypedValueList(10, 10);
    // Both parts are needed by every later search. The return relies on DisposeObject clearing the
    // pointer, so a half-made array comes back as nullptr.
    if (array->Name == nullptr || array->Elements == nullptr)
        DisposeObject(array);
    return array;
}

TArrayVariable::~TArrayVariable() noexcept(false) { DisposeObject(Elements); }

namespace {

// An element of a plain type whose key text lives in the element's own
// block: one allocation per new element instead of two. The name is never
// replaced (elements are found by it); the destructor hands the base no
// block of its own to free.
class TPlainElement final : public TTypedValue {
public:
    ~TPlainElement() noexcept(false) override { Name = nullptr; }
    // The extra bytes lie directly behind the object and hold the key text. Being noexcept, a null
    // result makes the new expression yield nullptr without running the constructor.
    static void* operator new(std::size_t size, std::size_t extra) noexcept
    {
        return ::operator new(size + extra, std::nothrow);
    }
    // Frees without giving a size, because the block is larger than the class by its key text.
    static void operator delete(void* block) noexcept { ::operator delete(block); }
    static void operator delete(void* block, std::size_t) noexcept { ::operator delete(block); }
};

}  // namespace

// Makes an element but does not put it into an array; TArrayVariable::Insert does that. Object
// types are built by CreateValueObject, other types get the single-block form.
TTypedValue* CreateArrayElement(std::string_view key, ValueType type)
{
    if (IsObjectType(type))
        return CreateValueObject(key, type);
    // The length has to fit the one length byte, so longer keys are cut. The key "abc" asks for 4
    // extra bytes: the length 3 and three characters.
    const std::size_t length = std::min<std::size_t>(key.size(), ShortStr::MaxLength);
    auto* element = new (length + 1) TPlainElement;
    if (element == nullptr)
        return nullptr;
    // One past the object is the first of the extra bytes. The text has no terminating zero; its
    // length byte alone says where it ends.
    std::uint8_t* name = reinterpret_cast<std::uint8_t*>(element + 1);
    name[0] = std::uint8_t(length);
    std::memcpy(name + 1, key.data(), length);
    element->Name = name;
    TypedValueSetType(*element, type);
    return element;
}

TArrayVariable* ArrayVariableAt(const TVariableVector* arrays, std::uint32_t index)
{
    TTypedValue* item = arrays != nullptr ? arrays->At(index) : nullptr;
    // Must come before the typeid test, which throws for a null pointer. Callers get nullptr alike
    // for a missing vector, an empty slot and an item of another class.
    if (item == nullptr)
        return nullptr;
    // Array vectors hold array variables: the exact class is checked first,
    // the general cast only answers for anything else.
    if (typeid(*item) == typeid(TArrayVariable))
        return static_cast<TArrayVariable*>(item);
    return dynamic_cast<TArrayVariable*>(item);
}

namespace {

// The order of two key texts: byte for byte, the shorter first.
inline int KeyOrder(const std::uint8_t* name, const std::uint8_t* keyText, std::size_t keyLength)
{
    // The name carries its length in byte 0, while the key is bare bytes with a separate length. A
    // null name counts as empty.
    const std::size_t nameLength = name != nullptr ? name[0] : 0;
    const std::size_t common = nameLength < keyLength ? nameLength : keyLength;
    for (std::size_t i = 0; i < common; ++i)
        if (const int order = int(name[1 + i]) - int(keyText[i]))
            return order;
    // Reached when the common part is equal: "AB" against "ABC" compares two bytes and then gives
    // -1, so "AB" comes first.
    return nameLength < keyLength ? -1 : (nameLength > keyLength ? 1 : 0);
}

// The strict order that the merge in Settle needs; it must agree with the order SearchRange uses,
// or elements would no longer be found.
inline bool NameBefore(void* a, void* b)
{
    const std::uint8_t* second = static_cast<const TTypedValue*>(b)->Name;
    return KeyOrder(static_cast<const TTypedValue*>(a)->Name, second != nullptr ? second + 1 : nullptr,
                    second != nullptr ? second[0] : 0) < 0;
}

// Binary search of items [low, high): true when found, at its position;
// else at is where it would go.
inline bool SearchRange(void* const* items, std::int32_t low, std::int32_t high, const std::uint8_t* keyText,
                        std::size_t keyLength, std::int32_t& at)
{
    // The upper bound comes in exclusive and is made inclusive for the loop. An empty range skips
    // the loop and answers its own start.
    --high;
    while (low <= high) {
        const std::int32_t middle = (low + high) / 2;
        const int order = KeyOrder(static_cast<const TTypedValue*>(items[middle])->Name, keyText, keyLength);
        if (order < 0) {
            low = middle + 1;
        } else if (order > 0) {
            high = middle - 1;
        } else {
            at = middle;
            return true;
        }
    }
    // For items A, C, E and the key D, the middle C moves low to 2, then E moves high to 1, and D
    // belongs at 2.
    at = low;
    return false;
}

// Keys added since the last merge that wait behind the sorted part: at most
// about the square root of the list, so that both the moves within them and
// the merges stay near n times that root for n new keys.
std::int32_t PendingLimit(std::int32_t count)
{
    // Doubles from 64, so the result is a power of two. Up to 4096 elements give 64, 5000 give 128
    // and 20000 give 256.
    std::int32_t root = 64;
    while (root * root < count)
        root *= 2;
    return root;
}

}  // namespace

// The list has two parts, each in key order: the sorted items below SortedCount and the pending
// ones behind them. Both are searched. On false, at is the position to pass to Insert for this
// key, as long as the array is not changed in between.
bool TArrayVariable::Locate(std::string_view key, std::int32_t& at)
{
    // Every element access searches: the comparison is written out rather
    // than the list's own called per step.
    if (SortedCount > Elements->Count)
        SortedCount = Elements->Count;  // the list was emptied
    void* const* items = Elements->Items;
    const std::int32_t count = Elements->Count;
    const auto* keyText = reinterpret_cast<const std::uint8_t*>(key.data());
    if (SearchRange(items, 0, SortedCount, keyText, key.size(), at))
        return true;
    // Kept because the second search overwrites at.
    const std::int32_t sortedAt = at;
    if (SearchRange(items, SortedCount, count, keyText, key.size(), at))
        return true;
    // A new key goes straight to its place when that moves few elements
    // (always in a small list), else among the keys added since.
    if (sortedAt < SortedCount && count - sortedAt <= PendingLimit(count))
        at = sortedAt;
    // Otherwise at stays within the pending part. With 1000 sorted items and none pending, a key
    // that belongs at 950 moves 50 items and goes there, while one that belongs at 10 would move
    // 990, more than the limit of 64, and goes to 1000.
    return false;
}

// Merges the pending part into the sorted one. Code that walks the elements by position and wants
// them in key order has to call this first, as ArrayTextOperand does.
void TArrayVariable::Settle()
{
    void** items = Elements->Items;
    const std::int32_t count = Elements->Count;
    // The list can be emptied without this count being told, so it is brought back into range
    // before it is used as an index.
    if (SortedCount > count)
        SortedCount = count;
    // keys that all come after the sorted ones (counting up) need no merge
    if (SortedCount > 0 && SortedCount < count && NameBefore(items[SortedCount], items[SortedCount - 1]))
        std::inplace_merge(items, items + SortedCount, items + count, &NameBefore);
    SortedCount = count;
}

namespace {

// Moves items [at, count) one place up. Written out as a loop (and kept
// from being turned back into a library call): for the few hundred
// pointers a new key typically moves, the call of the C library's block
// move costs more than the move.
__attribute__((optimize("no-tree-loop-distribute-patterns"))) void ShiftItemsUp(void** items, std::int32_t at,
                                                                                 std::int32_t count)
{
    // Goes from the top down so that no pointer is overwritten before it is read. The array needs
    // room for one item more than count.
    std::int32_t i = count;
    for (; i - 4 >= at; i -= 4) {
        void* const a = items[i - 1];
        void* const b = items[i - 2];
        void* const c = items[i - 3];
        void* const d = items[i - 4];
        items[i] = a;
        items[i - 1] = b;
        items[i - 2] = c;
        items[i - 3] = d;
    }
    // Moves the one to three items left over. With at 2 and count 7, the first loop moves items 6
    // to 3 and this one moves item 2, which frees slot 2.
    for (; i > at; --i)
        items[i] = items[i - 1];
}

}  // namespace

// Expects the position Locate gave for the element's key; any other would break the order the
// searches rely on. On true the array owns the element, on false it remains the caller's.
bool TArrayVariable::Insert(std::int32_t at, TTypedValue* element)
{
    TTypedValueList& list = *Elements;
    const std::int32_t before = list.Count;
    // In the sorted part or behind its last key, the element belongs to it.
    const bool sorted = at < SortedCount || (at == SortedCount && (SortedCount == 0 ||
                                                                    NameBefore(list.Items[SortedCount - 1], element)));
    // Create sets a growth step of 10, so this takes over once 20 slots are full: 20 grow to 30,
    // and 100 grow to 150. Below that the list grows by its own step.
    if (before == list.Capacity && before >= 2 * list.Growth) {
        // Large arrays grow by half their size: a step of ten elements
        // would copy the whole list every ten new keys.
        list.SetCapacity(before + before / 2);
    }
    // If the larger capacity could not be had, the list is still full here and its own insert
    // decides the outcome.
    if (at < 0 || at > before || before == list.Capacity) {
        // The list's own insert: its growth step and its error reports.
        list.InsertAt(at, element);
        // An unchanged count is the only sign that the insert failed. SortedCount must then stay
        // as it was.
        if (list.Count == before)
            return false;
        AfterInsert(sorted);
        return true;
    }
    // There is at least one free slot at this point, so the shift may write to the position just
    // behind the last item.
    ShiftItemsUp(list.Items, at, before);
    list.Items[at] = element;
    ++list.Count;
    AfterInsert(sorted);
    return true;
}

// Keeps SortedCount right after an insert. An element in the sorted part lengthens it; a pending
// one leads to a merge once too many wait, which in a list of up to 4096 elements is the 65th.
void TArrayVariable::AfterInsert(bool sorted)
{
    if (sorted)
        ++SortedCount;
    else if (Elements->Count - SortedCount > PendingLimit(Elements->Count))
        Settle();
}

// Makes a routine with zeroed code and empty descriptors of the given counts, which the caller
// then fills in by index. If memory runs out, the partly sized routine is disposed and nullptr
// returned.
TCompiledRoutine* TCompiledRoutine::Create(std::uint32_t codeLength, std::uint32_t locals, std::uint32_t arrays)
{
    auto* routine = new (std::nothrow) TCompiledRoutine;
    if (routine == nullptr)
        return nullptr;
    try {
        routine->Code.assign(codeLength, 0);
        routine->Locals.resize(locals);
        routine->Arrays.resize(arrays);
    } catch (...) {
        DisposeObject(routine);
    }
    return routine;
}

// The decoded form belongs to the routine and goes with it.
TCompiledRoutine::~TCompiledRoutine() noexcept(false) { delete DecodedCode; }

// The type is stored in any case, the name only while NamesKept is set. NamesKept therefore has to
// be set before the first call, as CreateCompiledRoutine does.
bool SetRoutineLocal(TCompiledRoutine* routine, std::uint32_t index, std::string_view name, ValueType type)
{
    if (routine == nullptr || index >= routine->Locals.size())
        return false;
    routine->Locals[index].Type = type;
    routine->Locals[index].Name = routine->NamesKept ? std::string(name) : std::string();
    return true;
}

bool SetRoutineArray(TCompiledRoutine* routine, std::uint32_t index, std::string_view name)
{
    if (routine == nullptr || index >= routine->Arrays.size())
        return false;
    routine->Arrays[index] = routine->NamesKept ? std::string(name) : std::string();
    return true;
}

// On false, type and name are left untouched.
bool GetRoutineLocalInfo(TCompiledRoutine* routine, std::uint32_t index, bool isArray, ValueType& type,
                         std::string& name)
{
    if (routine == nullptr)
        return false;
    if (isArray) {
        if (index >= routine->Arrays.size())
            return false;
        type = TypeArray;
        // An array named Items is reported as "Items[]". When names were not kept, only the
        // brackets remain.
        name = routine->Arrays[index] + "[]";
        return true;
    }
    if (index >= routine->Locals.size())
        return false;
    type = routine->Locals[index].Type;
    name = routine->Locals[index].Name;
    return true;
}

// Number of bytes a value takes in a parameter block, or -1 for a type that cannot be stored
// there.
int ValueStorageSize(ValueType type, const std::uint8_t* value)
{
    switch (type) {
    case TypeNumber: return NumberStorageSize;
    // A string takes its length byte plus its text, so "abc" needs 4. Without the value the length
    // cannot be known.
    case TypeString: return value ? value[0] + 1 : -1;
    case TypeDate: return 2;
    case TypeLogical: return 1;
    case TypeTime: return 4;
    default: return IsObjectType(type) ? 4 : -1;
    }
}

// Adds one record: a zero byte, the type byte and the value. The string "abc" becomes 0,
// TypeString, 3 and the three letters, 6 bytes in all.
bool TParameterBlock::Append(const ValueBuffer& value, ValueType type)
{
    const int size = ValueStorageSize(type, value.Raw);
    if (size < 0) {
        ReportRuntimeError(nullptr, LoadResString(TextParameterBlockBad));
        return false;
    }
    // Summed in 64 bits so that it cannot wrap round. A record that fills the block exactly is
    // still accepted.
    if (std::uint64_t(WritePosition()) + std::uint32_t(size) + 2 > Capacity) {
        ReportRuntimeError(nullptr, LoadResString(TextParameterBlockFull));
        return false;
    }
    Data.push_back(0);
    Data.push_back(type);
    Data.insert(Data.end(), value.Raw, value.Raw + size);
    return true;
}

// Reads the records in the order Append wrote them and returns the type it finds without
// converting. The read position moves only on success, so a refused record can't be half consumed.
bool TParameterBlock::Take(ValueBuffer& value, ValueType& type)
{
    auto bad = [] {
        ReportRuntimeError(nullptr, LoadResString(TextParameterBlockBad));
        return false;
    };
    // The two head bytes must both be present and the first must be the zero Append writes.
    if (std::uint64_t(ReadPosition) + 2 > WritePosition() || Data[ReadPosition] != 0)
        return bad();
    const ValueType found = Data[ReadPosition + 1];
    const std::uint32_t at = ReadPosition + 2;
    // A string's size comes from its length byte, so that byte must be there before the size is
    // asked for.
    if (found == TypeString && at >= WritePosition())
        return bad();
    const int size = ValueStorageSize(found, at < WritePosition() ? &Data[at] : nullptr);
    if (size < 0 || std::uint64_t(at) + std::uint32_t(size) > WritePosition())
        return bad();
    // Most values are shorter than the buffer; without clearing, bytes of an earlier value would
    // remain behind the new one.
    value.Clear();
    std::memcpy(value.Raw, &Data[at], std::size_t(size));
    type = found;
    ReadPosition = at + std::uint32_t(size);
    return true;
}

// Also puts the capacity back to its initial value, not only the contents.
void TParameterBlock::Reset()
{
    Data.clear();
    ReadPosition = 0;
    Capacity = InitialCapacity;
}

// Lists up to n values from the start of the block, whatever has been taken already, and does not
// move the read position.
std::string TParameterBlock::TraceText(std::uint32_t n) const
{
    std::string text = "(";
    std::uint32_t at = 0;
    for (std::uint32_t i = 0; i < n && at + 2 <= Data.size(); ++i) {
        const ValueType type = Data[at + 1];
        const int size = ValueStorageSize(type, at + 2 < Data.size() ? &Data[at + 2] : nullptr);
        // Shows what could be read so far instead of failing when a record is cut short or has a
        // type without a size.
        if (size < 0 || at + 2 + std::uint32_t(size) > Data.size())
            break;
        ValueBuffer value;
        std::memcpy(value.Raw, &Data[at + 2], std::size_t(size));
        ShortStr shown;
        ValueToText(value, type, shown);
        if (i > 0)
            text += ", ";
        text += type == TypeString ? "\"" + shown.Str() + "\"" : shown.Str();
        at += 2 + std::uint32_t(size);
    }
    return text + ")";
}

// ---- TRunModule -------------------------------------------------------------

TRunModule::~TRunModule() noexcept(false)
{
    // Only the code is settled here. The vectors, the run state and the other shared parts are
    // owned by some derived classes and borrowed by others, so each derived destructor has to deal
    // with its own.
    if (OwnsCode)
        FreeRunCode();
}

void TRunModule::AddMessage(TScriptMessage* message)
{
    if (message == nullptr)
        return;
    if (Program != nullptr && Program->PositionRecords && PositionSource != bytecode::SourceNone) {
        // An index outside the library table is treated like the program's own file, so a message
        // always gets a file text and the table is not read out of range.
        if (PositionSource == bytecode::SourceOwnFile || PositionSource < 0 ||
            std::uint32_t(PositionSource) >= Program->LibraryNames.size())
            AssignHeapStr(message->FileText, HeapStrView(SourceFileName));
        else
            AssignHeapStr(message->FileText,
                          std::string_view(Program->LibraryNames[std::uint32_t(PositionSource)]).substr(0, 255));
        message->Line = PositionLine;
        message->Column = PositionColumn;
        return;
    }
    AssignHeapStr(message->FileText, HeapStrView(SourceFileName));
    // No line is known here, so the declaration's name is put behind the file name, separated by a
    // semicolon, to show where the message arose.
    message->Line = 0;
    message->Column = 0;
    const std::string text = std::string(HeapStrView(SourceFileName)) + ";" + std::string(HeapStrView(DeclarationName));
    AssignHeapStr(message->FileText, std::string_view(text).substr(0, ShortStr::MaxLength));
}

bool TRunModule::Finish()
{
    CloseScriptWaiter();
    bool ok = true;
    // Only the program module does this. Activations carry the same RunState pointer, and the end
    // of a call must not close what the rest of the run still uses.
    if (RunKind == RunModuleProgram) {
        TTypedValue* table = GetDefaultTable(RunState);
        ok = table == nullptr || table->Finish();
        // The end of the run closes the external modules left open.
        SetExternalModules(RunState, nullptr);
    }
    for (TVariableVector* vector : {Locals, Globals, LocalArrays, GlobalArrays}) {
        if (!ok || vector == nullptr)
            continue;
        // The first item that fails ends the work: the remaining items and vectors are skipped and
        // false is returned.
        for (TTypedValue* item : vector->Items)
            if (ok && item != nullptr && !item->Finish())
                ok = false;
    }
    return ok;
}

// Compiled code has no lines to offer here, so the code offset stands in for the line. SetPosition
// takes it back the same way, which makes the pair usable to save and restore the place.
void TRunModule::GetPosition(std::int32_t& line, std::int32_t& column)
{
    line = std::int32_t(CodeOffset);
    column = 0;
}

bool TRunModule::SetPosition(std::int32_t line, std::int32_t)
{
    CodeOffset = std::uint32_t(line);
    return true;
}

bool TRunModule::ParseFormArguments(std::uint16_t form, void* block)
{
    const TArgumentForm* argumentForm = FormById(form);
    // A form that needs no loading counts as loaded, and the argument block is left as the caller
    // filled it.
    if (argumentForm == nullptr || argumentForm->Load == nullptr)
        return true;
    return argumentForm->Load(this, block);
}

// Changes only a cached value that already exists with exactly this type. A missing name or
// another type is passed over silently.
void TRunModule::SetNamedText(const ShortStr& name, ValueType type, const ShortStr& text)
{
    TTypedValue* item = Cache ? Cache->Find(name.View()) : nullptr;
    if (item != nullptr && item->Type == type) {
        ValueBuffer value;
        value.Text = text;
        item->SetValue(value, type);
    }
}

void TRunModule::RemoveNamedVariable(const ShortStr& name, ValueType type)
{
    TTypedValue* item = Cache ? Cache->Find(name.View()) : nullptr;
    // The type has to match too, so a value of the same name but another type survives.
    if (item != nullptr && item->Type == type)
        Cache->RemoveAndFree(item);
}

// Outside a function, a return stops the whole run. TFunctionActivation overrides this to jump to
// the routine's return point instead.
std::uint8_t TRunModule::RunExtraOpcode(std::uint8_t opcode)
{
    if (opcode == bytecode::OpReturn) {
        SetStop();
        return ResultStop;
    }
    return ResultFailed;
}

// Replaces the present code by an empty block that this module owns, so nothing of the old code
// may be needed any more.
bool TRunModule::AllocRunCode(std::uint32_t size)
{
    FreeRunCode();
    void* block = nullptr;
    if (!AllocZeroed(block, size ? size : 1))
        return false;
    Code = static_cast<std::uint8_t*>(block);
    CodeCapacity = size;
    CodeLength = 0;
    CodeOffset = 0;
    OwnsCode = true;
    // Counts each change of the code block or of its bytes. A new method that touches either has
    // to raise it as well.
    ++CodeVersion;
    return true;
}

// Borrows the bytes: the caller must keep them alive and in place for as long as the module may
// read them.
void TRunModule::SetRunCode(std::uint8_t* code, std::uint32_t length)
{
    if (OwnsCode)
        FreeRunCode();
    Code = code;
    CodeLength = length;
    CodeCapacity = length;
    CodeOffset = 0;
    OwnsCode = false;
    ++CodeVersion;
}

// Writes at CodeOffset, not at the end, so moving the offset back overwrites earlier code. With
// 100 bytes of code and the offset at 40, four bytes replace 40 to 43, the offset becomes 44 and
// the length stays 100.
bool TRunModule::AppendRunCode(const std::uint8_t* bytes, std::uint32_t n)
{
    const std::uint64_t wanted = std::uint64_t(CodeOffset) + n;
    if (wanted > RunCodeLimit) {
        ReportFatalNoModule(FormatShort1(LoadResString(TextRunCodeFull), ShortStr(std::to_string(wanted))));
        return false;
    }
    // Borrowed code is copied into an own block before the first write, so its owner's bytes stay
    // unchanged. A block that the new bytes would fill exactly is enlarged as well.
    if (Code == nullptr || !OwnsCode || wanted >= CodeCapacity) {
        const std::uint32_t capacity =
            std::uint32_t(std::min<std::uint64_t>(RunCodeLimit, std::max<std::uint64_t>(wanted, std::uint64_t(CodeCapacity) + RunCodeGrowth)));
        void* block = nullptr;
        if (!AllocZeroed(block, capacity)) {
            ReportFatalNoModule(FormatShort1(LoadResString(TextRunCodeFull), ShortStr(std::to_string(wanted))));
            return false;
        }
        if (Code != nullptr && CodeLength > 0)
            std::memcpy(block, Code, std::min(CodeLength, capacity));
        // The code written so far moves with its length and offset.
        const std::uint32_t length = CodeLength;
        const std::uint32_t offset = CodeOffset;
        // FreeRunCode sets the length and the offset to zero, which is why both were saved above.
        if (OwnsCode)
            FreeRunCode();
        Code = static_cast<std::uint8_t*>(block);
        CodeCapacity = capacity;
        CodeLength = length;
        CodeOffset = offset;
        OwnsCode = true;
    }
    std::memcpy(Code + CodeOffset, bytes, n);
    ++CodeVersion;
    CodeOffset += n;
    CodeLength = std::max(CodeLength, CodeOffset);
    return true;
}

// Gives back the unused end of the block. It is optional: if no smaller block can be had, the
// larger one stays in use. Pointers into the old code are invalid afterwards.
void TRunModule::TrimRunCode()
{
    if (!OwnsCode || Code == nullptr || CodeLength == 0 || CodeLength >= CodeCapacity)
        return;
    void* block = nullptr;
    if (!AllocZeroed(block, CodeLength))
        return;
    std::memcpy(block, Code, CodeLength);
    void* old = Code;
    // The block has to be freed with the size it was allocated with, so this must come before
    // CodeCapacity is changed.
    FreeSized(old, CodeCapacity);
    Code = static_cast<std::uint8_t*>(block);
    CodeCapacity = CodeLength;
    ++CodeVersion;
}

void TRunModule::FreeRunCode()
{
    if (OwnsCode && Code != nullptr) {
        void* block = Code;
        FreeSized(block, CodeCapacity);
    }
    // Borrowed code is simply forgotten. Either way the module ends up with no code, and a second
    // call frees nothing.
    Code = nullptr;
    CodeCapacity = CodeLength = CodeOffset = 0;
    OwnsCode = false;
    ++CodeVersion;
}

// ---- TProgramModule ---------------------------------------------------------

TProgramModule::~TProgramModule() noexcept(false)
{
    // The program module owns what activations merely borrow, such as the globals, run state,
    // cache and stop block, so every activation made from it must be gone before it is destroyed.
    delete DecodedCode;
    DecodedCode = nullptr;
    DisposeObject(RunState);
    DisposeObject(Globals);
    DisposeObject(GlobalArrays);
    DisposeObject(NamedObjects);
    DisposeObject(Cache);
    delete[] StopBlock;
    StopBlock = nullptr;
    // This also clears OwnsCode, so the base destructor does not free the code a second time.
    FreeRunCode();
    CloseScriptWaiter();
    DisposeObject(Locals);
    DisposeObject(LocalArrays);
}

TProgramModule* CreateProgramModule(TCompiledProgram* program, std::uint32_t codeSize, std::uint32_t localsSize,
                                    std::uint32_t localArraysSize, std::uint32_t globalsSize,
                                    std::uint32_t globalArraysSize)
{
    auto* module = new (std::nothrow) TProgramModule;
    // Reports the failure and disposes whatever has been built so far. The destructor must
    // therefore cope with members that are still null.
    auto fail = [&module]() -> TProgramModule* {
        ShortStr text = LoadResString(TextProgramModuleFailed);
        text.Append(" PROGRAM");
        ReportFatalNoModule(text);
        DisposeObject(module);
        return nullptr;
    };
    if (module == nullptr || module->TemporaryObjects == nullptr)
        return fail();
    module->RunKind = RunModuleProgram;
    module->Program = program;
    module->ModuleName = NewHeapStr("PROGRAM");
    CloseScriptWaiter();
    // The empty parentheses zero the block, so the run starts with no stop flag set.
    module->StopBlock = new (std::nothrow) std::uint8_t[StopBlockSize]();
    module->Locals = new (std::nothrow) TVariableVector;
    module->LocalArrays = new (std::nothrow) TVariableVector;
    module->Globals = new (std::nothrow) TVariableVector;
    module->GlobalArrays = new (std::nothrow) TVariableVector;
    module->RunState = new (std::nothrow) TRunState;
    module->NamedObjects = new (std::nothrow) TNamedObjectList(5, 5);
    module->Cache = new (std::nothrow) TTypedValueList(5, 5);
    if (module->ModuleName == nullptr || module->StopBlock == nullptr || module->Locals == nullptr ||
        module->LocalArrays == nullptr || module->Globals == nullptr || module->GlobalArrays == nullptr ||
        module->RunState == nullptr || module->NamedObjects == nullptr || module->Cache == nullptr ||
        !module->AllocRunCode(codeSize))
        return fail();
    try {
        // The sizes count four bytes for each variable, so a size of 40 reserves 10 places. The
        // vectors stay empty; reserving only spares later moves.
        module->Locals->Items.reserve(localsSize / 4);
        module->LocalArrays->Items.reserve(localArraysSize / 4);
        module->Globals->Items.reserve(globalsSize / 4);
        module->GlobalArrays->Items.reserve(globalArraysSize / 4);
    } catch (...) {
        return fail();
    }
    // The default database table: a work table when its part installs one;
    // one that cannot be made fails the module.
    if (TObjectVariable* table = CreateVariableForType("_DefDbfBase", TypeWorkTable))
        SetDefaultTable(module->RunState, table);
    else if (ObjectTypeServices.Make[TypeWorkTable] != nullptr)
        return fail();
    return module;
}

// Sets outcome only for a run ended by a stop statement; after a normal end Run decides it, once
// the cached values are stored. The result says whether the run and both blank passes went
// through.
bool TProgramModule::RunMain(bool& outcome)
{
    PositionSource = bytecode::SourceOwnFile;
    PositionLine = 0;
    PositionColumn = 0;
    // Without the compile service there is nothing to do, and the pass counts as successful.
    auto blank = [this](int mode) {
        return ScriptServices.CompileBlankCode == nullptr || ScriptServices.CompileBlankCode(this, mode);
    };
    if (!blank(0)) {
        ReportRuntimeError(this, LoadResString(TextBlankBeforeFailed));
        return false;
    }
    const std::uint8_t result = RunStatements(this);
    // A stop is a regular way to end: the pass after the run still takes place. Results other than
    // stop and end fail the run.
    if (result == ResultStop)
        outcome = true;
    else if (result != ResultEnd)
        return false;
    if (!blank(1)) {
        ReportRuntimeError(this, LoadResString(TextBlankAfterFailed));
        return false;
    }
    return true;
}

// One complete run: old messages and cached values are cleared, the main code runs, the values it
// left in the cache are stored, and FinishDirectRun is told whether the run was aborted.
bool TProgramModule::Run()
{
    ScriptAbortFlag = false;
    ClearModuleMessages(this);
    TRootObject* waiter = nullptr;
    // The running notice is left out for quiet runs and while a script's own waiter is open.
    if (!QuietRun && !ScriptWaiterOpen())
        waiter = OpenCompileWaiter(0, LoadResString(TextProgramRunning), 0x2000);
    // Values left from an earlier run would otherwise be stored as if this run had set them.
    if (Cache != nullptr)
        Cache->FreeAllItems();
    bool outcome = false;
    const bool ok = RunMain(outcome);
    if (ok) {
        // Storing belongs to no program line, so messages from here on take the form without a
        // position in AddMessage.
        PositionSource = bytecode::SourceNone;
        bool stored = true;
        // Stops at the first value that cannot be stored. An empty cache counts as stored even
        // without a storing service, but a single value then fails.
        for (std::int32_t i = 0; Cache != nullptr && i < Cache->Count && stored; ++i)
            stored = ScriptData.StoreRequisiteOrDefinition != nullptr &&
                     ScriptData.StoreRequisiteOrDefinition(*Cache->At(i));
        if (Cache != nullptr)
            Cache->FreeAllItems();
        if (stored)
            outcome = true;
    }
    DisposeObject(waiter);
    // Called on success and on failure alike, after the waiter is gone, so direct execution can
    // wind up in both cases.
    FinishDirectRun(this, !outcome, false);
    return outcome;
}

bool TProgramModule::Prepare()
{
    CodeOffset = 0;
    // Runs the opening statements one at a time until the offset reaches InitLength. A jump to a
    // return point is no reason to stop; other results than done leave the loop.
    while (CodeOffset < InitLength) {
        const std::uint8_t result = RunStatement(this);
        if (result != ResultDone && result != ResultReturnJump)
            break;
    }
    return ScriptServices.CompileBlankCode == nullptr ||
           (ScriptServices.CompileBlankCode(this, 0) && ScriptServices.CompileBlankCode(this, 2));
}

namespace {

// The name an entry is looked up by (old programs: through code page 866).
std::string EntryName(TCompiledProgram* program, const ShortStr& name)
{
    // Works on a copy, because both conversions change the text in place and the caller still
    // needs the original name for its messages.
    ShortStr key = name;
    if (program != nullptr && program->OldTexts) {
        // Round trip through code page 866, as the entry names were
        // stored.
        AnsiToOemShort(key);
        OemToAnsiShort(key);
    }
    return key.Str();
}

// The result is false in every case, so a caller can report and fail in one return statement.
bool EntryMessage(TRunModule* module, const ShortStr& name, std::uint16_t textId)
{
    ShortStr text = name;
    text.Append(' ');
    text.Append(LoadResString(textId).View());
    ReportRuntimeError(module, text);
    return false;
}

// The variable an entry names: its code read as one VariableReference in a
// block activation of the module.
TTypedValue* EntryVariable(TRunModule* module, TProgramEntry* entry)
{
    TRoutineActivation* block = CreateBlockActivation(module, entry->Code.data(), std::uint32_t(entry->Code.size()));
    if (block == nullptr)
        return nullptr;
    TTypedValue* variable = LoadVariableReference(block, entry->Type);
    // The block only borrows the module's vectors, so a variable found in them stays valid after
    // the block is gone.
    DisposeObject(block);
    return variable;
}

}  // namespace

constexpr std::uint16_t TextEntryNoCode = 22343;
constexpr std::uint16_t TextEntryMissing = 22344;
constexpr std::uint16_t TextEntryRefused = 22346;
constexpr std::uint16_t TextEntryNotObject = 22347;
constexpr std::uint16_t TextEntryNotRead = 22348;
constexpr std::uint16_t TextHandlerNoCode = 22350;
constexpr std::uint16_t TextHandlerFailed = 22351;

// Byte 0 of the descriptor chooses the work: 1 stores the value in the entry's variable, 3 assigns
// the element's object to it, 4 only demands that the entry has code, and 5 is refused. Anything
// else, a null descriptor included, is accepted without doing anything.
bool TProgramModule::PutElementValue(const ShortStr& name, const std::uint8_t* descriptor, ValueBuffer& value,
                                     ValueType& type)
{
    const std::uint8_t kind = descriptor ? descriptor[0] : 0;
    if (kind == 5)
        return false;
    if (kind != 1 && kind != 3 && kind != 4)
        return true;
    TProgramEntry* entry = Program ? FindProgramEntry(Program->Entries, EntryName(Program, name)) : nullptr;
    if (kind == 4) {
        if (entry == nullptr || entry->Code.empty())
            return EntryMessage(this, name, TextEntryNoCode);
        return true;
    }
    if (entry == nullptr)
        return EntryMessage(this, name, kind == 1 ? TextEntryMissing : TextEntryNotObject);
    TTypedValue* variable = EntryVariable(this, entry);
    if (variable == nullptr)
        return EntryMessage(this, name, kind == 1 ? TextEntryMissing : TextEntryNotObject);
    // Objects are not passed through value and type: the source is the object behind the
    // descriptor, and a variable of another class fails the cast.
    if (kind == 3) {
        auto* object = dynamic_cast<TObjectVariable*>(variable);
        TObjectVariable* source = ElementEntryObject(descriptor);
        return object != nullptr && source != nullptr && object->Assign(source);
    }
    // The message names the element and both types, so a type conflict can be traced to its field.
    if (!StoreVariableValue(this, variable, value, type)) {
        ShortStr text = name;
        text.Append(' ');
        text.Append(LoadResString(TextEntryRefused).View());
        text.Append(' ');
        ShortStr pair;
        TypePairText(variable->Type, type, pair);
        text.Append(pair.View());
        ReportRuntimeError(this, text);
        return false;
    }
    return true;
}

// The opposite way to PutElementValue for kinds 1 and 3; kind 2 evaluates the element's handler.
// Other kinds return true and leave value and type as they came in.
bool TProgramModule::GetElementValue(const ShortStr& name, const std::uint8_t* descriptor, ValueBuffer& value,
                                     ValueType& type)
{
    const std::uint8_t kind = descriptor ? descriptor[0] : 0;
    if (kind == 1 || kind == 3) {
        TProgramEntry* entry = Program ? FindProgramEntry(Program->Entries, EntryName(Program, name)) : nullptr;
        TTypedValue* variable = entry ? EntryVariable(this, entry) : nullptr;
        if (variable == nullptr)
            return EntryMessage(this, name, kind == 1 ? TextEntryMissing : TextEntryNotObject);
        // Here the element's object is the target and the program's variable the source, the
        // reverse of PutElementValue.
        if (kind == 3) {
            TObjectVariable* target = ElementEntryObject(descriptor);
            auto* source = dynamic_cast<TObjectVariable*>(variable);
            if (target == nullptr || source == nullptr || !target->Assign(source))
                return EntryMessage(this, name, TextEntryNotObject);
            return true;
        }
        if (!GetVariableValue(this, variable, TypeNone, value, type))
            return EntryMessage(this, name, TextEntryNotRead);
        return true;
    }
    if (kind == 2) {
        TProgramEntry* handler = Program ? FindProgramEntry(Program->Handlers, EntryName(Program, name)) : nullptr;
        // An element need not have a handler; value and type then stay unchanged.
        if (handler == nullptr)
            return true;
        const TEvaluatedEntryScope evaluating(this, name.View());
        if (handler->Code.empty())
            return EntryMessage(this, name, TextHandlerNoCode);
        // Bit 0 of the flags asks for quiet evaluation: a failure yields an untyped, empty value
        // and still counts as success.
        if (handler->Flags & 1) {
            if (!EvaluateCodeBlockQuiet(this, handler->Code.data(), std::uint32_t(handler->Code.size()), type, value)) {
                type = TypeNone;
                value.Clear();
            }
            return true;
        }
        if (!EvaluateCodeBlock(this, handler->Code.data(), std::uint32_t(handler->Code.size()), type, value))
            return EntryMessage(this, name, TextHandlerFailed);
        return true;
    }
    return true;
}

// Always evaluates quietly and accepts only strings; a failure or another type gives an untyped,
// empty value with true. Unlike in GetElementValue, a missing handler answers false.
bool TProgramModule::EvaluateElementText(const ShortStr& name, const std::uint8_t* descriptor, ValueBuffer& value,
                                         ValueType& type)
{
    if (descriptor == nullptr || descriptor[0] != 2)
        return true;
    TProgramEntry* handler = Program ? FindProgramEntry(Program->Handlers, EntryName(Program, name)) : nullptr;
    if (handler == nullptr)
        return false;
    const TEvaluatedEntryScope evaluating(this, name.View());
    if (!EvaluateCodeBlockQuiet(this, handler->Code.data(), std::uint32_t(handler->Code.size()), type, value) ||
        type != TypeString) {
        type = TypeNone;
        value.Clear();
    }
    return true;
}

// ---- activations ------------------------------------------------------------

TFunctionActivation::~TFunctionActivation() noexcept(false)
{
    // A registration replaced by a later one of the same name has already
    // been freed with its replacement: only those still listed are ours.
    if (LocalRegistrations != nullptr && NamedObjects != nullptr) {
        // The shared list is searched by address rather than by name, so an object someone else
        // registered later under the same name is not hit.
        for (std::int32_t i = 0; i < LocalRegistrations->Count; ++i) {
            void* item = LocalRegistrations->ItemAt(i);
            for (std::int32_t j = 0; j < NamedObjects->Count; ++j)
                if (NamedObjects->ItemAt(j) == item) {
                    // Freeing changes the list's positions, so the inner search has to end at
                    // once.
                    NamedObjects->FreeAt(j);
                    break;
                }
        }
    }
    // The objects were freed through the shared list above, so this list must let go of its
    // pointers before it is disposed.
    if (LocalRegistrations != nullptr)
        LocalRegistrations->RemoveAll();
    DisposeObject(LocalRegistrations);
    DisposeObject(Result);
    DisposeObject(Parameters);
    DisposeObject(Locals);
    DisposeObject(LocalArrays);
    // A compile context owns its code; a call borrows the routine's.
    if (OwnsCode)
        FreeRunCode();
    // Borrowed parts.
    Globals = GlobalArrays = nullptr;
    NamedObjects = nullptr;
    StopBlock = nullptr;
    RunState = nullptr;
    Cache = nullptr;
    Code = nullptr;
    OwnsCode = false;
}

void TFunctionActivation::GetTitle(ShortStr& out)
{
    if (Routine != nullptr && !Routine->Name.empty())
        out = ShortStr(Routine->Name);
    else
        TRunModule::GetTitle(out);
}

// Remembers each object named during the call, so that the destructor can take it out of the list
// shared with the caller.
void TFunctionActivation::OnNamedObjectAdded(TNamedObjectItem* item)
{
    if (LocalRegistrations != nullptr)
        LocalRegistrations->InsertAt(LocalRegistrations->Count, item);
}

// The first return jumps to the routine's return point, where execution goes on. The next return
// finds the flag set and ends the call, which keeps it from jumping to the same place for ever.
std::uint8_t TFunctionActivation::ReturnJump()
{
    if (Returned)
        return ResultEnd;
    Returned = true;
    CodeOffset = ReturnPoint;
    return ResultReturnJump;
}

std::uint8_t TFunctionActivation::RunExtraOpcode(std::uint8_t opcode)
{
    using namespace bytecode;
    switch (opcode) {
    case OpParameter: {
        const std::uint8_t* record = FetchCodeOperand(ParameterTransferSize);
        if (record == nullptr)
            return ResultFailed;
        const std::uint8_t flags = record[0];
        // On the way out, only parameters passed by reference have something to hand back; for the
        // others no variable reference is read.
        if (flags & TransferOut) {
            if ((flags & TransferByReference) == 0)
                return ResultDone;
            TTypedValue* variable = LoadVariableReference(this, TypeNone);
            if (variable == nullptr)
                return ResultFailed;
            ValueBuffer value;
            ValueType type = TypeNone;
            if (!GetVariableValue(this, variable, TypeNone, value, type))
                return ResultFailed;
            // An untyped value has no form in the parameter block, so it gets its own message here
            // rather than the general one from Append.
            if (type == TypeNone) {
                ReportRuntimeError(this, LoadResString(TextOutParameterUntyped));
                return ResultFailed;
            }
            return Parameters->Append(value, type) ? ResultDone : ResultFailed;
        }
        ValueBuffer value;
        ValueType type = TypeNone;
        // The value has to be taken before the variable is looked up, because its type is passed
        // on to that lookup.
        if (!Parameters->Take(value, type))
            return ResultFailed;
        TTypedValue* variable = LoadVariableReference(this, type);
        if (variable == nullptr)
            return ResultFailed;
        // Parameters arrive with the type the caller gave them; if the variable does not accept
        // it, the call fails with both types in the message.
        if (!StoreVariableValue(this, variable, value, type)) {
            ShortStr text;
            TypeMismatchText(variable->Type, type, text);
            text.Append('\r');
            text.Append(LoadResString(TextParameterAssignment).View());
            ReportRuntimeError(this, text);
            return ResultFailed;
        }
        return ResultDone;
    }
    case OpResult: {
        ValueBuffer value;
        ValueType type = TypeNone;
        if (!EvaluateExpression(this, value, type))
            return ResultFailed;
        // A result without a declared type takes the type of the first value assigned. Later
        // values must then suit that type.
        if (Result->Type == TypeNone)
            TypedValueSetType(*Result, type);
        if (!StoreVariableValue(this, Result, value, type)) {
            ShortStr text;
            TypeMismatchText(Result->Type, type, text);
            text.Append('\r');
            text.Append(LoadResString(TextResultAssignment).View());
            ReportRuntimeError(this, text);
            return ResultFailed;
        }
        return ResultDone;
    }
    case OpResetParameters:
        // Empties the block, so that values appended afterwards stand at its start.
        Parameters->Reset();
        return ResultDone;
    case OpReturn:
        return ReturnJump();
    default:
        return ResultFailed;
    }
}

// Sets up one call. Globals, named objects, cache, stop block and run state are the caller's;
// result, parameter block and locals are made anew and owned by the activation, which gives each
// level of a recursion its own.
TFunctionActivation* CreateFunctionActivation(TCompiledRoutine* routine, TRunModule* caller,
                                              TTypedValue* currentObject)
{
    auto* activation = new (std::nothrow) TFunctionActivation;
    // May run when only some parts exist. The destructor clears the borrowed pointers, so
    // disposing a partial activation does not free anything of the caller's.
    auto fail = [&]() -> TFunctionActivation* {
        ShortStr text = LoadResString(TextActivationFailed);
        text.Append(' ');
        text.Append(caller ? HeapStrView(caller->ModuleName) : std::string_view());
        ReportRuntimeError(caller, text);
        DisposeObject(activation);
        return nullptr;
    };
    if (activation == nullptr || routine == nullptr || caller == nullptr || activation->TemporaryObjects == nullptr)
        return fail();
    activation->RunKind = RunModuleFunction;
    activation->Program = caller->Program;
    // Borrowed from here on: a stop flag or global variable set inside the call is seen by the
    // caller at once.
    activation->Globals = caller->Globals;
    activation->GlobalArrays = caller->GlobalArrays;
    activation->NamedObjects = caller->NamedObjects;
    activation->StopBlock = caller->StopBlock;
    activation->RunState = caller->RunState;
    activation->RunOwner = caller->RunOwner;
    activation->Cache = caller->Cache;
    activation->ModuleName = NewHeapStr(HeapStrView(caller->ModuleName));
    activation->ProgramFileName = NewHeapStr(HeapStrView(caller->ProgramFileName));
    activation->SourceFileName = NewHeapStr(HeapStrView(caller->SourceFileName));
    activation->CurrentObject = currentObject;
    activation->Routine = routine;
    activation->Caller = caller;
    activation->Result = TTypedValue::Create("RESULT", TypeNone);
    const std::uint32_t blockSize = caller->Program ? caller->Program->ParameterBlockSize : DefaultParameterBlockSize;
    activation->Parameters = new (std::nothrow) TParameterBlock(blockSize);
    activation->LocalRegistrations = new (std::nothrow) TNamedObjectList(5, 5);
    activation->Locals = new (std::nothrow) TVariableVector;
    activation->LocalArrays = new (std::nothrow) TVariableVector;
    if (activation->Result == nullptr || activation->Parameters == nullptr ||
        activation->LocalRegistrations == nullptr || activation->Locals == nullptr ||
        activation->LocalArrays == nullptr)
        return fail();
    // The registrations are the shared list's items: only detached here.
    activation->LocalRegistrations->Duplicates = true;
    activation->ReturnPoint = routine->ReturnPoint;
    // The code stays the routine's, so the routine must outlive the activation.
    activation->Code = routine->Code.data();
    activation->CodeLength = std::uint32_t(routine->Code.size());
    activation->CodeCapacity = activation->CodeLength;
    activation->OwnsCode = false;
    // Code refers to variables by their index, so they have to be created in the order of the
    // descriptors.
    for (const TLocalDescriptor& local : routine->Locals) {
        TTypedValue* variable = CreateValueObjectFor(local.Name, local.Type);
        if (variable == nullptr || !activation->Locals->Append(variable)) {
            // A variable that Append did not take is still owned here and would otherwise be lost.
            DisposeObject(variable);
            return fail();
        }
    }
    for (const std::string& name : routine->Arrays) {
        TTypedValue* array = TArrayVariable::Create(name);
        if (array == nullptr || !activation->LocalArrays->Append(array)) {
            DisposeObject(array);
            return fail();
        }
    }
    TypedValueSetType(*activation->Result, routine->ResultType);
    return activation;
}

TRoutineActivation::~TRoutineActivation() noexcept(false)
{
    // Every one of these belongs to the module the block was made for. They are cleared so that no
    // base destructor can free them.
    Locals = LocalArrays = Globals = GlobalArrays = nullptr;
    Cache = nullptr;
    NamedObjects = nullptr;
    StopBlock = nullptr;
    RunState = nullptr;
    HandlerTable = nullptr;
    Code = nullptr;
    OwnsCode = false;
}

// Lets a separate piece of code run as part of the module: it sees the same variables, locals
// included, but has its own code and offset, so the module's place in its code is not disturbed.
TRoutineActivation* CreateBlockActivation(TRunModule* module, std::uint8_t* code, std::uint32_t length)
{
    if (module == nullptr)
        return nullptr;
    auto* block = new (std::nothrow) TRoutineActivation;
    if (block == nullptr || block->TemporaryObjects == nullptr) {
        DisposeObject(block);
        return nullptr;
    }
    block->RunKind = RunModuleBlock;
    block->Locals = module->Locals;
    block->LocalArrays = module->LocalArrays;
    block->Globals = module->Globals;
    block->GlobalArrays = module->GlobalArrays;
    block->Program = module->Program;
    block->CurrentObject = module->CurrentObject;
    block->Cache = module->Cache;
    block->NamedObjects = module->NamedObjects;
    block->EvaluatedEntry = module->EvaluatedEntry;
    // These are assigned once at creation; when the block gives its own members new values,
    // nothing is written back to the module.
    block->Caption = module->Caption;
    block->Rounding = module->Rounding;
    block->Decimals = module->Decimals;
    block->DeclarationName = NewHeapStr(HeapStrView(module->DeclarationName));
    block->ModuleName = NewHeapStr(HeapStrView(module->ModuleName));
    block->SourceFileName = NewHeapStr(HeapStrView(module->SourceFileName));
    block->ProgramFileName = NewHeapStr(HeapStrView(module->ProgramFileName));
    block->HandlerTable = module->HandlerTable;
    block->RunOwner = module->RunOwner;
    block->RunState = module->RunState;
    block->StopBlock = module->StopBlock;
    // The bytes are borrowed, so the caller must keep them until the block has been disposed.
    block->SetRunCode(code, length);
    return block;
}

TTypedValue* CreateValueObjectFor(std::string_view name, ValueType type) { return CreateValueObject(name, type); }

// ---- handler calls ----------------------------------------------------------

bool CallHandlerWithValue(TRunModule* module, std::uint8_t* handler, std::uint32_t handlerLength,
                          TTypedValue* currentObject, ValueType expectedType, ValueBuffer& value, ValueType& type,
                          bool& accepted)
{
    // Set before anything can fail, so that a false return never leaves an old acceptance
    // standing.
    accepted = false;
    TRoutineActivation* block = CreateBlockActivation(module, handler, handlerLength);
    if (block == nullptr)
        return false;
    // The handler starts with a variable reference followed by a two-byte routine index. The
    // offsets before and after reading the reference mark the bytes to be reused as the argument.
    const std::uint32_t referenceStart = block->CodeOffset;
    TTypedValue* variable = LoadVariableReference(block, expectedType);
    const std::uint32_t referenceEnd = block->CodeOffset;
    const std::uint8_t* index = variable ? block->FetchCodeOperand(2) : nullptr;
    bool ok = false;
    if (index != nullptr) {
        // One by-reference argument of any type: {2, 0} and the reference.
        std::vector<std::uint8_t> arguments{bytecode::ArgumentByReference, 0};
        // A reference of 5 bytes gives an argument list of 7. Afterwards the block reads this
        // list, while index goes on pointing into the handler's own bytes.
        arguments.insert(arguments.end(), handler + referenceStart, handler + referenceEnd);
        block->SetRunCode(arguments.data(), std::uint32_t(arguments.size()));
        // The routine receives the value through the variable, so it has to be stored there before
        // the call.
        if (!StoreVariableValue(block, variable, value, type)) {
            ShortStr text;
            TypeMismatchText(variable->Type, type, text);
            ReportRuntimeError(block, text);
        } else {
            ValueBuffer result;
            ValueType resultType = TypeLogical;
            ValueBuffer preset;
            preset.SetLogical(true);
            std::uint8_t statement = ResultDone;
            const bool called = CallScriptRoutine(block, bytecode::ReadU16(index), 1, currentObject, TypeLogical, result,
                                                  resultType, &preset, TypeLogical, statement);
            if (called) {
                // Only a logical false refuses the value; a result of another type counts as
                // acceptance.
                accepted = resultType != TypeLogical || result.Logical();
                ok = true;
                if (accepted) {
                    ValueType got = TypeNone;
                    // The routine may have changed the variable through the reference, so an
                    // accepted value is read back in the expected type. After a refusal value
                    // keeps what the caller passed in.
                    if (!GetVariableValue(block, variable, expectedType, value, got)) {
                        ShortStr text;
                        TypeMismatchText(expectedType, variable->Type, text);
                        ReportRuntimeError(block, text);
                        ok = false;
                    } else {
                        type = expectedType;
                    }
                }
            }
        }
    }
    DisposeObject(block);
    return ok;
}

bool CallHandlerWithTexts(TRunModule* module, const std::uint8_t* handler, std::uint32_t handlerLength,
                          const ShortStr& text1, const ShortStr& text2, const ShortStr& text3)
{
    // The first two bytes are the index of the routine to call; nothing after them is read.
    if (handler == nullptr || handlerLength < 2)
        return false;
    TCodeBuffer* code = TCodeBuffer::Create(1000);
    if (code == nullptr)
        return false;
    bool ok = true;
    for (const ShortStr* text : {&text1, &text2, &text3}) {
        // Each text becomes a by-value argument of string type: these seven bytes, then the text
        // with its length byte. The text "ab" thus takes 7 + 3 = 10 bytes.
        const std::uint8_t head[] = {bytecode::ArgumentByValue, TypeString, bytecode::FormSingle, TypeString,
                                     bytecode::OperandConstant, 0, TypeString};
        // Once an append has failed, ok keeps the later ones from running, so no argument list
        // with a gap is ever called.
        ok = ok && CodeAppend(code, head, sizeof head) && CodeAppend(code, text->Raw(), text->Length() + 1);
    }
    TRoutineActivation* block = ok ? CreateBlockActivation(module, code->Data, std::uint32_t(code->Length)) : nullptr;
    if (block != nullptr) {
        ValueBuffer result;
        ValueType type = TypeNone;
        std::uint8_t statement = ResultDone;
        ok = CallScriptRoutine(block, bytecode::ReadU16(handler), 3, nullptr, TypeNone, result, type,
                               nullptr, TypeNone, statement);
    } else {
        ok = false;
    }
    // The block reads from the buffer, so it is disposed first.
    DisposeObject(block);
    DisposeObject(code);
    return ok;
}

bool CallHandlerWithTempValue(TRunModule* module, const std::uint8_t* handler, std::uint32_t handlerLength,
                              TTypedValue* currentObject, ValueBuffer& value, ValueType type, bool& accepted)
{
    accepted = false;
    if (handler == nullptr || handlerLength < 2)
        return false;
    // Gives the value a variable of its own for the call, since the handler expects a reference
    // and the caller has only a value.
    TTypedValue* temporary = TTypedValue::Create("", type);
    if (temporary == nullptr)
        return false;
    // {9, 0xFFFFFFFF, the temporary's address} names it by address.
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(temporary);
    std::vector<std::uint8_t> block{bytecode::RefAddress, 0xFF, 0xFF, 0xFF, 0xFF};
    // The address goes in as four bytes, lowest first: 0x00A1B2C4 becomes C4, B2, A1, 00.
    for (int i = 0; i < 4; ++i)
        block.push_back(std::uint8_t(address >> (8 * i)));
    // Reference first, routine index after it: the layout CallHandlerWithValue takes apart.
    block.insert(block.end(), handler, handler + handlerLength);
    // Registered only for the duration of the call and removed before the variable is freed, so
    // that no dead address stays registered.
    RegisterInMemoryTarget(temporary);
    ValueType valueType = type;
    const bool ok = CallHandlerWithValue(module, block.data(), std::uint32_t(block.size()), currentObject, type, value,
                                         valueType, accepted);
    UnregisterInMemoryTarget(temporary);
    DisposeObject(temporary);
    return ok;
}

namespace {

// Reads one kind byte and a four-byte index and looks the array up in the local or global vector.
// With quiet set, a wrong kind byte gives nullptr without a message.
TArrayVariable* ArrayOperand(TRunModule* run, bool quiet)
{
    const std::uint8_t* reference = run->FetchCodeOperand(bytecode::ArrayReferenceSize);
    if (reference == nullptr)
        return nullptr;
    if (reference[0] != bytecode::RefLocalArray && reference[0] != bytecode::RefGlobalArray) {
        if (!quiet) {
            ShortStr text = LoadResString(TextMalformedStatement);
            text.Append(' ');
            text.Append(LoadResString(TextArrayOperand).View());
            ReportRuntimeError(run, text);
        }
        return nullptr;
    }
    TVariableVector* arrays = reference[0] == bytecode::RefLocalArray ? run->LocalArrays : run->GlobalArrays;
    return ArrayVariableAt(arrays, bytecode::ReadU32(reference + 1));
}

}  // namespace

TArrayVariable* ReadArrayOperand(TRunModule* run) { return ArrayOperand(run, false); }

bool ReadElementExistsOperand(TRunModule* run, bool& exists)
{
    exists = false;
    const std::uint8_t* first = run->FetchCodeOperand(1);
    const std::uint8_t* flag = first ? run->FetchCodeOperand(1) : nullptr;
    if (flag == nullptr)
        return false;
    // A zero first byte means the answer is already known and stands in the second byte; no
    // reference is read.
    if (*first == 0) {
        exists = *flag != 0;
        return true;
    }
    if (*flag == 0)
        return true;
    // An array reference with its element key, looked up silently.
    const std::uint32_t at = run->CodeOffset;
    // Only a look ahead: the kind is checked here so that a malformed operand gets a message,
    // although the lookup below is silent.
    const std::uint8_t* kind = run->FetchCodeOperand(1);
    if (kind == nullptr || (*kind != bytecode::RefLocalArray && *kind != bytecode::RefGlobalArray)) {
        ShortStr text = LoadResString(TextMalformedStatement);
        text.Append(' ');
        text.Append(LoadResString(TextArrayOperand).View());
        ReportRuntimeError(run, text);
        return false;
    }
    // Goes back to the kind byte, because LoadVariableReference reads the reference from its
    // beginning.
    run->CodeOffset = at;
    // A missing element is a valid answer, not a failure: exists becomes false and the function
    // still returns true.
    exists = LoadVariableReference(run, TypeNone, true) != nullptr;
    return true;
}

bool ClearArrayOperand(TRunModule* run)
{
    TArrayVariable* array = ArrayOperand(run, false);
    if (array == nullptr || array->Elements == nullptr)
        return false;
    array->Elements->FreeAllItems();
    // The sorted count describes the list and has to be reset with it. Pointers to the elements
    // are dead from here on.
    array->SortedCount = 0;
    return true;
}

// Counts sorted and pending elements together, so no merge is needed first.
bool ArrayCountOperand(TRunModule* run, std::uint32_t& count)
{
    TArrayVariable* array = ArrayOperand(run, true);
    if (array == nullptr || array->Elements == nullptr)
        return false;
    count = std::uint32_t(array->Elements->Count);
    return true;
}

bool ArrayTextOperand(TRunModule* run, std::string& text)
{
    TArrayVariable* array = ArrayOperand(run, false);
    if (array == nullptr || array->Elements == nullptr)
        return false;
    // Without this, keys added lately would be listed behind all others instead of in key order.
    array->Settle();
    text = LoadResString(TextArrayElements).Str() + ": " + std::to_string(array->Elements->Count) + "\r";
    for (std::int32_t i = 0; i < array->Elements->Count; ++i) {
        TTypedValue* element = array->Elements->At(i);
        std::string shown;
        if (auto* object = dynamic_cast<TObjectVariable*>(element)) {
            shown = object->ToText(0);
        } else if (element->Type == TypeNone) {
            // An element that was never given a type has no value to convert, so a dash is shown.
            shown = "-";
        } else {
            ValueBuffer value;
            ValueType type = TypeNone;
            element->GetValue(value, type);
            ShortStr part;
            ValueToText(value, type, part);
            shown = part.Str();
        }
        text += std::string(element->NameView()) + " -> " + shown + "\n";
    }
    return true;
}

// Gives a borrowed pointer: the cache keeps the value and frees it, for instance at the end of a
// run.
TTypedValue* FindCachedNamed(TRunModule* module, std::string_view name)
{
    return module && module->Cache ? module->Cache->Find(name) : nullptr;
}

// True only when the entry exists and has code; an entry without code is treated like a missing
// one.
bool FindEntryCode(TRunModule* module, std::string_view name)
{
    TProgramEntry* entry = module && module->Program ? FindProgramEntry(module->Program->Entries, name) : nullptr;
    return entry != nullptr && !entry->Code.empty();
}

bool CallNamedValueHandler(TRunModule* module, const ShortStr& name, std::uint8_t* handler,
                           std::uint32_t handlerLength, ValueBuffer& value, ValueType& type, bool useElement,
                           bool& accepted)
{
    accepted = false;
    if (module == nullptr)
        return false;
    if (useElement) {
        THandlerTable* table = module->HandlerTable;
        TFormFieldDescriptor* field = nullptr;
        for (std::int32_t i = 0; table != nullptr && table->Descriptors != nullptr && i < table->Descriptors->Count; ++i) {
            auto* candidate = static_cast<TFormFieldDescriptor*>(table->Descriptors->ItemAt(i));
            // The loop does not stop at a match, so of several fields with the same name the last
            // one is used.
            if (HeapStrView(candidate->Name) == name.View())
                field = candidate;
        }
        if (field == nullptr)
            return false;
        // The field's own kind is passed in as the type before its value is read. A field bound
        // without a back reference has no owner, so nullptr is passed for it.
        type = field->ValueKind;
        if (ScriptData.FieldOwnerValue == nullptr ||
            !ScriptData.FieldOwnerValue(GetDescriptorOwner(field), value, type))
            return false;
    } else if (ScriptData.BlankFieldValue == nullptr ||
               !ScriptData.BlankFieldValue(module, name.View(), value, type, false)) {
        return false;
    }
    // The call below may change type, so the type read from the field or blank is kept apart as
    // the one the handler must deliver.
    const ValueType expected = type;
    if (!CallHandlerWithValue(module, handler, handlerLength, module->CurrentObject, expected, value, type, accepted))
        return false;
    // Only the blank's value is written back here, through the service that read it, now with true
    // as its last argument. For a form element the accepted value is left in value and type for
    // the caller.
    if (accepted && !useElement)
        return ScriptData.BlankFieldValue(module, name.View(), value, type, true);
    return true;
}

// Gives back the entry as well as its variable. The entry can be set although the result is
// nullptr, when its code yields no variable.
TTypedValue* FindEntryVariable(TRunModule* module, std::string_view name, TProgramEntry*& entry)
{
    entry = module && module->Program ? FindProgramEntry(module->Program->Entries, name) : nullptr;
    if (entry == nullptr)
        return nullptr;
    TRoutineActivation* block = CreateBlockActivation(module, entry->Code.data(), std::uint32_t(entry->Code.size()));
    if (block == nullptr)
        return nullptr;
    TTypedValue* variable = LoadVariableReference(block, entry->Type);
    DisposeObject(block);
    return variable;
}

// Makes the module a routine is compiled in: an activation built from an empty routine, with the
// parent's globals in reach and no locals yet. CreateCompiledRoutine later turns it into the
// finished routine.
TFunctionActivation* CreateRoutineCompileContext(TRunModule* parent, std::uint32_t codeSize, std::uint32_t localsSize,
                                                 std::uint32_t localArraysSize)
{
    TCompiledRoutine* empty = TCompiledRoutine::Create(0, 0, 0);
    if (empty == nullptr)
        return nullptr;
    TFunctionActivation* context = CreateFunctionActivation(empty, parent, nullptr);
    DisposeObject(empty);
    if (context == nullptr)
        return nullptr;
    // The activation still points to the empty routine and its code, which have just been freed,
    // so both pointers must go before anything reads them.
    context->Routine = nullptr;
    context->Code = nullptr;
    context->CodeLength = context->CodeCapacity = 0;
    try {
        context->Locals->Items.reserve(localsSize / 4);
        context->LocalArrays->Items.reserve(localArraysSize / 4);
    } catch (...) {
        DisposeObject(context);
        return nullptr;
    }
    // From here the context owns its code block, so its destructor frees it, unlike the borrowed
    // code of a call.
    if (!context->AllocRunCode(codeSize))
        DisposeObject(context);
    return context;
}

// Copies code, return point, result type and variable descriptions out of the compile context. The
// context stays the caller's to dispose, but its code is gone after success.
TCompiledRoutine* CreateCompiledRoutine(TFunctionActivation* context, bool namesKept)
{
    if (context == nullptr)
        return nullptr;
    TCompiledRoutine* routine =
        TCompiledRoutine::Create(context->CodeLength, context->Locals->Count(), context->LocalArrays->Count());
    if (routine == nullptr)
        return nullptr;
    // Must be set before the loops below, since SetRoutineLocal and SetRoutineArray drop the names
    // without it.
    routine->NamesKept = namesKept;
    if (context->CodeLength > 0)
        std::memcpy(routine->Code.data(), context->Code, context->CodeLength);
    routine->ReturnPoint = context->ReturnPoint;
    // The type may have been settled only during compilation, so it is read from the context's
    // result variable.
    routine->ResultType = context->Result ? context->Result->Type : TypeNone;
    // The index in the context becomes the index in the routine, because the compiled code
    // addresses its variables by it.
    for (std::uint32_t i = 0; i < context->Locals->Count(); ++i) {
        TTypedValue* local = context->Locals->At(i);
        SetRoutineLocal(routine, i, local->NameView(), local->Type);
    }
    for (std::uint32_t i = 0; i < context->LocalArrays->Count(); ++i)
        SetRoutineArray(routine, i, context->LocalArrays->At(i)->NameView());
    // The routine has the code now; the context no longer does.
    context->FreeRunCode();
    return routine;
}
