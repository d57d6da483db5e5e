// Constant and variable arguments of outside calls.
#include "script/builtins/script_arguments.h"

#include "accounting/typed_value.h"

// Hands an argument's value and type to an outside call; an argument with no variable reads as an
// empty TypeNone.
void TConstArgument::GetValue(ValueBuffer& value, ValueType& type) const
{
    value = Value;
    type = Type;
}

void TVarRefArgument::GetValue(ValueBuffer& value, ValueType& type) const
{
    value.Clear();
    type = TypeNone;
    if (Variable != nullptr)
        Variable->GetValue(value, type);
}
