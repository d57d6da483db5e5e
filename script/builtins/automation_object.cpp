// Automation objects: creation, the member table and calls through Invoke.
#include "script/builtins/automation_object.h"

#include <cctype>
#include <memory>

#include "core/guid_text.h"
#include "core/res_text.h"
#include "accounting/typed_value.h"
#include "script/builtins/outside_fpu_mode.h"
#include "script/builtins/script_arguments.h"
#include "script/runtime/script_messages.h"

namespace {

// Creates COM automation servers for scripts and turns a call by member name into one
// IDispatch::Invoke. Create takes the type information from a type library or from the object
// itself and reads it into interface_.Functions, while members_ maps names to indexes in that
// list. Method calls, property reads and property writes all meet in InvokeMember, which finds the
// index, lets TDispatchArguments build the VARIANTs, and converts the answer and the output
// parameters back. The name table is empty until Create has filled it, so no member can be reached
// before that.
constexpr LCID UserLocale = 0x400;

// Takes the pointer by reference and leaves it null, so a second release does nothing and
// HasDispatch turns false once dispatch_ is released.
template <typename T>
void ReleaseInterface(T*& pointer)
{
    if (pointer != nullptr)
        pointer->Release();
    pointer = nullptr;
}

// Follows VT_PTR levels down to the base type, because the conversions work on base types. A
// parameter declared as BSTR* is VT_PTR to VT_BSTR and gives Type VT_BSTR with PointerLevels 1.
TTypeDescriptor Describe(const TYPEDESC& description)
{
    TTypeDescriptor out;
    const TYPEDESC* level = &description;
    while (level->vt == VT_PTR && level->lptdesc != nullptr) {
        level = level->lptdesc;
        ++out.PointerLevels;
    }
    out.Type = level->vt;
    return out;
}

std::string OleText(BSTR text) { return text != nullptr ? OleTextToShort(text).Str() : std::string(); }

// "(" text ")" after a message.
std::string WithText(std::uint16_t id, const ShortStr& text) { return ResText(id) + " (" + text.Str() + ")"; }

// One VARIANT a call owns: cleared when the call ends.
struct TVariantHolder {
    VARIANT Value;
    // The destructor's VariantClear goes by the type tag, so the tag must be valid even when the
    // holder is never filled.
    TVariantHolder() { VariantInit(&Value); }
    ~TVariantHolder() { VariantClear(&Value); }
    // A bytewise copy would make two holders free the same BSTR or release the same interface.
    TVariantHolder(const TVariantHolder&) = delete;
    TVariantHolder& operator=(const TVariantHolder&) = delete;
};

// An output parameter noted while the arguments are built and stored by WriteBack after the call.
// Holder points into holders_ and is not owned here.
struct TOutArgument {
    TTypeDescriptor Type;
    TTypedValue* Variable = nullptr;
    TVariantHolder* Holder = nullptr;
};

// The arguments of one Invoke. Holders stay alive until the output
// parameters have been written back: the server writes through pointers
// into them.
class TDispatchArguments {
public:
    ~TDispatchArguments() { Clear(); }

