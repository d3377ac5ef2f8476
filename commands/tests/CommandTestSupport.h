// Runs method texts through the language object with the commands of this folder registered, and
// reads the process variables they leave.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "dbbinding/language/VDBLanguageContext_interpreted.h"
#include "dbbinding/language/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/syntax/Formula.h"
#include "language/syntax/VZqTokens.h"
#include "language/tests/LexTestSupport.h"
#include "language/values/ArrayElements.h"
#include "language/values/LanguageValue.h"
#include "language/values/ValueAssign.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/strings/VString.h"

class CommandTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sLanguage = new VLegacyLanguage;
        ASSERT_TRUE(sLanguage->Init(std::string(ZQ_RESOURCES_DIR) + "/gram.zqsyntax"));
        VLegacyLanguage::Set(sLanguage);
        sVocabulary = new LexTestVocabulary;
        SetZqLanguageVocabulary(sVocabulary);
    }
    static void TearDownTestSuite()
    {
        SetZqLanguageVocabulary(nullptr);
        delete sVocabulary;
        VLegacyLanguage::Set(nullptr);
        delete sLanguage;
    }
    void SetUp() override { MakeContext(true); }
    void TearDown() override { DropContext(); }

    void MakeContext(bool unicode)
    {
        fRoot = new VDBLanguageRoot_interpreted(unicode);
        fContext = new VDBLanguageContext_interpreted(fRoot);
        qov::VErrorTaskContext::GetCurrent().FlushLastContext();
    }
    void DropContext()
    {
        qov::VErrorTaskContext::GetCurrent().FlushLastContext();
        fContext->Release();
        fRoot->Release();
    }

    // Tokenises the method text (lines separated by "\r") into project method name.
    void AddMethod(const char* name, const std::string& text)
    {
        const qov::VString source(text);
        int16_t error = 0;
        VZqTokens* tokens = VZqTokens::CreateTokens(nullptr, source, &error);
        ASSERT_NE(tokens, nullptr) << text;
        std::vector<Handle> lines;
        for (int32_t n = 1; n <= tokens->GetCount(); ++n) {
            Handle copy = nullptr;
            ASSERT_EQ(handletohandle(tokens->GetLine(n), copy), 0);
            lines.push_back(copy);
        }
        tokens->Release();
        fRoot->AddProjectMethod(qov::VString(name), lines);
    }
    // Runs the text as a method with the given parameters ($1 ...); the pending error code after.
    int16_t Run(const std::string& text, std::vector<champvar>* params = nullptr)
    {
        AddMethod("m", text);
        int16_t code;
        if (params == nullptr) {
            code = fContext->ExecuteProjectMethod(qov::VString("m"), -1, nullptr);
        } else {
            code = fContext->ExecuteProjectMethod(qov::VString("m"), int32_t(params->size()) - 1, params->data());
        }
        fContext->SetError(0);
        qov::VErrorTaskContext::GetCurrent().FlushLastContext();
        return code;
    }

    // The process variable, or kind 5 when missing (a shallow look: not to be disposed).
    const champvar* Var(const char* name)
    {
        uint8_t raw[256];
        VStringToTokenString(qov::VString(name), raw, sizeof raw);
        return fContext->GetVariableValue(1, raw, 0);
    }
    uint8_t Kind(const char* name)
    {
        const champvar* v = Var(name);
        return v != nullptr ? v->typ : uint8_t(kCV_Undefined);
    }
    double Number(const char* name)
    {
        const champvar* v = Var(name);
        double x = -99999;
        if (v != nullptr)
            CVToReal(*v, x, true);
        return x;
    }
    std::string Text(const char* name)
    {
        const champvar* v = Var(name);
        qov::VString s;
        if (v != nullptr)
            CVToString(*v, s);
        return s.ToUTF8();
    }
    static std::string ElementText(const champvar& e)
    {
        if (e.typ == kCV_Boolean)
            return e.boolean ? "true" : "false";
        if (e.typ == kCV_Date)
            return std::to_string(e.date.year) + "-" + std::to_string(e.date.month) + "-" + std::to_string(e.date.day);
        double x = 0;
        if (IsNumericalKind(e.typ) || e.typ == kCV_Time) {
            CVToReal(e, x, false);
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%g", x);
            return buffer;
        }
        qov::VString s;
        CVToString(e, s);
        return s.ToUTF8();
    }
    // The elements of an array variable as texts, from element 1.
    std::vector<std::string> Elements(const char* name)
    {
        std::vector<std::string> out;
        const champvar* v = Var(name);
        if (v == nullptr || !IsArrayKind(v->typ))
            return out;
        for (int32_t i = 1; i <= GetArraySize(*v); ++i) {
            champvar e;
            if (GetArrayCVElem(*v, i, e) != 0) {
                out.push_back("?");
                continue;
            }
            out.push_back(ElementText(e));
            DisposeCV(e);
        }
        return out;
    }

    static VLegacyLanguage* sLanguage;
    static LexTestVocabulary* sVocabulary;
    VDBLanguageRoot* fRoot = nullptr;
    VDBLanguageContext* fContext = nullptr;
};

using Strings = std::vector<std::string>;
