// The heap text line and its stored form.
#include "blanks/model/text_line.h"

#include <algorithm>

#include "core/stream_base.h"

// Holds one line of text and keeps it at 32767 characters or fewer, so that its length always fits
// the signed 16-bit field of the stored form. Setting and inserting cut the text to that limit,
// and loading cannot exceed it. The editing methods clamp positions past the end to the line's
// length, and most ignore negative arguments.
void TTextLine::SetText(std::string_view text)
{
    text_.assign(text.substr(0, MaxStoredLength));
}

bool TTextLine::Store(TBaseStream& stream) const
{
    // Neither cast can lose bits: the length is at most 32767, and with the nul 32768 fits the
    // unsigned count. The text "AB" is stored as the length 2 and three bytes.
    const auto n = static_cast<std::int16_t>(text_.size());
    stream.WriteInt16(n);
    // The nul travels with the text (length + 1 bytes).
    stream.Write(text_.c_str(), static_cast<std::uint16_t>(n + 1));
    return stream.Status == StreamOk;
}

bool TTextLine::LoadInto(TBaseStream& stream)
{
    // Cleared before reading, so each failing return leaves an empty line.
    text_.clear();
    const std::int16_t n = stream.ReadInt16();
    if (stream.Status != StreamOk || n < 0)
        return false;
    // At most 32767 + 1 bytes: the length field bounds the allocation.
    std::string buffer(static_cast<size_t>(n) + 1, '\0');
    stream.Read(buffer.data(), static_cast<std::uint16_t>(n + 1));
    if (stream.Status != StreamOk)
        return false;
    // The stored characters are kept as they are, so the line stores back
    // byte for byte.
    buffer.resize(static_cast<size_t>(n));
    text_ = std::move(buffer);
    return true;
}

char TTextLine::CharAt(int position) const noexcept
{
    if (position < 0)
        position = 0;
    return position >= Length() ? '\0' : text_[static_cast<size_t>(position)];
}

std::string TTextLine::CopyRange(int start, int count) const
{
    if (start < 0 || count < 0)
        return {};
    // Start is clamped first so that the remaining length cannot be negative. For "abcde", start 3
    // and count 10 give "de".
    start = std::min(start, Length());
    count = std::min(count, Length() - start);
    return text_.substr(static_cast<size_t>(start), static_cast<size_t>(count));
}

void TTextLine::InsertText(int position, std::string_view text, bool insert)
{
    if (position < 0)
        return;
    const auto at = static_cast<size_t>(std::min(position, Length()));
    // Overwriting replaces only what exists and appends the rest: "XY" at position 3 of "abcd"
    // gives "abcXY".
    if (insert)
        text_.insert(at, text);
    else
        text_.replace(at, std::min(text.size(), text_.size() - at), text);
    if (text_.size() > static_cast<size_t>(MaxStoredLength))
        text_.resize(MaxStoredLength);
}

void TTextLine::InsertPart(int position, int count, bool insert, std::string_view text)
{
    // A negative count would turn into a huge size_t and let the whole text through.
    if (count < 0)
        return;
    InsertText(position, text.substr(0, static_cast<size_t>(count)), insert);
}

int TTextLine::FindWordEdge(int position, bool backwards, const CharSet& delimiters) const
{
    const int n = Length();
    if (position < 0 || position > n)
        return 0;
    int p = position;
    auto delimiter = [&](int at) { return delimiters.Contains(text_[static_cast<size_t>(at)]); };
    // With blanks as delimiters in "ab  cd", going back from 4 gives 0 and going forwards from 0
    // gives 4.
    if (backwards) {
        while (p > 0 && delimiter(p - 1))
            --p;
        while (p > 0 && !delimiter(p - 1))
            --p;
        return p;
    }
    while (p < n && !delimiter(p))
        ++p;
    while (p < n && delimiter(p))
        ++p;
    return p;
}

void TTextLine::DeleteText(int position, int count)
{
    if (position < 0 || count < 0)
        return;
    const int at = std::min(position, Length());
    text_.erase(static_cast<size_t>(at), static_cast<size_t>(std::min(count, Length() - at)));
}

bool TTextLine::TrimmedCopy(TTextLine& out) const
{
    // Out is left untouched when there is nothing to trim.
    if (text_.empty() || text_.back() != ' ')
        return false;
    out = *this;
    out.TrimEnd();
    return true;
}

void TTextLine::TrimEnd()
{
    // A line of blanks only finds no last character and becomes empty.
    const auto end = text_.find_last_not_of(' ');
    text_.resize(end == std::string::npos ? 0 : end + 1);
}
