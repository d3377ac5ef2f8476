// The start-up search from the command line.
#include "app/startup/ZqStartupSearch.h"

#include "platform/fundo/files/VFilePath.h"
#include "platform/fundo/files/VURL.h"

bool GetSystemStartupDatabase(const qov::VString& inStructure, const qov::VString& inData,
                              VDatabaseStartupParameters& outParameters)
{
    if (inStructure.IsEmpty())
        return false;
    outParameters.SetStructurePath(inStructure);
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
