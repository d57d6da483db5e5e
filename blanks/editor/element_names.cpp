// Indexed and numbered element names and the paste adjuster.
#include "blanks/editor/element_names.h"

#include "blanks/elements/button_element.h"
#include "blanks/elements/checkbox_element.h"
#include "blanks/model/document_model.h"
#include "blanks/model/field_element.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A whole number of at least 1 written with digits only (no overflow).
bool ParsePositive(const std::string& text, std::int32_t& value)
{
    // Nine digits give at most 999999999, so neither the sum below nor a later raise by one
    // overflows 32 bits.
    if (text.empty() || text.size() > 9)
        return false;
    value = 0;
    for (char c : text) {
        if (!IsDigit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    return value >= 1;
}

// Gives name.size() when there are no trailing digits and 0 when the name is digits throughout;
// callers tell these cases apart by comparing with both.
std::size_t TrailingDigitsStart(const std::string& name)
{
    std::size_t start = name.size();
    while (start > 0 && IsDigit(name[start - 1]))
        --start;
    return start;
}

}  // namespace

bool IsIdentifierName(const std::string& text)
{
    if (text.empty())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A plain char may be signed, which would make the letters from 192 up negative and fail
        // the comparison below.
        const auto c = static_cast<unsigned char>(text[i]);
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 192;
        if (!letter && !(i > 0 && IsDigit(text[i])))
            return false;
    }
    return true;
}

// The marks are tried in a fixed order: the last '!', then the last '[', then bare trailing
// digits. Once a mark is found there is no falling back to the next form, so "A!x" fails rather
// than becoming a plain name. After a false result parts may be partly filled and must not be
// used.
bool ParseIndexedName(const std::string& name, TIndexedName& parts)
{
    parts = TIndexedName{};
    if (const std::size_t bang = name.rfind('!'); bang != std::string::npos) {
        const std::string digits = name.substr(bang + 1);
        if (!ParsePositive(digits, parts.Number))
            return false;
        parts.Base = name.substr(0, bang);
        parts.OpenMark = '!';
        parts.Width = static_cast<std::uint8_t>(digits.size());
    } else if (const std::size_t open = name.rfind('['); open != std::string::npos) {
        if (name.back() != ']' || name.size() < open + 2)
            return false;
        // For "A[12]" the size is 5 and open is 1, so 5 - 1 - 2 = 2 characters are taken: "12".
        const std::string digits = name.substr(open + 1, name.size() - open - 2);
        if (!ParsePositive(digits, parts.Number))
            return false;
        parts.Base = name.substr(0, open);
        parts.OpenMark = '[';
        parts.CloseMark = ']';
        parts.Width = static_cast<std::uint8_t>(digits.size());
    } else {
        const std::size_t start = TrailingDigitsStart(name);
        // A name of digits alone has no base. The empty name passes here and is refused by the
        // identifier check at the end.
        if (start == 0 && !name.empty())
            return false;
        parts.Base = name.substr(0, start);
        if (start < name.size()) {
            const std::string digits = name.substr(start);
            if (!ParsePositive(digits, parts.Number))
                return false;
            parts.Width = static_cast<std::uint8_t>(digits.size());
        }
    }
    return IsIdentifierName(parts.Base);
}

std::string BuildIndexedName(const TIndexedName& parts)
{
    // A number of 0 means the name had none, so the base stands alone without marks.
    if (parts.Number <= 0)
        return parts.Base;
    std::string number = std::to_string(parts.Number);
    // Marked numbers are written without padding: "A[02]" parses with width 2 but is built as
    // "A[2]". Only the bare form keeps its leading zeros.
    if (parts.OpenMark != 0) {
        std::string name = parts.Base + parts.OpenMark + number;
        if (parts.CloseMark != 0)
            name += parts.CloseMark;
        return name;
    }
    // The width is a minimum: "A009" is followed by "A010", and "A99" by "A100". The test also
    // keeps the unsigned subtraction from wrapping round.
    if (number.size() < parts.Width)
        number.insert(0, parts.Width - number.size(), '0');
    return parts.Base + number;
}

