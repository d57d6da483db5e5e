#include "outside/excelstub/helper_requests.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "outside/excelstub/dispatch_object.h"
#include "outside/office/helper_link.h"
#include "outside/office/wire.h"

namespace lvexcel {

namespace {

std::mutex g_linkMutex;
std::shared_ptr<lvoffice::HelperLink> g_link;

// One connection for the process; a broken one is replaced on the next use
// (a helper or LibreOffice that ended is started again).
std::shared_ptr<lvoffice::HelperLink> Link() {
  std::lock_guard<std::mutex> lock(g_linkMutex);
  if (!g_link || g_link->broken()) {
    g_link.reset();
    std::wstring error;
    uint32_t id = 0, objectClass = 0;
    g_link = lvoffice::HelperLink::Open(&error, &id, &objectClass);
    if (!g_link) throw Refusal{CO_E_SERVER_EXEC_FAILURE, L"LibreOffice cannot be reached: " + error};
  }
  return g_link;
}

// The answer after its status byte; a failure answer becomes a refusal.
std::string Exchange(const std::string& request, int position) {
  std::shared_ptr<lvoffice::HelperLink> link = Link();
  std::string answer;
  std::wstring error;
  HRESULT code = RPC_E_DISCONNECTED;
  if (!link->Exchange(request, &answer, &error, &code)) throw Refusal{code, error};
  lvoffice::WireReader in(answer.data(), answer.size());
  uint8_t status = 1;
  if (!in.U8(&status) || status > 1) throw Refusal{RPC_E_INVALID_DATA, L"malformed answer from the office helper"};
  if (status == 1) {
    uint32_t helperCode = 0;
    std::wstring text;
    if (!in.U32(&helperCode) || !in.Text(&text)) text = L"the office helper failed";
    throw Refusal{kExcelRefused, text.empty() ? L"the office helper failed" : text, position};
  }
  return answer.substr(1);
}

// Files made for the pictures of loaded workbooks; they go with the module.
class PictureFiles {
 public:
  ~PictureFiles() {
    for (const std::wstring& path : paths_) DeleteFileW(path.c_str());
  }
  // A new file holding the image; empty when none can be written.
  std::wstring Write(const std::string& image) {
    wchar_t folder[MAX_PATH + 1] = {}, path[MAX_PATH + 1] = {};
    if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, L"lvx", 0, path)) return {};
    std::lock_guard<std::mutex> lock(mutex_);
    paths_.push_back(path);
    FILE* file = _wfopen(path, L"wb");
    if (!file) return {};
    const bool written = fwrite(image.data(), 1, image.size(), file) == image.size();
    if (fclose(file) != 0 || !written) return {};
    return path;
  }

 private:
  std::mutex mutex_;
  std::vector<std::wstring> paths_;
};

PictureFiles g_pictureFiles;

}  // namespace

void StoreWorkbook(const Workbook& book, const std::wstring& path, FileKind kind) {
  std::string answer = Exchange(EncodeStoreRequest(book, path, kind), -1);
  // The answer is the empty value.
  if (answer.size() != 2 || answer[0] != 0 || answer[1] != 0)
    throw Refusal{RPC_E_INVALID_DATA, L"malformed answer from the office helper"};
}

std::shared_ptr<Workbook> LoadWorkbook(const std::wstring& path, int position) {
  std::string answer = Exchange(EncodeLoadRequest(path), position);
  auto book = std::make_shared<Workbook>();
  std::wstring why;
  if (!DecodeSheets(answer.data(), answer.size(), book.get(), &why)) throw Refusal{RPC_E_INVALID_DATA, why};
  for (const auto& sheet : book->sheets)
    for (const auto& shape : sheet->shapes) {
      if (shape->pictureData.empty()) continue;
      shape->picture = g_pictureFiles.Write(shape->pictureData);
      shape->pictureData.clear();
      if (shape->picture.empty()) throw Refusal{kExcelRefused, L"A picture of the workbook cannot be kept"};
    }
  book->path = path;
  return book;
}

}  // namespace lvexcel
