// The Word stand-in's exchanges with the office helper: its documents live
// in LibreOffice Writer, and every Word call that touches one is a single
// request (lvoffice_word.py beside the helper). Failures surface as Word's
// own refusals.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lvword {

// Word's own failures carry this code in their exception.
constexpr HRESULT kWordRefused = static_cast<HRESULT>(0x800A1066);

// The helper's commands (lvoffice_word.py).
enum Command : uint8_t {
  kNew = 1, kClose, kSave, kContent, kFind, kSelect, kSelection, kInfo, kSelectRow, kCopy, kDelete,
  kCollapse, kPaste, kSelectStart, kInlines, kFloats, kShapeGet, kShapePut, kShapeRange,
  kShapeDelete, kAddInline, kAddFloat, kAddChart, kChartGet, kChartSet
};

// One value of a request or an answer: empty, integer, real, text or an
// array of values.
struct Value {
  enum Kind : uint8_t { kEmpty, kInt, kReal, kText, kArray } kind = kEmpty;
  int32_t integer = 0;
  double real = 0;
  std::wstring text;
  std::vector<Value> items;

  static Value Int(int32_t v) { Value out; out.kind = kInt; out.integer = v; return out; }
  static Value Real(double v) { Value out; out.kind = kReal; out.real = v; return out; }
  static Value Text(std::wstring v) { Value out; out.kind = kText; out.text = std::move(v); return out; }
  static Value Array(std::vector<Value> v) { Value out; out.kind = kArray; out.items = std::move(v); return out; }
  // Checked readings of an answer: a malformed one is a refusal.
  int32_t AsInt() const;
  double AsReal() const;
  const std::wstring& AsText() const;
  const std::vector<Value>& AsArray(size_t least = 0) const;
};

// Sends one command; position names the caller's argument a failure is
// about (-1: none).
Value Ask(Command command, const std::vector<Value>& args, int position = -1);

// The request's bytes and the reading of an answer's bytes (for tests).
std::string EncodeRequest(Command command, const std::vector<Value>& args);
bool DecodeAnswer(const std::string& bytes, Value* out);

}  // namespace lvword
