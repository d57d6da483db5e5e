// The library's own exception and the one rule that turns any caught
// exception into the integer result code an export answers with. Nothing
// thrown inside lvsheet may cross its boundary; every export ends in
// MapCurrentException.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

namespace tblx {

// Result codes of every export (0 and 2 and 6 are never thrown).
enum ResultCode : int {
  kResultOk = 0,
  kResultComFailure = 1,
  kResultNegative = 2,
  kResultAppNotSupported = 3,
  kResultExporterNotSupported = 4,
  kResultTaskNotSupported = 5,
  kResultThreadFailed = 6,
  kResultCanceled = 7,
  kResultFailed = 8,
  kResultInvalidOptions = 9,
  kResultInvalidXml = 10,
  kResultInvalidHandle = 11,
};

// A standard runtime error with the result code its export answers; the
// message is 8-bit text (ASCII for the library's own texts, the ANSI code
// page for texts converted from UTF-16).
class export_error : public std::runtime_error {
 public:
  export_error(int code, const char* message);
  export_error(int code, const std::string& message);
  // A UTF-16 message with code 1 (the texts of failed HRESULTs).
  explicit export_error(const std::wstring& message);

  int code;
};

// Raises export_error 1 with the system text of hr when hr is negative;
// S_FALSE and other non-negative values pass.
void ThrowIfFailed(HRESULT hr);

// The system message text for an HRESULT, as the COM error object composes it.
std::wstring ComErrorText(HRESULT hr);

// Called inside a catch (...) handler: rethrows the pending exception and
// maps it, in this order: _com_error 1, export_error its code, any other
// standard exception 8, anything else 8.
int MapCurrentException() noexcept;

// Runs body and answers its result, or the mapped code of what it threw.
template <typename Body>
int GuardedCall(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return MapCurrentException();
  }
}

}  // namespace tblx
