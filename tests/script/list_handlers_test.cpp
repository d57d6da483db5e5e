// Handler declarations of record list windows: kinds by the declaring
// word's first letter, the entries the window finds, and the handler block
// of compiled calls read back from hostile code.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "core/global_memory_stream.h"
#include "script/runtime/list_handlers.h"

namespace {

// Write takes a 16-bit count, so longer data goes in pieces of at most 0x8000 bytes: the block of
// 70014 bytes below becomes 32768, 32768 and 4478. The stream is wound back at the end, or a load
// would begin behind the data.
std::unique_ptr<TGlobalMemoryStream> StreamOf(const std::vector<std::uint8_t>& bytes)
{
    std::unique_ptr<TGlobalMemoryStream> stream(TGlobalMemoryStream::Init(64, 64));
    for (std::size_t done = 0; done < bytes.size(); done += 0x8000)
        stream->Write(bytes.data() + done, static_cast<std::uint16_t>(std::min<std::size_t>(bytes.size() - done, 0x8000)));
    stream->Seek(0);
    return stream;
}

}  // namespace

TEST(ListHandlers, KindsComeFromTheFirstLetterInEitherCase)
{
    // Д И У Н П А М В Ж Ф С, capital and small, in code page 1251.
    const unsigned char capitals[] = {0xC4, 0xC8, 0xD3, 0xCD, 0xCF, 0xC0, 0xCC, 0xC2, 0xC6, 0xD4, 0xD1};
    // Kinds run from 1 to 11 without a gap, in the order of the letters above. A new kind needs
    // its letter at the matching place.
    for (int kind = 1; kind <= 11; ++kind) {
        const auto capital = static_cast<char>(capitals[kind - 1]);
        EXPECT_EQ(HandlerKindOfLetter(capital), kind);
        // In this code page these small letters lie 0x20 above their capitals: 0xC4 becomes 0xE4.
        EXPECT_EQ(HandlerKindOfLetter(static_cast<char>(capitals[kind - 1] + 0x20)), kind);
        EXPECT_EQ(HandlerLetterOfKind(static_cast<std::uint8_t>(kind)), capital);
    }
    // Latin letters do not count even where they look like Cyrillic ones, and 0xC1 is a Cyrillic
    // capital that has no kind.
    for (char other : {'D', 'd', 'A', '1', '_', static_cast<char>(0xC1)})
        EXPECT_EQ(HandlerKindOfLetter(other), HandlerNone) << int(other);
}

TEST(ListHandlers, TwoDeclarationsOfOneKindFindTheFirst)
{
    TListHandlers handlers;
    handlers.push_back(MakeDeclaredHandler(HandlerInsert, nullptr, "LIB", "FIRST"));
    handlers.push_back(MakeDeclaredHandler(HandlerInsert, nullptr, "LIB", "SECOND"));
    // A declared handler is named by its letter, while one loaded from a compiled block is named
    // by its number, as in "_Handler_1" in the next test.
    EXPECT_EQ(handlers[0]->Name, "_Handler_\xC4");
    // A second declaration of a kind is kept in the list, and the search in order makes the first
    // one win.
    EXPECT_EQ(FindListHandler(handlers, HandlerInsert)->Routine, "FIRST");
    EXPECT_EQ(FindListHandler(handlers, HandlerMark), nullptr);
    EXPECT_EQ(MakeDeclaredHandler(HandlerNone, nullptr, "L", "R"), nullptr);
}

TEST(ListHandlers, TheHandlerBlockReadsBackAndRefusesDamage)
{
    // The first byte is the number of records. Appending does not update it, so it has to match
    // the records added below.
    std::vector<std::uint8_t> block {2};
    ASSERT_TRUE(AppendHandlerRecord(block, HandlerInsert, {1, 2, 3}));
    // More than 16 bits can count, so this needs the full four-byte size and a load that crosses
    // the pieces of the stream.
    ASSERT_TRUE(AppendHandlerRecord(block, HandlerCommand2, std::vector<std::uint8_t>(70000, 9)));
    EXPECT_FALSE(AppendHandlerRecord(block, 12, {1}));
    TListHandlers handlers;
    ASSERT_TRUE(LoadHandlers(*StreamOf(block), nullptr, handlers));
    ASSERT_EQ(handlers.size(), 2u);
    EXPECT_EQ(handlers[0]->Name, "_Handler_1");
    EXPECT_EQ(handlers[0]->CompiledCall, (std::vector<std::uint8_t> {1, 2, 3}));
    EXPECT_EQ(handlers[1]->Name, "_Handler_11");
    EXPECT_EQ(handlers[1]->CompiledCall.size(), 70000u);

    // Each block is a count, then per record a kind, a four-byte size with the low byte first, and
    // the call itself. A sound one would be 1, 1, 1, 0, 0, 0, 1.
    const std::vector<std::uint8_t> damaged[] = {
        {1, 1, 0xFF, 0xFF, 0xFF, 0x7F, 1},  // a size beyond the code
        {1, 12, 1, 0, 0, 0, 1},             // no such kind
        {2, 1, 1, 0, 0, 0, 1},              // a record short
        {1, 1, 0, 0, 0, 0},                 // an empty reference
        {1, 1, 5},                          // a cut size
    };
    for (const auto& bytes : damaged) {
        TListHandlers none;
        EXPECT_FALSE(LoadHandlers(*StreamOf(bytes), nullptr, none));
        // A failed load leaves no entries, even in the third block, where the first record is
        // sound and only the second is absent.
        EXPECT_TRUE(none.empty());
    }
}

TEST(ListHandlers, MutatedBlocksLoadOrFailWithoutReadingPastTheCode)
{
    std::vector<std::uint8_t> sample {3};
    for (std::uint8_t kind : {HandlerInsert, HandlerMark, HandlerCommand1})
        AppendHandlerRecord(sample, kind, std::vector<std::uint8_t>(20, kind));
    std::mt19937 random(122);
    for (int i = 0; i < 20000; ++i) {
        std::vector<std::uint8_t> bytes = sample;
        // Overwrites one to three bytes, which may hit the count, a kind, a size or the call.
        for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n)
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        // About one block in four is also cut, possibly down to nothing.
        if (random() % 4 == 0)
            bytes.resize(random() % bytes.size());
        auto stream = StreamOf(bytes);
        TListHandlers handlers;
        const bool loaded = LoadHandlers(*stream, nullptr, handlers);
        // Checked whether or not the load succeeded, so a damaged size cannot carry the position
        // past the end.
        ASSERT_LE(stream->Position(), static_cast<std::int32_t>(bytes.size()));
        // An empty list after success is allowed only for a block whose count is 0; otherwise
        // success and a filled list must go together.
        ASSERT_EQ(loaded, !handlers.empty() || (!bytes.empty() && bytes[0] == 0));
    }
}
