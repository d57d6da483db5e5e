// The clipboard stream and text helpers.
#include "core/clipboard_stream.h"

#include <cstring>
#include <new>
#include <string>

#include "core/message_box.h"
#include "core/res_text.h"

namespace {

// Collects written bytes in a global memory block and hands it to the clipboard on disposal, or
// reads from the block the clipboard already holds. Init makes the object and Open gets the block;
// Read, Write and Seek then work at Pos within DataSize, and the first error in Status stops later
// ones from doing anything. The destructor finishes the job, so a writer must be disposed before
// its data can be pasted, and a reader soon, as it keeps the clipboard open. The text helpers put
// plain strings on top: putting text uses the stream, getting it goes to the clipboard directly.
constexpr SIZE_T kClipboardGrowStep = 1024;

HWND ClipboardOwnerWindow() { return BoxWindows.MainWindowHandle ? BoxWindows.MainWindowHandle() : nullptr; }

} // namespace

bool ClipboardHasFormat(UINT format) { return IsClipboardFormatAvailable(format) != 0; }

bool OpenClipboardRetry(HWND window)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (OpenClipboard(window))
            return true;
        // No wait after the last attempt, so a busy clipboard costs at most 9 waits, about 450 ms.
        if (attempt < 9)
            Sleep(50);
    }
    return false;
}

UINT RegisterClipboardFormatName(const char *name) { return RegisterClipboardFormatA(name); }

TClipboardStream *TClipboardStream::Init(TRootObject *owner, UINT format, std::uint8_t mode, bool emptyFirst)
{
    TClipboardStream *stream = new (std::nothrow) TClipboardStream;
    // The destructor runs on a stream that failed to open: a writer has no block and an error
    // status, so it hands nothing over, and a reader closes the clipboard only if it was opened.
    if (stream && !stream->Open(owner, format, mode, emptyFirst))
        DisposeObject(stream);
    return stream;
}

bool TClipboardStream::Open(TRootObject *owner, UINT format, std::uint8_t mode, bool emptyFirst)
{
    Owner = owner;
    Format = format;
    Mode = mode;
    EmptyFirst = emptyFirst;
    ClipboardWindow = ClipboardOwnerWindow();
    if (mode == ClipboardWrite) {
        // SetClipboardData wants a movable block. The 256 bytes are only a start: DataSize stays 0
        // until something is written.
        Block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, 256);
    }
    else if (ClipboardHasFormat(format) && OpenClipboardRetry(ClipboardWindow)) {
        ClipboardOpen = true;
        Block = GetClipboardData(format);
        // This is the size of the block, which may be larger than the data put into it.
        if (Block)
            DataSize = static_cast<std::int32_t>(GlobalSize(Block));
    }
    if (!Block) {
        SetError(StreamOpenError, 0);
        return false;
    }
    return true;
}

TClipboardStream::~TClipboardStream() noexcept(false)
{
    if (Mode == ClipboardRead) {
        // The block belongs to the clipboard.
        if (ClipboardOpen)
            CloseClipboard();
        return;
    }
    bool handedOver = false;
    if (Block && Status == StreamOk) {
        // The block is cut to the written length, since a reader can see only the block's size. An
        // empty stream asks for 1 byte, never 0. If the cut fails the larger block is used.
        if (HGLOBAL shrunk = GlobalReAlloc(Block, DataSize > 0 ? DataSize : 1, GMEM_MOVEABLE))
            Block = shrunk;
        if (!OpenClipboardRetry(ClipboardWindow)) {
            ReportCallFailure("OpenClipboard");
        }
        else {
            if (EmptyFirst)
                EmptyClipboard();
            // On success the system owns the block and it must not be freed here; on any failure
            // it is still ours and is freed below.
            if (SetClipboardData(Format, Block))
                handedOver = true;
            else
                ReportCallFailure("SetClipboardData");
            if (!CloseClipboard())
                ReportCallFailure("CloseClipBoard");
        }
    }
    if (Block && !handedOver)
        GlobalFree(Block);
}

void TClipboardStream::ReportCallFailure(const char *call)
{
    std::string text = std::string(call) + " error (code = " + std::to_string(GetLastError()) + ")";
    ShowErrorBox(IsValidPointer(Owner) ? Owner : nullptr, text);
}

void TClipboardStream::Read(void *buffer, std::uint16_t count)
{
    // There are no partial reads: with DataSize 10 and Pos 8 a read of 4 fails, the buffer is
    // zeroed and Pos stays 8. Callers thus never see leftover bytes.
    if (Status != StreamOk || Pos + count > DataSize) {
        if (Status == StreamOk)
            SetError(StreamReadError, 0);
        std::memset(buffer, 0, count);
        return;
    }
    if (count == 0)
        return;
    const std::uint8_t *data = static_cast<const std::uint8_t *>(GlobalLock(Block));
    if (!data) {
        SetError(StreamReadError, 0);
        std::memset(buffer, 0, count);
        return;
    }
    std::memcpy(buffer, data + Pos, count);
    GlobalUnlock(Block);
    Pos += count;
}

