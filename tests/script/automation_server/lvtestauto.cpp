// An in-process automation server for the automation object tests. Its
// dispatch interface is described by the type library in its resources;
// Invoke is written by hand so that the tests see the arguments exactly
// as the caller built them (by reference or not, missing or not).
#include <windows.h>
#include <oleauto.h>

#include <atomic>
#include <cwchar>
#include <string>

namespace {

// Serves COM objects from a DLL: DllGetClassObject checks the class identifier and passes the
// request to one static factory, whose CreateInstance builds a server that answers IDispatch
// calls. Invoke picks a branch by member number and relies on the free helpers to find an
// argument, convert it and store the answer. Type information is read from the DLL's own file, so
// DllMain has to record the module handle before GetTypeInfo can locate it. The Objects counter
// links the servers' lifetimes to DllCanUnloadNow.
const GUID LibraryId = {0x8f2c1f35, 0x3e0b, 0x4c7e, {0x9a, 0x51, 0x5d, 0x1e, 0x0a, 0x9b, 0x51, 0x01}};
const GUID InterfaceId = {0x8f2c1f35, 0x3e0b, 0x4c7e, {0x9a, 0x51, 0x5d, 0x1e, 0x0a, 0x9b, 0x51, 0x02}};
const GUID ClassId = {0x8f2c1f35, 0x3e0b, 0x4c7e, {0x9a, 0x51, 0x5d, 0x1e, 0x0a, 0x9b, 0x51, 0x03}};

HMODULE Self = nullptr;
std::atomic<long> Objects{0};

// The argument of a declared parameter (0 the first), seen through one
// VT_VARIANT reference; nullptr when the caller passed fewer.
VARIANT* Argument(DISPPARAMS* params, UINT index)
{
    if (params == nullptr || index >= params->cArgs)
        return nullptr;
    // Callers store arguments in reverse order, so with three arguments index 0 is rgvarg[2] and
    // index 2 is rgvarg[0].
    VARIANT* v = &params->rgvarg[params->cArgs - 1 - index];
    if (V_VT(v) == (VT_VARIANT | VT_BYREF) && V_VARIANTREF(v) != nullptr)
        return V_VARIANTREF(v);
    return v;
}

bool Missing(const VARIANT* v)
{
    // An optional argument left out still takes its place in the array, as VT_ERROR with this
    // code; the null test covers an array that is simply shorter.
    return v == nullptr || (V_VT(v) == VT_ERROR && V_ERROR(v) == DISP_E_PARAMNOTFOUND) ||
           (V_VT(v) == (VT_ERROR | VT_BYREF) && *V_ERRORREF(v) == DISP_E_PARAMNOTFOUND);
}

long LongOf(VARIANT* v)
{
    // The conversion goes into a temporary, so the caller's argument keeps its type. A null or
    // unconvertible argument gives 0, which callers can't tell from a real zero.
    VARIANT n;
    VariantInit(&n);
    long value = 0;
    if (v != nullptr && SUCCEEDED(VariantChangeType(&n, v, 0, VT_I4)))
        value = V_I4(&n);
    VariantClear(&n);
    return value;
}

std::wstring TextOf(VARIANT* v)
{
    VARIANT s;
    VariantInit(&s);
    std::wstring text;
    // The text is copied out of the BSTR here because VariantClear frees it below; a null BSTR
    // gives an empty text.
    if (v != nullptr && SUCCEEDED(VariantChangeType(&s, v, 0, VT_BSTR)) && V_BSTR(&s) != nullptr)
        text = V_BSTR(&s);
    VariantClear(&s);
    return text;
}

void PutText(VARIANT* result, const std::wstring& text)
{
    if (result == nullptr)
        return;
    // The old content is overwritten, not freed, so the target must own nothing on entry. The new
    // BSTR belongs to whoever holds the result.
    V_VT(result) = VT_BSTR;
    V_BSTR(result) = SysAllocStringLen(text.data(), UINT(text.size()));
}

void PutLong(VARIANT* result, long value)
{
    if (result == nullptr)
        return;
    V_VT(result) = VT_I4;
    V_I4(result) = value;
}

// Kind's answer: "&" when the argument came by VT_VARIANT reference, the
// pointed VARTYPE, ":" and the value as text.
std::wstring Describe(DISPPARAMS* params)
{
    if (params == nullptr || params->cArgs == 0)
        return L"-";
    // Looks at the VARIANT as passed, before Argument follows the reference, since that step would
    // hide the "&" case. A VT_R8 of 25 passed by reference reads "&5:25".
    VARIANT* raw = &params->rgvarg[params->cArgs - 1];
    std::wstring text = V_VT(raw) == (VT_VARIANT | VT_BYREF) ? L"&" : L"";
    VARIANT* v = Argument(params, 0);
    text += std::to_wstring(V_VT(v)) + L":";
    // A logical is written as its stored number, so VARIANT_TRUE gives -1 and a caller that sends
    // 1 can be told apart.
    if (V_VT(v) == VT_BOOL)
        text += std::to_wstring(V_BOOL(v));
    else if (V_VT(v) != VT_EMPTY)
        text += TextOf(v);
    return text;
}

// Make's answers by kind.
void MakeValue(long kind, VARIANT* result)
{
    if (result == nullptr)
        return;
    switch (kind) {
    case 1: V_VT(result) = VT_DATE; V_DATE(result) = 0.5; break;
    // The whole part of an OLE date counts days and the fraction is the time, so .75 is 18:00; the
    // 0.5 above is noon on day zero.
    case 2: V_VT(result) = VT_DATE; V_DATE(result) = 2.75; break;
    // One more than a signed 32-bit number can hold, so a reader that treats it as signed gets a
    // negative value.
    case 3: V_VT(result) = VT_UI4; V_UI4(result) = 0x80000000u; break;
    case 4: PutText(result, std::wstring(300, L'x')); break;
    case 5: V_VT(result) = VT_DISPATCH; V_DISPATCH(result) = nullptr; break;
    case 6: V_VT(result) = VT_I1; V_I1(result) = -1; break;
    case 7: V_VT(result) = VT_UI2; V_UI2(result) = 40000; break;
    // VT_CY is an integer scaled by 10000, so this is 12345678901.2345.
    case 8: V_VT(result) = VT_CY; V_CY(result).int64 = 123456789012345; break;
    case 9: V_VT(result) = VT_BOOL; V_BOOL(result) = VARIANT_TRUE; break;
    case 10: V_VT(result) = VT_NULL; break;
    // Kind 0 lands here too, and so does an argument that LongOf could not convert.
    default: PutText(result, L"\x0416\x0443\x043A"); break;  // "Жук"
    }
}

class TTestServer final : public IDispatch {
public:
    TTestServer() { ++Objects; }
    ~TTestServer() { --Objects; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, InterfaceId)) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++references_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The decremented value is kept in a local because the member no longer exists after
        // delete this.
        const long left = --references_;
        if (left == 0)
            delete this;
        return ULONG(left);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (count == nullptr)
            return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        if (index != 0)
            return DISP_E_BADINDEX;
        wchar_t path[MAX_PATH] = {};
        // Self makes this the path of the DLL; a null handle would name the host program, which
        // does not carry this type library.
        GetModuleFileNameW(Self, path, MAX_PATH);
        ITypeLib* library = nullptr;
        HRESULT hr = LoadTypeLib(path, &library);
        if (FAILED(hr))
            return hr;
        hr = library->GetTypeInfoOfGuid(InterfaceId, out);
        // Released whether or not the lookup succeeded; a type info that was found holds its own
        // reference.
        library->Release();
        return hr;
    }
    // Names are not resolved here, so a caller has to take the member numbers from the type
    // information.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* exception, UINT*) override
    {
        const bool get = (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) != 0;
        switch (member) {
        case 1: {
            VARIANT* b = Argument(params, 1);
            // Arguments 2 and 3 give 5, while 40 alone gives 1040, which shows that the second one
            // was seen as missing.
            PutLong(result, LongOf(Argument(params, 0)) + (Missing(b) ? 1000 : LongOf(b)));
            return S_OK;
        }
        case 2: {
            const std::wstring text = TextOf(Argument(params, 0));
            // Output parameters are taken from the array directly, so the type checks below see
            // the VARIANT exactly as passed. With three arguments the second is rgvarg[1] and the
            // third rgvarg[0].
            VARIANT* head = params->cArgs > 1 ? &params->rgvarg[params->cArgs - 2] : nullptr;
            VARIANT* length = params->cArgs > 2 ? &params->rgvarg[params->cArgs - 3] : nullptr;
            if (head != nullptr && V_VT(head) == (VT_BSTR | VT_BYREF)) {
                // The caller's old string is freed before its pointer is replaced, otherwise it
                // would leak.
                SysFreeString(*V_BSTRREF(head));
                // Without a space find returns npos and substr takes the whole text. For "alpha
                // beta" the word is "alpha" and the length stored below is 10.
                const std::wstring word = text.substr(0, text.find(L' '));
                *V_BSTRREF(head) = SysAllocStringLen(word.data(), UINT(word.size()));
            }
            if (length != nullptr && V_VT(length) == (VT_I4 | VT_BYREF))
                *V_I4REF(length) = long(text.size());
            return S_OK;
        }
        case 3: {
            // Argument would follow the VT_VARIANT reference that this branch has to check for, so
            // it is not used here.
            VARIANT* out = params->cArgs > 1 ? &params->rgvarg[params->cArgs - 2] : nullptr;
            if (out == nullptr || V_VT(out) != (VT_VARIANT | VT_BYREF))
                return DISP_E_TYPEMISMATCH;
            // PutText overwrites without freeing, so the old value must be cleared first.
            VariantClear(V_VARIANTREF(out));
            PutText(V_VARIANTREF(out), L"n=" + std::to_wstring(LongOf(Argument(params, 0))));
            return S_OK;
        }
        case 4:
            // A property write to this member is refused; both a method call and a property read
            // get the number.
            if (!get)
                return DISP_E_MEMBERNOTFOUND;
            PutLong(result, 8);
            return S_OK;
        case 5:
            if (flags & DISPATCH_PROPERTYPUT) {
                // A property put passes its new value as one named argument with the identifier
                // DISPID_PROPERTYPUT; other shapes are rejected before title_ changes.
                if (params == nullptr || params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
                    return DISP_E_PARAMNOTFOUND;
                title_ = TextOf(Argument(params, 0));
                return S_OK;
            }
            PutText(result, title_);
            return S_OK;
        case 6:
            if (exception != nullptr) {
                // Zeroing leaves the text pointers and the deferred fill-in callback null, so the
                // caller finds only the error code.
                ZeroMemory(exception, sizeof *exception);
                exception->scode = E_FAIL;
            }
            return DISP_E_EXCEPTION;
        case 7:
            // The current folder belongs to the whole process, so the change outlasts the call.
            return SetCurrentDirectoryW(TextOf(Argument(params, 0)).c_str()) ? S_OK : E_INVALIDARG;
        case 8:
            PutText(result, Describe(params));
            return S_OK;
        case 9:
            MakeValue(LongOf(Argument(params, 0)), result);
            return S_OK;
        case 10: {
            VARIANT* v = Argument(params, 0);
            // Nothing is converted here: the caller itself must deliver VT_CY, or the call fails.
            if (v == nullptr || V_VT(v) != VT_CY)
                return DISP_E_TYPEMISMATCH;
            if (result != nullptr) {
                V_VT(result) = VT_CY;
                // Doubling the scaled integer keeps the amount exact: 12345678.34 is held as
                // 123456783400 and becomes 246913566800, or 24691356.68.
                V_CY(result).int64 = V_CY(v).int64 * 2;
            }
            return S_OK;
        }
        case 11: {
            VARIANT* v = Argument(params, 0);
            PutLong(result, v != nullptr && V_VT(v) == VT_BOOL ? V_BOOL(v) : -100);
            return S_OK;
        }
        case 12: {
            VARIANT* v = Argument(params, 0);
            // A byte lies between 0 and 255, so -100 can only mean that another type arrived.
            PutLong(result, v != nullptr && V_VT(v) == VT_UI1 ? V_UI1(v) : -100);
            return S_OK;
        }
        case 13: {
            VARIANT* v = Argument(params, 0);
            if (v == nullptr || V_VT(v) != VT_DATE)
                return DISP_E_TYPEMISMATCH;
            if (result != nullptr) {
                V_VT(result) = VT_DATE;
                // Adding 1 moves the date by one day and keeps its time.
                V_DATE(result) = V_DATE(v) + 1;
            }
            return S_OK;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    // Starts at one for the creator, which must give that reference up with Release.
    std::atomic<long> references_{1};
    std::wstring title_ = L"test";
};

class TFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is a static object that is never deleted, so the counts are fixed and
    // QueryInterface has no need to call AddRef.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        auto* server = new (std::nothrow) TTestServer;
        if (server == nullptr)
            return E_OUTOFMEMORY;
        const HRESULT hr = server->QueryInterface(iid, out);
        // Drops the creator's reference. After a successful query the count goes from 2 to 1 and
        // the caller owns the object; after a failed one it reaches 0 and the server deletes
        // itself.
        server->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

TFactory Factory;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        Self = instance;
    return TRUE;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (!IsEqualCLSID(clsid, ClassId))
        return CLASS_E_CLASSNOTAVAILABLE;
    return Factory.QueryInterface(iid, out);
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() { return Objects == 0 ? S_OK : S_FALSE; }
