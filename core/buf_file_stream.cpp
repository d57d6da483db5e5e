// TBufFileStream. Every raw Windows call goes through one of the Raw...
// helpers: they do nothing while the status is set, and on failure ask the
// user whether to try again (for errors that can go away) before setting the
// status, so callers only ever see a status.
#include "core/buf_file_stream.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/io_errors.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"

// Keeps one window of an open file in memory and serves reads and writes from it. Read and Write
// copy between the caller and Buffer; when the position leaves the window, FillBuffer writes
// changed bytes back and loads the part of the file at the new position. Once Status holds an
// error, reads give zeros and writes do nothing, so a caller may check once after a run of calls.
// CloseKeep has to run before disposal if unwritten bytes and a newly created file are to stay.
TBufFileStream *TBufFileStream::Init(const ShortStr &name, std::uint16_t mode, std::uint16_t bufferSize)
{
    TBufFileStream *stream = new (std::nothrow) TBufFileStream;
    // Open can fail after the file is open, when no buffer can be made; disposal then closes the
    // handle and deletes a file the open had just created.
    if (stream && !stream->Open(name, mode, bufferSize))
        DisposeObject(stream);
    return stream;
}

TBufFileStream *TBufFileStream::InitEx(const ShortStr &name, DWORD access, DWORD sharing, DWORD creation,
                                       DWORD attributes, bool append, DWORD &errorCode, std::uint16_t bufferSize)
{
    TBufFileStream *stream = new (std::nothrow) TBufFileStream;
    if (stream && !stream->OpenEx(name, access, sharing, creation, attributes, append, errorCode, bufferSize))
        DisposeObject(stream);
    return stream;
}

bool TBufFileStream::Open(const ShortStr &name, std::uint16_t mode, std::uint16_t bufferSize)
{
    if (name.Empty()) {
        SetError(StreamOpenError, 2);
        return false;
    }
    const bool noRetry = mode & FileFlagNoRetry;
    const bool temporary = mode & FileFlagTemporary;
    AppendMode = (mode & FileFlagAppend) ? 1 : 0;
    ShortToCStr(FileName, name);

    DWORD sharing = 0, creation = 0;
    // Bits 4 to 7 hold the flags and are masked off to leave the base mode: 0x3D12, read and write
    // with FileFlagNoRetry, gives 0x3D02.
    switch (mode & ~0xF0) {
    case FileModeCreate:
        Access = GENERIC_READ | GENERIC_WRITE, creation = CREATE_ALWAYS, sharing = FILE_SHARE_READ;
        break;
    case FileModeRead:
        Access = GENERIC_READ, creation = OPEN_EXISTING, sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
        break;
    case FileModeWrite:
        Access = GENERIC_WRITE, creation = noRetry ? OPEN_ALWAYS : OPEN_EXISTING, sharing = FILE_SHARE_READ;
        break;
    case FileModeReadWrite:
        Access = GENERIC_READ | GENERIC_WRITE, creation = noRetry ? OPEN_ALWAYS : OPEN_EXISTING;
        sharing = FILE_SHARE_READ;
        break;
    default:
        SetError(StreamOpenError, 2);
        return false;
    }
    DWORD attributes = FILE_ATTRIBUTE_ARCHIVE | FILE_FLAG_SEQUENTIAL_SCAN;
    if (temporary) {
        sharing = 0;
        attributes = FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_RANDOM_ACCESS;
        Temporary = 1;
    }
    while (true) {
        Handle = CreateFileA(FileName, Access, sharing, nullptr, creation, attributes, nullptr);
        if (Handle != INVALID_HANDLE_VALUE)
            break;
        if (noRetry) {
            SetLastIoError(GetLastError());
            SetError(StreamOpenError, 2);
            return false;
        }
        if (!RetryOnError(StreamOpenError))
            return false;
    }
    // On success OPEN_ALWAYS reports through GetLastError whether the file was there, so this has
    // to be read before SetBufSize makes further Windows calls. CREATE_ALWAYS counts as created
    // even over an existing file, whose old content is gone by then.
    CreatedFile = creation == CREATE_ALWAYS || (creation == OPEN_ALWAYS && GetLastError() != ERROR_ALREADY_EXISTS);
    return SetBufSize(bufferSize);
}

bool TBufFileStream::OpenEx(const ShortStr &name, DWORD access, DWORD sharing, DWORD creation, DWORD attributes,
                            bool append, DWORD &errorCode, std::uint16_t bufferSize)
{
    errorCode = 0;
    ShortToCStr(FileName, name);
    Access = access;
    AppendMode = append ? 1 : 0;
    Temporary = (attributes & FILE_FLAG_DELETE_ON_CLOSE) ? 1 : 0;
    Handle = CreateFileA(FileName, access, sharing, nullptr, creation, attributes, nullptr);
    if (Handle == INVALID_HANDLE_VALUE) {
        errorCode = GetLastError();
        SetLastIoError(errorCode);
        SetError(StreamOpenError, static_cast<std::int32_t>(errorCode));
        return false;
    }
    CreatedFile = creation == CREATE_ALWAYS || creation == CREATE_NEW ||
                  (creation == OPEN_ALWAYS && GetLastError() != ERROR_ALREADY_EXISTS);
    return SetBufSize(bufferSize);
}

