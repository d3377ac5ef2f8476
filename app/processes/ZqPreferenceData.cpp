// Preference data as pseudo-resources.
#include "app/processes/ZqPreferenceData.h"

#include <cstring>

#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/strings/VString.h"
#include "resources/resman/CPseudoResContainer.h"
#include "resources/resman/CPseudoResManager.h"

namespace {

CPseudoResContainer* HeadContainer()
{
    return g_resManager != nullptr ? g_resManager->GetFirstFile() : nullptr;
}

}  // namespace

int16_t GetPrefData(CPseudoResContainer* container, qov::OsType type, int16_t number, void* buffer, int32_t length)
{
    if (container == nullptr)
        return -1;
    if (!container->FindID(type, number))
        return -2;
    Handle data = container->GetRes(type, number, nullptr);
    if (data == nullptr)
        return -2;
    int16_t result = 0;
    if (GetHandleSize(data) < length)
        result = -3;
    else
        std::memcpy(buffer, *data, size_t(length));
    container->HPurgeRes(data);
    return result;
}

int16_t SetPrefData(CPseudoResContainer* container, qov::OsType type, int16_t number, const void* data, int32_t length)
{
    if (container == nullptr)
        return -1;
    container->RemoveResource(type, number);   // the new data replaces any previous one
    return container->AddResData(data, length, type, number, nullptr, nullptr, true);
}

int16_t GetPrefData(qov::OsType type, int16_t number, void* buffer, int32_t length)
{
    return GetPrefData(HeadContainer(), type, number, buffer, length);
}

int16_t SetPrefData(qov::OsType type, int16_t number, const void* data, int32_t length)
{
    return SetPrefData(HeadContainer(), type, number, data, length);
}

int32_t GetPrefLong(qov::OsType type, int16_t number, int32_t defaultValue)
{
    int32_t value = 0;
    return GetPrefData(type, number, &value, 4) == 0 ? value : defaultValue;
}

int16_t SetPrefLong(qov::OsType type, int16_t number, int32_t value)
{
    return SetPrefData(type, number, &value, 4);
}

int16_t GetPrefPString(qov::OsType type, int16_t number, qov::VString& outText)
{
    outText = qov::VString();
    uint8_t text[256];
    int16_t error = GetPrefData(type, number, text, 1);
    if (error == 0)
        error = GetPrefData(type, number, text, int32_t(text[0]) + 1);
    if (error != 0)
        return error;
    char bytes[257];
    std::memcpy(bytes, text + 1, text[0]);
    bytes[text[0]] = 0;
    outText = qov::VString(bytes, qov::VTC_MacOSAnsi);
    return 0;
}
