// The application's engine delegate for the legacy toolbox.
#include "app/legacy/VZqEngineDelegate.h"

#include "app/database/VZqDatabaseMethods.h"
#include "app/database/VZqDatabase_application.h"
#include "app/legacy/ZqKeyboardSettings.h"
#include <cstring>

#include "app/processes/IZqWindowRegistry.h"
#include "language/text/LegacyCodePage.h"
#include "app/processes/VZqEvent.h"
#include "app/processes/VZqScheduler.h"
#include "app/processes/processid.h"
#include "app/windows/VZqWindowManager.h"
#include "dbbinding/interface/VZqDatabase.h"
#include "platform/carbon/Cursors.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/fenestra/VColorPanel.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/process/VProcess.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/tasks/VTaskMgr.h"
#include "resources/localization/VZqLocalizationManager.h"
#include "resources/resman/CPseudoResContainer.h"
#include "resources/resman/CPseudoResManager.h"

using namespace qov;

namespace {
std::unique_ptr<VZqEngineDelegate> sDelegate;
}

void VZqEngineDelegate::InitWithResourceFile(pelm::VResourceFile* inFile)
{
    if (!sDelegate)
        sDelegate = std::make_unique<VZqEngineDelegate>(inFile);
}

VZqEngineDelegate* VZqEngineDelegate::Get()
{
    return sDelegate.get();
}

void VZqEngineDelegate::DeInit()
{
    sDelegate.reset();
}

CPseudoResContainer* VZqEngineDelegate::_Container(int16_t inRef)
{
    if (inRef != 0)
        return CPseudoResManager::FindFileByID(inRef);
    return g_resManager ? g_resManager->GetFirstFile() : nullptr;
}

int16_t VZqEngineDelegate::CountResources(int16_t inRef, OsType inType, int32_t& outCount)
{
    outCount = 0;
    CPseudoResContainer* container = _Container(inRef);
    if (container == nullptr)
        return pelm::kResFileNotFound;
    outCount = container->CountRes(inType);
    return 0;
}

int16_t VZqEngineDelegate::GetResourceInfo(Handle inResource, OsType* outType, int32_t* outID, VString* outName,
                                           int32_t* outSize)
{
    CPseudoResContainer* container = g_resManager ? g_resManager->HomeRes(inResource) : nullptr;
    if (container == nullptr)
        return pelm::kResFileNotFound;
    sLONG id = 0;
    OsType type = 0;
    if (!container->GetResInfo(inResource, &id, &type))
        return pelm::kResNotFound;
    if (outType)
        *outType = type;
    if (outID)
        *outID = id;
    int16_t result = 0;
    if (outName)
        result = container->GetResName(type, id, *outName);
    if (outSize)
        *outSize = container->GetResSize(type, id);
    return result;
}

int16_t VZqEngineDelegate::GetResourceName(int16_t inRef, OsType inType, int32_t inID, VString& outName)
{
    CPseudoResContainer* container = _Container(inRef);
    return container ? container->GetResName(inType, inID, outName) : pelm::kResFileNotFound;
}

int16_t VZqEngineDelegate::GetResourceID(int16_t inRef, OsType inType, const VString& inName, int32_t& outID)
{
    outID = 0;
    CPseudoResContainer* container = _Container(inRef);
    if (container == nullptr)
        return pelm::kResFileNotFound;
    outID = container->GetResID(inType, inName);
    // The container answers 0 for a name it does not know: 0 is found only when it is a real id.
    if (outID == 0 && !container->FindID(inType, 0))
        return pelm::kResNotFound;
    return 0;
}

int32_t VZqEngineDelegate::GetResourceSize(int16_t inRef, OsType inType, int32_t inID)
{
    CPseudoResContainer* container = _Container(inRef);
    return container ? container->GetResSize(inType, inID) : 0;
}

int16_t VZqEngineDelegate::GetIndexedResource(int16_t inRef, OsType inType, int32_t inIndex, Handle& outResource)
{
    outResource = nullptr;
    CPseudoResContainer* container = _Container(inRef);
    if (container == nullptr)
        return pelm::kResFileNotFound;
    outResource = container->GetIndRes(inType, inIndex);
    return outResource ? 0 : pelm::kResNotFound;
}

