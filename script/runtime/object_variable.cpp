// Object variables and the common object methods.
#include "script/runtime/object_variable.h"

#include "core/res_text.h"
#include "script/compiler/constants.h"
#include "script/compiler/lexer.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/direct_variables.h"
#include "script/runtime/routine_entry.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"

// Tables indexed by value type: RegisterProperties takes from here the function that adds a type's
// properties, and ConstructObjectVariable takes the type's method table.
TObjectTypeServices ObjectTypeServices;

namespace {

// The value bytes of an object variable are its own address, with the rest zeroed. They name this
// one object, so they must not be copied into another.
void SetOwnAddress(TObjectVariable* object)
{
    std::memset(object->Value, 0, sizeof object->Value);
    void* self = object;
    std::memcpy(object->Value, &self, sizeof self);
}

}  // namespace

TObjectVariable::~TObjectVariable() noexcept(false) { DisposeObject(Properties); }

// Assignment copies the property values of the other object through Assign; this variable keeps
// its own identity and address. Assigning an object to itself ends early as a success.
bool TObjectVariable::SetValue(const ValueBuffer& value, ValueType type)
{
    if (type != Type)
        return false;
    auto* other = static_cast<TObjectVariable*>(value.Object());
    if (other == this)
        return true;
    return other != nullptr && IsValidPointer(other) && Assign(other);
}

// Hands out the object's address, not a copy, so the buffer is good only while this object lives
// and changes made through it are seen here.
void TObjectVariable::GetValue(ValueBuffer& value, ValueType& type) const
{
    value.Clear();
    value.SetObject(const_cast<TObjectVariable*>(this));
    type = Type;
}

bool TObjectVariable::RegisterProperties()
{
    // The range test must come first, because Type is used as an index into the table. A type
    // without a registration function succeeds and simply adds no properties.
    if (Type <= TypeLastObject && ObjectTypeServices.RegisterProperties[Type] != nullptr)
        return ObjectTypeServices.RegisterProperties[Type](this);
    return true;
}

bool TObjectVariable::Clear()
{
    if (Properties == nullptr)
        return true;
    const ValueBuffer empty;
    for (std::int32_t i = 0; i < Properties->Count; ++i) {
        TTypedValue* property = Properties->At(i);
        const ValueType type = property->Type;
        // The empty value goes in under the property's own type. A refusal stops the loop, and the
        // properties before it stay cleared.
        if (!property->SetValue(empty, type))
            return false;
        if (type == TypeDate) {
            // A zeroed buffer is day number 0, not today.
            std::memset(property->Value, 0, sizeof property->Value);
        }
    }
    return true;
}

// Gives the position in the method table plus one, so that 0 can mean "not found": a number held
// by Methods[2] gives 3. CallMethod expects this form and takes the one off again.
std::uint16_t TObjectVariable::MapMethodNumber(std::uint16_t number)
{
    if (MethodTable == nullptr)
        return 0;
    for (std::uint16_t i = 0; i < MethodTable->Count; ++i)
        if (MethodTable->Methods[i].Number == number)
            return std::uint16_t(i + 1);
    return 0;
}

bool TObjectVariable::CallMethod(TScriptContext* run, void* block, TTypedValue* result, std::uint16_t index)
{
    if (MethodTable == nullptr || index == 0 || index > MethodTable->Count)
        return false;
    const TObjectMethod& method = MethodTable->Methods[index - 1];
    return method.Body != nullptr && method.Body(this, run, block, result);
}

// Properties are matched by name, not by position. A null other counts as success and changes
// nothing. If a property is missing in other or refuses its value, the ones before it have already
// been copied and are not put back.
bool TObjectVariable::Assign(TObjectVariable* other)
{
    if (Properties == nullptr)
        return false;
    if (other == nullptr)
        return true;
    for (std::int32_t i = 0; i < Properties->Count; ++i) {
        TTypedValue* own = Properties->At(i);
        TTypedValue* theirs = other->Properties ? other->Properties->Find(own->NameView()) : nullptr;
        if (theirs == nullptr)
            return false;
        ValueBuffer value;
        ValueType type = TypeNone;
        theirs->GetValue(value, type);
        // An untyped property is offered the value with the type it came with, a typed one with
        // its own type.
        if (!own->SetValue(value, own->Type == TypeNone ? type : own->Type))
            return false;
    }
    return true;
}

