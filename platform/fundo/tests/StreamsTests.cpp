// Streams: byte order, the sticky error, memory streams, file and blob streams, memory buffers.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/streams/VFileStream.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VBlob.h"

using namespace qov;

namespace {

std::vector<uBYTE> StreamsBytesOf(const VPtrStream& inStream)
{
    const uBYTE* p = static_cast<const uBYTE*>(inStream.GetDataPtr());
    return std::vector<uBYTE>(p, p + inStream.GetDataSize());
}

}  // namespace

TEST(StreamsTest, TypedValuesFollowTheByteOrder)
{
    StErrorContextInstaller errors(false);
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        VPtrStream stream;
        bigEndian ? stream.SetBigEndian() : stream.SetLittleEndian();
        EXPECT_EQ(stream.NeedSwap(), bigEndian == (std::endian::native == std::endian::little));
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        stream.PutWord(0x0102);
        stream.PutLong(0x03040506);
        stream.PutLong8(0x0708090A0B0C0D0ELL);
        stream.PutReal(1.5);
        const sLONG longs[2] = {1, -2};
        stream.PutLongs(longs, 2);
        ASSERT_EQ(stream.CloseWriting(), VE_OK);

        std::vector<uBYTE> bytes = StreamsBytesOf(stream);
        ASSERT_EQ(bytes.size(), 2u + 4 + 8 + 8 + 8);
        std::vector<uBYTE> head(bytes.begin(), bytes.begin() + 14);
        std::vector<uBYTE> expected = bigEndian
            ? std::vector<uBYTE>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}
            : std::vector<uBYTE>{2, 1, 6, 5, 4, 3, 14, 13, 12, 11, 10, 9, 8, 7};
        EXPECT_EQ(head, expected);
        // 1.5 is 0x3FF8000000000000.
        EXPECT_EQ(bytes[bigEndian ? 14 : 21], 0x3F);

        ASSERT_EQ(stream.OpenReading(), VE_OK);
        EXPECT_EQ(stream.GetWord(), 0x0102);
        EXPECT_EQ(stream.GetLong(), 0x03040506);
        EXPECT_EQ(stream.GetLong8(), 0x0708090A0B0C0D0ELL);
        EXPECT_EQ(stream.GetReal(), 1.5);
        sLONG back[2] = {0, 0};
        VIndex count = 2;
        EXPECT_EQ(stream.GetLongs(back, &count), VE_OK);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(back[1], -2);
        EXPECT_EQ(longs[1], -2);   // the writer swapped a copy, not the caller's values
        EXPECT_EQ(stream.CloseReading(), VE_OK);
    }
}

TEST(StreamsTest, FirstErrorSticksUntilReset)
{
    StErrorContextInstaller errors(true);
    const uBYTE data[3] = {1, 2, 3};
    VConstPtrStream stream(data, sizeof(data));
    ASSERT_EQ(stream.OpenReading(), VE_OK);
    EXPECT_EQ(stream.GetLong(), 0);                  // only 3 bytes: fails, reads as zero
    EXPECT_EQ(stream.GetError(), VE_STREAM_EOF);
    EXPECT_EQ(stream.GetPos(), 3);
    EXPECT_EQ(errors.GetContext()->GetErrorCount(), 1);
    // Everything fails with the same error without touching the data or the stack.
    EXPECT_EQ(stream.SetPos(0), VE_STREAM_EOF);
    EXPECT_EQ(stream.GetByte(), 0);
    EXPECT_EQ(stream.GetPos(), 3);
    EXPECT_EQ(errors.GetContext()->GetErrorCount(), 1);

    EXPECT_EQ(stream.ResetLastError(), VE_STREAM_EOF);
    EXPECT_EQ(stream.SetPos(1), VE_OK);
    EXPECT_EQ(stream.GetByte(), 2);
    EXPECT_EQ(stream.CloseReading(), VE_OK);
    errors.Flush();

    // A read-only stream refuses writing; a closed stream refuses both.
    EXPECT_EQ(stream.OpenWriting(), VE_UNSUPPORTED_OPERATION);
    VPtrStream closed;
    EXPECT_EQ(closed.PutByte(1), VE_STREAM_NOT_OPENED_FOR_WRITING);
    EXPECT_EQ(closed.PutByte(1), VE_STREAM_NOT_OPENED_FOR_WRITING);
}

