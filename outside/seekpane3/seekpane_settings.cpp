// seekpane3.dll: the settings block that the program keeps for the control
// (in "seekpane.cfg") and hands back at the next start. Layout, little-endian:
//   0  "SKP3"
//   4  u16 version (1)
//   6  u32 options of the last find (kSeekOption* bits)
//  10  u16 count of texts, then each: u16 length in characters (at most
//      kLongestText), the UTF-16 characters
// Texts: 0 the last searched text, 1 the key of the last category; later
// versions may add texts, which this one skips. A block that does not read
// whole is refused and changes nothing.
#include <algorithm>
#include <cstring>

#include "outside/seekpane3/seekpane_state.h"

namespace {

constexpr char kMagic[4] = {'S', 'K', 'P', '3'};
constexpr uint16_t kVersion = 1;
constexpr uint16_t kLongestText = 4096;
constexpr uint16_t kMostTexts = 64;

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  PutU16(out, uint16_t(v));
  PutU16(out, uint16_t(v >> 16));
}
void PutText(std::vector<uint8_t>& out, const std::wstring& text) {
  const size_t length = std::min<size_t>(text.size(), kLongestText);
  PutU16(out, uint16_t(length));
  for (size_t i = 0; i < length; ++i) PutU16(out, uint16_t(text[i]));
}

class TReader {
 public:
  TReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool U16(uint16_t& v) {
    if (size_ - at_ < 2) return false;
    v = uint16_t(data_[at_] | data_[at_ + 1] << 8);
    at_ += 2;
    return true;
  }
  bool U32(uint32_t& v) {
    uint16_t lo = 0, hi = 0;
    if (!U16(lo) || !U16(hi)) return false;
    v = uint32_t(lo) | uint32_t(hi) << 16;
    return true;
  }
  bool Text(std::wstring& text) {
    uint16_t length = 0;
    if (!U16(length) || length > kLongestText || size_ - at_ < size_t(length) * 2) return false;
    text.assign(length, L'\0');
    for (auto& c : text) {
      uint16_t v = 0;
      U16(v);
      c = wchar_t(v);
    }
    return true;
  }
  bool Bytes(void* out, size_t count) {
    if (size_ - at_ < count) return false;
    std::memcpy(out, data_ + at_, count);
    at_ += count;
    return true;
  }
  bool AtEnd() const { return at_ == size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

std::vector<uint8_t> WriteSettings(const TEnv& env) {
  std::vector<uint8_t> out(kMagic, kMagic + 4);
  PutU16(out, kVersion);
  PutU32(out, env.LastOptions);
  PutU16(out, 2);
  PutText(out, env.LastText);
  PutText(out, env.LastKey);
  return out;
}

bool ReadSettings(TEnv& env, const uint8_t* data, size_t size) {
  if (data == nullptr) return false;
  TReader in(data, size);
  char magic[4] = {};
  uint16_t version = 0, count = 0;
  uint32_t options = 0;
  if (!in.Bytes(magic, 4) || std::memcmp(magic, kMagic, 4) != 0) return false;
  if (!in.U16(version) || version < kVersion || !in.U32(options) || !in.U16(count) || count > kMostTexts)
    return false;
  std::vector<std::wstring> texts(count);
  for (auto& text : texts)
    if (!in.Text(text)) return false;
  if (!in.AtEnd()) return false;
  env.LastOptions = options & (kSeekOptionIgnoreCase | kSeekOptionWildcards | kSeekOptionSubfolders);
  env.LastText = count > 0 ? texts[0] : std::wstring();
  env.LastKey = count > 1 ? texts[1] : std::wstring();
  return true;
}
