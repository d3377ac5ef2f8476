// What the dialog tests run on: the processes, the headless window system on one screen, the
// answers queued for the dialogs, and the transcript of what was shown and answered.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/dialogs/VZqDialog.h"
#include "app/menus/native/ZqNativeWindows.h"
#include "app/processes/VZqScheduler.h"
#include "app/windows/ZqProcessWindows.h"
#include "platform/fenestra/VScreen.h"
#include "platform/fenestra/VWindowMgr.h"

class HeadlessDialogRun {
protected:
    void StartHeadlessRun()
    {
        qov::VWindowMgr::Reset();
        qov::VScreenMgr::SetScreens({{qov::VRect(0, 0, 1024, 768), 22}});
        initprocesses();
        InitZqWindows();
        InitZqNativeWindows();
        VZqDialog::ClearHeadlessAnswers();
        qov::VWindowMgr::SetTranscript([this](const std::string& inLine) { fTranscript.push_back(inLine); });
    }
    void StopHeadlessRun()
    {
        qov::VWindowMgr::SetTranscript(nullptr);
        VZqDialog::ClearHeadlessAnswers();
        qov::VWindowMgr::Reset();
        DeinitZqWindows();
        deinitprocesses();
        qov::VScreenMgr::Reset();
    }
    static void Answer(std::initializer_list<const char*> inAnswers)
    {
        for (const char* answer : inAnswers)
            VZqDialog::QueueHeadlessAnswer(qov::VString(answer));
    }
    bool Logged(const std::string& inLine) const
    {
        return std::find(fTranscript.begin(), fTranscript.end(), inLine) != fTranscript.end();
    }

    std::vector<std::string> fTranscript;
};
