// Class names of the toolbox core, for headers that only pass them around.
#pragma once

namespace qov {
class VObject;
class IRefCountable;
template <class T> class VRefPtr;
class VString;
class VInlineString;
class VValue;
class VValueSingle;
class VLong;
class VLong8;
class VWord;
class VByte;
class VReal;
class VFloat;
class VBoolean;
class VTime;
class VDuration;
class VUUID;
class VBlob;
class VEmpty;
class VValueBag;
class VJSONValue;
class VJSONObject;
class VJSONArray;
class VStream;
class VPtrStream;
class VConstPtrStream;
class VMemoryBuffer;
class VFile;
class VFolder;
class VFilePath;
class VURL;
class VFileDesc;
class VErrorBase;
class VIntlMgr;
class VCollator;
class VCompareOptions;
class VRegexMatcher;
class VProcess;
}  // namespace qov
