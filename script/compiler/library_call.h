// The call of a library routine in direct execution: each call opens a
// nested library module, reads the routine's lines from the library file,
// binds the caller's arguments as variables of the module, runs the body
// line by line and writes by-reference arguments back to the caller.
#pragma once

#include <cstdint>
#include <string_view>

#include "script/compiler/script_library_scan.h"
#include "script/runtime/object_variable.h"
#include "script/runtime/script_module.h"

constexpr std::uint16_t TextParameterWithoutType = 14735;
constexpr std::uint16_t TextReturnOutsideRoutine = 14739;
constexpr std::uint16_t TextReferenceNotName = 14742;
constexpr std::uint16_t TextCallsTooDeep = 22990;
// Library calls nested deeper than this end the run: a routine that calls
// itself through another without end would otherwise exhaust the stack.
constexpr int LibraryCallDepthLimit = 100;

// The module a library routine's body runs in: it shares its parent's
// variables, routines, names and stop block.
class TLibraryModule : public TScriptModule {
public:
    // Set by the return statement: the rest of the body is skipped.
    bool Returned = false;
    // The object a routine declared for an object type was called on: its
    // properties and the routines of its type are reached by bare names.
    TObjectVariable* CurrentObject = nullptr;
    // Lines of the body are file lines counted from the header.
    void AddMessage(TScriptMessage* message) override;
    bool IsStopped() override { return Returned || TScriptModule::IsStopped(); }

    friend TLibraryModule* CreateLibraryModule(TRootObject* owner, std::string_view name, TScriptModule* parent);
};

TLibraryModule* CreateLibraryModule(TRootObject* owner, std::string_view name, TScriptModule* parent);

// One-shot: the next call of a logical library function starts with the
// result true (set by the library-function call of a blank).
extern bool PresetLogicalResult;

bool CallLibraryRoutine(TLibraryRoutine* entry, TScriptModule* caller);

// A member word after an object's name that is no property: a common method
// of the object's type, or a library routine declared for that type and
// visible to the module; nullptr when neither.
TRoutineEntry* FindObjectMethod(TScriptContext* module, std::string_view name, ValueType objectType);
// Runs such a member on the object (the lexer stands after the word); the
// result into value and type.
bool CallObjectMember(TScriptContext* module, TObjectVariable* object, TRoutineEntry* member, ValueBuffer& value,
                      ValueType& type);
// Runs a routine that direct execution found by its bare name: inside a
// routine declared for an object type, the routines and methods of that
// type apply to the routine's object.
bool CallModuleRoutine(TScriptModule* module, TRoutineEntry* routine, ValueBuffer& value, ValueType& type);
// The object a library module's routine was called on; nullptr elsewhere.
TObjectVariable* CurrentObjectOf(TScriptContext* module);
// The return statement: inside a library module the routine ends here;
// elsewhere compile error 14739.
bool ReturnFromLibraryRoutine(TScriptModule* module);
// The import statement and the library services of the module base.
bool ImportLibrariesStatement(TScriptModule* module);
void InstallLibraryServices();
