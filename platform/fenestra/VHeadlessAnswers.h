// What a headless run answers to the dialogs of one kind (alerts, file dialogs): answers a test
// queued, taken oldest first, and what each dialog showed.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/fundo/strings/VString.h"

namespace qov {

template <typename Answer>
class VHeadlessAnswers {
public:
    // Notes what the dialog shows and takes the next answer, none when none was queued.
    std::optional<Answer> Show(const VString& inShown)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fShown.push_back(inShown);
        if (fAnswers.empty())
            return std::nullopt;
        Answer answer = fAnswers.front();
        fAnswers.pop_front();
        return answer;
    }
    void Push(const Answer& inAnswer)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fAnswers.push_back(inAnswer);
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fAnswers.clear();
    }
    std::vector<VString> GetShown() const
    {
        std::lock_guard<std::mutex> lock(fMutex);
        return fShown;
    }

private:
    mutable std::mutex fMutex;
    std::deque<Answer> fAnswers;
    std::vector<VString> fShown;
};

}  // namespace qov
