// TClipboardStream: a stream over clipboard data of one format, and the
// clipboard text helpers. Written data reaches the clipboard only when the
// stream is disposed; a read stream keeps the clipboard open until then.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/root_object.h"
#include "core/short_str.h"
#include "core/stream_base.h"

// Clipboard data is refused beyond this size (16 bytes less than 1 MB).
constexpr std::int32_t kClipboardLimit = 0xFFFF0;
constexpr std::uint16_t kTextClipboardTooLarge = 12066;

enum : std::uint8_t {
    ClipboardWrite = 0,
    ClipboardRead = 1,
};

class TClipboardStream : public TBaseStream {
public:
    std::uint8_t Mode = ClipboardWrite;
    TRootObject *Owner = nullptr; // owns the error boxes
    std::int32_t Pos = 0;
    std::int32_t DataSize = 0;
    HGLOBAL Block = nullptr;
    HWND ClipboardWindow = nullptr;
    UINT Format = 0;
    bool ClipboardOpen = false;
    bool EmptyFirst = false;

    // nullptr when the block cannot be made (writing) or the clipboard does
    // not offer the format or cannot be opened (reading).
    static TClipboardStream *Init(TRootObject *owner, UINT format, std::uint8_t mode, bool emptyFirst);
    // Writing: hands the data to the clipboard.
    ~TClipboardStream() noexcept(false) override;

    std::int32_t Position() override { return Pos; }
    std::int32_t Size() override { return DataSize; }
    void Read(void *buffer, std::uint16_t count) override;
    void Write(const void *buffer, std::uint16_t count) override;
    void Seek(std::int32_t position) override;
    void Truncate() override;

protected:
    TClipboardStream() = default;
    // Init's work on a made object; false when it failed (the status is set).
    bool Open(TRootObject *owner, UINT format, std::uint8_t mode, bool emptyFirst);

private:
    void ReportCallFailure(const char *call);
};

bool ClipboardHasFormat(UINT format);
// Up to 10 attempts, 50 ms apart.
bool OpenClipboardRetry(HWND window);
UINT RegisterClipboardFormatName(const char *name);
// The clipboard's Unicode text in the Windows ANSI code page as a new heap
// CStr; nullptr when there is none.
char *ClipboardGetText(TRootObject *owner);
// ANSI text with the thread's locale; true when the text stream was made.
bool ClipboardPutText(TRootObject *owner, const char *text);
void ClipboardGetShort(TRootObject *owner, ShortStr &out);
bool ClipboardPutShort(TRootObject *owner, const ShortStr &text);
