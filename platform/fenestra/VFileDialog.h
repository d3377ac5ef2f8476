// File dialogs: where to save a document, answered headless from a queue a test fills; without an
// answer the dialog is cancelled.
#pragma once

#include <vector>

#include "platform/fundo/strings/VString.h"

namespace qov {

class VFile;

class VFileDialog {
public:
    VFileDialog() = delete;

    // Asks where to save a document of a type (a type identifier such as "public.xml"), proposing
    // a name: the file chosen (a new reference), null when the user cancels.
    static VFile* PutFile(const VString& inFileKind, const VString& inProposedName);
    // The answer of the next dialog: a full path (POSIX form), or an empty text to cancel.
    static void PushAnswer(const VString& inPosixPath);
    static void ClearAnswers();
    // What the dialogs shown so far proposed, "kind: name", oldest first.
    static std::vector<VString> GetShownDialogs();
};

}  // namespace qov