void TClipboardStream::Write(const void *buffer, std::uint16_t count)
{
    if (Status != StreamOk || count == 0)
        return;
    if (Pos + count > kClipboardLimit) {
        ShowErrorBox(IsValidPointer(Owner) ? Owner : nullptr, LoadResString(kTextClipboardTooLarge).View());
        SetError(StreamWriteError, 0);
        return;
    }
    const SIZE_T needed = static_cast<SIZE_T>(Pos + count);
    if (needed > GlobalSize(Block)) {
        // Rounded up to whole steps, so small writes do not reallocate each time: 300 needed bytes
        // give 1024, and 1025 give 2048.
        SIZE_T grown = (needed + kClipboardGrowStep - 1) / kClipboardGrowStep * kClipboardGrowStep;
        HGLOBAL block = GlobalReAlloc(Block, grown, GMEM_MOVEABLE | GMEM_ZEROINIT);
        if (!block) {
            SetError(StreamWriteError, 0);
            return;
        }
        // Reallocation may return a new handle, so the old one must not be used after this. On
        // failure above, the old block is kept and freed by the destructor.
        Block = block;
    }
    std::uint8_t *data = static_cast<std::uint8_t *>(GlobalLock(Block));
    if (!data) {
        SetError(StreamWriteError, 0);
        return;
    }
    std::memcpy(data + Pos, buffer, count);
    GlobalUnlock(Block);
    Pos += count;
    // Writing after a Seek back overwrites in place; the size grows only when the end is passed.
    if (Pos > DataSize)
        DataSize = Pos;
}

void TClipboardStream::Seek(std::int32_t position)
{
    if (Status != StreamOk)
        return;
    if (position < 0 || position > DataSize)
        SetError(StreamPositionError, 0);
    else
        Pos = position;
}

void TClipboardStream::Truncate()
{
    // Only the size changes; the block itself is cut when the stream is disposed.
    if (Status == StreamOk)
        DataSize = Pos;
}

char *ClipboardGetText(TRootObject *)
{
    if (!ClipboardHasFormat(CF_UNICODETEXT) || !OpenClipboardRetry(ClipboardOwnerWindow()))
        return nullptr;
    char *text = nullptr;
    if (HGLOBAL block = GetClipboardData(CF_UNICODETEXT)) {
        const wchar_t *wide = static_cast<const wchar_t *>(GlobalLock(block));
        if (wide) {
            // The block may be larger than its text: stop at the nul.
            const size_t limit = GlobalSize(block) / sizeof(wchar_t);
            size_t length = 0;
            while (length < limit && wide[length])
                ++length;
            // The first call only measures. The given length leaves out the nul, so n does too and
            // one more byte is allocated. Empty text gives n = 0 and skips the second call.
            int n = WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
            text = CStrAlloc(static_cast<size_t>(n) + 1);
            if (text && n > 0)
                WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(length), text, n, nullptr, nullptr);
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    return text;
}

bool ClipboardPutText(TRootObject *owner, const char *text)
{
    TClipboardStream *locale = TClipboardStream::Init(owner, CF_LOCALE, ClipboardWrite, true);
    if (locale) {
        LCID id = GetThreadLocale();
        locale->Write(&id, sizeof id);
        DisposeObject(locale);
    }
    TClipboardStream *stream = TClipboardStream::Init(owner, CF_TEXT, ClipboardWrite, !locale);
    if (!stream)
        return false;
    const size_t length = CStrLength(text) + 1; // with its nul
    for (size_t done = 0; done < length && stream->Status == StreamOk;) {
        // Write takes a 16-bit count, so long text goes in pieces: 70000 bytes are written as
        // 32768, 32768 and 4464.
        const size_t chunk = std::min<size_t>(length - done, 32768);
        stream->Write((text ? text : "") + done, static_cast<std::uint16_t>(chunk));
        done += chunk;
    }
    // The text reaches the clipboard here. The answer is true even if a write or the handover
    // failed, as the stream has then reported it itself.
    DisposeObject(stream);
    return true;
}

void ClipboardGetShort(TRootObject *owner, ShortStr &out)
{
    char *text = ClipboardGetText(owner);
    out.Assign(text ? std::string_view(text) : std::string_view());
    CStrFree(text);
}

bool ClipboardPutShort(TRootObject *owner, const ShortStr &text)
{
    // A ShortStr carries its own length, while ClipboardPutText needs a nul at the end.
    std::string copy = text.Str();
    return ClipboardPutText(owner, copy.c_str());
}
