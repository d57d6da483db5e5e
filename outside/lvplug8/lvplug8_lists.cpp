// lvplug8.dll: the string lists through which the module and the program
// exchange lists of texts.
#include <map>

#include "outside/lvplug8/lvplug8.h"
#include "outside/lvplug8/lvplug8_state.h"

namespace {
// Keyed by the number the caller passes as its list handle. The writing calls create an entry on
// first use, while the reading calls use find, so asking about an unknown handle adds nothing.
std::map<DWORD_PTR, std::vector<std::string>> Lists;
}  // namespace

// Creates the list when the handle is new. The reference holds until envSLClear erases that entry;
// adding other lists does not move it.
std::vector<std::string>& StringList(DWORD_PTR list) { return Lists[list]; }

extern "C" {

int WINAPI envSLGetSize(DWORD_PTR list) {
  auto found = Lists.find(list);
  return found == Lists.end() ? 0 : int(found->second.size());
}

// The pointer looks into the stored string, so it must be used before that list is changed or
// cleared.
const char* WINAPI envSLGetItem(DWORD_PTR list, int index) {
  auto found = Lists.find(list);
  if (found == Lists.end() || index < 0 || size_t(index) >= found->second.size()) return nullptr;
  return found->second[size_t(index)].c_str();
}

int WINAPI envSLClear(DWORD_PTR list) {
  Lists.erase(list);
  return 0;
}

int WINAPI envSLAppendItem(DWORD_PTR list, const char* text) {
  Lists[list].push_back(text ? text : "");
  return int(Lists[list].size());
}

BOOL WINAPI envSLPutItem(DWORD_PTR list, int index, const char* text) {
  auto found = Lists.find(list);
  if (found == Lists.end() || index < 0 || size_t(index) >= found->second.size()) return FALSE;
  found->second[size_t(index)] = text ? text : "";
  return TRUE;
}

// Adds to what the list already holds. With ';' the text "a;;b" gives "a", "" and "b", and an
// empty text gives one empty item.
int WINAPI envSLFill(DWORD_PTR list, const char* text, DWORD separator) {
  std::vector<std::string>& items = Lists[list];
  if (text == nullptr) return int(items.size());
  const char split = char(separator & 0xFF);
  std::string part;
  for (const char* c = text; *c; ++c) {
    if (*c == split) {
      items.push_back(part);
      part.clear();
    } else {
      part += *c;
    }
  }
  items.push_back(part);
  return int(items.size());
}

}  // extern "C"
