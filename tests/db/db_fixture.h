// Shared set-up of the database layer's tests: the engine registered from
// this build, a private temporary folder per test process (so that test
// programs running side by side never share a private folder), message
// boxes recorded and answered by script, and a session with a database
// handle on a fresh data folder per test.
#pragma once

#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/message_box.h"
#include "outside/bde/bde_api.h"
#include "tests/db/test_processes.h"

namespace db_test {

std::string ProgramFolder();
// An empty folder under this process's temporary folder.
std::string FreshFolder(const std::string& name);
void RemoveTree(const std::string& folder);
bool FileExists(const std::string& path);

struct RecordedBox {
  std::string Text;
  std::string Caption;
  UINT Style = 0;
  // The second button is the default (No of Yes and No): Enter declines.
  bool DefaultsToSecond() const { return (Style & MB_DEFMASK) == MB_DEFBUTTON2; }
};
// The boxes shown. Looking at the list (its size, an element, a loop over
// it) takes the boxes shown so far: DbTest fails a test that ends with a
// box it never looked at, or with answers no box used.
class TRecordedBoxes {
 public:
  size_t size() const { return Take().size(); }
  bool empty() const { return Take().empty(); }
  const RecordedBox& operator[](size_t i) const { return Take()[i]; }
  const RecordedBox& back() const { return Take().back(); }
  std::vector<RecordedBox>::const_iterator begin() const { return Take().begin(); }
  std::vector<RecordedBox>::const_iterator end() const { return items_.end(); }
  void clear() { items_.clear(), taken_ = 0; }
  void push_back(RecordedBox box) { items_.push_back(std::move(box)); }
  // The boxes shown since the last look.
  std::vector<RecordedBox> Untaken() const { return {items_.begin() + long(taken_), items_.end()}; }

 private:
  const std::vector<RecordedBox>& Take() const {
    taken_ = items_.size();
    return items_;
  }
  std::vector<RecordedBox> items_;
  mutable size_t taken_ = 0;
};
extern TRecordedBoxes Boxes;
// Answers given to the next boxes in order; when none is left a box gets
// OK, or No when it asks.
extern std::deque<int> BoxAnswers;
int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR caption, UINT style);
// Fails the running test for every box not taken and every unused answer.
void FailOnBoxesLeft();

class DbTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs a statement directly; the engine's result.
  uint16_t Sql(const std::string& text);
  // The rows of a query, fields joined by '|' as raw texts.
  std::vector<std::string> Rows(const std::string& query);

  hBdeDb db = 0;
  std::string folder;
  MessageBoxFunction savedBox = nullptr;
};

}  // namespace db_test
