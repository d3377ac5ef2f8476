// The maintenance log reader.
#include "app/database/VLogFileXMLHandler.h"

#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/values/VTime.h"

using namespace qov;

IXMLHandler* VLogFileXMLHandler::StartElement(const VString& inElementName)
{
    fInStopTimer = false;
    if (inElementName == VString("verifylog")) {
        Retain();
        return this;
    }
    if (inElementName == VString("stop_timer")) {
        fInStopTimer = true;
        Retain();
        return this;
    }
    return nullptr;
}

void VLogFileXMLHandler::SetAttribute(const VString& inName, const VString& inValue)
{
    if (!fInStopTimer || fBag == nullptr)
        return;
    if (inName == VString("time")) {
        VTime time;
        time.FromString(inValue);
        fBag->SetTime("time", time);
        fOperationFound = true;
    } else if (inName == VString("success")) {
        fBag->SetBool("success", inValue == VString("true"));
        fOutcomeFound = true;
    } else if (inName == VString("user_canceled")) {
        fBag->SetBool("user_canceled", inValue == VString("true"));
    }
}
