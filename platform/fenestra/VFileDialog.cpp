// File dialogs answered headless.
#include "platform/fenestra/VFileDialog.h"

#include "platform/fenestra/VHeadlessAnswers.h"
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

}  // namespace

VFile* VFileDialog::PutFile(const VString& inFileKind, const VString& inProposedName)
{
    VString shown(inFileKind);
    shown += ": ";
    shown += inProposedName;
    const VString answer = FileAnswers().Show(shown).value_or(VString());
    VFilePath path;
    if (answer.IsEmpty() || !path.FromFullPath(answer, FPS_POSIX) || !path.IsFile()) {
        VWindowMgr::Trace("save dialog " + inProposedName.ToUTF8() + " canceled");
        return nullptr;
    }
    VWindowMgr::Trace("save dialog " + inProposedName.ToUTF8() + " answered " + answer.ToUTF8());
    return new VFile(path);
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