// Only tests that other is of the same type; no value is moved here.
bool TObjectVariable::Adopt(TObjectVariable* other) { return ValuesOfSameType(this, other); }

// This base form refuses, so CreateTemporaryObject gives nullptr for an object that has no Load of
// its own.
bool TObjectVariable::Load(TScriptContext*, void*, int) { return false; }

TObjectVariable* CreateTemporaryObject(TScriptContext* run, void* block, int mode, ValueType type)
{
    TObjectVariable* object = CreateVariableForType(TemporaryObjectName, type);
    if (object == nullptr)
        return nullptr;
    // The object is registered with the run before Load. When Load fails it must therefore be
    // detached before it is disposed, or the run would keep the address of a freed object.
    if (!RegisterTemporaryObject(run, object)) {
        DisposeObject(object);
        return nullptr;
    }
    if (!object->Load(run, block, mode)) {
        DetachTemporaryObject(run, object);
        DisposeObject(object);
        return nullptr;
    }
    return object;
}

bool TObjectVariable::Equals(TObjectVariable* other)
{
    if (other == nullptr || !IsValidPointer(other) || Properties == nullptr || other->Properties == nullptr ||
        other->Type != Type)
        return false;
    // Walks this object's properties and looks each up by name in the other; a property that only
    // the other has is not noticed.
    for (std::int32_t i = 0; i < Properties->Count; ++i) {
        TTypedValue* own = Properties->At(i);
        TTypedValue* theirs = other->Properties->Find(own->NameView());
        if (theirs == nullptr || theirs->Type != own->Type)
            return false;
        ValueBuffer a, b;
        ValueType ta = 0, tb = 0;
        own->GetValue(a, ta);
        theirs->GetValue(b, tb);
        // GetValue may report a requisite or a definition as the type while the value is text, so
        // these two are compared as strings.
        if (CompareTypedValues(a, b, ta == TypeRequisite || ta == TypeDefinition ? TypeString : ta, false) != 0)
            return false;
    }
    return true;
}

// Writes one line per property, such as "Name = value", with "-" for a property whose value has no
// type yet.
std::string TObjectVariable::ToText(int)
{
    std::string text;
    if (Properties == nullptr)
        return text;
    for (std::int32_t i = 0; i < Properties->Count; ++i) {
        TTypedValue* property = Properties->At(i);
        ValueBuffer value;
        ValueType type = 0;
        property->GetValue(value, type);
        ShortStr shown;
        if (type == TypeNone)
            shown = ShortStr("-");
        else
            ValueToText(value, type, shown);
        text += std::string(property->NameView()) + " = " + shown.Str() + "\n";
    }
    return text;
}

// The order matters: the type must be set before the tables are looked up by it, the property list
// must exist before RegisterProperties adds to it, and Clear comes last because it goes through
// the registered properties. On false the object is left partly built and the caller disposes of
// it, as CreateObjectVariable does.
bool ConstructObjectVariable(TObjectVariable* object, std::string_view name, ValueType type)
{
    object->Name = NewHeapStr(name.substr(0, ShortStr::MaxLength));
    if (object->Name == nullptr)
        return false;
    object->Type = type;
    SetOwnAddress(object);
    object->Properties = new (std::nothrow) TTypedValueList(5, 5);
    if (object->Properties == nullptr)
        return false;
    // A method table that is already set is kept; the table of the type only fills the gap.
    if (object->MethodTable == nullptr && type <= TypeLastObject)
        object->MethodTable = ObjectTypeServices.Methods[type];
    return object->RegisterProperties() && object->Clear();
}

TObjectVariable* CreateObjectVariable(std::string_view name, ValueType type)
{
    auto* object = new (std::nothrow) TObjectVariable;
    if (object == nullptr)
        return nullptr;
    if (!ConstructObjectVariable(object, name, type))
        DisposeObject(object);
    return object;
}

