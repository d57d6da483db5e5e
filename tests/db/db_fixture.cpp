// The database layer tests' shared set-up (see db_fixture.h).
#include "tests/db/db_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "db/engine/bde_engine.h"
#include "db/engine/bde_session.h"
#include "db/engine/table_structure.h"
#include "outside/bde/bde_loader.h"

namespace db_test {

TRecordedBoxes Boxes;
std::deque<int> BoxAnswers;

namespace {

// Set by the environment below before the first test runs; FreshFolder builds its paths on it and
// must not be called earlier.
std::string g_processTemp;

// Before any test: the engine found through the registry as the set-up
// writes it, and a temporary folder of this process only.
class DbEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    bde::WriteEngineFolderToRegistry(ProgramFolder());
    char tmp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, tmp);
    g_processTemp = std::string(tmp) + "lvdb_" + std::to_string(GetCurrentProcessId());
    // Process numbers are used again by Windows, so a folder left by an earlier run may bear the
    // same name.
    RemoveTree(g_processTemp);
    CreateDirectoryA(g_processTemp.c_str(), nullptr);
    // Code in this process that asks Windows for the temporary folder now gets the private one.
    SetEnvironmentVariableA("TMP", g_processTemp.c_str());
    SetEnvironmentVariableA("TEMP", g_processTemp.c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableA("TMP", nullptr);
    RemoveTree(g_processTemp);
  }
};

// The initializer registers the environment before main runs. The test framework owns the object
// and deletes it.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new DbEnvironment);

}  // namespace

std::string ProgramFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p = path;
  return p.substr(0, p.find_last_of('\\'));
}

// True for folders as well as files.
bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void RemoveTree(const std::string& dir) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string n = fd.cFileName;
      // Following these two entries would recurse into the same folder without end or climb into
      // its parent.
      if (n == "." || n == "..") continue;
      std::string p = dir + "\\" + n;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(p);
      else DeleteFileA(p.c_str());
    } while (FindNextFileA(h, &fd));
    // The search handle has to be closed first, since an open one can keep the folder from being
    // removed.
    FindClose(h);
  }
  RemoveDirectoryA(dir.c_str());
}

std::string FreshFolder(const std::string& name) {
  std::string dir = g_processTemp + "\\" + name;
  RemoveTree(dir);
  // Creates one level only, so the name must be a single folder name.
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR caption, UINT style) {
  Boxes.push_back({text ? text : "", caption ? caption : "", style});
  if (!BoxAnswers.empty()) {
    int answer = BoxAnswers.front();
    BoxAnswers.pop_front();
    return answer;
  }
  // The low four bits of the style hold the set of buttons. Questions with Yes and No get No, so
  // an unscripted box does not agree to anything.
  UINT buttons = style & 0x0F;
  return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDNO : IDOK;
}

void DbTest::SetUp() {
  Boxes.clear();
  BoxAnswers.clear();
  savedBox = BoxFunction;
  // Replaced before the session starts, so that a box shown during the set-up is recorded and does
  // not stop the run.
  BoxFunction = &RecordBox;
  ASSERT_TRUE(InitDatabaseSession());
  ASSERT_EQ(Bde().BdeSetNetUserName("MAIN"), BDE_OK);
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The suite and test names together give each test its own folder.
  folder = FreshFolder(std::string(info->test_suite_name()) + "_" + info->name());
  ASSERT_TRUE(OpenDatabaseHandle(db, folder, false));
  // Boxes from the set-up do not count against the test.
  Boxes.clear();
}

void FailOnBoxesLeft() {
  // Untaken does not mark the boxes as looked at, unlike a loop over the list itself.
  for (const RecordedBox& box : Boxes.Untaken()) ADD_FAILURE() << "a message box the test did not take: " << box.Text;
  if (!BoxAnswers.empty()) ADD_FAILURE() << BoxAnswers.size() << " answers left for boxes that never came";
  Boxes.clear();
  BoxAnswers.clear();
}

void DbTest::TearDown() {
  // The handle is closed before the boxes are checked, so a box shown by closing it is reported
  // too. The folder goes last, when the session has ended and the engine no longer needs its
  // files.
  CloseDatabaseHandle(db);
  FailOnBoxesLeft();
  EndBdeSession();
  BoxFunction = savedBox;
  RemoveTree(folder);
}

uint16_t DbTest::Sql(const std::string& text) { return ExecSqlDirect(db, text.c_str()); }

std::vector<std::string> DbTest::Rows(const std::string& query) {
  std::vector<std::string> rows;
  hBdeStmt st = 0;
  hBdeCur cur = 0;
  // A failing query gives an empty list, just like one that finds nothing, so a test expecting no
  // rows cannot tell the two apart.
  if (Bde().BdeQAlloc(db, &st) != BDE_OK) return rows;
  uint16_t rc = Bde().BdeQPrepare(st, query.c_str());
  if (rc == BDE_OK) rc = Bde().BdeSetProp(st, BDE_PROP_STMT_LIVENESS, 2);
  if (rc == BDE_OK) rc = Bde().BdeQExec(st, &cur);
  // The statement is freed on success and failure alike; the rows are then read through the cursor
  // alone.
  Bde().BdeQFree(&st);
  if (rc != BDE_OK) return rows;
  BdeCursorProps p{};
  Bde().BdeGetCursorProps(cur, &p);
  std::vector<BdeFieldDesc> f(p.fieldCount);
  Bde().BdeGetFieldDescs(cur, f.data());
  std::vector<uint8_t> buf(p.recordSize);
  while (Bde().BdeGetNextRecord(cur, BDE_NOLOCK, buf.data(), nullptr) == BDE_OK) {
    std::string row;
    for (uint16_t i = 0; i < p.fieldCount; ++i) {
      if (i) row += "|";
      // The buffer is cleared for each field, so a string shorter than it ends in a zero.
      uint8_t value[300] = {};
      uint8_t blank = 0;
      Bde().BdeGetField(cur, uint16_t(i + 1), buf.data(), value, &blank);
      // A blank field adds nothing but keeps its separator, as in "1||5".
      if (blank) continue;
      char text[64] = {};
      switch (f[i].fieldType) {
        // Inside the switch, continue goes on to the next field and skips the append of text
        // below, which serves the number types.
        case BDE_FLD_STRING: row += reinterpret_cast<char*>(value); continue;
        case BDE_FLD_INT16: { int16_t v; memcpy(&v, value, 2); snprintf(text, sizeof text, "%d", v); break; }
        case BDE_FLD_INT32: { int32_t v; memcpy(&v, value, 4); snprintf(text, sizeof text, "%d", v); break; }
        // This format keeps six significant digits, so 1234567 comes out as 1.23457e+06.
        case BDE_FLD_FLOAT: { double v; memcpy(&v, value, 8); snprintf(text, sizeof text, "%g", v); break; }
        default: snprintf(text, sizeof text, "?"); break;
      }
      row += text;
    }
    rows.push_back(row);
  }
  Bde().BdeCloseCursor(&cur);
  return rows;
}

}  // namespace db_test
