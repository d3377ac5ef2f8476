// The parsed copies of XLIFF files (the layout is at the top of the header).
#include "platform/markon/localization/VXLIFFDocumentCache.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/markon/xml/VValueBagXML.h"

namespace qov {

struct VXLIFFGroup::Data {
    VString fName;
    VString fRestype;
    std::vector<Unit> fUnits;
    std::vector<VXLIFFGroup> fGroups;

    // The bag: given whole, or found in the bag of the body's group it belongs to (decoded from
    // the copy's bytes), by the places of the groups that lead to it (none for the body's group).
    struct Source {
        std::once_flag fDecoded;
        std::string fBytes;
        VRefPtr<VValueBag> fBag;
    };
    std::once_flag fFound;
    VRefPtr<VValueBag> fBag;
    std::shared_ptr<Source> fSource;
    std::vector<VIndex> fPath;
};

// What the copy's reader and writer see of a group.
class XLIFFCopyAccess {
public:
    static VXLIFFGroup New()
    {
        VXLIFFGroup group;
        group.fData = std::make_shared<VXLIFFGroup::Data>();
        return group;
    }
    static VXLIFFGroup::Data& DataOf(const VXLIFFGroup& inGroup) { return *inGroup.fData; }
};

namespace {

// The names, units and inner groups of a group's bag; the inner groups' bags are its elements.
void XLIFFGroupReadBag(VXLIFFGroup::Data& ioData, const VValueBag& inBag)
{
    inBag.GetString("resname", ioData.fName);
    inBag.GetString("restype", ioData.fRestype);
    if (const VBagArray* units = inBag.GetElements("trans-unit")) {
        ioData.fUnits.reserve(size_t(units->GetCount()));
        for (VIndex i = 1; i <= units->GetCount(); ++i) {
            const VValueBag& unit = *units->GetNth(i);
            VXLIFFGroup::Unit& out = ioData.fUnits.emplace_back();
            unit.GetString("id", out.fID);
            unit.GetString("resname", out.fKey);
            out.fText = XLIFFUnitText(unit);
        }
    }
    if (const VBagArray* groups = inBag.GetElements("group")) {
        for (VIndex i = 1; i <= groups->GetCount(); ++i)
            ioData.fGroups.emplace_back(groups->GetNth(i));
    }
}

constexpr char kCopyMagic[8] = {'Z', 'Q', 'X', 'L', 'F', 'B', 'A', 'G'};
constexpr uint32_t kCopyVersion = 4;
constexpr size_t kCopyHeaderSize = 64;
constexpr size_t kCopyStampAt = 32;

void XLIFFCopyPut(std::string& ioBytes, uint64_t inValue, int inBytes)
{
    for (int i = 0; i < inBytes; ++i)
        ioBytes.push_back(char((inValue >> (8 * i)) & 0xFF));
}

uint64_t XLIFFCopyGet(const char* inBytes, int inCount)
{
    if constexpr (std::endian::native == std::endian::little) {
        if (inCount == 8) {
            uint64_t word;
            std::memcpy(&word, inBytes, sizeof word);
            return word;
        }
    }
    uint64_t value = 0;
    for (int i = inCount - 1; i >= 0; --i)
        value = (value << 8) | uint8_t(inBytes[i]);
    return value;
}


// Reads the copy's content after its header, every count checked against the bytes left.
class XLIFFCopyReader {
public:
    XLIFFCopyReader(const std::string& inBytes, size_t inPos) : fBytes(inBytes), fPos(inPos) {}

