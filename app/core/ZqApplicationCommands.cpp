// Application commands: menu commands of command codes and forwarded command groups.
#include "app/core/ZqApplicationCommands.h"

#include <algorithm>
#include <iterator>

#include "app/menus/ZqMenuCommands.h"
#include "app/menus/ZqMenuTable.h"
#include "app/processes/VZqMenuBar.h"
#include "app/processes/VZqScheduler.h"
#include "app/startup/ZqFirstProcess.h"

using namespace qov;

namespace {

struct EditCommand {
    OsType fCode;
    int32_t fItem1500;
    int32_t fItem1704;   // 0: none
};
constexpr EditCommand kEditCommands[] = {
    {'UNDO', 1, 1}, {'REDO', 2, 2}, {'CUT ', 4, 4},  {'COPY', 5, 5},  {'PAST', 6, 6},
    {'CLER', 7, 7}, {'SLAL', 8, 8}, {'DUPL', 9, 0},  {'CLIP', 16, 10},
};

constexpr OsType kUserModeCommands[] = {
    'AFOR', 'CHRT', 'CuTb', 'DRiS', 'EXEM', 'ExDA', 'ExOD', 'ImDA', 'ImOD', 'LBLS', 'NREC', 'NRIP', 'ORDR', 'OpTl', 'QURY',
    'QYBE', 'QYBF', 'QYMD', 'RCMR', 'RPRT', 'SALL', 'STCH', 'SUBT', 'bckp', 'fDEv', 'fDML', 'fDMM', 'iFRM', 'oFRM', 'rlbk',
    'rsbk',
};
constexpr OsType kDesignCommands[] = {
    'BDAP', 'CLEX', 'CPWD', 'CROL', 'ChkS', 'EXPA', 'EXPC', 'EXPF', 'EXPH', 'EXPL', 'EXPM', 'EXPO', 'EXPP',
    'EXPT', 'GBSR', 'NWFM', 'NWMT', 'NWTA', 'OPFM', 'OPMT', 'OPOL', 'OPsO', 'SPWZ', 'STRC', 'SUGO', 'SULV',
    'StCp', 'TOOL', 'TXFI', 'TXHM', 'TXLI', 'TXME', 'TXPL', 'TXRE', 'TXSH', 'TXST', 'TXUG', 'TXUS',
};

}  // namespace

int32_t GetMenuCommandFromZqCommand(OsType inCode)
{
    const int32_t front = GetFrontProcessZq(false);
    const bool firstInFront = front == kZqFirstProcessNumber;
    for (const EditCommand& edit : kEditCommands) {
        if (edit.fCode != inCode)
            continue;
        if (firstInFront || VZqMenuBar::GetMenuHandle(1500) != nullptr)
            return MakeMenuCommand(1500, edit.fItem1500);
        if (VZqMenuBar::GetMenuHandle(1704) != nullptr && edit.fItem1704 != 0)
            return MakeMenuCommand(1704, edit.fItem1704);
        return 0;
    }
    if (!firstInFront)
        return 0;
    if (inCode == 'PREF')
        return MakeMenuCommand(1500, 18);
    if (inCode == 'QUIT')
        return MakeMenuCommand(1400, 22);
    return 0;
}

OsType GetZqCommandFromMenuCommand(int32_t inMenuCommand, int16_t& outMenu, int32_t& outItem)
{
    int32_t item = 0, extra = 0;
    const OsType code = GetZqCommandFromZqMenuCommand(inMenuCommand, &item, &extra);
    if (code != 0) {
        outMenu = int16_t(item);
        outItem = extra;
    }
    return code;
}

void SetZqCommandEnable(OsType inCode, bool inEnable, bool& ioChanged)
{
    bool previous = false;
    if (inCode == 'PREF') {
        previous = EnablePreferencesMenu(inEnable);
    } else if (inCode == 'QUIT') {
        previous = EnableQuitMenu(inEnable);
    } else {
        const int32_t command = GetMenuCommandFromZqCommand(inCode);
        if (command == 0)
            return;
        previous = SetMenuCommandEnable(command, inEnable);
    }
    if (previous != inEnable)
        ioChanged = true;
}

bool IsUserModeCommand(OsType inCode)
{
    return std::find(std::begin(kUserModeCommands), std::end(kUserModeCommands), inCode) != std::end(kUserModeCommands);
}

bool IsDesignCommand(OsType inCode)
{
    return std::find(std::begin(kDesignCommands), std::end(kDesignCommands), inCode) != std::end(kDesignCommands);
}
