// Stored data paths, value bags as XML files, the default settings file and maintenance logs.
#include "app/files/ZqDatabasePaths.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "app/files/IZqFolderDatabase.h"
#include "app/files/ZqFileKinds.h"
#include "app/files/ZqFolders.h"
#include "platform/fenestra/VAlert.h"
#include "platform/fenestra/VFileDialog.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFileDesc.h"
#include "platform/fundo/files/VFilePath.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/values/VTime.h"
#include "platform/markon/xml/VValueBagXML.h"
#include "platform/markon/xml/VXMLParser.h"
#include "platform/markon/xslt/VXSLTSupport.h"
#include "resources/localization/VZqLocalizationManager.h"

using namespace qov;

const VString kZqDTDBaseURL("http://www.zq-system.org/dtd/");

namespace {

std::atomic<sLONG> sDefaultLogFilesToKeep{0};
std::mutex sDefaultSettingsLock;
VFile* sDefaultSettingsFile = nullptr;   // one reference, kept for the life of the program

// A parser that reads DTDs under the DTD base from the application's DTD folder and refuses any
// other outside entity; without a DTD folder nothing outside the text is read.
void PrepareParser(VXMLParser& ioParser, uLONG& outOptions)
{
    outOptions = XML_Default;
    VRefPtr<VFolder> dtdFolder(RetainZqFolder(kZqFolder_DTD, false, nullptr), VRefPtr<VFolder>::AdoptTag{});
    if (dtdFolder && dtdFolder->Exists()) {
        VString posix;
        dtdFolder->GetPath(posix, FPS_POSIX);
        ioParser.AddLocalEntityFolder(kZqDTDBaseURL, posix);
        outOptions = XML_AllowLocalEntities;
    }
}

// Keeps the XML parser started for the time of a read.
struct StXMLParserUser {
    StXMLParserUser() : fStarted(VXMLParser::Init()) {}
    ~StXMLParserUser()
    {
        if (fStarted)
            VXMLParser::DeInit();
    }
    StXMLParserUser(const StXMLParserUser&) = delete;
    StXMLParserUser& operator=(const StXMLParserUser&) = delete;
    const bool fStarted;
};

}  // namespace

void ShowLocalizedAlert(const char* inKey)
{
    VString text;
    LocalizeZqString(inKey, text);
    VAlert::Show(VString(), text, {VString("OK")}, 1);
}

namespace {

bool WriteWholeFile(const VFile& inFile, const std::string& inBytes)
{
    VFileDesc* desc = nullptr;
    if (inFile.Open(FA_READ_WRITE, &desc, FO_CreateIfNotFound) != VE_OK || desc == nullptr)
        return false;
    std::unique_ptr<VFileDesc> holder(desc);
    VSize written = 0;
    if (desc->SetSize(0) != VE_OK || desc->PutData(inBytes.data(), VSize(inBytes.size()), 0, &written) != VE_OK ||
        written != VSize(inBytes.size()))
        return false;
    return desc->Flush() == VE_OK;
}

// The base name of a database's logs: its structure file's name without extension, or its name.
void GetLogBaseName(const IZqFolderDatabase& inDatabase, VString& outName)
{
    if (VFile* structure = inDatabase.GetStructureFile())
        structure->GetNameWithoutExtension(outName);
    else
        inDatabase.GetName(outName, true);
}

bool LocalNow(std::tm& outTime)
{
    std::time_t now = std::time(nullptr);
    return ::localtime_r(&now, &outTime) != nullptr;
}

VFile* MakeLogFile(const VFolder* inFolder, const VString& inBaseName, sLONG inKind, bool inTimestamp)
{
    if (inFolder == nullptr)
        return nullptr;
    std::tm now{};
    const bool stamped = inTimestamp && LocalNow(now);
    VString name, extension;
    GetZqLogFileName(inBaseName, inKind, stamped ? &now : nullptr, name, extension);
    name.AppendString(extension);
    return new VFile(*inFolder, name);
}

// The six numbers of a stamp at the start of the text; false when it does not start with one.
bool ReadStamp(const std::string& inText, std::tuple<int, int, int, int, int, int>& outStamp)
{
    int year, month, day, hour, minute, second, used = 0;
    if (std::sscanf(inText.c_str(), "_%4d-%2d-%2d %2d-%2d-%2d%n", &year, &month, &day, &hour, &minute, &second,
                    &used) != 6 ||
        used == 0)
        return false;
    outStamp = {year, month, day, hour, minute, second};
    return true;
}

}  // namespace

VFile* ResolveStoredRelativPath(const VFile& inStructureFile, const VString& inStoredPath)
{
    if (inStoredPath.IsEmpty())
        return nullptr;
    std::u16string text(inStoredPath.GetCPointer(), size_t(inStoredPath.GetLength()));
    if (text[0] == u'\\')
        for (char16_t& c : text)
            if (c == u'\\')
                c = u':';
    if (text[0] == u':') {
        VFilePath folder;
        if (!inStructureFile.GetPath().GetFolder(folder))
            return nullptr;
        VFilePath combined;
        if (!combined.FromRelativePath(folder, VString(text.substr(1)), FPS_SYSTEM) || !combined.IsFile())
            return nullptr;
        return new VFile(combined);
    }
    VFilePath full;
    if (!full.FromFullPath(VString(text), FPS_SYSTEM) || !full.IsFile())
        return nullptr;
    return new VFile(full);
}

