// The parsed copies of XLIFF files (the layout is at the top of the header).
#include "platform/markon/localization/VXLIFFDocumentCache.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/markon/xml/VValueBagXML.h"

namespace qov {

namespace {

constexpr char kCopyMagic[8] = {'Z', 'Q', 'X', 'L', 'F', 'B', 'A', 'G'};
constexpr uint32_t kCopyVersion = 1;
constexpr size_t kCopyHeaderSize = 32;

void XLIFFCopyPut(std::string& ioBytes, uint64_t inValue, int inBytes)
{
    for (int i = 0; i < inBytes; ++i)
        ioBytes.push_back(char((inValue >> (8 * i)) & 0xFF));
}

uint64_t XLIFFCopyGet(const char* inBytes, int inCount)
{
    uint64_t value = 0;
    for (int i = inCount - 1; i >= 0; --i)
        value = (value << 8) | uint8_t(inBytes[i]);
    return value;
}

// The whole content of a file, or false when it cannot be read.
bool XLIFFCopyReadFile(const std::string& inPath, std::string& outBytes)
{
    outBytes.clear();
    const int fd = ::open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok) {
        outBytes.resize(size_t(info.st_size));
        size_t done = 0;
        while (ok && done < outBytes.size()) {
            const ssize_t got = ::read(fd, outBytes.data() + done, outBytes.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            ok = got > 0;
            if (ok)
                done += size_t(got);
        }
    }
    ::close(fd);
    return ok;
}

// The copy's document when its header names these source bytes and its bag reads whole.
bool XLIFFCopyRead(const std::string& inCopyPath, std::string_view inSource, VValueBag& ioBag)
{
    std::string copy;
    if (!XLIFFCopyReadFile(inCopyPath, copy) || copy.size() < kCopyHeaderSize ||
        std::memcmp(copy.data(), kCopyMagic, sizeof kCopyMagic) != 0 || XLIFFCopyGet(copy.data() + 8, 4) != kCopyVersion ||
        XLIFFCopyGet(copy.data() + 12, 4) != 0 || XLIFFCopyGet(copy.data() + 16, 8) != uint64_t(inSource.size()) ||
        XLIFFCopyGet(copy.data() + 24, 8) != XLIFFDocumentHash(inSource))
        return false;
    // A damaged copy is the cache's business, not the caller's: its errors stay here.
    StErrorContextInstaller quiet(false, true);
    VConstPtrStream stream(copy.data() + kCopyHeaderSize, VSize(copy.size() - kCopyHeaderSize));
    VError error = stream.OpenReading();
    if (error == VE_OK)
        error = ioBag.ReadFromStream(&stream);
    const bool whole = error == VE_OK && stream.GetPos() == stream.GetSize();
    stream.CloseReading();
    if (!whole)
        ioBag.Destroy();
    return whole;
}

// Writes the copy through a temporary file renamed over it, so that a reader sees a whole copy
// or none. Failing is not an error: the next start parses again.
void XLIFFCopyWrite(const std::string& inCopyPath, std::string_view inSource, const VValueBag& inBag)
{
    StErrorContextInstaller quiet(false, true);
    VPtrStream stream;
    if (stream.OpenWriting() != VE_OK)
        return;
    const VError error = inBag.WriteToStream(&stream);
    stream.CloseWriting();
    if (error != VE_OK)
        return;
    std::string bytes(kCopyMagic, sizeof kCopyMagic);
    XLIFFCopyPut(bytes, kCopyVersion, 4);
    XLIFFCopyPut(bytes, 0, 4);
    XLIFFCopyPut(bytes, uint64_t(inSource.size()), 8);
    XLIFFCopyPut(bytes, XLIFFDocumentHash(inSource), 8);
    bytes.append(static_cast<const char*>(stream.GetDataPtr()), stream.GetDataSize());

    std::string temporary = inCopyPath + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return;
    ::fchmod(fd, 0644);
    bool ok = true;
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        ok = put > 0;
        if (ok)
            done += size_t(put);
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), inCopyPath.c_str()) != 0)
        ::unlink(temporary.c_str());
}

}  // namespace

uint64_t XLIFFDocumentHash(std::string_view inBytes)
{
    // Eight bytes at a time, each word mixed in by a multiply and a shift; the tail byte by byte.
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    uint64_t hash = 0xCBF29CE484222325ull ^ uint64_t(inBytes.size());
    size_t i = 0;
    for (; i + 8 <= inBytes.size(); i += 8) {
        uint64_t word = XLIFFCopyGet(inBytes.data() + i, 8);
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 29;
    }
    for (; i < inBytes.size(); ++i) {
        hash = (hash ^ uint8_t(inBytes[i])) * kMultiplier;
        hash ^= hash >> 29;
    }
    return hash;
}

std::string XLIFFDocumentCopyPath(const std::string& inPosixPath)
{
    const size_t slash = inPosixPath.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return inPosixPath.substr(0, nameStart) + "." + inPosixPath.substr(nameStart) + ".bag";
}

VError LoadXLIFFDocument(const VString& inPosixPath, VValueBag& ioBag)
{
    const std::string path = inPosixPath.ToUTF8();
    const std::string copyPath = XLIFFDocumentCopyPath(path);
    std::string source;
    const bool readable = XLIFFCopyReadFile(path, source);
    if (readable && XLIFFCopyRead(copyPath, source, ioBag))
        return VE_OK;
    VRefPtr<VFile> file(new VFile(inPosixPath, FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    const VError error = LoadBagFromXMLFile(*file, VString("xliff"), ioBag);
    // The copy is made from the bytes read above: a file rewritten meanwhile gets a copy that
    // names its old bytes, which the next load sees as stale.
    std::string again;
    if (error == VE_OK && readable && XLIFFCopyReadFile(path, again) && again == source)
        XLIFFCopyWrite(copyPath, source, ioBag);
    return error;
}

}  // namespace qov
