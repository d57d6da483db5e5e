// Number parsing (strict, lenient and guarded), the text clean-ups every
// exporter applies to cell values, the locale separators, the library's own
// string table and file URLs. None of these operations throws.
#pragma once

#include <string>

// Lenient parses: strict first, then without the thousands separators
// (blank, no-break space, apostrophe, back quote; for integers also comma).
bool ParseIntLenient(const std::wstring& text, int& value);
bool ParseDoubleLenient(const std::wstring& text, double& value);

namespace tblx {

// The whole text as a double under the "C" numeric conventions (point as the
// decimal sign) whatever the process locale; leading white space and a sign
// allowed; empty text and range errors fail.
bool ParseDoubleStrict(const std::wstring& text, double& value);

// A text of digits only that is too long for its type or has a leading zero
// stays text (account numbers, codes).
bool IsAllDigits(const std::wstring& text);
bool IsDigitCodeInt(const std::wstring& text);     // more than 9 digits, or "0" leading
bool IsDigitCodeDouble(const std::wstring& text);  // more than 15 digits, or "0" leading
bool ParseIntGuarded(const std::wstring& text, int& value);
bool ParseDoubleGuarded(const std::wstring& text, double& value);

void RemoveChar(std::wstring& text, wchar_t c);
bool HasTabOrCr(const std::wstring& text);
// Tab to blank, CR LF to LF, a lone CR to LF, a CR at the very end dropped.
void NormalizeLineBreaks(std::wstring& text);

// Text of a string-table entry of lvsheet.dll itself; empty when absent.
std::wstring LoadResourceText(unsigned id);

// Path to "file:///..." through the shell; false when the shell refuses.
bool FileUrlFromPath(const std::wstring& path, std::wstring& url);

// Where the library's resources live: the instance handle stored when the
// DLL attached, else the module that holds this code.
void SetModuleInstance(void* instance);
void* ModuleInstance();

}  // namespace tblx

// A value text that is copied only when it must change.
class CopyOnWriteText {
 public:
  explicit CopyOnWriteText(const std::wstring& source) : source_(&source) {}
  const std::wstring& Text() const { return copied_ ? copy_ : *source_; }
  bool IsCopied() const { return copied_; }
  std::wstring& Writable() {
    if (!copied_) {
      copy_ = *source_;
      copied_ = true;
    }
    return copy_;
  }
  void NormalizeLineBreaks();

 private:
  const std::wstring* source_;
  std::wstring copy_;
  bool copied_ = false;
};

namespace tblx {

struct DataFormats;

// A source of the three separators (Windows user locale, or the office suite).
class IDataFormatsProvider {
 public:
  virtual void Fill(DataFormats& formats) const = 0;

 protected:
  ~IDataFormatsProvider() = default;
};

struct DataFormats {
  wchar_t decimalSeparator = L'.';
  wchar_t dateSeparator = L'.';
  wchar_t timeSeparator = L':';

  DataFormats() = default;
  explicit DataFormats(const IDataFormatsProvider& provider) { provider.Fill(*this); }

  // Adapts a value text of the given type hint (2 int, 3 float, 5 date,
  // 6 time, 7 timestamp) to these separators; other types stay as they are.
  void NormalizeValueText(int type, CopyOnWriteText& text) const;
};

class WinDataFormatsProvider : public IDataFormatsProvider {
 public:
  void Fill(DataFormats& formats) const override;
};

}  // namespace tblx
