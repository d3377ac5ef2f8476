// What the open database asks of its server, and the names it is published under.
#include "app/database/VZqDatabase_application.h"
#include "app/files/ZqProgramVersion.h"
#include "app/prefs/keys/SettingsServerKeys.h"
#include "network/VZqRequest.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/markon/prefs/VPreferences.h"
#include "platform/fundo/values/VTime.h"

using namespace qov;

namespace {

constexpr int16_t kRequestRestartServer = 91;
constexpr int16_t kRequestCancelServerShutdown = 94;

}  // namespace

bool VZqDatabase_application::GetPublishingName(VString& outName) const
{
    outName.Clear();
    if (fEffectiveSettings != nullptr)
        fEffectiveSettings->GetValue(SettingsServer::publication_name, outName);
    if (!outName.IsEmpty())
        return true;
    GetName(outName);   // the database's name has no extension
    return false;
}

bool VZqDatabase_application::StructureAndDataFilesHaveSameLocation() const
{
    if (fStructureFile == nullptr || fDataFile == nullptr)
        return IsRemote();
    VRefPtr<VFolder> structureFolder(fStructureFile->RetainParentFolder(), VRefPtr<VFolder>::AdoptTag{});
    VRefPtr<VFolder> dataFolder(fDataFile->RetainParentFolder(), VRefPtr<VFolder>::AdoptTag{});
    return structureFolder && dataFolder &&
           structureFolder->GetPath().GetPath(FPS_POSIX) == dataFolder->GetPath().GetPath(FPS_POSIX);
}

VError VZqDatabase_application::SendRestartServerRequest(VValueBag* bag, bool withLastUser)
{
    if (bag == nullptr)
        return MAKE_VERROR(FourCC("qov "), 3);
    if (withLastUser)
        bag->SetVUUID("last_user_uuid", fServerUserUUID);
    StZqRequest request(kRequestRestartServer);
    VError error = bag->WriteToStream(request->GetOutputStream());
    return error != VE_OK ? error : request->Send();
}

VError VZqDatabase_application::SendCancelShutdownServerRequest(bool flag)
{
    StZqRequest request(kRequestCancelServerShutdown);
    VError error = request->GetOutputStream()->PutByte(flag ? 1 : 0);
    return error != VE_OK ? error : request->Send();
}

sLONG VZqDatabase_application::GetServerVersion() const
{
    if (!fServerInfo)
        return sLONG(kZqProgramVersion);
    sLONG version = 0;
    fServerInfo->GetLong("max_client_version", version);
    return version;
}

void VZqDatabase_application::GetOpeningTime(VTime& outTime, VDuration* outSince) const
{
    outTime = GetOpeningTime();
    if (outSince == nullptr)
        return;
    *outSince = outTime.GetMilliseconds() != 0 ? VDuration(VTime::Now().GetMilliseconds() - outTime.GetMilliseconds())
                                               : VDuration();
}
