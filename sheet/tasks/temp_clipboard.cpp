// TempFile, ClipboardOpener and ClipboardGuard.
#include "sheet/tasks/temp_clipboard.h"

#include <windows.h>

#include <cstring>

namespace tblx {
namespace {

// Another process may hold the clipboard for a moment; about half a second
// of retries covers the usual clipboard viewers and managers.
const int kClipboardAttempts = 10;
const DWORD kClipboardRetryMs = 50;

bool OpenClipboardWithRetries() {
  for (int i = 0; i < kClipboardAttempts; ++i) {
    if (OpenClipboard(nullptr)) return true;
    Sleep(kClipboardRetryMs);
  }
  return false;
}

const unsigned kSavedFormats[] = {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT};

}  // namespace

TempFile::~TempFile() {
  if (owned_) DeleteFileW(path_.c_str());
}

std::wstring TempFile::Create() {
  wchar_t folder[MAX_PATH + 1] = {};
  wchar_t name[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, folder);
  GetTempFileNameW(folder, L"tblx", 0, name);
  path_ = name;
  owned_ = true;
  return path_;
}

ClipboardOpener::ClipboardOpener() : opened_(OpenClipboardWithRetries()) {}

void ClipboardOpener::Close() {
  if (opened_) CloseClipboard();
  opened_ = false;
}

ClipboardGuard::ClipboardGuard() {
  if (!OpenClipboardWithRetries()) return;
  for (unsigned format : kSavedFormats) {
    HANDLE data = GetClipboardData(format);
    if (!data) continue;
    SIZE_T size = GlobalSize(data);
    if (size == 0) continue;
    const void* bytes = GlobalLock(data);
    if (!bytes) continue;
    auto& entry = saved_[format];
    entry.assign(static_cast<const unsigned char*>(bytes), static_cast<const unsigned char*>(bytes) + size);
    GlobalUnlock(data);
  }
  CloseClipboard();
}

ClipboardGuard::~ClipboardGuard() {
  if (!OpenClipboardWithRetries()) return;
  EmptyClipboard();
  for (const auto& [format, bytes] : saved_) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block) continue;
    void* target = GlobalLock(block);
    if (!target) {
      GlobalFree(block);
      continue;
    }
    std::memcpy(target, bytes.data(), bytes.size());
    GlobalUnlock(block);
    // The clipboard owns a block it accepted; one it refused is still ours.
    if (!SetClipboardData(format, block)) GlobalFree(block);
  }
  CloseClipboard();
}

}  // namespace tblx
