// A document window's own source lines.
#include "editors/window_source_lines.h"

#include "blanks/editor/uni_editor_frame.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "editors/adv_edit_frame.h"
#include "ui/window_base.h"

namespace {

enum : uint16_t { kTextCalculateKeyword = 10086, kTextEndKeyword = 10087 };

// IsCharAlphaNumericA goes by the system's ANSI code page, so letters beyond ASCII can count. A
// question mark belongs to the word, so a keyword followed by one no longer matches.
bool IsWordCharacter(char c) { return IsCharAlphaNumericA(c) || c == '_' || c == '?'; }

// Skips leading blanks and tabs and stops at the first other character: "  end; x" gives "END". A
// blank line, or one starting with punctuation, gives an empty word.
std::string FirstWordUpper(const std::string& line) {
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return {};
  size_t end = start;
  while (end < line.size() && IsWordCharacter(line[end])) ++end;
  return std::string(UpperShort(ShortStr(line.substr(start, end - start))).View());
}

// A window without an object fails every cast and gives false. The universal editor may be the
// window itself or sit inside a frame.
bool RawLines(HWND window, std::vector<std::string>& raw) {
  TWindowBase* object = WindowObjectFromHandle(window);
  if (auto* outside = dynamic_cast<TAdvEditFrame*>(object)) {
    if (outside->Editor() == nullptr || outside->Editor()->ControlWindow() == nullptr) return false;
    for (int32_t i = 0; i < outside->Editor()->LineCount(); ++i) raw.push_back(outside->Editor()->LineText(i));
    return true;
  }
  TUniversalEditor* editor = dynamic_cast<TUniversalEditor*>(object);
  if (auto* frame = dynamic_cast<TUniEditorFrame*>(object)) editor = frame->Editor;
  if (editor == nullptr) return false;
  for (const auto& line : editor->Document.Lines) raw.push_back(line.Text());
  return true;
}

}  // namespace

bool FormulaeSourceLines(HWND window, std::vector<std::string>& lines) {
  std::vector<std::string> raw;
  if (!RawLines(window, raw) || raw.empty()) return false;
  const std::string calculate(UpperShort(LoadResString(kTextCalculateKeyword)).View());
  const std::string end(LoadResString(kTextEndKeyword).View());
  const std::string endUpper(UpperShort(ShortStr(end)).View());
  for (std::string& line : raw) {
    const std::string word = FirstWordUpper(line);
    // Keyword lines are blanked whole rather than dropped, so later lines keep their numbers. The
    // word is taken before the line is moved away.
    lines.push_back(word == calculate || word == endUpper ? std::string() : std::move(line));
  }
  // Ten window lines give eleven. Lines are appended, so numbers match the window only if the
  // caller's list starts empty.
  lines.push_back(end);
  return true;
}