bool AddNamedProperty(TObjectVariable* object, std::string_view name, ValueType type)
{
    if (object == nullptr || object->Properties == nullptr)
        return false;
    TTypedValue* property = TTypedValue::Create(name, type);
    if (property == nullptr)
        return false;
    // The count shows whether the list took the property; if it did not, the property is still
    // ours to free.
    const std::int32_t before = object->Properties->Count;
    object->Properties->AddItem(property);
    if (object->Properties->Count == before) {
        DisposeObject(property);
        return false;
    }
    return true;
}

// Gives the property itself, not an index; property is set to nullptr when the object, its list or
// the name is missing.
bool FindPropertyIndex(TObjectVariable* object, std::string_view name, TTypedValue*& property)
{
    property = object && object->Properties ? object->Properties->Find(name) : nullptr;
    return property != nullptr;
}

// The value is passed on under the property's own type without a conversion here, so the caller
// must already have it in that type.
bool SetPropertyByName(TObjectVariable* object, std::string_view name, const ValueBuffer& value)
{
    TTypedValue* property = nullptr;
    return FindPropertyIndex(object, name, property) && property->SetValue(value, property->Type);
}

bool FindObjectProperty(TObjectVariable* object, std::string_view name, ValueBuffer& value, ValueType& type)
{
    TTypedValue* property = nullptr;
    // When the name is not found, value and type keep what the caller had in them.
    if (!FindPropertyIndex(object, name, property))
        return false;
    property->GetValue(value, type);
    return true;
}

bool ValuesOfSameType(TObjectVariable* object, TObjectVariable* other)
{
    return object != nullptr && other != nullptr && IsValidPointer(other) && other->Type == object->Type;
}

// The result is 0 for equal and 255 for everything else, including a wrong type or a bad address,
// so it cannot be used for ordering. Equals checks otherAddress before it reads from it.
std::uint8_t ObjectCompare(TObjectVariable* object, void* otherAddress, ValueType type)
{
    if (object == nullptr || !IsValidPointer(object) || object->Type != type)
        return 255;
    return object->Equals(static_cast<TObjectVariable*>(otherAddress)) ? 0 : 255;
}

namespace {

// The common path of both kinds of call: the number is mapped to a table index, the method's form
// fills a zeroed argument block, the method runs on it and the block is freed.
bool CallMethodWith(TObjectVariable* object, TScriptContext* run, std::uint16_t number, TTypedValue* result, bool direct)
{
    if (object == nullptr)
        return false;
    const std::uint16_t index = object->MapMethodNumber(number);
    if (index == 0 || object->MethodTable == nullptr || index > object->MethodTable->Count)
        return false;
    const TObjectMethod& method = object->MethodTable->Methods[index - 1];
    void* block = nullptr;
    // Without a form the method takes no arguments, and block stays nullptr.
    const std::uint16_t size = method.Form ? method.Form->BlockSize : 0;
    // Read directly, a method without arguments may be written with empty
    // brackets, as its compiled call may.
    if (direct && size == 0 && AcceptChar(run, '(') && !ExpectChar(run, ')'))
        return false;
    if (size > 0) {
        if (!AllocZeroed(block, size))
            return false;
        // Both readers fill the same block layout: ParseConstants from the source text of a direct
        // call, Load from compiled code. A form that lacks the reader needed makes the call fail.
        auto load = direct ? method.Form->ParseConstants : method.Form->Load;
        if (load == nullptr || !load(run, block)) {
            FreeSized(block, size);
            return false;
        }
    }
    // The block is freed right after the call whatever the result, so a method must not keep an
    // address inside it.
    const bool ok = object->CallMethod(run, block, result, index);
    FreeSized(block, size);
    return ok;
}

}  // namespace

bool CallObjectMethodByNumber(TObjectVariable* object, TScriptContext* run, std::uint16_t number, TTypedValue* result)
{
    return CallMethodWith(object, run, number, result, false);
}

bool CallObjectMethodDirect(TObjectVariable* object, TScriptContext* module, std::uint16_t number, TTypedValue* result)
{
    return CallMethodWith(object, module, number, result, true);
}

