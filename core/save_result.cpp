// The report of failed saves.
#include "core/save_result.h"

#include "core/file_swap.h"
#include "core/message_box.h"
#include "core/res_text.h"

namespace {

// "Не всё удалось сохранить ...", "%s: ... в файле %s", "%s: ... не сохранены"
constexpr std::uint16_t kTextSavesFailed = 24900;
constexpr std::uint16_t kTextSaveKeptIn = 24901;
constexpr std::uint16_t kTextSaveLost = 24902;

// How long a save waits for readers of the old file to let it go.
constexpr unsigned long kSaveSwapWaitMs = 2000;

}  // namespace

TSaveResult SaveFileSwappedIn(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  if (ReplaceWholeFileLocked(name, bytes, kSaveSwapWaitMs)) return TSaveResult::Done(name);
  return TSaveResult::NotSaved(name, KeepUnsavedCopy(name, bytes));
}

std::string FailedSavesText(const std::vector<TSaveResult>& saves) {
  std::string lines;
  for (const TSaveResult& save : saves) {
    if (!save.Failed()) continue;
    lines += '\n';
    lines += save.KeptCopy.empty() ? ResTextWith(kTextSaveLost, {save.File})
                                   : ResTextWith(kTextSaveKeptIn, {save.File, save.KeptCopy});
  }
  if (lines.empty()) return lines;
  return ResText(kTextSavesFailed) + lines;
}

bool ReportFailedSaves(const std::vector<TSaveResult>& saves) {
  const std::string text = FailedSavesText(saves);
  if (text.empty()) return true;
  ShowErrorBox(nullptr, text);
  return false;
}
