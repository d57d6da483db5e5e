/*
 * Collects a long text piece by piece in one zero-terminated buffer and hands it out as a heap
 * CStr. The public append methods all go through Append, the one place where the buffer grows. A
 * capacity_ of 0 means that text_ points to inline_, which must not be freed; any other value
 * means a heap block owned by the builder. Detach gives that block away and Clear frees it, and
 * both return to the inline state.
 */
#include "core/text_builder.h"

#include <cstring>
#include <new>

TTextBuilder::TTextBuilder() noexcept = default;

TTextBuilder::~TTextBuilder() noexcept(false) { Clear(); }

TTextBuilder* CreateTextBuilder() noexcept { return new (std::nothrow) TTextBuilder(); }

bool TTextBuilder::Append(const char* text, std::int32_t count) noexcept
{
    if (count <= 0)
        return true;
    // The count includes the closing zero: 30 characters plus 10 need 41 bytes, so 32 doubles to
    // 64. The 64-bit arithmetic lets the sum and the doubling pass INT32_MAX without overflow
    // before the test below.
    const std::int64_t need = std::int64_t(length_) + count + 1;
    std::int64_t capacity = capacity_ ? capacity_ : 32;
    while (capacity < need)
        capacity *= 2;
    if (capacity > INT32_MAX)
        return false;
    if (capacity != capacity_) {
        char* block = CStrAlloc(static_cast<std::size_t>(capacity));
        if (block == nullptr)
            return false;
        std::memcpy(block, text_, static_cast<std::size_t>(length_) + 1);
        // The old block is freed before the new bytes are copied, so text must not point into the
        // builder's own buffer.
        if (capacity_ != 0)
            CStrFree(text_);
        text_ = block;
        capacity_ = static_cast<std::int32_t>(capacity);
        write_ = text_ + length_;
    }
    std::memcpy(write_, text, static_cast<std::size_t>(count));
    write_ += count;
    *write_ = 0;
    length_ += count;
    return true;
}

void TTextBuilder::AppendPChar(const char* text) noexcept
{
    if (text == nullptr || !IsValidPointer(text) || *text == 0)
        return;
    const std::size_t n = std::strlen(text);
    if (n < static_cast<std::size_t>(INT32_MAX))
        Append(text, static_cast<std::int32_t>(n));
}

void TTextBuilder::AppendString(const ShortStr& text) noexcept { Append(text.Text(), text.Length()); }

void TTextBuilder::AppendChar(char c) noexcept
{
    // The length test comes first because an empty builder has no last character to compare.
    if (length_ > 0 && text_[length_ - 1] == c)
        return;
    Append(&c, 1);
}

char* TTextBuilder::Detach() noexcept
{
    // inline_ is part of the builder and cannot be given away, so an empty builder returns a heap
    // copy of "" that the caller can free like any other result.
    char* result = capacity_ != 0 ? text_ : CStrDuplicate("");
    text_ = write_ = inline_;
    inline_[0] = 0;
    length_ = capacity_ = 0;
    return result;
}

void TTextBuilder::Clear() noexcept
{
    if (capacity_ != 0)
        CStrFree(text_);
    text_ = write_ = inline_;
    inline_[0] = 0;
    length_ = capacity_ = 0;
}

char* ShortToNewCStr(const ShortStr& text) noexcept
{
    char* copy = CStrAlloc(static_cast<std::size_t>(text.Length()) + 1);
    if (copy)
        ShortToCStr(copy, text);
    return copy;
}

char* ShortToNewCStrOrNil(const ShortStr& text) noexcept
{
    return text.Empty() ? nullptr : ShortToNewCStr(text);
}
