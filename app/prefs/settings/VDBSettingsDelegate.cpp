// The database settings kept as the structure's 'DBSt' resource.
#include "app/prefs/settings/VDBSettingsDelegate.h"

#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/values/VBlob.h"
#include "resources/resman/CPseudoResContainer.h"

using namespace qov;

bool VDBSettingsDelegate::WritePreferences(CPseudoResContainer* inContainer, const VValueBag& inBag)
{
    if (inContainer == nullptr)
        return false;
    VPtrStream stream;
    if (stream.OpenWriting() != VE_OK)
        return false;
    VError err = inBag.WriteToStream(&stream);
    stream.CloseWriting();
    if (err != VE_OK)
        return false;
    return inContainer->AddResData(stream.GetDataPtr(), sLONG(stream.GetDataSize()), kSettingsType, kSettingsID,
                                   nullptr, nullptr, true) == kResOK;
}

bool VDBSettingsDelegate::ReadPreferences(CPseudoResContainer* inContainer, VValueBag& outBag)
{
    if (inContainer == nullptr)
        return false;
    VBlobWithPtr blob;
    if (inContainer->GetResBlob(kSettingsType, kSettingsID, true, blob, nullptr) != kResOK || blob.IsEmpty()) {
        outBag.Destroy();
        return true;
    }
    VConstPtrStream stream(blob.GetDataPtr(), blob.GetSize());
    if (stream.OpenReading() != VE_OK)
        return false;
    VError err = outBag.ReadFromStream(&stream);
    stream.CloseReading();
    return err == VE_OK;
}

VError VDBSettingsDelegate::DoWritePreferences(const VValueBag& inBag)
{
    return WritePreferences(fContainer, inBag) ? VE_OK : VE_UNKNOWN_ERROR;
}

VValueBag* VDBSettingsDelegate::DoReadPreferences()
{
    VValueBag* bag = new VValueBag;
    if (!ReadPreferences(fContainer, *bag)) {
        bag->Release();
        return nullptr;
    }
    return bag;
}

VValueBag* VDBSettingsDelegate::DoReadPreferencesIfNecessary()
{
    return DoReadPreferences();
}
