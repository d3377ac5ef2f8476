// Start and stop of the XSLT engine (Xalan-C over xerces-c), counted so that several users may
// share it, and the transformation of a document by a style sheet file.
#pragma once

#include <string>

#include "platform/fundo/base/VError.h"

namespace qov {

class VFile;

class VXSLTSupport {
public:
    // Initialises xerces (through VXMLParser::Init) and then Xalan. Each successful Init must be
    // paired with one DeInit; the engine stops when the last user leaves. False when either
    // library refused to start (an error is then on the task's error stack).
    static bool Init();
    static void DeInit();

    static bool IsInitialized();

    // Transforms a document (its bytes, in the encoding it declares) by the style sheet file; the
    // output's bytes are what the style sheet's output method makes. Starts the engine for the
    // time of the call. The error is also pushed on the task's error stack.
    static VError Transform(const std::string& inDocument, const VFile& inStyleSheet, std::string& outResult);

private:
    VXSLTSupport() = delete;
};

}  // namespace qov