TEST(StreamsTest, StringsAndPatchingDoNotCutTheData)
{
    StErrorContextInstaller errors(false);
    VPtrStream stream;
    ASSERT_EQ(stream.OpenWriting(), VE_OK);
    stream.PutLong(0);   // a size patched afterwards
    stream.PutString(VString("h\xC3\xA9llo"));
    sLONG8 end = stream.GetPos();
    stream.SetPos(0);
    stream.PutLong(sLONG(end));
    ASSERT_EQ(stream.CloseWriting(true), VE_OK);
    EXPECT_EQ(sLONG8(stream.GetDataSize()), end);

    ASSERT_EQ(stream.OpenReading(), VE_OK);
    EXPECT_EQ(stream.GetLong(), sLONG(end));
    VString text;
    EXPECT_EQ(stream.GetString(text), VE_OK);
    EXPECT_EQ(text.ToUTF8(), "h\xC3\xA9llo");
    EXPECT_EQ(stream.GetAvailableSize(), 0);
    stream.CloseReading();
}

TEST(StreamsTest, FileStreamRewritesAndBlobStreamRoundTrips)
{
    StErrorContextInstaller errors(false);
    char folder[] = "/tmp/zq-streams-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    std::string path = std::string(folder) + "/data.bin";
    VRefPtr<VFile> file(new VFile(VFilePath(VString(path), FPS_POSIX)), VRefPtr<VFile>::AdoptTag{});
    {
        VFileStream stream(file.Get());
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        std::vector<uBYTE> big(100000, 7);   // larger than the write buffer
        stream.PutData(big.data(), big.size());
        stream.PutLong(42);
        ASSERT_EQ(stream.CloseWriting(), VE_OK);
    }
    sLONG8 size = 0;
    file->GetSize(&size);
    EXPECT_EQ(size, 100004);
    {
        // A shorter content replaces the former one completely.
        VFileStream stream(file.Get());
        stream.SetBigEndian();
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        stream.PutLong(0x11223344);
        ASSERT_EQ(stream.CloseWriting(), VE_OK);
        ASSERT_EQ(stream.OpenReading(), VE_OK);
        EXPECT_EQ(stream.GetSize(), 4);
        EXPECT_EQ(stream.GetLong(), 0x11223344);
        stream.GetByte();
        EXPECT_EQ(stream.GetError(), VE_STREAM_EOF);
        stream.CloseReading();
    }
    {
        VRefPtr<VFile> missing(new VFile(VFilePath(VString(std::string(folder) + "/none"), FPS_POSIX)),
                               VRefPtr<VFile>::AdoptTag{});
        VFileStream stream(missing.Get());
        EXPECT_EQ(stream.OpenReading(), VE_FILE_NOT_FOUND);
        EXPECT_FALSE(stream.IsReading());
    }

    VBlobWithPtr blob;
    VBlobStream blobStream(&blob);
    ASSERT_EQ(blobStream.OpenWriting(), VE_OK);
    blobStream.PutString(VString("blob"));
    blobStream.PutLong8(-5);
    ASSERT_EQ(blobStream.CloseWriting(), VE_OK);
    EXPECT_GT(blob.GetSize(), 8u);
    ASSERT_EQ(blobStream.OpenReading(), VE_OK);
    VString text;
    blobStream.GetString(text);
    EXPECT_EQ(text.ToUTF8(), "blob");
    EXPECT_EQ(blobStream.GetLong8(), -5);
    EXPECT_EQ(blobStream.CloseReading(), VE_OK);

    std::filesystem::remove_all(folder);
}

TEST(StreamsTest, MemoryBufferGrowsAndKeepsItsBytes)
{
    VMemoryBuffer buffer(1024, 2, 4096);
    EXPECT_TRUE(buffer.AddData("abc", 3));
    EXPECT_EQ(buffer.GetAllocatedSize(), 1024u);
    std::vector<char> block(5000, 'x');
    EXPECT_TRUE(buffer.AddData(block.data(), block.size()));
    EXPECT_EQ(buffer.GetDataSize(), 5003u);
    EXPECT_GE(buffer.GetAllocatedSize(), 5003u);
    EXPECT_EQ(std::memcmp(buffer.GetDataPtr(), "abcx", 4), 0);
    // A write past the end leaves zeros in the gap.
    EXPECT_TRUE(buffer.PutDataAmortized(5010, "z", 1));
    EXPECT_EQ(static_cast<const char*>(buffer.GetDataPtr())[5005], 0);
    VMemoryBuffer copy(buffer);
    buffer.Clear();
    EXPECT_EQ(copy.GetDataSize(), 5011u);
    char tail[2] = {0, 0};
    EXPECT_EQ(copy.GetData(5009, tail, 10), 2u);
    EXPECT_EQ(tail[1], 'z');
}
