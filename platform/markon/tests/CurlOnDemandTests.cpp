// The parser linked into the program loads libcurl the first time it needs it, not when it starts.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "platform/markon/xml/IXMLHandler.h"
#include "platform/markon/xml/VXMLParser.h"

#if defined(ZQ_XERCES_LINKED_IN)

extern "C" {
void* curl_easy_init();
void curl_easy_cleanup(void* easy);
int curl_easy_setopt(void* easy, int option, ...);
int curl_easy_getinfo(void* easy, int info, ...);
}

namespace {

bool CurlLoaded()
{
    for (const char* name : {"libcurl-gnutls.so.4", "libcurl.so.4"})
        if (void* handle = ::dlopen(name, RTLD_LAZY | RTLD_NOLOAD)) {
            ::dlclose(handle);
            return true;
        }
    return false;
}

class NoHandler : public qov::IXMLHandler {};

}  // namespace

TEST(CurlOnDemand, TheParserStartsAndParsesWithoutLibcurlWhichComesAtItsFirstUse)
{
    ASSERT_FALSE(CurlLoaded());
    qov::VXMLParser::Init();
    ASSERT_TRUE(qov::VXMLParser::Start());
    NoHandler handler;
    const std::string document = "<root><item a=\"1\">text</item></root>";
    EXPECT_TRUE(qov::VXMLParser().Parse(document.data(), qov::VSize(document.size()), &handler));
    EXPECT_FALSE(CurlLoaded());

    // The calls reach libcurl, options and answers passed through.
    void* easy = curl_easy_init();
    ASSERT_NE(easy, nullptr);
    EXPECT_TRUE(CurlLoaded());
    constexpr int kOptionURL = 10002, kOptionTimeout = 13, kInfoResponseCode = 0x200002;
    EXPECT_EQ(curl_easy_setopt(easy, kOptionURL, "file:///nonexistent"), 0);
    EXPECT_EQ(curl_easy_setopt(easy, kOptionTimeout, 5L), 0);
    EXPECT_EQ(curl_easy_setopt(easy, -1, 0L), 48);   // CURLE_UNKNOWN_OPTION
    long code = -1;
    EXPECT_EQ(curl_easy_getinfo(easy, kInfoResponseCode, &code), 0);
    EXPECT_EQ(code, 0);
    curl_easy_cleanup(easy);
    qov::VXMLParser::DeInit();
}

#endif
