// Own font record of buttons and check boxes.
#include "blanks/elements/element_font.h"

#include <cstring>

#include "blanks/model/blank_xml_cursor.h"
#include "core/stream_base.h"

// The cached handle belongs to the old record and must go with it. The other object's handle is
// not taken over, since both destructors would then delete it.
TElementFont& TElementFont::operator=(const TElementFont& other)
{
    if (this != &other) {
        DropHandle();
        record_ = other.record_;
    }
    return *this;
}

TElementFont::~TElementFont() { DropHandle(); }

// Const because the handle is only a cache. A handle got from FontHandle dies here, so callers
// must not keep it across a change of record.
void TElementFont::DropHandle() const
{
    if (handle_)
        DeleteObject(handle_);
    handle_ = nullptr;
}

HFONT TElementFont::FontHandle(HFONT fallback) const
{
    if (!record_)
        return fallback;
    if (!handle_) {
        LOGFONTA font{};
        static_assert(sizeof font == kRecordSize, "the record is a LOGFONTA");
        std::memcpy(&font, record_->data(), sizeof font);
        // Ends a face name that fills all its bytes; the stored record stays as it was.
        font.lfFaceName[LF_FACESIZE - 1] = 0;
        HDC screen = GetDC(nullptr);
        const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        // Heights are kept for 96 dpi: -16 becomes -20 at 120 dpi.
        if (dpi > 0 && dpi != 96)
            font.lfHeight = MulDiv(font.lfHeight, dpi, 96);
        handle_ = CreateFontIndirectA(&font);
    }
    return handle_ ? handle_ : fallback;
}

void TElementFont::SetFontRecord(const Record* record)
{
    DropHandle();
    if (record == nullptr)
        record_.reset();
    else
        record_ = *record;
}

// Reads into a local first, so a failed read leaves the old font in place.
bool TElementFont::LoadFontRecord(TBaseStream& stream)
{
    Record record{};
    if (!stream.ReadOk(record.data(), kRecordSize))
        return false;
    DropHandle();
    record_ = record;
    return true;
}

bool TElementFont::StoreFontRecord(TBaseStream& stream) const
{
    // Zeros stand in for a missing record, keeping the stored length at 60 bytes.
    const Record empty{};
    return stream.WriteOk(record_ ? record_->data() : empty.data(), kRecordSize);
}

bool TElementFont::StoreXml(TBlankXmlCursor& cursor) const
{
    return !record_ || XmlStoreFont(cursor, *record_);
}

bool TElementFont::LoadXml(TBlankXmlCursor& cursor, bool& found)
{
    found = cursor.FindChild("font");
    if (!found)
        return true;
    Record record{};
    const bool read = XmlLoadFont(cursor, record);
    // EndElement comes first in the test so that the cursor leaves "font" even when reading it
    // failed.
    if (!cursor.EndElement() || !read)
        return false;
    DropHandle();
    record_ = record;
    return true;
}
