// Start and stop of the XSLT engine.
#include "platform/markon/xslt/VXSLTSupport.h"

#include <mutex>
#include <sstream>

#include <xalanc/Include/PlatformDefinitions.hpp>
#include <xalanc/XalanTransformer/XalanTransformer.hpp>

#include "platform/fundo/files/VFile.h"
#include "platform/fundo/strings/VString.h"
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

VError VXSLTSupport::Transform(const std::string& inDocument, const VFile& inStyleSheet, std::string& outResult)
{
    outResult.clear();
    if (!Init())
        return VE_XSLT_INIT_FAILED;
    VError err = VE_OK;
    try {
        VString path;
        inStyleSheet.GetPath(path, FPS_POSIX);
        std::istringstream input(inDocument);
        std::ostringstream output;
        xalanc::XalanTransformer transformer;
        const std::string sheetPath = path.ToUTF8();
        if (transformer.transform(xalanc::XSLTInputSource(input), xalanc::XSLTInputSource(sheetPath.c_str()),
                                  xalanc::XSLTResultTarget(output)) == 0) {
            outResult = output.str();
        } else {
            err = ThrowXMLError(VE_XSLT_TRANSFORM_FAILED, VString(transformer.getLastError()));
        }
    } catch (...) {
        err = ThrowXMLError(VE_XSLT_TRANSFORM_FAILED);
    }
    DeInit();
    return err;
}

}  // namespace qov
