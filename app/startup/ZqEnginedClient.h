// How a built client finds its server at start and remembers it.
/*
** FILES (each a database shortcut, root "database_shortcut")
**
**   <package>/Database/EnginedServer.Zqlink   the server link: "server_database_name" and
**                                             "server_path" name the server; may hold a login
**   <preferences>/lastServer.xml               the server a read-only client reached last
**   <remote favorites>/<name>.mdp              the login ("user_name", "md5_password") per
**                                             published database name
**
** <package> is the parent of the executable's folder. Each file is rewritten from the bag read
** from it, so that keys the new values do not set keep theirs ("password" is never written).
** A database name may begin with "^"; the name handed out from the link follows the link's use of
** that character.
*/
#pragma once

#include <functional>
#include <vector>

#include "platform/fundo/strings/VString.h"

class VDatabaseStartupParameters;

// The server named by the link file: its path and the published name adjusted to the link's "^";
// the login (when asked) from the login file of the published name, else from the link. False
// without a link file, with an empty server name, or when the path names no host.
bool GetParamsEnginedClient(qov::VString& outAddress, qov::VString& outName, qov::VString* outUser,
                            qov::VString* outPassword, qov::VString* outDigest);
// Records the server in the link file (a read-only client: in "lastServer.xml"), unless
// inKeepServer points to true; with a whole login (all four pointers given) also the login file.
// Write failures are not reported.
bool SetParamsEnginedClient(qov::VString& inName, qov::VString& inAddress, qov::VString* inUser,
                            qov::VString* inPassword, qov::VString* inDigest, bool* inKeepServer);
void SaveParamsEnginedClientToPrefs(qov::VString& inName, qov::VString& inAddress, qov::VString* inUser,
                                    qov::VString* inPassword, qov::VString* inDigest, bool* inKeepServer);
// "lastServer.xml" into the parameters; false when it is missing or unreadable, or the program is
// no built client.
bool LoadParamsEnginedClient(VDatabaseStartupParameters& outParameters);

// The start-up search of a built client, and of a read-only one (which falls back on the server it
// reached last).
bool GetEngineClientDataBase(VDatabaseStartupParameters* ioParameters);
bool GetEngineClientDataBase_ReadOnly(VDatabaseStartupParameters* ioParameters);

// The server chosen in the connection dialog becomes the parameters' server (a non-read-only built
// client also records it in its link file); false when the user cancels.
bool SelectDatabase_remote(VDatabaseStartupParameters* ioParameters, bool inOption);
// The same for new parameters, on which the program then restarts; false when cancelled.
bool SelectRemoteDatabaseAndRelaunch(bool inOption);
// The opening of a read-only built client: the server the parameters name (unless the startup
// mode asks for the connection dialog at every start); when it cannot be reached, the user is told
// and, where the build allows it, picks other servers until one opens or they quit. The database
// opened, or null; outQuitRequested tells whether the user chose to quit. Any other application
// gets null.
class VZqDatabase_application;
VZqDatabase_application* TryInitMergedClientDbApp(VDatabaseStartupParameters* ioParameters, bool* outQuitRequested);

// --- What the search talks to
// A search for servers on the local network: a query is sent, the answers read later.
struct ZqDiscoveredServer {
    qov::VString fPublishedName;
    qov::VString fAddress;   // host and port
};
class IZqServerDiscovery {
public:
    virtual ~IZqServerDiscovery() = default;
    virtual bool Open() = 0;
    virtual void Query() = 0;
    virtual std::vector<ZqDiscoveredServer> ReadAnswers() = 0;
    virtual void Close() = 0;
};
// The search the program uses (not owned); none: built clients find no server on the network.
void SetServerDiscovery(IZqServerDiscovery* inDiscovery);
// The connection dialog: fills the name and address of the server chosen and whether its cache
// folder is to be cleared; false when cancelled. None installed: always cancelled.
using ZqServerConnectionDialog = std::function<bool(bool inOption, qov::VString& ioName, qov::VString& ioAddress,
                                                    bool& outClearCache)>;
void SetServerConnectionDialog(ZqServerConnectionDialog inDialog);