TBufFileStream::~TBufFileStream() noexcept(false)
{
    std::free(Buffer);
    Buffer = nullptr;
    // After CloseKeep the handle is already invalid, so a kept file is not touched here. Otherwise
    // the handle is closed first, as Windows refuses to delete a file that is open without delete
    // sharing.
    if (IsOpen()) {
        CloseHandleOnly();
        if (CreatedFile && !Temporary)
            DeleteFileA(FileName);
    }
}

void TBufFileStream::CloseHandleOnly()
{
    CloseHandle(Handle);
    Handle = INVALID_HANDLE_VALUE;
}

void TBufFileStream::CloseKeep()
{
    if (!IsOpen())
        return;
    if (Buffer)
        Flush();
    std::free(Buffer);
    Buffer = nullptr;
    CloseHandleOnly();
}

bool TBufFileStream::SetBufSize(std::uint16_t size)
{
    if (size == 0)
        size = kDefaultFileBuffer;
    if (size < kMinFileBuffer)
        size = kMinFileBuffer;
    if (Dirty && !WriteBack())
        return false;
    std::uint8_t *buffer = static_cast<std::uint8_t *>(std::calloc(size, 1));
    if (!buffer) {
        SetError(StreamWriteError, 0);
        return false;
    }
    std::free(Buffer);
    Buffer = buffer;
    BufSize = size;
    // Position still counts with the old BufferPos and Offset, so it is taken before Offset is
    // reset: 4096 and 100 give a new, empty window at 4196.
    BufferPos = Position();
    Offset = Fill = 0;
    std::int32_t size32 = RawSize();
    FileSize = size32 < 0 ? 0 : size32;
    return Status == StreamOk;
}

bool TBufFileStream::RetryOnError(std::int32_t status)
{
    // Saved before the question is asked, since showing it can change the last Windows error.
    SetLastIoError(GetLastError());
    if (AskIoRetry(ShortStr(FileName)))
        return true;
    if (Status == StreamOk)
        SetError(status, static_cast<std::int32_t>(LastIoError()));
    return false;
}

bool TBufFileStream::RawSeek(std::int32_t position, DWORD method)
{
    if (Status != StreamOk)
        return false;
    // INVALID_SET_FILE_POINTER is also a possible low half of a real position, so only a last
    // error other than NO_ERROR makes it a failure.
    while (SetFilePointer(Handle, position, nullptr, method) == INVALID_SET_FILE_POINTER &&
           GetLastError() != NO_ERROR) {
        if (!RetryOnError(StreamPositionError))
            return false;
    }
    return true;
}

std::int32_t TBufFileStream::RawSize()
{
    if (Status != StreamOk)
        return -1;
    DWORD size;
    while ((size = GetFileSize(Handle, nullptr)) == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
        if (!RetryOnError(StreamPositionError))
            return -1;
    }
    return static_cast<std::int32_t>(size);
}

bool TBufFileStream::RawRead(void *buffer, DWORD count)
{
    if (Status != StreamOk) {
        std::memset(buffer, 0, count);
        return false;
    }
    DWORD done = 0;
    while (!ReadFile(Handle, buffer, count, &done, nullptr) || done != count) {
        // A short read at the end of the file succeeds without an error code; RetryOnError takes
        // the reason from GetLastError, so one is put there.
        if (done != count && GetLastError() == NO_ERROR)
            SetLastError(ERROR_HANDLE_EOF);
        if (!RetryOnError(StreamReadError)) {
            std::memset(buffer, 0, count);
            return false;
        }
    }
    return true;
}

