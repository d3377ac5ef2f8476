// The application's answers to the legacy toolbox: resources through the resource manager's
// chain, localized texts, the open database's state, keyboard settings, the running process and
// the program's version.
#pragma once

#include <memory>

#include "app/files/ZqProgramVersion.h"
#include "pelm/IEngineDelegate.h"
#include "pelm/VResourceFile.h"
#include "platform/fundo/base/VObject.h"

class CPseudoResContainer;
class VZqLocalizationManager;

class VZqEngineDelegate : public qov::VObject, public pelm::IEngineDelegate {
public:
    static constexpr uint32_t kVersion = kZqProgramVersion;

    // Makes the one delegate, owning the file; a second call does nothing (and the file is not
    // taken: the caller keeps it).
    static void InitWithResourceFile(pelm::VResourceFile* inFile);
    static VZqEngineDelegate* Get();
    // Deletes the delegate and its file.
    static void DeInit();

    // The localization of the internal dialog database (not owned; null: none).
    void SetDialogLocalizer(VZqLocalizationManager* inLocalizer) { fLocalizer = inLocalizer; }

    pelm::VResourceFile* GetResourceFile() override { return fFile.get(); }
    int16_t CountResources(int16_t inRef, qov::OsType inType, int32_t& outCount) override;
    int16_t GetResourceInfo(Handle inResource, qov::OsType* outType, int32_t* outID, qov::VString* outName,
                            int32_t* outSize) override;
    int16_t GetResourceName(int16_t inRef, qov::OsType inType, int32_t inID, qov::VString& outName) override;
    int16_t GetResourceID(int16_t inRef, qov::OsType inType, const qov::VString& inName, int32_t& outID) override;
    int32_t GetResourceSize(int16_t inRef, qov::OsType inType, int32_t inID) override;
    int16_t GetIndexedResource(int16_t inRef, qov::OsType inType, int32_t inIndex, Handle& outResource) override;
    int16_t SetResourceName(int16_t inRef, qov::OsType inType, int32_t inID, const qov::VString& inName) override;
    int16_t GetResourceByID(int16_t inRef, qov::OsType inType, int32_t inID, Handle& outResource) override;
    int16_t GetResourceByName(int16_t inRef, qov::OsType inType, const qov::VString& inName,
                              Handle& outResource) override;
    int16_t ReleaseResource(Handle inResource) override;
    int16_t RemoveResourceByID(int16_t inRef, qov::OsType inType, int32_t inID) override;
    int16_t RemoveResources(int16_t inRef, qov::OsType inType) override;
    int16_t GetResourceIDsList(int16_t inRef, qov::OsType inType, std::vector<int32_t>& outIDs) override;

    // The state of the display's cursor (the window system is headless: nothing is drawn).
    Cursor** Controller_GetCursor(int32_t inID) override;
    void Controller_SetCursor(Cursor** inCursor) override;
    void SetCursorVisible(bool inVisible) override;
    void SetCursorObscure() override;

    bool LocalizeStrSharpCode(int32_t inList, int32_t inIndex, qov::VString& outText) override;
    bool LocalizeStringWithKey(const qov::VString& inKey, qov::VString& outText) override;

    // Locked when no application database is open or it is read-only; never compiled (the
    // program runs methods interpreted only); remote for a client of a server.
    void GetFlags(bool& outLocked, bool& outCompiled, bool& outRemote, bool& outReserved) override;
    // The open database keeps no legacy resource files of its own: the second is -1 for it.
    void GetDatabaseResFiles(int16_t& outFirst, int16_t& outSecond) override;
    // The program's in-process pasteboard.
    qov::VScrap* GetPublicPasteboardRef() override;

    // From "KeyboardMapping.xml" of the application's resources or extensions.
    Handle CreateKeyboardSettingsHandle() override;
    void DisposeKeyboardSettingsHandle(Handle inHandle) override;

    void GetStructureAndDataName(qov::VString& outStructure, qov::VString& outData) override;

    // The number of the current process: 0 for the main task, -1 outside application processes.
    int32_t GetCurrentTaskID() override;
    int32_t GetPriorityTaskID() override;
    void SetWindowFocused(qov::VWindow* inWindow) override;
    uint32_t GetVersion() override { return kVersion; }
    // The window system's colour panel, run modally without parent.
    bool ColorChooser(uint32_t& ioColor, const qov::VString* inPrompt) override;
    qov::IRefCountable* RetainCurrentZqEvent(qov::VEvent** outEvent, uint8_t* outRecord) override;
    void ReleaseZqEvent(qov::IRefCountable* inEvent) override;
    // A key event goes to the process of its target window unless it was posted to the process
    // that has the event priority.
    void ProcessPostZqEvent(qov::VEvent* inEvent, const uint8_t* inRecord, int32_t inProcess) override;
    void Yield() override;
    void YieldAbsolute() override;
    // The application's converter of the code page (the one kept for the program's life).
    bool GetConverterData(int32_t inCodePage, pelm::ConverterTables& outData) override;

    explicit VZqEngineDelegate(pelm::VResourceFile* inFile) : fFile(inFile) {}

private:
    // The container a reference designates: 0 the first of the chain, else the open file of that id.
    static CPseudoResContainer* _Container(int16_t inRef);

    std::unique_ptr<pelm::VResourceFile> fFile;
    VZqLocalizationManager* fLocalizer = nullptr;
};
