// Message digests (MD5, SHA-1, SHA-256, SHA-512) and the Base64 coder.
#pragma once

#include <memory>

#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"

namespace qov {

class VString;
class VMemoryBuffer;

enum EChecksumAlgorithm : sLONG { eCK_MD5 = 0, eCK_SHA1, eCK_SHA256, eCK_SHA512 };

// A digest computed over data given in parts. Failures of the crypto library are pushed as
// VE_CRYPTO_FAILED and leave an empty digest.
class VChecksum : public VObject {
public:
    explicit VChecksum(EChecksumAlgorithm inAlgorithm);
    ~VChecksum() override;
    VChecksum(const VChecksum&) = delete;
    VChecksum& operator=(const VChecksum&) = delete;

    static VSize GetDigestSize(EChecksumAlgorithm inAlgorithm);
    VSize GetDigestSize() const { return GetDigestSize(fAlgorithm); }

    void Update(const void* inData, VSize inSize);
    // Writes the digest (GetDigestSize() bytes) and starts over for new data.
    VError Finish(void* outDigest);

    // The digest of one block.
    static VError GetChecksum(EChecksumAlgorithm inAlgorithm, const void* inData, VSize inSize, void* outDigest);
    // The digest of one block as lower-case hexadecimal text.
    static VError GetChecksumAsHexa(EChecksumAlgorithm inAlgorithm, const void* inData, VSize inSize, VString& outText);
    static VError GetChecksumAsBase64(EChecksumAlgorithm inAlgorithm, const void* inData, VSize inSize, VString& outText);

    // Text forms of a digest already computed.
    static void EncodeChecksumHexa(const void* inDigest, VSize inSize, VString& outText);
    static void EncodeChecksumBase64(const void* inDigest, VSize inSize, VString& outText);

private:
    void _Start();

    EChecksumAlgorithm fAlgorithm;
    struct Context;
    std::unique_ptr<Context> fContext;
};

// The historical per-algorithm names.
class VChecksumMD5 : public VChecksum {
public:
    static constexpr VSize kDigestSize = 16;
    VChecksumMD5() : VChecksum(eCK_MD5) {}
    static VError GetChecksum(const void* inData, VSize inSize, void* outDigest) { return VChecksum::GetChecksum(eCK_MD5, inData, inSize, outDigest); }
    static VError GetChecksumAsHexa(const void* inData, VSize inSize, VString& outText) { return VChecksum::GetChecksumAsHexa(eCK_MD5, inData, inSize, outText); }
    static VError GetChecksumAsBase64(const void* inData, VSize inSize, VString& outText) { return VChecksum::GetChecksumAsBase64(eCK_MD5, inData, inSize, outText); }
};

class VChecksumSHA1 : public VChecksum {
public:
    static constexpr VSize kDigestSize = 20;
    VChecksumSHA1() : VChecksum(eCK_SHA1) {}
    static VError GetChecksumAsHexa(const void* inData, VSize inSize, VString& outText) { return VChecksum::GetChecksumAsHexa(eCK_SHA1, inData, inSize, outText); }
};

class VChecksumSHA256 : public VChecksum {
public:
    static constexpr VSize kDigestSize = 32;
    VChecksumSHA256() : VChecksum(eCK_SHA256) {}
    static VError GetChecksumAsHexa(const void* inData, VSize inSize, VString& outText) { return VChecksum::GetChecksumAsHexa(eCK_SHA256, inData, inSize, outText); }
};

class VChecksumSHA512 : public VChecksum {
public:
    static constexpr VSize kDigestSize = 64;
    VChecksumSHA512() : VChecksum(eCK_SHA512) {}
    static VError GetChecksumAsHexa(const void* inData, VSize inSize, VString& outText) { return VChecksum::GetChecksumAsHexa(eCK_SHA512, inData, inSize, outText); }
};

// Base64 with the standard alphabet and "=" padding, no line breaks.
class VBase64 {
public:
    // Appends the encoding of the bytes to the buffer (nothing changes when it fails).
    static bool Encode(const void* inData, VSize inSize, VMemoryBuffer& ioBuffer);
    static void Encode(const void* inData, VSize inSize, VString& outText);
    // Decodes text; blanks and line ends are skipped. False (and the buffer unchanged) on
    // characters outside the alphabet or a bad length.
    static bool Decode(const void* inText, VSize inSize, VMemoryBuffer& ioBuffer);
    static bool Decode(const VString& inText, VMemoryBuffer& ioBuffer);
};

}  // namespace qov
