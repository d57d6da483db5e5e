// Folder copying, deletion and listing, file attributes and wildcard
// matching, all performed by the environment plug-in through the program's
// bindings. A missing plug-in answers false; a text-lines argument that is
// no object makes the call fail.
#include <string>
#include <vector>

#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/builtin_host.h"
#include "script/builtins/builtin_results.h"
#include "script/runtime/text_lines.h"

namespace {

// The names become the lines of the object, each cut to 255 characters.
void PutLines(TTextVariable* lines, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        TextObjectAddLine(lines, std::string_view(name).substr(0, 255));
}

}  // namespace

LV_FUNCTION(FnCopyFolder) {
    (void)run;
    const TBlock b(block, 512);
    const bool ok = BuiltinHost.CopyFolder && BuiltinHost.CopyFolder(b.Text(0), b.Text(256));
    return AnswerLogical(value, type, ok);
}

LV_FUNCTION(FnDeleteFolder) {
    (void)run;
    const bool ok = BuiltinHost.DeleteFolder && BuiltinHost.DeleteFolder(TBlock(block, 256).Text(0));
    return AnswerLogical(value, type, ok);
}

LV_FUNCTION(FnFolderContent) {
    (void)run;
    const TBlock b(block, 516);
    auto* lines = static_cast<TTextVariable*>(b.Pointer(512));
    if (!lines)
        return false;
    TextObjectClearLines(lines);
    std::vector<std::string> names;
    const bool ok = BuiltinHost.FolderContent && BuiltinHost.FolderContent(b.Text(0), b.Text(256), names);
    if (ok)
        PutLines(lines, names);
    return AnswerLogical(value, type, ok);
}

LV_FUNCTION(FnFileAttributes) {
    (void)run;
    const TBlock b(block, 516);
    auto* lines = static_cast<TTextVariable*>(b.Pointer(256));
    if (!lines)
        return false;
    TextObjectClearLines(lines);
    std::vector<std::string> found;
    const bool ok = BuiltinHost.FileAttributes && BuiltinHost.FileAttributes(b.Text(0), b.Text(260), found);
    if (ok)
        PutLines(lines, found);
    return AnswerLogical(value, type, ok);
}

LV_FUNCTION(FnWildcardMatch) {
    (void)run;
    const TBlock b(block, 512);
    const bool ok = BuiltinHost.WildcardMatch && BuiltinHost.WildcardMatch(b.Text(0), b.Text(256));
    return AnswerLogical(value, type, ok);
}
