// Memory that runs out at 4096 bytes, as the real one does at a large
// limit: work and spill streams under it spill to a file early.
#pragma once

#include "core/global_memory_stream.h"

struct ScarceMemoryStream : TGlobalMemoryStream {
    static constexpr std::int32_t kLimit = 4096;
    ScarceMemoryStream() : TGlobalMemoryStream(1024) {}
    void Write(const void *buffer, std::uint16_t count) override
    {
        if (Status == StreamOk && Position() + count > kLimit) {
            SetError(StreamWriteError, 0);
            return;
        }
        TGlobalMemoryStream::Write(buffer, count);
    }
};