void GetDefaultReadOnlyDataFilePath(const VFile& inStructureFile, VString& outPath)
{
    outPath.Clear();
    VFilePath path;
    if (!inStructureFile.GetPath().GetFolder(path))
        return;
    VString name(kZqDefaultDataFileName);
    name.AppendUniChar(UniChar('.'));
    name.AppendString(kZqDataFileExtension);
    path.ToSubFolder(kZqDefaultDataFolderName).ToSubFile(name);
    path.GetPath(outPath, FPS_SYSTEM);
}

VValueBag* CreateBagFromFromXMLDefinitionFile(const VFile& inFile)
{
    if (!inFile.Exists())
        return nullptr;
    StXMLParserUser user;
    VXMLParser parser;
    uLONG options = XML_Default;
    PrepareParser(parser, options);
    VRefPtr<VValueBag> bag(new VValueBag, false);
    bool read = false;
    {
        StErrorContextInstaller silent(false);
        read = user.fStarted && LoadBagFromXMLFile(inFile, VString("base"), *bag, options, &parser) == VE_OK;
    }
    if (!read) {
        ShowLocalizedAlert("XmlStruct_FailedToParseDefinition");
        return nullptr;
    }
    return bag.Forget();
}

VValueBag* CreateBagFromXML(const VString& inXML, const VString& inRootElementName, uLONG inOptions,
                            bool inShowErrors)
{
    StXMLParserUser user;
    VXMLParser parser;
    uLONG options = XML_Default;
    PrepareParser(parser, options);
    VRefPtr<VValueBag> bag(new VValueBag, false);
    bool read = false;
    {
        StErrorContextInstaller errors(false);
        // Outside entities stay refused whatever the caller asks.
        read = user.fStarted &&
               LoadBagFromXML(inXML, inRootElementName, *bag, (inOptions & ~XML_AllowLocalEntities) | options,
                              &parser) == VE_OK;
    }
    if (!read) {
        if (inShowErrors)
            VAlert::Show(VString(), parser.GetLastErrorMessage(), {VString("OK")}, 1);
        return nullptr;
    }
    return bag.Forget();
}

void MakeBagXMLText(const VValueBag& inBag, const VString& inRootElementName, const VString& inDTDName,
                    VString& outText)
{
    outText.Clear();
    outText.AppendCString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    if (!inDTDName.IsEmpty()) {
        outText.AppendCString("<!DOCTYPE ");
        outText.AppendString(inRootElementName);
        outText.AppendCString(" SYSTEM \"");
        outText.AppendString(inDTDName);
        outText.AppendCString("\" >\n");
    }
    VString body;
    WriteBagToXML(inBag, inRootElementName, body, false, true);
    outText.AppendString(body);
}

bool SaveBagToXMLFile(const VValueBag& inBag, const VString& inRootElementName, const VString& inDTDName,
                      const VFile* inFile)
{
    if (inFile == nullptr)
        return false;
    VString text;
    MakeBagXMLText(inBag, inRootElementName, inDTDName, text);
    return WriteWholeFile(*inFile, text.ToUTF8());
}

bool SaveBagToXMLFile(const VValueBag& inBag, const VString& inRootElementName, const VString& inDTDName,
                      const VString& inDefaultFileName)
{
    VString proposed(inDefaultFileName);
    proposed.AppendCString(".xml");
    VRefPtr<VFile> file(VFileDialog::PutFile(VString("public.xml"), proposed), false);
    if (!file)
        return false;
    return SaveBagToXSLTransformedFile(inBag, inRootElementName, inDTDName, nullptr, file.Get());
}

bool SaveBagToXSLTransformedFile(const VValueBag& inBag, const VString& inRootElementName, const VString& inDTDName,
                                 const VFile* inXSLFile, const VFile* inDestination)
{
    if (inDestination == nullptr)
        return false;
    std::string bytes;
    if (inXSLFile != nullptr) {
        // The style sheet reads the plain document: no DOCTYPE, so that it loads nothing else.
        VString document;
        WriteBagToXML(inBag, inRootElementName, document, true, true);
        if (VXSLTSupport::Transform(document.ToUTF8(), *inXSLFile, bytes) != VE_OK)
            return false;
    } else {
        VString text;
        MakeBagXMLText(inBag, inRootElementName, inDTDName, text);
        bytes = text.ToUTF8();
    }
    return WriteWholeFile(*inDestination, bytes);
}

