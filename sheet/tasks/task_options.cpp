// TaskOptions: the parsed option text of one export call.
#include "sheet/tasks/task_options.h"

#include <windows.h>

#include <cstdlib>
#include <vector>

#include "sheet/tasks/text_convert.h"
#include "sheet/tasks/text_routines.h"

namespace tblx {
namespace {

// Stores the choices of one export call, filled by parsing or by the setters. ParseW and ParseA
// widen the text and share Parse, which resets all four fields first, so a setter has to be called
// after parsing for its value to last.
class TaskOptions : public ITaskOptions {
 public:
  std::wstring GetOutputPath() const override { return outputPath_; }
  void SetOutputPath(const std::wstring& path) override { outputPath_ = path; }
  bool GetClose() const override { return close_; }
  void SetClose(bool value) override { close_ = value; }
  bool GetAdd() const override { return add_; }
  void SetAdd(bool value) override { add_ = value; }
  std::wstring GetAddValue() const override { return addValue_; }
  void SetAddValue(const std::wstring& value) override { addValue_ = value; }

  bool ParseW(const wchar_t* text) override { return Parse(WideFromWide(text)); }
  bool ParseA(const char* text) override { return Parse(WideFromAnsi(text)); }

 private:
  bool Parse(const std::wstring& text);

  std::wstring outputPath_;
  bool close_ = false;
  bool add_ = false;
  std::wstring addValue_;
};

// Stops at the first unknown word, and what was read before it stays set: "a.txt>CLOSE>x" returns
// false with close_ true.
bool TaskOptions::Parse(const std::wstring& text) {
  outputPath_.clear();
  addValue_.clear();
  close_ = add_ = false;
  if (text.empty()) return true;

  std::vector<std::wstring> items;
  // Empty parts are kept so that items[0] is always the path: ">CLOSE" gives an empty path and the
  // word CLOSE. A trailing '>' therefore yields an empty word, which is refused.
  SplitText(text, L'>', true, items);

  std::wstring path = items[0];
  TrimBlanks(path);
  if (!path.empty()) {
    wchar_t full[260];
    // Resolves a relative path against the current directory of the process.
    if (_wfullpath(full, path.c_str(), 260)) outputPath_ = full;
  }
  for (size_t i = 1; i < items.size(); ++i) {
    std::wstring item = items[i];
    TrimBlanks(item);
    std::wstring upper = item;
    if (!upper.empty()) CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    if (upper == L"CLOSE") {
      close_ = true;
    } else if (upper.compare(0, 3, L"ADD") == 0) {
      add_ = true;
      size_t eq = item.find(L'=');
      // Cut from item, not from upper, to keep the case: "add=Sum" gives "Sum".
      if (eq != std::wstring::npos) addValue_ = item.substr(eq + 1);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<ITaskOptions> MakeTaskOptions() { return std::make_unique<TaskOptions>(); }

}  // namespace tblx
