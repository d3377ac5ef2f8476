// The process object of a program that reads its command line: VProcess with the parse hook.
#pragma once

#include "platform/fundo/process/VProcess.h"
#include "platform/fundoipc/cmdline/VCommandLineParser.h"

namespace qov {

// The command-line parser lives above the process object, so the hook that hands it to the
// program lives here: a program (or the application base it derives from) derives from this
// class instead of VProcess and overrides DoParseCommandLine.
class VProcessIPC : public VProcess {
public:
    // Prepares the toolbox (VProcess::Init), then hands the program's command line, as main()
    // stored it in sProcessCommandLineArgc and sProcessCommandLineArgv, to DoParseCommandLine.
    // Any result but eCommandLine_Continue ends the start: Init answers false, and the exit status
    // is 0 when the parse stopped on purpose (the help or the version was printed) and 1 when the
    // command line was rejected.
    bool Init(uLONG inOptions) override;

    // What the last parse answered; eCommandLine_Continue before any.
    ECommandLineResult GetCommandLineResult() const { return fCommandLineResult; }

protected:
    VProcessIPC() = default;
    ~VProcessIPC() override = default;

    // Declares the program's options on the parser, runs Parse and checks the values; answers the
    // parse's result, or its own verdict on the values. A program that does not override it takes
    // no notice of its command line.
    virtual ECommandLineResult DoParseCommandLine(VCommandLineParser& ioParser);

private:
    ECommandLineResult fCommandLineResult = eCommandLine_Continue;
};

}  // namespace qov
