/*
 * Keeps the data and one position that stays between 0 and the size; Read and Write move it on,
 * and the first failure sets Status, after which both do nothing more.
 */
#include "blanks/archive/byte_stream.h"

#include <cstring>

void TByteStream::Read(void* buffer, std::uint16_t count)
{
    // The subtraction cannot wrap, as the position is at most the size. A short read takes no part
    // of the data: the buffer is zeroed.
    if (Status != StreamOk || count > bytes_.size() - static_cast<std::size_t>(position_)) {
        std::memset(buffer, 0, count);
        if (Status == StreamOk)
            SetError(StreamReadError, 0);
        return;
    }
    std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
}

void TByteStream::Write(const void* buffer, std::uint16_t count)
{
    if (Status != StreamOk)
        return;
    const std::size_t end = static_cast<std::size_t>(position_) + count;
    if (end > bytes_.size())
        bytes_.resize(end);
    std::memcpy(bytes_.data() + position_, buffer, count);
    position_ = static_cast<std::int32_t>(end);
}

void TByteStream::Seek(std::int32_t position)
{
    if (position < 0 || static_cast<std::size_t>(position) > bytes_.size()) {
        SetError(StreamPositionError, 0);
        return;
    }
    position_ = position;
}
