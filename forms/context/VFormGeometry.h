// The geometry a form saved for its window, kept in a user geometry file (JSON):
//   { "stamp": 12, "window": [left, top, right, bottom], "maximized": false, "position": [x, y] }
// "stamp" is the form's geometry stamp when saved: a file of another stamp belongs to an older
// version of the form and is not used. "window" is the window's content in global coordinates;
// "position" is where a maximised window sat before it was maximised.
#pragma once

#include <cstdint>

#include "platform/fundo/bags/StBagKey.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/values/VValueSingle.h"
#include "platform/pictor/VGraphicTypes.h"

namespace qov {
class VFile;
class VValueBag;
}

// The size limits of a window as a bag gives them.
namespace WindowSizeConstraintsKeys {
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> minWidth("minWidth", 0);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> maxWidth("maxWidth", 32767);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> minHeight("minHeight", 0);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> maxHeight("maxHeight", 32767);
}  // namespace WindowSizeConstraintsKeys

class VFormGeometry : public qov::VObject, public qov::IRefCountable {
public:
    // The geometry of the file (a new reference); null when the file is absent, unreadable or of
    // another stamp.
    static VFormGeometry* CreateFromFile(const qov::VFile* file, int32_t stamp);
    // Writes the geometry with a stamp; false when the file cannot be written.
    static bool WriteToFile(const qov::VFile* file, int32_t stamp, const qov::VRect& window, bool maximized = false,
                            float x = 0, float y = 0);

    // The stored window bounds; false when the file held none. The outs may be null. For a
    // maximised window the bag receives the bounds' size as the window's size limits.
    bool GetWindowBounds(qov::VRect& outBounds, bool* outMaximized = nullptr, float* outX = nullptr,
                         float* outY = nullptr, qov::VValueBag* outConstraints = nullptr) const;

private:
    VFormGeometry() = default;

    bool fHasWindow = false;
    qov::VRect fWindow;
    bool fMaximized = false;
    float fX = 0, fY = 0;
};
