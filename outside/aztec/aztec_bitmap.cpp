// 1-bit BMP pictures and whole-file writing for the Aztec stand-in.
#include "outside/aztec/aztec_bitmap.h"

#include <windows.h>

namespace {

// Low byte first, as BMP needs: 0x1234 is written as 34 12.
void Put16(std::string& out, std::uint16_t v)
{
    out.push_back(char(v & 0xFF));
    out.push_back(char(v >> 8));
}

void Put32(std::string& out, std::uint32_t v)
{
    Put16(out, std::uint16_t(v & 0xFFFF));
    Put16(out, std::uint16_t(v >> 16));
}

}  // namespace

// Dark must hold Width times Height entries; the loop below reads them unchecked.
std::string MonoBmpBytes(const TMonoPicture& picture)
{
    // One bit per pixel, rounded up to whole 4-byte groups: a width of 33 gives 64 / 32 = 2
    // groups, 8 bytes.
    const std::uint32_t rowBytes = ((std::uint32_t(picture.Width) + 31) / 32) * 4;
    const std::uint32_t pixels = rowBytes * std::uint32_t(picture.Height);
    // File header, info header and two palette entries: the pixels start at byte 62.
    const std::uint32_t offset = 14 + 40 + 8;
    std::string out;
    out.reserve(offset + pixels);
    out += "BM";
    Put32(out, offset + pixels);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, std::uint32_t(picture.Width));
    Put32(out, std::uint32_t(picture.Height));
    Put16(out, 1);
    Put16(out, 1);
    Put32(out, 0);
    Put32(out, pixels);
    Put32(out, 2835);  // 72 dots per inch
    Put32(out, 2835);
    Put32(out, 2);
    Put32(out, 2);
    Put32(out, 0x00000000);  // index 0 black
    Put32(out, 0x00FFFFFF);  // index 1 white
    for (int y = picture.Height - 1; y >= 0; --y) {
        std::string row(rowBytes, '\0');
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. Set bits are white,
        // so dark pixels and padding stay 0.
        for (int x = 0; x < picture.Width; ++x)
            if (picture.Dark[std::size_t(y) * std::size_t(picture.Width) + std::size_t(x)] == 0)
                row[std::size_t(x) / 8] = char(row[std::size_t(x) / 8] | (0x80 >> (x % 8)));
        out += row;
    }
    return out;
}

bool WriteFileWhole(const std::string& path, const std::string& bytes)
{
    const std::string part = path + ".part";
    HANDLE file = CreateFileA(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // A short write counts as a failure too.
    const bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    // The file was opened without sharing, so it must be closed before it can be moved.
    CloseHandle(file);
    // Until the move succeeds, an earlier file under this path keeps its contents.
    if (!ok || !MoveFileExA(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(part.c_str());
        return false;
    }
    return true;
}
