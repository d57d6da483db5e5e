// The folder chooser: the system's Explorer-style open-file dialog, showing
// folders only (its filter matches no file), with the file-name and type
// fields hidden, a read-only field showing the folder that would be chosen
// and a "Выбрать" button that chooses it. One chooser runs at a time.
#pragma once

#include <string>
#include <string_view>

#include "core/short_str.h"

class TWindowBase;

// Ids of the added controls.
inline constexpr int kFolderPathFieldId = 2311;
inline constexpr int kFolderChooseButtonId = 5464;
inline constexpr int kFolderPathLimit = 259;

// The chosen folder; empty on Cancel, on closing, while another chooser
// runs, or for a folder too long for the answer (a cut path would name
// another folder).
ShortStr BrowseForFolder(TWindowBase* parent, const ShortStr& title, const ShortStr& initialFolder);

// Appends "\" and name (the "\" only when path has no trailing one and name
// is not empty); false, path unchanged, when the result would pass 259.
bool AppendPathPart(std::string& path, std::string_view name);
