// Library files as the import sees them.
#include "script/compiler/library_access.h"

#include <fstream>

#include "core/code_page.h"
#include "core/file_utils.h"
#include "core/text_ops.h"
#include "script/compiler/lexer.h"

namespace {

std::string WithExtension(const std::string& path, std::string_view extension)
{
    const std::size_t dot = path.rfind('.');
    // A dot counts as the start of an extension only behind the last path separator. In
    // "C:\LIB.1\TOOLS" the dot is at 6 and the separator at 8, so nothing is cut and the result
    // ends in "TOOLS.LVC".
    const std::size_t slash = path.find_last_of("\\/:");
    const std::size_t cut = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : path.size();
    return path.substr(0, cut) + "." + std::string(extension);
}

bool Exists(const std::string& path) { return FileExistsShort(ShortStr(path)); }

}  // namespace

std::string LibrarySourcePath(std::string_view name)
{
    std::string path(UpperShort(ShortStr(name)).View());
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.find_last_of("\\/:");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        path += ".LVL";
    return path;
}

std::uint32_t LibraryOptions(const std::string&) { return 0; }

bool ChooseLibraryFile(const std::string& path, bool lvcFirst, std::string& file)
{
    const std::string compiled = WithExtension(path, "LVC");
    if (lvcFirst) {
        // The out parameter is set before the existence check, so it names the last candidate even
        // when the answer is false.
        file = Exists(compiled) ? compiled : WithExtension(path, "LVL");
        return Exists(file);
    }
    file = Exists(path) ? path : compiled;
    return Exists(file);
}

bool ReadLibraryLines(const std::string& file, bool cp1251, std::vector<std::string>& lines)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        // The file is opened in binary, so the carriage return of each line end is still there and
        // has to be removed before the length is cut.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The cut keeps each line within what a ShortStr line can hold.
        if (line.size() > 255)
            line.resize(255);
        if (!cp1251)
            OemToAnsiBytes(line.data(), line.size());
        // Lines are added behind whatever the caller's vector already contains.
        lines.push_back(line);
    }
    return true;
}

bool ReadValueTypeKeyword(TScriptContext* module, ValueType& type)
{
    static const struct {
        std::uint16_t Text;
        ValueType Type;
    } keywords[] = {{17130, TypeString}, {17131, TypeNumber}, {17132, TypeDate}, {17133, TypeTime}, {17134, TypeLogical}};
    // The first keyword that matches is consumed. If none does, the type keeps its old value and
    // the lexer stays at the word.
    for (const auto& keyword : keywords)
        if (AcceptKeyword(module, keyword.Text)) {
            type = keyword.Type;
            return true;
        }
    return false;
}
