// The response a web process builds for the HTTP request it answers, as the language's error
// report sees it (the web server implements it).
#pragma once

#include <string>

#include "platform/fundo/base/VObject.h"

namespace qov {
class VErrorContext;
}

class IZqHTTPResponse : public qov::IRefCountable {
public:
    // Whether the response takes the reported errors as they are (a REST response, say), instead
    // of an error page.
    virtual bool AcceptsErrorStack() const { return false; }
    virtual void SetErrorStack(const qov::VErrorContext* /*errors*/) {}
    // Turns the XML error description into the error page and sends it (WebSendErrorFromXml).
    virtual void SendErrorFromXml(const std::string& xml) = 0;
};
