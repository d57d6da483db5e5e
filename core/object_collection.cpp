// TObjectCollection.
#include "core/object_collection.h"

#include "core/storable_object.h"
#include "core/stream_base.h"

void TObjectCollection::PutItem(TBaseStream &, void *item)
{
    if (item)
        static_cast<TStorableObject *>(item)->Self(nullptr);
}

void TObjectCollection::SaveTo(TBaseStream &stream) { SaveObjectItems(stream, Items, Count); }

void SaveObjectItems(TBaseStream &stream, void **items, std::int32_t count)
{
    if (count > 0xFFFF) {
        // An error already in the stream is kept, so the first cause stays visible.
        if (stream.Status == StreamOk)
            stream.SetError(StreamWriteError, 0);
        return;
    }
    stream.WriteWord(static_cast<std::uint16_t>(count));
    // Stops at the first stream error, when the count already written may exceed the items that
    // follow it. The items are called unchecked, so none may be null.
    for (std::int32_t i = 0; i < count && stream.Status == StreamOk; ++i)
        static_cast<TStorableObject *>(items[i])->SaveToStream(stream);
}
