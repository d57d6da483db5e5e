// Field markup of text documents: the simple "#", "$", "@" scanner with its
// widths from markup runs or written sizes, what is not a field, and the
// comments and formula sections it passes over.
#include <gtest/gtest.h>

#include <random>

#include "core/res_text.h"
#include "script/compiler/field_markup.h"
#include "script/runtime/run_context.h"

namespace {

struct Found {
    std::string name;
    int line, column, width, decimals;
    bool operator==(const Found&) const = default;
};

std::vector<Found> Scan(const std::vector<std::string>& lines)
{
    std::vector<TFormFieldDescriptor*> descriptors;
    EXPECT_TRUE(ParseSimpleFieldMarkup(lines, descriptors));
    std::vector<Found> found;
    for (TFormFieldDescriptor* d : descriptors) {
        EXPECT_EQ(d->ValueKind, 1);
        EXPECT_EQ(d->State, 2);
        found.push_back({std::string(HeapStrView(d->Name)), d->Line, d->Column, d->Width, d->Length});
        DisposeObject(d);
    }
    return found;
}

}  // namespace

TEST(SimpleFieldMarkup, WidthsComeFromTheRunOrTheWrittenSize)
{
    const struct { std::vector<std::string> lines; std::vector<Found> found; } cases[] = {
        {{"#NAME####"}, {{"NAME", 1, 1, 9, 2}}},
        {{"  $SUM:10:2###"}, {{"SUM", 1, 3, 10, 2}}},
        {{"@D:8"}, {{"D", 1, 1, 8, 255}}},
        {{"#AB"}, {}},                      // no run, no width: page text
        {{"#A## $B##"}, {{"A", 1, 1, 4, 2}, {"B", 1, 6, 4, 2}}},
        {{"#A#"}, {{"A", 1, 1, 3, 0}}},    // too narrow for the money decimals
        {{"# 12", "#N:x##", "#N::2##"}, {}},
        {{"{#A##}", "{", "#B##", "}", "#C##"}, {{"C", 5, 1, 4, 2}}},
        {{LoadResString(17072).Str(), "#A##", LoadResString(17073).Str(), "#B##"}, {{"B", 4, 1, 4, 2}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scan(c.lines), c.found) << c.lines.front();
}

TEST(SimpleFieldMarkup, ControlCharactersBecomeBlanks)
{
    ShortStr out;
    ControlCharsToBlanks(ShortStr(std::string_view("a\tb\x01\x1F!", 6)), out);
    EXPECT_EQ(out.Str(), "a b  !");
    ControlCharsToBlanks(ShortStr(std::string(255, 'x')), out);
    EXPECT_EQ(out.Length(), 254);
}

TEST(SimpleFieldMarkup, RandomMarkupGivesFieldsInsideTheirLines)
{
    static constexpr char kAlphabet[] = "#$@{}:0123456789AZ_ \t\x01";
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        std::vector<std::string> lines(1 + random() % 3);
        for (auto& line : lines)
            for (int n = static_cast<int>(random() % 300); n > 0; --n)
                line += kAlphabet[random() % (sizeof kAlphabet - 1)];
        for (const Found& f : Scan(lines)) {
            ASSERT_GE(f.line, 1);
            ASSERT_LE(f.line, static_cast<int>(lines.size()));
            ASSERT_GE(f.column, 1);
            ASSERT_LE(f.column, static_cast<int>(lines[static_cast<size_t>(f.line - 1)].size()));
            ASSERT_GE(f.width, 0);
            ASSERT_LE(f.width, 255);
            ASSERT_LE(f.name.size(), 31u);
        }
    }
}
