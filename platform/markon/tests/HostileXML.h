// Documents that cost far more to read than their size: deep nesting and entity amplification.
#pragma once

#include <string>

namespace markontest {

// inLevels elements "e", each inside the one before.
inline std::string NestedXML(int inLevels)
{
    std::string xml;
    xml.reserve(size_t(inLevels) * 7);
    for (int i = 0; i < inLevels; ++i)
        xml += "<e>";
    for (int i = 0; i < inLevels; ++i)
        xml += "</e>";
    return xml;
}

// A root element "r" using one internal entity of inEntityLength characters inUses times: in the
// root's text, or in the attributes of as many child elements.
inline std::string AmplifiedXML(size_t inEntityLength, int inUses, bool inInAttributes)
{
    std::string xml = "<!DOCTYPE r [<!ENTITY big \"" + std::string(inEntityLength, 'x') + "\">]><r>";
    for (int i = 0; i < inUses; ++i)
        xml += inInAttributes ? "<a v=\"&big;\"/>" : "&big;";
    return xml + "</r>";
}

}  // namespace markontest
