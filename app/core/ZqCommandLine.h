// The program's command line: the options it declares and what a parse leaves for the start-up.
#pragma once

#include "platform/fundo/strings/VString.h"

namespace qov {
class VCommandLineParser;
}

// What the command line asked to open or show. Empty texts were not given.
struct VZqStartupOptions {
    qov::VString fStructure;
    qov::VString fData;
    qov::VString fCustomDialog;
    qov::VString fCustomDialogParam;
};

// Declares the options, parses, and fills ioOptions. Answers the parser's result: 0 go on, 2 stop
// (help or version printed), anything else an error the parser reported. Up to two positional
// paths follow the options: the structure, and the data only when there are exactly two; they
// replace "structure" and "data".
qov::sLONG ParseZqCommandLine(qov::VCommandLineParser& ioParser, const qov::VString& inVersion,
                              VZqStartupOptions& ioOptions);
