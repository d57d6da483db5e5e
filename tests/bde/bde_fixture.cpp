// The engine tests' shared set-up (see bde_fixture.h).
#include "tests/bde/bde_fixture.h"
#include <cstdio>

namespace bde_test {

// Gives each engine test a clean engine and an empty data folder, and turns SQL answers into text
// that a test can compare. Engine() loads the entry points once and shares them through static
// storage. SetUp then initialises the engine, starts a session and opens a database on a folder of
// the test's own, and TearDown undoes this. Sql and Query run one statement each on that database,
// and Query renders its rows through RowText.
std::string ProgramFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p = path;
  return p.substr(0, p.find_last_of('\\'));
}

// A load that failed is tried again at the next call, and the entries are returned either way,
// which is why SetUp checks BdeInit first.
bde::EngineEntries& Engine() {
  static bde::EngineEntries entries;
  static bool loaded = false;
  if (!loaded) {
    // the test points the registry at its own build, as the set-up does
    bde::WriteEngineFolderToRegistry(ProgramFolder());
    loaded = bde::LoadEngine(entries) == BDE_OK;
  }
  return entries;
}

// Works depth first, because RemoveDirectoryA removes only an empty folder. Results are ignored,
// so a folder that does not exist is no error.
static void RemoveTree(const std::string& dir) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string n = fd.cFileName;
      // Without this skip the recursion would go back into the folder itself and its parent;
      // continue still runs FindNextFileA in the loop's condition.
      if (n == "." || n == "..") continue;
      std::string p = dir + "\\" + n;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(p);
      else DeleteFileA(p.c_str());
    } while (FindNextFileA(h, &fd));
    // An open search handle would keep the folder from being removed below.
    FindClose(h);
  }
  RemoveDirectoryA(dir.c_str());
}

std::string FreshFolder(const std::string& name) {
  char tmp[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  // every test's data folder has a Cyrillic name ("Бухгалтерия", code page 1251)
  std::string dir = std::string(tmp) + "lvbde_" + std::to_string(GetCurrentProcessId()) + "_" + name +
                    "_\xC1\xF3\xF5\xE3\xE0\xEB\xF2\xE5\xF0\xE8\xFF";
  // Process ids are reused, so an earlier run may have left a folder of this very name.
  RemoveTree(dir);
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

BdeFieldDesc Field(const char* name, uint16_t type, int16_t units1, int16_t units2, uint16_t subType) {
  BdeFieldDesc f{};
  strncpy(f.name, name, BDE_MAXNAME);
  f.fieldType = type;
  f.units1 = units1;
  f.units2 = units2;
  f.subType = subType;
  return f;
}

void EngineTest::SetUp() {
  ASSERT_NE(e.BdeInit, nullptr) << "engine not loaded";
  ASSERT_EQ(e.BdeInit(BDE_INTERFACE_VERSION), BDE_OK);
  ASSERT_EQ(e.BdeStartSession("LvSession", &session, nullptr), BDE_OK);
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  folder = FreshFolder(std::string(info->test_suite_name()) + "_" + info->name());
  ASSERT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &db), BDE_OK);
  ASSERT_EQ(e.BdeSetDirectory(db, folder.c_str()), BDE_OK);
}

void EngineTest::TearDown() {
  if (db) e.BdeCloseDatabase(&db);
  e.BdeExit();
  RemoveTree(folder);
}

// Returns the first failing code. The statement is freed after a failed prepare too, and the
// result of freeing it is dropped so that it cannot hide that code.
uint16_t EngineTest::Sql(const std::string& text) {
  hBdeStmt st = 0;
  uint16_t rc = e.BdeQAlloc(db, &st);
  if (rc) return rc;
  rc = e.BdeQPrepare(st, text.c_str());
  if (!rc) rc = e.BdeQExec(st, nullptr);
  e.BdeQFree(&st);
  return rc;
}

std::string EngineTest::RowText(hBdeCur cur, const void* buf) {
  BdeCursorProps p{};
  e.BdeGetCursorProps(cur, &p);
  std::vector<BdeFieldDesc> f(p.fieldCount);
  e.BdeGetFieldDescs(cur, f.data());
  std::string row;
  for (uint16_t i = 0; i < p.fieldCount; ++i) {
    if (i) row += "|";
    uint8_t value[300] = {};
    uint8_t blank = 0;
    // The engine counts fields from 1, the descriptions in f from 0.
    e.BdeGetField(cur, static_cast<uint16_t>(i + 1), buf, value, &blank);
    // The separator is already written, so a blank field stays visible: 1, blank, T gives "1||T".
    if (blank) continue;
    char text[300] = {};
    switch (f[i].fieldType) {
      case BDE_FLD_STRING: snprintf(text, sizeof text, "%s", reinterpret_cast<char*>(value)); break;
      case BDE_FLD_DATE: {
        int32_t d; memcpy(&d, value, 4);
        uint16_t mo = 0, dd = 0; int16_t y = 0;
        e.BdeDateDecode(d, &mo, &dd, &y);
        snprintf(text, sizeof text, "%02d.%02d.%04d", dd, mo, y);
        break;
      }
      case BDE_FLD_LOGICAL: { int16_t b; memcpy(&b, value, 2); snprintf(text, sizeof text, "%s", b ? "T" : "F"); break; }
      case BDE_FLD_INT16: { int16_t v; memcpy(&v, value, 2); snprintf(text, sizeof text, "%d", v); break; }
      case BDE_FLD_INT32: { int32_t v; memcpy(&v, value, 4); snprintf(text, sizeof text, "%d", v); break; }
      case BDE_FLD_FLOAT: { double v; memcpy(&v, value, 8); snprintf(text, sizeof text, "%g", v); break; }
      // Two decimals are always written, so 10.5 reads "10.50" here but "10.5" as a BDE_FLD_FLOAT.
      case BDE_FLD_BCD: { double v = 0; e.BdeBcdToFloat(value, &v); snprintf(text, sizeof text, "%.2f", v); break; }
      default: snprintf(text, sizeof text, "?"); break;
    }
    row += text;
  }
  return row;
}

uint16_t EngineTest::Query(const std::string& text, std::vector<std::string>& rows, uint32_t liveness) {
  rows.clear();
  hBdeStmt st = 0;
  uint16_t rc = e.BdeQAlloc(db, &st);
  if (rc) return rc;
  hBdeCur cur = 0;
  rc = e.BdeQPrepare(st, text.c_str());
  if (!rc) rc = e.BdeSetProp(st, BDE_PROP_STMT_LIVENESS, liveness);
  if (!rc) rc = e.BdeQExec(st, &cur);
  // The rows are fetched after this, so the cursor has to outlive its statement.
  e.BdeQFree(&st);
  if (rc) return rc;
  BdeCursorProps p{};
  e.BdeGetCursorProps(cur, &p);
  std::vector<uint8_t> buf(p.recordSize);
  while (e.BdeGetNextRecord(cur, BDE_NOLOCK, buf.data(), nullptr) == BDE_OK) rows.push_back(RowText(cur, buf.data()));
  e.BdeCloseCursor(&cur);
  return BDE_OK;
}

// A failed open is recorded but does not stop the test, as gtest's fatal assertions need a void
// function; callers check the cursor for 0.
hBdeCur EngineTest::Open(const char* table, const char* driver, uint16_t mode) {
  hBdeCur cur = 0;
  uint16_t rc = e.BdeOpenTable(db, table, driver, nullptr, nullptr, 0, mode, BDE_SHARED, BDE_XLT_FIELD, 0, &cur);
  EXPECT_EQ(rc, BDE_OK) << table;
  return cur;
}

}  // namespace bde_test