std::string NextIndexedName(TIndexedName& parts)
{
    ++parts.Number;
    return BuildIndexedName(parts);
}

// Unlike ParseIndexedName this neither looks for marks nor checks the base, which may be empty or
// hold any characters. A name without digits succeeds with number 0, so its first successor ends
// in 1. On failure the base and width are already set, and the caller has to reset them.
bool ParseNumberedName(const std::string& name, TIndexedName& parts)
{
    parts = TIndexedName{};
    const std::size_t start = TrailingDigitsStart(name);
    parts.Base = name.substr(0, start);
    if (start == name.size())
        return true;
    const std::string digits = name.substr(start);
    parts.Width = static_cast<std::uint8_t>(digits.size());
    return ParsePositive(digits, parts.Number);
}

std::string NextNumberedName(TIndexedName& parts)
{
    ++parts.Number;
    // The marks are cleared in a copy; parts keeps them and carries the raised number into the
    // next call.
    TIndexedName plain = parts;
    plain.OpenMark = plain.CloseMark = 0;
    return BuildIndexedName(plain);
}

TPasteNameAdjuster::TPasteNameAdjuster(const TDocumentModel& document)
{
    TIndexedName parts;
    for (const auto& element : document.Elements) {
        if (const auto* field = dynamic_cast<const TFieldElement*>(element.get())) {
            // Names that parse without a number are collected too; malformed ones are left out,
            // since UniqueVariable never changes or builds such a name.
            if (ParseIndexedName(field->Source, parts))
                Variables.insert(field->Source);
            if (field->Ident)
                Identifiers.insert(field->Ident->Name);
        } else if (const auto* box = dynamic_cast<const TCheckboxElement*>(element.get())) {
            if (ParseIndexedName(box->Variable.Text(), parts))
                Variables.insert(box->Variable.Text());
        } else if (const auto* button = dynamic_cast<const TButtonElement*>(element.get())) {
            Buttons.insert(button->Name.Text());
        }
    }
}

// Raises the number until the name is free: with "A12" and "A13" in use, "A12" becomes "A14".
// parts keeps the count between rounds, so each round tries a new number. Malformed names and
// names without a number come back unchanged, even if they are in use.
std::string TPasteNameAdjuster::UniqueVariable(const std::string& name) const
{
    TIndexedName parts;
    if (!ParseIndexedName(name, parts) || parts.Number <= 0)
        return name;
    std::string candidate = name;
    while (Variables.count(candidate) != 0)
        candidate = NextIndexedName(parts);
    return candidate;
}

std::string TPasteNameAdjuster::UniqueNumbered(const std::string& name, const std::set<std::string>& used)
{
    TIndexedName parts;
    // A number of 0 or one longer than nine digits cannot be counted on, so the whole name becomes
    // the base: a used "A0" is followed by "A01".
    if (!ParseNumberedName(name, parts)) {
        parts = TIndexedName{};
        parts.Base = name;
    }
    std::string candidate = name;
    // The name itself is tried first, so an unused one is kept exactly as written.
    while (used.count(candidate) != 0)
        candidate = NextNumberedName(parts);
    return candidate;
}

// The kinds tested here match those the constructor collects from; an element of another kind
// passes through untouched.
void TPasteNameAdjuster::Adjust(TBlankElement& element)
{
    if (auto* field = dynamic_cast<TFieldElement*>(&element)) {
        field->Source = UniqueVariable(field->Source);
        if (field->Ident) {
            field->Ident->Name = UniqueNumbered(field->Ident->Name, Identifiers);
            // Cleared even when the name stayed the same.
            field->Ident->Number = 0;
        }
    } else if (auto* box = dynamic_cast<TCheckboxElement*>(&element)) {
        box->Variable.SetText(UniqueVariable(box->Variable.Text()));
    } else if (auto* button = dynamic_cast<TButtonElement*>(&element)) {
        button->Name.SetText(UniqueNumbered(button->Name.Text(), Buttons));
    }
}
