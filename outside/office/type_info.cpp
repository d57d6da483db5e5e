/*
 * Turns a tab-separated member list into an ITypeInfo held in memory. BuildDispatchTypeInfo
 * creates a library with one dispatch interface and passes the lines to ReadMember, which checks
 * ranges with ReadNumber and narrows types with Declared; an accepted line becomes a function
 * description. A bad line or a refused member is skipped, so the call can succeed with fewer
 * members than lines.
 */
#include "outside/office/type_info.h"

#include <cwchar>
#include <sstream>
#include <vector>

namespace lvoffice {

namespace {

constexpr size_t kMaxMembers = 20000;
constexpr size_t kMaxParameters = 64;

struct Member {
  INVOKEKIND kind = INVOKE_FUNC;
  DISPID id = 0;
  std::wstring name;
  VARTYPE result = VT_VARIANT;
  std::vector<VARTYPE> parameters;
};

// Eleven characters are enough for "-2147483648", and so few cannot overflow wcstoll. Text left
// after the digits, as in "12x", fails, and *out is written only on success.
bool ReadNumber(const std::wstring& text, long long low, long long high, long long* out) {
  if (text.empty() || text.size() > 11) return false;
  wchar_t* end = nullptr;
  long long n = wcstoll(text.c_str(), &end, 10);
  if (*end != 0 || n < low || n > high) return false;
  *out = n;
  return true;
}

// Plain types only; anything else is declared as a VARIANT.
VARTYPE Declared(long long vt) {
  switch (vt) {
    case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_BSTR: case VT_DISPATCH:
    case VT_BOOL: case VT_VARIANT: case VT_UI1: case VT_UI2: case VT_UI4: case VT_VOID:
      return static_cast<VARTYPE>(vt);
    default:
      return VT_VARIANT;
  }
}

// The fields 1, 5, open, 3 and "8,9" give method 5 named open, which returns VT_I4 and takes a
// VT_BSTR and a VT_DISPATCH. On false the member may be partly filled and must be dropped.
bool ReadMember(const std::wstring& line, Member* member) {
  std::vector<std::wstring> fields;
  std::wstringstream in(line);
  for (std::wstring field; std::getline(in, field, L'\t');) fields.push_back(field);
  // getline yields no empty last field, so a line that ends in the tab before an empty parameter
  // list splits into four.
  if (fields.size() == 4) fields.emplace_back();
  long long kind = 0, id = 0, result = 0;
  // INVOKEKIND values are single bits: 1 is a method, 2 a property get, 4 a property put, and 3 is
  // none of them.
  if (fields.size() != 5 || !ReadNumber(fields[0], 1, 4, &kind) || kind == 3 ||
      !ReadNumber(fields[1], 1, 0x7FFFFFFF, &id) || fields[2].empty() || fields[2].size() > 1024 ||
      !ReadNumber(fields[3], 0, 0xFFFF, &result))
    return false;
  member->kind = static_cast<INVOKEKIND>(kind);
  member->id = static_cast<DISPID>(id);
  member->name = fields[2];
  member->result = Declared(result);
  std::wstringstream list(fields[4]);
  for (std::wstring item; std::getline(list, item, L',');) {
    long long vt = 0;
    if (!ReadNumber(item, 0, 0xFFFF, &vt) || member->parameters.size() == kMaxParameters) return false;
    // VT_VOID makes sense only as a result, so as a parameter it becomes VT_VARIANT.
    member->parameters.push_back(Declared(vt) == VT_VOID ? VT_VARIANT : Declared(vt));
  }
  // A property put must take the new value and nothing else; one with an index as well is refused.
  return member->kind != INVOKE_PROPERTYPUT || member->parameters.size() == 1;
}

}  // namespace

HRESULT BuildDispatchTypeInfo(const std::wstring& members, ITypeInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ICreateTypeLib2* library = nullptr;
  // No file of this name is written, as that would take a call to SaveAllChanges.
  HRESULT hr = CreateTypeLib2(SYS_WIN32, L"lvoffice.tlb", &library);
  if (FAILED(hr)) return hr;
  ICreateTypeInfo* info = nullptr;
  hr = library->CreateTypeInfo(const_cast<LPOLESTR>(L"OfficeObject"), TKIND_DISPATCH, &info);
  if (SUCCEEDED(hr)) {
    // A dispatch interface derives from IDispatch: its seven functions come
    // first in the descriptions, as in any dispatch interface's.
    ITypeLib* ole = nullptr;
    ITypeInfo* dispatch = nullptr;
    HREFTYPE base = 0;
    if (SUCCEEDED(LoadRegTypeLib(IID_StdOle, 2, 0, LOCALE_NEUTRAL, &ole)) &&
        SUCCEEDED(ole->GetTypeInfoOfGuid(IID_IDispatch, &dispatch)) &&
        SUCCEEDED(info->AddRefTypeInfo(dispatch, &base)))
      info->AddImplType(0, base);
    if (dispatch) dispatch->Release();
    if (ole) ole->Release();
    std::wstringstream lines(members);
    UINT index = 0;
    size_t read = 0;
    // The limit counts lines read, skipped ones included.
    for (std::wstring line; std::getline(lines, line) && read < kMaxMembers; ++read) {
      Member member;
      if (!ReadMember(line, &member)) continue;
      std::vector<ELEMDESC> parameters(member.parameters.size());
      for (size_t i = 0; i < parameters.size(); ++i) {
        parameters[i].tdesc.vt = member.parameters[i];
        parameters[i].paramdesc.wParamFlags = PARAMFLAG_FIN;
      }
      FUNCDESC description{};
      description.memid = member.id;
      description.funckind = FUNC_DISPATCH;
      description.invkind = member.kind;
      description.callconv = CC_STDCALL;
      description.cParams = static_cast<SHORT>(parameters.size());
      description.lprgelemdescParam = parameters.empty() ? nullptr : parameters.data();
      description.elemdescFunc.tdesc.vt = member.result;
      // index moves on only after a member is both added and named, so a skipped one leaves no gap
      // in the positions.
      if (FAILED(info->AddFuncDesc(index, &description))) continue;
      LPOLESTR name = const_cast<LPOLESTR>(member.name.c_str());
      if (FAILED(info->SetFuncAndParamNames(index, &name, 1))) {
        // A method and a property of one name: the first one stays.
        ICreateTypeInfo2* second = nullptr;
        if (SUCCEEDED(info->QueryInterface(IID_ICreateTypeInfo2, reinterpret_cast<void**>(&second)))) {
          // Takes out the description added just above, which would otherwise stay in the
          // interface without a name.
          second->DeleteFuncDesc(index);
          second->Release();
        }
        continue;
      }
      ++index;
    }
    info->LayOut();
    hr = info->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(out));
    info->Release();
  }
  library->Release();
  return hr;
}

}  // namespace lvoffice
