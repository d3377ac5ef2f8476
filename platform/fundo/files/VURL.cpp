#include "platform/fundo/files/VURL.h"

#include <cctype>
#include <cstring>

#include "platform/fundo/files/VFilePath.h"
#include "platform/fundo/strings/VString.h"

namespace qov {

namespace {

bool URLIsUnreserved(uBYTE c)
{
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool URLIsReserved(uBYTE c)
{
    return c != 0 && std::strchr(":/?#[]@!$&'()*+,;=", c) != nullptr;
}

bool URLIsHex(char c)
{
    return std::isxdigit(uBYTE(c)) != 0;
}

int URLHexValue(char c)
{
    return std::isdigit(uBYTE(c)) ? c - '0' : (std::tolower(uBYTE(c)) - 'a' + 10);
}

void URLAppendEscape(std::string& ioText, uBYTE c)
{
    static const char kDigits[] = "0123456789ABCDEF";
    ioText += '%';
    ioText += kDigits[c >> 4];
    ioText += kDigits[c & 15];
}

// Escapes what is neither unreserved, nor in inAlsoKept; with inKeepEscapes an existing valid
// "%XY" passes through unchanged.
std::string URLEscape(const std::string& inText, bool inKeepReserved, bool inKeepEscapes, const char* inAlsoKept)
{
    std::string out;
    out.reserve(inText.size());
    for (size_t i = 0; i < inText.size(); ++i) {
        uBYTE c = uBYTE(inText[i]);
        if (inKeepEscapes && c == '%' && i + 2 < inText.size() && URLIsHex(inText[i + 1]) && URLIsHex(inText[i + 2])) {
            out += inText.substr(i, 3);
            i += 2;
        } else if (URLIsUnreserved(c) || (inKeepReserved && URLIsReserved(c)) ||
                   (c != 0 && std::strchr(inAlsoKept, c) != nullptr)) {
            out += char(c);
        } else {
            URLAppendEscape(out, c);
        }
    }
    return out;
}

std::string URLUnescape(const std::string& inText)
{
    std::string out;
    out.reserve(inText.size());
    for (size_t i = 0; i < inText.size(); ++i) {
        if (inText[i] == '%' && i + 2 < inText.size() && URLIsHex(inText[i + 1]) && URLIsHex(inText[i + 2])) {
            out += char(URLHexValue(inText[i + 1]) * 16 + URLHexValue(inText[i + 2]));
            i += 2;
        } else {
            out += inText[i];
        }
    }
    return out;
}

}  // namespace

VURL::VURL(const VString& inText, bool inEncoded)
{
    FromString(inText, inEncoded);
}

VURL::VURL(const VFilePath& inPath)
{
    FromFilePath(inPath);
}

VURL::~VURL() = default;

void VURL::FromString(const VString& inText, bool inEncoded)
{
    // Encoded texts keep their escapes; plain texts have every "%" escaped too, since it is a
    // character of the text and not an escape.
    fEncoded = URLEscape(inText.ToUTF8(), true, inEncoded, inEncoded ? "%" : "");
}

void VURL::FromFilePath(const VFilePath& inPath)
{
    if (!inPath.IsValid()) {
        fEncoded.clear();
        return;
    }
    fEncoded = "file://" + URLEscape(inPath.GetPosixUTF8(), false, false, "/");
}

bool VURL::IsValid() const
{
    size_t colon = fEncoded.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(uBYTE(fEncoded[0])))
        return false;
    for (size_t i = 1; i < colon; ++i) {
        uBYTE c = uBYTE(fEncoded[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

void VURL::GetScheme(VString& outScheme) const
{
    if (!IsValid()) {
        outScheme.Clear();
        return;
    }
    std::string scheme = fEncoded.substr(0, fEncoded.find(':'));
    for (char& c : scheme)
        c = char(std::tolower(uBYTE(c)));
    outScheme.FromUTF8(scheme);
}

bool VURL::IsFileURL() const
{
    VString scheme;
    GetScheme(scheme);
    return scheme.EqualToUSASCIICString("file");
}

void VURL::GetAbsoluteURL(VString& outURL, bool inEncoded) const
{
    outURL.FromUTF8(inEncoded ? fEncoded : URLUnescape(fEncoded));
}

bool VURL::GetFilePath(VFilePath& outPath) const
{
    outPath.Clear();
    if (!IsFileURL())
        return false;
    std::string rest = fEncoded.substr(fEncoded.find(':') + 1);
    if (rest.compare(0, 2, "//") == 0) {
        size_t slash = rest.find('/', 2);
        std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        for (char& c : host)
            c = char(std::tolower(uBYTE(c)));
        if (!host.empty() && host != "localhost")
            return false;
        rest = slash == std::string::npos ? std::string("/") : rest.substr(slash);
    }
    // Query and fragment are not part of a file path.
    size_t cut = rest.find_first_of("?#");
    if (cut != std::string::npos)
        rest.erase(cut);
    if (rest.empty() || rest.front() != '/')
        return false;
    // Decode name by name: an escaped "/" inside a name cannot be a POSIX name, and must not
    // silently become a separator.
    std::string path;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos)
            end = rest.size();
        std::string name = URLUnescape(rest.substr(start, end - start));
        if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
            return false;
        path += name;
        if (end < rest.size())
            path += '/';
        start = end + 1;
    }
    return outPath.FromFullPath(VString(path), FPS_POSIX);
}

void VURL::Encode(VString& ioText)
{
    ioText.FromUTF8(URLEscape(ioText.ToUTF8(), false, false, "/"));
}

void VURL::Decode(VString& ioText)
{
    ioText.FromUTF8(URLUnescape(ioText.ToUTF8()));
}

bool VURL::_ContainsOnlySafeCharacters(const VString& inText)
{
    std::string text = inText.ToUTF8();
    for (size_t i = 0; i < text.size(); ++i) {
        uBYTE c = uBYTE(text[i]);
        if (c == '%') {
            if (i + 2 >= text.size() || !URLIsHex(text[i + 1]) || !URLIsHex(text[i + 2]))
                return false;
            i += 2;
        } else if (!URLIsUnreserved(c) && !URLIsReserved(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace qov
