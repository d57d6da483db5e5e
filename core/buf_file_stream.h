// TBufFileStream: the buffered stream over a Windows file that every file
// format of the program is read and written through, with its open modes and
// the retry question for file errors that can go away.
//
// The buffer holds one window of the file starting at BufferPos; Offset is
// the stream position inside it, Fill the number of valid bytes, Dirty says
// bytes are not yet in the file. Small typed reads never reach Windows.
//
// Ending a stream: CloseStream (flush, close, keep the file) is how every
// reader and writer finishes with a file it keeps. DisposeObject abandons the
// stream: unwritten bytes are dropped and a file the stream itself created
// (create mode, an open-or-create that found no file) is deleted, so a
// half-written file does not stay behind. A file that existed before the
// stream opened it is never deleted by disposal.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/short_str.h"
#include "core/stream_base.h"

// Open modes: a base mode plus flags.
enum : std::uint16_t {
    FileModeCreate = 0x3C00,    // read and write, always create (truncate)
    FileModeRead = 0x3D00,      // read, open existing; others may read and write
    FileModeWrite = 0x3D01,     // write, open existing
    FileModeReadWrite = 0x3D02, // read and write, open existing
    FileFlagNoRetry = 0x10,     // fail at once; modes Write/ReadWrite create a missing file
    FileFlagTemporary = 0x20,   // exclusive, delete-on-close, temporary attribute
    FileFlagAppend = 0x80,      // every block write goes to the end of the file
};

constexpr std::uint16_t kDefaultFileBuffer = 4096;
constexpr std::uint16_t kMinFileBuffer = 128;

class TBufFileStream : public TBaseStream {
public:
    HANDLE Handle = INVALID_HANDLE_VALUE;
    char FileName[256] = {};
    DWORD Access = 0;
    std::int32_t Temporary = 0;
    std::int32_t AppendMode = 0;
    std::uint8_t *Buffer = nullptr;
    std::int32_t FileSize = 0;
    std::int32_t BufferPos = 0;
    std::uint16_t BufSize = 0;
    std::uint16_t Offset = 0;
    std::uint16_t Fill = 0;
    bool Dirty = false;
    // The stream made the file: disposal may delete it.
    bool CreatedFile = false;

    // nullptr on failure (see Open).
    static TBufFileStream *Init(const ShortStr &name, std::uint16_t mode, std::uint16_t bufferSize = 0);
    // Exactly these Windows arguments, no retry question; on failure the
    // Windows error code is in errorCode.
    static TBufFileStream *InitEx(const ShortStr &name, DWORD access, DWORD sharing, DWORD creation, DWORD attributes,
                                  bool append, DWORD &errorCode, std::uint16_t bufferSize = 0);

    // Drops unwritten bytes, closes, deletes the file when the stream made
    // it (Windows deletes temporary files itself).
    ~TBufFileStream() noexcept(false) override;

    void Flush() override;
    std::int32_t Position() override;
    std::int32_t Size() override;
    void Read(void *buffer, std::uint16_t count) override;
    void Write(const void *buffer, std::uint16_t count) override;
    // Beyond the end is allowed: a read there fails, a write extends the file.
    void Seek(std::int32_t position) override;
    void Truncate() override;
    // Status -3 and an error box naming the file.
    void ReportBadData() override;
    // Flushes, closes and keeps the file.
    virtual void CloseKeep();

    // 0 means 4096, below 128 becomes 128; false when memory is short.
    bool SetBufSize(std::uint16_t size);
    void ShowIoError();
    void FullName(ShortStr &out);
    bool IsOpen() const { return Handle != INVALID_HANDLE_VALUE; }

protected:
    TBufFileStream() = default;
    // The opening steps shared with the text streams; false with the status
    // set when the file cannot be opened or the buffer not made.
    bool Open(const ShortStr &name, std::uint16_t mode, std::uint16_t bufferSize);
    bool OpenEx(const ShortStr &name, DWORD access, DWORD sharing, DWORD creation, DWORD attributes, bool append,
                DWORD &errorCode, std::uint16_t bufferSize);
    // Asks the user about the last Windows error; false (status set) on No.
    bool RetryOnError(std::int32_t status);

private:
    bool FillBuffer(std::int32_t position);
    bool WriteBack();
    bool RawSeek(std::int32_t position, DWORD method = FILE_BEGIN);
    std::int32_t RawSize();
    bool RawRead(void *buffer, DWORD count);
    bool RawWrite(const void *buffer, DWORD count);
    void CloseHandleOnly();
};

// Runs CloseKeep and frees the stream when it is still alive; the holder is
// nullptr afterwards in every case.
template <class Stream> void CloseStream(Stream *&stream)
{
    TBufFileStream *s = stream;
    stream = nullptr;
    if (s && IsValidPointer(s)) {
        s->CloseKeep();
        DisposeObject(s);
    }
}
