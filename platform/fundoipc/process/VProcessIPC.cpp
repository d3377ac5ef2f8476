// The process object with the command-line hook.
#include "platform/fundoipc/process/VProcessIPC.h"

namespace qov {

bool VProcessIPC::Init(uLONG inOptions)
{
    if (!VProcess::Init(inOptions))
        return false;
    VCommandLineParser parser(sProcessCommandLineArgc, sProcessCommandLineArgv);
    fCommandLineResult = DoParseCommandLine(parser);
    switch (fCommandLineResult) {
        case eCommandLine_Continue:
            return true;
        case eCommandLine_Stop:
            SetExitStatus(0);
            return false;
        default:
            SetExitStatus(1);
            return false;
    }
}

ECommandLineResult VProcessIPC::DoParseCommandLine(VCommandLineParser& ioParser)
{
    return eCommandLine_Continue;
}

}  // namespace qov
