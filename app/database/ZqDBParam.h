// Database parameters by selector: the one entry behind the language's commands that read and set
// a numbered parameter (a setting of the database, a live setting of the web server or the
// engine, an option of the calling process or of a table), and the request that forwards them
// from a remote client to its server.
#pragma once

/*
** REQUEST 71 (a remote client's forwarded selector), in the connection's byte order:
**   body    u8 set (1 set, 0 read), s16 table number, s32 selector, s32 value
**   reply   s32 result
** The server answers only authenticated sessions of its database (see VZqServerDispatcher) and
** sets a parameter only for a session of an administrator; any refusal reads as 0 on the client.
*/

#include <functional>
#include <memory>

#include "network/VZqServerRequests.h"
#include "platform/fundo/base/Types.h"
#include "platform/fundo/tasks/VTaskTypes.h"

namespace qov {
class VPreferences;
class VString;
}  // namespace qov
class VDBLanguageContext;
class VZqDatabase;

constexpr int16_t kZqRequestGetSetDBParam = 71;

// A settings writer on a database as the selectors use it: the settings level it writes into, none
// when it could not take one (the database settings lock is held elsewhere). Destroying it stores
// what was written.
class IZqSettingsWriter {
public:
    virtual ~IZqSettingsWriter() = default;
    virtual qov::VPreferences* GetSettings() const = 0;
};

// How the selectors reach a database's settings: the settings reads take (not retained, none when
// the database has none: the keys' defaults answer; without this function, the effective settings
// of an application database), and a new writer for a change (none: the change cannot be
// stored). Installed by the program with its settings writer.
struct ZqDBParamSettingsAccess {
    std::function<qov::VPreferences*(VZqDatabase*)> fCurrentSettings;
    std::function<std::unique_ptr<IZqSettingsWriter>(VZqDatabase*)> fNewWriter;
};
void SetZqDBParamSettingsAccess(ZqDBParamSettingsAccess inAccess);

// Reads (inSet false) or sets the parameter; the result is mostly the value before the call. The
// invalid flag (cleared at entry) tells an unknown selector, a refused value or a value that could
// not be stored. A remote client runs some selectors itself and sends the others to its server.
qov::sLONG GetSetDBParam(qov::sWORD inTable, qov::sLONG inSelector, bool inSet, qov::sLONG inValue, bool* outInvalid,
                         qov::VString* ioText, VZqDatabase* inDatabase, VDBLanguageContext* inContext);
// The selectors run on this machine.
qov::sLONG GetSetDBParam_local(qov::sWORD inTable, qov::sLONG inSelector, bool inSet, qov::sLONG inValue,
                               bool* outInvalid, qov::VString* ioText, VZqDatabase* inDatabase,
                               VDBLanguageContext* inContext);
// The options a process kept for itself (selectors 13, 14, 46, 47, 49) go with it.
void ForgetProcessDBParams(qov::VTaskID inTask);
// The table options the processes kept for a database go when it closes.
void ForgetDatabaseDBParams(const VZqDatabase* inDatabase);
// Request 71 on the process's connection; 0 when it fails.
qov::sLONG SendGetSetDBParamRequest(qov::sWORD inTable, qov::sLONG inSelector, bool inSet, qov::sLONG inValue);

// The server's side of request 71 for its database.
class VZqDBParamServer : public IZqServerRequestHandler {
public:
    explicit VZqDBParamServer(VZqDatabase* inDatabase) : fDatabase(inDatabase) {}
    void Register(VZqServerDispatcher& ioDispatcher) { ioDispatcher.SetHandler(kZqRequestGetSetDBParam, this); }
    qov::VError HandleRequest(const VZqServerSession& inSession, int16_t inNumber, qov::VStream& inBody,
                              qov::VStream& outReply) override;

private:
    VZqDatabase* fDatabase;   // not retained
};
