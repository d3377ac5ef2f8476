// The application object of the program: start-up (build keys, the database outside the package,
// the startup database), the run, restart and quit, signals and open-URL events.
#pragma once

#include <memory>
#include <optional>

#include "app/core/VZqCoreApplication.h"
#include "app/core/ZqBuildKeys.h"
#include "app/core/ZqCommandLine.h"

namespace qov {
class CComponent;
struct VOpenURLEvent;
}  // namespace qov

class VZqApplication : public VZqCoreApplication {
public:
    static VZqApplication* sSingleton;

    VZqApplication();
    ~VZqApplication() override;

    // The core, then the program's services; false (exit status 1) without the 'LDAP' component.
    bool Init(qov::uLONG inOptions) override;
    // Build keys and the startup database; false ends the run (the exit status tells why).
    virtual bool Start();

    static qov::VString GetVersionText();

    // Restarts on other startup options once the current cycle has closed.
    void RestartAsynchronously(const VZqStartupOptions& inOptions);
    // The startup options the next cycle opens, taken by the cycle.
    std::optional<VZqStartupOptions> ForgetNextStartupOptions();
    const VZqStartupOptions& GetStartupOptions() const { return fStartupOptions; }
    const VZqBuildSettings& GetBuildSettings() const { return fBuildSettings; }
    // The program always runs with its local database engine.
    bool IsEngined() const { return true; }
    bool IsReadOnlyEnginedApplication() const { return fBuildSettings.fReadOnly; }
    void GetEnginedClientInfo(EnginedServerSignature& outSignature) const
    {
        ::GetEnginedClientInfo(fBuildSettings, outSignature);
    }

    // Whether a database is open (an open-URL event then asks before restarting).
    virtual bool IsDatabaseOpen() const { return false; }

    // The open-URL event handler: only events this program sent are taken; with a database open
    // the user is asked first (headless, the answer is no).
    qov::sLONG HandleOpenURLEvent(const qov::VOpenURLEvent& inEvent);

    // The interrupt signal: quits without a question.
    static void Signal_Interrupt(int inSignal);

protected:
    qov::sLONG DoParseCommandLine(qov::VCommandLineParser& ioParser) override;
    void DoRun() override;
    void DoQuit() override;
    // One cycle: runs until a quit is asked. The first process of an opened database runs here.
    virtual void RunCycle();
    // The component of a type in the group 'BBBB', retained, or null.
    virtual qov::CComponent* _RetainComponent(qov::OsType inType);

private:
    bool ReadSystemStartupParameters();

    VZqStartupOptions fStartupOptions;
    std::optional<VZqStartupOptions> fNextStartupOptions;
    VZqBuildSettings fBuildSettings;
    VZqOutsidePackage fOutsidePackage;
    qov::CComponent* fLDAPComponent = nullptr;
    qov::CComponent* fSVGComponent = nullptr;
    qov::CComponent* fSQLComponent = nullptr;
    qov::CComponent* fWriteComponent = nullptr;
};
