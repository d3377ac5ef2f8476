// Components registered by type and group, retained by type, and component bundle folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFilePath.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundoipc/VFundoIPCErrors.h"
#include "platform/fundoipc/components/VComponentManager.h"

using namespace qov;

namespace {

class CTestComponent : public CComponent {
public:
    enum { Component_Type = 'tst1' };
    CType GetComponentType() const override { return Component_Type; }
    virtual sLONG Answer() const { return 42; }

    static CComponent* Create(CType inType, CType inGroup) { return new CTestComponent(); }
};

CComponent* CreateNothing(CType, CType) { return nullptr; }

class ComponentManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(VE_OK, VComponentManager::RegisterComponentCreator(CTestComponent::Component_Type,
                                                                      kCOMPONENT_GROUP_LIBRARIES, CTestComponent::Create));
    }
    void TearDown() override
    {
        VComponentManager::UnRegisterComponentCreator(CTestComponent::Component_Type, kCOMPONENT_GROUP_LIBRARIES);
    }
};

}  // namespace

TEST_F(ComponentManagerTest, RetainsByTypeInItsGroupOrAnyGroup)
{
    VRefPtr<CComponent> inGroup(VComponentManager::RetainComponent('tst1', 'BBBB'), VRefPtr<CComponent>::AdoptTag{});
    ASSERT_TRUE(inGroup);
    EXPECT_EQ(CType('tst1'), inGroup->GetComponentType());
    EXPECT_EQ(1, inGroup->GetRefCount());

    VRefPtr<CTestComponent> typed(VComponentManager::RetainComponentOfType<CTestComponent>(),
                                  VRefPtr<CTestComponent>::AdoptTag{});
    ASSERT_TRUE(typed);
    EXPECT_EQ(42, typed->Answer());

    EXPECT_TRUE(VComponentManager::IsComponentAvailable('tst1'));
    EXPECT_TRUE(VComponentManager::IsComponentAvailable('tst1', 'BBBB'));
    // Registered in 'BBBB' only.
    EXPECT_FALSE(VComponentManager::IsComponentAvailable('tst1', 'area'));
    EXPECT_EQ(nullptr, VComponentManager::RetainComponent('tst1', 'area'));
}

TEST_F(ComponentManagerTest, AbsentComponentIsNullWithoutError)
{
    StErrorContextInstaller errors(false);
    EXPECT_FALSE(VComponentManager::IsComponentAvailable('nope'));
    EXPECT_EQ(nullptr, VComponentManager::RetainComponent('nope', 'BBBB'));
    EXPECT_EQ(nullptr, VComponentManager::RetainComponent('nope'));
    EXPECT_TRUE(errors.GetContext()->IsEmpty());

    // A creator that fails gives no component either.
    ASSERT_EQ(VE_OK, VComponentManager::RegisterComponentCreator('tst2', 'BBBB', CreateNothing));
    EXPECT_TRUE(VComponentManager::IsComponentAvailable('tst2'));
    EXPECT_EQ(nullptr, VComponentManager::RetainComponent('tst2'));
    VComponentManager::UnRegisterComponentCreator('tst2', 'BBBB');
}

TEST_F(ComponentManagerTest, RegistrationErrors)
{
    StErrorContextInstaller errors(false);
    EXPECT_EQ(VE_COMPONENT_ALREADY_REGISTERED,
              VComponentManager::RegisterComponentCreator('tst1', 'BBBB', CTestComponent::Create));
    EXPECT_EQ(VE_COMPONENT_BAD_TYPE, VComponentManager::RegisterComponentCreator(0, 'BBBB', CTestComponent::Create));
    EXPECT_EQ(VE_COMPONENT_BAD_TYPE, VComponentManager::RegisterComponentCreator('tst3', 'BBBB', nullptr));
    EXPECT_EQ(VE_COMPONENT_NOT_REGISTERED, VComponentManager::UnRegisterComponentCreator('tst3', 'BBBB'));
    EXPECT_EQ(VE_COMPONENT_NOT_REGISTERED, errors.GetLastError());

    // Once unregistered, the type is absent.
    EXPECT_EQ(VE_OK, VComponentManager::UnRegisterComponentCreator('tst1', 'BBBB'));
    EXPECT_FALSE(VComponentManager::IsComponentAvailable('tst1'));
    EXPECT_EQ(VE_OK, VComponentManager::RegisterComponentCreator('tst1', 'BBBB', CTestComponent::Create));
}

TEST(ComponentLibraryTest, RegistersExistingFoldersOnce)
{
    char pattern[] = "/tmp/zq-components-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(pattern));
    VFilePath folder(VString(std::string(pattern) + "/"), FPS_POSIX);

    auto countOf = [&]() {
        int count = 0;
        for (const VFilePath& known : VComponentManager::GetRegisteredLibraries())
            count += known == folder ? 1 : 0;
        return count;
    };
    EXPECT_EQ(VE_OK, VComponentManager::RegisterComponentLibrary(folder));
    EXPECT_EQ(VE_OK, VComponentManager::RegisterComponentLibrary(folder));
    EXPECT_EQ(1, countOf());

    StErrorContextInstaller errors(false);
    VFilePath missing(VString(std::string(pattern) + "/missing/"), FPS_POSIX);
    EXPECT_EQ(VE_COMPONENT_LIBRARY_NOT_FOUND, VComponentManager::RegisterComponentLibrary(missing));
    EXPECT_EQ(VE_COMPONENT_LIBRARY_NOT_FOUND, errors.GetLastError());
    ::rmdir(pattern);
}
