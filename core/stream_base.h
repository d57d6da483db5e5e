// TBaseStream: the base of every stream of the program (files, memory,
// clipboard, work streams). A stream keeps a status code; after the first
// error reads yield zero-filled data and writes do nothing, so callers write
// or read a whole record and test the status once. Typed values are stored
// little-endian; the string forms are those of ShortStr, HeapStr and CStr.
//
// Stream forms:
//   ShortStr      length byte, then the text bytes
//   HeapStr       as ShortStr; nullptr is one zero byte; length 0 reads nullptr
//   CStr          16-bit length (LE), then the text bytes, no nul; nullptr is
//                 length 0 and length 0 reads nullptr
//   sized record  the record's own 16-bit size (counting the two size bytes),
//                 then the rest of the record
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/root_object.h"
#include "core/short_str.h"

// Status codes of every stream.
enum : std::int32_t {
    StreamOk = 0,
    StreamPositionError = -1,   // positioning or size query failed; memory streams: seek beyond the data
    StreamOpenError = -2,       // open or creation failed
    StreamReadError = -3,       // read failed, read past the end, stored data too long for its target
    StreamWriteError = -4,      // write failed; memory streams: memory exhausted
};

class TBaseStream : public TRootObject {
public:
    std::int32_t Status = StreamOk;
    std::int32_t ErrorInfo = 0;

    // Virtual operations, in the order of the stream family.
    virtual void SetError(std::int32_t code, std::int32_t info);
    // Memory and clipboard streams have no flush; calling it is a programming error.
    virtual void Flush();
    virtual std::int32_t Position() = 0;
    virtual std::int32_t Size() = 0;
    // A failed or short read fills the whole target with zero bytes.
    virtual void Read(void* buffer, std::uint16_t count) = 0;
    virtual void Write(const void* buffer, std::uint16_t count) = 0;
    virtual void Seek(std::int32_t position) = 0;
    // Cuts the data at the current position.
    virtual void Truncate() = 0;
    // Stored data does not fit its target; the base does nothing, file streams
    // tell the user.
    virtual void ReportBadData();

    // ---- typed operations ----
    void ResetStatus() { Status = StreamOk; ErrorInfo = 0; }
    bool ReadOk(void* buffer, std::uint16_t count) { Read(buffer, count); return Status == StreamOk; }
    bool WriteOk(const void* buffer, std::uint16_t count) { Write(buffer, count); return Status == StreamOk; }
    bool SeekOk(std::int32_t position) { Seek(position); return Status == StreamOk; }
    bool AtEnd() { return Position() >= Size(); }

    // Little-endian arithmetic values (the target is little-endian too).
    template <class T>
    T ReadValue()
    {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
        T value{};
        Read(&value, sizeof(T));
        return value;
    }
    template <class T>
    void WriteValue(T value)
    {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
        Write(&value, sizeof(T));
    }
    std::uint8_t ReadByte() { return ReadValue<std::uint8_t>(); }
    std::uint16_t ReadWord() { return ReadValue<std::uint16_t>(); }
    std::int16_t ReadInt16() { return ReadValue<std::int16_t>(); }
    std::int32_t ReadInt32() { return ReadValue<std::int32_t>(); }
    std::uint32_t ReadDWord() { return ReadValue<std::uint32_t>(); }
    std::int64_t ReadInt64() { return ReadValue<std::int64_t>(); }
    double ReadDouble() { return ReadValue<double>(); }
    void WriteByte(std::uint8_t v) { WriteValue(v); }
    void WriteWord(std::uint16_t v) { WriteValue(v); }
    void WriteInt16(std::int16_t v) { WriteValue(v); }
    void WriteInt32(std::int32_t v) { WriteValue(v); }
    void WriteDWord(std::uint32_t v) { WriteValue(v); }
    void WriteInt64(std::int64_t v) { WriteValue(v); }
    void WriteDouble(double v) { WriteValue(v); }

    // Reads a ShortStr of at most max characters. A longer stored text calls
    // ReportBadData, sets the status to -3 (when the report did not set one),
    // leaves the buffer empty and yields false.
    bool ReadShort(ShortStr& buffer, int max = ShortStr::MaxLength);
    bool WriteShort(const ShortStr& text);
    // nullptr for length 0 (or a failed read).
    HeapStr ReadHeapStr();
    bool WriteHeapStr(HeapStr h);
    // ReadShort with maximum 255, then AssignHeapStr.
    bool ReadIntoHeapStr(HeapStr& h);
    // New heap CStr (free with CStrFree), nullptr for length 0 or a failed read.
    char* ReadCStr();
    // Texts over 65535 bytes are stored cut at 65535.
    bool WriteCStr(const char* text);
    // Reads a record stored with its own 16-bit size into a target of size
    // bytes: a longer stored record fills the target and skips the surplus, a
    // shorter one leaves the rest of the target zero. The target's first two
    // bytes receive min(stored, size). False only when the size cannot be read.
    bool ReadSizedRecord(void* buffer, std::uint16_t size);
    // Reads count bytes from source and writes them here, 1024 at a time.
    void CopyFromStream(TBaseStream& source, std::int32_t count);
    // Reads count bytes from here and writes them to target, 4096 at a time;
    // stops at the first failed read or when the target's status is set.
    void CopyToStream(TBaseStream& target, std::int32_t count);
};
