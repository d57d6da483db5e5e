// lvlocale.dll: numbers and sums of money in Russian words. The words are
// built as UTF-16 and handed over in code page 1251; texts that would not
// fit 255 characters are cut.
#include "outside/lvlocale/lvlocale_words.h"

#include <cmath>
#include <string>

namespace {

// Converts a value to a count of hundredths first and then works on whole numbers, so that words,
// noun forms and gender agree with the rounded amount. ToHundredths feeds DOUBLETOTEXT and
// MoneyText, which spell the parts through WholeInWords and AppendTriple and pick nouns with
// FormFor, while AppendWord places the spaces. PutWords is the common way out to the caller's
// buffer; a value that ToHundredths refuses reaches it as an empty text. The tables are constant,
// so calls share no changing state.
constexpr int kBufferSize = 256;

enum class Gender { Masculine, Feminine };

// The row is the gender, 0 masculine and 1 feminine. Entry 0 is empty for AppendWord to skip: 20
// reads as Tens[2] alone.
const wchar_t* const Units[2][10] = {
    {L"", L"один", L"два", L"три", L"четыре", L"пять", L"шесть", L"семь", L"восемь", L"девять"},
    {L"", L"одна", L"две", L"три", L"четыре", L"пять", L"шесть", L"семь", L"восемь", L"девять"},
};
const wchar_t* const Teens[10] = {L"десять", L"одиннадцать", L"двенадцать", L"тринадцать", L"четырнадцать",
                                  L"пятнадцать", L"шестнадцать", L"семнадцать", L"восемнадцать", L"девятнадцать"};
const wchar_t* const Tens[10] = {L"", L"", L"двадцать", L"тридцать", L"сорок",
                                 L"пятьдесят", L"шестьдесят", L"семьдесят", L"восемьдесят", L"девяносто"};
const wchar_t* const Hundreds[10] = {L"", L"сто", L"двести", L"триста", L"четыреста",
                                     L"пятьсот", L"шестьсот", L"семьсот", L"восемьсот", L"девятьсот"};

// The three forms of a counted noun: one, two to four, five and more.
struct NounForms {
    const wchar_t* one;
    const wchar_t* few;
    const wchar_t* many;
    // The numeral before the noun takes this gender: "одна тысяча" but "один миллион".
    Gender gender;
};

const NounForms Thousands = {L"тысяча", L"тысячи", L"тысяч", Gender::Feminine};
const NounForms Millions = {L"миллион", L"миллиона", L"миллионов", Gender::Masculine};
const NounForms Billions = {L"миллиард", L"миллиарда", L"миллиардов", Gender::Masculine};
const NounForms Trillions = {L"триллион", L"триллиона", L"триллионов", Gender::Masculine};
const NounForms Rubles = {L"рубль", L"рубля", L"рублей", Gender::Masculine};
const NounForms Kopecks = {L"копейка", L"копейки", L"копеек", Gender::Feminine};
const NounForms Wholes = {L"целая", L"целых", L"целых", Gender::Feminine};
const NounForms HundredthsNoun = {L"сотая", L"сотых", L"сотых", Gender::Feminine};

const wchar_t* FormFor(unsigned long long n, const NounForms& noun)
{
    const unsigned last2 = static_cast<unsigned>(n % 100);
    const unsigned last = last2 % 10;
    // These break the last-digit rule and must be tested first: 112 gives last2 12 and the many
    // form, while 22 goes on to the few form.
    if (last2 >= 11 && last2 <= 14)
        return noun.many;
    if (last == 1)
        return noun.one;
    if (last >= 2 && last <= 4)
        return noun.few;
    return noun.many;
}

void AppendWord(std::wstring& text, const wchar_t* word)
{
    // Skipped before the space is added; otherwise 100, with no tens or units word, would end in
    // stray blanks.
    if (word[0] == 0)
        return;
    if (!text.empty())
        text += L' ';
    text += word;
}

// 1..999 in words.
void AppendTriple(std::wstring& text, unsigned n, Gender gender)
{
    AppendWord(text, Hundreds[n / 100]);
    const unsigned rest = n % 100;
    // 115 leaves rest 15 and takes Teens[5]; returning here keeps a unit word from following it.
    if (rest >= 10 && rest <= 19) {
        AppendWord(text, Teens[rest - 10]);
        return;
    }
    AppendWord(text, Tens[rest / 10]);
    AppendWord(text, Units[gender == Gender::Feminine ? 1 : 0][rest % 10]);
}

// A whole number in words; "ноль" for 0.
std::wstring WholeInWords(unsigned long long n, Gender gender)
{
    // Without this case 0 would come out as an empty text, since zero groups add no words.
    if (n == 0)
        return L"ноль";
    static const NounForms* const Scales[] = {&Trillions, &Billions, &Millions, &Thousands};
    static const unsigned long long Divisors[] = {1000000000000ULL, 1000000000ULL, 1000000ULL, 1000ULL};
    std::wstring text;
    for (int i = 0; i < 4; ++i) {
        const unsigned triple = static_cast<unsigned>((n / Divisors[i]) % 1000);
        // A zero group drops its noun as well: 1000005 reads "один миллион пять", with no
        // thousands.
        if (triple == 0)
            continue;
        AppendTriple(text, triple, Scales[i]->gender);
        // The noun agrees with its own group, not with n: 21005 has the group 21 here and gives
        // "двадцать одна тысяча".
        AppendWord(text, FormFor(triple, *Scales[i]));
    }
    // The caller's gender matters for this last group alone; when it is 0, nothing is added.
    AppendTriple(text, static_cast<unsigned>(n % 1000), gender);
    return text;
}

// The value in hundredths, rounded half away from zero; false for values
// that a 64-bit count cannot hold.
bool ToHundredths(double value, bool& negative, unsigned long long& hundredths)
{
    // Must precede the cast: a NaN would pass the comparison, and the limit keeps the count within
    // about 9e17, which 64 bits hold.
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e15)
        return false;
    negative = value < 0;
    hundredths = static_cast<unsigned long long>(std::floor(std::fabs(value) * 100.0 + 0.5));
    // -0.004 becomes 0.4 + 0.5, floored to 0; the reset prevents a "минус" before zero.
    if (hundredths == 0)
        negative = false;
    return true;
}

