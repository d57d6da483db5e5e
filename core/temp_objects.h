// Temporary objects and names: the one program-wide registry of work
// objects that must be disposed at the latest at shutdown (spill streams,
// keyed temporary tables), and names of temporary files.
#pragma once

#include <cstdint>

#include "core/root_object.h"
#include "core/short_str.h"

// Registers the object, making the registry on first use.
void TempObjectRegistryAdd(TRootObject *object);
// Removes without disposing; every registered object calls it from its
// destructor.
void TempObjectRegistryRemove(TRootObject *object);
// Disposes the registered objects, first to last, then the registry itself.
// Called once in the shutdown sequence.
void TempObjectRegistryFreeAll();
std::int32_t TempObjectRegistryCount();

enum : std::uint16_t {
    TempNameNoExtension = 1, // cut the extension off the created file's name
    TempNameFolderOnly = 2,  // no file: the temporary folder itself
};
// Without TempNameFolderOnly Windows creates a new empty file "LVT....TMP" in
// the temporary folder and its full name is the result. False when Windows
// can make no name.
bool MakeTempFileName(std::uint16_t flags, ShortStr &out);
