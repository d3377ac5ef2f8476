// Digests against published vectors, Base64, and bcrypt password hashes.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/fundo/crypto/VChecksum.h"
#include "platform/fundo/crypto/VPasswordHash.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/streams/VMemoryBuffer.h"
#include "platform/fundo/strings/VString.h"

using namespace qov;

TEST(CryptoTest, DigestsMatchPublishedVectors)
{
    struct Case {
        EChecksumAlgorithm algorithm;
        const char* input;
        const char* hex;
    };
    const Case cases[] = {
        {eCK_MD5, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {eCK_MD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {eCK_SHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {eCK_SHA256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {eCK_SHA512, "abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        VString hex;
        EXPECT_EQ(VChecksum::GetChecksumAsHexa(c.algorithm, c.input, std::strlen(c.input), hex), VE_OK);
        EXPECT_EQ(hex.ToUTF8(), c.hex);
    }
    // Parts give the digest of the whole, and the object starts over after Finish.
    VChecksumSHA256 checksum;
    checksum.Update("a", 1);
    checksum.Update("bc", 2);
    uBYTE digest[32];
    ASSERT_EQ(checksum.Finish(digest), VE_OK);
    VString hex;
    VChecksum::EncodeChecksumHexa(digest, sizeof(digest), hex);
    EXPECT_EQ(hex.ToUTF8(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    checksum.Update("abc", 3);
    uBYTE again[32];
    ASSERT_EQ(checksum.Finish(again), VE_OK);
    EXPECT_EQ(std::memcmp(digest, again, 32), 0);

    VString base64;
    VChecksumMD5::GetChecksumAsBase64("abc", 3, base64);
    EXPECT_EQ(base64.ToUTF8(), "kAFQmDzST7DWlj99KOF/cg==");
}

TEST(CryptoTest, Base64RoundTripsAndRefusesBadText)
{
    const char* vectors[][2] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
    for (auto& v : vectors) {
        SCOPED_TRACE(v[0]);
        VString text;
        VBase64::Encode(v[0], std::strlen(v[0]), text);
        EXPECT_EQ(text.ToUTF8(), v[1]);
        VMemoryBuffer decoded;
        ASSERT_TRUE(VBase64::Decode(text, decoded));
        EXPECT_EQ(std::string(static_cast<const char*>(decoded.GetDataPtr()), decoded.GetDataSize()), v[0]);
    }
    VMemoryBuffer decoded;
    EXPECT_TRUE(VBase64::Decode(VString("Zm9v\r\nYmFy"), decoded));   // line breaks are skipped
    EXPECT_EQ(decoded.GetDataSize(), 6u);
    for (const char* bad : {"Zm9", "Zm9v!", "Z=9v", "Zg==Zg==", "Z==="}) {
        SCOPED_TRACE(bad);
        VMemoryBuffer out;
        EXPECT_FALSE(VBase64::Decode(VString(bad), out));
        EXPECT_EQ(out.GetDataSize(), 0u);
    }
    // Encoding appends to what the buffer holds.
    VMemoryBuffer buffer;
    buffer.AddData("x:", 2);
    EXPECT_TRUE(VBase64::Encode("foo", 3, buffer));
    EXPECT_EQ(std::string(static_cast<const char*>(buffer.GetDataPtr()), buffer.GetDataSize()), "x:Zm9v");
}

TEST(CryptoTest, BcryptGenerateAndVerify)
{
    StErrorContextInstaller errors(false);
    VString hash;
    VPasswordHashOptions options;
    options.fCost = 4;   // the smallest cost keeps the test quick; the default is 10
    ASSERT_EQ(HashGenerate(VString("p\xC3\xA4ss word"), options, hash), VE_OK);
    EXPECT_EQ(hash.GetLength(), 60);
    EXPECT_EQ(hash.ToUTF8().substr(0, 7), "$2b$04$");
    EXPECT_TRUE(HashVerify(VString("p\xC3\xA4ss word"), hash));
    EXPECT_FALSE(HashVerify(VString("P\xC3\xA4ss word"), hash));
    EXPECT_FALSE(HashVerify(VString(""), hash));

    VString second;
    ASSERT_EQ(HashGenerate(VString("p\xC3\xA4ss word"), options, second), VE_OK);
    EXPECT_NE(hash.ToUTF8(), second.ToUTF8());   // a fresh salt each time

    // A hash made elsewhere in the older "$2a$" form.
    EXPECT_TRUE(HashVerify(VString("U*U"), VString("$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW")));
    EXPECT_FALSE(HashVerify(VString("U*U"), VString("not a hash")));
    EXPECT_FALSE(HashVerify(VString("U*U"), VString("")));

    options.fCost = 3;
    EXPECT_EQ(HashGenerate(VString("x"), options, hash), VE_BAD_ARGUMENT);
    EXPECT_TRUE(hash.IsEmpty());
    VPasswordHashOptions other;
    other.fAlgorithm = "md5";
    EXPECT_EQ(HashGenerate(VString("x"), other, hash), VE_BAD_ARGUMENT);
}

TEST(CryptoTest, BcryptOptionsFromAJSONObject)
{
    StErrorContextInstaller errors(false);
    VRefPtr<VJSONObject> options(new VJSONObject(), VRefPtr<VJSONObject>::AdoptTag{});
    options->SetProperty(VString("algorithm"), VJSONValue("bcrypt"));
    options->SetProperty(VString("cost"), VJSONValue(Real(5)));
    VString hash;
    ASSERT_EQ(HashGenerate(VString("secret"), options.Get(), hash), VE_OK);
    EXPECT_EQ(hash.ToUTF8().substr(0, 7), "$2b$05$");
    EXPECT_TRUE(HashVerify(VString("secret"), hash));

    options->SetProperty(VString("cost"), VJSONValue(Real(4.5)));
    EXPECT_EQ(HashGenerate(VString("secret"), options.Get(), hash), VE_BAD_ARGUMENT);
    options->SetProperty(VString("cost"), VJSONValue(Real(4)));
    options->SetProperty(VString("algorithm"), VJSONValue("scrypt"));
    EXPECT_EQ(HashGenerate(VString("secret"), options.Get(), hash), VE_BAD_ARGUMENT);
}
