// Scratch files that delete themselves, and the guard that keeps the user's
// clipboard text across the copy and paste that exporters do inside office
// applications. Only the three text formats survive; the restore empties the
// clipboard first.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tblx {

class TempFile {
 public:
  TempFile() = default;
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Creates an empty "tblx*.tmp" in the temporary folder and owns it.
  std::wstring Create();
  std::wstring Path() const { return path_; }

 private:
  std::wstring path_;
  bool owned_ = false;
};

// Opens the clipboard without an owner window, 10 attempts 50 ms apart.
class ClipboardOpener {
 public:
  ClipboardOpener();
  ~ClipboardOpener() { Close(); }
  ClipboardOpener(const ClipboardOpener&) = delete;
  ClipboardOpener& operator=(const ClipboardOpener&) = delete;

  bool IsOpen() const { return opened_; }
  void Close();

 private:
  bool opened_ = false;
};

class ClipboardGuard {
 public:
  ClipboardGuard();
  ~ClipboardGuard();
  ClipboardGuard(const ClipboardGuard&) = delete;
  ClipboardGuard& operator=(const ClipboardGuard&) = delete;

 private:
  std::map<unsigned, std::vector<unsigned char>> saved_;
};

}  // namespace tblx
