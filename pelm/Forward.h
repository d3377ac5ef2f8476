// Class names of the legacy toolbox, for headers that only pass them around.
#pragma once

namespace pelm {
class IEngineDelegate;
class VArrayLong;
class VArrayString;
class VArrayWord;
class VBlob;
class VPictureContainer;
class VResourceFile;
class VStream;
class VString;
class VText;
class VValue;
class VValueSingle;
}  // namespace pelm
