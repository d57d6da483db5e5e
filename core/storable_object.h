// TStorableObject: the base of objects that write themselves to a stream and
// read themselves back (records, typed values, script and blank objects).
// Construction fails - the factory yields nullptr - when the new object is
// not valid, so callers never see a half-set-up object.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "core/root_object.h"

class TBaseStream;

class TStorableObject : public TRootObject {
public:
    // Virtual operations, in the order of the storable family.
    // Descendants reject an object whose fields failed to set up.
    virtual bool IsValid() const { return true; }
    // The object itself; every descendant keeps it. Object collections call
    // it where an item would write itself as a plain item.
    virtual TStorableObject *Self(void *argument);
    virtual bool LoadFromStream(TBaseStream &stream);
    virtual bool SaveToStream(TBaseStream &stream);
    // The size of the object's type; descendants that are stored by size
    // override it.
    virtual std::uint16_t InstanceSize() const { return sizeof(TStorableObject); }
};

// Makes an object of a storable type and hands it out only when IsValid
// answers true; otherwise the object is disposed and the result is nullptr.
// The base forms Create, InitWith (value) and CreateFromStream (stream) are
// this factory with the descendant's constructor arguments.
template <class T, class... Args> T *CreateStorable(Args &&...args)
{
    T *object = new (std::nothrow) T(std::forward<Args>(args)...);
    if (object && !object->IsValid())
        DisposeObject(object);
    return object;
}
