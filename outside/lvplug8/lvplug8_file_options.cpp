// lvplug8.dll: file options kept in description files "<prefix>_METAINF.XML"
// of a folder. Every reader treats a file as hostile: a damaged one holds
// nothing and is never written over. A description file is written whole
// (a temporary file, then replaced), so that another work place sharing
// the folder never reads half of one.
#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "outside/lvplug8/lvplug8.h"
#include "outside/lvplug8/lvplug8_state.h"

namespace {

// Looks up, changes and lists the options of files, keyed by kind and upper-case name, by reading
// a folder's description files afresh on each call; nothing is cached between calls. Prefixes
// finds the description files, Read turns one into entries, and Write stores it whole. Setting
// options moves a file into one description: it is taken out of the other readable ones before the
// target is written. Results that are lists are appended to the string list the caller names.
constexpr const char* kSuffix = "_METAINF.XML";
constexpr size_t kLongestPrefix = 31;
constexpr size_t kLongestName = 255;
// A larger file is not read at all and counts as damaged.
constexpr DWORD kLargestFile = 4u * 1024u * 1024u;
constexpr size_t kMostEntries = 100000;

struct Entry {
  int Kind = 0;
  std::string Name;  // code page 1251, upper case
  DWORD Options = 0;
};

// Damaged separates a file that exists but cannot be understood from a missing one. Both have no
// entries, but a missing one may be created and a damaged one must not be replaced.
struct Description {
  std::string Prefix;
  std::vector<Entry> Entries;
  bool Damaged = false;
};

// Goes through UTF-16, measuring each step before filling it. The letter "А" is the byte C0 in
// 1251 and the bytes D0 90 in UTF-8. A failed conversion gives an empty string, which Read refuses
// as a name.
std::string Convert(const std::string& text, UINT from, UINT to) {
  if (text.empty()) return text;
  const int wide = MultiByteToWideChar(from, 0, text.data(), int(text.size()), nullptr, 0);
  if (wide <= 0) return std::string();
  std::wstring w(size_t(wide), L'\0');
  MultiByteToWideChar(from, 0, text.data(), int(text.size()), &w[0], wide);
  const int narrow = WideCharToMultiByte(to, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string out(size_t(narrow > 0 ? narrow : 0), '\0');
  if (narrow > 0) WideCharToMultiByte(to, 0, w.data(), wide, &out[0], narrow, nullptr, nullptr);
  return out;
}

std::string Upper(std::string text) {
  if (!text.empty()) CharUpperBuffA(&text[0], DWORD(text.size()));
  return text;
}

// Ends the path with a separator so that callers can append a name directly. An empty or null
// folder stays empty, which means the current directory.
std::string FolderPath(const char* folder) {
  std::string path = folder ? folder : "";
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  return path;
}

// Separators and wildcards are refused because the prefix becomes part of a path and must stay
// within the folder. An empty prefix is valid and names the file "_METAINF.XML".
bool ValidPrefix(const std::string& prefix) {
  return prefix.size() <= kLongestPrefix && prefix.find_first_of("\"*./:<>?\\|") == std::string::npos &&
         prefix.find('\0') == std::string::npos;
}

// Null and a string of spaces alone both give the empty prefix.
std::string TrimmedOption(const char* text) {
  std::string s = text ? text : "";
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

bool ReadBytes(const std::string& path, std::string& bytes) {
  // Sharing for delete lets another process replace the description while it is being read here.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0 && size.QuadPart <= kLargestFile;
  if (ok) {
    bytes.assign(size_t(size.QuadPart), '\0');
    DWORD got = 0;
    // A short read is a failure. An empty file succeeds here, and Read then marks it damaged for
    // want of a root element.
    ok = bytes.empty() || (ReadFile(file, &bytes[0], DWORD(bytes.size()), &got, nullptr) && got == bytes.size());
  }
  CloseHandle(file);
  return ok;
}

// Options as decimal digits, at most 32 bits.
bool ParseOptions(const char* text, DWORD& value) {
  if (text == nullptr || *text == 0) return false;
  unsigned long long v = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return false;
    v = v * 10 + unsigned(*c - '0');
    // Tested after each digit, so v cannot overflow however long the text is: 4294967295 passes
    // and 4294967296 is refused.
    if (v > 0xFFFFFFFFull) return false;
  }
  value = DWORD(v);
  return true;
}

// The file's entries; Damaged when it cannot be read as a description.
Description Read(const std::string& folder, const std::string& prefix) {
  Description description;
  description.Prefix = prefix;
  std::string bytes;
  if (!ReadBytes(folder + prefix + kSuffix, bytes)) {
    // Unreadable but present means damaged; absent means an empty description that may be written.
    description.Damaged = GetFileAttributesA((folder + prefix + kSuffix).c_str()) != INVALID_FILE_ATTRIBUTES;
    return description;
  }
  pugi::xml_document xml;
  if (!xml.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8)) {
    description.Damaged = true;
    return description;
  }
  pugi::xml_node root = xml.child("fileoptions");
  if (!root) {
    description.Damaged = true;
    return description;
  }
  for (pugi::xml_node node = root.child("file"); node; node = node.next_sibling("file")) {
    Entry entry;
    entry.Kind = node.attribute("kind").as_int(0);
    entry.Name = Upper(Convert(node.attribute("name").value(), CP_UTF8, 1251));
    // One bad entry rejects the whole file. Skipping it instead would lose it at the next Write,
    // which stores just the entries held in memory. A missing kind reads as 0 and is refused here.
    if ((entry.Kind != 1 && entry.Kind != 2) || entry.Name.empty() || entry.Name.size() > kLongestName ||
        !ParseOptions(node.attribute("options").value(), entry.Options) ||
        description.Entries.size() >= kMostEntries) {
      description.Damaged = true;
      description.Entries.clear();
      return description;
    }
    description.Entries.push_back(entry);
  }
  return description;
}

// Expects a description that is not damaged, since whatever the file held before is replaced by
// these entries.
bool Write(const std::string& folder, const Description& description) {
  const std::string path = folder + description.Prefix + kSuffix;
  // A description without entries is removed rather than stored empty; one that is already gone
  // counts as success.
  if (description.Entries.empty()) return DeleteFileA(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
  pugi::xml_document xml;
  pugi::xml_node root = xml.append_child("fileoptions");
  // Written for information: Read takes the prefix from the file name and does not look at this
  // attribute.
  root.append_attribute("prefix") = Convert(description.Prefix, 1251, CP_UTF8).c_str();
  for (const Entry& entry : description.Entries) {
    pugi::xml_node node = root.append_child("file");
    node.append_attribute("kind") = entry.Kind;
    node.append_attribute("name") = Convert(entry.Name, 1251, CP_UTF8).c_str();
    node.append_attribute("options") = std::to_string(entry.Options).c_str();
  }
  // A temporary file of this process, then replaced in one step.
  const std::string temporary = path + "." + std::to_string(GetCurrentProcessId()) + ".tmp";
  if (!xml.save_file(temporary.c_str(), "  ", pugi::format_default, pugi::encoding_utf8)) {
    DeleteFileA(temporary.c_str());
    return false;
  }
  // Until this succeeds the old description stays in place, so a failure loses just the temporary
  // file.
  if (!MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileA(temporary.c_str());
    return false;
  }
  return true;
}

// The prefixes of the folder's description files, in name order.
std::vector<std::string> Prefixes(const std::string& folder) {
  std::vector<std::string> prefixes;
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((folder + "*" + kSuffix).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return prefixes;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::string name = found.cFileName;
    const size_t suffix = std::strlen(kSuffix);
    // The search pattern can also match a short 8.3 name, so the ending of the long name is
    // checked again.
    if (name.size() < suffix || lstrcmpiA(name.c_str() + name.size() - suffix, kSuffix) != 0) continue;
    const std::string prefix = name.substr(0, name.size() - suffix);
    if (ValidPrefix(prefix)) prefixes.push_back(prefix);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  // This order decides which description wins in envGetFileOptions when several name the same
  // file.
  std::sort(prefixes.begin(), prefixes.end());
  return prefixes;
}

// Compares names exactly, so name must already have gone through Upper as the entries have. The
// result points into description and is valid as long as that is unchanged.
const Entry* Find(const Description& description, int kind, const std::string& name) {
  for (const Entry& entry : description.Entries)
    if (entry.Kind == kind && entry.Name == name) return &entry;
  return nullptr;
}

bool UsableName(const char* name) { return name != nullptr && *name != 0 && std::strlen(name) <= kLongestName; }

}  // namespace

extern "C" {

// The first description in name order that holds the file answers. Damaged ones have no entries
// and are passed over. When FALSE is returned, neither options nor prefix has been written.
BOOL WINAPI envGetFileOptions(int kind, DWORD* options, const char* name, const char* folder, char* prefix) {
  NoteCallerFpu();
  if (options == nullptr || !UsableName(name)) return FALSE;
  const std::string base = FolderPath(folder), wanted = Upper(name);
  for (const std::string& candidate : Prefixes(base)) {
    const Description description = Read(base, candidate);
    if (const Entry* entry = Find(description, kind, wanted)) {
      *options = entry->Options;
      // ValidPrefix limits the prefix to 31 characters, so at most 32 bytes are written with the
      // terminator.
      if (prefix) lstrcpynA(prefix, candidate.c_str(), 256);
      return TRUE;
    }
  }
  return FALSE;
}

// Puts the file under the given prefix with these options, creating the description if there is
// none.
BOOL WINAPI envSetFileOptions(int kind, DWORD options, const char* name, const char* folder, const char* prefix) {
  NoteCallerFpu();
  const std::string wanted = TrimmedOption(prefix);
  if ((kind != 1 && kind != 2) || !UsableName(name) || !ValidPrefix(wanted)) return FALSE;
  const std::string base = FolderPath(folder), file = Upper(name);
  // Read before anything is changed, so a damaged target refuses the call while the other
  // descriptions are still untouched.
  Description target = Read(base, wanted);
  if (target.Damaged) return FALSE;
  // The file leaves the other description files first.
  for (const std::string& other : Prefixes(base)) {
    // Compared without case, as Windows treats "abc_METAINF.XML" and "ABC_METAINF.XML" as one
    // file. Otherwise the target would be edited here as well as below.
    if (lstrcmpiA(other.c_str(), wanted.c_str()) == 0) continue;
    Description description = Read(base, other);
    // A damaged description is left as it is, even if its text names the file.
    if (description.Damaged || !Find(description, kind, file)) continue;
    std::erase_if(description.Entries, [&](const Entry& e) { return e.Kind == kind && e.Name == file; });
    if (!Write(base, description)) return FALSE;
  }
  bool found = false;
  // Goes on after a match, so repeated entries for the file all get the new options.
  for (Entry& entry : target.Entries)
    if (entry.Kind == kind && entry.Name == file) {
      entry.Options = options;
      found = true;
    }
  if (!found) target.Entries.push_back({kind, file, options});
  // The target holds at least this file's entry now, so Write stores it and does not take its
  // deleting branch.
  return Write(base, target);
}

BOOL WINAPI envGetAllFileOptPrefixes(const char* folder, DWORD_PTR list) {
  NoteCallerFpu();
  std::vector<std::string>& items = StringList(list);
  // Appended after whatever the list already holds.
  for (const std::string& prefix : Prefixes(FolderPath(folder))) items.push_back(prefix);
  return TRUE;
}

// Works in two passes: first the described files, then those found in the folder without a
// description. Names go out without the folder.
BOOL WINAPI envSelectFilesByOpt(int kind, DWORD mask, DWORD value, const char* folder, DWORD_PTR list) {
  NoteCallerFpu();
  const std::string base = FolderPath(folder);
  std::vector<std::string>& items = StringList(list);
  std::set<std::string> described;
  for (const std::string& prefix : Prefixes(base))
    for (const Entry& entry : Read(base, prefix).Entries) {
      if (entry.Kind != kind) continue;
      // Recorded before the options are tested. A described file that fails the test must not come
      // back in the second pass as one with options 0.
      described.insert(entry.Name);
      // With mask 3 and value 1, options 5 match because 5 & 3 = 1, and options 6 do not because 6
      // & 3 = 2.
      if ((entry.Options & mask) == value) items.push_back(entry.Name);
    }
  // A file of the kind that no description names has the options 0.
  if ((kind == 1 || kind == 2) && value == 0 && !base.empty()) {
    WIN32_FIND_DATAA found;
    const std::string pattern = base + (kind == 1 ? "*.LVL" : "*.SRC");
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = Upper(found.cFileName);
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !described.count(name)) items.push_back(name);
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
  }
  return TRUE;
}

// Lets the user pick files and appends their full paths. The list is fetched after the dialog
// succeeds, so a cancelled choice leaves it alone.
BOOL WINAPI envSelectFileGroup(HWND owner, int kind, const char* folder, DWORD_PTR list) {
  NoteCallerFpu();
  if (kind != 1 && kind != 2) return FALSE;
  const std::string base = FolderPath(folder);
  // Pairs of label and pattern; the written zero and the literal's own terminator together make
  // the double zero that ends the filter.
  static const char kLibraries[] = "*.LVL\0*.LVL\0*.*\0*.*\0";
  static const char kSources[] = "*.SRC\0*.SRC\0*.*\0*.*\0";
  // Zero-filled, because the dialog takes a non-empty buffer as the initial file name.
  std::vector<char> names(32768, '\0');
  OPENFILENAMEA record{};
  record.lStructSize = sizeof record;
  record.hwndOwner = owner;
  record.lpstrFilter = kind == 1 ? kLibraries : kSources;
  record.nFilterIndex = 1;
  record.lpstrFile = names.data();
  record.nMaxFile = DWORD(names.size());
  record.lpstrInitialDir = base.empty() ? nullptr : base.c_str();
  // With multiple selection the Explorer style separates the names by zero bytes, which the
  // parsing below relies on.
  record.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR |
                 OFN_HIDEREADONLY;
  if (!GetOpenFileNameA(&record)) return FALSE;
  std::vector<std::string>& items = StringList(list);
  // One file: its full path; several: the folder, then the names.
  const std::string first = names.data();
  // Steps over the first string and its terminator. A second zero right there means a single file
  // was chosen.
  const char* next = names.data() + first.size() + 1;
  if (*next == 0) {
    items.push_back(first);
    return TRUE;
  }
  const std::string chosenFolder = FolderPath(first.c_str());
  // "D:\LIB", "A.LVL", "B.LVL" become "D:\LIB\A.LVL" and "D:\LIB\B.LVL"; an empty string ends the
  // run.
  for (; *next; next += std::strlen(next) + 1) items.push_back(chosenFolder + next);
  return TRUE;
}

}  // extern "C"
