/*
 * Writes script libraries as compiled library files and reads them, or plain text sources, back
 * line by line. Writing strips comments and trailing blanks, scrambles each line into a record and
 * puts a header with size and byte sum in front. Reading checks the header, undoes the same
 * substitutions and accepts the result only if body length and sum match. Both directions derive
 * the substitution from line number, position and line length, so these must be counted alike.
 * OpenSourceReader picks the reader by file extension, and callers then pull lines through
 * TSourceReader.
 */
#include "script/compiler/compiled_library.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "core/buf_file_stream.h"
#include "core/file_swap.h"
#include "core/global_memory_stream.h"
#include "core/path_names.h"
#include "core/text_file_stream.h"
#include "core/text_ops.h"
#include "script/compiler/code_buffer.h"
#include "script/runtime/name_items.h"

namespace {

constexpr char Letters[3] = {'L', 'V', 'C'};
constexpr int KeyLength = 252;
constexpr std::uint32_t WritePiece = 4096;
// How long a rewrite waits for a running program to let the old file go.
constexpr DWORD kSwapWaitMs = 2000;
constexpr std::uint32_t MaximumLines = 0xFFFF;

// The key texts of the format versions 0 to 2: 252 letters each, drawn from
// a fixed generator so that writer and reader agree without a table.
using KeyText = std::array<std::uint8_t, KeyLength>;
// A linear congruential generator on wrapping 32-bit arithmetic; taking bits 16 and up, modulo 94,
// gives printable bytes from 33 to 126. Changing a seed or constant makes files already written in
// that version unreadable.
constexpr KeyText MakeKey(std::uint32_t seed)
{
    KeyText key{};
    std::uint32_t state = seed;
    for (int i = 0; i < KeyLength; ++i) {
        state = state * 1103515245u + 12345u;
        key[i] = std::uint8_t('!' + (state >> 16) % 94);
    }
    return key;
}
constexpr KeyText Keys[3] = {MakeKey(0x4C56u), MakeKey(0x1ED1u), MakeKey(0xA517u)};

// Sixteen substitutions: XOR with a mask, rotate left, add an offset. Each
// is a bijection on bytes; Unscramble applies the inverse steps.
struct Substitution {
    std::uint8_t Mask, Rotate, Offset;
};
constexpr Substitution Substitutions[16] = {
    {0x5A, 1, 0x13}, {0xC3, 3, 0x7F}, {0x96, 5, 0x21}, {0x3C, 2, 0xE5}, {0xA5, 7, 0x4B}, {0x69, 4, 0x9D},
    {0x0F, 6, 0x37}, {0xF0, 1, 0xC1}, {0x55, 3, 0x0B}, {0xAA, 5, 0x71}, {0x33, 2, 0xAF}, {0xCC, 7, 0x59},
    {0x71, 4, 0x2D}, {0x8E, 6, 0xD3}, {0x1B, 0, 0x65}, {0xE4, 0, 0x8B},
};

// Masking the opposite shift with 7 covers n = 0, which two of the substitutions use: both shifts
// are then 0 and b comes back unchanged.
std::uint8_t RotateLeft(std::uint8_t b, int n) { return std::uint8_t((b << n) | (b >> ((8 - n) & 7))); }
std::uint8_t RotateRight(std::uint8_t b, int n) { return std::uint8_t((b >> n) | (b << ((8 - n) & 7))); }

int SubstitutionIndex(const KeyText& key, std::uint32_t lineNo, std::uint32_t position, std::uint32_t length)
{
    const std::uint8_t k = key[(lineNo * 31u + position * 7u + length) % KeyLength];
    return int((lineNo * 5u + position * 3u + length + k) & 15u);
}

// With index 0, 'A' (0x41) becomes 0x1B after the mask, 0x36 after the rotation and 0x49 after the
// offset; Unscramble takes 0x49 back through 0x36 and 0x1B to 0x41.
std::uint8_t Scramble(std::uint8_t b, int index)
{
    const Substitution& s = Substitutions[index];
    return std::uint8_t(RotateLeft(std::uint8_t(b ^ s.Mask), s.Rotate) + s.Offset);
}

std::uint8_t Unscramble(std::uint8_t b, int index)
{
    const Substitution& s = Substitutions[index];
    return std::uint8_t(RotateRight(std::uint8_t(b - s.Offset), s.Rotate) ^ s.Mask);
}

void TrimTrailingBlanks(ShortStr& line)
{
    int length = line.Length();
    while (length > 0 && (line[length - 1] == ' ' || line[length - 1] == '\t'))
        --length;
    line.SetLength(length);
}

// WriteOk gets a 16-bit count, so a larger body must go out in parts: 10000 bytes make pieces of
// 4096, 4096 and 1808.
bool WriteInPieces(TBaseStream& stream, const std::uint8_t* data, std::uint32_t size)
{
    while (size > 0) {
        const std::uint32_t piece = size < WritePiece ? size : WritePiece;
        if (!stream.WriteOk(data, std::uint16_t(piece)))
            return false;
        data += piece;
        size -= piece;
    }
    return true;
}

}  // namespace

