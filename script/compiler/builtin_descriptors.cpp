// Built-in descriptors, their tables and direct calls.
#include "script/compiler/builtin_descriptors.h"

#include <memory>

#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/compiler/lexer.h"
#include "script/runtime/name_items.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"

// Finds built-ins by name or by id and runs them directly with constant arguments. A word cut from
// the source line goes through FindBuiltinAtCursor to FindBuiltinByName, which searches a sorted
// list with a temporary key; ids are looked up in a plain array. The direct calls share
// CallDirect, which parses the arguments into a block, runs the body on it and frees it. The
// tables are global and start as null, and a lookup in a null table finds nothing. Descriptors
// keep bare pointers to argument forms, so the forms must outlive their use.
TBuiltinList* BuiltinFunctions = nullptr;
TBuiltinList* BuiltinProcedures = nullptr;
TBuiltinIdTable* BuiltinFunctionIds = nullptr;
TBuiltinIdTable* BuiltinProcedureIds = nullptr;
TRunArgumentReaders RunArgumentReaders;

namespace {

// Ids count from 1 and slots from 0: form 1 is in slot 0, form 200 in slot 199. A slot stays null
// until its form is registered.
std::unique_ptr<TArgumentForm> Forms[MaxArgumentForm];

bool BuiltinStart(char c)
{
    // The cast is needed because char may be signed: byte 192 would then be -64 and miss the range
    // for capital Cyrillic letters.
    const auto b = static_cast<std::uint8_t>(c);
    return b == '?' || (b >= 'A' && b <= 'Z') || b == '_' || (b >= 192 && b <= 223);
}

bool BuiltinChar(char c) { return BuiltinStart(c) || (c >= '0' && c <= '9'); }

// Runs a built-in with its arguments read as constants.
template <class CallBody>
bool CallDirect(TScriptContext* module, const TBuiltinDescriptor* descriptor, CallBody body)
{
    if (descriptor == nullptr)
        return false;
    // Stays null for a built-in without a form, and the body is then called with a null block.
    void* block = nullptr;
    const std::uint16_t size = descriptor->Form ? descriptor->Form->BlockSize : 0;
    if (descriptor->Form != nullptr) {
        // A form of block size 0 still gets one byte, so a body whose built-in has a form receives
        // a non-null block.
        if (!AllocZeroed(block, size ? size : 1))
            return false;
        // A form without a constant parser passes its zeroed block on as it is. When parsing fails
        // the body is not run and ReportBuiltinFailed is not called; that report is for a body
        // that returns false.
        if (descriptor->Form->ParseConstants != nullptr && !descriptor->Form->ParseConstants(module, block)) {
            FreeSized(block, size);
            return false;
        }
    }
    const bool ok = body(block);
    if (!ok)
        ReportBuiltinFailed(module, descriptor);
    FreeSized(block, size);
    return ok;
}

}  // namespace

TBuiltinIdTable::TBuiltinIdTable(std::uint16_t capacity)
{
    slots_ = new (std::nothrow) TBuiltinDescriptor*[capacity ? capacity : 1]();
    // If the allocation failed the capacity becomes 0, so the range tests in Set and At turn every
    // id away before slots_ is touched.
    capacity_ = slots_ ? capacity : 0;
}

TBuiltinIdTable::~TBuiltinIdTable() { delete[] slots_; }

bool TBuiltinIdTable::Set(std::uint16_t id, TBuiltinDescriptor* descriptor)
{
    // A taken slot is never overwritten: the first descriptor set for an id keeps it.
    if (id >= capacity_ || slots_[id] != nullptr)
        return false;
    slots_[id] = descriptor;
    return true;
}

TBuiltinDescriptor* TBuiltinIdTable::At(std::uint16_t id) const { return id < capacity_ ? slots_[id] : nullptr; }

TBuiltinDescriptor* BuiltinById(TBuiltinIdTable* ids, std::uint16_t id) { return ids ? ids->At(id) : nullptr; }

bool RegisterArgumentForm(int id, const TArgumentForm& form)
{
    if (id < 1 || id > MaxArgumentForm)
        return false;
    std::unique_ptr<TArgumentForm> record(new (std::nothrow) TArgumentForm(form));
    if (!record)
        return false;
    // The form is copied, so the caller's may be a temporary. Registering an id again destroys the
    // earlier record, and pointers FormById gave out for it become invalid.
    Forms[id - 1] = std::move(record);
    return true;
}

const TArgumentForm* FormById(int id) { return id >= 1 && id <= MaxArgumentForm ? Forms[id - 1].get() : nullptr; }

// Ends the life of all records FormById points to, so no descriptor may be used through its Form
// afterwards.
void FreeArgumentForms()
{
    for (auto& form : Forms)
        form.reset();
}

