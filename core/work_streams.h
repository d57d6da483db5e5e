// Work streams for scratch data: CreateWorkStream picks memory or a
// temporary file by the program's work-stream mode, and TSpillStream moves
// its data from memory to a temporary file when memory runs out, so that
// large work data degrades to disk instead of failing.
#pragma once

#include <cstdint>

#include "core/root_object.h"
#include "core/stream_base.h"

// Program-wide mode (set by the application at start-up and from its
// settings): 0 memory only; 1 and 3 memory first, then a temporary file;
// 2 a temporary file first, then memory.
std::uint8_t WorkStreamMode();
void SetWorkStreamMode(std::uint8_t mode);

enum : std::uint16_t {
    WorkStreamLargeBuffer = 1, // a 32768-byte file buffer instead of 4096
};
constexpr std::uint16_t kWorkMemoryStep = 32768;

constexpr std::uint16_t kTextNoWorkStream = 12062;
constexpr std::uint16_t kTextNoWorkStreamHint = 12063;

// A stream for about size bytes; nullptr (after telling the user) when
// neither memory nor a temporary file can be had.
TBaseStream *CreateWorkStream(std::int32_t size, std::uint16_t flags);

// How work streams get their memory; tests point it at a stream with a
// small limit to make memory run out.
using WorkMemoryStreamMaker = TBaseStream *(*)(std::int32_t size);
extern WorkMemoryStreamMaker MakeWorkMemoryStream;
TBaseStream *DefaultWorkMemoryStream(std::int32_t size);

class TSpillStream : public TBaseStream {
public:
    TBaseStream *Inner = nullptr;
    std::uint16_t Flags = 0;

    // Registered as a temporary object from construction to destruction.
    static TSpillStream *Init(std::int32_t size, std::uint16_t flags);
    ~TSpillStream() noexcept(false) override;

    void ResetStatus();
    std::int32_t Position() override;
    std::int32_t Size() override;
    void Read(void *buffer, std::uint16_t count) override;
    // Memory exhausted: the data moves to a new work stream and the write is
    // repeated there.
    void Write(const void *buffer, std::uint16_t count) override;
    void Seek(std::int32_t position) override;
    void Truncate() override;

private:
    TSpillStream() = default;
    void TakeInnerStatus();
    // Moves the whole inner stream into a new work stream of at least
    // wanted bytes; false (status set) when that fails.
    bool Spill(std::int32_t wanted);
};

// A root object that owns a stream handed to it (record stores, printing).
class TStreamBackedStore : public TRootObject {
public:
    TBaseStream *Stream = nullptr;

    // nullptr when the stream is nullptr.
    static TStreamBackedStore *Create(TBaseStream *stream);
    ~TStreamBackedStore() noexcept(false) override { DisposeObject(Stream); }

protected:
    explicit TStreamBackedStore(TBaseStream *stream) : Stream(stream) {}
};