    bool Number(uint64_t& outValue, int inCount)
    {
        if (fBytes.size() - fPos < size_t(inCount))
            return false;
        outValue = XLIFFCopyGet(fBytes.data() + fPos, inCount);
        fPos += size_t(inCount);
        return true;
    }
    bool Count(uint64_t& outCount, size_t inMinItemSize)
    {
        return Number(outCount, 4) && outCount * inMinItemSize <= fBytes.size() - fPos;
    }
    bool Text(VString& outText)
    {
        uint64_t units = 0;
        if (!Count(units, 2))
            return false;
        fUnits.resize(size_t(units));
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(fUnits.data(), fBytes.data() + fPos, size_t(units) * 2);
            fPos += size_t(units) * 2;
        } else {
            for (char16_t& unit : fUnits) {
                unit = char16_t(XLIFFCopyGet(fBytes.data() + fPos, 2));
                fPos += 2;
            }
        }
        outText.FromUniChars(fUnits.data(), VIndex(units));
        return true;
    }
    // A group's units and inner groups (their bags: elements of their parent's), into a new group.
    bool GroupUnits(VXLIFFGroup& outGroup, const std::shared_ptr<VXLIFFGroup::Data::Source>& inSource,
                    const std::vector<VIndex>& inPath)
    {
        VXLIFFGroup::Data& data = XLIFFCopyAccess::DataOf(outGroup);
        data.fSource = inSource;
        data.fPath = inPath;
        uint64_t units = 0, groups = 0;
        if (inPath.size() > 256 || !Text(data.fName) || !Text(data.fRestype) || !Count(units, 12))
            return false;
        data.fUnits.resize(size_t(units));
        for (VXLIFFGroup::Unit& unit : data.fUnits)
            if (!Text(unit.fID) || !Text(unit.fKey) || !Text(unit.fText))
                return false;
        if (!Count(groups, 12))
            return false;
        data.fGroups.reserve(size_t(groups));
        std::vector<VIndex> path = inPath;
        path.push_back(0);
        for (uint64_t g = 1; g <= groups; ++g) {
            path.back() = VIndex(g);
            if (!GroupUnits(data.fGroups.emplace_back(XLIFFCopyAccess::New()), inSource, path))
                return false;
        }
        return true;
    }
    // A body's group: its units, then its bag's bytes, decoded when the bag is first asked for.
    bool Group(VXLIFFGroup& outGroup)
    {
        uint64_t size = 0;
        auto source = std::make_shared<VXLIFFGroup::Data::Source>();
        if (!GroupUnits(outGroup, source, {}) || !Count(size, 1))
            return false;
        source->fBytes.assign(fBytes.data() + fPos, size_t(size));
        fPos += size_t(size);
        return true;
    }
    bool AtEnd() const { return fPos == fBytes.size(); }

private:
    const std::string& fBytes;
    size_t fPos;
    std::u16string fUnits;   // a text's units, aligned
};

// Whether the copy has this layout's header, for a file of this size.
bool XLIFFCopyHeaderFits(const std::string& inCopy, uint64_t inSize)
{
    return inCopy.size() >= kCopyHeaderSize && std::memcmp(inCopy.data(), kCopyMagic, sizeof kCopyMagic) == 0 &&
           XLIFFCopyGet(inCopy.data() + 8, 4) == kCopyVersion && XLIFFCopyGet(inCopy.data() + 12, 4) == 0 &&
           XLIFFCopyGet(inCopy.data() + 16, 8) == inSize;
}

VDocumentStamp XLIFFCopyStamp(const std::string& inCopy)
{
    VDocumentStamp stamp;
    stamp.fDevice = XLIFFCopyGet(inCopy.data() + kCopyStampAt, 8);
    stamp.fInode = XLIFFCopyGet(inCopy.data() + kCopyStampAt + 8, 8);
    stamp.fModified = XLIFFCopyGet(inCopy.data() + kCopyStampAt + 16, 8);
    stamp.fChanged = XLIFFCopyGet(inCopy.data() + kCopyStampAt + 24, 8);
    stamp.fSize = XLIFFCopyGet(inCopy.data() + 16, 8);
    return stamp;
}

void XLIFFCopyPutStamp(std::string& ioBytes, const VDocumentStamp& inStamp)
{
    XLIFFCopyPut(ioBytes, inStamp.fDevice, 8);
    XLIFFCopyPut(ioBytes, inStamp.fInode, 8);
    XLIFFCopyPut(ioBytes, inStamp.fModified, 8);
    XLIFFCopyPut(ioBytes, inStamp.fChanged, 8);
}

// The content of a copy whose header fits, when it reads whole.
bool XLIFFCopyContent(const std::string& copy, VXLIFFContent& outContent)
{
    // A damaged copy is the cache's business, not the caller's: its errors stay here.
    StErrorContextInstaller quiet(false, true);
    XLIFFCopyReader reader(copy, kCopyHeaderSize);
    VXLIFFContent content;
    uint64_t files = 0;
    if (!reader.Count(files, 9))
        return false;
    content.fFiles.resize(size_t(files));
    for (VXLIFFContent::File& file : content.fFiles) {
        uint64_t hasBody = 0, units = 0, groups = 0;
        if (!reader.Text(file.fLanguage) || !reader.Number(hasBody, 1) || hasBody > 1)
            return false;
        file.fHasBody = hasBody == 1;
        if (!file.fHasBody)
            continue;
        if (!reader.Count(units, 8))
            return false;
        file.fKeyedUnits.resize(size_t(units));
        for (auto& [key, text] : file.fKeyedUnits)
            if (!reader.Text(key) || !reader.Text(text))
                return false;
        if (!reader.Count(groups, 4))
            return false;
        file.fGroups.reserve(size_t(groups));
        for (uint64_t g = 0; g < groups; ++g)
            if (!reader.Group(file.fGroups.emplace_back(XLIFFCopyAccess::New())))
                return false;
    }
    if (!reader.AtEnd())
        return false;
    outContent = std::move(content);
    return true;
}

void XLIFFCopyPutText(std::string& ioBytes, const VString& inText)
{
    const std::u16string_view text = inText.View();
    XLIFFCopyPut(ioBytes, text.size(), 4);
    for (const char16_t unit : text)
        XLIFFCopyPut(ioBytes, unit, 2);
}

void XLIFFCopyPutGroupUnits(std::string& ioBytes, const VXLIFFGroup& inGroup)
{
    XLIFFCopyPutText(ioBytes, inGroup.GetName());
    XLIFFCopyPutText(ioBytes, inGroup.GetRestype());
    XLIFFCopyPut(ioBytes, inGroup.GetUnits().size(), 4);
    for (const VXLIFFGroup::Unit& unit : inGroup.GetUnits()) {
        XLIFFCopyPutText(ioBytes, unit.fID);
        XLIFFCopyPutText(ioBytes, unit.fKey);
        XLIFFCopyPutText(ioBytes, unit.fText);
    }
    XLIFFCopyPut(ioBytes, inGroup.GetGroups().size(), 4);
    for (const VXLIFFGroup& group : inGroup.GetGroups())
        XLIFFCopyPutGroupUnits(ioBytes, group);
}

// Writes the copy through a temporary file renamed over it, so that a reader sees a whole copy
// or none. Failing is not an error: the next start parses again.
void XLIFFCopyWrite(const std::string& inCopyPath, std::string_view inSource, const VDocumentStamp& inStamp,
                    const VXLIFFContent& inContent)
{
    StErrorContextInstaller quiet(false, true);
    std::string bytes(kCopyMagic, sizeof kCopyMagic);
    XLIFFCopyPut(bytes, kCopyVersion, 4);
    XLIFFCopyPut(bytes, 0, 4);
    XLIFFCopyPut(bytes, uint64_t(inSource.size()), 8);
    XLIFFCopyPut(bytes, XLIFFDocumentHash(inSource), 8);
    XLIFFCopyPutStamp(bytes, inStamp);
    XLIFFCopyPut(bytes, inContent.fFiles.size(), 4);
    for (const VXLIFFContent::File& file : inContent.fFiles) {
        XLIFFCopyPutText(bytes, file.fLanguage);
        XLIFFCopyPut(bytes, file.fHasBody ? 1 : 0, 1);
        if (!file.fHasBody)
            continue;
        XLIFFCopyPut(bytes, file.fKeyedUnits.size(), 4);
        for (const auto& [key, text] : file.fKeyedUnits) {
            XLIFFCopyPutText(bytes, key);
            XLIFFCopyPutText(bytes, text);
        }
        XLIFFCopyPut(bytes, file.fGroups.size(), 4);
        for (const VXLIFFGroup& group : file.fGroups) {
            XLIFFCopyPutGroupUnits(bytes, group);
            VPtrStream stream;
            if (stream.OpenWriting() != VE_OK)
                return;
            const VError error = group->WriteToStream(&stream);
            stream.CloseWriting();
            if (error != VE_OK)
                return;
            XLIFFCopyPut(bytes, stream.GetDataSize(), 4);
            bytes.append(static_cast<const char*>(stream.GetDataPtr()), stream.GetDataSize());
        }
    }

    WriteDocumentCopyBytes(inCopyPath, bytes);
}

}  // namespace