void CapitaliseFirst(std::wstring& text)
{
    if (!text.empty())
        CharUpperBuffW(&text[0], 1);
}

int PutWords(const std::wstring& text, char* buffer)
{
    if (buffer == nullptr)
        return 0;
    // With an explicit length the conversion writes no nul, so one byte is held back for it. An
    // empty text converts to 0 characters and leaves just the nul.
    const int n = WideCharToMultiByte(1251, 0, text.c_str(), static_cast<int>(text.size()), buffer,
                                      kBufferSize - 1, nullptr, nullptr);
    const int length = n > 0 ? n : 0;
    buffer[length] = 0;
    return length;
}

std::wstring MoneyText(double value, bool kopecksInFigures)
{
    bool negative = false;
    unsigned long long hundredths = 0;
    if (!ToHundredths(value, negative, hundredths))
        return L"";
    const unsigned long long rubles = hundredths / 100;
    const unsigned kopecks = static_cast<unsigned>(hundredths % 100);
    // The blank belongs to the prefix, and the number is joined with += because AppendWord would
    // add a second one.
    std::wstring text = negative ? L"минус " : L"";
    text += WholeInWords(rubles, Rubles.gender);
    AppendWord(text, FormFor(rubles, Rubles));
    if (kopecksInFigures) {
        // Two digits even below ten: 5 kopecks give "05". The zeros after them end the string.
        wchar_t figures[4] = {wchar_t(L'0' + kopecks / 10), wchar_t(L'0' + kopecks % 10), 0, 0};
        AppendWord(text, figures);
    } else {
        AppendWord(text, WholeInWords(kopecks, Kopecks.gender).c_str());
    }
    AppendWord(text, FormFor(kopecks, Kopecks));
    // Done last, so that the capital falls on "Минус" when the sum is negative.
    CapitaliseFirst(text);
    return text;
}

}  // namespace

extern "C" {

int WINAPI DOUBLETOTEXT(double value, char* buffer)
{
    bool negative = false;
    unsigned long long hundredths = 0;
    if (!ToHundredths(value, negative, hundredths))
        return PutWords(L"", buffer);
    const unsigned long long whole = hundredths / 100;
    const unsigned fraction = static_cast<unsigned>(hundredths % 100);
    std::wstring text = negative ? L"минус " : L"";
    // Tested after rounding: 1.999 becomes 200 hundredths and reads "два", while 1.5 becomes 150
    // and reads "одна целая пятьдесят сотых".
    if (fraction == 0) {
        text += WholeInWords(whole, Gender::Masculine);
    } else {
        text += WholeInWords(whole, Wholes.gender);
        AppendWord(text, FormFor(whole, Wholes));
        AppendWord(text, WholeInWords(fraction, HundredthsNoun.gender).c_str());
        AppendWord(text, FormFor(fraction, HundredthsNoun));
    }
    return PutWords(text, buffer);
}

int WINAPI CURRENCYTOTEXT(double value, char* buffer) { return PutWords(MoneyText(value, false), buffer); }

int WINAPI CURRENCYDECTOTEXT(double value, char* buffer) { return PutWords(MoneyText(value, true), buffer); }

}  // extern "C"
