// A blank described for scripts in eleven texts: the format line, the
// format version, the two titles, the two sections, the archive file, the
// setup file, the help file, the help topic and the block name.
#pragma once

#include <string>
#include <vector>

#include "blanks/list/blank_list_item.h"

// Appends the item's eleven texts.
void BlankInfoTexts(const TBlankListItem& item, std::vector<std::string>& texts);
// A ".BLW" name is looked up in the blank list (the cache is built when
// needed): a path with a folder by its whole path, a bare name by its name
// part. Otherwise a path with a folder is read from its file. True when a
// blank was described.
bool BlankInfo(const std::string& path, std::vector<std::string>& texts);
