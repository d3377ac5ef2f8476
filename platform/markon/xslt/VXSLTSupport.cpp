// Start and stop of the XSLT engine.
#include "platform/markon/xslt/VXSLTSupport.h"

#include <mutex>

#include <xalanc/Include/PlatformDefinitions.hpp>
#include <xalanc/XalanTransformer/XalanTransformer.hpp>

#include "platform/markon/xml/VXMLParser.h"
#include "platform/markon/xml/XMLErrors.h"

namespace qov {

namespace {
std::mutex sXSLTSupportMutex;
int sXSLTSupportUsers = 0;
}  // namespace

bool VXSLTSupport::Init()
{
    std::lock_guard<std::mutex> lock(sXSLTSupportMutex);
    if (sXSLTSupportUsers > 0) {
        ++sXSLTSupportUsers;
        return true;
    }
    if (!VXMLParser::Init())
        return false;
    try {
        xalanc::XalanTransformer::initialize();
    } catch (...) {
        VXMLParser::DeInit();
        ThrowXMLError(VE_XSLT_INIT_FAILED);
        return false;
    }
    sXSLTSupportUsers = 1;
    return true;
}

void VXSLTSupport::DeInit()
{
    std::lock_guard<std::mutex> lock(sXSLTSupportMutex);
    if (sXSLTSupportUsers == 0)
        return;
    if (--sXSLTSupportUsers > 0)
        return;
    try {
        xalanc::XalanTransformer::terminate();
    } catch (...) {
    }
    VXMLParser::DeInit();
}

bool VXSLTSupport::IsInitialized()
{
    std::lock_guard<std::mutex> lock(sXSLTSupportMutex);
    return sXSLTSupportUsers > 0;
}

}  // namespace qov
