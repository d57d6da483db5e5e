// One blank of the blank lists: its header, the title shown, the file's
// name part and its folder.
#pragma once

#include <memory>
#include <string>

#include "blanks/model/blank_header.h"

class TBaseStream;

struct TBlankListItem {
    TBlankHeader Header{"", ""};
    std::string Title;     // the header's displayed title, taken when the item is made
    std::string FileName;  // the file's name part
    std::string Folder;    // ends with "\" (may be empty)

    std::string Path() const { return Folder + FileName; }
    // The header read from the stream; nil when it cannot be read or fails
    // its format check.
    static std::unique_ptr<TBlankListItem> Read(TBaseStream& stream, const std::string& folder,
                                                const std::string& fileName);
    // An empty item over a new header.
    static std::unique_ptr<TBlankListItem> Empty(const std::string& folder, const std::string& fileName);
    std::unique_ptr<TBlankListItem> Copy() const;
};

// The file read as a list item: nil when it cannot be opened, is 4 bytes
// or shorter, its header fails the check or the stream reports an error.
std::unique_ptr<TBlankListItem> ReadBlankListItem(const std::string& path);
