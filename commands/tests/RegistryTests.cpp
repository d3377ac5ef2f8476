// Registered implementations reach the language object's jump tables.
#include <gtest/gtest.h>

#include "commands/Commands.h"
#include "language/CommandImplementations.h"

namespace {

void RegistryTestsProc(runtimezqLink&) {}

TEST(CommandRegistry, RegisteredNameIsFound)
{
    EXPECT_EQ(ZqFindRegisteredCommandImplementation("registry_tests_unknown"), nullptr);
    ZqRegisterCommandImplementation("registry_tests_proc", &RegistryTestsProc);
    EXPECT_EQ(ZqFindRegisteredCommandImplementation("registry_tests_proc"), &RegistryTestsProc);
    RegisterZqCommands();
}

}  // namespace
