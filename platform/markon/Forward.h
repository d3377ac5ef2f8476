// Class names of the XML services, preferences, localization and type identifiers, for headers that only pass them around.
#pragma once

namespace qov {
class IXMLHandler;
class IXMLDomWrapper;
class VXMLParser;
class VXSLTSupport;
class IPreferencesDelegate;
class VFilePreferencesDelegate;
class VPreferences;
class VLocalizationManager;
struct STRSharpCodes;
class VUTIManager;
struct VUTIDeclaration;
}  // namespace qov