    bool Build(TAutomationErrors& errors, const std::vector<TScriptArgument*>& list, const TFuncInfo& function)
    {
        // Starts from zeroed DISPPARAMS, so the early return for a function without parameters
        // leaves a valid empty argument block.
        Clear();
        const std::size_t given = list.size();
        const std::size_t parameters = function.Parameters.size();
        if (given > parameters)
            return errors.Fail(AutomationUsageError, ResText(TextAutomationTooManyArguments) + function.Name + " (" +
                                                         ResText(TextAutomationParameterCount) +
                                                         std::to_string(parameters) + ")");
        if (parameters == 0)
            return true;
        // Sized once, before any element is filled: params_.rgvarg points at this storage, and
        // AddArgument holds references into it.
        variants_.resize(parameters);
        for (VARIANT& v : variants_)
            VariantInit(&v);
        std::size_t element = 0;
        // IDispatch::Invoke expects the arguments in reverse order, so the last parameter goes to
        // element 0. With three parameters and two given, element 0 is the omitted third, element
        // 1 the second and element 2 the first.
        for (std::size_t p = parameters; p-- > 0; ++element) {
            const TParamInfo& parameter = function.Parameters[p];
            VARIANT& into = variants_[element];
            if (p < given) {
                if (!AddArgument(errors, p, parameter, list[p], into))
                    return false;
                continue;
            }
            TVariantHolder* holder = NewHolder();
            // DISP_E_PARAMNOTFOUND in a VT_ERROR VARIANT is the COM convention for an omitted
            // argument. An omitted output parameter gets it by reference, so the server still has
            // a place to write to; nothing is added to outputs_, and what it writes there is
            // dropped.
            V_VT(&holder->Value) = VT_ERROR;
            V_ERROR(&holder->Value) = DISP_E_PARAMNOTFOUND;
            if (parameter.IsOutput()) {
                V_VT(&into) = VT_ERROR | VT_BYREF;
                V_ERRORREF(&into) = &V_ERROR(&holder->Value);
            } else {
                V_VT(&into) = VT_ERROR;
                V_ERROR(&into) = DISP_E_PARAMNOTFOUND;
            }
        }
        params_.rgvarg = variants_.data();
        params_.cArgs = UINT(parameters);
        // COM requires the new value of a property put to be named DISPID_PROPERTYPUT. Only that
        // single argument is supported here, so a put that also takes an index is refused.
        if (function.InvokeKind == AutomationPut) {
            if (parameters != 1)
                return errors.Fail(AutomationUsageError, "PROPERTYPUT too many arguments");
            params_.rgdispidNamedArgs = &putId_;
            params_.cNamedArgs = 1;
        }
        return true;
    }

    // Runs after a successful Invoke and converts each output from its holder into the script
    // variable. As outputs_ was filled from the last parameter to the first, variables are stored
    // in that order; the first failure stops the loop and leaves the variables already stored
    // changed.
    bool WriteBack(TAutomationErrors& errors)
    {
        for (const TOutArgument& out : outputs_)
            if (!StoreVariantInVariable(errors, out.Type, out.Holder->Value, out.Variable))
                return false;
        return true;
    }

    DISPPARAMS* Params() { return &params_; }

private:
    void Clear()
    {
        // Clearing a VT_BYREF element does not free what it points at, so values passed by
        // reference are freed once, by their holders, while copied input values are freed here.
        for (VARIANT& v : variants_)
            VariantClear(&v);
        variants_.clear();
        outputs_.clear();
        holders_.clear();
        params_ = DISPPARAMS{};
    }

    TVariantHolder* NewHolder()
    {
        holders_.push_back(std::make_unique<TVariantHolder>());
        return holders_.back().get();
    }

    std::string Numbered(std::uint16_t id, std::size_t index)
    {
        return ResText(id) + " (" + ResText(TextAutomationArgumentNumber) + std::to_string(index + 1) + ")";
    }

