// The program's entry: builds the application object, initialises it, runs it, and answers its
// exit status.
#include "app/core/VZqApplication.h"
#include "platform/fundo/process/VProcess.h"
#include "platform/fundoipc/signals/VProcessSignals.h"

int main(int argc, char** argv)
{
    // An interrupt that comes while the program starts waits for the application's handler, which
    // its initialisation installs.
    qov::VProcessSignals::HoldInterrupt();
    qov::sProcessCommandLineArgc = argc;
    qov::sProcessCommandLineArgv = argv;
    qov::sLONG status = 1;
    {
        VZqApplication application;
        if (application.Init(701)) {
            application.SetExitStatus(0);
            application.Run();
        }
        status = application.GetExitStatus();
    }
    return int(status);
}
