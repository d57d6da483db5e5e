// Conversions at the edges of the library: A-form texts from the ANSI code
// page, W-form texts copied, UTF-8 for the XML library. Inside, all text is
// UTF-16 (std::wstring); a null pointer always reads as the empty text.
#pragma once

#include <string>

namespace tblx {

std::wstring WideFromAnsi(const char* text);
std::wstring WideFromWide(const wchar_t* text);
std::string AnsiFromWide(const std::wstring& text);

std::string Utf8FromWide(const std::wstring& text);
std::wstring WideFromUtf8(const char* text);

// Code written once for both forms (record loaders, the spreadsheet handle)
// picks the conversion by the pointer type.
inline std::wstring WideFromRecordText(const char* text) { return WideFromAnsi(text); }
inline std::wstring WideFromRecordText(const wchar_t* text) { return WideFromWide(text); }

}  // namespace tblx
