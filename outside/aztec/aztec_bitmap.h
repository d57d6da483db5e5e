// A picture of black and white pixels written as an uncompressed
// 1-bit BMP file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TMonoPicture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Dark;  // row by row from the top, 1 = black
};

// The BMP bytes of the picture (rows bottom-up, each padded to 4 bytes).
std::string MonoBmpBytes(const TMonoPicture& picture);
// Writes the file whole: a new file beside it, then swapped in; false when
// it cannot be written.
bool WriteFileWhole(const std::string& path, const std::string& bytes);
