// A field (column) description as scripts and record lists see it: name,
// value type, width and decimals (255 when not given), flag bits for its
// users and an object its user attaches.
#pragma once

#include <cstdint>

#include "core/item_collection.h"
#include "core/short_str.h"

class TFieldInfo : public TRootObject {
public:
    HeapStr Name = nullptr;
    HeapStr Caption = nullptr;  // empty: the name
    std::uint8_t Type = 0;
    std::uint8_t Width = 255;
    std::uint8_t Decimals = 255;
    std::uint32_t Flags = 0;
    TRootObject* Attached = nullptr;  // owned

    ~TFieldInfo() noexcept(false) override;
};

// nullptr when memory is short.
TFieldInfo* CreateFieldInfo(const ShortStr& name);
void FieldInfoGetName(const TFieldInfo* info, ShortStr& name);
// Disposes the object attached before and keeps the new one (or none).
void FieldInfoAttach(TFieldInfo* info, TRootObject* object);
// The index of the first item whose name equals the name exactly (case
// counts); -1 when none does or the list is missing or empty.
std::int32_t FindFieldInfo(TItemCollection* list, const ShortStr& name);
