// Class names of the picture layer, for headers that only pass them around.
#pragma once

namespace qov {
class VAffineTransform;
class VPicture;
class VPictureData;
class VPictureData_Bytes;
class VPictureData_Meta;
}  // namespace qov
