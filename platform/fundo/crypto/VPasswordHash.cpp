#include "platform/fundo/crypto/VPasswordHash.h"

#include <cstring>
#include <crypt.h>
#include <openssl/crypto.h>
#include <string>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/strings/VString.h"

namespace qov {

namespace {

bool PasswordHashIsBcrypt(const std::string& inHash)
{
    return inHash.size() == 60 && inHash[0] == '$' && inHash[1] == '2' &&
           (inHash[2] == 'a' || inHash[2] == 'b' || inHash[2] == 'y') && inHash[3] == '$';
}

// crypt_r's work area is large (tens of kilobytes): keep it off the stack of fibers.
struct PasswordHashCryptData {
    struct crypt_data fData;
};

}  // namespace

VError HashGenerate(const VString& inPassword, const VPasswordHashOptions& inOptions, VString& outHash)
{
    outHash.Clear();
    if (inOptions.fAlgorithm == nullptr || std::strcmp(inOptions.fAlgorithm, "bcrypt") != 0 || inOptions.fCost < 4 ||
        inOptions.fCost > 31)
        return vThrowError(VE_BAD_ARGUMENT);
    // A null rbytes lets libxcrypt draw the salt from the system's random source.
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    if (crypt_gensalt_rn("$2b$", (unsigned long)inOptions.fCost, nullptr, 0, setting, sizeof(setting)) == nullptr)
        return vThrowError(VE_CRYPTO_FAILED);
    std::string password = inPassword.ToUTF8();
    auto data = std::make_unique<PasswordHashCryptData>();
    std::memset(&data->fData, 0, sizeof(data->fData));
    const char* hash = crypt_r(password.c_str(), setting, &data->fData);
    OPENSSL_cleanse(password.data(), password.size());
    if (hash == nullptr || hash[0] == '*') {
        OPENSSL_cleanse(&data->fData, sizeof(data->fData));
        return vThrowError(VE_CRYPTO_FAILED);
    }
    outHash.FromUTF8(hash);
    OPENSSL_cleanse(&data->fData, sizeof(data->fData));
    return VE_OK;
}

VError HashGenerate(const VString& inPassword, const VJSONObject* inOptions, VString& outHash)
{
    VPasswordHashOptions options;
    std::string algorithm = "bcrypt";
    if (inOptions != nullptr) {
        VJSONValue value = inOptions->GetProperty(VString("algorithm"));
        if (value.IsString())
            algorithm = value.GetString().ToUTF8();
        else if (!value.IsUndefined()) {
            outHash.Clear();
            return vThrowError(VE_BAD_ARGUMENT);
        }
        value = inOptions->GetProperty(VString("cost"));
        if (value.IsNumber()) {
            Real cost = value.GetNumber();
            options.fCost = (cost >= 4 && cost <= 31 && cost == Real(sLONG(cost))) ? sLONG(cost) : -1;
        } else if (!value.IsUndefined()) {
            options.fCost = -1;
        }
    }
    options.fAlgorithm = algorithm.c_str();
    return HashGenerate(inPassword, options, outHash);
}

bool HashVerify(const VString& inPassword, const VString& inHash)
{
    std::string hash = inHash.ToUTF8();
    if (!PasswordHashIsBcrypt(hash))
        return false;
    std::string password = inPassword.ToUTF8();
    auto data = std::make_unique<PasswordHashCryptData>();
    std::memset(&data->fData, 0, sizeof(data->fData));
    const char* computed = crypt_r(password.c_str(), hash.c_str(), &data->fData);
    OPENSSL_cleanse(password.data(), password.size());
    bool match = computed != nullptr && computed[0] != '*' && std::strlen(computed) == hash.size() &&
                 CRYPTO_memcmp(computed, hash.data(), hash.size()) == 0;
    OPENSSL_cleanse(&data->fData, sizeof(data->fData));
    return match;
}

}  // namespace qov
