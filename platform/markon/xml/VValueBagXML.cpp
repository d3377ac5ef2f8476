// Value bags as XML documents.
#include "platform/markon/xml/VValueBagXML.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <unistd.h>

#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/strings/VString.h"
#include "platform/markon/xml/IXMLHandler.h"
#include "platform/markon/xml/VXMLParser.h"
#include "platform/markon/xml/XMLErrors.h"

namespace qov {

namespace {

// One handler per bag element; the root handler only checks the document element's name.
class VBagXMLElementHandler : public IXMLHandler {
public:
    explicit VBagXMLElementHandler(VValueBag* inBag) : fBag(inBag) {}

    IXMLHandler* StartElement(const VString& inName) override
    {
        _FlushText();
        VValueBag* child = new VValueBag;
        fBag->AddElement(StPackedDictionaryKey(inName), child);
        IXMLHandler* handler = new VBagXMLElementHandler(child);
        child->Release();   // the parent's list holds it
        return handler;
    }
    void SetAttribute(const VString& inName, const VString& inValue) override
    {
        fBag->SetString(StPackedDictionaryKey(inName), inValue);
    }
    void SetText(const VString& inText) override { fText.AppendString(inText); }
    void EndElement(const VString&) override { _FlushText(); }

private:
    void _FlushText()
    {
        if (fText.IsEmpty())
            return;
        VString cdata;
        fBag->GetCData(cdata);
        cdata.AppendString(fText);
        fBag->SetCData(cdata);
        fText.Clear();
    }

    VValueBag* fBag;   // owned by its parent bag
    VString fText;
};

class VBagXMLRootHandler : public IXMLHandler {
public:
    VBagXMLRootHandler(VValueBag* inBag, const VString& inRootName) : fBag(inBag), fRootName(inRootName) {}

    IXMLHandler* StartElement(const VString& inName) override
    {
        fFoundRoot = true;
        if (!fRootName.IsEmpty() && !inName.EqualToStringRaw(fRootName)) {
            fWrongRoot = true;
            return nullptr;
        }
        return new VBagXMLElementHandler(fBag);
    }

    bool fFoundRoot = false;
    bool fWrongRoot = false;

private:
    VValueBag* fBag;
    VString fRootName;
};

template <class ParseCall>
VError BagXMLLoad(const VString& inRootElementName, VValueBag& ioBag, const VXMLParser* inParser, ParseCall&& inParse)
{
    ioBag.Destroy();
    VXMLParser parser;
    if (inParser != nullptr) {
        for (const auto& [prefix, folder] : inParser->GetLocalEntityFolders())
            parser.AddLocalEntityFolder(prefix, folder);
    }
    VRefPtr<VBagXMLRootHandler> root(new VBagXMLRootHandler(&ioBag, inRootElementName), VRefPtr<VBagXMLRootHandler>::AdoptTag{});
    bool ok = inParse(parser, root.Get());
    if (!ok) {
        ioBag.Destroy();
        VError error = vGetLastError();
        return error != VE_OK ? error : VE_XML_PARSE_ERROR;
    }
    if (root->fWrongRoot || !root->fFoundRoot) {
        ioBag.Destroy();
        return ThrowXMLError(VE_XML_WRONG_ROOT, inRootElementName);
    }
    return VE_OK;
}

}  // namespace

VError LoadBagFromXML(const VString& inXML, const VString& inRootElementName, VValueBag& ioBag, uLONG inParseOptions,
                      const VXMLParser* inParser)
{
    return BagXMLLoad(inRootElementName, ioBag, inParser, [&](VXMLParser& parser, IXMLHandler* root) {
        return parser.Parse(inXML, root, inParseOptions);
    });
}

VError LoadBagFromXML(const void* inBytes, VSize inSize, const VString& inRootElementName, VValueBag& ioBag,
                      uLONG inParseOptions, const VXMLParser* inParser)
{
    return BagXMLLoad(inRootElementName, ioBag, inParser, [&](VXMLParser& parser, IXMLHandler* root) {
        return parser.Parse(inBytes, inSize, root, inParseOptions);
    });
}

VError LoadBagFromXMLFile(const VFile& inFile, const VString& inRootElementName, VValueBag& ioBag, uLONG inParseOptions,
                          const VXMLParser* inParser)
{
    return BagXMLLoad(inRootElementName, ioBag, inParser, [&](VXMLParser& parser, IXMLHandler* root) {
        return parser.Parse(inFile, root, inParseOptions);
    });
}

void WriteBagToXML(const VValueBag& inBag, const VString& inRootElementName, VString& outXML, bool inWithDeclaration,
                   bool inWithIndentation)
{
    outXML.Clear();
    if (inWithDeclaration)
        outXML.AppendCString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    inBag.DumpXML(outXML, inRootElementName, inWithIndentation);
    if (inWithIndentation)
        outXML.AppendUniChar(UniChar('\n'));
}

VError SaveBagToXMLFile(const VValueBag& inBag, const VString& inRootElementName, const VFile& inFile, bool inWithIndentation)
{
    VString xml;
    WriteBagToXML(inBag, inRootElementName, xml, true, inWithIndentation);
    std::string bytes = xml.ToUTF8();

    VString pathText;
    inFile.GetPath(pathText, FPS_POSIX);
    std::string path = pathText.ToUTF8();
    if (path.empty())
        return vThrowError(VE_FILE_BAD_NAME);

    // 1. Write the whole text to a fresh temporary file beside the target (same file system, so
    //    the rename below is atomic). 2. Flush it to disk. 3. Rename it over the target.
    std::string temporary = path + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return vThrowErrorWithPath(VE_FILE_CANNOT_CREATE, pathText, errno);
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            return vThrowErrorWithPath(err == ENOSPC ? VE_DISK_FULL : VE_FILE_CANNOT_WRITE, pathText, err);
        }
        data += written;
        left -= size_t(written);
    }
    // mkstemp makes the file private (0600): give it the mode of the file it replaces, or the mode
    // of an ordinary document.
    struct stat existing;
    ::fchmod(fd, ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644);
    if (::fsync(fd) != 0) {
        int err = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return vThrowErrorWithPath(VE_FILE_CANNOT_FLUSH, pathText, err);
    }
    ::close(fd);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(temporary.c_str());
        return vThrowErrorWithPath(VE_FILE_CANNOT_RENAME, pathText, err);
    }
    return VE_OK;
}

}  // namespace qov
