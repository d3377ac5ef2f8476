// The process object's command-line hook: the program's parse decides whether the start goes on,
// and with which exit status it ends when not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fundoipc/process/VProcessIPC.h"

using namespace qov;

namespace {

class ProcessIPCTestProcess : public VProcessIPC {
public:
    VString fStructure;
    bool fVersion = false;
    VectorOfVString fPositionals;
    std::string fOutput;

protected:
    ECommandLineResult DoParseCommandLine(VCommandLineParser& ioParser) override
    {
        ioParser.SetOutputHandler([this](bool, const VString& inText) { fOutput += inText.ToUTF8(); });
        ioParser.AddOption(fStructure, VString("structure"), 's', VString("path"), VString("Structure file"));
        ioParser.AddPositionals(fPositionals, VString("file"), VString("Files to open"));
        ioParser.AddFlag(fVersion, VString("version"), 0, VString("Print the version and exits"));
        ECommandLineResult result = ioParser.Parse();
        if (result != eCommandLine_Continue)
            return result;
        if (fVersion) {
            ioParser.Print(VString("17.0\n"));
            return eCommandLine_Stop;
        }
        return eCommandLine_Continue;
    }
};

class ProcessIPCSilentProcess : public VProcessIPC {};

// Stands for main() storing the arguments, and puts the former ones back.
class ProcessIPCCommandLine {
public:
    explicit ProcessIPCCommandLine(std::vector<std::string> inArguments) : fStorage(std::move(inArguments))
    {
        for (std::string& argument : fStorage)
            fArgv.push_back(argument.data());
        fArgv.push_back(nullptr);
        fSavedArgc = sProcessCommandLineArgc;
        fSavedArgv = sProcessCommandLineArgv;
        sProcessCommandLineArgc = int(fStorage.size());
        sProcessCommandLineArgv = fArgv.data();
    }
    ~ProcessIPCCommandLine()
    {
        sProcessCommandLineArgc = fSavedArgc;
        sProcessCommandLineArgv = fSavedArgv;
    }

private:
    std::vector<std::string> fStorage;
    std::vector<char*> fArgv;
    int fSavedArgc;
    char** fSavedArgv;
};

}  // namespace

TEST(ProcessIPC, TheProgramsParseDecidesTheStartAndTheExitStatus)
{
    const struct {
        std::vector<std::string> arguments;
        bool started;
        ECommandLineResult result;
        sLONG exitStatus;   // 1 is the status a process holds until told otherwise
        const char* structure;
        const char* output;   // the beginning of what the parser printed
    } rows[] = {
        {{"Zq", "--structure", "/a b/base.zqs", "one"}, true, eCommandLine_Continue, 1, "/a b/base.zqs", ""},
        {{"Zq"}, true, eCommandLine_Continue, 1, "", ""},
        {{"Zq", "--version"}, false, eCommandLine_Stop, 0, "", "17.0\n"},
        {{"Zq", "--help"}, false, eCommandLine_Stop, 0, "", "  -s, --structure <path>"},
        {{"Zq", "--no-such-option"}, false, eCommandLine_Error, 1, "", ""},
        {{"Zq", "--structure"}, false, eCommandLine_Error, 1, "", ""},   // the value is missing
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments.back());
        ProcessIPCCommandLine commandLine(row.arguments);
        ProcessIPCTestProcess process;
        EXPECT_EQ(row.started, process.Init(0));
        EXPECT_TRUE(process.IsInitialized());
        EXPECT_EQ(row.result, process.GetCommandLineResult());
        EXPECT_EQ(row.exitStatus, process.GetExitStatus());
        EXPECT_EQ(row.structure, process.fStructure.ToUTF8());
        EXPECT_EQ(0u, process.fOutput.rfind(row.output, 0)) << process.fOutput;
    }
    // A program that does not parse starts whatever its command line holds.
    ProcessIPCCommandLine commandLine({"Zq", "--no-such-option"});
    ProcessIPCSilentProcess silent;
    EXPECT_TRUE(silent.Init(0));
    EXPECT_EQ(eCommandLine_Continue, silent.GetCommandLineResult());
}
