// File names as text.
#include "core/path_names.h"

#include <windows.h>

#include <string>

#include "core/file_utils.h"
#include "core/text_ops.h"

namespace {

// The colon counts, so "C:NAME" splits behind the drive; "/" does not.
bool IsSeparator(char c) { return c == '\\' || c == ':'; }

// 0-based index just after the last separator (0 when there is none).
size_t NameStart(std::string_view path)
{
    for (size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1]))
            return i;
    return 0;
}

std::string Upper(std::string_view text) { return UpperShort(ShortStr(text)).Str(); }

std::string FullPath(std::string_view name)
{
    char buf[MAX_PATH * 2] = {};
    std::string n(name);
    DWORD length = GetFullPathNameA(n.c_str(), sizeof buf, buf, nullptr);
    // 0 means failure, and a length not below the buffer size means the path didn't fit; either
    // way the name comes back as given.
    if (length == 0 || length >= sizeof buf)
        return n;
    return buf;
}

// Nothing is added after a colon, because "C:" plus a name means the current folder of that drive.
// An empty path stays empty, so a name joined to it stays relative.
std::string WithBackslash(std::string path)
{
    if (!path.empty() && path.back() != '\\' && path.back() != ':')
        path += '\\';
    return path;
}

// The path relative to the folder (itself ending in "\") when it lies below
// it; else the path unchanged.
std::string RelativeTo(const std::string &path, const std::string &folder)
{
    // The comparison is case-sensitive, so callers pass both texts in upper case. The folder's
    // closing backslash keeps "C:\AB\" from matching "C:\ABC\X", and the folder itself is returned
    // unchanged.
    if (!folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0)
        return path.substr(folder.size());
    return path;
}

} // namespace

std::string CurrentFolder()
{
    char buf[MAX_PATH * 2] = {};
    DWORD length = GetCurrentDirectoryA(sizeof buf, buf);
    return length && length < sizeof buf ? std::string(buf) : std::string();
}

void ExpandPath(const ShortStr &name, ShortStr &out) { out.Assign(FullPath(name.View())); }

// "C:\DIR\A.B.TXT" gives "C:\DIR\", "A.B" and ".TXT". The folder keeps its separator and the
// extension its dot, so the three parts joined give the path again unless a maximum cut one of
// them.
void SplitPathParts(const ShortStr &path, ShortStr &folder, int folderMax, ShortStr &name, int nameMax,
                    ShortStr &extension, int extensionMax)
{
    std::string_view p = path.View();
    size_t start = NameStart(p);
    std::string_view file = p.substr(start);
    size_t dot = file.rfind('.');
    if (dot == std::string_view::npos)
        dot = file.size();
    folder.Assign(p.substr(0, start), folderMax);
    name.Assign(file.substr(0, dot), nameMax);
    extension.Assign(file.substr(dot), extensionMax);
}

// The position is 1-based, with 0 for no extension. A dot in a folder name doesn't count:
// "C:\A.B\FILE" has none.
bool FindExtDot(const ShortStr &name, int &position)
{
    std::string_view n = name.View();
    size_t dot = n.rfind('.');
    if (dot == std::string_view::npos || n.find('\\', dot) != std::string_view::npos) {
        position = 0;
        return false;
    }
    position = static_cast<int>(dot) + 1;
    return true;
}

void GetFileExt(const ShortStr &name, ShortStr &out)
{
    int position = 0;
    if (!FindExtDot(name, position)) {
        out.Assign("");
        return;
    }
    // The 1-based position of the dot is also the 0-based index of the character after it. At most
    // three characters are taken: "REPORT.HTML" gives "HTM".
    out.Assign(name.View().substr(static_cast<size_t>(position)), 3);
}

// The extension is passed without its dot. A name ending in a dot counts as having one and stays
// unchanged. The result is built aside, so out may be the same string as name.
void DefaultFileExt(const ShortStr &name, const ShortStr &extension, ShortStr &out)
{
    int position = 0;
    ShortStr result = name;
    if (!FindExtDot(name, position)) {
        result.Append('.');
        result.Append(extension.View());
    }
    out = result;
}

void ForceFileExt(const ShortStr &name, const ShortStr &extension, ShortStr &out)
{
    int position = 0;
    std::string result = name.Str();
    if (FindExtDot(name, position))
        result.resize(static_cast<size_t>(position - 1));
    result += '.';
    result += extension.View();
    out.Assign(result);
}

void ExtractNamePart(const ShortStr &path, ShortStr &out)
{
    std::string_view p = path.View();
    out.Assign(p.substr(NameStart(p)), kMaxNamePart);
}

