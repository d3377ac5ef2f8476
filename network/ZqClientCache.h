// The description of a remote client's cache folder: "Cache.xml" in the folder lists every file
// below it, so that the client can tell which server files it already holds.
//
//   <cache>
//     <file path="sub/name.ext" size="1234" modified="2026-12-17T23:00:00Z"/>
//     ...
//   </cache>
//
// Paths are relative to the cache folder, with "/" between names; "Cache.xml" itself is not
// listed.
#pragma once

namespace qov {
class VFolder;
}

// Writes the folder's description. With inRebuild the folder is walked again in any case;
// without, a description that is already there and reads back is kept. False when the folder is
// missing or the description cannot be written.
bool BuildCacheFile(qov::VFolder* inCacheFolder, bool inRebuild);
