// The type information of an office object: a dispatch interface built with
// the OLE type-library functions from the member list the helper reads from
// UNO introspection, so that clients that look members up there (and never
// through GetIDsOfNames) reach them.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

namespace lvoffice {

// The list is one member a line: invoke kind, member id, name, result
// VARTYPE and the parameters' VARTYPEs comma-separated, tab-separated.
// Lines that do not read are passed over; a name that would clash with a
// member of another kind is left out.
HRESULT BuildDispatchTypeInfo(const std::wstring& members, ITypeInfo** out);

}  // namespace lvoffice
