// Starts the XML library once for the whole test program, as the application does at start-up.
#include <gtest/gtest.h>

#include "platform/markon/xml/VXMLParser.h"

namespace {

class CoreTestEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(qov::VXMLParser::Init()); }
    void TearDown() override { qov::VXMLParser::DeInit(); }
};

[[maybe_unused]] testing::Environment* const sCoreEnvironment = testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

}  // namespace
