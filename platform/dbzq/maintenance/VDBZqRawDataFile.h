// Opening a data or structure file raw for the maintenance tools, and compacting one into a new file.
#pragma once

#include <string>

#include "platform/dbzq/maintenance/CDBZqRawDataFile.h"

namespace dbzq {

class VDBZqBaseImpl;

// A raw file over the base's structure: the data file at inDataPath, or with an empty path the
// structure file itself. The base is retained. Null with outErr set when the file cannot be read
// as one of the engine's files.
CDBZqRawDataFile* NewRawDataFile(VDBZqBaseImpl* inBase, const std::string& inDataPath, qov::VError& outErr);

// Writes a compacted copy of the raw file at inTarget (which must not exist), checked record by
// record against the source; nothing is left at inTarget on failure. With inForgetJournal the copy
// no longer names a journal and starts its operation numbers over.
qov::VError CompactRawDataFileTo(CDBZqRawDataFile* inRaw, const std::string& inTarget, IDBZq_DataToolsIntf* inFeedback,
                                 bool inStopOnProblem, bool inForgetJournal);

}  // namespace dbzq
