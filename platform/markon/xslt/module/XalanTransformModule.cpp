// The XSLT engine (Xalan-C) behind a few C entry points, in a module of its own that
// VXSLTSupport loads the first time a program starts the engine: a program that never transforms
// does not load Xalan-C at every start. The module starts and stops the xerces-c it is linked
// with (the program's own copy where the program links the parser in); it takes and gives bytes
// only, and uses nothing else of the program.
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include <xalanc/Include/PlatformDefinitions.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xalanc/XalanTransformer/XalanTransformer.hpp>

namespace {

// A copy the caller frees with ZqXalanFree.
char* XalanModuleCopy(const std::string& inBytes)
{
    char* copy = static_cast<char*>(std::malloc(inBytes.size() + 1));
    if (copy != nullptr) {
        std::memcpy(copy, inBytes.data(), inBytes.size());
        copy[inBytes.size()] = 0;
    }
    return copy;
}

}  // namespace

extern "C" {

// 0 when the engine started.
__attribute__((visibility("default"))) int ZqXalanInitialize()
{
    // The module's parser is its own (the program may link another copy in): started here, and
    // counted, so that a parser already started is only counted once more.
    try {
        xercesc::XMLPlatformUtils::Initialize();
    } catch (...) {
        return -1;
    }
    try {
        xalanc::XalanTransformer::initialize();
        return 0;
    } catch (...) {
        xercesc::XMLPlatformUtils::Terminate();
        return -1;
    }
}

__attribute__((visibility("default"))) void ZqXalanTerminate()
{
    try {
        xalanc::XalanTransformer::terminate();
    } catch (...) {
    }
    try {
        xercesc::XMLPlatformUtils::Terminate();
    } catch (...) {
    }
}

// Transforms the document's bytes by the style sheet file: 0 with the output's bytes, else -1
// with the engine's message (either may be null when memory ran out).
__attribute__((visibility("default"))) int ZqXalanTransform(const char* inDocument, size_t inDocumentSize,
                                                            const char* inStyleSheetPath, char** outBytes,
                                                            size_t* outSize, char** outMessage)
{
    *outBytes = nullptr;
    *outSize = 0;
    *outMessage = nullptr;
    try {
        std::istringstream input(std::string(inDocument, inDocumentSize));
        std::ostringstream output;
        xalanc::XalanTransformer transformer;
        if (transformer.transform(xalanc::XSLTInputSource(input), xalanc::XSLTInputSource(inStyleSheetPath),
                                  xalanc::XSLTResultTarget(output)) == 0) {
            const std::string bytes = output.str();
            *outBytes = XalanModuleCopy(bytes);
            *outSize = bytes.size();
            return *outBytes != nullptr ? 0 : -1;
        }
        *outMessage = XalanModuleCopy(transformer.getLastError());
    } catch (...) {
    }
    return -1;
}

__attribute__((visibility("default"))) void ZqXalanFree(char* inBytes)
{
    std::free(inBytes);
}

}  // extern "C"
