// Shared set-up of the engine tests: the engine loaded by ordinal from this
// build's folder, one session, one database on a fresh folder.
#pragma once
#include "outside/bde/bde_loader.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include <vector>

namespace bde_test {

bde::EngineEntries& Engine();
std::string ProgramFolder();
std::string FreshFolder(const std::string& name);  // empty folder under %TEMP%

// A field description for table creation.
BdeFieldDesc Field(const char* name, uint16_t type, int16_t units1 = 0, int16_t units2 = 0,
                   uint16_t subType = 0);

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs SQL without an answer; returns the result code.
  uint16_t Sql(const std::string& text);
  // Runs a query into a static answer; rows as text, fields joined by '|'.
  uint16_t Query(const std::string& text, std::vector<std::string>& rows, uint32_t liveness = 2);
  std::string RowText(hBdeCur cur, const void* buf);
  hBdeCur Open(const char* table, const char* driver = nullptr, uint16_t mode = BDE_READWRITE);
  void Close(hBdeCur& cur) { if (cur) Engine().BdeCloseCursor(&cur); }
  int32_t Date(int d, int m, int y) { int32_t v = 0; Engine().BdeDateEncode(m, d, y, &v); return v; }

  bde::EngineEntries& e = Engine();
  hBdeSession session = 0;
  hBdeDb db = 0;
  std::string folder;
};

}  // namespace bde_test
