// The program's command line.
#include "app/core/ZqCommandLine.h"

#include "platform/fundoipc/cmdline/VCommandLineParser.h"

using namespace qov;

sLONG ParseZqCommandLine(VCommandLineParser& ioParser, const VString& inVersion, VZqStartupOptions& ioOptions)
{
    VString structure, data, customDialog, customDialogParam;
    bool version = false;
    VectorOfVString positionals;
    if (ioParser.IsCollectingHelp())
        ioParser.AddDescription(VString("Zq\n\n\n"));
    ioParser.AddOption(structure, VString("structure"), 's', VString("path"), VString("Structure file"));
    ioParser.AddOption(data, VString("data"), 'd', VString("path"), VString("Data file"));
    ioParser.AddOption(customDialog, VString("custom-dialog"), 0, VString("name"), VString("dialog to show on startup"));
    ioParser.AddOption(customDialogParam, VString("custom-dialog-param"), 0, VString("text"),
                       VString("param to pass to custom dialog"));
    ioParser.AddFlag(version, VString("version"), 0, VString("Print the version and exits"));
    ioParser.AddPositionals(positionals, VString("path"), VString(), eCLOption_HiddenFromHelp);
    ioParser.AddOptionFlags(VString("custom-dialog"), eCLOption_HiddenFromHelp);
    ioParser.AddOptionFlags(VString("custom-dialog-param"), eCLOption_HiddenFromHelp);
    if (ioParser.IsCollectingHelp())
        ioParser.AddDescription(VString("\nHelp:\n"));

    ECommandLineResult result = ioParser.Parse();
    if (result != eCommandLine_Continue)
        return result;
    if (version) {
        ioParser.Print(inVersion + VString("\n"));
        return eCommandLine_Stop;
    }
    if (!customDialog.IsEmpty())
        ioOptions.fCustomDialog = customDialog;
    if (!customDialogParam.IsEmpty())
        ioOptions.fCustomDialogParam = customDialogParam;
    if (!structure.IsEmpty())
        ioOptions.fStructure = structure;
    if (!data.IsEmpty())
        ioOptions.fData = data;
    if (!positionals.empty())
        ioOptions.fStructure = positionals[0];
    if (positionals.size() == 2)
        ioOptions.fData = positionals[1];
    return eCommandLine_Continue;
}
