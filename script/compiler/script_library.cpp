/*
 * Turns library names into paths and back, and reads the value-type keywords of declarations.
 * Names are upper-cased on the way, so later comparisons can be exact. The library folder comes
 * from the script host on each call, and both directions use it: one puts it in front of a bare
 * name, the other strips it to get the relative name by which file options are looked up.
 */
#include "script/compiler/script_library.h"

#include "core/file_utils.h"
#include "core/path_names.h"
#include "core/text_ops.h"
#include "script/compiler/lexer.h"
#include "script/runtime/script_host.h"

std::uint32_t (*LibraryFileOptionsQuery)(const ShortStr& relativeName) = nullptr;

namespace {

bool HasExtension(const ShortStr& name, std::string_view extension)
{
    ShortStr found;
    GetFileExt(name, found);
    return UpperShort(found).View() == extension;
}

// The folder ends in a backslash so that a name can be appended directly; an unset folder stays
// empty.
ShortStr LibraryFolder()
{
    ShortStr folder = HostText(ScriptHost.LibraryPath);
    if (!folder.Empty())
        AddBackslash(folder, folder);
    return UpperShort(folder);
}

}  // namespace

void GetLibrarySourcePath(const ShortStr& name, ShortStr& path)
{
    ShortStr result = UpperShort(name);
    int dot = 0;
    if (!FindExtDot(result, dot))
        result.Append(".LVL");
    // With folder C:\LIB\, "bank" becomes C:\LIB\BANK.LVL, while "\X\BANK" only gains the
    // extension. A drive letter alone is enough to count as placed.
    const bool placed = (result.Length() >= 2 && result[1] == ':') || (!result.Empty() && result[0] == '\\');
    if (!placed) {
        ShortStr full = LibraryFolder();
        full.Append(result.View());
        result = full;
    }
    path = result;
}

void LibrarySourceName(const ShortStr& file, ShortStr& sourceName)
{
    if (HasExtension(file, "LVC"))
        ForceFileExt(file, "LVL", sourceName);
    else
        sourceName = file;
}

bool LibrarySourceAvailable(const ShortStr& name)
{
    if (!HasExtension(name, "LVC"))
        return true;
    ShortStr source, path;
    ForceFileExt(name, "LVL", source);
    GetLibrarySourcePath(source, path);
    return FileExistsShort(path);
}

bool HasLibrarySource(const ShortStr& name)
{
    return !name.Empty() && LibrarySourceAvailable(name);
}

void GetLibraryRelativeName(const ShortStr& file, ShortStr& relativeName)
{
    ShortStr full;
    ExpandPath(file, full);
    full = UpperShort(full);
    ShortStr folder = LibraryFolder();
    if (!folder.Empty()) {
        ExpandPath(folder, folder);
        AddBackslash(UpperShort(folder), folder);
    }
    // The trailing backslash keeps C:\LIBS\A.LVL from matching folder C:\LIB. The name must be
    // longer than the folder, so the result is not empty.
    if (!folder.Empty() && full.Length() > folder.Length() && full.View().substr(0, folder.Length()) == folder.View())
        relativeName.Assign(full.View().substr(folder.Length()));
    else
        relativeName = full;
}

std::uint32_t GetLibraryFileOptions(const ShortStr& file)
{
    if (LibraryFileOptionsQuery == nullptr)
        return 0;
    ShortStr relative;
    GetLibraryRelativeName(file, relative);
    return LibraryFileOptionsQuery(relative);
}

bool ReadTypeKeyword(TScriptContext* module, ValueType& type)
{
    static constexpr struct {
        std::uint16_t Keyword;
        ValueType Type;
    } keywords[] = {
        {KeywordTypeString, TypeString}, {KeywordTypeNumber, TypeNumber}, {KeywordTypeDate, TypeDate},
        {KeywordTypeTime, TypeTime},     {KeywordTypeLogical, TypeLogical},
    };
    // AcceptKeyword consumes the word it matches, so the loop stops at the first hit; without a
    // hit type is left unchanged.
    for (const auto& k : keywords)
        if (AcceptKeyword(module, k.Keyword)) {
            type = k.Type;
            return true;
        }
    return false;
}
