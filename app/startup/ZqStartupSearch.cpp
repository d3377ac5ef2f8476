// The start-up search from the command line.
#include "app/startup/ZqStartupSearch.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "app/files/ZqFileKinds.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFilePath.h"
#include "platform/fundo/files/VURL.h"
#include "platform/markon/xml/VValueBagXML.h"

namespace {

bool HasExtension(const std::filesystem::path& inPath, const qov::VString& inExtension)
{
    const std::string extension = inPath.extension().string();
    return !extension.empty() &&
           qov::VString(extension.substr(1).c_str(), qov::VTC_UTF_8).EqualToString(inExtension, false);
}

}  // namespace

qov::VString FindStructureFileInPackageFolder(const qov::VString& inFolder)
{
    std::filesystem::path folder(inFolder.ToUTF8());
    if (folder.filename().empty())
        folder = folder.parent_path();
    std::error_code error;
    if (!HasExtension(folder, kZqPackageExtension) || !std::filesystem::is_directory(folder, error))
        return qov::VString();
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file(error))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const qov::VString* extension : {&kZqStructureFileExtension, &kZqCompiledStructureFileExtension}) {
        const std::filesystem::path base = folder / ("base." + extension->ToUTF8());
        if (std::filesystem::is_regular_file(base, error))
            return qov::VString(base.string().c_str(), qov::VTC_UTF_8);
        for (const auto& file : files)
            if (HasExtension(file, *extension))
                return qov::VString(file.string().c_str(), qov::VTC_UTF_8);
    }
    return qov::VString();
}

bool GetEngineDataBase(const qov::VString& inExecutable, const qov::VString& inData,
                       VDatabaseStartupParameters& outParameters)
{
    const std::filesystem::path executable(inExecutable.ToUTF8());
    if (!executable.has_filename())
        return false;
    const std::filesystem::path structure = executable.parent_path().parent_path() / "Database" /
                                            (executable.filename().string() + "." + kZqCompiledStructureFileExtension.ToUTF8());
    std::error_code error;
    if (!std::filesystem::is_regular_file(structure, error))
        return false;
    outParameters.SetStructurePath(qov::VString(structure.string().c_str(), qov::VTC_UTF_8));
    outParameters.SetDataFileOpeningMode(VDatabaseStartupParameters::kDataOpenExisting);
    std::filesystem::path data(inData.ToUTF8());
    if (inData.IsEmpty() || !std::filesystem::is_regular_file(data, error))
        data = std::filesystem::path(structure).replace_extension(kZqDataFileExtension.ToUTF8());
    outParameters.SetDataPath(std::filesystem::is_regular_file(data, error) ? qov::VString(data.string().c_str(), qov::VTC_UTF_8)
                                                                            : qov::VString());
    return true;
}

bool GetSystemStartupDatabase(const qov::VString& inStructure, const qov::VString& inData,
                              VDatabaseStartupParameters& outParameters)
{
    if (inStructure.IsEmpty())
        return false;
    const std::filesystem::path path(inStructure.ToUTF8());
    if (HasExtension(path, kZqLinkFileExtension)) {
        // A shortcut names everything itself.
        qov::VRefPtr<qov::VFile> file(new qov::VFile(inStructure, qov::FPS_POSIX), qov::VRefPtr<qov::VFile>::AdoptTag{});
        qov::VRefPtr<qov::VValueBag> bag(new qov::VValueBag, qov::VRefPtr<qov::VValueBag>::AdoptTag{});
        qov::StErrorContextInstaller quiet(false, true);
        if (!file->Exists() || qov::LoadBagFromXMLFile(*file, qov::VString("database_shortcut"), *bag) != qov::VE_OK)
            return false;
        outParameters.LoadFromBag(*bag);
        return outParameters.IsRemote() || !outParameters.GetStructurePath().IsEmpty();
    }
    qov::VString structure = inStructure;
    if (HasExtension(path, kZqPackageExtension)) {
        structure = FindStructureFileInPackageFolder(inStructure);
        if (structure.IsEmpty())
            return false;
    }
    outParameters.SetStructurePath(structure);
    outParameters.SetDataPath(inData);
    outParameters.SetDataFileOpeningMode(VDatabaseStartupParameters::kDataOpenExisting);
    return true;
}

namespace {

qov::VString Decoded(const std::string& inText)
{
    qov::VString text(inText.c_str(), qov::VTC_UTF_8);
    qov::VURL::Decode(text);
    return text;
}

}  // namespace

bool GetStartupParametersForURL(const qov::VString& inURL, VDatabaseStartupParameters& outParameters)
{
    qov::VURL url(inURL, true);
    if (!url.IsValid())
        return false;
    qov::VString scheme;
    url.GetScheme(scheme);
    if (url.IsFileURL()) {
        qov::VFilePath path;
        if (!url.GetFilePath(path) || !path.IsFile())
            return false;
        outParameters.SetStructurePath(path.GetPath(qov::FPS_POSIX));
        outParameters.SetDataPath(qov::VString());
        return true;
    }
    if (!scheme.EqualToString(qov::VString("zq")))
        return false;
    // zq://[user[:password]@]host[:port][/...]
    qov::VString whole;
    url.GetAbsoluteURL(whole, true);
    std::string text = whole.ToUTF8();
    const size_t start = text.find("://");
    if (start == std::string::npos)
        return false;
    std::string authority = text.substr(start + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    std::string user, password;
    if (const size_t at = authority.rfind('@'); at != std::string::npos) {
        const std::string login = authority.substr(0, at);
        authority = authority.substr(at + 1);
        const size_t colon = login.find(':');
        user = login.substr(0, colon);
        if (colon != std::string::npos)
            password = login.substr(colon + 1);
    }
    const std::string host = authority.substr(0, authority[0] == '[' ? authority.find(']') + 1 : authority.find(':'));
    if (host.empty())
        return false;
    const qov::VString hostName = Decoded(host);
    outParameters.SetServerName(hostName);
    outParameters.SetServerAddress(hostName);
    outParameters.SetLoginUser(Decoded(user), Decoded(password), qov::VString());
    return true;
}
