// Starts the XML library once for the whole test program, as the application does at start-up.
#include <gtest/gtest.h>

#include "platform/markon/xml/VXMLParser.h"

namespace {

class MarkonTestEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(qov::VXMLParser::Init()); }
    void TearDown() override { qov::VXMLParser::DeInit(); }
};

[[maybe_unused]] testing::Environment* const sMarkonEnvironment = testing::AddGlobalTestEnvironment(new MarkonTestEnvironment);

}  // namespace

// xerces-c 3.2.4 leaks a few objects each time it reads an external DTD subset (scanProlog), even
// without any code of ours around it; the sanitizer build must not fail on the library's leak.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:xercesc_3_2::XMLScanner::scanProlog\n";
}
