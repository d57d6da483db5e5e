// The formulae of a document window as program lines.
#include "blanks/code/formulae_source_lines.h"

#include <cstdint>

#include "blanks/editor/uni_editor_frame.h"
#include "blanks/editor/universal_editor.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/compiler/lexer.h"

namespace {

constexpr std::uint16_t kTextCalculateKeyword = 10086, kTextEndKeyword = 10087;

// The line's first word, upper-cased; empty when it starts with no word.
std::string FirstWordUpper(const std::string& line)
{
    std::size_t start = 0;
    while (start < line.size() && IsBlankChar(line[start]))
        ++start;
    if (start == line.size() || !IsIdentifierStart(line[start]))
        return {};
    std::size_t end = start;
    while (end < line.size() && IsIdentifierChar(line[end]))
        ++end;
    return UpperShort(ShortStr(std::string_view(line).substr(start, end - start))).Str();
}

TUniversalEditor* EditorOf(TWindowBase* window)
{
    if (auto* frame = dynamic_cast<TUniEditorFrame*>(window))
        return frame->Editor;
    return dynamic_cast<TUniversalEditor*>(window);
}

}  // namespace

bool FormulaeSourceLines(TWindowBase* window, std::vector<std::string>& list)
{
    TUniversalEditor* editor = EditorOf(window);
    std::vector<std::string> lines;
    if (!editor || !editor->FormulaeLines(lines) || lines.empty())
        return false;
    // The section's keywords belong to the blank's layout, not the program;
    // blanked, they keep the line numbers of messages right.
    const std::string calculate = UpperShort(LoadResString(kTextCalculateKeyword)).Str();
    const std::string end = UpperShort(LoadResString(kTextEndKeyword)).Str();
    for (std::string& line : lines) {
        const std::string word = FirstWordUpper(line);
        if (!word.empty() && (word == calculate || word == end))
            line.clear();
        list.push_back(std::move(line));
    }
    list.push_back(LoadResString(kTextEndKeyword).Str());
    return true;
}
