#include "app/dialogs/VZqEngineProgress.h"

using namespace qov;

namespace {
constexpr actionzq kStandardProgressAction = 255;
}

VZqEngineProgress::VZqEngineProgress()
    : fIndicator(VZqProgressIndicator::CreateStdProgress(kStandardProgressAction, VZqProgressIndicator::kDelayed),
                 VRefPtr<VZqProgressIndicator>::AdoptTag{})
{
}

void VZqEngineProgress::BeginSession(sLONG8 inMax, const VString& inTitle)
{
    if (fIndicator)
        fIndicator->BeginSession(inMax, inTitle, false);
}

bool VZqEngineProgress::Progress(sLONG8 inCurrent)
{
    if (fIndicator)
        fIndicator->Progress(inCurrent);
    return false;
}

void VZqEngineProgress::EndSession()
{
    if (fIndicator)
        fIndicator->EndSession();
}
