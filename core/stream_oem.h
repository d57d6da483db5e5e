// Stream texts stored in code page 866: the ShortStr and HeapStr stream
// forms converted between code pages 866 (on the stream) and 1251 (in
// memory) by the program-wide conversion rules.
#pragma once

#include "core/stream_base.h"

bool ReadShortOem(TBaseStream &stream, ShortStr &buffer, int max = ShortStr::MaxLength);
bool WriteHeapStrOem(TBaseStream &stream, HeapStr h);
// Converting only when the flag is set.
bool ReadShortOpt(TBaseStream &stream, ShortStr &buffer, int max, bool oem);
bool WriteHeapStrOpt(TBaseStream &stream, HeapStr h, bool oem);
