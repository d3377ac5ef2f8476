// The geometry a form saved for its window, kept in a user geometry file (JSON):
//   { "stamp": 12, "window": [left, top, right, bottom], "maximized": false, "position": [x, y] }
// "stamp" is the form's geometry stamp when saved: a file of another stamp belongs to an older
// version of the form and is not used. "window" is the window's frame in global coordinates;
// "position" is where a maximised window sat before it was maximised.
#pragma once

#include <cstdint>

#include "platform/fundo/base/VObject.h"
#include "platform/pictor/VGraphicTypes.h"

namespace qov {
class VFile;
}

class VFormGeometry : public qov::VObject, public qov::IRefCountable {
public:
    // The geometry of the file (a new reference); null when the file is absent, unreadable or of
    // another stamp.
    static VFormGeometry* CreateFromFile(const qov::VFile* file, int32_t stamp);
    // Writes the geometry with a stamp; false when the file cannot be written.
    static bool WriteToFile(const qov::VFile* file, int32_t stamp, const qov::VRect& window, bool maximized = false,
                            float x = 0, float y = 0);

    // The stored window bounds; false when the file held none. The outs may be null.
    bool GetWindowBounds(qov::VRect& outBounds, bool* outMaximized = nullptr, float* outX = nullptr,
                         float* outY = nullptr) const;

private:
    VFormGeometry() = default;

    bool fHasWindow = false;
    qov::VRect fWindow;
    bool fMaximized = false;
    float fX = 0, fY = 0;
};