bool CallCommonMethod(TScriptContext* module, TObjectVariable* object, std::int16_t storedNumber, TTypedValue* result)
{
    if (object == nullptr || !IsObjectType(object->Type))
        return false;
    // Undoes the shift made by RegisterCommonMethods: a stored -15717 becomes method number 667
    // again.
    return CallObjectMethodDirect(object, module, std::uint16_t(storedNumber + 0x4000), result);
}

// The bits do not follow the order of the types (9 gives 0x4, 10 gives 0x2) and type 15 has none.
// The masks in CommonMethods are built from these values, so the two must change together.
std::uint32_t ObjectTypeBit(ValueType type)
{
    switch (type) {
    case 8: return 0x1;
    case 9: return 0x4;
    case 10: return 0x2;
    case 11: return 0x8;
    case 12: return 0x10;
    case 13: return 0x20;
    case 14: return 0x40;
    case 16: return 0x100;
    case 17: return 0x200;
    case 18: return 0x400;
    case 19: return 0x800;
    case 20: return 0x1000;
    default: return 0;
    }
}

namespace {

// Mask is a sum of ObjectTypeBit values and says which object types have the method. For example
// 0x1B3F covers types 8 to 13, 16, 17, 19 and 20, but not 14 (0x40) or 18 (0x400).
struct CommonMethod {
    std::uint16_t Number;
    std::uint16_t NameId;
    ValueType Result;
    std::uint32_t Mask;
};

// In registration order.
constexpr CommonMethod CommonMethods[] = {
    {1, 17180, 0, 0x1B3F}, {2, 17181, 0, 0x1B3D}, {3, 17182, 10, 0x1}, {4, 17183, 0, 0x1},
    {5, 17184, 1, 0x1},    {6, 17185, 2, 0x1},    {7, 17186, 2, 0x1},  {8, 17187, 4, 0x817},
    {9, 17188, 0, 0x321},  {10, 17189, 4, 0x1004}, {11, 17190, 4, 0x4}, {12, 17191, 1, 0x4},
    {13, 17192, 0, 0x128}, {14, 17193, 0, 0x128}, {15, 17194, 0, 0x1128}, {16, 17195, 0, 0x108},
    {17, 17196, 0, 0x108}, {19, 17198, 0, 0x108}, {20, 17199, 0, 0x308}, {22, 17201, 1, 0x8},
    {23, 17202, 2, 0x128}, {25, 17204, 4, 0x20},  {18, 17197, 0, 0x308}, {21, 17200, 1, 0x308},
    {24, 17203, 0, 0x810}, {26, 17217, 0, 0x309},
    // The chart object's methods (their names are the program's own texts).
    {667, 10301, 0, 0x40}, {668, 10302, 0, 0x40}, {669, 10303, 0, 0x40}, {670, 10304, 0, 0x40},
    {671, 10305, 0, 0x40}, {672, 10306, 0, 0x40}, {673, 10307, 0, 0x40},
    {30, 17240, 4, 0x1},   {31, 23507, 4, 0x100}, {32, 23508, 4, 0x100}, {33, 23509, 0, 0x100},
    {34, 23510, 0, 0x100}, {35, 23511, 0, 0x100}, {36, 23512, 4, 0x100}, {37, 23513, 1, 0x100},
    {38, 23514, 2, 0x100}, {39, 23515, 0, 0x100}, {40, 23516, 0, 0x100}, {41, 23517, 1, 0x100},
    {42, 23518, 2, 0x100}, {45, 23533, 0, 0x100}, {48, 23534, 0, 0x100}, {49, 23535, 4, 0x300},
    {50, 17287, 0, 0x100}, {51, 23537, 1, 0x100}, {54, 23538, 1, 0x300}, {44, 22200, 2, 0x200},
    {43, 22201, 0, 0x200}, {46, 17245, 2, 0x1},   {47, 22223, 4, 0x108}, {52, 17315, 4, 0x1000},
    {53, 17316, 4, 0x1000}, {55, 17522, 4, 0x200}, {56, 17523, 4, 0x200}, {57, 17572, 4, 0x20},
    {58, 17574, 0, 0x20},  {59, 17575, 0, 0x20},
};

}  // namespace

