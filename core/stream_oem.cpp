// Stream texts in code page 866.
#include "core/stream_oem.h"

#include "core/code_page.h"

bool ReadShortOem(TBaseStream &stream, ShortStr &buffer, int max) { return ReadShortOpt(stream, buffer, max, true); }

bool WriteHeapStrOem(TBaseStream &stream, HeapStr h) { return WriteHeapStrOpt(stream, h, true); }

bool ReadShortOpt(TBaseStream &stream, ShortStr &buffer, int max, bool oem)
{
    // max limits the stored 866 bytes, before conversion; after a failed read nothing is
    // converted.
    if (!stream.ReadShort(buffer, max))
        return false;
    if (oem)
        OemToAnsiShort(buffer);
    return true;
}

bool WriteHeapStrOpt(TBaseStream &stream, HeapStr h, bool oem)
{
    // A null string needs no conversion and goes to the plain form, which stores it as one zero
    // byte.
    if (!oem || !h)
        return stream.WriteHeapStr(h);
    // The conversion works in place, so it is done on a copy and the caller's string stays in
    // 1251.
    ShortStr copy(HeapStrView(h));
    AnsiToOemShort(copy);
    return stream.WriteShort(copy);
}
