// Own font record of buttons and check boxes.
#include "blanks/elements/element_font.h"

#include "blanks/model/blank_xml_cursor.h"
#include "core/stream_base.h"

void TElementFont::SetFontRecord(const Record* record)
{
    if (record == nullptr)
        record_.reset();
    else
        record_ = *record;
}

bool TElementFont::LoadFontRecord(TBaseStream& stream)
{
    Record record{};
    if (!stream.ReadOk(record.data(), kRecordSize))
        return false;
    record_ = record;
    return true;
}

bool TElementFont::StoreFontRecord(TBaseStream& stream) const
{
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
    if (!cursor.EndElement() || !read)
        return false;
    record_ = record;
    return true;
}
