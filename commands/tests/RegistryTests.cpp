// The registered implementations against the declaration table: each is declared, and the
// thread-safe flag of each number it serves is the one its registration states.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "commands/MathStringDateCommands.h"
#include "language/interpreter/CommandImplementations.h"
#include "language/vocabulary/CommandDeclarationTable.h"

namespace {

TEST(CommandRegistry, RegisteredNameIsFound)
{
    EXPECT_EQ(ZqFindRegisteredCommandImplementation("registry_tests_unknown"), nullptr);
    EXPECT_EQ(ZqFindRegisteredCommandImplementation("do_trigo"), &do_trigo);
}

TEST(CommandRegistry, RegistrationsMatchTheDeclarationTable)
{
    // number -> thread safe, by implementation name
    std::map<std::string, std::map<int32_t, bool>> declared;
    for (int32_t i = 0; i < kZqOrdinaryDeclarationCount; ++i) {
        const ZqOrdinaryDeclaration& d = kZqOrdinaryDeclarations[i];
        declared[d.implementation][d.number] = (d.flags & 2) != 0;
    }
    for (int32_t i = 0; i < kZqPrivateDeclarationCount; ++i) {
        const ZqPrivateDeclaration& d = kZqPrivateDeclarations[i];
        declared[d.implementation][d.number] = (d.flags & 2) != 0;
    }

    const std::vector<ZqRegisteredCommand> registered = ZqRegisteredCommands();
    ASSERT_FALSE(registered.empty());
    for (const ZqRegisteredCommand& command : registered) {
        const auto found = declared.find(command.name);
        if (found == declared.end()) {
            ADD_FAILURE() << command.name << " is registered but no command declares it";
            continue;
        }
        for (const auto& [number, threadSafe] : found->second)
            EXPECT_EQ(threadSafe, command.IsThreadSafeFor(number))
                    << command.name << " serves command " << number << ", declared "
                    << (threadSafe ? "thread safe" : "main thread only");
        for (int32_t number : command.mainOnlyNumbers)
            EXPECT_TRUE(found->second.count(number))
                    << command.name << " names command " << number << ", which it does not serve";
    }
}

}  // namespace
