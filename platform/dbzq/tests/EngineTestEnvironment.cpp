// Starts the XML library once for the whole test program, as the application does before opening a base.
#include <gtest/gtest.h>

#include "platform/markon/xml/VXMLParser.h"

namespace {

class EngineTestEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(qov::VXMLParser::Init()); }
    void TearDown() override { qov::VXMLParser::DeInit(); }
};

[[maybe_unused]] testing::Environment* const sEngineEnvironment =
    testing::AddGlobalTestEnvironment(new EngineTestEnvironment);

}  // namespace
