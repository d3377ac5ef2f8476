// The plug-in host's list of plug-ins and commands.
#include "plugins/VZqPluginList.h"

#include <cstring>

namespace {

bool SameName(const qov::VString& a, const qov::VString& b)
{
    const std::u16string_view x = a.View(), y = b.View();
    if (x.size() != y.size())
        return false;
    for (size_t i = 0; i < x.size(); ++i) {
        char16_t c = x[i], d = y[i];
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
        if (d >= u'A' && d <= u'Z')
            d = char16_t(d + 32);
        if (c != d)
            return false;
    }
    return true;
}

}  // namespace

VZqPluginList& VZqPluginList::Get()
{
    static VZqPluginList list;
    return list;
}

VZqPluginList::~VZqPluginList()
{
    for (VZqPlugin* plugin : fPlugins)
        delete plugin;
}

int16_t VZqPluginList::AddPlugin(int16_t id, const qov::VString& name, const qov::VString& version, bool unicode)
{
    std::lock_guard<std::mutex> lock(fLock);
    for (size_t i = 0; i < fPlugins.size(); ++i)
        if (fPlugins[i]->GetID() == id)
            return int16_t(i + 1);
    fPlugins.push_back(new VZqPlugin(id, name, version, unicode));
    return int16_t(fPlugins.size());
}

int32_t VZqPluginList::AddCommand(int16_t plugin, const qov::VString& name, const std::vector<uint8_t>& paramTypes,
                                  uint8_t resultType, ZqPluginEntry entry)
{
    std::lock_guard<std::mutex> lock(fLock);
    if (plugin < 1 || size_t(plugin) > fPlugins.size() || resultType > 23 || name.IsEmpty() || entry == nullptr)
        return 0;
    for (uint8_t type : paramTypes)
        if (type < 1 || type > 23)
            return 0;
    int32_t subIndex = 1;
    for (const Command& command : fCommands) {
        if (SameName(command.name, name))
            return 0;
        if (command.plugin == plugin)
            ++subIndex;
    }
    fCommands.push_back(Command{name, plugin, subIndex, paramTypes, resultType, entry});
    return int32_t(fCommands.size());
}

void VZqPluginList::Clear()
{
    std::lock_guard<std::mutex> lock(fLock);
    fCommands.clear();
    for (VZqPlugin* plugin : fPlugins)
        delete plugin;
    fPlugins.clear();
}

int16_t VZqPluginList::CountPlugins() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return int16_t(fPlugins.size());
}

VZqPlugin* VZqPluginList::GetNthPlugin(int16_t n) const
{
    std::lock_guard<std::mutex> lock(fLock);
    return n >= 1 && size_t(n) <= fPlugins.size() ? fPlugins[size_t(n - 1)] : nullptr;
}

int16_t VZqPluginList::FindPlugin(int16_t id) const
{
    std::lock_guard<std::mutex> lock(fLock);
    for (size_t i = 0; i < fPlugins.size(); ++i)
        if (fPlugins[i]->GetID() == id)
            return int16_t(i + 1);
    return 0;
}

int32_t VZqPluginList::FindPluginCommandByName(const qov::VString& name) const
{
    std::lock_guard<std::mutex> lock(fLock);
    for (size_t i = 0; i < fCommands.size(); ++i)
        if (SameName(fCommands[i].name, name))
            return int32_t(i + 1);
    return 0;
}

int32_t VZqPluginList::GetCommandCount() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return int32_t(fCommands.size());
}

const VZqPluginList::Command* VZqPluginList::_Command(int32_t command) const
{
    return command >= 1 && size_t(command) <= fCommands.size() ? &fCommands[size_t(command - 1)] : nullptr;
}

bool VZqPluginList::GetCommandName(int32_t command, qov::VString& outName) const
{
    std::lock_guard<std::mutex> lock(fLock);
    const Command* found = _Command(command);
    outName = found != nullptr ? found->name : qov::VString();
    return found != nullptr;
}

