// Test environment (the locale module with the string table) and helpers.
#include "blank_test_support.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "core/res_text.h"

namespace {

// Loads the locale module once, before the first test. If that fails, the fatal assertion keeps
// Google Test from running any test.
class BlanksEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        LocaleModule = LoadLibraryA("lvlocale.dll");
        ASSERT_NE(LocaleModule, nullptr) << "lvlocale.dll must lie beside the tests";
    }
};

// The initializer does the work: it registers the environment before main runs. Google Test takes
// ownership of the object, so it must not be deleted here.
const ::testing::Environment* const Registered = ::testing::AddGlobalTestEnvironment(new BlanksEnvironment);

}  // namespace

// Asks for each size first and converts second. The length -1 includes the terminator in both
// counts, so three Cyrillic letters give n = 4 and the final resize leaves 3 bytes.
std::string Cp1251(const char* utf8)
{
    const int wn = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(wn), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), wn);
    const int n = WideCharToMultiByte(1251, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(1251, 0, wide.c_str(), -1, out.data(), n, nullptr, nullptr);
    out.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
    return out;
}

std::unique_ptr<TGlobalMemoryStream> EmptyStream()
{
    return std::unique_ptr<TGlobalMemoryStream>(TGlobalMemoryStream::Init(0, 4096));
}

std::unique_ptr<TGlobalMemoryStream> StreamOf(std::string_view bytes)
{
    auto stream = EmptyStream();
    // Write takes a 16-bit length, so longer data goes in pieces of 0x8000: 100000 bytes make
    // three full pieces and one of 1696.
    for (size_t at = 0; at < bytes.size(); at += 0x8000)
        stream->Write(bytes.data() + at, static_cast<std::uint16_t>(std::min<size_t>(0x8000, bytes.size() - at)));
    // Writing leaves the position at the end; readers have to start at the first byte.
    stream->Seek(0);
    return stream;
}

// Copies the stream's memory block from its start, whatever the current position. The copy is made
// before the block is unlocked.
std::string BytesOf(TGlobalMemoryStream& stream)
{
    const std::int32_t size = stream.Size();
    std::string bytes;
    if (size <= 0)
        return bytes;
    const auto* data = static_cast<const char*>(GlobalLock(stream.Block()));
    bytes.assign(data, static_cast<size_t>(size));
    GlobalUnlock(stream.Block());
    return bytes;
}

// Applies one to three random changes to its own copy, so the caller's sample stays intact. It
// stops early once a cut or removal has emptied the bytes.
std::string MutateBytes(std::string bytes, std::mt19937& random)
{
    auto pick = [&](size_t n) { return n == 0 ? size_t(0) : static_cast<size_t>(random() % n); };
    const int rounds = 1 + static_cast<int>(random() % 3);
    for (int r = 0; r < rounds && !bytes.empty(); ++r) {
        const size_t at = pick(bytes.size());
        switch (random() % 6) {
        case 0:   // random bytes
            for (int i = 0, n = 1 + static_cast<int>(random() % 4); i < n; ++i)
                bytes[pick(bytes.size())] = static_cast<char>(random());
            break;
        case 1:   // cut
            bytes.resize(at);
            break;
        case 2: {  // a 16-bit field to an extreme
            static constexpr std::uint16_t kExtremes[] = {0x7FFF, 0x8000, 0xFFFF, 0x0000, 0x00FF, 0x0100};
            const std::uint16_t v = kExtremes[random() % 6];
            // The low byte goes first, so 0x7FFF is stored as FF 7F. At the last byte only the low
            // half is written.
            bytes[at] = static_cast<char>(v & 0xFF);
            if (at + 1 < bytes.size())
                bytes[at + 1] = static_cast<char>(v >> 8);
            break;
        }
        case 3:   // inserted bytes
            bytes.insert(at, std::string(1 + pick(8), static_cast<char>(random())));
            break;
        case 4:   // a range removed
            bytes.erase(at, 1 + pick(16));
            break;
        default:  // a range repeated
            // substr returns a separate copy, cut off at the end of the data, so inserting it into
            // the same string is well defined.
            bytes.insert(at, bytes.substr(at, 1 + pick(32)));
            break;
        }
    }
    return bytes;
}
