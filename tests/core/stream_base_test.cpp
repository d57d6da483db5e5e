// The stream base over a global memory stream: byte layouts of the typed and
// string forms, the sticky status and the sized-record rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/global_memory_stream.h"
#include "core/stream_base.h"
#include "tests/core/cp1251.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives each test its own empty stream and disposes of it afterwards. If SetUp fails, the test
// body is skipped and TearDown meets a null holder, which DisposeObject accepts.
class MemoryStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stream = TGlobalMemoryStream::Init(0, 16);
        ASSERT_NE(stream, nullptr);
    }
    void TearDown() override { DisposeObject(stream); }

    // Reads the whole stream from the start and then goes back to the old position, so a test can
    // call it between two steps. The stream must be free of errors, since a failed one reports
    // position -1, and the 16-bit count limits the contents to 65535 bytes.
    Bytes Contents()
    {
        const std::int32_t keep = stream->Position();
        Bytes bytes(static_cast<size_t>(stream->Size()));
        stream->Seek(0);
        stream->Read(bytes.data(), static_cast<std::uint16_t>(bytes.size()));
        stream->Seek(keep);
        return bytes;
    }
    // Rewinds after writing, so the test starts reading at the first loaded byte.
    void Load(const Bytes& bytes)
    {
        stream->Write(bytes.data(), static_cast<std::uint16_t>(bytes.size()));
        stream->Seek(0);
    }

    TGlobalMemoryStream* stream = nullptr;
};

}  // namespace

TEST_F(MemoryStreamTest, TypedValuesAreLittleEndian)
{
    stream->WriteByte(0x12);
    stream->WriteWord(0x3456);
    stream->WriteInt32(-2);
    stream->WriteInt64(0x0102030405060708LL);
    // The values take 1 + 2 + 4 + 8 = 15 bytes with the low byte first and no padding. For
    // example, -2 is 0xFFFFFFFE and is stored as FE FF FF FF.
    EXPECT_EQ(Contents(), (Bytes{0x12, 0x56, 0x34, 0xFE, 0xFF, 0xFF, 0xFF,
                                 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}));
    stream->Seek(0);
    EXPECT_EQ(stream->ReadByte(), 0x12);
    EXPECT_EQ(stream->ReadWord(), 0x3456);
    EXPECT_EQ(stream->ReadInt32(), -2);
    EXPECT_EQ(stream->ReadInt64(), 0x0102030405060708LL);
    EXPECT_TRUE(stream->AtEnd());
    EXPECT_EQ(stream->Status, StreamOk);
}

TEST_F(MemoryStreamTest, StringFormsByteLayout)
{
    HeapStr heap = NewHeapStr("hi");
    stream->WriteShort("abc");
    stream->WriteHeapStr(heap);
    stream->WriteHeapStr(nullptr);
    stream->WriteCStr("xy");
    stream->WriteCStr(nullptr);
    stream->WriteShort("");
    DisposeHeapStr(heap);
    // Short and heap strings have a one-byte length, C strings a two-byte length, low byte first,
    // and no ending zero is stored. A nil heap string is a single 0, a nil C string two zeros, an
    // empty short one zero. That makes 4 + 3 + 1 + 4 + 2 + 1 = 15 bytes.
    EXPECT_EQ(Contents(), (Bytes{3, 'a', 'b', 'c', 2, 'h', 'i', 0, 2, 0, 'x', 'y', 0, 0, 0}));

    stream->Seek(0);
    ShortStr s;
    EXPECT_TRUE(stream->ReadShort(s));
    EXPECT_EQ(s, "abc");
    heap = stream->ReadHeapStr();
    EXPECT_EQ(HeapStrView(heap), "hi");
    DisposeHeapStr(heap);
    EXPECT_EQ(stream->ReadHeapStr(), nullptr);   // the nil form reads back as nil
    char* c = stream->ReadCStr();
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c, "xy");
    CStrFree(c);
    EXPECT_EQ(stream->ReadCStr(), nullptr);
    // The one byte left is the 0 of the empty short string. Read as a heap string it replaces
    // "old" with an empty text and is no error.
    HeapStr into = NewHeapStr("old");
    EXPECT_TRUE(stream->ReadIntoHeapStr(into));
    EXPECT_EQ(HeapStrView(into), "");
    DisposeHeapStr(into);
    EXPECT_EQ(stream->Status, StreamOk);
}

TEST_F(MemoryStreamTest, ShortTooLongForTargetStopsTheStream)
{
    Load(Bytes{40, 'a', 'b'});
    // Filled beforehand, so the empty result shows that a failed read clears its target rather
    // than leaving the old text.
    ShortStr s("junk");
    EXPECT_FALSE(stream->ReadShort(s, 30));
    EXPECT_TRUE(s.Empty());
    EXPECT_EQ(stream->Status, StreamReadError);
}

TEST_F(MemoryStreamTest, ErrorIsStickyAndReadsAreZeroFilled)
{
    Load(Bytes{1, 2, 3, 4, 5});
    std::uint8_t target[10];
    std::memset(target, 0xAA, sizeof target);
    // Ten bytes are asked for and five are there. The five are not handed over either: the whole
    // target becomes zero, which the 0xAA filling makes visible.
    stream->Read(target, 10);
    EXPECT_EQ(stream->Status, StreamReadError);
    for (auto b : target)
        EXPECT_EQ(b, 0);

    // Further reads yield zeros, writes do nothing, positions report -1.
    EXPECT_EQ(stream->ReadByte(), 0);
    stream->WriteByte(9);
    EXPECT_EQ(stream->Status, StreamReadError);
    EXPECT_EQ(stream->Position(), -1);
    EXPECT_FALSE(stream->WriteShort("x"));
    stream->ResetStatus();
    // The size is still the five loaded bytes, so neither WriteByte(9) nor WriteShort("x") stored
    // anything while the error stood.
    EXPECT_EQ(stream->Size(), 5);
}

