// The script's automation object variable (value type 20): it holds at most
// one automation object, owned; its six methods create the object, call a
// method, get and put a property, ask whether an object is there and
// release it.
#pragma once

#include <memory>

#include "script/builtins/automation_object.h"
#include "script/runtime/object_variable.h"

class TAutomationVariable : public TObjectVariable {
public:
    std::unique_ptr<TAutomationObject> Object;

    bool Finish() override;
    bool Clear() override;
    bool Assign(TObjectVariable* other) override;
    // Moves the other variable's object here; the other is left empty.
    bool Adopt(TObjectVariable* other) override;
    bool Equals(TObjectVariable* other) override;
    bool Exists() const { return Object != nullptr && Object->HasDispatch(); }
};

bool InstallAutomationObject();
