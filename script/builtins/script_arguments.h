// The arguments a script hands to an outside object's member: a constant
// value with its type, or one of the script's variables, which the call
// may write back.
#pragma once

#include "core/root_object.h"
#include "script/runtime/value_types.h"

class TTypedValue;

class TScriptArgument : public TRootObject {
public:
    virtual bool IsVariable() const = 0;
    // The value and its type as the call reads them.
    virtual void GetValue(ValueBuffer& value, ValueType& type) const = 0;
};

class TConstArgument : public TScriptArgument {
public:
    ValueBuffer Value;
    ValueType Type = TypeNone;
    bool IsVariable() const override { return false; }
    void GetValue(ValueBuffer& value, ValueType& type) const override;
};

// The variable is the script's, not the argument's.
class TVarRefArgument : public TScriptArgument {
public:
    TTypedValue* Variable = nullptr;
    bool IsVariable() const override { return true; }
    void GetValue(ValueBuffer& value, ValueType& type) const override;
};