// May be called again on the same list, since entries already there are skipped. When memory runs
// out it returns false, and the entries added so far stay.
bool RegisterCommonMethods(TRoutineList* list)
{
    if (list == nullptr)
        return false;
    for (const CommonMethod& method : CommonMethods) {
        // The names come from text resources; a method whose text is empty could not be written in
        // a script and is left out.
        const ShortStr name = LoadResString(method.NameId);
        if (name.Empty())
            continue;
        auto* entry = new (std::nothrow) TCommonMethodEntry;
        if (entry == nullptr)
            return false;
        entry->Name = NewHeapStr(name.View());
        if (entry->Name == nullptr) {
            DisposeObject(entry);
            return false;
        }
        entry->Type = method.Result;
        entry->LibraryMask = method.Mask;
        // Stored shifted down by 0x4000, so 667 becomes -15717, and CallCommonMethod adds the same
        // amount back.
        entry->StoredNumber = std::int16_t(std::int32_t(method.Number) - 0x4000);
        std::int32_t index = 0;
        // The key holds the mask as well as the name, because one name may belong to different
        // methods of different object types.
        TRoutineList::Key key{entry->Name, entry->LibraryMask};
        if (list->LocateKey(&key, index)) {
            DisposeObject(entry);  // already registered
            continue;
        }
        list->InsertAt(index, entry);
    }
    return true;
}

TCommonMethodEntry* FindCommonMethod(TRoutineList* list, std::string_view name, ValueType type)
{
    const std::uint32_t bit = ObjectTypeBit(type);
    if (list == nullptr || bit == 0)
        return nullptr;
    // A walk through the list rather than LocateKey: the key needs the full mask, and here only
    // the bit of one type is known. Entries of other kinds in the same list fail the cast and are
    // passed over.
    for (std::int32_t i = 0; i < list->Count; ++i) {
        auto* entry = dynamic_cast<TCommonMethodEntry*>(list->At(i));
        if (entry != nullptr && entry->NameView() == name && (entry->LibraryMask & bit) != 0)
            return entry;
    }
    return nullptr;
}

bool FindObjectMember(TScriptContext* module, TObjectVariable* object, TRoutineList* methods, TTypedValue*& member,
                      bool& isMethod)
{
    member = nullptr;
    isMethod = false;
    ShortStr name;
    if (!ReadIdentifier(module, name, ShortNameLimit) || name.Empty()) {
        ReportCompileError(module, LoadResString(TextMemberExpected));
        return false;
    }
    // Properties are tried first, so a property hides a common method of the same name.
    if (FindPropertyIndex(object, name.View(), member))
        return true;
    if (TCommonMethodEntry* entry = FindCommonMethod(methods, name.View(), object ? object->Type : TypeNone)) {
        // The entry belongs to the list and is shared by all objects, so the next lookup of this
        // method overwrites the binding. Use it before looking up another.
        entry->BoundObject = object;
        member = entry;
        isMethod = true;
        return true;
    }
    ShortStr text = LoadResString(TextNoSuchMember);
    text.Append(" \"");
    text.Append(name.View());
    text.Append('"');
    ReportCompileError(module, text);
    return false;
}

// There are three outcomes: false when the variable is unknown or not an object, with the message
// already reported; true with found false when the object has no such method, with no message;
// true with found true and entry bound to the object.
bool FindObjectMethodByName(TScriptModule* module, std::string_view variable, std::string_view method, bool& found,
                            TCommonMethodEntry*& entry)
{
    found = false;
    entry = nullptr;
    TTypedValue* value = nullptr;
    bool inGlobals = false;
    std::int32_t index = 0;
    if (!FindVariable(module, variable, value, inGlobals, index)) {
        ShortStr text = LoadResString(TextUnknownName);
        text.Append(' ');
        text.Append(variable);
        ReportCompileError(module, text);
        return false;
    }
    auto* object = dynamic_cast<TObjectVariable*>(value);
    if (object == nullptr) {
        // 22045 is the number that expression_evaluator.h names TextNotAnObject.
        ReportCompileError(module, LoadResString(22045));
        return false;
    }
    entry = FindCommonMethod(module->GlobalRoutines, method, object->Type);
    if (entry != nullptr) {
        entry->BoundObject = object;
        found = true;
    }
    return true;
}
