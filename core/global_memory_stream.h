// TGlobalMemoryStream: a stream over one block of moveable global memory that
// grows in steps (clipboard data, work data that fits in memory).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "core/stream_base.h"

class TGlobalMemoryStream : public TBaseStream {
public:
    // The initial size is rounded up to the step; nullptr when memory is short.
    static TGlobalMemoryStream* Init(std::int32_t initialSize, std::uint16_t blockStep);
    ~TGlobalMemoryStream() noexcept(false) override;

    // Rounds n up to the step and (re)allocates; n = 0 frees the block.
    // Memory short: status -4, false.
    bool SetSize(std::int32_t n);

    // -1 while the status is set.
    std::int32_t Position() override;
    std::int32_t Size() override;
    void Read(void* buffer, std::uint16_t count) override;
    void Write(const void* buffer, std::uint16_t count) override;
    // Moves only with status 0 and a position not beyond the size; otherwise
    // nothing happens and no error is set.
    void Seek(std::int32_t position) override;
    void Truncate() override;

    HGLOBAL Block() const { return block_; }
    // Everything written, as bytes (a file's whole new contents).
    std::vector<std::uint8_t> Contents() const;
    std::int32_t Allocated() const { return allocated_; }

protected:
    explicit TGlobalMemoryStream(std::uint16_t blockStep) : blockStep_(blockStep ? blockStep : 1) {}

private:
    HGLOBAL block_ = nullptr;
    std::int32_t allocated_ = 0;   // always a multiple of the step
    std::int32_t size_ = 0;
    std::int32_t position_ = 0;
    std::uint16_t blockStep_;
};

// The name other parts know it by.
inline bool GlobalMemoryStreamSetSize(TGlobalMemoryStream& stream, std::int32_t n) { return stream.SetSize(n); }
