/*
 * Finds and checks the documents of the base folder for both the library and the viewer.
 * FindLegalDocument lists the folder anew on each call and compares names and titles in upper
 * case, while IsLegalDocument judges a path that came from elsewhere. No state is kept between
 * calls.
 */
#include "outside/legalref/legalref.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace {

std::string Upper(std::string_view text) {
  std::string out(text);
  if (!out.empty()) CharUpperBuffA(out.data(), DWORD(out.size()));
  return out;
}

std::vector<std::string> Documents(const std::string& base) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((base + "\\*.txt").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  // The search returns names in the file system's order; sorting makes the first match
  // predictable. The order is by character code, so "B.txt" comes before "a.txt".
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::string LegalBaseFolder(HMODULE module) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(module, path, MAX_PATH);
  std::string folder(path);
  return folder.substr(0, folder.find_last_of('\\') + 1) + "LEGALREF";
}

bool IsLegalDocument(const std::string& base, const std::string& path) {
  char full[MAX_PATH] = {}, folder[MAX_PATH] = {};
  const DWORD fullLength = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  const DWORD folderLength = GetFullPathNameA(base.c_str(), MAX_PATH, folder, nullptr);
  if (fullLength == 0 || fullLength >= MAX_PATH || folderLength == 0 || folderLength >= MAX_PATH) return false;
  const std::string inside = Upper(std::string(folder, folderLength) + "\\"), name = Upper(std::string(full, fullLength));
  // Both paths are already absolute, so ".." parts are resolved before the prefix is compared. The
  // size test demands at least one character before ".TXT": in "C:\APP\LEGALREF\" (16 characters)
  // a path needs 21 or more. A later backslash would mean a subfolder, a colon a stream.
  if (name.size() <= inside.size() + 4 || name.compare(0, inside.size(), inside) != 0 ||
      name.find_first_of("\\/:", inside.size()) != std::string::npos || name.compare(name.size() - 4, 4, ".TXT") != 0)
    return false;
  const DWORD attributes = GetFileAttributesA(full);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string LegalDocumentTitle(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line.substr(0, 200);
}

int FindLegalDocument(const std::string& base, std::string_view text, std::string& path) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // Blanks are trimmed first, so they do not count towards the limit. A bad text gives -3 even
  // when the base is missing.
  if (text.empty() || text.size() > kMaxLookupText) return -3;
  const std::vector<std::string> documents = Documents(base);
  if (documents.empty()) return -1;
  const std::string wanted = Upper(text);
  for (const std::string& name : documents) {
    const std::string full = base + "\\" + name;
    // The last four characters are the ".txt" of the search pattern. Both tests run on one
    // document before the next, so an earlier title containing the text wins over a later file
    // named exactly like it.
    if (Upper(name.substr(0, name.size() - 4)) == wanted ||
        Upper(LegalDocumentTitle(full)).find(wanted) != std::string::npos) {
      path = full;
      return 0;
    }
  }
  return -2;
}
