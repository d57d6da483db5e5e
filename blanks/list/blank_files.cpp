// New blank files, header rewrites, deleting and renaming.
#include "blanks/list/blank_files.h"

#include <windows.h>

#include "blanks/archive/byte_stream.h"
#include "blanks/dialogs/blank_params_dialog.h"
#include "blanks/editor/blank_file_store.h"
#include "blanks/list/blank_list_hooks.h"
#include "blanks/model/document_model.h"
#include "blanks/model/format_versions.h"
#include "core/buf_file_stream.h"
#include "core/file_swap.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"

namespace {

// Creates blank files, replaces their headers, and deletes or renames them. A new blank starts
// from NewBlankParams, may pass through the dialog, and is built in memory by WriteNewBlankFile
// before the disk is touched. A header rewrite loads the old header to find where the body starts,
// joins the new header to the unchanged body, stores the result under the old path and only then
// renames. Existing targets go through RefuseBlankOverwrite first, so its answer has to be
// obtained before writing or moving over a file.
enum : std::uint16_t {
    kTextTemporarySection = 10015,
    kTextNoName = 10071,
    kTextNoNameFile = 10072,
    kTextNoNameArchive = 10073,
    kTextIdentField = 10074,
    kTextReplaceBlank = 10120,
    kTextReplaceBlankEnd = 10121,
};

std::string Text(std::uint16_t id) { return LoadResString(id).Str(); }

bool FileExists(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // A directory of that name does not count as a file.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string NamePart(const std::string& path)
{
    const std::size_t cut = path.find_last_of("\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string WithExtension(const std::string& name, const char* extension, bool force)
{
    ShortStr out;
    if (force)
        ForceFileExt(ShortStr(name), ShortStr(extension), out);
    else
        DefaultFileExt(ShortStr(name), ShortStr(extension), out);
    return out.Str();
}

}  // namespace

bool RefuseBlankOverwrite(const std::string& path, bool ask)
{
    if (!FileExists(path))
        return false;
    if (!ask)
        return true;
    const std::string question = Text(kTextReplaceBlank) + path + Text(kTextReplaceBlankEnd);
    return ShowMessageBox(nullptr, question, BoxWarning | BoxYesNo) == IDNO;
}

std::string BlankBackupPath(const std::string& path)
{
    if (path.empty())
        return path;
    std::string backup = path;
    // "FORM.BLW" becomes "FORM.BL_". The empty path was returned above because back() needs at
    // least one character.
    backup.back() = '_';
    return backup;
}

bool DeleteBlankFile(const std::string& path, bool keepBackup)
{
    if (!keepBackup)
        return DeleteFileA(path.c_str()) != 0;
    const std::string backup = BlankBackupPath(path);
    // MoveFileA fails when its target exists, so the earlier backup has to go first. The result is
    // ignored, since there may be no backup yet.
    DeleteFileA(backup.c_str());
    return MoveFileA(path.c_str(), backup.c_str()) != 0;
}

bool RenameFileShort(const std::string& oldPath, const std::string& newPath)
{
    return MoveFileA(oldPath.c_str(), newPath.c_str()) != 0;
}

void ApplyBlankProperties(const TBlankParams& params, TBlankHeader& header)
{
    TBlankParams normal = params;
    // An archive name of spaces only is passed on as it is, so that it does not turn into a bare
    // extension.
    if (!TrimShort(ShortStr(normal.Archive)).Empty())
        normal.Archive = UpperShort(ShortStr(WithExtension(normal.Archive, "BAR", false))).Str();
    ApplyBlankParams(normal, header);
}

TBlankParams NewBlankParams(const std::string& section)
{
    TBlankParams params;
    params.Title = Text(kTextNoName);
    if (section.empty()) {
        params.Section = Text(kTextTemporarySection);
    } else {
        SplitAtTilde(section, params.Section, params.AltSection);
    }
    params.FileName = Text(kTextNoNameFile);
    params.Archive = Text(kTextNoNameArchive);
    params.MainIdent = Text(kTextIdentField);
    params.IdentFlags = 3;
    return params;
}

bool WriteNewBlankFile(const std::string& path, const TBlankParams& params)
{
    // The item only supplies an empty header to fill; it is dropped when the function ends.
    auto item = TBlankListItem::Empty("", NamePart(path));
    ApplyBlankProperties(params, item->Header);
    // The current format: its readers expect the events count and the
    // 20-byte tail written below.
    SetFormatVersionIndex(item->Header, kCurrentFormatVersionIndex);
    TByteStream stream;
    item->Header.Store(stream);
    WriteEmptyBlankBody(stream);
    // The empty formulae and events counts and the 20-byte tail.
    const std::uint8_t zeros[24] = {};
    // The 24 bytes are 4 for the two counts and 20 for the tail, and they must follow the empty
    // body.
    stream.Write(zeros, sizeof zeros);
    // A failed build in memory returns before the file is opened, so an existing file is kept.
    return stream.Status == StreamOk && WriteWholeFile(path, stream.Bytes());
}

bool NewBlankFileNamed(const std::string& path)
{
    TBlankParams params = NewBlankParams("");
    params.FileName = NamePart(path);
    // The archive takes the blank's own name: "FORM.BLW" gives "FORM.BAR".
    params.Archive = WithExtension(params.FileName, "BAR", true);
    if (RefuseBlankOverwrite(path, true))
        return false;
    return WriteNewBlankFile(path, params);
}

bool NewBlankInSection(TWindowBase* owner, const std::string& section)
{
    TBlankParams params = NewBlankParams(section);
    if (!RunBlankParamsDialog(owner, params, false))
        return false;
    // The extension is settled before the lookup, so the search, the overwrite question and the
    // written file all use the same name.
    const std::string name = WithExtension(params.FileName, "BLW", true);
    std::string path = name;
    // Without the hook the bare name is used, relative to the current folder.
    if (BlankListHooks.FindBlankFile)
        path = BlankListHooks.FindBlankFile(name, false);
    if (path.empty() || RefuseBlankOverwrite(path, true))
        return false;
    return WriteNewBlankFile(path, params);
}

bool RewriteBlankHeader(TBlankListItem& item, std::string oldPath, const std::string& newPath)
{
    if (newPath.empty())
        return false;
    // An empty old path means a rewrite in place.
    if (oldPath.empty())
        oldPath = newPath;
    std::vector<std::uint8_t> old;
    if (!ReadWholeFile(oldPath, old))
        return false;
    TByteStream oldStream(std::move(old));
    TBlankHeader previous("", "");
    // Load answers true on failure. On success it leaves the stream just behind the header, which
    // is where the body is taken from below.
    if (previous.Load(oldStream) || oldStream.Status != StreamOk)
        return false;
    if (BlankIsZarevik(previous))
        BlankSetZarevik(item.Header, true);
    // The body is copied byte for byte, so the header must keep the version that body was written
    // in; with another index readers would misread it.
    SetFormatVersionIndex(item.Header, FormatVersionIndex(previous));
    item.Header.Block = previous.Block;
    item.Header.Font = previous.Font;
    // The item changes before anything is written, so after a false result its header and file
    // name may already hold the new values.
    item.FileName = NamePart(newPath);
    TByteStream rewritten;
    item.Header.Store(rewritten);
    const std::vector<std::uint8_t>& bytes = oldStream.Bytes();
    const auto bodyAt = static_cast<std::size_t>(oldStream.Position());
    std::vector<std::uint8_t> whole = rewritten.TakeBytes();
    // Header lengths may differ: if an old header of 300 bytes in a file of 1000 becomes 320, the
    // 700 body bytes follow it and the file grows to 1020.
    whole.insert(whole.end(), bytes.begin() + static_cast<std::ptrdiff_t>(bodyAt), bytes.end());
    // A complete new file swapped in: the old one is never cut first.
    if (!StoreBlankFileBytes(oldPath, whole, false))
        return false;
    if (oldPath == newPath)
        return true;
    // By now the old file already has the new header; keeping the existing target stops only the
    // move.
    if (RefuseBlankOverwrite(newPath, true))
        return false;
    if (FileExists(newPath))
        DeleteBlankFile(newPath, true);
    return RenameFileShort(oldPath, newPath);
}
