// Test environment (the locale module with the string table) and helpers.
#include "blank_test_support.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "core/res_text.h"

namespace {

class BlanksEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        LocaleModule = LoadLibraryA("lvlocale.dll");
        ASSERT_NE(LocaleModule, nullptr) << "lvlocale.dll must lie beside the tests";
    }
};

const ::testing::Environment* const Registered = ::testing::AddGlobalTestEnvironment(new BlanksEnvironment);

}  // namespace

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
    for (size_t at = 0; at < bytes.size(); at += 0x8000)
        stream->Write(bytes.data() + at, static_cast<std::uint16_t>(std::min<size_t>(0x8000, bytes.size() - at)));
    stream->Seek(0);
    return stream;
}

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
