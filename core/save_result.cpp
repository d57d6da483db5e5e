// The report of failed saves.
#include "core/save_result.h"

#include "core/message_box.h"
#include "core/res_text.h"

namespace {

// "Не всё удалось сохранить ...", "%s: ... в файле %s", "%s: ... не сохранены"
constexpr std::uint16_t kTextSavesFailed = 24900;
constexpr std::uint16_t kTextSaveKeptIn = 24901;
constexpr std::uint16_t kTextSaveLost = 24902;

}  // namespace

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
