/*
 * Exports the cached blank list as XML, building the cache first when there is none.
 */
#include "blanks/list/blank_list_xml.h"

#include "blanks/list/blank_list_cache.h"
#include "blanks/model/blank_xml_file.h"
#include "core/path_names.h"

bool WriteBlankListXml(const std::string& name)
{
    TBlankList* cache = EnsureBlankListCache();
    if (cache == nullptr)
        return false;
    ShortStr withExtension, full;
    DefaultFileExt(ShortStr(name), ShortStr("XML"), withExtension);
    ExpandPath(withExtension, full);
    std::vector<TBlankListEntry> entries;
    entries.reserve(cache->size());
    // The entries point at the cached headers, so the cache must not change before BlankListToXml
    // returns.
    for (const auto& item : *cache)
        entries.push_back({item->FileName, &item->Header});
    return BlankListToXml(full.Str(), entries);
}
