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

#include "app/database/VZqDatabase_dialzq.h"
#include "app/dialogs/VZqDialog.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "app/menus/native/ZqNativeWindows.h"
#include "app/processes/VZqScheduler.h"
#include "app/windows/ZqProcessWindows.h"
#include "platform/fenestra/VEventQueue.h"
#include "platform/fenestra/VScreen.h"
#include "platform/fenestra/VWindowMgr.h"
#include "resources/resman/tests/ResmanTestSupport.h"

// The headless window system of a dialog test: one 1024 by 768 screen with a 22-point menu bar,
// no event left over, the processes, the window registry and the native windows, no answer queued.
inline void StartHeadlessDialogs()
{
    qov::VWindowMgr::Reset();
    qov::VScreenMgr::SetScreens({{qov::VRect(0, 0, 1024, 768), 22}});
    qov::VEventQueue::Get()->FlushEvents();
    initprocesses();
    InitZqWindows();
    InitZqNativeWindows();
    VZqDialog::ClearHeadlessAnswers();
}

inline void StopHeadlessDialogs()
{
    VZqDialog::ClearHeadlessAnswers();
    qov::VWindowMgr::Reset();
    DeinitZqWindows();
    deinitprocesses();
    qov::VScreenMgr::Reset();
}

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
        if (fDatabase.Get() != nullptr) {
            VZqDialog::SetLanguageContextSource(nullptr);
            sDatabase = nullptr;
            fDatabase = nullptr;
        }
        VZqDialog::SetInternalDialogForms(nullptr);
        if (fContainer != nullptr)
            fContainer->Close(false);
    }
    const std::vector<std::string>& GetNames() const { return fNames; }

    // Opens the forms as the internal dialog database, which gives each dialog a language context
    // of its own as the program does; false when it does not open.
    bool OpenAsDialogDatabase()
    {
        if (fContainer == nullptr)
            return false;
        fDatabase.Adopt(new VZqDatabase_dialzq(fContainer));
        if (!fDatabase->_Open())
            return false;
        sDatabase = fDatabase.Get();
        VZqDialog::SetLanguageContextSource([](VZqDialog*) -> VDBLanguageContext* {
            return sDatabase != nullptr ? sDatabase->CreateDialogLanguageContext() : nullptr;
        });
        return true;
    }

private:
    restest::TempFolder fFolder;
    CPseudoResManager fManager;
    CPseudoResDBZq* fContainer = nullptr;
    std::vector<std::string> fNames;
    qov::VRefPtr<VZqDatabase_dialzq> fDatabase;
    static inline VZqDatabase_dialzq* sDatabase = nullptr;
};
