// A method's text as the structure stores it: its tokens packed in the program's own byte order.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "language/syntax/VZqTokens.h"
#include "platform/fundo/strings/VString.h"

// Adds a test failure (and leaves outPacked empty) when the text does not tokenise.
inline void PackMethodText(const char* inText, std::vector<uint8_t>& outPacked)
{
    outPacked.clear();
    int16_t error = 0;
    VZqTokens* tokens = VZqTokens::CreateTokens(static_cast<VDBZqTableProxy*>(nullptr), qov::VString(inText), &error);
    ASSERT_NE(tokens, nullptr) << error;
    EXPECT_TRUE(tokens->Pack(outPacked, true, false));
    tokens->Release();
}
