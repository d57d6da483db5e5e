// Object variables: the common base of every value of the object types 8
// to 20. An object variable is a named typed value whose value is its own
// address, so passing the value passes the object. It keeps a name-sorted
// list of properties (typed values scripts read and write as object.name)
// and offers what the interpreter asks of any object: take and give a
// value, reset, copy, adopt, compare, describe, map a method number and
// call a method. Also the table of common object methods (names shared by
// several object types) and the registration of object-type makers.
//
// Not here: the property sets, method tables and method bodies of the
// particular object types; their parts install them through
// ObjectTypeServices.
#pragma once

#include <cstdint>

#include "script/compiler/builtin_descriptors.h"
#include "script/runtime/routine_entry.h"
#include "accounting/typed_value.h"

class TObjectVariable;
class TRoutineList;

// One method of an object type: its common method number, the argument form
// whose load half reads its inline operands (nullptr: none) and its body.
struct TObjectMethod {
    std::uint16_t Number = 0;
    const TArgumentForm* Form = nullptr;
    bool (*Body)(TObjectVariable* object, TScriptContext* run, void* block, TTypedValue* result) = nullptr;
};

struct TObjectMethodTable {
    const TObjectMethod* Methods = nullptr;
    std::uint16_t Count = 0;
};

class TObjectVariable : public TTypedValue {
public:
    TTypedValueList* Properties = nullptr;  // owned, sorted by name
    const TObjectMethodTable* MethodTable = nullptr;

    TObjectVariable() { ObjectKind = true; }
    ~TObjectVariable() noexcept(false) override;

    bool SetValue(const ValueBuffer& value, ValueType type) override;
    void GetValue(ValueBuffer& value, ValueType& type) const override;

    // Adds the type's properties; the base asks the registrar installed for
    // the type (none: no properties).
    virtual bool RegisterProperties();
    // Every property takes the empty value of its type.
    virtual bool Clear();
    // 1-based index into the method table, 0 when the type has no such method.
    virtual std::uint16_t MapMethodNumber(std::uint16_t number);
    virtual bool CallMethod(TScriptContext* run, void* block, TTypedValue* result, std::uint16_t index);
    // Copies every own property from the same-named one of other.
    virtual bool Assign(TObjectVariable* other);
    // Takes over the other object's underlying resource (work tables, text
    // files, script tables); the base moves nothing.
    virtual bool Adopt(TObjectVariable* other);
    // Fills a new object from a constructor's parameter block (the text
    // file functions pass the open mode); the base has nothing to load.
    virtual bool Load(TScriptContext* run, void* block, int mode);
    virtual bool Equals(TObjectVariable* other);
    // One line per property: name " = " value "\n"; empty without properties.
    // A mode other than 0 asks for a class's detailed form, where it has one.
    virtual std::string ToText(int mode);
};

// What the parts of the object types install: a maker for the types they
// build themselves (8, 9, 11, 13, 14, 16, 17, 20) and property registrars
// for the types made on this base (10, 12, 18, 19).
struct TObjectTypeServices {
    TObjectVariable* (*Make[21])(std::string_view name) = {};
    bool (*RegisterProperties[21])(TObjectVariable* object) = {};
    const TObjectMethodTable* Methods[21] = {};
};
extern TObjectTypeServices ObjectTypeServices;

// Construction for the types that use the base directly and the first step
// of every derived type: properties registered, then cleared; nullptr on
// failure. The object's value is its own address.
TObjectVariable* CreateObjectVariable(std::string_view name, ValueType type);
// Completes construction of a derived object made with new.
bool ConstructObjectVariable(TObjectVariable* object, std::string_view name, ValueType type);
bool AddNamedProperty(TObjectVariable* object, std::string_view name, ValueType type);
bool FindPropertyIndex(TObjectVariable* object, std::string_view name, TTypedValue*& property);
bool SetPropertyByName(TObjectVariable* object, std::string_view name, const ValueBuffer& value);
bool FindObjectProperty(TObjectVariable* object, std::string_view name, ValueBuffer& value, ValueType& type);
bool ValuesOfSameType(TObjectVariable* object, TObjectVariable* other);
// 0 equal, 255 otherwise.
std::uint8_t ObjectCompare(TObjectVariable* object, void* otherAddress, ValueType type);
// The byte-code path: map, load the operands with the method's form, call.
bool CallObjectMethodByNumber(TObjectVariable* object, TScriptContext* run, std::uint16_t number, TTypedValue* result);

// The direct path: the operands are read from the source text by the
// method form's constant half.
bool CallObjectMethodDirect(TObjectVariable* object, TScriptContext* module, std::uint16_t number, TTypedValue* result);
// For object types 8 to 20 only; number is a stored common-method number
// (number - 0x4000).
bool CallCommonMethod(TScriptContext* module, TObjectVariable* object, std::int16_t storedNumber, TTypedValue* result);

// The bit of an object type in common-method masks (0 for other codes).
std::uint32_t ObjectTypeBit(ValueType type);

// A common object method kept in a module's global routine list: the mask
// is the routine entry's mask; the method number is stored minus 0x4000.
class TCommonMethodEntry : public TRoutineEntry {
public:
    std::int16_t StoredNumber = 0;
    TObjectVariable* BoundObject = nullptr;
    std::uint16_t MethodNumber() const { return std::uint16_t(StoredNumber + 0x4000); }
};
// The name of the objects the constructor functions hand out; a class
// seeing it in an assignment takes the other object over.
constexpr std::string_view TemporaryObjectName = "&LCLabel";
// A new object of the type registered with the run's temporaries and loaded
// from the parameter block; nullptr (nothing left behind) on failure.
TObjectVariable* CreateTemporaryObject(TScriptContext* run, void* block, int mode, ValueType type);

// Compile-side look-up of the member word after an object variable's name
// and a dot: a property (isMethod false) or a common method of the type,
// bound to the object. Compile errors 14730 (no word) and 14731 (unknown).
bool FindObjectMember(TScriptContext* module, TObjectVariable* object, TRoutineList* methods, TTypedValue*& member,
                      bool& isMethod);
// The common method of that name for a variable of the module: 14640 for
// a missing variable, 22045 when it is no object.
bool FindObjectMethodByName(class TScriptModule* module, std::string_view variable, std::string_view method,
                            bool& found, TCommonMethodEntry*& entry);
constexpr std::uint16_t TextMemberExpected = 14730;
constexpr std::uint16_t TextNoSuchMember = 14731;

// Adds the common methods to the list; false at the first that cannot be
// made. Methods whose name text is missing from the locale are passed over.
bool RegisterCommonMethods(TRoutineList* list);
// The common method of that name offered by the type, nullptr when none.
TCommonMethodEntry* FindCommonMethod(TRoutineList* list, std::string_view name, ValueType type);
