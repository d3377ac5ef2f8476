// The tokenised lines of a method text, for tests that give a root its project methods.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "language/syntax/VZqTokens.h"
#include "platform/carbon/LegacyHandles.h"

// The lines belong to the caller (a root takes them with AddProjectMethod); none when the text
// does not tokenise.
inline std::vector<Handle> TokenizeMethodLines(const char* text)
{
    int16_t error = 0;
    VZqTokens* tokens = VZqTokens::CreateTokens(static_cast<VDBZqTableProxy*>(nullptr), qov::VString(text), &error);
    EXPECT_NE(nullptr, tokens) << error;
    std::vector<Handle> lines;
    for (int32_t n = 1; tokens != nullptr && n <= tokens->GetCount(); ++n) {
        Handle copy = nullptr;
        if (handle3handle(tokens->GetLine(n), copy))
            lines.push_back(copy);
    }
    if (tokens != nullptr)
        tokens->Release();
    return lines;
}
