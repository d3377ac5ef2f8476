// A fixture with the program's language object installed for the suite, and one database root
// and process context per test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "dbbinding/language/VDBLanguageContext_interpreted.h"
#include "dbbinding/language/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/QuietEvaluation.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/syntax/CParser.h"
#include "language/syntax/VZqFormulaBuilder.h"
#include "language/tests/TestLanguage.h"
#include "language/values/ValueAssign.h"
#include "platform/fundo/errors/VErrorContext.h"

class LanguageContextTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TestLanguage::Install(std::string(ZQ_RESOURCES_DIR) + "/gram.zqsyntax");
        sLanguage = TestLanguage::Get();
    }
    static void TearDownTestSuite()
    {
        TestLanguage::Remove();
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

    // Tokenises method text, one statement per line, with the object syntax; identifiers naming
    // one of methods become calls of that project method.
    static std::vector<calcrec> MethodLines(const std::string& text, const std::set<std::string>& methods = {})
    {
        std::vector<calcrec> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            CParser parser(true, nullptr, false, nullptr, 1);
            EXPECT_EQ(parser.Parse(nullptr, qov::VString(line.c_str()), false, nullptr), 0) << line;
            VZqFormulaBuilder builder;
            for (int32_t i = 0; i < parser.CountTokens(); ++i) {
                champoper token = parser.GetTokenByID(i)->fToken;
                if (token.kind == variab &&
                    methods.count(std::string(reinterpret_cast<const char*>(token.Bytes() + 3), token.At(2))) != 0)
                    token.kind = xproc;
                EXPECT_TRUE(builder.Put(token));
            }
            lines.push_back(builder.Create());
        }
        return lines;
    }

    // Runs the text as the project method "m"; the code it returns, with the error cleared after.
    int16_t RunText(const std::string& text, const std::set<std::string>& methods = {})
    {
        fRoot->AddProjectMethod(qov::VString("m"), MethodLines(text, methods));
        const int16_t code = fContext->ExecuteProjectMethod(qov::VString("m"), -1, nullptr);
        fContext->SetError(0);
        qov::VErrorTaskContext::GetCurrent().FlushLastContext();
        return code;
    }
    // The value of one expression in the test's context, as text; empty when it does not evaluate.
    std::string EvalText(const char* expression)
    {
        std::vector<calcrec> read = MethodLines(expression);
        champvar result;
        qov::VString text;
        if (wEvalExpression(fContext, read[0], result) == 0) {
            CVToString(result, text);
            DisposeCV(result);   // the result may share a variable's text
        }
        DisposeFormula(read[0]);
        return text.ToUTF8();
    }
    // The process variable of that name, none when there is none (not to be disposed).
    champvar* ProcessVariable(const char* name)
    {
        uint8_t raw[256];
        raw[0] = uint8_t(std::strlen(name));
        std::memcpy(raw + 1, name, raw[0]);
        return fContext->GetVariableValue(1, raw, 0);
    }

    // The process variable as a number, -99999 when there is none.
    double ProcessReal(const char* name)
    {
        const champvar* value = ProcessVariable(name);
        double x = -99999;
        if (value != nullptr)
            CVToReal(*value, x, false);
        return x;
    }
    // Moves the value into the process variable of that name; the value is left undefined.
    void SetProcessVariable(const char* name, champvar& value)
    {
        uint8_t raw[256];
        raw[0] = uint8_t(std::strlen(name));
        std::memcpy(raw + 1, name, raw[0]);
        ASSERT_EQ(fContext->SetVariable(1, raw, 0, &value, kSetValueMove), 0);
        value.typ = kCV_Undefined;
    }

    static inline VLegacyLanguage* sLanguage = nullptr;
    VDBLanguageRoot* fRoot = nullptr;
    VDBLanguageContext* fContext = nullptr;
};
