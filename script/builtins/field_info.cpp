// Field descriptions.
#include "script/builtins/field_info.h"

#include <new>

TFieldInfo::~TFieldInfo() noexcept(false)
{
    if (Attached != nullptr)
        DisposeObject(Attached);
    DisposeHeapStr(Name);
    DisposeHeapStr(Caption);
}

TFieldInfo* CreateFieldInfo(const ShortStr& name)
{
    auto* info = new (std::nothrow) TFieldInfo;
    if (info == nullptr)
        return nullptr;
    info->Name = NewHeapStr(name.View());
    return info;
}

void FieldInfoGetName(const TFieldInfo* info, ShortStr& name)
{
    // A null description gives an empty name instead of an error.
    name = ShortStr(info != nullptr ? HeapStrView(info->Name) : std::string_view());
}

void FieldInfoAttach(TFieldInfo* info, TRootObject* object)
{
    if (info == nullptr)
        return;
    // The old object is disposed before the new one is kept, so the caller must pass a different
    // object from the one already attached. Ownership of the new one passes to the description.
    if (info->Attached != nullptr)
        DisposeObject(info->Attached);
    info->Attached = object;
}

std::int32_t FindFieldInfo(TItemCollection* list, const ShortStr& name)
{
    // The list may have been disposed by the script that made it.
    if (!IsValidPointer(list) || list->Count <= 0)
        return -1;
    for (std::int32_t i = 0; i < list->Count; ++i) {
        auto* info = static_cast<TFieldInfo*>(list->ItemAt(i));
        // Empty slots are skipped but still counted: a match right after one empty slot at 0 gives
        // 1.
        if (info != nullptr && HeapStrView(info->Name) == name.View())
            return i;
    }
    return -1;
}
