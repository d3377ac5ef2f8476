// The application command: a four-character code with its menu, item, text and reference.
#pragma once

#include <cstdint>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

// What a menu choice or the program asks the application to do ('CLOS', 'COPY', 'QUIT' …). The
// reference names the window the command is for (its window number), 0 for none.
class VZqCommand : public qov::VObject, public qov::IRefCountable {
public:
    VZqCommand(qov::OsType code, int16_t menu, int32_t item, const qov::VString& text, int32_t reference = 0)
        : fCode(code), fMenu(menu), fItem(item), fText(text), fReference(reference)
    {
    }

    qov::OsType GetCode() const { return fCode; }
    int16_t GetMenuNumber() const { return fMenu; }
    int32_t GetItem() const { return fItem; }
    const qov::VString& GetText() const { return fText; }
    int32_t GetReference() const { return fReference; }

private:
    qov::OsType fCode;
    int16_t fMenu;
    int32_t fItem;
    qov::VString fText;
    int32_t fReference;
};
