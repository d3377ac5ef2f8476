// The form event commands: the code of the event a form's or an object's method is running for,
// and the tests on it.
#include "language/interpreter/CommandImplementations.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/RuntimeZqLink.h"

namespace {

// The event the running method was called for; 0 outside a form event.
int32_t CurrentFormEvent(const runtimezqLink& link)
{
    return link.fBlock != nullptr ? link.fBlock->GetEventCode() : 0;
}

}  // namespace

void do_GetLayoutEvent(runtimezqLink& link)
{
    returnLong(link, CurrentFormEvent(link));
}
ZQ_COMMAND(do_GetLayoutEvent, kMainOnly);

// Each command number asks one question of the current form event.
void do_flags(runtimezqLink& link)
{
    const int32_t event = CurrentFormEvent(link);
    bool answer = false;
    switch (link.fCommand) {
        case 29: answer = event == 1 || event == 8; break;
        case 30:
            switch (event) {
                case 2: case 4: case 8: case 13: case 14: case 15: case 18: case 19: case 20: case 22: case 23:
                case 25: case 26:
                    answer = true;
                    break;
                default:
                    break;
            }
            break;
        case 31: answer = event == 3; break;
        case 112: answer = event == 5; break;
        case 113: answer = event == 6; break;
        case 191: answer = event == 7; break;
        case 328: answer = event == 10; break;
        case 346: answer = event == 11; break;
        case 347: answer = event == 12; break;
        default: break;
    }
    returnBool(link, answer);
}
ZQ_COMMAND(do_flags, kMainOnly);
