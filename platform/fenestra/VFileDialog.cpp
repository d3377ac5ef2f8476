// File dialogs answered headless.
#include "platform/fenestra/VFileDialog.h"

#include "platform/fenestra/VHeadlessAnswers.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFilePath.h"

namespace qov {

namespace {

VHeadlessAnswers<VString>& FileAnswers()
{
    static VHeadlessAnswers<VString> answers;
    return answers;
}

// Shows the dialog's window while the answer is taken; the chosen path, empty when cancelled.
VString Ask(const VString& inShown, const VString& inTitle)
{
    VWindow* window = VWindowMgr::CreateWindow(WC_MovableModal, 0, VRect(0, 0, 480, 320), inTitle);
    if (window != nullptr)
        window->Show();
    const VString answer = FileAnswers().Show(inShown).value_or(VString());
    if (window != nullptr)
        window->Close();
    return answer;
}

VFile* FileOf(const VString& inAnswer, const char* inWhat, const VString& inShown)
{
    VFilePath path;
    if (inAnswer.IsEmpty() || !path.FromFullPath(inAnswer, FPS_POSIX) || !path.IsFile()) {
        VWindowMgr::Trace(std::string(inWhat) + " " + inShown.ToUTF8() + " canceled");
        return nullptr;
    }
    VWindowMgr::Trace(std::string(inWhat) + " " + inShown.ToUTF8() + " answered " + inAnswer.ToUTF8());
    return new VFile(path);
}

}  // namespace

VFile* VFileDialog::PutFile(const VString& inFileKind, const VString& inProposedName)
{
    return PutFile(inFileKind, inProposedName, VString(), VString(), 0);
}

VFile* VFileDialog::PutFile(const VString& inFileKind, const VString& inProposedName, const VString& inPrompt,
                            const VString& inDefaultFolder, uLONG inOptions)
{
    VString shown(inFileKind);
    shown += ": ";
    shown += inProposedName;
    VString answer = Ask(shown, inPrompt.IsEmpty() ? inProposedName : inPrompt);
    // A bare name is saved in the folder the dialog started in.
    if (!answer.IsEmpty() && answer.GetCPointer()[0] != u'/' && !inDefaultFolder.IsEmpty()) {
        VFilePath folder;
        if (folder.FromFullPath(inDefaultFolder.EndsWith(VString("/")) ? inDefaultFolder : inDefaultFolder + VString("/"),
                                FPS_POSIX))
            answer = VFilePath(folder, answer, FPS_POSIX).GetPath(FPS_POSIX);
    }
    return FileOf(answer, "save dialog", inProposedName);
}

VFile* VFileDialog::GetFile(const std::vector<VString>& inFileKinds, const VString& inPrompt,
                            const VString& inDefaultFolder, uLONG inOptions)
{
    VString shown("open ");
    for (size_t i = 0; i < inFileKinds.size(); ++i) {
        if (i > 0)
            shown += "|";
        shown += inFileKinds[i];
    }
    shown += ": ";
    shown += inPrompt;
    return FileOf(Ask(shown, inPrompt), "open dialog", inPrompt);
}

void VFileDialog::PushAnswer(const VString& inPosixPath)
{
    FileAnswers().Push(inPosixPath);
}

void VFileDialog::ClearAnswers()
{
    FileAnswers().Clear();
}

std::vector<VString> VFileDialog::GetShownDialogs()
{
    return FileAnswers().GetShown();
}

}  // namespace qov
