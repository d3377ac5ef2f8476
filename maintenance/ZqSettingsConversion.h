// The settings of a structure of an earlier release: read from the small resources and the
// parameters record where that release kept them, written as the current settings keys.
#pragma once

/*
** LEGACY SETTING RESOURCES (read from the older structure's container, values in the processor's
** byte order, 32-bit unless a size is given; a missing or too short resource gives the default)
**
**   'PRZq' 0        the parameters record (versions 10 to 17): flush delay in ticks at 44, and for
**                   versions 16 and 17 one byte per flag at 60 to 87 (see the source)
**   'mem!' -2..-8   cache sizes in bytes: maximum, minimum, reserved, percentage, fixed, adaptive
**   'LCKM' -1       1 byte: keep the cache in physical memory
**   'KEYS' -1       12 bytes: three shortcuts, key code in the low 16 bits, command bit 24,
**                   shift 25, alt 27, control 28
**   'RWDB', 'TBa2', 'TBar', 'PRPG', 'SHCW', 'FEc3', 'FEsu', 'WFSH', 'creg', 'RFUP', 'SEpo',
**   'eSSL', 'PUBL'  one flag or number each
**   'PBNM' -1       the publication name: a length byte, then the legacy code page's bytes
**   'schd' 1..3     three 16-bit scheduler values of the stand-alone, server and remote kinds
**   'ALDN' -1       34-byte records: "+" or "-" at 0, the address's length at 2, UTF-8 from 3
**   web servers     id -1 (and -2, -3) for the stand-alone server, -101 (-102, -103) for a remote
**                   client's: 'cook', 'wcgi', 'wjsc', 'tim!' (ticks), 'wprs', 'cset', 'xchr',
**                   'wpgo', 'wpgc' (bytes), 'wpas', 'wgen', 'eSSL', 'sslP', 'webl' (IPv4, first
**                   octet in the top byte), 'keAl', 'keMR', 'keTI'; 'wsla' -1 for both; 'wasw' and
**                   'wcpt' for the remote one only; 'SOse', 'SOna', 'SOpr' length-prefixed names
**   'vhos' 1, 101   the virtual hosts (a value bag of "WebVirtualHost" elements) of the new container
**   'EHRT' -1       the method comments are on; 'EHHI' -2 their template, UTF-16 from 12, its byte
**                   length at 8
*/

#include <cstdint>

#include "app/prefs/keys/PrefsKeyTypes.h"

class CPseudoResContainer;
namespace qov {
class VPreferences;
}

// The setting of the scheduler values of a kind: 1 stand-alone, 2 server, 3 remote client; null
// for another kind.
const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong>* GetSchedulerSettingKey(qov::sLONG inKind);
// Copies the 'schd' resources of an older structure into the three scheduler settings.
void ConvertSchedulerValuesToV12(CPseudoResContainer* inContainer, qov::VPreferences* inSettings);

// Writes the settings of an older structure (format version v, secondary version s) into the
// preferences: a value equal to what the preferences inherit is not stored, except where a
// setting of that release must be kept whatever the defaults say. Nothing without preferences.
// The new container is the converted structure's (the older one's for a conversion in place).
// Always true.
bool ConvertSettings(CPseudoResContainer* inOldContainer, uint8_t inVersion, uint8_t inSecondaryVersion,
                     qov::VPreferences* inPreferences, CPseudoResContainer* inNewContainer);
