// export_error, ThrowIfFailed and the exception-to-code mapping.
#include "sheet/spreadsheet/export_error.h"

#include <comdef.h>

#include "sheet/tasks/text_convert.h"

namespace tblx {

// A null message becomes empty text, because building a std::string from a null pointer is
// undefined.
export_error::export_error(int code, const char* message)
    : std::runtime_error(message ? message : ""), code(code) {}

export_error::export_error(int code, const std::string& message)
    : std::runtime_error(message), code(code) {}

export_error::export_error(const std::wstring& message)
    : std::runtime_error(AnsiFromWide(message)), code(kResultComFailure) {}

std::wstring ComErrorText(HRESULT hr) {
  _com_error error(hr);
  const wchar_t* text = error.ErrorMessage();
  return text ? std::wstring(text) : std::wstring();
}

// The wide text selects the std::wstring constructor, which is what gives the exception code 1.
void ThrowIfFailed(HRESULT hr) {
  if (FAILED(hr)) throw export_error(ComErrorText(hr));
}

// export_error must be caught before its base std::exception; otherwise a code such as 11 would
// come back as 8. With no exception pending, the bare throw ends the process.
int MapCurrentException() noexcept {
  try {
    throw;
  } catch (const _com_error&) {
    return kResultComFailure;
  } catch (const export_error& e) {
    return e.code;
  } catch (const std::exception&) {
    return kResultFailed;
  } catch (...) {
    return kResultFailed;
  }
}

}  // namespace tblx
