// TGlobalMemoryStream: data in one moveable global-memory block.
#include "core/global_memory_stream.h"

#include <cstring>
#include <new>

namespace {
// With step 16, 10 gives 16 and 32 stays 32; zero and negative sizes give 0.
std::int32_t RoundUp(std::int32_t n, std::uint16_t step)
{
    return n <= 0 ? 0 : ((n + step - 1) / step) * step;
}
}  // namespace

// initialSize only reserves memory: the stream starts empty, with size and position 0.
TGlobalMemoryStream* TGlobalMemoryStream::Init(std::int32_t initialSize, std::uint16_t blockStep)
{
    auto* stream = new (std::nothrow) TGlobalMemoryStream(blockStep);
    if (stream == nullptr)
        return nullptr;
    if (initialSize > 0 && !stream->SetSize(initialSize)) {
        DisposeObject(stream);
        return nullptr;
    }
    stream->size_ = 0;
    return stream;
}

TGlobalMemoryStream::~TGlobalMemoryStream() noexcept(false)
{
    if (block_)
        GlobalFree(block_);
}

// Changes the allocation alone; size_ and position_ are left to the caller, as Write and Truncate
// do.
bool TGlobalMemoryStream::SetSize(std::int32_t n)
{
    const std::int32_t wanted = RoundUp(n, blockStep_);
    if (wanted == allocated_)
        return true;
    if (wanted == 0) {
        GlobalFree(block_);
        block_ = nullptr;
        allocated_ = 0;
        return true;
    }
    // The result goes to fresh first, because a failed GlobalReAlloc leaves the old block valid
    // and block_ must still own it.
    HGLOBAL fresh = block_ ? GlobalReAlloc(block_, wanted, GMEM_MOVEABLE)
                           : GlobalAlloc(GMEM_MOVEABLE, wanted);
    if (fresh == nullptr) {
        SetError(StreamWriteError, 0);
        return false;
    }
    block_ = fresh;
    allocated_ = wanted;
    return true;
}

std::int32_t TGlobalMemoryStream::Position() { return Status == StreamOk ? position_ : -1; }

// Works whatever the status is. A block that cannot be locked gives an empty result rather than
// zeros.
std::vector<std::uint8_t> TGlobalMemoryStream::Contents() const
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size_ > 0 ? size_ : 0));
    if (bytes.empty() || block_ == nullptr)
        return bytes;
    if (const void* data = GlobalLock(block_)) {
        std::memcpy(bytes.data(), data, bytes.size());
        GlobalUnlock(block_);
    } else {
        bytes.clear();
    }
    return bytes;
}

std::int32_t TGlobalMemoryStream::Size() { return Status == StreamOk ? size_ : -1; }

// All or nothing: with size 10 and position 8, a read of 4 sets the error, fills the buffer with
// zeros and leaves the position. Later reads give zeros too while the status stays set.
void TGlobalMemoryStream::Read(void* buffer, std::uint16_t count)
{
    if (Status == StreamOk && position_ + count <= size_) {
        // An empty stream may have no block to lock, so a read of 0 bytes stops here.
        if (count) {
            const auto* data = static_cast<const std::uint8_t*>(GlobalLock(block_));
            std::memcpy(buffer, data + position_, count);
            GlobalUnlock(block_);
            position_ += count;
        }
        return;
    }
    if (Status == StreamOk)
        SetError(StreamReadError, 0);
    std::memset(buffer, 0, count);
}

void TGlobalMemoryStream::Write(const void* buffer, std::uint16_t count)
{
    if (count == 0 || Status != StreamOk)
        return;
    const std::int32_t end = position_ + count;
    if (end > allocated_ && !SetSize(end))
        return;
    // The block is moveable, so its address is fetched anew for each access and holds only until
    // the unlock.
    auto* data = static_cast<std::uint8_t*>(GlobalLock(block_));
    std::memcpy(data + position_, buffer, count);
    GlobalUnlock(block_);
    position_ = end;
    // Overwriting earlier bytes leaves the size alone; only a write past the end raises it.
    if (end > size_)
        size_ = end;
}

void TGlobalMemoryStream::Seek(std::int32_t position)
{
    if (Status == StreamOk && position >= 0 && position <= size_)
        position_ = position;
}

// Cuts the data at the current position; at position 0 the block is freed. The size follows only
// once the allocation has succeeded.
void TGlobalMemoryStream::Truncate()
{
    if (Status != StreamOk)
        return;
    if (SetSize(position_))
        size_ = position_;
}