void ExtractDirPart(const ShortStr &path, ShortStr &out)
{
    std::string_view p = path.View();
    std::string dir(p.substr(0, NameStart(p)));
    // "C:\" is the root of a drive and "\" the root of the current one: both
    // keep their backslash, other folders lose it.
    if (dir.size() > 1 && dir.back() == '\\' && dir[dir.size() - 2] != ':')
        dir.pop_back();
    out.Assign(dir);
}

void AddBackslash(const ShortStr &path, ShortStr &out) { out.Assign(WithBackslash(path.Str())); }

// Differs from AddBackslash for a bare drive: "C:" becomes "C:\", the root instead of the drive's
// current folder.
void AddBackslashOrDrive(const ShortStr &path, ShortStr &out)
{
    std::string p = path.Str();
    if (!p.empty() && p.back() == ':')
        p += '\\';
    else
        p = WithBackslash(p);
    out.Assign(p);
}

// Strips the root's backslash too, so "C:\" becomes "C:"; FullFolderPath keeps it.
void StripTrailingBackslash(const ShortStr &path, ShortStr &out)
{
    std::string p = path.Str();
    if (!p.empty() && p.back() == '\\')
        p.pop_back();
    out.Assign(p);
}

// "\DIR" is not absolute here, as it still depends on the current drive; IsRootedPath does accept
// it.
bool IsAbsolutePath(const ShortStr &path)
{
    std::string_view p = path.View();
    return p.find(':') != std::string_view::npos || p.substr(0, 2) == "\\\\";
}

bool IsRootedPath(std::string_view path)
{
    return (path.size() > 1 && path[1] == ':') || (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

// The result is in upper case, also when the path lies outside the current folder and is returned
// in full.
void RelativeToCurrentDir(const ShortStr &path, ShortStr &out)
{
    out.Assign(RelativeTo(Upper(FullPath(path.View())), Upper(WithBackslash(CurrentFolder()))));
}

void RelativePath(const ShortStr &name, const ShortStr &root, ShortStr &out)
{
    ShortStr folder;
    FullFolderPathSlash(root, folder);
    out.Assign(RelativeTo(Upper(FullPath(name.View())), folder.Str()));
}

void FullFolderPathSlash(const ShortStr &folder, ShortStr &out)
{
    std::string f = folder.Str();
    // GetFullPathNameA fails on an empty name, so an empty folder is given as ".", the current
    // one.
    if (f.empty())
        f = ".";
    out.Assign(WithBackslash(Upper(FullPath(f))));
}

void FullFolderPath(const ShortStr &folder, ShortStr &out)
{
    ShortStr slash;
    FullFolderPathSlash(folder, slash);
    std::string f = slash.Str();
    // The root of a drive keeps its backslash: "C:" alone means the current
    // folder of that drive.
    if (f.size() > 3 && f.back() == '\\')
        f.pop_back();
    out.Assign(f);
}

// Puts a number at the end of the name and shortens the name so that both fit in 8 characters:
// "REPORT12.TXT" is first tried as "REPORT10.TXT". Nothing is created, so the name is free only at
// the moment of the check.
void MakeUniqueFileName(const ShortStr &path, ShortStr &out)
{
    ShortStr folder, name, extension;
    SplitPathParts(path, folder, 255, name, 255, extension, 255);
    std::string candidate;
    // The last pass comes back to number 0, so when all 10000 names are taken, out is the name of
    // an existing file.
    for (int i = 0; i <= 10000; ++i) {
        std::string number = std::to_string(i % 10000);
        size_t keep = 8 - number.size();
        candidate = folder.Str() + name.Str().substr(0, keep) + number + extension.Str();
        if (!FileExistsShort(ShortStr(candidate)))
            break;
    }
    out.Assign(candidate);
}

char TempDriveLetter()
{
    char buf[MAX_PATH + 1] = {};
    DWORD length = GetTempPathA(sizeof buf, buf);
    // A temporary folder without a drive letter, such as a network path, or a failed call falls
    // back to 'C'.
    if (length >= 2 && buf[1] == ':')
        return UpCaseChar(buf[0]);
    return 'C';
}

// Drive 0 is the current one and 1 to 26 are A to Z, so 3 asks for "C:\". The figure is what the
// calling user may still use, which a quota can hold below the disk's free space; -1 means it
// couldn't be found out.
std::int64_t DriveFreeSpace(int drive)
{
    ULARGE_INTEGER available;
    BOOL ok;
    if (drive == 0) {
        ok = GetDiskFreeSpaceExA(nullptr, &available, nullptr, nullptr);
    }
    else {
        if (drive < 1 || drive > 26)
            return -1;
        char root[4] = {static_cast<char>('A' + drive - 1), ':', '\\', 0};
        ok = GetDiskFreeSpaceExA(root, &available, nullptr, nullptr);
    }
    return ok ? static_cast<std::int64_t>(available.QuadPart) : -1;
}
