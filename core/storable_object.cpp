// TStorableObject defaults: an object that stores nothing.
#include "core/storable_object.h"

TStorableObject *TStorableObject::Self(void *) { return this; }

bool TStorableObject::LoadFromStream(TBaseStream &) { return true; }

bool TStorableObject::SaveToStream(TBaseStream &) { return true; }