int16_t VZqEngineDelegate::SetResourceName(int16_t inRef, OsType inType, int32_t inID, const VString& inName)
{
    CPseudoResContainer* container = _Container(inRef);
    return container ? container->SetResName(inType, inID, inName) : pelm::kResFileNotFound;
}

int16_t VZqEngineDelegate::GetResourceByID(int16_t inRef, OsType inType, int32_t inID, Handle& outResource)
{
    outResource = nullptr;
    CPseudoResContainer* container = _Container(inRef);
    if (container == nullptr)
        return pelm::kResFileNotFound;
    sWORD err = 0;
    outResource = container->GetRes(inType, inID, &err);
    return err;
}

int16_t VZqEngineDelegate::GetResourceByName(int16_t inRef, OsType inType, const VString& inName, Handle& outResource)
{
    int32_t id = 0;
    outResource = nullptr;
    if (int16_t err = GetResourceID(inRef, inType, inName, id); err != 0)
        return err;
    return GetResourceByID(inRef, inType, id, outResource);
}

int16_t VZqEngineDelegate::ReleaseResource(Handle inResource)
{
    if (g_resManager)
        g_resManager->HPurgeRes(inResource);
    return 0;
}

int16_t VZqEngineDelegate::RemoveResourceByID(int16_t inRef, OsType inType, int32_t inID)
{
    CPseudoResContainer* container = _Container(inRef);
    return container ? container->RemoveResource(inType, inID) : pelm::kResFileNotFound;
}

int16_t VZqEngineDelegate::RemoveResources(int16_t inRef, OsType inType)
{
    CPseudoResContainer* container = _Container(inRef);
    return container ? container->RemoveResources(inType) : pelm::kResFileNotFound;
}

int16_t VZqEngineDelegate::GetResourceIDsList(int16_t inRef, OsType inType, std::vector<int32_t>& outIDs)
{
    outIDs.clear();
    CPseudoResContainer* container = _Container(inRef);
    if (container == nullptr)
        return pelm::kResFileNotFound;
    if (auto ids = container->GetResIDList(inType))
        outIDs.assign(ids->begin(), ids->end());
    return 0;
}

bool VZqEngineDelegate::LocalizeStrSharpCode(int32_t inList, int32_t inIndex, VString& outText)
{
    if (fLocalizer == nullptr)
        return false;
    VString text;
    if (!fLocalizer->LocalizeStrSharpCode(inList, inIndex, text))
        return false;
    outText = text;
    return true;
}

bool VZqEngineDelegate::LocalizeStringWithKey(const VString& inKey, VString& outText)
{
    if (fLocalizer == nullptr)
        return false;
    VString text;
    if (!fLocalizer->LocalizeStringWithKey(inKey, text))
        return false;
    outText = text;
    return true;
}

void VZqEngineDelegate::GetFlags(bool& outLocked, bool& outCompiled, bool& outRemote, bool& outReserved)
{
    VZqDatabase* database = VZqDatabase::GetApplicationDatabase();
    CDBZqBase* base = database ? database->GetDBZqBase() : nullptr;
    outLocked = base == nullptr || base->IsReadOnly();
    outCompiled = false;
    outRemote = database != nullptr && database->IsRemote();
    outReserved = false;
}

Handle VZqEngineDelegate::CreateKeyboardSettingsHandle()
{
    VRefPtr<VFile> file(VProcess::Get()->RetainFile(FourCC("RSRC"), VString(ZqKeyboardSettings::kFileName),
                                                    FourCC("ZqEX")),
                        false);
    return ZqKeyboardSettings::Create(file.Get());
}

void VZqEngineDelegate::DisposeKeyboardSettingsHandle(Handle inHandle)
{
    ZqKeyboardSettings::Dispose(inHandle);
}

void VZqEngineDelegate::GetStructureAndDataName(VString& outStructure, VString& outData)
{
    outStructure.Clear();
    outData.Clear();
    VZqDatabase* database = VZqDatabase::GetApplicationDatabase();
    if (CDBZqBase* base = database ? database->GetDBZqBase() : nullptr)
        base->GetName(outStructure);
    if (auto* files = dynamic_cast<IZqFolderDatabase*>(database))
        if (VFile* data = files->GetDataFile())
            data->GetName(outData);
}

