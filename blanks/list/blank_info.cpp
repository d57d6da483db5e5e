/*
 * Describes one blank as a run of texts, taken from the blank list cache or straight from its
 * file. BlankInfo finds the blank and hands its item to BlankInfoTexts, which appends to the
 * caller's vector without clearing it first. When no blank is found the answer is false and the
 * vector stays as it was.
 */
#include "blanks/list/blank_info.h"

#include "blanks/list/blank_list_cache.h"
#include "blanks/model/format_versions.h"
#include "core/file_utils.h"
#include "core/path_names.h"
#include "core/text_ops.h"

namespace {

std::string Upper(const std::string& text) { return UpperShort(ShortStr(text)).Str(); }

std::string NameOf(const std::string& path)
{
    // Cuts behind the last separator, so "C:\forms\a.blw" and "C:a.blw" both give "a.blw".
    const std::size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool HasBlankExtension(const std::string& path)
{
    const std::string name = Upper(NameOf(path));
    // Something must stand before the extension: "a.blw" passes with 5 characters, ".blw" with 4
    // does not.
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".BLW") == 0;
}

}  // namespace

void BlankInfoTexts(const TBlankListItem& item, std::vector<std::string>& texts)
{
    const TBlankHeader& header = item.Header;
    std::string title, alternativeTitle, section, alternativeSection;
    SplitAtTilde(header.Title.Text(), title, alternativeTitle);
    SplitAtTilde(header.Part.Text(), section, alternativeSection);
    texts.push_back(header.FormatLine.Text());
    texts.push_back(FormatVersionText(FormatVersionIndex(header)).Str());
    texts.push_back(title);
    texts.push_back(alternativeTitle);
    texts.push_back(section);
    texts.push_back(alternativeSection);
    texts.push_back(header.Archive.Text());
    texts.push_back(header.SetupProgram);
    texts.push_back(header.HelpFile);
    texts.push_back(std::to_string(header.HelpTopic));
    texts.push_back(BlockName(BlankBlock(header)).Str());
}

bool BlankInfo(const std::string& path, std::vector<std::string>& texts)
{
    const std::string name = NameOf(path);
    // NameOf cuts only from the front, so the sizes differ exactly when the path holds a
    // separator.
    const bool withFolder = name.size() != path.size();
    if (HasBlankExtension(path)) {
        // With a folder only that folder's blank is meant, not another of
        // the same name.
        const std::string wanted = Upper(withFolder ? ExpandedPath(path) : name);
        if (const TBlankList* cache = EnsureBlankListCache())
            for (const auto& item : *cache) {
                const std::string known = Upper(withFolder ? ExpandedPath(item->Path()) : item->FileName);
                if (known == wanted) {
                    BlankInfoTexts(*item, texts);
                    return true;
                }
            }
    }
    // A bare name that the list did not settle ends here and is not tried in the current
    // directory.
    if (!withFolder || !FileExistsShort(ShortStr(path)))
        return false;
    const std::unique_ptr<TBlankListItem> item = ReadBlankListItem(path);
    if (!item)
        return false;
    BlankInfoTexts(*item, texts);
    return true;
}
