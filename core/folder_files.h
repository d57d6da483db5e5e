// The files of a folder whose names match a "*" and "?" mask, optionally
// with those of its subfolders: the lists the batch tools walk.
#pragma once

#include <string>
#include <vector>

// Full paths (the folder as given, then "\" and the name) of the plain
// files matching the mask, case ignored; each folder's own files first, in
// name order, then its subfolders' in name order.
std::vector<std::string> FolderFilesMatching(const std::string& folder, const std::string& mask, bool subfolders);
// "*" any run, "?" one character, case ignored (code page 1251).
bool NameMatchesMask(const std::string& name, const std::string& mask);
