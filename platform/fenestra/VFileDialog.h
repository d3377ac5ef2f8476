// File dialogs: which document to open and where to save one. Each dialog is a movable modal
// window, titled with its prompt, open while it waits for its answer; headless, the answer comes
// from a queue a test fills, and without an answer the dialog is cancelled.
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
    // The same with a prompt, a folder to start in (a full path, POSIX form; empty for the last
    // one) and the dialog's option bits.
    static VFile* PutFile(const VString& inFileKind, const VString& inProposedName, const VString& inPrompt,
                          const VString& inDefaultFolder, uLONG inOptions);
    // Asks which document to open among the files of the types: the file chosen (a new
    // reference), null when the user cancels.
    static VFile* GetFile(const std::vector<VString>& inFileKinds, const VString& inPrompt,
                          const VString& inDefaultFolder, uLONG inOptions);
    // The answer of the next dialog: a full path (POSIX form), or an empty text to cancel.
    static void PushAnswer(const VString& inPosixPath);
    static void ClearAnswers();
    // What the dialogs shown so far proposed, oldest first: "kind: name" for a save dialog,
    // "open kind|kind: prompt" for an open dialog.
    static std::vector<VString> GetShownDialogs();
};

}  // namespace qov
