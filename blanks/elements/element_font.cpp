// Own font record of buttons and check boxes.
#include "blanks/elements/element_font.h"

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