void VZqEngineDelegate::GetDatabaseResFiles(int16_t& outFirst, int16_t& outSecond)
{
    outFirst = 0;
    outSecond = 0;
    auto* database = dynamic_cast<VZqDatabase_application*>(VZqDatabase::GetApplicationDatabase());
    if (database == nullptr || database->IsRemote())
        return;
    CPseudoResContainer* container =
            database->GetMethods() != nullptr ? database->GetMethods()->GetResourceManager()->GetDBRes() : nullptr;
    outFirst = container != nullptr ? container->GetFileID() : -1;
    outSecond = -1;
}

VScrap* VZqEngineDelegate::GetPublicPasteboardRef()
{
    return VScrap::GetPublicScrap();
}

Cursor** VZqEngineDelegate::Controller_GetCursor(int32_t inID)
{
    return GetCursor(int16_t(inID));
}

void VZqEngineDelegate::Controller_SetCursor(Cursor** inCursor)
{
    if (inCursor == nullptr || *inCursor == nullptr)
        InitCursor();
    else
        SetCursor(*inCursor);
}

void VZqEngineDelegate::SetCursorVisible(bool inVisible)
{
    if (inVisible)
        ShowCursor();
    else
        HideCursor();
}

void VZqEngineDelegate::SetCursorObscure()
{
    ObscureCursor();
}

int32_t VZqEngineDelegate::GetCurrentTaskID()
{
    return processid();
}

int32_t VZqEngineDelegate::GetPriorityTaskID()
{
    return getpriorityevent();
}

void VZqEngineDelegate::SetWindowFocused(VWindow* inWindow)
{
    SetKeyboardFocusZq(inWindow, true);
}

IRefCountable* VZqEngineDelegate::RetainCurrentZqEvent(VEvent** outEvent, uint8_t* outRecord)
{
    VZqEvent* event = GetCurrentZqEvent();
    if (event == nullptr)
        return nullptr;
    event->Retain();
    if (outEvent != nullptr)
        *outEvent = event->GetToolboxEvent();
    if (outRecord != nullptr)
        std::memcpy(outRecord, &event->GetRecord(), sizeof(EventZqRecord));
    return event;
}

void VZqEngineDelegate::ReleaseZqEvent(IRefCountable* inEvent)
{
    if (inEvent != nullptr)
        inEvent->Release();
}

void VZqEngineDelegate::ProcessPostZqEvent(VEvent* inEvent, const uint8_t* inRecord, int32_t inProcess)
{
    VZqEvent* event = nullptr;
    if (inEvent != nullptr) {
        event = new VZqEvent(inEvent);
        if (inRecord != nullptr)
            std::memcpy(&event->GetRecord(), inRecord, sizeof(EventZqRecord));
    } else if (inRecord != nullptr) {
        EventZqRecord record;
        std::memcpy(&record, inRecord, sizeof record);
        event = new VZqEvent(record);
    } else {
        return;
    }
    int32_t destination = inProcess;
    if (event->GetClass() == kZqClassKey && (inProcess == -1 || inProcess != getpriorityevent())) {
        VWindow* window = GetWindowTargetForEvent(event);
        IZqWindowRegistry* registry = GetZqWindowRegistry();
        const int32_t owner = window != nullptr && registry != nullptr ? registry->GetProcessOfWindow(window) : -1;
        if (owner != -1)
            destination = owner;
    }
    ::ProcessPostZqEvent(event, destination);
    event->Release();
}

void VZqEngineDelegate::Yield()
{
    VTaskMgr::Yield();
}

void VZqEngineDelegate::YieldAbsolute()
{
    VTaskMgr::YieldNow();
}

bool VZqEngineDelegate::ColorChooser(uint32_t& ioColor, const VString* inPrompt)
{
    VColor color(uBYTE(ioColor >> 16), uBYTE(ioColor >> 8), uBYTE(ioColor));
    if (!VColorPanel::RunModal(color, inPrompt != nullptr ? *inPrompt : VString(), nullptr))
        return false;
    ioColor = (uint32_t(color.GetRed()) << 16) | (uint32_t(color.GetGreen()) << 8) | uint32_t(color.GetBlue());
    return true;
}

bool VZqEngineDelegate::GetConverterData(int32_t inCodePage, pelm::ConverterTables& outData)
{
    VUniToMacConverter* converter = VUniToMacConverter::GetForScript(MultiByteCode(inCodePage));
    if (converter == nullptr)
        return false;
    converter->GetPELMData(&outData);
    return true;
}
