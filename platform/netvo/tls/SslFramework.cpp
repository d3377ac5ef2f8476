// The TLS defaults over OpenSSL. The state is process-wide, behind one mutex.
#include "platform/netvo/tls/SslFramework.h"

#include <mutex>
#include <string>
#include <vector>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace qov {
namespace SslFramework {

namespace {

struct State {
    bool fStarted = false;
    std::string fCipherList;            // empty: the library's own
    sLONG fMinVersion = kTLSAny;
    sLONG fStartMinVersion = kTLSAny;   // the library's lowest version at program start
    std::vector<X509*> fExtraCerts;     // owned
};

std::mutex sLock;

int ToProtocol(sLONG inVersion)
{
    switch (inVersion) {
        case kTLS1_0: return TLS1_VERSION;
        case kTLS1_1: return TLS1_1_VERSION;
        case kTLS1_2: return TLS1_2_VERSION;
        case kTLS1_3: return TLS1_3_VERSION;
        default: return 0;
    }
}

sLONG FromProtocol(long inProtocol)
{
    switch (inProtocol) {
        case TLS1_VERSION: return kTLS1_0;
        case TLS1_1_VERSION: return kTLS1_1;
        case TLS1_2_VERSION: return kTLS1_2;
        case TLS1_3_VERSION: return kTLS1_3;
        default: return kTLSAny;
    }
}

void ClearCerts(State& ioState)
{
    for (X509* cert : ioState.fExtraCerts)
        X509_free(cert);
    ioState.fExtraCerts.clear();
}

State& StateStorage()
{
    static State* state = new State;   // kept to the end: contexts may be made while the program ends
    return *state;
}

// The state, with the library's defaults read at first use (the library's configuration file
// may raise its lowest version).
State& GetState()
{
    State* state = &StateStorage();
    if (!state->fStarted) {
        state->fStarted = true;
        if (SSL_CTX* fresh = SSL_CTX_new(TLS_method())) {
            state->fStartMinVersion = FromProtocol(SSL_CTX_get_min_proto_version(fresh));
            SSL_CTX_free(fresh);
        }
        state->fMinVersion = state->fStartMinVersion;
    }
    return *state;
}

}  // namespace

VString GetSSLVersion() { return VString(OpenSSL_version(OPENSSL_VERSION)); }

VError SetDefaultCipherList(const VString& inList)
{
    const std::string list = inList.ToUTF8();
    if (!list.empty()) {
        // The library judges the list on a context of its own.
        SSL_CTX* check = SSL_CTX_new(TLS_method());
        const bool accepted = check != nullptr && SSL_CTX_set_cipher_list(check, list.c_str()) == 1;
        SSL_CTX_free(check);
        ERR_clear_error();
        if (!accepted)
            return VE_INVALID_PARAMETER;
    }
    std::lock_guard<std::mutex> hold(sLock);
    GetState().fCipherList = list;
    return VE_OK;
}

VString GetDefaultCipherList()
{
    std::lock_guard<std::mutex> hold(sLock);
    return VString(GetState().fCipherList);
}

VString GetLibraryCipherList()
{
    return VString(OSSL_default_cipher_list());
}

VError SetMinTLSVersion(sLONG inVersion)
{
    if (inVersion < kTLSAny || inVersion > kTLS1_3)
        return VE_INVALID_PARAMETER;
    std::lock_guard<std::mutex> hold(sLock);
    GetState().fMinVersion = inVersion;
    return VE_OK;
}

sLONG GetMinTLSVersion()
{
    std::lock_guard<std::mutex> hold(sLock);
    return GetState().fMinVersion;
}

VError AddExtraCert(const VString& inPEM)
{
    const std::string pem = inPEM.ToUTF8();
    BIO* bio = BIO_new_mem_buf(pem.data(), int(pem.size()));
    std::vector<X509*> read;
    while (bio != nullptr) {
        X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
        if (cert == nullptr)
            break;
        read.push_back(cert);
    }
    BIO_free(bio);
    ERR_clear_error();
    if (read.empty())
        return VE_INVALID_PARAMETER;
    std::lock_guard<std::mutex> hold(sLock);
    State& state = GetState();
    state.fExtraCerts.insert(state.fExtraCerts.end(), read.begin(), read.end());
    return VE_OK;
}

sLONG CountExtraCerts()
{
    std::lock_guard<std::mutex> hold(sLock);
    return sLONG(GetState().fExtraCerts.size());
}

void CleanExtraCert()
{
    std::lock_guard<std::mutex> hold(sLock);
    ClearCerts(GetState());
}

void RestoreProgramStartDefaults()
{
    std::lock_guard<std::mutex> hold(sLock);
    // A state never used holds the defaults already; reading them makes a library context, which
    // costs more than the rest of a small program's end.
    State& state = StateStorage();
    if (!state.fStarted)
        return;
    state.fCipherList.clear();
    state.fMinVersion = state.fStartMinVersion;
    ClearCerts(state);
}

void* NewContext(bool inServer)
{
    SSL_CTX* context = SSL_CTX_new(inServer ? TLS_server_method() : TLS_client_method());
    if (context == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> hold(sLock);
    State& state = GetState();
    bool applied = SSL_CTX_set_min_proto_version(context, ToProtocol(state.fMinVersion)) == 1;
    if (applied && !state.fCipherList.empty())
        applied = SSL_CTX_set_cipher_list(context, state.fCipherList.c_str()) == 1;
    if (applied && !state.fExtraCerts.empty()) {
        X509_STORE* store = SSL_CTX_get_cert_store(context);
        for (X509* cert : state.fExtraCerts)
            X509_STORE_add_cert(store, cert);   // a certificate already there is no failure
    }
    ERR_clear_error();
    if (!applied) {
        SSL_CTX_free(context);
        return nullptr;
    }
    return context;
}

void FreeContext(void* inContext) { SSL_CTX_free(static_cast<SSL_CTX*>(inContext)); }

sLONG GetContextMinTLSVersion(const void* inContext)
{
    return inContext != nullptr ? FromProtocol(SSL_CTX_get_min_proto_version(static_cast<SSL_CTX*>(const_cast<void*>(inContext))))
                                : kTLSAny;
}

}  // namespace SslFramework
}  // namespace qov
