// Files and folders over the Windows file functions (ANSI forms: names are
// code page 1251 like all text of the program).
#include "core/file_utils.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "core/path_names.h"

namespace {

// Calendar fields of a packed stamp, as plain numbers that can be compared or printed.
struct StampParts {
    int year, month, day, hour, minute, second;
};

// The date word holds the years since 1980 in its top seven bits, then four bits of month and five
// of day. The time word holds five bits of hour, six of minute and five of halved seconds: 0x6DAF
// gives 13, 45 and 15 x 2, so 13:45:30. Nothing is range-checked: stamp 0 unpacks to year 1980,
// month 0, day 0.
StampParts Unpack(FileStamp stamp)
{
    std::uint16_t date = static_cast<std::uint16_t>(stamp >> 16);
    std::uint16_t time = static_cast<std::uint16_t>(stamp & 0xFFFF);
    return {1980 + (date >> 9), (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2};
}

// Asks for attributes without opening anything, so a file held by another program is still found.
// Folders have attributes too and count as existing.
bool Exists(const std::string &name)
{
    return !name.empty() && GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

bool FileExistsShort(const ShortStr &name) { return Exists(name.Str()); }

bool PathExists(const ShortStr &name) { return Exists(name.Str()); }

bool FolderExists(const ShortStr &path)
{
    std::string_view p = path.View();
    if (p.size() == 2 && p[1] == ':')
        return true;
    return Exists(std::string(p));
}

bool DriveExists(char letter)
{
    // GetDriveTypeA wants the root with its backslash. Only a letter without a root counts as
    // missing, so a removable drive with no disk in it still exists.
    char root[4] = {letter, ':', '\\', 0};
    return GetDriveTypeA(root) != DRIVE_NO_ROOT_DIR;
}

bool MakeFolder(const ShortStr &path) { return CreateDirectoryA(path.Str().c_str(), nullptr) != 0; }

// Walks the path one level at a time, with current holding the part already reached. Levels made
// before a failure stay on the disk.
bool CreateFolderPath(const ShortStr &path, const ShortStr &base)
{
    std::string p = path.Str();
    std::string current;
    size_t i = 0;
    if (IsAbsolutePath(path)) {
        // The first component (a drive "C:\" or a share "\\server\share\")
        // is never made, only walked through.
        if (p.compare(0, 2, "\\\\") == 0) {
            // For "\\srv\pub\x" server is 5 and share 9, so i becomes 10 and current "\\srv\pub\".
            // When no backslash follows the share, i is the whole length and the loop has nothing
            // to make.
            size_t server = p.find('\\', 2);
            size_t share = server == std::string::npos ? std::string::npos : p.find('\\', server + 1);
            i = share == std::string::npos ? p.size() : share + 1;
        }
        else {
            size_t colon = p.find(':');
            // With no colon in the path, npos + 1 wraps to 0 and the walk starts at its first
            // character.
            i = colon + 1;
            if (i < p.size() && p[i] == '\\')
                ++i;
        }
        current = p.substr(0, i);
    }
    else {
        ShortStr withSlash;
        AddBackslash(base, withSlash);
        current = withSlash.Str();
    }
    while (i < p.size()) {
        size_t next = p.find('\\', i);
        if (next == std::string::npos)
            next = p.size();
        std::string level = p.substr(i, next - i);
        i = next + 1;
        // A doubled backslash gives an empty level, which is passed over.
        if (level.empty())
            continue;
        current += level;
        // The existence test comes first because CreateDirectoryA also fails for a folder that is
        // already there.
        if (!FolderExists(ShortStr(current)) && !CreateDirectoryA(current.c_str(), nullptr))
            return false;
        current += '\\';
    }
    return true;
}

// out is written only when the file is found. Folders are tried in list order, so the first hit
// wins.
bool FileSearchShort(const ShortStr &name, const ShortStr &folders, ShortStr &out)
{
    if (name.Empty())
        return false;
    if (FileExistsShort(name)) {
        out = name;
        return true;
    }
    std::string list = folders.Str();
    size_t start = 0;
    // For "C:\a;D:\b" (9 characters) start goes 0, 5, 10 and the loop ends: the last folder needs
    // no ";" after it.
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        std::string folder = list.substr(start, end - start);
        start = end + 1;
        if (folder.empty())
            continue;
        ShortStr candidate;
        AddBackslash(ShortStr(folder), candidate);
        candidate.Append(name.View());
        if (FileExistsShort(candidate)) {
            out = candidate;
            return true;
        }
    }
    return false;
}

// The name is tried as given before the program's own folder, because FileSearchShort does so.
bool FindInModulePath(const ShortStr &name, ShortStr &out)
{
    char module[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    ShortStr folder;
    ExtractDirPart(ShortStr(module), folder);
    return FileSearchShort(name, folder, out);
}

// stamp is 0 after any failure, including a write time outside the years a DOS date can hold. The
// time is made local first, since the conversion to DOS form keeps the clock it is given.
bool GetFileTimeStamp(const ShortStr &name, FileStamp &stamp)
{
    stamp = 0;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(name.Str().c_str(), GetFileExInfoStandard, &data))
        return false;
    FILETIME local;
    WORD date = 0, time = 0;
    if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToDosDateTime(&local, &date, &time))
        return false;
    stamp = (static_cast<FileStamp>(date) << 16) | time;
    return true;
}

// The first field that differs, from year down to second, decides; equal stamps answer true.
bool FileDateNotLater(FileStamp a, FileStamp b)
{
    StampParts x = Unpack(a), y = Unpack(b);
    const int xs[] = {x.year, x.month, x.day, x.hour, x.minute, x.second};
    const int ys[] = {y.year, y.month, y.day, y.hour, y.minute, y.second};
    for (int i = 0; i < 6; ++i)
        if (xs[i] != ys[i])
            return xs[i] < ys[i];
    return true;
}

void FileDateText(FileStamp stamp, bool withMilliseconds, ShortStr &out)
{
    StampParts p = Unpack(stamp);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d%s", p.day, p.month, p.year, p.hour, p.minute,
                  p.second, withMilliseconds ? "000" : "");
    out.Assign(buf);
}

// FALSE lets the copy replace an existing target.
bool CopyFileTo(const ShortStr &source, const ShortStr &target)
{
    return CopyFileA(source.Str().c_str(), target.Str().c_str(), FALSE) != 0;
}

// Unlike CopyFileTo, this fails when newName already exists.
bool RenameFileShort(const ShortStr &oldName, const ShortStr &newName)
{
    return MoveFileA(oldName.Str().c_str(), newName.Str().c_str()) != 0;
}

bool DeleteFileName(const ShortStr &name) { return DeleteFileA(name.Str().c_str()) != 0; }