VFile* RetainDefaultDBSettingsFile()
{
    if (sDefaultSettingsFile == nullptr) {
        std::lock_guard<std::mutex> lock(sDefaultSettingsLock);
        if (sDefaultSettingsFile == nullptr) {
            VRefPtr<VFolder> resources(RetainZqFolder(kZqFolder_ApplicationResources, true, nullptr),
                                       VRefPtr<VFolder>::AdoptTag{});
            if (!resources)
                return nullptr;
            VString name("default.");
            name.AppendString(kZqSettingsExtension);
            sDefaultSettingsFile = new VFile(*resources, name);
        }
    }
    sDefaultSettingsFile->Retain();
    return sDefaultSettingsFile;
}

void GetZqLogFileName(const VString& inBaseName, sLONG inKind, const std::tm* inTime, VString& outName,
                      VString& outExtension)
{
    outName.Clear();
    outExtension = VString(".xml");
    switch (inKind) {
        case kZqLog_Verify:
            outName = inBaseName;
            outName.AppendCString("_Verify_Log");
            break;
        case kZqLog_Compact:
            outName = inBaseName;
            outName.AppendCString("_Compact_Log");
            break;
        case kZqLog_Repair:
            outName = inBaseName;
            outName.AppendCString("_Repair_Log");
            break;
        case kZqLog_DataConversion:
            outName = VString("DataConversion_Log");
            outExtension = VString(".log");
            break;
        default:
            break;
    }
    if (inTime != nullptr) {
        char stamp[64];
        std::snprintf(stamp, sizeof(stamp), "_%04d-%02d-%02d %02d-%02d-%02d", inTime->tm_year + 1900,
                      inTime->tm_mon + 1, inTime->tm_mday, inTime->tm_hour, inTime->tm_min, inTime->tm_sec);
        outName.AppendCString(stamp);
    }
}

VFile* RetainNextZqLogFileForWrite(sLONG inKind, const IZqFolderDatabase* inDatabase, bool inTimestamp)
{
    if (inDatabase == nullptr)
        return nullptr;
    VRefPtr<VFolder> logs(RetainZqFolder(kZqFolder_Logs, true, inDatabase), VRefPtr<VFolder>::AdoptTag{});
    VString base;
    GetLogBaseName(*inDatabase, base);
    return MakeLogFile(logs.Get(), base, inKind, inTimestamp);
}

VFile* RetainNextZqLogFileForWrite(sLONG inKind, const VFile& inStructureFile, bool inTimestamp)
{
    VRefPtr<VFolder> logs(RetainZqLogFolder(&inStructureFile, true), VRefPtr<VFolder>::AdoptTag{});
    VString base;
    inStructureFile.GetNameWithoutExtension(base);
    return MakeLogFile(logs.Get(), base, inKind, inTimestamp);
}

sLONG GetZqDefaultLogFilesToKeep()
{
    return sDefaultLogFilesToKeep;
}

void SetZqDefaultLogFilesToKeep(sLONG inCount)
{
    sDefaultLogFilesToKeep = inCount;
}

VFile* RetainLatestReadableZqLogFile(sLONG inKind, const IZqFolderDatabase* inDatabase)
{
    if (inDatabase == nullptr)
        return nullptr;
    VRefPtr<VFolder> logs(RetainZqFolder(kZqFolder_Logs, true, inDatabase), VRefPtr<VFolder>::AdoptTag{});
    if (!logs)
        return nullptr;
    VString base, prefix, extension;
    GetLogBaseName(*inDatabase, base);
    GetZqLogFileName(base, inKind, nullptr, prefix, extension);
    const std::string prefixUTF8 = prefix.ToUTF8();

    // 1. The timestamped log with the latest time in its name.
    std::vector<VRefPtr<VFile>> files;
    logs->RetainContents(&files, nullptr);
    VRefPtr<VFile> latest;
    std::tuple<int, int, int, int, int, int> latestStamp{};
    for (const VRefPtr<VFile>& file : files) {
        VString name;
        file->GetName(name);
        const std::string nameUTF8 = name.ToUTF8();
        if (nameUTF8.size() <= prefixUTF8.size() || nameUTF8.compare(0, prefixUTF8.size(), prefixUTF8) != 0)
            continue;
        std::tuple<int, int, int, int, int, int> stamp;
        if (!ReadStamp(nameUTF8.substr(prefixUTF8.size()), stamp))
            continue;
        if (!latest || stamp > latestStamp) {
            latest = file;
            latestStamp = stamp;
        }
    }

    // 2. The plain log, when there is no timestamped one or when it changed after it.
    VString plainName(prefix);
    plainName.AppendString(extension);
    VRefPtr<VFile> plain(new VFile(*logs, plainName), false);
    VRefPtr<VFile> result = latest;
    if (!latest) {
        result = plain;
    } else if (plain->Exists()) {
        sLONG8 plainTime = 0, latestTime = 0;
        if (plain->GetModificationTime(nullptr, &plainTime) == VE_OK &&
            latest->GetModificationTime(nullptr, &latestTime) == VE_OK && plainTime > latestTime)
            result = plain;
    }
    if (!result || !result->Exists())
        return nullptr;
    return result.Forget();
}
