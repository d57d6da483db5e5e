// TTextBuilder: a growable zero-terminated text for texts longer than 255
// characters, assembled piece by piece. No heap block while empty; the block
// doubles from 32 bytes, so appending costs amortised constant time.
#pragma once

#include <cstdint>

#include "core/root_object.h"
#include "core/short_str.h"

class TTextBuilder : public TRootObject {
public:
    TTextBuilder() noexcept;
    ~TTextBuilder() noexcept(false) override;

    // Nothing for nil, an invalid pointer or an empty text.
    void AppendPChar(const char* text) noexcept;
    void AppendString(const ShortStr& text) noexcept;
    // One character, unless the text already ends with that same character.
    void AppendChar(char c) noexcept;
    // Valid until the next change.
    const char* Text() const noexcept { return text_; }
    std::int32_t Length() const noexcept { return length_; }
    std::int32_t Capacity() const noexcept { return capacity_; }
    // The text as a heap CStr (CStrFree); the builder is empty afterwards.
    // nullptr only when memory is short for the copy of the empty text.
    char* Detach() noexcept;
    void Clear() noexcept;

private:
    // False when memory is short; the text is then unchanged.
    bool Append(const char* text, std::int32_t count) noexcept;

    char inline_[1] = {0};
    char* text_ = inline_;
    char* write_ = inline_;
    std::int32_t length_ = 0;
    std::int32_t capacity_ = 0;
};

TTextBuilder* CreateTextBuilder() noexcept;

// A heap CStr holding the text (length + 1 bytes); nil when memory is short.
char* ShortToNewCStr(const ShortStr& text) noexcept;
// nil for an empty text, else ShortToNewCStr.
char* ShortToNewCStrOrNil(const ShortStr& text) noexcept;
