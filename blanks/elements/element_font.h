// The optional own font of a button or check box: a 60-byte LOGFONT record
// with an 8-bit face name, stored as it stands. Without a record the element
// follows its editor's default font.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>

class TBaseStream;
class TBlankXmlCursor;

class TElementFont {
public:
    static constexpr int kRecordSize = 60;
    using Record = std::array<std::uint8_t, kRecordSize>;

    TElementFont() = default;
    // Copies take the record; each keeps a handle of its own.
    TElementFont(const TElementFont& other) : record_(other.record_) {}
    TElementFont& operator=(const TElementFont& other);
    ~TElementFont();

    bool HasFont() const { return record_.has_value(); }
    // The own font (made on first use, scaled to the screen), else the fallback.
    HFONT FontHandle(HFONT fallback) const;
    const Record* FontRecord() const { return record_ ? &*record_ : nullptr; }
    // A nil record removes the own font.
    void SetFontRecord(const Record* record);

    // The 60 bytes; answer whether the stream status is still 0. Loading
    // makes the record when it is missing.
    bool LoadFontRecord(TBaseStream& stream);
    bool StoreFontRecord(TBaseStream& stream) const;

    // XML: the child "font" (blank_xml_cursor.h), written only with a
    // record. Loading reads a "font" child that is there into the record
    // (found tells); false when it cannot be read.
    bool StoreXml(TBlankXmlCursor& cursor) const;
    bool LoadXml(TBlankXmlCursor& cursor, bool& found);

private:
    void DropHandle() const;

    std::optional<Record> record_;
    mutable HFONT handle_ = nullptr;
};
