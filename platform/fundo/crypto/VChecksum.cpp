#include "platform/fundo/crypto/VChecksum.h"

#include <openssl/evp.h>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/streams/VMemoryBuffer.h"
#include "platform/fundo/strings/VString.h"

namespace qov {

namespace {

const EVP_MD* ChecksumMD(EChecksumAlgorithm inAlgorithm)
{
    switch (inAlgorithm) {
        case eCK_MD5: return EVP_md5();
        case eCK_SHA1: return EVP_sha1();
        case eCK_SHA256: return EVP_sha256();
        case eCK_SHA512: return EVP_sha512();
    }
    return nullptr;
}

}  // namespace

struct VChecksum::Context {
    EVP_MD_CTX* fCtx = nullptr;
    bool fFailed = false;
    ~Context()
    {
        if (fCtx)
            EVP_MD_CTX_free(fCtx);
    }
};

VChecksum::VChecksum(EChecksumAlgorithm inAlgorithm) : fAlgorithm(inAlgorithm), fContext(std::make_unique<Context>())
{
    _Start();
}

VChecksum::~VChecksum() = default;

void VChecksum::_Start()
{
    if (fContext->fCtx == nullptr)
        fContext->fCtx = EVP_MD_CTX_new();
    const EVP_MD* md = ChecksumMD(fAlgorithm);
    fContext->fFailed = fContext->fCtx == nullptr || md == nullptr || EVP_DigestInit_ex(fContext->fCtx, md, nullptr) != 1;
}

VSize VChecksum::GetDigestSize(EChecksumAlgorithm inAlgorithm)
{
    switch (inAlgorithm) {
        case eCK_MD5: return 16;
        case eCK_SHA1: return 20;
        case eCK_SHA256: return 32;
        case eCK_SHA512: return 64;
    }
    return 0;
}

void VChecksum::Update(const void* inData, VSize inSize)
{
    if (!fContext->fFailed && inSize > 0 && EVP_DigestUpdate(fContext->fCtx, inData, inSize) != 1)
        fContext->fFailed = true;
}

VError VChecksum::Finish(void* outDigest)
{
    unsigned int size = 0;
    bool ok = !fContext->fFailed && EVP_DigestFinal_ex(fContext->fCtx, static_cast<unsigned char*>(outDigest), &size) == 1 &&
              size == GetDigestSize();
    _Start();
    return ok ? VE_OK : vThrowError(VE_CRYPTO_FAILED);
}

VError VChecksum::GetChecksum(EChecksumAlgorithm inAlgorithm, const void* inData, VSize inSize, void* outDigest)
{
    VChecksum checksum(inAlgorithm);
    checksum.Update(inData, inSize);
    return checksum.Finish(outDigest);
}

namespace {

using ChecksumEncoder = void (*)(const void* inDigest, VSize inSize, VString& outText);

VError ChecksumAsText(EChecksumAlgorithm inAlgorithm, const void* inData, VSize inSize, ChecksumEncoder inEncoder,
                      VString& outText)
{
    uBYTE digest[64];
    outText.Clear();
    VError err = VChecksum::GetChecksum(inAlgorithm, inData, inSize, digest);
    if (err == VE_OK)
        inEncoder(digest, VChecksum::GetDigestSize(inAlgorithm), outText);
    return err;
}

}  // namespace

VError VChecksum::GetChecksumAsHexa(EChecksumAlgorithm inAlgorithm, const void* inData, VSize inSize, VString& outText)
{
    return ChecksumAsText(inAlgorithm, inData, inSize, &EncodeChecksumHexa, outText);
}

VError VChecksum::GetChecksumAsBase64(EChecksumAlgorithm inAlgorithm, const void* inData, VSize inSize, VString& outText)
{
    return ChecksumAsText(inAlgorithm, inData, inSize, &EncodeChecksumBase64, outText);
}

void VChecksum::EncodeChecksumHexa(const void* inDigest, VSize inSize, VString& outText)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(inSize * 2);
    const uBYTE* p = static_cast<const uBYTE*>(inDigest);
    for (VSize i = 0; i < inSize; ++i) {
        text += kDigits[p[i] >> 4];
        text += kDigits[p[i] & 15];
    }
    outText.FromUTF8(text);
}

void VChecksum::EncodeChecksumBase64(const void* inDigest, VSize inSize, VString& outText)
{
    VBase64::Encode(inDigest, inSize, outText);
}

// ---------------------------------------------------------------------------------------------
// VBase64

bool VBase64::Encode(const void* inData, VSize inSize, VMemoryBuffer& ioBuffer)
{
    if (inSize == 0)
        return true;
    VSize encodedSize = 4 * ((inSize + 2) / 3);
    VSize start = ioBuffer.GetDataSize();
    if (!ioBuffer.SetSize(start + encodedSize + 1))   // EVP writes a terminating zero
        return false;
    unsigned char* out = static_cast<unsigned char*>(ioBuffer.GetDataPtr()) + start;
    const unsigned char* in = static_cast<const unsigned char*>(inData);
    // EVP_EncodeBlock takes an int length: feed it in slices that keep the 3-byte grouping.
    VSize written = 0;
    const VSize kSlice = 3 * (1 << 20);
    for (VSize done = 0; done < inSize; done += kSlice) {
        VSize n = inSize - done < kSlice ? inSize - done : kSlice;
        written += VSize(EVP_EncodeBlock(out + written, in + done, int(n)));
    }
    ioBuffer.SetSize(start + written);
    return written == encodedSize;
}

void VBase64::Encode(const void* inData, VSize inSize, VString& outText)
{
    VMemoryBuffer buffer;
    if (Encode(inData, inSize, buffer))
        outText.FromUTF8(std::string_view(static_cast<const char*>(buffer.GetDataPtr()), buffer.GetDataSize()));
    else
        outText.Clear();
}

bool VBase64::Decode(const void* inText, VSize inSize, VMemoryBuffer& ioBuffer)
{
    // Keep only the alphabet, then check the length and the padding ourselves: EVP_DecodeBlock
    // accepts too much (it ignores padding and pads the output with zeros).
    std::string clean;
    clean.reserve(inSize);
    const char* text = static_cast<const char*>(inText);
    for (VSize i = 0; i < inSize; ++i) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (!alphabet && c != '=')
            return false;
        clean += c;
    }
    if (clean.size() % 4 != 0)
        return false;
    size_t padding = 0;
    while (padding < clean.size() && clean[clean.size() - 1 - padding] == '=')
        ++padding;
    if (padding > 2 || clean.find('=') < clean.size() - padding)
        return false;
    if (clean.empty())
        return true;
    VSize start = ioBuffer.GetDataSize();
    VSize decodedSize = clean.size() / 4 * 3;
    if (!ioBuffer.SetSize(start + decodedSize))
        return false;
    int n = EVP_DecodeBlock(static_cast<unsigned char*>(ioBuffer.GetDataPtr()) + start,
                            reinterpret_cast<const unsigned char*>(clean.data()), int(clean.size()));
    if (n < 0 || VSize(n) != decodedSize) {
        ioBuffer.SetSize(start);
        return false;
    }
    ioBuffer.SetSize(start + decodedSize - padding);
    return true;
}

bool VBase64::Decode(const VString& inText, VMemoryBuffer& ioBuffer)
{
    std::string text = inText.ToUTF8();
    return Decode(text.data(), text.size(), ioBuffer);
}

}  // namespace qov
