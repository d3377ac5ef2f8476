// A feedback for the engine's data tools that records what it is told, for the maintenance tests.
#pragma once

#include <string>
#include <vector>

#include "platform/dbzq/maintenance/IDBZq_DataToolsIntf.h"
#include "platform/dbzq/tests/EngineTestSupport.h"

namespace dbzqtest {

struct MaintenanceProblem {
    qov::sLONG fType, fNumber, fLevel;
    std::string fText;
};

// Records what the engine reports; can answer a stop at the n-th problem.
class RecordingFeedback : public IDBZq_DataToolsIntf {
public:
    VError AddProblem(const VValueBag& inProblem) override
    {
        MaintenanceProblem p{};
        inProblem.GetLong(DBZqProblemKeys::ProblemType, p.fType);
        inProblem.GetLong(DBZqProblemKeys::ErrorNumber, p.fNumber);
        inProblem.GetLong(DBZqProblemKeys::ErrorLevel, p.fLevel);
        VString text;
        inProblem.GetString(DBZqProblemKeys::ErrorText, text);
        p.fText = text.ToUTF8();
        fProblems.push_back(p);
        return fStopAtProblem > 0 && int(fProblems.size()) >= fStopAtProblem ? fStopError : VE_OK;
    }
    VError OpenProgression(const VString&, qov::sLONG8) override
    {
        ++fDepth;
        return VE_OK;
    }
    VError CloseProgression() override
    {
        --fDepth;
        return VE_OK;
    }
    VError Progress(qov::sLONG8 inCurrent, qov::sLONG8) override
    {
        ++fProgressCalls;
        return fStopOnProgress ? fStopError : VE_OK;
    }
    VError SetProgressTitle(const VString&) override { return VE_OK; }
    bool AcceptDotsInTableAndFieldNames() override { return fAcceptDots; }

    bool Has(qov::sLONG inType) const
    {
        for (const auto& p : fProblems)
            if (p.fType == inType)
                return true;
        return false;
    }
    bool Has(qov::sLONG inType, qov::sLONG inLevel) const
    {
        for (const auto& p : fProblems)
            if (p.fType == inType && p.fLevel == inLevel)
                return true;
        return false;
    }
    std::string Describe() const
    {
        std::string out;
        for (const auto& p : fProblems)
            out += std::to_string(p.fType) + "/" + std::to_string(p.fLevel) + ": " + p.fText + "\n";
        return out;
    }

    std::vector<MaintenanceProblem> fProblems;
    int fDepth = 0, fProgressCalls = 0, fStopAtProblem = 0;
    bool fStopOnProgress = false, fAcceptDots = true;
    VError fStopError = MAKE_VERROR(kCOMPONENT_TOOLBOX, 6);
};

}  // namespace dbzqtest
