// A bounds-checked cursor over the whole bytes of a stored file, for the
// readers of binary formats that take their input as hostile: every read
// answers false, and moves nothing, when the bytes left are too few.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class TByteCursor {
public:
    explicit TByteCursor(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::size_t Left() const { return bytes_.size() - at_; }
    bool Raw(void* out, std::size_t n)
    {
        if (n > Left())
            return false;
        if (n != 0)
            std::memcpy(out, bytes_.data() + at_, n);
        at_ += n;
        return true;
    }
    bool Byte(std::uint8_t& v) { return Raw(&v, 1); }
    bool Word(std::uint16_t& v) { return Raw(&v, 2); }
    bool DWord(std::uint32_t& v) { return Raw(&v, 4); }
    bool DWord(std::int32_t& v) { return Raw(&v, 4); }
    // A length byte and that many characters.
    bool Text(std::string& text)
    {
        std::uint8_t n = 0;
        if (!Byte(n) || n > Left())
            return false;
        text.assign(reinterpret_cast<const char*>(bytes_.data() + at_), n);
        at_ += n;
        return true;
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t at_ = 0;
};
