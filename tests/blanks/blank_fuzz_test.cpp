// The blank file reader takes outside input: mutated sample files must load
// or fail with a text, never crash or read past the data, and whatever loads
// must write back into a file that loads to the same bytes again.
#include <gtest/gtest.h>

#include <random>

#include "blank_test_support.h"
#include "blanks/model/blank_model.h"
#include "sample_blanks.h"

namespace {

std::vector<std::string> Samples()
{
    std::vector<std::string> samples;
    samples.push_back(BuildBlank(RichSample()));
    SampleBlank zarevik = RichSample();
    zarevik.Zarevik = true;
    samples.push_back(BuildBlank(zarevik));
    SampleBlank v120 = RichSample();
    v120.Minor = 20;
    v120.Index = 0;
    v120.PageSetup = std::string("\x0A\0\x14\0\x0A\0\x14\0\x5A\0", 10);
    samples.push_back(BuildBlank(v120));
    SampleBlank v133 = RichSample();
    v133.Minor = 33;
    v133.Index = 7;
    samples.push_back(BuildBlank(v133));
    // Charts, buttons and check boxes, guarded and not.
    samples.push_back(BuildBlank(StoredKindsSample()));
    SampleBlank kindsV120 = StoredKindsSample();
    kindsV120.Minor = 20;
    kindsV120.Index = 0;
    kindsV120.PageSetup = v120.PageSetup;
    samples.push_back(BuildBlank(kindsV120));
    return samples;
}

std::string StoredBytes(TBlankModel& blank)
{
    auto stream = EmptyStream();
    blank.StoreBinary(*stream);
    return BytesOf(*stream);
}

}  // namespace

TEST(BlankFileFuzz, MutatedSamplesLoadOrFailWithATextAndWhatLoadsWritesBackStably)
{
    const std::vector<std::string> samples = Samples();
    std::mt19937 random(20261214);
    constexpr int kMutations = 100000;
    int loaded = 0;
    // One blank takes every load, as an editor that reloads its file does.
    TBlankModel blank;
    for (int i = 0; i < kMutations; ++i) {
        const std::string& sample = samples[static_cast<size_t>(i) % samples.size()];
        const std::string bytes = MutateBytes(sample, random);
        auto stream = StreamOf(bytes);
        const int result = blank.LoadBinary(*stream, (i & 15) == 0);
        ASSERT_LE(stream->Position(), static_cast<std::int32_t>(bytes.size()));
        if (result != 0) {
            ASSERT_FALSE(blank.FailureText().empty()) << i;
            continue;
        }
        ++loaded;
        if ((i & 7) != 1)
            continue;   // every eighth loaded file also goes through the writer twice
        const std::string first = StoredBytes(blank);
        TBlankModel again;
        auto reread = StreamOf(first);
        ASSERT_EQ(again.LoadBinary(*reread), 0) << "mutation " << i << ": " << again.FailureText();
        ASSERT_EQ(StoredBytes(again), first) << "mutation " << i;
    }
    // The mutations reach the later blocks too: a fair share still loads.
    EXPECT_GT(loaded, kMutations / 20);
}