TEST_F(MemoryStreamTest, SizedRecordLongerThanTarget)
{
    // Stored size 20 (counting its own two bytes), then bytes 1..18, then a marker.
    Bytes stored{20, 0};
    for (std::uint8_t i = 1; i <= 18; ++i)
        stored.push_back(i);
    stored.push_back(0x77);
    Load(stored);

    std::uint8_t target[12];
    // The size word in the target becomes 12, the size of the target, not the stored 20. The ten
    // bytes after it receive the data 1 to 10, and the remaining eight stored bytes are passed
    // over.
    EXPECT_TRUE(stream->ReadSizedRecord(target, sizeof target));
    EXPECT_EQ(target[0], 12);
    EXPECT_EQ(target[1], 0);
    for (int i = 2; i < 12; ++i)
        EXPECT_EQ(target[i], i - 1);
    // The position is the full stored size, not the 12 bytes delivered; otherwise the next read
    // would return 11 instead of the marker.
    EXPECT_EQ(stream->Position(), 20);
    EXPECT_EQ(stream->ReadByte(), 0x77);
}

TEST_F(MemoryStreamTest, SizedRecordShorterThanTarget)
{
    Load(Bytes{5, 0, 'a', 'b', 'c', 0x77});
    std::uint8_t target[8];
    std::memset(target, 0xAA, sizeof target);
    EXPECT_TRUE(stream->ReadSizedRecord(target, sizeof target));
    // A shorter record keeps its own size word: 5 stands for two size bytes and three letters. The
    // part of the target it does not reach is set to zero.
    EXPECT_EQ((Bytes(target, target + 8)), (Bytes{5, 0, 'a', 'b', 'c', 0, 0, 0}));
    EXPECT_EQ(stream->ReadByte(), 0x77);

    // No size to read: false and a zero target.
    std::memset(target, 0xAA, sizeof target);
    // The marker was the last byte, so there is no size word left in the stream.
    EXPECT_FALSE(stream->ReadSizedRecord(target, sizeof target));
    EXPECT_EQ((Bytes(target, target + 8)), Bytes(8, 0));
}

TEST_F(MemoryStreamTest, CopyBetweenStreams)
{
    std::string data(5000, 'q');
    // A different last byte shows that the tail after the first 4096 bytes was copied too.
    data[4999] = 'z';
    for (size_t i = 0; i < data.size(); i += 1000)
        stream->Write(data.data() + i, 1000);
    stream->Seek(0);

    TGlobalMemoryStream* target = TGlobalMemoryStream::Init(0, 1024);
    ASSERT_NE(target, nullptr);
    stream->CopyToStream(*target, 5000);
    EXPECT_EQ(target->Size(), 5000);

    TGlobalMemoryStream* back = TGlobalMemoryStream::Init(0, 1024);
    // CopyToStream left the target at its end, so it is rewound before it serves as a source.
    target->Seek(0);
    back->CopyFromStream(*target, 5000);
    back->Seek(4999);
    EXPECT_EQ(back->ReadByte(), 'z');
    EXPECT_EQ(back->Status, StreamOk);

    // Copying more than the source holds stops with the source's read error.
    stream->Seek(0);
    TGlobalMemoryStream* short_ = TGlobalMemoryStream::Init(0, 1024);
    stream->CopyToStream(*short_, 6000);
    EXPECT_EQ(stream->Status, StreamReadError);
    // The first 4096 bytes arrive whole. After them 1904 are still wanted but only 904 are left,
    // so that read fails and none of its bytes are written to the target.
    EXPECT_EQ(short_->Size(), 4096);
    DisposeObject(short_);
    DisposeObject(back);
    DisposeObject(target);
}

TEST(GlobalMemoryStream, GrowsInStepsAndIgnoresSeekBeyondData)
{
    TGlobalMemoryStream* stream = TGlobalMemoryStream::Init(10, 32768);
    ASSERT_NE(stream, nullptr);
    // Memory is taken in whole steps of 32768, so a request for 10 bytes already gives one full
    // step.
    EXPECT_EQ(stream->Allocated(), 32768);
    std::vector<std::uint8_t> block(40000, 1);
    stream->Write(block.data(), 40000);
    // 40000 bytes do not fit one step, so a second is added: 2 * 32768 = 65536. Size still counts
    // only the bytes written.
    EXPECT_EQ(stream->Allocated(), 65536);
    EXPECT_EQ(stream->Size(), 40000);

    stream->Seek(100);
    stream->Seek(50000);   // beyond the data: ignored, no error
    EXPECT_EQ(stream->Position(), 100);
    EXPECT_EQ(stream->Status, StreamOk);

    // Cuts the data at the current position, 100. One step is enough for that, so the second is
    // given back.
    stream->Truncate();
    EXPECT_EQ(stream->Size(), 100);
    EXPECT_EQ(stream->Allocated(), 32768);
    DisposeObject(stream);
}
