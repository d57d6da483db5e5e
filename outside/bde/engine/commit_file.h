// The main database of a connection: in memory until the database is given
// its folder, then the commit file there (see commit_file.cpp for why).
#pragma once
#include "outside/bde/engine/engine.h"
#include <string>

namespace bde {

inline constexpr const char* kCommitFileName = BDE_COMMIT_FILE_NAME;

std::string CommitFilePath(const std::string& folder);  // folder ends with a backslash

// A fresh connection of the database with its main database in memory.
uint16_t OpenMemoryConnection(Database& db);
// The connection reopened on the folder's commit file (made when missing)
// while it holds no tables, statements or transaction; left as it is
// otherwise, and where no file can be made in the folder. A commit file
// that is no empty database refuses the folder (BDE_HEADERCORRUPT), and so
// does one that is there but cannot be opened, a folder of that name among
// them (BDE_OSEACCES).
uint16_t MoveConnectionToFolder(Database& db, const std::string& folder);

}  // namespace bde
