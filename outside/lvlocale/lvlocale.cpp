// lvlocale.dll: the locale module's entries. The texts live in the string
// table built from texts/*.txt.
#include "outside/lvlocale/lvlocale.h"

#include <cstring>

namespace {

constexpr int TextCodePage = 1251;
constexpr char DatePicture[] = "dd.mm.yyyy";
constexpr char DateSeparator = '.';

// Month names as they stand after a day number.
const wchar_t* const MonthGenitive[12] = {
    L"января", L"февраля", L"марта", L"апреля", L"мая", L"июня",
    L"июля", L"августа", L"сентября", L"октября", L"ноября", L"декабря",
};

// Copies a UTF-16 text into a caller's 8-bit buffer; the length, or 0 and an
// empty buffer when it does not fit.
int PutText(const wchar_t* text, char* buffer, int size)
{
    if (buffer == nullptr || size < 1)
        return 0;
    const int n = WideCharToMultiByte(TextCodePage, 0, text, -1, buffer, size, nullptr, nullptr);
    if (n <= 0) {
        buffer[0] = 0;
        return 0;
    }
    return n - 1;
}

}  // namespace

extern "C" {

int WINAPI GETRESCODEPAGE(void) { return TextCodePage; }

int WINAPI GETDATEPICTURE(char* buffer, int size)
{
    const int n = static_cast<int>(sizeof DatePicture) - 1;
    if (buffer == nullptr || size < 2)
        return 0;
    const int copied = n < size - 1 ? n : size - 1;
    std::memcpy(buffer, DatePicture, static_cast<size_t>(copied));
    buffer[copied] = 0;
    return copied;
}

char WINAPI GETDATESEPARATOR(void) { return DateSeparator; }

int WINAPI DATETOTEXT(int day, int month, int year, int flag, char* buffer, int size)
{
    if (buffer != nullptr && size > 0)
        buffer[0] = 0;
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 0 || year > 9999)
        return 0;
    wchar_t text[64];
    wsprintfW(text, flag ? L"%02d %s %d г." : L"%d %s %d г.", day, MonthGenitive[month - 1], year);
    return PutText(text, buffer, size);
}

void WINAPI ABOUTMSG(HWND parent)
{
    MessageBoxW(parent,
                L"Модуль национальных настроек\r\nЯзык интерфейса: русский\r\nКодовая страница текстов: 1251",
                L"О программе", MB_OK | MB_ICONINFORMATION);
}

}  // extern "C"
