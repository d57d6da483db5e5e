// Stream forms of the objects the configuration file carries for other
// parts (see config_objects.h for the layouts).
#include "app/config_objects.h"

#include <algorithm>
#include <cstring>

#include "app/config_stream.h"
#include "core/code_page.h"
#include "core/res_text.h"

// Converts the funds movement settings between their record and the layouts of the configuration
// file's versions, and holds the program-wide objects that file fills. Loading gathers the new
// values in local copies and assigns the record only after the last read succeeded, so a damaged
// file leaves the settings as they were. Storing knows just the newest layout.
std::unique_ptr<TConfigObjects> ConfigObjects;

namespace {

// A text stored in code page 866 when conversion is on.
bool ReadOemText(TBaseStream& stream, ShortStr& text, int max) {
  if (!ReadLimitedShort(stream, text, max)) return false;
  OemToAnsiShort(text);
  return true;
}

// The text is taken by value because the conversion works in place; the caller's text stays
// unconverted.
bool WriteOemText(TBaseStream& stream, ShortStr text) {
  AnsiToOemShort(text);
  return stream.WriteShort(text);
}

}  // namespace

// ------------------------------------------------------ funds movement --

TFundsMovementSettings::TFundsMovementSettings() {
  Record.First = Today();
  Record.Last = Record.First;
}

ShortStr TFundsMovementSettings::AccountCode() const {
  int length = std::min<int>(Record.Code[0], 50);
  return ShortStr(std::string_view(reinterpret_cast<const char*>(Record.Code + 1), size_t(length)));
}

void TFundsMovementSettings::SetAccountCode(const ShortStr& code) {
  ShortStr cut = code;
  cut.CutAt(50);
  // Clearing first leaves no characters of a longer former code behind; the length byte and 50
  // characters just fit the 51 bytes.
  std::memset(Record.Code, 0, sizeof Record.Code);
  std::memcpy(Record.Code, cut.Raw(), size_t(cut.Length() + 1));
}

bool TFundsMovementSettings::LoadFromStream(TBaseStream& stream, int version) {
  TFundsMovementRecord read = Record;
  ShortStr code;
  if (version <= 3) {
    if (!ReadOemText(stream, code, 50)) return false;
    read.First = read.Last = Today();
    Record = read;
    SetAccountCode(code);
    return true;
  }
  if (version <= 5) {
    read.First = stream.ReadWord();
    read.Last = stream.ReadWord();
    uint8_t raw[14] = {};
    stream.Read(raw, sizeof raw);
    stream.Read(read.Further, sizeof read.Further);
    if (stream.Status != StreamOk) return false;
    Record = read;
    SetAccountCode(ShortStr(std::string_view(reinterpret_cast<const char*>(raw + 1), std::min<size_t>(raw[0], 13))));
    return true;
  }
  if (!ReadOemText(stream, code, 50)) return false;
  TFundsMovementSettings copy;
  copy.Record = read;
  copy.SetAccountCode(code);
  uint8_t block[36] = {};
  if (!stream.ReadOk(block, sizeof block)) return false;
  // The 36 bytes are two days of 2 bytes, the code's length byte and its first 31 characters. Of a
  // 40-character code, characters 32 to 40 therefore come from the text read before, which is why
  // SetAccountCode has to run ahead of this copy.
  std::memcpy(&copy.Record, block, sizeof block);
  // The code field's own length byte came with the block: keep it sane.
  if (copy.Record.Code[0] > 50) copy.Record.Code[0] = 50;
  Record = copy.Record;
  return true;
}

bool TFundsMovementSettings::StoreToStream(TBaseStream& stream) const {
  WriteOemText(stream, AccountCode());
  stream.Write(&Record, 36);
  return stream.Status == StreamOk;
}

