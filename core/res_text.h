// User-interface texts fetched by number from string tables: first from the
// locale module lvlocale, then from the program's own table.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/short_str.h"

// Handle of the already loaded lvlocale module, or nullptr when it is not
// loaded (texts then come from the program's own table only). Set by
// InitLocaleModule at start-up; tests may change it for a while.
extern HMODULE LocaleModule;

// Takes the handle of lvlocale when it is loaded, else loads it from the
// program file's folder by its full path.
void InitLocaleModule() noexcept;

// Windows language identifier: primary + sub * 1024.
constexpr std::uint16_t MakeLangId(std::uint16_t primary, std::uint16_t sub) { return std::uint16_t(primary + sub * 1024); }

// The text with that number converted with lvlocale's resource code page, or
// the empty text: for ids 0 and 0xFFFF, for ids no table holds and for texts
// that need more than 255 bytes. An id that lvlocale lacks is looked up in the
// program's own table.
void LoadResString(std::uint16_t id, ShortStr& out) noexcept;
inline ShortStr LoadResString(std::uint16_t id) noexcept { ShortStr s; LoadResString(id, s); return s; }
// The same text as a standard string.
inline std::string ResText(std::uint16_t id) { return LoadResString(id).Str(); }
// The text with each "%s" in turn replaced by the next value, whole: file
// paths may be longer than a short text holds.
std::string ResTextWith(std::uint16_t id, std::initializer_list<std::string_view> values);

// An entry of lvlocale by name, typed with the pointer types of
// outside/lvlocale/lvlocale.h; nullptr when the module or the entry is absent.
template <class Proc>
Proc LocaleEntry(const char* name) noexcept
{
    if (LocaleModule == nullptr)
        return nullptr;
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(LocaleModule, name)));
}
