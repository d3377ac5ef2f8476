// URLs: parsing, percent-encoding, and conversion between "file:" URLs and file paths.
#pragma once

#include <string>

#include "platform/fundo/base/VObject.h"

namespace qov {

class VString;
class VFilePath;

// A URL kept in its encoded absolute form. Texts given "not encoded" are percent-encoded on the
// way in (every byte of their UTF-8 form that is neither unreserved nor reserved in RFC 3986);
// texts given "encoded" are kept as they are, their existing escapes respected.
class VURL : public VObject {
public:
    VURL() = default;
    VURL(const VString& inText, bool inEncoded);
    explicit VURL(const VFilePath& inPath);
    VURL(const VURL&) = default;
    VURL& operator=(const VURL&) = default;
    ~VURL() override;

    // A valid URL has a scheme ("letters:...").
    void FromString(const VString& inText, bool inEncoded);
    // "file://" and the POSIX path with each name encoded; a folder ends with "/".
    void FromFilePath(const VFilePath& inPath);
    void Clear() { fEncoded.clear(); }

    bool IsValid() const;
    bool IsFileURL() const;
    void GetScheme(VString& outScheme) const;
    // The whole URL, encoded or decoded.
    void GetAbsoluteURL(VString& outURL, bool inEncoded) const;
    // The path of a "file:" URL (host empty or "localhost"); false for any other URL.
    bool GetFilePath(VFilePath& outPath) const;

    // Percent-encoding of a text, in place: Encode escapes every UTF-8 byte that is not an
    // unreserved character of RFC 3986 nor "/"; Decode turns each "%XY" back into its byte and
    // reads the result as UTF-8 (a "%" not followed by two hexadecimal digits stays as it is).
    static void Encode(VString& ioText);
    static void Decode(VString& ioText);
    // True when every character is an unreserved or reserved character of RFC 3986 or a valid "%XY".
    static bool _ContainsOnlySafeCharacters(const VString& inText);

    bool operator==(const VURL& inOther) const { return fEncoded == inOther.fEncoded; }

private:
    std::string fEncoded;
};

}  // namespace qov
