// The About box.
#include "design/ZqAboutBox.h"

#include <mutex>

#include "platform/fenestra/VAlert.h"
#include "resources/localization/VZqLocalizationManager.h"

using qov::VString;

namespace {

std::mutex sLock;
VString sProductName("Zq");
VString sVersion;

}  // namespace

void SetAboutBoxText(const VString& inProductName, const VString& inVersion)
{
    std::lock_guard<std::mutex> guard(sLock);
    if (!inProductName.IsEmpty())
        sProductName = inProductName;
    sVersion = inVersion;
}

void apple_ausujet()
{
    VString name, version;
    {
        std::lock_guard<std::mutex> guard(sLock);
        name = sProductName;
        version = sVersion;
    }
    VString text;
    LocalizeZqString("AboutBox", text);
    FormatLocalizedParameter(text, "name", name);
    FormatLocalizedParameter(text, "version", version);
    qov::VAlert::Show(VString("About ") + name, text, {VString("OK")}, 1);
}
