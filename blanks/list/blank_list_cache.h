// The program-wide list of every blank file of the blank folders: read once
// by scanning the folders, dropped and read again whenever a blank file or
// the folders change. It never notices files other programs change until
// it is refreshed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "blanks/list/blank_list_item.h"

using TBlankList = std::vector<std::unique_ptr<TBlankListItem>>;

// The cache, built first when there is none; nil when it cannot be built.
TBlankList* EnsureBlankListCache();
// Checks the folders (with messages) and scans each in folder order under a
// waiter; true when any scan succeeded.
bool BuildBlankListCache();
// Appends the readable blanks of one folder (with its trailing "\").
bool ScanBlankFolder(const std::string& folder);
void DropBlankListCache();
// Drops the cache and tells every blank list to rebuild itself (6678).
void RefreshBlankLists();