bool ReadDocumentBytes(const std::string& inPath, std::string& outBytes)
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

void WriteDocumentCopyBytes(const std::string& inCopyPath, const std::string& inBytes)
{
    std::string temporary = inCopyPath + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return;
    ::fchmod(fd, 0644);
    bool ok = true;
    for (size_t done = 0; ok && done < inBytes.size();) {
        const ssize_t put = ::write(fd, inBytes.data() + done, inBytes.size() - done);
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

VString XLIFFUnitText(const VValueBag& inUnit)
{
    VString text;
    const VValueBag* target = inUnit.GetUniqueElement("target");
    if (target == nullptr || !target->GetCData(text)) {
        const VValueBag* source = inUnit.GetUniqueElement("source");
        if (source == nullptr || !source->GetCData(text))
            text.Clear();
    }
    return text;
}

void GetXLIFFContent(const VValueBag& inDocument, VXLIFFContent& outContent)
{
    outContent.fFiles.clear();
    const VBagArray* files = inDocument.GetElements("file");
    for (VIndex i = 1; files != nullptr && i <= files->GetCount(); ++i) {
        const VValueBag* fileBag = files->GetNth(i);
        VXLIFFContent::File& file = outContent.fFiles.emplace_back();
        if (!fileBag->GetString("target-language", file.fLanguage) || file.fLanguage.IsEmpty())
            fileBag->GetString("source-language", file.fLanguage);
        const VValueBag* body = fileBag->GetUniqueElement("body");
        file.fHasBody = body != nullptr;
        if (body == nullptr)
            continue;
        if (const VBagArray* units = body->GetElements("trans-unit")) {
            for (VIndex u = 1; u <= units->GetCount(); ++u) {
                const VValueBag* unit = units->GetNth(u);
                VString key;
                if (unit->GetString("resname", key) && !key.IsEmpty())
                    file.fKeyedUnits.emplace_back(key, XLIFFUnitText(*unit));
            }
        }
        if (const VBagArray* groups = body->GetElements("group")) {
            for (VIndex g = 1; g <= groups->GetCount(); ++g)
                file.fGroups.emplace_back(groups->GetNth(g));
        }
    }
}

VXLIFFGroup::VXLIFFGroup(VValueBag* inBag) : fData(std::make_shared<Data>())
{
    fData->fBag = VRefPtr<VValueBag>(inBag);
    XLIFFGroupReadBag(*fData, *inBag);
}

const VString& VXLIFFGroup::GetName() const { return fData->fName; }
const VString& VXLIFFGroup::GetRestype() const { return fData->fRestype; }
const std::vector<VXLIFFGroup::Unit>& VXLIFFGroup::GetUnits() const { return fData->fUnits; }
const std::vector<VXLIFFGroup>& VXLIFFGroup::GetGroups() const { return fData->fGroups; }

VValueBag* VXLIFFGroup::GetBag() const
{
    Data& data = *fData;
    std::call_once(data.fFound, [&data] {
        if (data.fBag)
            return;
        VValueBag* bag = nullptr;
        if (Data::Source* source = data.fSource.get()) {
            std::call_once(source->fDecoded, [source] {
                // The copy was read whole and names the file's bytes: its bag reads as written.
                StErrorContextInstaller quiet(false, true);
                VRefPtr<VValueBag> decoded(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
                VConstPtrStream stream(source->fBytes.data(), VSize(source->fBytes.size()));
                if (stream.OpenReading() == VE_OK) {
                    if (decoded->ReadFromStream(&stream) == VE_OK)
                        source->fBag = decoded;
                    stream.CloseReading();
                }
                source->fBytes = std::string();
            });
            bag = source->fBag.Get();
            for (const VIndex index : data.fPath) {
                const VBagArray* groups = bag == nullptr ? nullptr : bag->GetElements("group");
                bag = groups != nullptr && index <= groups->GetCount() ? groups->GetNth(index) : nullptr;
            }
        }
        data.fBag = bag != nullptr ? VRefPtr<VValueBag>(bag) : VRefPtr<VValueBag>(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    });
    return data.fBag.Get();
}

VDocumentStamp GetDocumentStamp(const std::string& inPath)
{
    struct stat info {};
    VDocumentStamp stamp;
    if (::stat(inPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return stamp;
    stamp.fDevice = uint64_t(info.st_dev);
    stamp.fInode = uint64_t(info.st_ino);
    stamp.fModified = uint64_t(info.st_mtim.tv_sec) * 1000000000u + uint64_t(info.st_mtim.tv_nsec);
    stamp.fChanged = uint64_t(info.st_ctim.tv_sec) * 1000000000u + uint64_t(info.st_ctim.tv_nsec);
    stamp.fSize = uint64_t(info.st_size);
    return stamp;
}

VDocumentStamp StampForCopy(const std::string& inPath, const VDocumentStamp& inBefore)
{
    constexpr uint64_t kSettled = 2000000000u;   // two seconds, far beyond any clock step
    const VDocumentStamp now = GetDocumentStamp(inPath);
    struct timespec clock {};
    if (!now.SameFile(inBefore) || ::clock_gettime(CLOCK_REALTIME, &clock) != 0)
        return VDocumentStamp();
    const uint64_t at = uint64_t(clock.tv_sec) * 1000000000u + uint64_t(clock.tv_nsec);
    const uint64_t latest = std::max(now.fModified, now.fChanged);
    return at >= latest + kSettled ? now : VDocumentStamp();
}

VError LoadXLIFFContent(const VString& inPosixPath, VXLIFFContent& outContent)
{
    outContent.fFiles.clear();
    const std::string path = inPosixPath.ToUTF8();
    const std::string copyPath = XLIFFDocumentCopyPath(path);
    const VDocumentStamp stamp = GetDocumentStamp(path);
    std::string copy;
    const bool haveCopy = stamp.IsSet() && ReadDocumentBytes(copyPath, copy) && XLIFFCopyHeaderFits(copy, stamp.fSize);
    // A copy stamped with the file as it is now: the file need not be read.
    if (haveCopy && XLIFFCopyStamp(copy).SameFile(stamp) && XLIFFCopyContent(copy, outContent))
        return VE_OK;
    std::string source;
    const bool readable = ReadDocumentBytes(path, source);
    if (readable && haveCopy && source.size() == stamp.fSize &&
        XLIFFCopyGet(copy.data() + 24, 8) == XLIFFDocumentHash(source) && XLIFFCopyContent(copy, outContent)) {
        // The copy names these bytes: stamped now, the next loads need not read them.
        const VDocumentStamp settled = StampForCopy(path, stamp);
        if (settled.IsSet()) {
            std::string stamped = copy.substr(0, kCopyStampAt);
            XLIFFCopyPutStamp(stamped, settled);
            stamped.append(copy, kCopyStampAt + 32, std::string::npos);
            WriteDocumentCopyBytes(copyPath, stamped);
        }
        return VE_OK;
    }
    VRefPtr<VValueBag> document(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    VRefPtr<VFile> file(new VFile(inPosixPath, FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    const VError error = LoadBagFromXMLFile(*file, VString("xliff"), *document);
    if (error != VE_OK)
        return error;
    GetXLIFFContent(*document, outContent);
    // The copy is made from the bytes read above: a file rewritten meanwhile gets a copy that
    // names its old bytes, which the next load sees as stale.
    std::string again;
    if (readable && ReadDocumentBytes(path, again) && again == source)
        XLIFFCopyWrite(copyPath, source, source.size() == stamp.fSize ? StampForCopy(path, stamp) : VDocumentStamp(),
                       outContent);
    return error;
}

}  // namespace qov
