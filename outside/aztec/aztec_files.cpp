// CreateAztecBarCodeFiles(text, file, size): the text's bytes (code page
// 1251, marked as such for the reader when it holds letters beyond ASCII)
// as an Aztec symbol in a 1-bit BMP picture, size pixels per module
// (0 or less: 4; at most 32) with a quiet zone of two modules.
// Answers: 0 written, 1 arguments refused, 2 the text does not fit into a
// symbol, 3 the file could not be written.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "outside/aztec/aztec_bitmap.h"

#include <zint.h>

namespace {

constexpr std::int32_t kWritten = 0, kArgumentsRefused = 1, kTextDoesNotFit = 2, kFileNotWritten = 3;
constexpr int kDefaultModulePixels = 4, kMostModulePixels = 32, kQuietModules = 2;
constexpr int kEciWindows1251 = 22;

struct TSymbolFree {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

bool HasNonAscii(const char* text)
{
    for (const char* p = text; *p != '\0'; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80)
            return true;
    return false;
}

TMonoPicture Picture(const zint_symbol& symbol, int modulePixels)
{
    TMonoPicture picture;
    const int modulesWide = symbol.width + 2 * kQuietModules, modulesHigh = symbol.rows + 2 * kQuietModules;
    picture.Width = modulesWide * modulePixels;
    picture.Height = modulesHigh * modulePixels;
    picture.Dark.assign(std::size_t(picture.Width) * std::size_t(picture.Height), 0);
    for (int row = 0; row < symbol.rows; ++row)
        for (int column = 0; column < symbol.width; ++column) {
            if (((symbol.encoded_data[row][column >> 3] >> (column & 7)) & 1) == 0)
                continue;
            const int top = (row + kQuietModules) * modulePixels, left = (column + kQuietModules) * modulePixels;
            for (int y = top; y < top + modulePixels; ++y)
                std::memset(&picture.Dark[std::size_t(y) * std::size_t(picture.Width) + std::size_t(left)], 1,
                            std::size_t(modulePixels));
        }
    return picture;
}

}  // namespace

extern "C" std::int32_t __stdcall CreateAztecBarCodeFiles(const char* text, const char* file,
                                                                                std::int32_t size)
{
    if (text == nullptr || file == nullptr || *text == '\0' || *file == '\0' || size > kMostModulePixels)
        return kArgumentsRefused;
    const int modulePixels = size <= 0 ? kDefaultModulePixels : int(size);
    std::unique_ptr<zint_symbol, TSymbolFree> symbol(ZBarcode_Create());
    if (!symbol)
        return kTextDoesNotFit;
    symbol->symbology = BARCODE_AZTEC;
    symbol->input_mode = DATA_MODE;
    if (HasNonAscii(text))
        symbol->eci = kEciWindows1251;
    const int length = int(std::strlen(text));
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(text), length) >= ZINT_ERROR ||
        symbol->rows <= 0 || symbol->width <= 0 || symbol->rows > 200 || symbol->width > 1152)
        return kTextDoesNotFit;
    return WriteFileWhole(file, MonoBmpBytes(Picture(*symbol, modulePixels))) ? kWritten : kFileNotWritten;
}