    // Converts one script argument into its holder and then makes the element passed to Invoke,
    // either a reference into that holder or a copy of it. Output parameters are also noted for
    // WriteBack.
    bool AddArgument(TAutomationErrors& errors, std::size_t index, const TParamInfo& parameter,
                     TScriptArgument* argument, VARIANT& into)
    {
        TVariantHolder* holder = NewHolder();
        auto* reference = dynamic_cast<TVarRefArgument*>(argument);
        // Checked before GetValue, which would otherwise be called on a null argument or on a
        // reference without a variable.
        if (argument == nullptr || (reference != nullptr && reference->Variable == nullptr))
            return errors.Fail(AutomationUsageError, Numbered(TextAutomationArgumentUnread, index));
        ValueBuffer value;
        ValueType type = TypeNone;
        argument->GetValue(value, type);
        const VARTYPE declared = parameter.Type.Type;
        if (!ScriptValueToVariant(errors, declared, value, type, holder->Value))
            return false;
        // A parameter declared VARIANT goes by reference even when it is input only; the holder
        // keeps ownership of the content.
        if (declared == VT_VARIANT) {
            V_VT(&into) = VT_VARIANT | VT_BYREF;
            V_VARIANTREF(&into) = &holder->Value;
        } else if (parameter.IsOutput()) {
            V_VT(&into) = V_VT(&holder->Value) | VT_BYREF;
            V_BYREF(&into) = &V_UI1(&holder->Value);  // the value's place in the union
        } else if (!errors.Check(VariantCopy(&into, &holder->Value))) {
            return false;
        }
        if (!parameter.IsOutput())
            return true;
        // An output needs somewhere to be stored, so a constant or an expression is refused before
        // the server is called.
        if (!argument->IsVariable())
            return errors.Fail(AutomationUsageError, Numbered(TextAutomationOutputNotVariable, index));
        outputs_.push_back(TOutArgument{parameter.Type, reference->Variable, holder});
        return true;
    }

    DISPPARAMS params_ = {};
    std::vector<VARIANT> variants_;
    // A member rather than a local, because params_ keeps its address until Invoke has run.
    DISPID putId_ = DISPID_PROPERTYPUT;
    std::vector<TOutArgument> outputs_;
    // Held through unique_ptr so that a holder's address stays the same when the vector grows;
    // variants_ and outputs_ point to them.
    std::vector<std::unique_ptr<TVariantHolder>> holders_;
};

// The caller of Invoke owns these strings, and SysFreeString accepts null for those the server
// left out.
void FreeExceptionTexts(EXCEPINFO& exception)
{
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
}

}  // namespace

bool StoreVariantInVariable(TAutomationErrors& errors, const TTypeDescriptor& declared, const VARIANT& variant,
                            TTypedValue* variable)
{
    // Without a variable there is nothing to store, and that counts as success.
    if (variable == nullptr)
        return true;
    ValueBuffer value;
    // The variable's current type goes in as a hint: a VT_DATE answer becomes a time for a time
    // variable and a date for a date variable. On return it holds the type produced.
    ValueType type = variable->Type;
    if (!CoerceVariantToScriptValue(errors, declared.Type, variant, value, type))
        return false;
    if (type != variable->Type)
        TypedValueSetType(*variable, type);
    if (!variable->SetValue(value, type)) {
        errors.Flags |= AutomationUsageError;
        return false;
    }
    return true;
}

// CoInitialize also succeeds with S_FALSE when COM is already started on this thread, and each
// success needs its own CoUninitialize. After a failure there must be none, hence the flag.
TAutomationObject::TAutomationObject() { comStarted_ = SUCCEEDED(CoInitialize(nullptr)); }

TAutomationObject::~TAutomationObject()
{
    // The interfaces must go before CoUninitialize, which may unload the servers whose code
    // Release runs.
    ReleaseInterface(dispatch_);
    ReleaseInterface(typeInfo_);
    ReleaseInterface(typeLibrary_);
    if (comStarted_)
        CoUninitialize();
}

bool TAutomationObject::CheckDispatch(TScriptContext* run) const
{
    if (HasDispatch())
        return true;
    // Reported directly through the run context, so the caller's error flags are not changed by a
    // missing object.
    ReportRuntimeError(run, LoadResString(TextAutomationNoObject));
    return false;
}

