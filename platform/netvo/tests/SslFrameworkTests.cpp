// The process-wide TLS defaults: what is refused, what the contexts get, and the way back to the
// library's defaults of program start.
#include <gtest/gtest.h>

#include <string>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "platform/netvo/tls/SslFramework.h"

using namespace qov;
namespace tls = qov::SslFramework;

namespace {

// A self-signed certificate in PEM.
std::string MakeCertificatePEM()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("zq test"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* bytes = nullptr;
    const long size = BIO_get_mem_data(bio, &bytes);
    std::string pem(bytes, size_t(size));
    BIO_free(bio);
    X509_free(cert);
    EVP_PKEY_free(key);
    return pem;
}

}  // namespace

TEST(SslFramework, SettingsAreCheckedAppliedAndPutBack)
{
    const sLONG startMin = tls::GetMinTLSVersion();
    EXPECT_TRUE(tls::GetDefaultCipherList().IsEmpty());
    EXPECT_FALSE(tls::GetSSLVersion().IsEmpty());

    EXPECT_EQ(tls::SetDefaultCipherList("HIGH:!aNULL"), VE_OK);
    EXPECT_EQ(tls::SetDefaultCipherList("NO-SUCH-CIPHER"), VE_INVALID_PARAMETER);
    EXPECT_EQ(tls::GetDefaultCipherList().ToUTF8(), "HIGH:!aNULL");
    for (sLONG refused : {-1, 5})
        EXPECT_EQ(tls::SetMinTLSVersion(refused), VE_INVALID_PARAMETER) << refused;
    EXPECT_EQ(tls::AddExtraCert("no certificate here"), VE_INVALID_PARAMETER);
    EXPECT_EQ(tls::AddExtraCert(VString(MakeCertificatePEM())), VE_OK);
    EXPECT_EQ(tls::CountExtraCerts(), 1);

    // A context starts from the settings.
    EXPECT_EQ(tls::SetMinTLSVersion(tls::kTLS1_3), VE_OK);
    void* context = tls::NewContext(false);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(tls::GetContextMinTLSVersion(context), tls::kTLS1_3);
    tls::FreeContext(context);

    tls::RestoreProgramStartDefaults();
    EXPECT_EQ(tls::GetMinTLSVersion(), startMin);
    EXPECT_TRUE(tls::GetDefaultCipherList().IsEmpty());
    EXPECT_EQ(tls::CountExtraCerts(), 0);
    context = tls::NewContext(true);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(tls::GetContextMinTLSVersion(context), startMin);
    tls::FreeContext(context);
}