bool TBufFileStream::RawWrite(const void *buffer, DWORD count)
{
    if (Status != StreamOk)
        return false;
    DWORD done = 0;
    while (true) {
        if (AppendMode && SetFilePointer(Handle, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER &&
            GetLastError() != NO_ERROR) {
            if (!RetryOnError(StreamWriteError))
                return false;
            continue;
        }
        if (WriteFile(Handle, buffer, count, &done, nullptr) && done == count)
            return true;
        if (GetLastError() == NO_ERROR)
            SetLastError(ERROR_DISK_FULL);
        if (!RetryOnError(StreamWriteError))
            return false;
    }
}

bool TBufFileStream::WriteBack()
{
    if (!Dirty)
        return Status == StreamOk;
    // Writes the whole valid part of the window, not just the changed bytes: BufferPos 4096 with
    // Fill 300 covers 4096 to 4395. Dirty is cleared only after both steps worked.
    if (!RawSeek(BufferPos) || !RawWrite(Buffer, Fill))
        return false;
    Dirty = false;
    return true;
}

bool TBufFileStream::FillBuffer(std::int32_t position)
{
    if (!WriteBack())
        return false;
    std::int32_t size = RawSize();
    if (size < 0)
        return false;
    FileSize = size;
    // With a file size of 5000 and a 4096-byte buffer, position 4096 loads 904 bytes; a position
    // at or past the end loads none and leaves an empty window there.
    std::int32_t count = position >= size ? 0 : size - position;
    if (count > BufSize)
        count = BufSize;
    if (count > 0 && (!RawSeek(position) || !RawRead(Buffer, static_cast<DWORD>(count))))
        return false;
    Fill = static_cast<std::uint16_t>(count);
    BufferPos = position;
    Offset = 0;
    return Status == StreamOk;
}

void TBufFileStream::Flush()
{
    if (!WriteBack())
        return;
    if (Access & GENERIC_WRITE)
        FlushFileBuffers(Handle);
}

std::int32_t TBufFileStream::Position() { return BufferPos + Offset; }

std::int32_t TBufFileStream::Size() { return FileSize; }

void TBufFileStream::Read(void *buffer, std::uint16_t count)
{
    std::uint8_t *target = static_cast<std::uint8_t *>(buffer);
    std::uint16_t done = 0;
    while (Status == StreamOk && done < count) {
        if (Offset >= Fill) {
            if (!FillBuffer(Position()))
                break;
            if (Fill == 0) {
                SetError(StreamReadError, static_cast<std::int32_t>(ERROR_HANDLE_EOF));
                break;
            }
        }
        std::uint16_t n = static_cast<std::uint16_t>(std::min<int>(count - done, Fill - Offset));
        std::memcpy(target + done, Buffer + Offset, n);
        Offset = static_cast<std::uint16_t>(Offset + n);
        done = static_cast<std::uint16_t>(done + n);
    }
    // All or nothing: when 10 bytes are asked for and 4 are left, the 4 already copied are zeroed
    // too, so the caller never sees a partial value.
    if (done < count)
        std::memset(buffer, 0, count);
}

void TBufFileStream::Write(const void *buffer, std::uint16_t count)
{
    const std::uint8_t *source = static_cast<const std::uint8_t *>(buffer);
    std::uint16_t done = 0;
    while (Status == StreamOk && done < count) {
        // A load is needed only once the window is full. Before that, new bytes extend Fill in
        // place, and since WriteBack stores only Fill bytes, file content beyond them stays
        // untouched.
        if (Offset >= BufSize && !FillBuffer(Position()))
            return;
        // A seek inside the window past the valid bytes leaves a gap: it
        // holds zeros in the file, as Windows fills an extended file.
        if (Offset > Fill)
            std::memset(Buffer + Fill, 0, Offset - Fill);
        std::uint16_t n = static_cast<std::uint16_t>(std::min<int>(count - done, BufSize - Offset));
        std::memcpy(Buffer + Offset, source + done, n);
        Dirty = true;
        Offset = static_cast<std::uint16_t>(Offset + n);
        done = static_cast<std::uint16_t>(done + n);
        if (Fill < Offset)
            Fill = Offset;
    }
    if (Status == StreamOk && Position() > FileSize)
        FileSize = Position();
}

void TBufFileStream::Seek(std::int32_t position)
{
    if (Status != StreamOk)
        return;
    if (position < 0) {
        SetError(StreamPositionError, 0);
        return;
    }
    // Inside the window only where the window holds what the file has there:
    // past the valid bytes lies either unread file data (read it first) or
    // the file's end (a gap of zeros when written).
    const bool inWindow = position >= BufferPos && position < BufferPos + BufSize &&
                          (position <= BufferPos + Fill || BufferPos + Fill >= FileSize);
    // With BufferPos 0, Fill 10 and a 4096-byte buffer, a seek to 100 only sets Offset when the
    // file has 10 bytes; when it has 5000, the bytes from 10 on are unread data and the window is
    // reloaded at 100.
    if (inWindow)
        Offset = static_cast<std::uint16_t>(position - BufferPos);
    else
        FillBuffer(position);
}

void TBufFileStream::Truncate()
{
    if (!WriteBack())
        return;
    std::int32_t position = Position();
    // SetEndOfFile cuts at the Windows file pointer, which buffering can leave elsewhere, so it is
    // moved to the stream position first.
    if (!RawSeek(position))
        return;
    while (!SetEndOfFile(Handle)) {
        if (!RetryOnError(StreamWriteError))
            return;
    }
    // Bytes past the cut are dropped from the window too, or later reads would still give them and
    // a later write-back would put them in the file again.
    if (Fill > Offset)
        Fill = Offset;
    FileSize = position;
}

void TBufFileStream::ReportBadData() { ShowIoError(); }

void TBufFileStream::ShowIoError()
{
    if (Status == StreamOk)
        SetError(StreamReadError, 0);
    ShortStr name;
    FullName(name);
    std::string text = LoadResString(kTextIoFile).Str() + ' ' + name.Str() + ' ' + LoadResString(kTextIoBadData).Str();
    ShowErrorBox(nullptr, text);
}

void TBufFileStream::FullName(ShortStr &out)
{
    char buf[MAX_PATH * 2] = {};
    DWORD length = GetFullPathNameA(FileName, sizeof buf, buf, nullptr);
    // 0 means failure, and a length not below the buffer size means the path did not fit; both
    // fall back to the name as opened.
    if (length == 0 || length >= sizeof buf)
        out.Assign(FileName);
    else
        out.Assign(buf);
}
