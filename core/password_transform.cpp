/*
 * Turns a text into its stored form with a running one-byte XOR that starts from the text's length
 * plus its characters, and checks a typed text by transforming it the same way and comparing the
 * results, so both sides need the same limit and code page setting.
 */
#include "core/password_transform.h"

#include <algorithm>
#include <cstdint>

#include "core/code_page.h"

void PasswordTransform(ShortStr& text, int limit) {
  if (CodePageConversionOn()) AnsiToOemShort(text);
  int count = std::min(text.Length(), std::max(limit, 0));
  uint8_t sum = uint8_t(text.Length());
  for (int i = 0; i < count; ++i) sum = uint8_t(sum + uint8_t(text[i]));
  for (int i = 0; i < count; ++i) {
    sum = uint8_t(sum ^ uint8_t(text[i]));
    text[i] = char(sum);
  }
  for (int i = 0; i < count; ++i)
    if (text[i] == 0) text[i] = '0';
  // The comparison drops blanks at the end, so the form itself must not end in one.
  for (int i = text.Length() - 1; i >= 0 && text[i] == ' '; --i) text[i] = 'I';
}

bool TransformedPasswordMatches(std::string_view typed, std::string_view stored, int limit) {
  // Cut before the transformation, because the whole length enters the sum.
  ShortStr transformed(typed.substr(0, std::size_t(std::max(limit, 0))));
  PasswordTransform(transformed, limit);
  auto trimmed = [](std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
  };
  const std::string_view a = trimmed(transformed.View()), b = trimmed(stored);
  // Every byte of the longer text is looked at whatever the answer.
  unsigned difference = a.size() ^ b.size();
  const std::size_t longest = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < longest; ++i)
    difference |= unsigned(uint8_t(i < a.size() ? a[i] : 0) ^ uint8_t(i < b.size() ? b[i] : 0));
  return difference == 0;
}
