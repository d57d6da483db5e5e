// An external module for the module request tests. Every call to
// modDispatch is written as one line to the file LV_EXT_MODULE_LOG names:
// "op sub a2 a3 a5 a7 item [data]". Initialising fails while
// LV_EXT_MODULE_FAIL is set. Reads answer fixed values per data type; a
// ZTString needs 300 characters, or (item "greedy") 100 more than it got.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Answers module requests with fixed values and logs them, so a test can compare what was asked
// with what came back. modDispatch turns its arguments into one line, passes it to Log and then
// acts on op; reads go through Read, which picks a value by data type and leaves fixed-size ones
// to Answer. Log opens and closes the file for each line, and without the variable naming the file
// it writes nothing.
void Log(const std::string& line)
{
    char path[MAX_PATH] = {};
    if (GetEnvironmentVariableA("LV_EXT_MODULE_LOG", path, MAX_PATH) == 0)
        return;
    if (FILE* file = std::fopen(path, "ab")) {
        std::fputs((line + "\n").c_str(), file);
        std::fclose(file);
    }
}

// Writes bytes in memory order, so on Windows the 16-bit value 0x0416 appears as 1604.
std::string Hex(const void* data, int size)
{
    std::string text;
    char digits[3];
    for (int i = 0; i < size; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", static_cast<const unsigned char*>(data)[i]);
        text += digits;
    }
    return text;
}

// The size is the capacity on entry and the number of bytes written on return. A missing or too
// small buffer gives code 2 and changes nothing.
template <class T>
std::int32_t Answer(void* buffer, std::uint32_t* size, T value)
{
    if (buffer == nullptr || size == nullptr || *size < sizeof value)
        return 2;
    std::memcpy(buffer, &value, sizeof value);
    *size = sizeof value;
    return 0;
}

std::int32_t Read(std::int32_t type, const char* item, void* buffer, std::uint32_t* size)
{
    switch (type) {
    case 1: return Answer(buffer, size, std::uint8_t(1));
    case 2: return Answer(buffer, size, 'Z');
    case 3: return Answer(buffer, size, std::uint16_t(0x0416));  // Ж
    case 4:
    case 5: return Answer(buffer, size, std::uint8_t(0xFF));
    case 8:
    case 9: return Answer(buffer, size, std::uint32_t(0xFFFFFFFF));
    case 10: return Answer(buffer, size, std::int64_t(-5));
    case 13: return Answer(buffer, size, 2.5);
    case 14: return Answer(buffer, size, std::uint32_t(0x0012FF40));
    case 15: {
        // The greedy item asks for more than the given size whatever that is, so a caller that
        // enlarges its buffer is never satisfied.
        const std::uint32_t needed = item != nullptr && std::strcmp(item, "greedy") == 0 ? *size + 100 : 300;
        if (*size < needed) {
            *size = needed;
            // Too little room also returns 0; the caller notices it by the size, which now exceeds
            // its capacity.
            return 0;
        }
        std::memset(buffer, 'x', needed);
        *size = needed;
        return 0;
    }
    case 16: {
        const wchar_t text[] = L"\x041F\x0440\x0438\x0432\x0435\x0442";
        // The size counts wide characters here, six for the six letters, while Answer counts
        // bytes.
        if (*size < 6)
            return 2;
        std::memcpy(buffer, text, sizeof text);
        *size = 6;
        return 0;
    }
    default: return 3;
    }
}

}  // namespace

extern "C" __declspec(dllexport) std::int32_t WINAPI modDispatch(std::int32_t op, std::int32_t sub, const char* a1,
                                                                 std::int32_t a2, std::int32_t a3,
                                                                 const std::int32_t* a4, std::int32_t a5,
                                                                 const void* a6, std::int32_t a7, void* a8, void* a9)
{
    std::string line = std::to_string(op) + " " + std::to_string(sub) + " " + std::to_string(a2) + " " +
                       std::to_string(a3) + " " + std::to_string(a5) + " " + std::to_string(a7) + " " +
                       (a1 != nullptr ? a1 : "-");
    // a5 is the number of entries in a4.
    for (int i = 0; a4 != nullptr && i < a5; ++i)
        line += " [" + std::to_string(a4[i]) + "]";
    // With a positive a7 the data lies behind a6, two bytes per character for type 16. Otherwise
    // the value travels in the pointer argument itself, so its own four bytes are written.
    if (op == 6)
        line += " " + (a7 > 0 ? Hex(a6, a3 == 16 ? 2 * a7 : a7) : Hex(&a6, 4));
    if (op == 3)
        line += " " + Hex(a6, 2 * a7);
    // The capacity is noted now because Read overwrites it.
    if (op == 8)
        line += " cap=" + std::to_string(a9 != nullptr ? *static_cast<std::uint32_t*>(a9) : 0);
    Log(line);
    switch (op) {
    // With no buffer the call returns the size needed, which is zero only if the variable is not
    // set.
    case 1: return GetEnvironmentVariableA("LV_EXT_MODULE_FAIL", nullptr, 0) != 0 ? 1 : 0;
    case 8: return Read(a3, a1, a8, static_cast<std::uint32_t*>(a9));
    case 9: {
        auto* buffer = static_cast<std::uint8_t*>(a8);
        const std::int32_t number = 42;
        std::memcpy(buffer, &number, 4);
        // The text follows the four-byte number; five wide letters and the terminator take 12
        // bytes.
        std::memcpy(buffer + 4, L"ready", 12);
        return 0;
    }
    case 10: return Answer(a8, static_cast<std::uint32_t*>(a9), std::uint32_t(0xDEADBEEF));
    case 11: *static_cast<std::int32_t*>(a9) = a5 * 2; return 0;
    default: return 0;
    }
}
