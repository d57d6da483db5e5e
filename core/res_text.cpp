// LoadResString: texts by number from the string tables of lvlocale and of
// the program itself.
#include "core/res_text.h"

#include <string>

#include "outside/lvlocale/lvlocale.h"

HMODULE LocaleModule = nullptr;

void InitLocaleModule() noexcept
{
    LocaleModule = GetModuleHandleA(LVLOCALE_FILE_NAME);
    if (LocaleModule != nullptr)
        return;
    // Only the copy beside the program file is taken: a bare name would also
    // search the current folder and PATH.
    char path[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string file(path, length);
    file = file.substr(0, file.find_last_of("\\/") + 1) + LVLOCALE_FILE_NAME;
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    LocaleModule = LoadLibraryA(file.c_str());
    SetErrorMode(oldMode);
}

namespace {

// Texts are kept in code page 1251 when lvlocale cannot say otherwise.
constexpr UINT DefaultTextCodePage = 1251;

UINT ResourceCodePage()
{
    if (auto proc = LocaleEntry<GetResCodePageProc>("GETRESCODEPAGE")) {
        const int cp = proc();
        if (cp > 0)
            return static_cast<UINT>(cp);
    }
    return DefaultTextCodePage;
}

// Looks the entry up in one module's string table; false when the block or
// the entry is missing or the text does not fit 255 bytes.
bool LoadFromModule(HMODULE module, std::uint16_t id, UINT codePage, ShortStr& out)
{
    const WORD block = static_cast<WORD>(id / 16 + 1);
    HRSRC found = FindResourceExA(module, reinterpret_cast<LPCSTR>(RT_STRING), MAKEINTRESOURCEA(block),
                                  MakeLangId(LANG_NEUTRAL, SUBLANG_DEFAULT));
    if (found == nullptr)
        return false;
    HGLOBAL loaded = LoadResource(module, found);
    const auto* entry = static_cast<const WCHAR*>(LockResource(loaded));
    const DWORD bytes = SizeofResource(module, found);
    if (entry == nullptr)
        return false;
    const WCHAR* end = entry + bytes / sizeof(WCHAR);
    for (int skip = id % 16; skip > 0 && entry < end; --skip)
        entry += 1 + *entry;
    if (entry >= end || *entry == 0 || entry + 1 + *entry > end)
        return false;
    char buffer[ShortStr::MaxLength];
    // Fails (0) when the text needs more than 255 bytes.
    const int n = WideCharToMultiByte(codePage, 0, entry + 1, *entry, buffer, sizeof buffer, nullptr, nullptr);
    if (n <= 0)
        return false;
    out.Assign(std::string_view(buffer, static_cast<size_t>(n)));
    return true;
}

}  // namespace

void LoadResString(std::uint16_t id, ShortStr& out) noexcept
{
    out = ShortStr();
    if (id == 0 || id == 0xFFFF)
        return;
    const UINT codePage = ResourceCodePage();
    HMODULE own = GetModuleHandleA(nullptr);
    if (LocaleModule != nullptr && LoadFromModule(LocaleModule, id, codePage, out))
        return;
    if (LocaleModule != own)
        LoadFromModule(own, id, codePage, out);
}

std::string ResTextWith(std::uint16_t id, std::initializer_list<std::string_view> values)
{
    std::string text = ResText(id);
    std::size_t from = 0;
    for (const std::string_view value : values) {
        const std::size_t at = text.find("%s", from);
        if (at == std::string::npos)
            break;
        text.replace(at, 2, value);
        from = at + value.size();
    }
    return text;
}
