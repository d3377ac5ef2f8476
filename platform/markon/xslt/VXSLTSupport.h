// Start and stop of the XSLT engine (Xalan-C over xerces-c), counted so that several users may share it.
#pragma once

namespace qov {

class VXSLTSupport {
public:
    // Initialises xerces (through VXMLParser::Init) and then Xalan. Each successful Init must be
    // paired with one DeInit; the engine stops when the last user leaves. False when either
    // library refused to start (an error is then on the task's error stack).
    static bool Init();
    static void DeInit();

    static bool IsInitialized();

private:
    VXSLTSupport() = delete;
};

}  // namespace qov