// Prepares everything in a fixed order: options, type library and interface, class identifier, a
// trial of the interface, the object, then the member table. Each failure ends it at once and
// returns false.
bool TAutomationObject::Create(TAutomationErrors& errors, const ShortStr& classText, const ShortStr& options,
                               const ShortStr& library, const ShortStr& interfaceText)
{
    std::string word;
    // The added comma closes the last word too, so " UseDoc " alone is trimmed, compared in upper
    // case and recognised. Empty and unknown words are ignored.
    const std::string all = options.Str() + ",";
    for (char c : all) {
        if (c != ',') {
            word += char(std::toupper(static_cast<unsigned char>(c)));
            continue;
        }
        const auto first = word.find_first_not_of(" \t");
        const auto last = word.find_last_not_of(" \t");
        if (first != std::string::npos && word.substr(first, last - first + 1) == "USEDOC")
            useDocumentation_ = true;
        word.clear();
    }
    // Giving either text selects the type library path, which then needs both: a library that
    // loads and an interface GUID it describes.
    noTypeLibrary_ = library.Empty() && interfaceText.Empty();
    if (!noTypeLibrary_) {
        HRESULT hr;
        if (IsGuidText(library)) {
            GUID libraryId;
            if (!TextToGuid(library, libraryId))
                return errors.Fail(AutomationUsageError, WithText(TextAutomationBadLibraryId, library));
            // A GUID is looked up in the registry as version 1.0 of that library, while other text
            // is handed to LoadTypeLib as a file name.
            hr = LoadRegTypeLib(libraryId, 1, 0, UserLocale, &typeLibrary_);
        } else {
            wchar_t path[256];
            ShortToOleText(library, path);
            hr = LoadTypeLib(path, &typeLibrary_);
        }
        if (!errors.Check(hr))
            return false;
        if (!TextToGuid(interfaceText, interface_.InterfaceId))
            return errors.Fail(AutomationUsageError, WithText(TextAutomationBadInterfaceId, interfaceText));
        if (!errors.Check(typeLibrary_->GetTypeInfoOfGuid(interface_.InterfaceId, &typeInfo_)))
            return false;
    }
    if (IsGuidText(classText)) {
        if (!TextToGuid(classText, classId_))
            return errors.Fail(AutomationUsageError, WithText(TextAutomationBadClassId, classText));
    } else {
        wchar_t progId[256];
        ShortToOleText(classText, progId);
        if (FAILED(CLSIDFromProgID(progId, &classId_)))
            return errors.Fail(AutomationUsageError, WithText(TextAutomationUnknownProgId, classText));
    }
    if (!noTypeLibrary_) {
        // Trial creation: it asks the class for the chosen interface and lets the instance go at
        // once, so a class that lacks the interface is reported before the lasting object is made.
        // A server is therefore created twice on this path.
        IUnknown* test = nullptr;
        HRESULT hr;
        {
            TOutsideFpuMode fpu;
            hr = CoCreateInstance(classId_, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                                  interface_.InterfaceId, reinterpret_cast<void**>(&test));
        }
        ReleaseInterface(test);
        if (FAILED(hr))
            return errors.Fail(AutomationComError, ResText(TextAutomationNoInterface));
    }
    if (!CreateDispatchObject(errors))
        return false;
    // Here the object describes itself, which is why the type information can be read only after
    // CreateDispatchObject.
    if (noTypeLibrary_) {
        HRESULT hr;
        {
            TOutsideFpuMode fpu;
            hr = dispatch_->GetTypeInfo(0, UserLocale, &typeInfo_);
        }
        if (!errors.Check(hr))
            return false;
        // A server may report success and still hand back no type information; BuildMemberTable
        // would then use a null pointer.
        if (typeInfo_ == nullptr)
            return errors.Check(E_POINTER);
    }
    return BuildMemberTable(errors);
}

bool TAutomationObject::CreateDispatchObject(TAutomationErrors& errors)
{
    HRESULT hr;
    {
        TOutsideFpuMode fpu;
        IUnknown* unknown = nullptr;
        hr = CoCreateInstance(classId_, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                              IID_IUnknown, reinterpret_cast<void**>(&unknown));
        if (SUCCEEDED(hr)) {
            // OleRun brings an embedded object into its running state before IDispatch is asked
            // for. The IUnknown reference is dropped either way, as dispatch_ holds its own.
            hr = OleRun(unknown);
            if (SUCCEEDED(hr))
                hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch_));
            ReleaseInterface(unknown);
        }
    }
    if (FAILED(hr))
        ReleaseInterface(dispatch_);
    return errors.Check(hr);
}

