// Progress indicators the application shows: title, dialog form, window options, and the
// description a server sends so that a client can show its progress.
//
// The remote description (element "ProgressIndicatorParam", a value bag):
//   "fFlags" (long: the option bits), "fProgressType" (long), "fTitle" (text), "fDialogName" (text),
//   "fDialogStartPage" (long). A missing text reads as empty, a missing number as 0.
#pragma once

#include <cstdint>

#include "platform/fundo/progress/VProgressIndicator.h"

// Progress types: a thermometer window, anything else a text window.
enum ProgressIndicatorType : int32_t { kProgressThermometer = 1, kProgressText = 2 };

// Actions of the application that have a standard progress title.
using actionzq = int32_t;

class VZqProgressIndicator : public qov::VProgressIndicator {
public:
    // Option bits.
    enum : uint32_t {
        kPlaceTopRight = 0x1,
        kNotInterruptible = 0x4,
        kDelayed = 0x20,            // a window only when still running 3,000 ms after being noticed
        kModal = 0x40,
        kPlaceBottomLeft = 0x80,
        kUnmanaged = 0x100,         // never shown
        kOutsideCallEachTick = 0x200,
        kPlaceTopLeft = 0x800,
        kPlaceBottomRight = 0x1000,
        kHideFirst = 0x2000,
        kStopForAdministrators = 0x4000,
    };
    static constexpr const char* kStandardDialog = "Cadran_1";
    static constexpr const char* kParamElement = "ProgressIndicatorParam";

    VZqProgressIndicator(const qov::VString& inDialogName, const qov::VString& inTitle, ProgressIndicatorType inType,
                         uint32_t inOptions);
    // A copy of a server's indicator, under its UUID, from its remote description.
    VZqProgressIndicator(const qov::VValueBag& inDescription, const qov::VUUID& inUUID);

    // The standard progress of an action (one reference for the caller).
    static VZqProgressIndicator* CreateStdProgress(actionzq inAction, uint32_t inOptions);
    // The localized title of an action; empty for actions without one.
    static void GetTitleFromAction(actionzq inAction, qov::VString& outTitle);

    const qov::VString& GetDialogName() const { return fDialogName; }
    int32_t GetProgressType() const { return fType; }
    uint32_t GetOptions() const { return fOptions; }
    int16_t GetDialogStartPage() const { return fStartPage; }
    void SetDialogStartPage(int16_t inPage) { fStartPage = inPage; }
    int32_t GetBeginProcess() const { return fBeginProcess; }
    int32_t GetBeginTask() const { return fBeginTask; }
    int32_t GetCreationProcess() const { return fCreationProcess; }
    int32_t GetCreationTask() const { return fCreationTask; }

    bool IsManagerValid() const;
    void SetTitle(const qov::VString& inTitle) override;
    void SaveProgressParamToBag(qov::VValueBag& ioBag, qov::VString& outElementName) const;

protected:
    ~VZqProgressIndicator() override = default;
    // The outermost session of a managed indicator is handed to the progress manager.
    void DoBeginSession(qov::sLONG inLevel) override;

private:
    void _ApplyOptions();
    static void _GetCurrentProcess(int32_t& outProcess, int32_t& outTask);

    qov::VString fTitle;
    qov::VString fDialogName;
    int32_t fType = kProgressThermometer;
    uint32_t fOptions = 0;
    int32_t fBeginProcess = 0;
    int32_t fBeginTask = 0;
    int32_t fCreationProcess = 0;
    int32_t fCreationTask = 0;
    int16_t fStartPage = 1;
};
