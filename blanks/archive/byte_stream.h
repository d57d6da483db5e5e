// A stream over a byte vector: archive files are read whole into one and
// new file contents are built in one before they go to disk. Reads past the
// data fail with the read status instead of touching memory beyond it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/stream_base.h"

class TByteStream : public TBaseStream {
public:
    TByteStream() = default;
    explicit TByteStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    std::int32_t Position() override { return position_; }
    std::int32_t Size() override { return static_cast<std::int32_t>(bytes_.size()); }
    void Read(void* buffer, std::uint16_t count) override;
    void Write(const void* buffer, std::uint16_t count) override;
    void Seek(std::int32_t position) override;
    void Truncate() override { bytes_.resize(static_cast<std::size_t>(position_)); }
    void Flush() override {}

    const std::vector<std::uint8_t>& Bytes() const noexcept { return bytes_; }
    std::vector<std::uint8_t> TakeBytes() noexcept { position_ = 0; return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
    std::int32_t position_ = 0;
};
