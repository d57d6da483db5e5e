// lvplug8.dll: the remembered positions of the editors' position commands.
#include <cstring>
#include <deque>
#include <string>

#include "outside/lvplug8/lvplug8.h"
#include "outside/lvplug8/lvplug8_state.h"

namespace {

// Keeps the last ten editor places in one deque, newest first, shared by the three entries.
// envRPDispatch adds, opens and clears places by operation number, while envRPCount and envRPGet
// let a caller list them. An index counts from the newest place, so it holds only until the next
// operation that changes the deque.
struct Place {
  std::string File;
  int Column = 0, Line = 0;
  bool Marked = false;
};

constexpr size_t kMostPlaces = 10;
std::deque<Place> Places;

bool SameFile(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// A place with the same file and line is dropped before the new one goes in front, whatever its
// column, so a line is listed once. A marked place takes the mark from all the others, which
// leaves at most one marked.
void Remember(const char* file, int column, int line, bool marked) {
  for (auto at = Places.begin(); at != Places.end();)
    at = SameFile(at->File, file) && at->Line == line ? Places.erase(at) : at + 1;
  if (marked)
    for (Place& place : Places) place.Marked = false;
  Places.push_front({file, column, line, marked});
  if (Places.size() > kMostPlaces) Places.pop_back();
}

void Open(EnvRPOpenProc open, const Place& place) {
  if (open) open(place.File.c_str(), place.Column, place.Line);
}

}  // namespace

extern "C" {

BOOL WINAPI envRPDispatch(int operation, const char* file, int column, EnvRPOpenProc open, int value, const char*,
                          int line) {
  NoteCallerFpu();
  const bool hasPlace = file != nullptr && *file != 0 && std::strlen(file) < MAX_PATH;
  switch (operation) {
    case 1: case 3: return !Places.empty();
    case 2: return hasPlace;
    case 4: Places.clear(); return TRUE;
    case 5: case 7:
      if (!hasPlace) return FALSE;
      Remember(file, column < 0 ? 0 : column, line < 0 ? 0 : line, operation == 7);
      return TRUE;
    case 6: {
      if (Places.empty()) return FALSE;
      // Copied out because pop_front destroys the element before Open uses its text. The place is
      // gone even when open is null.
      const Place place = Places.front();
      Places.pop_front();
      Open(open, place);
      return TRUE;
    }
    case 8: {
      if (value < 0 || size_t(value) >= Places.size()) return FALSE;
      const Place place = Places[size_t(value)];
      Open(open, place);
      return TRUE;
    }
    default: return FALSE;
  }
}

int WINAPI envRPCount() {
  NoteCallerFpu();
  return int(Places.size());
}

BOOL WINAPI envRPGet(int index, char* name, DWORD* flag) {
  NoteCallerFpu();
  if (index < 0 || size_t(index) >= Places.size() || name == nullptr) return FALSE;
  const Place& place = Places[size_t(index)];
  const size_t slash = place.File.find_last_of("\\/:");
  std::string text = slash == std::string::npos ? place.File : place.File.substr(slash + 1);
  text += " (" + std::to_string(place.Line + 1) + ":" + std::to_string(place.Column + 1) + ")";
  lstrcpynA(name, text.c_str(), 256);
  if (flag) *flag = place.Marked ? 1 : 0;
  return TRUE;
}

}  // extern "C"