const VZqPlugin* VZqPluginList::GetCommandPlugin(int32_t command) const
{
    std::lock_guard<std::mutex> lock(fLock);
    const Command* found = _Command(command);
    return found != nullptr ? fPlugins[size_t(found->plugin - 1)] : nullptr;
}

int32_t VZqPluginList::GetCommandSubIndex(int32_t command) const
{
    std::lock_guard<std::mutex> lock(fLock);
    const Command* found = _Command(command);
    return found != nullptr ? found->subIndex : 0;
}

int16_t VZqPluginList::GetCommandPluginIndex(int32_t command) const
{
    std::lock_guard<std::mutex> lock(fLock);
    const Command* found = _Command(command);
    return found != nullptr ? found->plugin : int16_t(0);
}

int32_t VZqPluginList::GetCommandParamCount(int32_t command) const
{
    std::lock_guard<std::mutex> lock(fLock);
    const Command* found = _Command(command);
    return found != nullptr ? int32_t(found->params.size()) : 0;
}

uint8_t VZqPluginList::GetCommandParamType(int32_t command, int32_t index) const
{
    std::lock_guard<std::mutex> lock(fLock);
    const Command* found = _Command(command);
    if (found == nullptr || index < 1 || size_t(index) > found->params.size())
        return 0;
    return found->params[size_t(index - 1)];
}

uint8_t VZqPluginList::GetCommandReturnType(int32_t command) const
{
    std::lock_guard<std::mutex> lock(fLock);
    const Command* found = _Command(command);
    return found != nullptr ? found->result : uint8_t(0);
}

ZqPluginEntry VZqPluginList::GetCommandEntry(int32_t command) const
{
    std::lock_guard<std::mutex> lock(fLock);
    const Command* found = _Command(command);
    return found != nullptr ? found->entry : nullptr;
}

int32_t VZqPluginList::FindCommandOfPlugin(int16_t plugin, int32_t subIndex) const
{
    std::lock_guard<std::mutex> lock(fLock);
    for (size_t i = 0; i < fCommands.size(); ++i)
        if (fCommands[i].plugin == plugin && fCommands[i].subIndex == subIndex)
            return int32_t(i + 1);
    return 0;
}

int16_t findpack(int16_t pluginID) { return VZqPluginList::Get().FindPlugin(pluginID); }
int32_t FindPluginCommandByName(const qov::VString& name) { return VZqPluginList::Get().FindPluginCommandByName(name); }
int32_t GetPluginCommandCount() { return VZqPluginList::Get().GetCommandCount(); }
bool GetPluginCommandName(int32_t command, qov::VString& outName)
{
    return VZqPluginList::Get().GetCommandName(command, outName);
}
const VZqPlugin* GetPluginCommandPlugin(int32_t command) { return VZqPluginList::Get().GetCommandPlugin(command); }
int32_t GetPluginCommandSubIndex(int32_t command) { return VZqPluginList::Get().GetCommandSubIndex(command); }
int16_t GetPluginCommandPluginIndex(int32_t command) { return VZqPluginList::Get().GetCommandPluginIndex(command); }
int32_t GetPluginCommandParamCount(int32_t command) { return VZqPluginList::Get().GetCommandParamCount(command); }
uint8_t GetPluginCommandParamType(int32_t command, int32_t index)
{
    return VZqPluginList::Get().GetCommandParamType(command, index);
}
uint8_t GetPluginCommandReturnType(int32_t command) { return VZqPluginList::Get().GetCommandReturnType(command); }

bool mycallext(void* block, int32_t command, void** params, int32_t count, ZqPluginResult* result, bool /*flag1*/,
               bool /*flag2*/)
{
    const ZqPluginEntry entry = VZqPluginList::Get().GetCommandEntry(command);
    if (entry == nullptr)
        return false;
    ZqPluginCall call;
    call.command = command;
    call.subIndex = GetPluginCommandSubIndex(command);
    call.count = count;
    call.params = params;
    call.result = result;
    call.block = block;
    entry(call);
    return true;
}
