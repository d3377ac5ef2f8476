// A fixture with the program's language object installed for the suite, and one database root
// and process context per test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "dbbinding/language/VDBLanguageContext_interpreted.h"
#include "dbbinding/language/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "platform/fundo/errors/VErrorContext.h"

class LanguageContextTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sLanguage = new VLegacyLanguage;
        ASSERT_TRUE(sLanguage->Init(std::string(ZQ_RESOURCES_DIR) + "/gram.zqsyntax"));
        VLegacyLanguage::Set(sLanguage);
    }
    static void TearDownTestSuite()
    {
        VLegacyLanguage::Set(nullptr);
        delete sLanguage;
        sLanguage = nullptr;
    }
    void SetUp() override
    {
        fRoot = new VDBLanguageRoot_interpreted(true);
        fContext = new VDBLanguageContext_interpreted(fRoot);
        qov::VErrorTaskContext::GetCurrent().FlushLastContext();
    }
    void TearDown() override
    {
        qov::VErrorTaskContext::GetCurrent().FlushLastContext();
        fContext->Release();
        fRoot->Release();
    }

    static inline VLegacyLanguage* sLanguage = nullptr;
    VDBLanguageRoot* fRoot = nullptr;
    VDBLanguageContext* fContext = nullptr;
};
