// A small library of text functions in the shape scripts call: each takes
// the owner window and a 256-byte buffer and returns a text.
#include <cstddef>
#include <cstdint>

namespace {

char Answer[512];

}  // namespace

extern "C" {

// The text in capitals between brackets, with "+" when a window was given.
__declspec(dllexport) const char* __stdcall BracketUpper(std::uintptr_t window, char* buffer)
{
    std::size_t n = 0;
    Answer[n++] = window != 0 ? '+' : '[';
    for (const char* p = buffer; *p != '\0' && n < 300; ++p)
        Answer[n++] = (*p >= 'a' && *p <= 'z') ? char(*p - 'a' + 'A') : *p;
    Answer[n++] = ']';
    Answer[n] = '\0';
    return Answer;
}

// 300 characters: the digits 0..9 over and over.
__declspec(dllexport) const char* __stdcall LongText(std::uintptr_t, char*)
{
    for (int i = 0; i < 300; ++i)
        Answer[i] = char('0' + i % 10);
    Answer[300] = '\0';
    return Answer;
}

// Writes where nothing is mapped.
__declspec(dllexport) const char* __stdcall Faulting(std::uintptr_t, char*)
{
    volatile std::uintptr_t address = 16;
    *reinterpret_cast<volatile int*>(address) = 1;
    return Answer;
}

// Returns an address nothing is mapped at: the copy faults.
__declspec(dllexport) const char* __stdcall BadAnswer(std::uintptr_t, char*)
{
    volatile std::uintptr_t address = 8;
    return reinterpret_cast<const char*>(address);
}
}