TBuiltinDescriptor* TBuiltinDescriptor::Create(std::string_view name, ProcedureBody procedure, FunctionBody function,
                                               const TArgumentForm* form, ValueType resultType,
                                               std::uint16_t functionId, std::uint16_t kind)
{
    auto* descriptor = new (std::nothrow) TBuiltinDescriptor;
    if (descriptor == nullptr)
        return nullptr;
    // The name is copied and cut to the length a ShortStr can hold. The form is kept as a pointer
    // only.
    descriptor->Name = NewHeapStr(name.substr(0, ShortStr::MaxLength));
    if (descriptor->Name == nullptr) {
        DisposeObject(descriptor);
        return nullptr;
    }
    descriptor->Procedure = procedure;
    descriptor->Function = function;
    descriptor->Form = form;
    descriptor->ResultType = resultType;
    descriptor->FunctionId = functionId;
    descriptor->Kind = kind;
    return descriptor;
}

int CompareBuiltinNames(const TBuiltinDescriptor* a, const TBuiltinDescriptor* b)
{
    return CompareCountedTexts(a->Name, b->Name);
}

// The list compares untyped items, and both sides are cast to descriptors. A search key must
// therefore be a full descriptor, not just a text.
int TBuiltinList::CompareKeys(const void* a, const void* b)
{
    return CompareBuiltinNames(static_cast<const TBuiltinDescriptor*>(a), static_cast<const TBuiltinDescriptor*>(b));
}

bool FindBuiltinAtCursor(TBuiltinList* table, TScriptContext* module, TBuiltinDescriptor*& descriptor)
{
    descriptor = nullptr;
    // Saved before SkipBlanks moves the column, so that each failure below puts the lexer back in
    // front of the blanks.
    const std::uint8_t column = SourceColumn;
    auto fail = [column]() {
        SourceColumn = column;
        return false;
    };
    if (table == nullptr || !SkipBlanks(module))
        return fail();
    const int length = SourceLine.Length();
    // Columns count from 1, and end stops one past the word. A three-letter word at column 5 ends
    // with end at 8 and is cut out as substr(4, 3).
    int end = SourceColumn;
    if (end > length || !BuiltinStart(SourceLine.At(end)))
        return fail();
    while (end <= length && BuiltinChar(SourceLine.At(end)))
        ++end;
    // The word must really end here. A capital start that goes on with a small letter is a user's
    // name, not a built-in.
    if (end <= length && !IsWordEnd(SourceLine.At(end)))
        return fail();
    const std::string_view word = SourceLine.View().substr(SourceColumn - 1, size_t(end - SourceColumn));
    std::int32_t index = 0;
    // A name the module has overridden is treated as not found, which leaves it to be read as the
    // script's own routine.
    if (module != nullptr && FindText(module->OverriddenBuiltins(), word, index))
        return fail();
    TBuiltinDescriptor* found = FindBuiltinByName(table, word);
    if (found == nullptr)
        return fail();
    descriptor = found;
    SourceColumn = std::uint8_t(end);
    return true;
}

TBuiltinDescriptor* FindBuiltinByName(TBuiltinList* table, std::string_view name)
{
    if (table == nullptr)
        return nullptr;
    // The key serves only the comparison by name and never enters the list. Its function id 0xFFFF
    // lies above the capacity of both id tables.
    TBuiltinDescriptor* key = TBuiltinDescriptor::Create(name, nullptr, nullptr, nullptr, TypeNone, SearchKeyFunctionId, 0);
    if (key == nullptr)
        return nullptr;
    std::int32_t index = 0;
    const bool found = table->LocateKey(key, index);
    DisposeObject(key);
    return found ? table->At(index) : nullptr;
}

void BuiltinName(const TBuiltinDescriptor* descriptor, ShortStr& out)
{
    out = ShortStr(descriptor ? HeapStrView(descriptor->Name) : std::string_view());
}

void ReportBuiltinFailed(TScriptContext* module, const TBuiltinDescriptor* descriptor)
{
    ShortStr name;
    BuiltinName(descriptor, name);
    ReportRuntimeError(module, FormatShort1(LoadResString(TextBuiltinFailed), name));
}

bool CallBuiltinProcedureDirect(TScriptContext* module, const TBuiltinDescriptor* descriptor)
{
    // A descriptor without a procedure body counts as a failed call and is reported like one.
    return CallDirect(module, descriptor, [&](void* block) {
        return descriptor->Procedure != nullptr && descriptor->Procedure(module, block);
    });
}

bool CallBuiltinFunctionDirect(TScriptContext* module, const TBuiltinDescriptor* descriptor, ValueBuffer& value,
                               ValueType& type)
{
    // The type is whatever the function body writes; the descriptor's ResultType is not consulted
    // here.
    return CallDirect(module, descriptor, [&](void* block) {
        return descriptor->Function != nullptr && descriptor->Function(module, block, value, type);
    });
}

bool CallBuiltinStatementDirect(TScriptContext* module, const TBuiltinDescriptor* descriptor)
{
    // A function used as a statement still needs somewhere to put its result, which is dropped on
    // return.
    ValueBuffer scratch;
    ValueType type = TypeNone;
    return CallBuiltinFunctionDirect(module, descriptor, scratch, type);
}
