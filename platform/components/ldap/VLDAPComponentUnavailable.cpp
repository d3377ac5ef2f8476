// The LDAP component of a build without a directory client.
#include "platform/components/ldap/VLDAPComponentUnavailable.h"

#include <mutex>

#include "platform/fundo/errors/ILocalizer.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/strings/VString.h"

namespace qov {

namespace {

// Gives the component's errors their text; registered once, the first time the component is made.
class LDAPUnavailableLocalizer : public ILocalizer {
public:
    sLONG GetLocalizationLanguage() override { return sLONG(DC_ENGLISH_US); }
    bool LocalizeErrorMessage(VError inError, VString& outMessage) override
    {
        if (inError != VE_LDAP_NOT_AVAILABLE)
            return false;
        outMessage = "LDAP is not available in this build ({operation}).";
        return true;
    }
    bool LocalizeStringWithKey(const VString& inKey, VString& outString) override { return false; }
    bool LocalizeStringWithDotStringsKey(const VString& inKey, VString& outString) override { return false; }
    VValueBag* RetainGroupBag(const VString& inGroupID) override { return nullptr; }
};

VError LDAPUnavailableThrow(const char* inOperation)
{
    VErrorBase* error = new VErrorBase(VE_LDAP_NOT_AVAILABLE);
    error->SetParameter("operation", VString(inOperation));
    vThrowError(error);
    error->Release();
    return VE_LDAP_NOT_AVAILABLE;
}

class LDAPUnavailableClient : public ILDAPClient {
public:
    VError Login(const VString& inDN, const VString& inPassword) override { return LDAPUnavailableThrow("login"); }
    VError Search(const VString& inRootDN, const VString& inFilter, LdapScopeSearch inScope,
                  const std::vector<VString>& inAttributes, std::vector<ILDAPEntry*>& outEntries) override
    {
        return LDAPUnavailableThrow("search");
    }
};

}  // namespace

CComponent* VLDAPComponentUnavailable::Create(CType inType, CType inGroup)
{
    // Not at registration: that runs before main, when the error machinery may not be built yet.
    static std::once_flag sLocalizerOnce;
    std::call_once(sLocalizerOnce, [] {
        static LDAPUnavailableLocalizer sLocalizer;
        VErrorBase::RegisterLocalizer(kCOMPONENT_LDAP, &sLocalizer);
    });
    return new VLDAPComponentUnavailable();
}

ILDAPClient* VLDAPComponentUnavailable::CreateLDAPClient(const VJSONObject& inOptions)
{
    return new LDAPUnavailableClient();
}

}  // namespace qov