bool TAutomationObject::ReadFunction(TAutomationErrors& errors, UINT index, TFuncInfo& function)
{
    FUNCDESC* description = nullptr;
    if (!errors.Check(typeInfo_->GetFuncDesc(index, &description)))
        return false;
    if (description == nullptr)
        return errors.Check(E_POINTER);
    // These strings belong to the caller and the description to the type information, so both are
    // given back below even when GetDocumentation fails; the names are copied into function first.
    BSTR name = nullptr, documentation = nullptr;
    const bool ok = errors.Check(typeInfo_->GetDocumentation(description->memid, &name, &documentation, nullptr, nullptr));
    if (ok) {
        function.MemberId = description->memid;
        function.Name = OleText(name);
        function.Documentation = OleText(documentation);
        function.Result = Describe(description->elemdescFunc.tdesc);
        function.InvokeKind = std::uint16_t(description->invkind);
        function.FunctionFlags = description->wFuncFlags;
        for (SHORT p = 0; p < description->cParams && description->lprgelemdescParam != nullptr; ++p) {
            const ELEMDESC& parameter = description->lprgelemdescParam[p];
            function.Parameters.push_back(TParamInfo{Describe(parameter.tdesc), parameter.paramdesc.wParamFlags});
        }
    }
    typeInfo_->ReleaseFuncDesc(description);
    SysFreeString(name);
    SysFreeString(documentation);
    return ok;
}

bool TAutomationObject::BuildMemberTable(TAutomationErrors& errors)
{
    TYPEATTR* attributes = nullptr;
    // Without its attributes the type cannot be read: reported as the COM
    // failure it is.
    if (!errors.Check(typeInfo_->GetTypeAttr(&attributes)))
        return false;
    if (attributes == nullptr)
        return errors.Check(E_POINTER);
    // Both values are copied out because the attributes may not be touched after ReleaseTypeAttr.
    const bool dispatch = attributes->typekind == TKIND_DISPATCH;
    const UINT count = attributes->cFuncs;
    typeInfo_->ReleaseTypeAttr(attributes);
    if (!dispatch)
        return errors.Fail(AutomationUsageError, ResText(TextAutomationNotDispatch));
    interface_.Functions.clear();
    for (UINT i = 0; i < count; ++i) {
        TFuncInfo function;
        if (!ReadFunction(errors, i, function)) {
            // One unreadable function fails the whole table, with the usage flag added to the COM
            // failure that ReadFunction recorded.
            errors.Flags |= AutomationUsageError;
            return false;
        }
        interface_.Functions.push_back(std::move(function));
    }
    members_.clear();
    for (std::size_t i = 0; i < interface_.Functions.size(); ++i)
        AddMemberName(interface_.Functions[i].Name, std::int32_t(i), interface_.Functions[i].InvokeKind);
    // A second pass, so that a description equal to a real name takes over that name's slot for
    // the same kind of access.
    if (useDocumentation_)
        for (std::size_t i = 0; i < interface_.Functions.size(); ++i)
            if (!interface_.Functions[i].Documentation.empty())
                AddMemberName(interface_.Functions[i].Documentation, std::int32_t(i),
                              interface_.Functions[i].InvokeKind);
    return true;
}

// Functions sharing a name share one entry: a get at index 4 and a put at index 5 give Get 4, Put
// 5 and Method -1. A later function of the same kind replaces the earlier one. A put by reference
// matches no branch and leaves an entry without a usable index.
void TAutomationObject::AddMemberName(const std::string& name, std::int32_t index, std::uint16_t kind)
{
    TMemberName& member = members_[name];
    if (kind == AutomationMethod)
        member.Method = index;
    else if (kind == AutomationGet)
        member.Get = index;
    else if (kind == AutomationPut)
        member.Put = index;
}

