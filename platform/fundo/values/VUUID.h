// 128-bit identifiers, written as 32 hexadecimal digits without separators.
#pragma once

#include "platform/fundo/values/VValueSingle.h"

namespace qov {

class VUUID : public VValueSingle {
public:
    static constexpr size_t kSize = 16;

    VUUID() = default;                          // the null identifier (all zero bytes)
    explicit VUUID(bool inGenerate);            // true: a new random identifier
    explicit VUUID(const uBYTE (&inBytes)[kSize]);
    // From text; an unreadable text gives the null identifier (see FromString).
    explicit VUUID(const char* inHexDigits);

    ValueKind GetValueKind() const override { return VK_UUID; }
    VUUID* Clone() const override { return new VUUID(*this); }

    void Regenerate();                          // a new random (version 4) identifier
    const uBYTE* GetBytes() const { return fBytes; }
    void FromBytes(const uBYTE* inBytes);
    bool IsNullUUID() const;                    // all bytes zero (not the null flag)

    // 32 upper-case hexadecimal digits, no separators.
    void GetString(VString& outString) const override;
    void GetXMLString(VString& outString, XMLStringOptions inOptions = XSO_Default) const override
    {
        GetString(outString);
    }
    // Reads 32 hexadecimal digits (either case), plain or grouped 8-4-4-4-12 with dashes, the
    // grouped form optionally in braces; surrounding blanks are ignored. False (content unchanged)
    // for any other text.
    bool FromXMLString(const VString& inString) override;
    // As FromXMLString; an unreadable text makes the value the null identifier.
    void FromString(const VString& inString) override;
    void GetVUUID(VUUID& outUUID) const override { outUUID = *this; }
    void FromVUUID(const VUUID& inUUID) override { *this = inUUID; }
    void FromValue(const VValueSingle& inValue) override;

    bool GetBoolean() const override { return !IsNullUUID(); }

    CompareResult CompareToSameKind(const VValueSingle& inValue, bool inDiacritical = false) const override;

    VError ReadFromStream(VStream* ioStream, sLONG inParam = 0) override;
    VError WriteToStream(VStream* ioStream, sLONG inParam = 0) const override;

    // Reads the text forms into 16 bytes without a value object.
    static bool ParseText(const UniChar* inText, sLONG inLength, uBYTE (&outBytes)[kSize]);

protected:
    void DoClear() override;

private:
    uBYTE fBytes[kSize] = {};
};

}  // namespace qov