// A comment opener counts only after an even number of quotes on this line, so "//" inside a
// string stays. The count starts afresh with each line, and quotes within a comment are not
// counted.
void StripComments(ShortStr& line, bool& inComment)
{
    int quotes = 0;
    const int length = line.Length();
    for (int i = 0; i < length; ++i) {
        if (inComment) {
            if (line[i] == '*' && i + 1 < length && line[i + 1] == '/') {
                line[i] = ' ';
                line[i + 1] = ' ';
                ++i;
                inComment = false;
            } else {
                line[i] = ' ';
            }
            continue;
        }
        if (line[i] == '"') {
            ++quotes;
        } else if (line[i] == '/' && quotes % 2 == 0 && i + 1 < length) {
            if (line[i + 1] == '*') {
                line[i] = ' ';
                line[i + 1] = ' ';
                ++i;
                inComment = true;
            } else if (line[i + 1] == '/') {
                line.SetLength(i);
                return;
            }
        }
    }
}

bool WriteCompiledLibraryStream(TBaseStream& stream, TNameList* lines)
{
    const std::int32_t count = lines != nullptr ? lines->Count : 0;
    if (count < 0 || std::uint32_t(count) > MaximumLines)
        return false;
    std::unique_ptr<TCodeBuffer> body(TCodeBuffer::Create(1000));
    if (!body)
        return false;
    const KeyText& key = Keys[CompiledLibraryVersion];
    std::uint32_t checksum = 0;
    bool inComment = false;
    // Lines left blank by stripping still get a record, so line numbers stay those of the source.
    for (std::int32_t n = 0; n < count; ++n) {
        ShortStr line(lines->At(n)->View());
        StripComments(line, inComment);
        TrimTrailingBlanks(line);
        const std::uint32_t length = std::uint32_t(line.Length());
        std::uint8_t record[256];
        // The complement keeps the length in one byte: 10 characters store 245, and an empty line
        // is the single byte 255.
        record[0] = std::uint8_t(255 - length);
        for (std::uint32_t p = 0; p < length; ++p)
            record[1 + p] =
                Scramble(std::uint8_t(line[int(p)]), SubstitutionIndex(key, std::uint32_t(n) + 1, p + 1, length));
        // The sum covers the length byte and the scrambled text, so the reader can add up the
        // body's bytes as they stand.
        for (std::uint32_t i = 0; i <= length; ++i)
            checksum += record[i];
        if (!CodeAppend(body.get(), record, std::int32_t(length + 1)))
            return false;
    }
    // The header is made last because size and checksum are known only now, though it goes to the
    // stream first.
    std::uint8_t header[CompiledLibraryHeaderSize];
    const std::uint32_t magic = CompiledLibraryMagic;
    const std::uint32_t size = std::uint32_t(body->Length);
    const std::uint16_t lineCount = std::uint16_t(count);
    std::memcpy(header, Letters, 3);
    std::memcpy(header + 3, &magic, 4);
    header[7] = CompiledLibraryVersion;
    std::memcpy(header + 8, &size, 4);
    std::memcpy(header + 12, &checksum, 4);
    std::memcpy(header + 16, &lineCount, 2);
    return stream.WriteOk(header, CompiledLibraryHeaderSize) && WriteInPieces(stream, body->Data, size);
}

bool WriteCompiledLibrary(const ShortStr& path, TNameList* lines)
{
    ShortStr target;
    DefaultFileExt(path, "LVC", target);
    // Made whole in memory, then swapped in: a library cut by a full disk
    // or a crash would be newer than its source and never load again.
    std::unique_ptr<TGlobalMemoryStream> memory(TGlobalMemoryStream::Init(WritePiece, WritePiece));
    if (!memory || !WriteCompiledLibraryStream(*memory, lines) || memory->Status != StreamOk)
        return false;
    const std::vector<std::uint8_t> bytes = memory->Contents();
    if (bytes.size() != static_cast<std::size_t>(memory->Size()))
        return false;
    return ReplaceWholeFile(target.Str(), bytes, kSwapWaitMs);
}

