// Reading, checking and drawing a BMP file.
#include "ui/dib.h"

#include <cstring>
#include <vector>

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr uint32_t kLargestFile = 0x7FFFFFFF;
// A colour table never has more entries than an 8-bit bitmap's.
constexpr uint32_t kMostColours = 256;

// Built byte by byte because the information header starts at byte 14, which leaves its 32-bit
// fields off a 4-byte boundary. The top byte is widened to unsigned before the shift so that it
// cannot run into the sign bit of an int.
uint32_t DWordAt(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t WordAt(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

std::unique_ptr<TDib> TDib::Create(const char* fileName) {
  if (fileName == nullptr) return nullptr;
  HANDLE file = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER size{};
  std::vector<uint8_t> bytes;
  // An empty file is refused, and the upper bound keeps the size within the DWORD that ReadFile
  // takes.
  bool read = GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart <= kLargestFile;
  if (read) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    // A read that stops short counts as a failure, even when ReadFile itself succeeds.
    read = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) && got == bytes.size();
  }
  CloseHandle(file);
  return read ? CreateFromBytes(bytes.data(), bytes.size()) : nullptr;
}

std::unique_ptr<TDib> TDib::CreateFromBytes(const void* bytes, size_t size) {
  std::unique_ptr<TDib> dib(new TDib);
  // The order matters: loading sets Data, IsValid checks it, and only then may CreatePalette read
  // the colour table. On failure the destructor frees whatever was already allocated.
  if (bytes == nullptr || !dib->LoadFromBytes(bytes, size) || !dib->IsValid()) return nullptr;
  dib->CreatePalette();
  return dib;
}

bool TDib::LoadFromBytes(const void* bytes, size_t size) {
  if (size == 0) return false;
  // A movable block's handle is not an address. It has to be locked for Data to be usable, and it
  // stays locked until the destructor.
  Memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (Memory == nullptr) return false;
  auto* data = static_cast<uint8_t*>(GlobalLock(Memory));
  if (data == nullptr) return false;
  std::memcpy(data, bytes, size);
  // Set only after the lock and the copy, so a null Data tells the destructor that there is
  // nothing to unlock.
  Data = data;
  size_ = size;
  return true;
}

TDib::~TDib() noexcept(false) {
  if (Memory != nullptr) {
    if (Data != nullptr) GlobalUnlock(Memory);
    GlobalFree(Memory);
  }
  if (Palette != nullptr) DeleteObject(Palette);
}

bool TDib::IsValid() const {
  // This minimum of 54 bytes covers the reads at fixed offsets below, so it must stay first.
  if (Data == nullptr || size_ < kFileHeaderSize + kInfoHeaderSize) return false;
  if (Data[0] != 'B' || Data[1] != 'M') return false;
  const uint8_t* info = Data + kFileHeaderSize;
  // Held in 64 bits so the sums below cannot wrap: in 32 bits, 0xFFFFFFFF plus 14 would become 13
  // and pass the size test.
  const uint64_t infoSize = DWordAt(info);
  const int64_t width = static_cast<int32_t>(DWordAt(info + 4));
  const int64_t height = static_cast<int32_t>(DWordAt(info + 8));
  const uint16_t bits = WordAt(info + 14);
  if (infoSize < kInfoHeaderSize || kFileHeaderSize + infoSize > size_) return false;
  if (DWordAt(info + 16) != BI_RGB || WordAt(info + 12) != 1) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (DWordAt(info + 32) > kMostColours) return false;
  // The limit of 0x7FFF lets Width and Height narrow to 16 bits without loss. A negative height is
  // allowed and means that the rows run from the top down.
  if (width <= 0 || height == 0 || width > 0x7FFF || height > 0x7FFF || height < -0x7FFF) return false;
  const uint64_t colours = static_cast<uint64_t>(ColorCount());
  if (kFileHeaderSize + infoSize + colours * 4 > size_) return false;
  const uint64_t offset = DWordAt(Data + 10);
  // Rows are padded to whole 4-byte units: a width of 10 at 24 bits is 240 bits, (240 + 31) / 32
  // is 8, so a row takes 32 bytes rather than 30.
  const uint64_t rowBytes = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
  const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
  return offset >= kFileHeaderSize + infoSize && offset + rowBytes * rows <= size_;
}

int TDib::ColorCount() const {
  const BITMAPINFOHEADER& info = Info();
  const uint32_t used = DWordAt(Data + kFileHeaderSize + 32);
  if (used > 0) return used > kMostColours ? 0 : static_cast<int>(used);
  switch (info.biBitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

const BITMAPINFOHEADER& TDib::Info() const { return *reinterpret_cast<const BITMAPINFOHEADER*>(Data + kFileHeaderSize); }
int TDib::Width() const { return static_cast<int16_t>(Info().biWidth); }
int TDib::Height() const { return static_cast<int16_t>(Info().biHeight); }
const uint8_t* TDib::Bits() const { return Data + DWordAt(Data + 10); }

void TDib::CreatePalette() {
  const int count = ColorCount();
  if (count == 0) return;
  // LOGPALETTE already contains one entry, so the buffer has room for one more than count.
  std::vector<uint8_t> buffer(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
  auto* palette = reinterpret_cast<LOGPALETTE*>(buffer.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<WORD>(count);
  // The table follows the information header, whose own size field may state more than 40 bytes,
  // so the start is taken from that field.
  const uint8_t* table = Data + kFileHeaderSize + DWordAt(Data + kFileHeaderSize);
  for (int i = 0; i < count; ++i) {
    // The file stores each colour as blue, green, red and an unused byte, while a PALETTEENTRY
    // begins with red.
    palette->palPalEntry[i].peBlue = table[4 * i];
    palette->palPalEntry[i].peGreen = table[4 * i + 1];
    palette->palPalEntry[i].peRed = table[4 * i + 2];
    palette->palPalEntry[i].peFlags = 0;
  }
  // The leading :: picks the GDI function; without it the name would mean this method.
  Palette = ::CreatePalette(palette);
}

bool TDib::Draw(HDC dc, int x, int y, int w, int h) const {
  HPALETTE previous = nullptr;
  if (Palette != nullptr) {
    // The palette must be selected and realized before the pixels are drawn, so that their colours
    // are matched against it.
    previous = SelectPalette(dc, Palette, FALSE);
    RealizePalette(dc);
  }
  // The source height is passed as a positive number, while the sign in the header still tells GDI
  // the row order.
  const int width = Width(), height = Height() < 0 ? -Height() : Height();
  const int lines = StretchDIBits(dc, x, y, w > 0 ? w : width, h > 0 ? h : height, 0, 0, width, height, Bits(),
                                  reinterpret_cast<const BITMAPINFO*>(&Info()), DIB_RGB_COLORS, SRCCOPY);
  // Putting the old palette back leaves Palette unselected in this device context, so that the
  // destructor can delete it.
  if (Palette != nullptr) SelectPalette(dc, previous, FALSE);
  return lines != GDI_ERROR && lines != 0;
}
