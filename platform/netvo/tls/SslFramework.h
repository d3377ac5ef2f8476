// The process-wide TLS defaults: the cipher list, the lowest protocol version and the extra
// certificates that every TLS context the program makes starts from. They begin as the TLS
// library's own defaults at program start (its configuration included) and can be put back to
// them at any time.
#pragma once

#include "platform/fundo/base/VError.h"
#include "platform/fundo/strings/VString.h"

namespace qov {
namespace SslFramework {

// Lowest protocol versions: 0 the library's lowest (no limit of ours), 1 TLS 1.0, 2 TLS 1.1,
// 3 TLS 1.2, 4 TLS 1.3.
enum ETLSVersion : sLONG { kTLSAny = 0, kTLS1_0 = 1, kTLS1_1 = 2, kTLS1_2 = 3, kTLS1_3 = 4 };

// The library's version text.
VString GetSSLVersion();

// The cipher list in the library's syntax; empty leaves the library's own list. A list the
// library does not accept is refused (VE_INVALID_PARAMETER) and the previous one kept.
VError SetDefaultCipherList(const VString& inList);
VString GetDefaultCipherList();
// The library's own cipher list, in its syntax: what contexts use while no list is set.
VString GetLibraryCipherList();

// A version outside 0 to 4 is refused (VE_INVALID_PARAMETER).
VError SetMinTLSVersion(sLONG inVersion);
sLONG GetMinTLSVersion();

// Certificates (PEM) trusted besides the system's; a text holding no certificate is refused.
VError AddExtraCert(const VString& inPEM);
sLONG CountExtraCerts();
void CleanExtraCert();

// Puts the cipher list and the lowest version back to the library's defaults of program start
// and forgets the extra certificates.
void RestoreProgramStartDefaults();

// A new TLS context (the library's SSL_CTX, as an opaque pointer) with the defaults applied, for a
// client or a server; null when the library cannot make one. Freed with FreeContext.
void* NewContext(bool inServer);
void FreeContext(void* inContext);
// The lowest protocol version a context accepts, as above.
sLONG GetContextMinTLSVersion(const void* inContext);

}  // namespace SslFramework
}  // namespace qov
