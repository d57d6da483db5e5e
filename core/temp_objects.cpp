// The registry of temporary objects and temporary file names.
#include "core/temp_objects.h"

#include <windows.h>

#include <new>
#include <string>

#include "core/object_collection.h"

namespace {

TObjectCollection *g_registry = nullptr;

} // namespace

void TempObjectRegistryAdd(TRootObject *object)
{
    if (!g_registry)
        g_registry = new (std::nothrow) TObjectCollection(10, 1);
    if (g_registry)
        g_registry->AddItem(object);
}

void TempObjectRegistryRemove(TRootObject *object)
{
    // A missing registry or an object that is not in it is no error, so a destructor may call this
    // whether or not its object was ever added.
    if (!g_registry)
        return;
    std::int32_t index = g_registry->FindIndex(object);
    if (index >= 0)
        g_registry->RemoveAt(index);
}

void TempObjectRegistryFreeAll()
{
    if (!g_registry)
        return;
    // Slot 0 is taken anew each time because a destructor calls TempObjectRegistryRemove and
    // shifts the list. With A and B, disposing A moves B to slot 0; a counting index would step
    // over B.
    while (g_registry->Count > 0) {
        // DisposeObject clears the pointer it is given, so the address is kept separately for the
        // comparison below, where it is not dereferenced.
        void *const first = g_registry->Items[0];
        TRootObject *object = static_cast<TRootObject *>(first);
        DisposeObject(object);
        // An object that did not unregister itself must not be met again.
        if (g_registry->Count > 0 && g_registry->Items[0] == first)
            g_registry->RemoveAt(0);
    }
    // The registry goes last because the destructors in the loop still reach it through
    // g_registry.
    DisposeObject(g_registry);
}

std::int32_t TempObjectRegistryCount() { return g_registry ? g_registry->Count : 0; }

bool MakeTempFileName(std::uint16_t flags, ShortStr &out)
{
    out.Assign("");
    char folder[MAX_PATH + 1] = {};
    DWORD length = GetTempPathA(sizeof folder, folder);
    // When the buffer is too small, Windows returns the size it needs instead of the length, so a
    // large result is a failure too.
    if (length == 0 || length > MAX_PATH)
        return false;
    std::string result;
    if (flags & TempNameFolderOnly) {
        result = folder;
        // "C:\Temp\" loses its last backslash, but the three characters of "C:\" stay, since "C:"
        // alone means the current folder of that drive.
        if (result.size() > 3 && result.back() == '\\')
            result.pop_back();
    }
    else {
        char name[MAX_PATH + 1] = {};
        if (!GetTempFileNameA(folder, "LVT", 0, name))
            return false;
        char full[MAX_PATH * 2] = {};
        DWORD n = GetFullPathNameA(name, sizeof full, full, nullptr);
        // If the full path cannot be had or does not fit, the name from GetTempFileNameA is used
        // as it is.
        result = n && n < sizeof full ? full : name;
    }
    if (flags & TempNameNoExtension) {
        // Only the name's own extension goes: a dot in a folder name stays.
        size_t slash = result.find_last_of('\\');
        // The search starts at the last backslash: "C:\A.B\LVT1.TMP" becomes "C:\A.B\LVT1". Only
        // the returned text changes; the file created on disk keeps its extension.
        size_t dot = result.find('.', slash == std::string::npos ? 0 : slash);
        if (dot != std::string::npos)
            result.resize(dot);
    }
    out.Assign(result);
    return true;
}
