// Silent, bounded reads of the shell's stored files.
#include "app/config_stream.h"

bool ReadLimitedShort(TBaseStream& stream, ShortStr& text, int max) {
  // A length byte can never exceed 255, so the stream's own check stays quiet.
  if (!stream.ReadShort(text, ShortStr::MaxLength)) return false;
  if (text.Length() > max) {
    text = ShortStr();
    stream.SetError(StreamReadError, 0);
    return false;
  }
  return true;
}

bool SkipShort(TBaseStream& stream) {
  ShortStr dropped;
  return ReadLimitedShort(stream, dropped);
}
