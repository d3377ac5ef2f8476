// The zip component's interface: deflate compression of memory blocks (zlib or gzip form) into streams, and expansion.
#pragma once

#include "platform/fundo/base/VError.h"
#include "platform/fundoipc/components/VComponentManager.h"

namespace qov {

class VStream;

constexpr OsType kCOMPONENT_ZIP = 'Zip ';

constexpr VError VE_ZIP_BAD_DATA = MAKE_VERROR(kCOMPONENT_ZIP, 1);             // not compressed data of a known form
constexpr VError VE_ZIP_DAMAGED_DATA = MAKE_VERROR(kCOMPONENT_ZIP, 2);         // cut short, failing its checks, or trailing bytes
constexpr VError VE_ZIP_COMPRESSION_FAILED = MAKE_VERROR(kCOMPONENT_ZIP, 3);
constexpr VError VE_ZIP_UNKNOWN_METHOD = MAKE_VERROR(kCOMPONENT_ZIP, 106);     // a level outside the table below

// Compression levels. -1 and 0 to 9 make the zlib form (RFC 1950), which is what HTTP calls
// "deflate"; adding 16 to a level makes the gzip form (RFC 1952) with the same effort. The gzip
// header records the two extreme efforts in its extra flags: 2 for the best compression (25),
// 4 for the fastest (17).
enum EZipCompressionLevel : sLONG {
    eZipCompressionLevel_Default = -1,
    eZipCompressionLevel_None = 0,
    eZipCompressionLevel_BestSpeed = 1,
    eZipCompressionLevel_BestCompression = 9,
    eZipCompressionLevel_GZipFlag = 16,
    eZipCompressionLevel_GZipDefault = 15,
    eZipCompressionLevel_GZipBestSpeed = 17,
    eZipCompressionLevel_GZipBestCompression = 25
};

class CZipComponent : public CComponent {
public:
    enum { Component_Type = 'Zip ' };

    CType GetComponentType() const override { return Component_Type; }

    // Compresses a block and writes the result to the stream. A stream that is not open is opened
    // for writing and closed at the end; one already open for writing is written at its position
    // and left open. Errors: VE_ZIP_UNKNOWN_METHOD, VE_ZIP_COMPRESSION_FAILED, or the stream's.
    virtual VError CompressMemoryBlock(const void* inData, VSize inSize, sLONG inLevel, VStream* outStream) = 0;

    // Expands gzip data (one member or several in a row) or zlib data, found by its header, and
    // writes the bytes to the stream as above. Errors: VE_ZIP_BAD_DATA when the block does not
    // begin as either form, VE_ZIP_DAMAGED_DATA when it is cut short, fails its check values or
    // has bytes after its end, or the stream's. On an error the stream may hold part of the output.
    virtual VError ExpandMemoryBlock(const void* inData, VSize inSize, VStream* outStream) = 0;

protected:
    ~CZipComponent() override = default;
};

}  // namespace qov
