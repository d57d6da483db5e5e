// Kept translations by statement form (see translation_cache.h).
#include "outside/bde/engine/translation_cache.h"

namespace bde {

namespace {
// Enough for the statement forms of a program's tables; beyond it the
// forms are mostly one-off and all are dropped together.
constexpr size_t kMaxKept = 256;
}  // namespace

bool SameDatePicture(const BdeDateFormat& a, const BdeDateFormat& b) {
  for (size_t i = 0; i < sizeof a.separator; ++i)
    if (a.separator[i] != b.separator[i]) return false;
  return a.mode == b.mode && a.fourDigitYear == b.fourDigitYear && a.yearBiased == b.yearBiased &&
         a.monthLeadingZero == b.monthLeadingZero && a.dayLeadingZero == b.dayLeadingZero;
}

const KeptTranslation* TranslationCache::Find(const std::string& form) const {
  auto it = kept_.find(form);
  return it == kept_.end() ? nullptr : &it->second;
}

void TranslationCache::Keep(const std::string& form, KeptTranslation kept) {
  if (kept_.size() >= kMaxKept && !kept_.count(form)) kept_.clear();
  kept_[form] = std::move(kept);
}

}  // namespace bde
