// The internal dialog database of the tests: every form of resources/dialogs stored as a named
// 'FOZq' resource of a fresh container, installed as the program's internal dialog forms.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/dialogs/VZqDialog.h"
#include "resources/resman/tests/ResmanTestSupport.h"

class DialogForms {
public:
    DialogForms()
    {
        std::string path = fFolder.File("Dialogs.ZqS");
        restest::MakeStructure(path);
        restest::FileRef file(path);
        fContainer = fManager.OpenDBZq(file.f, nullptr, false);
        if (fContainer == nullptr)
            return;
        std::vector<std::filesystem::path> forms;
        for (const auto& entry : std::filesystem::directory_iterator(ZQ_DIALOG_FORMS_DIR))
            if (entry.path().extension() == ".json")
                forms.push_back(entry.path());
        std::sort(forms.begin(), forms.end());
        qov::sLONG id = 1;
        for (const auto& form : forms) {
            std::ifstream in(form);
            std::stringstream text;
            text << in.rdbuf();
            const std::string json = text.str();
            fContainer->AddResData(json.data(), qov::sLONG(json.size()), qov::FourCC("FOZq"), id, nullptr, nullptr, true);
            fContainer->SetResName(qov::FourCC("FOZq"), id, qov::VString(form.stem().string()));
            fNames.push_back(form.stem().string());
            ++id;
        }
        VZqDialog::SetInternalDialogForms(fContainer);
    }
    ~DialogForms()
    {
        VZqDialog::SetInternalDialogForms(nullptr);
        if (fContainer != nullptr)
            fContainer->Close(false);
    }
    const std::vector<std::string>& GetNames() const { return fNames; }

private:
    restest::TempFolder fFolder;
    CPseudoResManager fManager;
    CPseudoResDBZq* fContainer = nullptr;
    std::vector<std::string> fNames;
};
