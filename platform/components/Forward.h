// Class names of the compiled-in components, for headers that only pass them around.
#pragma once

namespace qov {
class CZipComponent;
class CLDAPComponent;
class ILDAPClient;
class ILDAPEntry;
}  // namespace qov
