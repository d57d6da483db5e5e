// An automation server object as scripts hold it: created by program or
// class identifier, its dispatch interface's type information read once
// into a case-sensitive member table, and its methods and properties
// reached by name through IDispatch::Invoke (never GetIDsOfNames).
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/short_str.h"
#include "core/value_buffer.h"
#include "script/builtins/automation_values.h"

class TScriptArgument;
class TTypedValue;

// A declared type with its VT_PTR levels followed.
struct TTypeDescriptor {
    VARTYPE Type = VT_EMPTY;
    std::int32_t PointerLevels = 0;
};

struct TParamInfo {
    TTypeDescriptor Type;
    std::uint16_t Flags = 0;  // PARAMFLAG_FOUT marks an output parameter
    bool IsOutput() const { return (Flags & PARAMFLAG_FOUT) != 0; }
};

// One function description of the dispatch interface.
struct TFuncInfo {
    DISPID MemberId = 0;
    std::string Name;
    std::string Documentation;
    std::uint16_t InvokeKind = 0;  // 1 method, 2 get, 4 put, 8 put by reference
    std::uint16_t FunctionFlags = 0;
    TTypeDescriptor Result;
    std::vector<TParamInfo> Parameters;
};

// The functions a name reaches, by kind of access; -1 none.
struct TMemberName {
    std::int32_t Method = -1;
    std::int32_t Get = -1;
    std::int32_t Put = -1;
};

struct TInterfaceInfo {
    GUID InterfaceId = {};
    std::vector<TFuncInfo> Functions;
};

enum : std::uint16_t {
    AutomationMethod = DISPATCH_METHOD,
    AutomationGet = DISPATCH_PROPERTYGET,
    AutomationPut = DISPATCH_PROPERTYPUT,
};

class TAutomationObject {
public:
    TAutomationObject();
    ~TAutomationObject();
    TAutomationObject(const TAutomationObject&) = delete;
    TAutomationObject& operator=(const TAutomationObject&) = delete;

    bool HasDispatch() const { return dispatch_ != nullptr; }
    // HasDispatch; when false the run-time error 22276.
    bool CheckDispatch(TScriptContext* run) const;
    bool Create(TAutomationErrors& errors, const ShortStr& classText, const ShortStr& options,
                const ShortStr& library, const ShortStr& interfaceText);
    bool CallMethod(TAutomationErrors& errors, const ShortStr& name, TTypedValue* result,
                    const std::vector<TScriptArgument*>& arguments);
    bool GetProperty(TAutomationErrors& errors, const ShortStr& name, TTypedValue* result);
    bool PutProperty(TAutomationErrors& errors, const ShortStr& name, const ValueBuffer& value, ValueType type);

    // The member table as read (for tests and traces).
    const std::map<std::string, TMemberName>& Members() const { return members_; }
    const TInterfaceInfo& Interface() const { return interface_; }

    // Looks the name up, builds the arguments, calls Invoke and stores the
    // result and the output parameters.
    bool InvokeMember(TAutomationErrors& errors, const ShortStr& name, TTypedValue* result,
                      const std::vector<TScriptArgument*>& arguments, std::uint16_t kind);

private:
    bool CreateDispatchObject(TAutomationErrors& errors);
    bool BuildMemberTable(TAutomationErrors& errors);
    bool ReadFunction(TAutomationErrors& errors, UINT index, TFuncInfo& function);
    void AddMemberName(const std::string& name, std::int32_t index, std::uint16_t kind);

    GUID classId_ = {};
    TInterfaceInfo interface_;
    std::map<std::string, TMemberName> members_;  // byte-wise order: names are case-sensitive
    ITypeLib* typeLibrary_ = nullptr;
    ITypeInfo* typeInfo_ = nullptr;
    IDispatch* dispatch_ = nullptr;
    bool noTypeLibrary_ = true;
    bool useDocumentation_ = false;
    bool comStarted_ = false;
};

// Stores a VARIANT in a script variable as the declared type gives it; the
// variable takes the produced type when it differs.
bool StoreVariantInVariable(TAutomationErrors& errors, const TTypeDescriptor& declared, const VARIANT& variant,
                            TTypedValue* variable);
