// The LDAP component of this build: present, with its real interface, refusing every operation clearly.
#include <gtest/gtest.h>

#include <vector>

#include "platform/components/ldap/CLDAPComponent.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/strings/VString.h"

using namespace qov;

TEST(LDAPComponentTest, PresentButNotAvailableInThisBuild)
{
    // The application requires it at start, in the group 'BBBB'.
    ASSERT_TRUE(VComponentManager::IsComponentAvailable('LDAP', 'BBBB'));
    VRefPtr<CLDAPComponent> ldap;
    ldap.Adopt(VComponentManager::RetainComponentOfType<CLDAPComponent>(kCOMPONENT_GROUP_LIBRARIES));
    ASSERT_TRUE(ldap);
    EXPECT_EQ(CType('LDAP'), ldap->GetComponentType());

    VRefPtr<VJSONObject> options;
    options.Adopt(new VJSONObject());
    options->SetProperty(VString("url"), VJSONValue(VString("ldap://127.0.0.1:389")));
    options->SetProperty(VString("digest"), VJSONValue::MakeBool(true));
    VRefPtr<ILDAPClient> client;
    client.Adopt(ldap->CreateLDAPClient(*options));
    ASSERT_TRUE(client);

    StErrorContextInstaller errors(false);
    EXPECT_EQ(VE_LDAP_NOT_AVAILABLE, client->Login(VString("cn=admin"), VString("secret")));
    ASSERT_EQ(1, errors.GetContext()->GetErrorCount());
    VString description;
    errors.GetContext()->GetLast()->GetErrorDescription(description);
    EXPECT_NE(std::string::npos, description.ToUTF8().find("not available in this build")) << description.ToUTF8();
    EXPECT_NE(std::string::npos, description.ToUTF8().find("login")) << description.ToUTF8();

    std::vector<ILDAPEntry*> entries;
    EXPECT_EQ(VE_LDAP_NOT_AVAILABLE, client->Search(VString("dc=example"), VString(), ILDAPClient::eScopeSub, {}, entries));
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(VE_LDAP_NOT_AVAILABLE, errors.GetLastError());
}

TEST(BuiltInComponentsTest, RegisteredBeforeMainWithoutBeingAsked)
{
    // Nothing in this program registers them by name: the link keeps the registrar.
    EXPECT_TRUE(VComponentManager::IsComponentAvailable('Zip ', 'BBBB'));
    EXPECT_TRUE(VComponentManager::IsComponentAvailable('LDAP'));
    // Components whose subsystems are not built are simply absent.
    for (CType absent : {CType('SQLS'), CType('svg1'), CType('wri1'), CType('cecm'), CType('lscm'), CType('webv'),
                         CType('webk'), CType('HTTP')})
        EXPECT_FALSE(VComponentManager::IsComponentAvailable(absent, 'BBBB'));
}
