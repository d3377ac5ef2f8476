// Pictures as the language's values hold them: shared picture data, a transformation, keywords.
//
// A minimal model for now: the data is either encoded bytes or an arrangement of two pictures;
// decoding and drawing come with the picture codecs.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

namespace qov {

// 2-D affine transformation [a b 0; c d 0; tx ty 1], points as row vectors.
class VAffineTransform {
public:
    VAffineTransform() = default;
    VAffineTransform(Real a, Real b, Real c, Real d, Real tx, Real ty) : fA(a), fB(b), fC(c), fD(d), fTX(tx), fTY(ty) {}

    // Matrix order 0 prepends the operation (this = op x this), 1 appends it (this = this x op).
    void Scale(Real sx, Real sy, sLONG order = 0) { _Combine(VAffineTransform(sx, 0, 0, sy, 0, 0), order); }
    void Translate(Real tx, Real ty, sLONG order = 0) { _Combine(VAffineTransform(1, 0, 0, 1, tx, ty), order); }
    void Multiply(const VAffineTransform& other, sLONG order = 0) { _Combine(other, order); }
    bool IsIdentity() const { return fA == 1 && fB == 0 && fC == 0 && fD == 1 && fTX == 0 && fTY == 0; }
    bool operator==(const VAffineTransform& o) const
    {
        return fA == o.fA && fB == o.fB && fC == o.fC && fD == o.fD && fTX == o.fTX && fTY == o.fTY;
    }

    Real GetScaleX() const { return fA; }
    Real GetShearY() const { return fB; }
    Real GetShearX() const { return fC; }
    Real GetScaleY() const { return fD; }
    Real GetTranslateX() const { return fTX; }
    Real GetTranslateY() const { return fTY; }

private:
    static VAffineTransform _Product(const VAffineTransform& l, const VAffineTransform& r);
    void _Combine(const VAffineTransform& op, sLONG order) { *this = order == 0 ? _Product(op, *this) : _Product(*this, op); }

    Real fA = 1, fB = 0, fC = 0, fD = 1, fTX = 0, fTY = 0;
};

// Immutable picture data shared between pictures.
class VPictureData : public VObject, public IRefCountable {
public:
    virtual bool IsEqual(const VPictureData& other) const = 0;
};

// Encoded picture bytes, as stored in a blob or a file.
class VPictureData_Bytes : public VPictureData {
public:
    VPictureData_Bytes(const void* bytes, VSize size);
    const std::vector<uint8_t>& GetBytes() const { return fBytes; }
    bool IsEqual(const VPictureData& other) const override;

private:
    std::vector<uint8_t> fBytes;
};

// Two pictures arranged: 0 side by side, 1 one above the other, 2 superimposed.
class VPicture;
class VPictureData_Meta : public VPictureData {
public:
    VPictureData_Meta(const VPicture& first, const VPicture& second, sLONG arrangement);
    ~VPictureData_Meta() override;
    sLONG GetArrangement() const { return fArrangement; }
    const VPicture& GetFirst() const { return *fFirst; }
    const VPicture& GetSecond() const { return *fSecond; }
    bool IsEqual(const VPictureData& other) const override;

private:
    VPicture* fFirst;
    VPicture* fSecond;
    sLONG fArrangement;
};

// How a picture draws: the drawing mode (0 opaque, 1 transparent colour, 2 alpha blend), the
// transparent colour, the alpha in percent, the frame, the interpolation, the origin and the
// picture's own matrix.
struct VPictureDrawSettings {
    sWORD fDrawingMode = 0;
    uLONG fTransparentColor = 0xFFFFFFFF;   // RGBA
    sWORD fAlpha = 100;
    sLONG fFrameNumber = 0;
    sWORD fInterpolationMode = 0;
    sLONG fOriginX = 0;
    sLONG fOriginY = 0;
    VAffineTransform fPictureMatrix;
    bool operator==(const VPictureDrawSettings& o) const = default;
};

class VBlob;

class VPicture : public VObject {
public:
    VPicture();  // the empty (null) picture
    VPicture(const VPicture& other);
    VPicture& operator=(const VPicture& other);
    ~VPicture() override;

    // A new picture sharing source's data, with its transformation and keywords.
    static VPicture* FromVPicture_Retain(const VPicture& source, bool unused1, bool unused2);
    // A picture holding encoded bytes; the empty picture for no bytes.
    static VPicture* EncapsulateBlob(const void* bytes, VSize size);

    void FromVPicture_Retain(const VPicture& source);
    void SetData(VPictureData* data);  // retains; null makes the picture null
    VPictureData* GetData() const { return fData; }
    bool IsNull() const { return fData == nullptr; }
    void Clear();

    const VAffineTransform& GetTransform() const { return fTransform; }
    void SetTransform(const VAffineTransform& transform) { fTransform = transform; }

    const VString& GetKeywords() const { return fKeywords; }
    void SetKeywords(const VString& keywords) { fKeywords = keywords; }

    // Decoded data ready for drawing, retained; null while no codec decodes the data.
    VPictureData* RetainPictDataForDisplay() const { return nullptr; }

    bool IsEqual(const VPicture& other) const;

    const VPictureDrawSettings& GetDrawingSettings() const { return fSettings; }
    void SetDrawingSettings(const VPictureDrawSettings& settings) { fSettings = settings; }
    // The number of bytes of the picture's data (0 for the null picture or an arrangement).
    VSize GetDataSize() const;

    // The blob form of a picture is its encoded bytes as given (nothing for the null picture).
    // An arrangement of pictures has no blob form: VE_UNIMPLEMENTED, the blob untouched.
    VError SaveToBlob(VBlob& outBlob) const;
    // Makes the picture from encoded bytes (an empty blob gives the null picture).
    VError ReadFromBlob(const VBlob& inBlob);

    // --- Stored form (pictures in value buffers and value streams): the data, the transformation
    // and the keywords, so that a picture comes back whole.
    //
    // Version 1, all integers little-endian:
    //   4 bytes  "ZPIC"
    //   2 bytes  version, 1
    //   2 bytes  flags, 0 (readers refuse other flags)
    //   data     1 byte kind: 0 none, 1 bytes (u32 n, then n bytes), 2 arrangement (u32
    //            arrangement, then the first and the second picture, each a full stored form)
    //   48 bytes the transformation a, b, c, d, tx, ty as IEEE 754 doubles
    //   keywords u32 n, then n bytes of UTF-8
    // Arrangements nest at most 32 deep. Readers check every length against the bytes left.
    void SaveStoredForm(std::vector<uint8_t>& outBytes) const;
    // Whether the bytes begin as a stored form.
    static bool IsVPictureData(const void* bytes, VSize size);
    // A new picture from a stored form; null when the bytes are not a whole, valid stored form.
    static VPicture* LoadStoredForm(const void* bytes, VSize size);
    // A new picture holding legacy picture bytes as they are (no codec reads them yet).
    static VPicture* FromMacHandle(const void* bytes, VSize size) { return EncapsulateBlob(bytes, size); }

private:
    VPictureData* fData = nullptr;
    VAffineTransform fTransform;
    VString fKeywords;
    VPictureDrawSettings fSettings;
};

}  // namespace qov