bool TAutomationObject::CallMethod(TAutomationErrors& errors, const ShortStr& name, TTypedValue* result,
                                   const std::vector<TScriptArgument*>& arguments)
{
    return InvokeMember(errors, name, result, arguments, AutomationMethod);
}

bool TAutomationObject::GetProperty(TAutomationErrors& errors, const ShortStr& name, TTypedValue* result)
{
    return InvokeMember(errors, name, result, {}, AutomationGet);
}

bool TAutomationObject::PutProperty(TAutomationErrors& errors, const ShortStr& name, const ValueBuffer& value,
                                    ValueType type)
{
    // Lives on the stack until InvokeMember returns, which is long enough because the argument
    // list holds only its address.
    TConstArgument argument;
    argument.Value = value;
    argument.Type = type;
    return InvokeMember(errors, name, nullptr, {&argument}, AutomationPut);
}

bool TAutomationObject::InvokeMember(TAutomationErrors& errors, const ShortStr& name, TTypedValue* result,
                                     const std::vector<TScriptArgument*>& arguments, std::uint16_t kind)
{
    if (!CheckDispatch(errors.Run))
        return false;
    const auto found = members_.find(name.Str());
    if (found == members_.end())
        return errors.Fail(AutomationMemberError,
                           ResText(kind == AutomationMethod ? TextAutomationNoMethod : TextAutomationNoProperty) +
                               name.Str());
    const TMemberName& member = found->second;
    const std::int32_t index = kind == AutomationMethod ? member.Method : kind == AutomationGet ? member.Get : member.Put;
    // The name exists but not for this kind of access. A put on a name that has a get is reported
    // as read-only, the rest as not a method or not a property.
    if (index < 0 || std::size_t(index) >= interface_.Functions.size()) {
        if (kind == AutomationPut && member.Get >= 0)
            return errors.Fail(AutomationMemberError, ResText(TextAutomationReadOnly) + name.Str());
        return errors.Fail(AutomationMemberError,
                           name.Str() + ResText(kind == AutomationMethod ? TextAutomationNotAMethod : TextAutomationNotAProperty));
    }
    const TFuncInfo& function = interface_.Functions[std::size_t(index)];
    if (function.InvokeKind != kind)
        return errors.Fail(AutomationMemberError, ResText(TextAutomationWrongKind) + name.Str());
    TDispatchArguments block;
    if (!block.Build(errors, arguments, function))
        return false;
    VARIANT answer;
    VariantInit(&answer);
    EXCEPINFO exception = {};
    UINT argumentError = 0;
    HRESULT hr;
    {
        TOutsideFpuMode fpu;
        hr = dispatch_->Invoke(function.MemberId, IID_NULL, UserLocale, WORD(kind), block.Params(), &answer,
                               &exception, &argumentError);
    }
    // The server's own code replaces the general DISP_E_EXCEPTION so that the message names the
    // real failure; with no scode the general one stays.
    if (hr == DISP_E_EXCEPTION && exception.scode != 0)
        hr = exception.scode;
    FreeExceptionTexts(exception);
    bool ok = errors.Check(hr);
    // An empty, null or void answer leaves the result variable as it was and is not an error.
    if (ok && result != nullptr && V_VT(&answer) != VT_EMPTY && V_VT(&answer) != VT_NULL && V_VT(&answer) != VT_VOID)
        ok = StoreVariantInVariable(errors, function.Result, answer, result);
    // Output parameters are stored only when the call and the storing of its result both
    // succeeded; the answer is cleared in either case.
    ok = ok && block.WriteBack(errors);
    VariantClear(&answer);
    return ok;
}
