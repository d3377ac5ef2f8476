// A cooperative task whose body is a function, for the tests that run code as a process.
#pragma once

#include <functional>
#include <utility>

#include "platform/fundo/tasks/VTask.h"

class FunctionTask : public qov::VTask {
public:
    explicit FunctionTask(std::function<void()> body)
        : qov::VTask(nullptr, 0, qov::eTaskStyleCooperative, nullptr), fBody(std::move(body))
    {
    }

protected:
    bool DoRun() override
    {
        fBody();
        return false;
    }

private:
    std::function<void()> fBody;
};
