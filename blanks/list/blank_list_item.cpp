// Reading one blank's header for the lists.
#include "blanks/list/blank_list_item.h"

#include "core/buf_file_stream.h"

std::unique_ptr<TBlankListItem> TBlankListItem::Read(TBaseStream& stream, const std::string& folder,
                                                     const std::string& fileName)
{
    auto item = std::make_unique<TBlankListItem>();
    // Load and Check both answer true on failure, and Check sees the header only after a
    // successful Load. The stream status comes last and catches errors neither of them reported.
    if (item->Header.Load(stream) || item->Header.Check() || stream.Status != StreamOk)
        return nullptr;
    item->Title = BlankTitleText(item->Header);
    item->FileName = fileName;
    item->Folder = folder;
    return item;
}

std::unique_ptr<TBlankListItem> TBlankListItem::Empty(const std::string& folder, const std::string& fileName)
{
    auto item = std::make_unique<TBlankListItem>();
    // Nothing is read here, so Title stays empty, unlike in Read.
    item->Header.SetCurrentVersion();
    item->FileName = fileName;
    item->Folder = folder;
    return item;
}

std::unique_ptr<TBlankListItem> TBlankListItem::Copy() const
{
    auto item = std::make_unique<TBlankListItem>(*this);
    return item;
}

std::unique_ptr<TBlankListItem> ReadBlankListItem(const std::string& path)
{
    TBufFileStream* stream = TBufFileStream::Init(ShortStr(path), FileModeRead | FileFlagNoRetry);
    if (stream == nullptr)
        return nullptr;
    std::unique_ptr<TBlankListItem> item;
    if (stream->Size() > 4) {
        // The separator stays with the folder, so Path() gives the same string back:
        // "C:\forms\a.blw" splits into "C:\forms\" and "a.blw".
        const std::size_t cut = path.find_last_of("\\:");
        const std::size_t nameAt = cut == std::string::npos ? 0 : cut + 1;
        item = TBlankListItem::Read(*stream, path.substr(0, nameAt), path.substr(nameAt));
    }
    // Reached for files that are too short as well, with a null item, so an opened stream is
    // closed on these paths too.
    CloseStream(stream);
    return item;
}
