// The built-ins that hand a script a new object: a transaction, an account,
// a posting filter, a text file, a work table or a script table, made as a temporary of
// the run and loaded from the call's arguments by the object's own class.
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/object_classes.h"
#include "script/builtins/text_file.h"
#include "script/builtins/builtin_results.h"
#include "script/runtime/object_variable.h"

namespace {

// The load of every class but the tables takes no mode.
constexpr int NoMode = 0;

template <ValueType Type, int Mode>
bool NewObject(TScriptContext* run, void* block, ValueBuffer& value, ValueType& type)
{
    value.Clear();
    type = TypeNone;
    TObjectVariable* object = CreateTemporaryObject(run, block, Mode, Type);
    if (object == nullptr)
        return false;
    value.SetObject(object);
    type = Type;
    return true;
}

}  // namespace

LV_FUNCTION(FnNewTransactionObject) { return NewObject<TypeTransaction, NoMode>(run, block, value, type); }
LV_FUNCTION(FnNewAccountObject) { return NewObject<TypeAccount, NoMode>(run, block, value, type); }
LV_FUNCTION(FnNewPostingFilterObject) { return NewObject<TypePostingFilter, NoMode>(run, block, value, type); }
LV_FUNCTION(FnOpenWorkTable) { return NewObject<TypeWorkTable, 0>(run, block, value, type); }
LV_FUNCTION(FnOpenWorkTableMode1) { return NewObject<TypeWorkTable, 1>(run, block, value, type); }
LV_FUNCTION(FnOpenTextFileRead) { return NewObject<TypeTextFile, TextFileRead>(run, block, value, type); }
LV_FUNCTION(FnOpenTextFileCreate) { return NewObject<TypeTextFile, TextFileCreate>(run, block, value, type); }
LV_FUNCTION(FnOpenTextFileAppend) { return NewObject<TypeTextFile, TextFileAppend>(run, block, value, type); }
