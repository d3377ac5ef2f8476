// The zip component on zlib.
#include "platform/components/zip/VZipComponent.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/streams/VStream.h"

namespace qov {

namespace {

constexpr size_t kZipChunk = 65536;
// zlib counts input in 32-bit units; larger blocks are fed in slices.
constexpr VSize kZipMaxSlice = 1u << 30;

// Opens the stream for writing for the scope when it is not open yet.
class ZipStreamScope {
public:
    explicit ZipStreamScope(VStream* inStream) : fStream(inStream)
    {
        if (fStream != nullptr && !fStream->IsWriting() && !fStream->IsReading()) {
            fError = fStream->OpenWriting();
            fOpened = fError == VE_OK;
        } else if (fStream == nullptr || fStream->IsReading()) {
            fError = vThrowError(VE_STREAM_NOT_OPENED_FOR_WRITING);
        }
    }
    ~ZipStreamScope() { Close(); }
    VError GetError() const { return fError; }
    VError Close()
    {
        VError error = VE_OK;
        if (fOpened) {
            fOpened = false;
            error = fStream->CloseWriting();
        }
        return error;
    }

private:
    VStream* fStream;
    VError fError = VE_OK;
    bool fOpened = false;
};

// Before each step of zlib: hands it the next slice of input once it used the last one (zlib
// counts in 32 bits, so large blocks go in slices), and the whole chunk for its output.
void ZipFeed(z_stream& ioStream, const Bytef*& ioNext, VSize& ioLeft, std::vector<Bytef>& ioChunk)
{
    if (ioStream.avail_in == 0 && ioLeft > 0) {
        VSize slice = std::min(ioLeft, kZipMaxSlice);
        ioStream.next_in = const_cast<Bytef*>(ioNext);
        ioStream.avail_in = uInt(slice);
        ioNext += slice;
        ioLeft -= slice;
    }
    ioStream.next_out = ioChunk.data();
    ioStream.avail_out = uInt(ioChunk.size());
}

bool ZipIsGZipHeader(const Bytef* inData, VSize inSize)
{
    return inSize >= 2 && inData[0] == 0x1F && inData[1] == 0x8B;
}

bool ZipIsZlibHeader(const Bytef* inData, VSize inSize)
{
    return inSize >= 2 && (inData[0] & 0x0F) == Z_DEFLATED && (inData[0] >> 4) <= 7 &&
           ((unsigned(inData[0]) << 8) | inData[1]) % 31 == 0;
}

}  // namespace

CComponent* VZipComponent::Create(CType inType, CType inGroup)
{
    return new VZipComponent();
}

VError VZipComponent::CompressMemoryBlock(const void* inData, VSize inSize, sLONG inLevel, VStream* outStream)
{
    int level;
    int windowBits;
    if (inLevel >= eZipCompressionLevel_Default && inLevel <= eZipCompressionLevel_BestCompression) {
        level = inLevel;
        windowBits = MAX_WBITS;
    } else if (inLevel >= eZipCompressionLevel_GZipDefault && inLevel <= eZipCompressionLevel_GZipBestCompression) {
        level = inLevel - eZipCompressionLevel_GZipFlag;
        windowBits = MAX_WBITS + 16;
    } else {
        return vThrowError(VE_ZIP_UNKNOWN_METHOD);
    }
    if (inData == nullptr && inSize != 0)
        return vThrowError(VE_INVALID_PARAMETER);

    ZipStreamScope scope(outStream);
    if (scope.GetError() != VE_OK)
        return scope.GetError();

    z_stream zs = {};
    if (deflateInit2(&zs, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return vThrowError(VE_ZIP_COMPRESSION_FAILED);

    std::vector<Bytef> chunk(kZipChunk);
    const Bytef* next = static_cast<const Bytef*>(inData);
    VSize left = inSize;
    VError error = VE_OK;
    int status = Z_OK;
    while (error == VE_OK && status != Z_STREAM_END) {
        ZipFeed(zs, next, left, chunk);
        status = deflate(&zs, left == 0 ? Z_FINISH : Z_NO_FLUSH);
        if (status == Z_STREAM_ERROR) {
            error = vThrowError(VE_ZIP_COMPRESSION_FAILED);
            break;
        }
        VSize produced = chunk.size() - zs.avail_out;
        if (produced > 0)
            error = outStream->PutData(chunk.data(), produced);
    }
    deflateEnd(&zs);
    VError closeError = scope.Close();
    return error != VE_OK ? error : closeError;
}

VError VZipComponent::ExpandMemoryBlock(const void* inData, VSize inSize, VStream* outStream)
{
    const Bytef* data = static_cast<const Bytef*>(inData);
    if (data == nullptr || (!ZipIsGZipHeader(data, inSize) && !ZipIsZlibHeader(data, inSize)))
        return vThrowError(VE_ZIP_BAD_DATA);

    ZipStreamScope scope(outStream);
    if (scope.GetError() != VE_OK)
        return scope.GetError();

    z_stream zs = {};
    // 32 added to the window: zlib reads either header.
    if (inflateInit2(&zs, MAX_WBITS + 32) != Z_OK)
        return vThrowError(VE_NOT_ENOUGH_MEMORY);

    std::vector<Bytef> chunk(kZipChunk);
    const Bytef* next = data;
    VSize left = inSize;
    VError error = VE_OK;
    for (;;) {
        ZipFeed(zs, next, left, chunk);
        int status = inflate(&zs, Z_NO_FLUSH);
        VSize produced = chunk.size() - zs.avail_out;
        if (produced > 0 && (error = outStream->PutData(chunk.data(), produced)) != VE_OK)
            break;
        if (status == Z_STREAM_END) {
            VSize rest = zs.avail_in + left;
            if (rest == 0)
                break;
            // gzip allows members in a row; anything else after the end is not ours to drop. The
            // block is contiguous, so the rest starts where zlib stopped, or at the next slice.
            const Bytef* restData = zs.avail_in > 0 ? zs.next_in : next;
            if (!ZipIsGZipHeader(restData, rest)) {
                error = vThrowError(VE_ZIP_DAMAGED_DATA);
                break;
            }
            inflateReset(&zs);
            continue;
        }
        if (status == Z_OK)
            continue;
        if (status == Z_BUF_ERROR && zs.avail_in == 0 && left == 0) {
            error = vThrowError(VE_ZIP_DAMAGED_DATA);   // cut short
            break;
        }
        if (status == Z_BUF_ERROR)
            continue;
        error = vThrowError(status == Z_MEM_ERROR ? VE_NOT_ENOUGH_MEMORY : VE_ZIP_DAMAGED_DATA);
        break;
    }
    inflateEnd(&zs);
    VError closeError = scope.Close();
    return error != VE_OK ? error : closeError;
}

}  // namespace qov
