// The program's language object, installed for the tests of a suite from a prototype file.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "language/interpreter/VLegacyLanguage.h"

class TestLanguage {
public:
    // Installs the language the prototype file describes, in place of any installed before; a
    // file that does not read fails the test.
    static void Install(const std::string& prototypes)
    {
        Remove();
        sLanguage = new VLegacyLanguage;
        ASSERT_TRUE(sLanguage->Init(prototypes));
        VLegacyLanguage::Set(sLanguage);
    }
    static VLegacyLanguage* Get() { return sLanguage; }
    static void Remove()
    {
        VLegacyLanguage::Set(nullptr);
        delete sLanguage;
        sLanguage = nullptr;
    }

private:
    static inline VLegacyLanguage* sLanguage = nullptr;
};