// Lines read before a failure stay in the list, so the caller has to discard it, as
// TCompiledLibraryReader::Open does.
bool ReadCompiledLibrary(TBaseStream& stream, TNameList* lines)
{
    if (lines == nullptr)
        return false;
    std::uint8_t header[CompiledLibraryHeaderSize];
    if (!stream.ReadOk(header, CompiledLibraryHeaderSize))
        return false;
    std::uint32_t magic = 0, size = 0, stored = 0;
    std::uint16_t lineCount = 0;
    std::memcpy(&magic, header + 3, 4);
    std::memcpy(&size, header + 8, 4);
    std::memcpy(&stored, header + 12, 4);
    std::memcpy(&lineCount, header + 16, 2);
    const std::uint8_t version = header[7];
    // The version test also keeps Keys[version] within its three entries.
    if (std::memcmp(header, Letters, 3) != 0 || magic != CompiledLibraryMagic || version > CompiledLibraryVersion)
        return false;
    // The body cannot be larger than the rest of the stream; this also keeps
    // a forged size from asking for gigabytes.
    const std::int32_t rest = stream.Size() - stream.Position();
    if (size == 0 || rest < 0 || size > std::uint32_t(rest))
        return false;
    std::unique_ptr<std::uint8_t[]> body(new (std::nothrow) std::uint8_t[size]);
    if (!body)
        return false;
    for (std::uint32_t done = 0; done < size;) {
        const std::uint32_t piece = size - done < WritePiece ? size - done : WritePiece;
        if (!stream.ReadOk(body.get() + done, std::uint16_t(piece)))
            return false;
        done += piece;
    }
    const KeyText& key = Keys[version];
    std::uint32_t checksum = 0, at = 0;
    for (std::uint32_t n = 1; n <= lineCount; ++n) {
        if (at >= size)
            return false;
        checksum += body[at];
        const std::uint32_t length = 255u - body[at];
        ++at;
        // at never exceeds size here, so the unsigned difference cannot wrap.
        if (length > size - at)
            return false;
        char text[256];
        for (std::uint32_t p = 0; p < length; ++p) {
            checksum += body[at + p];
            text[p] = char(Unscramble(body[at + p], SubstitutionIndex(key, n, p + 1, length)));
        }
        at += length;
        TNameItem* item = CreateNameItemFromBytes(text, std::int32_t(length));
        if (item == nullptr)
            return false;
        const std::int32_t before = lines->Count;
        lines->AddItem(item);
        // AddItem's outcome is read from the count; an item the list did not take is still ours to
        // free.
        if (lines->Count != before + 1) {
            DisposeObject(item);
            return false;
        }
    }
    return at == size && checksum == stored;
}

TTextSourceReader::~TTextSourceReader()
{
    DisposeObject(stream_);
}

bool TTextSourceReader::AtEnd()
{
    return stream_->AtEnd();
}

bool TTextSourceReader::ReadLine(ShortStr& line)
{
    if (stream_->AtEnd())
        return false;
    return stream_->ReadLine(line) && stream_->Status == StreamOk;
}

// The whole library is decoded here, so the file is closed before the first ReadLine and a damaged
// one is refused up front. A failed read drops the reader, whose destructor frees the partly
// filled list.
std::unique_ptr<TCompiledLibraryReader> TCompiledLibraryReader::Open(const ShortStr& path, std::uint16_t mode)
{
    TBufFileStream* stream = TBufFileStream::Init(path, mode);
    if (stream == nullptr)
        return nullptr;
    std::unique_ptr<TCompiledLibraryReader> reader(new (std::nothrow) TCompiledLibraryReader);
    bool read = false;
    if (reader) {
        reader->lines_ = new (std::nothrow) TNameList(64, 64);
        read = reader->lines_ != nullptr && ReadCompiledLibrary(*stream, reader->lines_);
    }
    CloseStream(stream);
    if (!read)
        return nullptr;
    return reader;
}

TCompiledLibraryReader::~TCompiledLibraryReader()
{
    DisposeObject(lines_);
}

bool TCompiledLibraryReader::AtEnd()
{
    return next_ >= lines_->Count;
}

bool TCompiledLibraryReader::ReadLine(ShortStr& line)
{
    if (AtEnd())
        return false;
    line.Assign(lines_->At(next_++)->View());
    return true;
}

std::unique_ptr<TSourceReader> OpenSourceReader(const ShortStr& path, std::uint16_t mode, bool cp866)
{
    ShortStr extension;
    GetFileExt(path, extension);
    // The comparison ignores case, so "lib.lvc" goes to the compiled reader too; cp866 matters
    // only for text.
    if (UpperShort(extension).View() == "LVC")
        return TCompiledLibraryReader::Open(path, mode);
    TTextFileStream* stream = TTextFileStream::Init(path, mode, cp866);
    if (stream == nullptr)
        return nullptr;
    return std::unique_ptr<TSourceReader>(new (std::nothrow) TTextSourceReader(stream));
}
