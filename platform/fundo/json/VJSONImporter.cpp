// JSON text reader: nlohmann-json's SAX parser tokenises, the handler here builds the model.
#include "platform/fundo/json/VJSONImporter.h"

#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFileDesc.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONErrors.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONText.h"

namespace qov {

const VString VJSONImporter::sNameOfThePropertyWithPathsAndLines("__pathsAndLines");

namespace {

// An input iterator over the bytes that remembers how far the parser has read, so that the
// handler can tell which line a value stands on. Used only when lines are asked for.
struct JSONImporterTrackingIterator {
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* fPos = nullptr;
    const char** fReadUpTo = nullptr;

    reference operator*() const { return *fPos; }
    JSONImporterTrackingIterator& operator++()
    {
        ++fPos;
        *fReadUpTo = fPos;
        return *this;
    }
    JSONImporterTrackingIterator operator++(int)
    {
        JSONImporterTrackingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const JSONImporterTrackingIterator& other) const { return fPos == other.fPos; }
    bool operator!=(const JSONImporterTrackingIterator& other) const { return fPos != other.fPos; }
};

// Line (1-based), column and offset (1-based, in UTF-16 units) of a byte of UTF-8 text.
void JSONImporterLocate(const std::string& inText, size_t inByte, sLONG& outLine, sLONG& outColumn, sLONG& outOffset)
{
    outLine = 1;
    outColumn = 1;
    outOffset = 1;
    if (inByte > inText.size())
        inByte = inText.size();
    for (size_t i = 0; i < inByte; ++i) {
        uBYTE b = uBYTE(inText[i]);
        if ((b & 0xC0) == 0x80)
            continue;   // continuation byte: part of the character before
        sLONG units = b >= 0xF0 ? 2 : 1;
        outOffset += units;
        if (b == '\n') {
            ++outLine;
            outColumn = 1;
        } else {
            outColumn += units;
        }
    }
}

class JSONImporterHandler {
public:
    using number_integer_t = nlohmann::json::number_integer_t;
    using number_unsigned_t = nlohmann::json::number_unsigned_t;
    using number_float_t = nlohmann::json::number_float_t;
    using string_t = nlohmann::json::string_t;
    using binary_t = nlohmann::json::binary_t;

    JSONImporterHandler(const std::string& inText, uLONG inOptions, const char** inReadUpTo)
        : fText(inText), fOptions(inOptions), fReadUpTo(inReadUpTo)
    {
        if (fReadUpTo != nullptr) {
            fLines = new VJSONObject();
            fLineCursor = fText.data();
        }
    }
    ~JSONImporterHandler() { ReleaseRefCountable(&fLines); }

    bool null() { return _Add(VJSONValue(JSON_null)); }
    bool boolean(bool inValue) { return _Add(VJSONValue::MakeBool(inValue)); }
    bool number_integer(number_integer_t inValue) { return _Add(VJSONValue(Real(inValue))); }
    bool number_unsigned(number_unsigned_t inValue) { return _Add(VJSONValue(Real(inValue))); }
    bool number_float(number_float_t inValue, const string_t&) { return _Add(VJSONValue(inValue)); }
    bool string(string_t& inValue)
    {
        VString text;
        JSONUTF8ToString(inValue, text);
        sLONG8 date;
        if ((fOptions & JSON_ParseDateStrings) != 0 && JSONParseDate(text.View(), date))
            return _Add(VJSONValue::MakeDate(date));
        return _Add(VJSONValue(text));
    }
    bool binary(binary_t&) { return false; }   // never produced by the JSON text format

    bool start_object(std::size_t)
    {
        VJSONObject* object = new VJSONObject();
        VJSONValue value(object);
        object->Release();
        return _Open(value);
    }
    bool key(string_t& inName)
    {
        JSONUTF8ToString(inName, fFrames.back().fKey);
        return true;
    }
    bool end_object()
    {
        fFrames.pop_back();
        return true;
    }
    bool start_array(std::size_t)
    {
        VJSONArray* array = new VJSONArray();
        VJSONValue value(array);
        array->Release();
        return _Open(value);
    }
    bool end_array()
    {
        fFrames.pop_back();
        return true;
    }
    bool parse_error(std::size_t inPosition, const std::string&, const nlohmann::detail::exception& inException)
    {
        fErrorByte = inPosition > 0 ? inPosition - 1 : 0;
        fFailed = true;
        // The library's text reads "[json.exception.parse_error.101] parse error at line 1,
        // column 4: syntax error while parsing value - …": keep what follows the position, which
        // says what went wrong; the position is given in our own terms.
        std::string what = inException.what();
        size_t column = what.find("column ");
        size_t colon = what.find(": ", column == std::string::npos ? 0 : column);
        fMessage = colon != std::string::npos ? what.substr(colon + 2) : what;
        return false;
    }

    VJSONValue& GetRoot() { return fRoot; }
    VJSONObject* GetLines() const { return fLines; }
    bool IsTooDeep() const { return fTooDeep; }
    bool HasFailed() const { return fFailed; }
    size_t GetErrorByte() const { return fErrorByte; }
    const std::string& GetMessage() const { return fMessage; }
    // Where the reader stands: past the last byte read.
    size_t GetReadBytes() const { return fReadUpTo != nullptr ? size_t(*fReadUpTo - fText.data()) : 0; }

private:
    struct Frame {
        VJSONValue fContainer;
        VString fKey;
        VString fPath;   // only with lines
    };

    bool _Open(const VJSONValue& inContainer)
    {
        if (fFrames.size() >= size_t(kJSONMaxDepth)) {
            fTooDeep = true;
            return false;
        }
        VString path = _PathOfNext();
        if (!_Add(inContainer))
            return false;
        fFrames.push_back(Frame{inContainer, VString(), std::move(path)});
        return true;
    }

    // The path of the value about to be added, in JSON pointer form.
    VString _PathOfNext() const
    {
        VString path;
        if (fLines == nullptr || fFrames.empty())
            return path;
        const Frame& frame = fFrames.back();
        path = frame.fPath;
        path.AppendChar('/');
        if (frame.fContainer.IsArray()) {
            path.AppendLong8(sLONG8(frame.fContainer.GetArray()->GetCount()));
        } else {
            const UniChar* p = frame.fKey.GetCPointer();
            for (VIndex i = 0; i < frame.fKey.GetLength(); ++i) {
                if (p[i] == u'~')
                    path.AppendCString("~0");
                else if (p[i] == u'/')
                    path.AppendCString("~1");
                else
                    path.AppendUniChar(p[i]);
            }
        }
        return path;
    }

    sLONG _CurrentLine()
    {
        // The last byte read belongs to the value just seen (a number's reader looks one byte
        // past it, which is at worst the line end of the same line).
        const char* last = *fReadUpTo > fText.data() ? *fReadUpTo - 1 : fText.data();
        while (fLineCursor < last) {
            if (*fLineCursor == '\n')
                ++fLine;
            ++fLineCursor;
        }
        return fLine;
    }

    bool _Add(const VJSONValue& inValue)
    {
        if (fLines != nullptr)
            fLines->SetOwnProperty(_PathOfNext(), VJSONValue(Real(_CurrentLine())));
        if (fFrames.empty()) {
            fRoot = inValue;
            return true;
        }
        Frame& frame = fFrames.back();
        if (frame.fContainer.IsArray())
            frame.fContainer.GetArray()->Push(inValue);
        else
            frame.fContainer.GetObject()->SetOwnProperty(frame.fKey, inValue);
        return true;
    }

    const std::string& fText;
    const uLONG fOptions;
    const char** fReadUpTo;
    VJSONValue fRoot;
    std::vector<Frame> fFrames;
    VJSONObject* fLines = nullptr;
    const char* fLineCursor = nullptr;
    sLONG fLine = 1;
    bool fTooDeep = false;
    bool fFailed = false;
    size_t fErrorByte = 0;
    std::string fMessage;
};

VError JSONImporterRaise(VError inError, const std::string& inText, size_t inByte, const std::string& inMessage)
{
    sLONG line, column, offset;
    JSONImporterLocate(inText, inByte, line, column, offset);
    VErrorBase* error = new VErrorBase(inError);
    VString number;
    number.FromLong(line);
    error->SetParameter("line", number);
    number.FromLong(column);
    error->SetParameter("column", number);
    number.FromLong(offset);
    error->SetParameter("offset", number);
    VString message;
    JSONUTF8ToString(inMessage, message);
    error->SetParameter("message", message);
    vThrowError(error);
    error->Release();
    return inError;
}

VError JSONImporterParseUTF8(const std::string& inText, uLONG inOptions, VJSONValue& outValue)
{
    outValue.SetUndefined();
    const bool withLines = (inOptions & JSON_WithPathsAndLines) != 0;
    const bool comments = (inOptions & JSON_AllowComments) != 0;
    const char* readUpTo = inText.data();
    // The tokeniser takes a NUL byte for the end of the input and would accept what comes
    // before it; JSON text never holds one, so it is refused where it stands.
    size_t nul = inText.find('\0');
    if (nul != std::string::npos)
        return JSONImporterRaise(VE_JSON_PARSE_ERROR, inText, nul, "invalid character NUL");
    try {
        JSONImporterHandler handler(inText, inOptions, withLines ? &readUpTo : nullptr);
        bool ok;
        if (withLines) {
            JSONImporterTrackingIterator first{inText.data(), &readUpTo};
            JSONImporterTrackingIterator last{inText.data() + inText.size(), &readUpTo};
            ok = nlohmann::json::sax_parse(first, last, &handler, nlohmann::json::input_format_t::json, true, comments);
        } else {
            ok = nlohmann::json::sax_parse(inText.data(), inText.data() + inText.size(), &handler,
                                           nlohmann::json::input_format_t::json, true, comments);
        }
        if (!ok) {
            if (handler.IsTooDeep())
                return JSONImporterRaise(VE_JSON_TOO_DEEP, inText, handler.GetReadBytes(), "objects and arrays nest too deep");
            return JSONImporterRaise(VE_JSON_PARSE_ERROR, inText, handler.GetErrorByte(),
                                     handler.HasFailed() ? handler.GetMessage() : std::string("syntax error"));
        }
        if (withLines && handler.GetRoot().IsObject())
            handler.GetRoot().GetObject()->SetOwnProperty(VJSONImporter::sNameOfThePropertyWithPathsAndLines,
                                                          VJSONValue(handler.GetLines()));
        outValue = std::move(handler.GetRoot());
    } catch (const std::bad_alloc&) {
        return vThrowError(VE_MEMORY_FULL);
    } catch (const std::exception& e) {
        return JSONImporterRaise(VE_JSON_PARSE_ERROR, inText, size_t(readUpTo - inText.data()), e.what());
    }
    return VE_OK;
}

}  // namespace

VJSONImporter::VJSONImporter(const VString& inText, uLONG inOptions) : fText(inText), fOptions(inOptions) {}

VError VJSONImporter::Parse(VJSONValue& outValue)
{
    std::string utf8;
    JSONAppendUTF8(fText.View(), utf8);
    return JSONImporterParseUTF8(utf8, fOptions, outValue);
}

VError VJSONImporter::ParseString(const VString& inText, VJSONValue& outValue, uLONG inOptions)
{
    VJSONImporter importer(inText, inOptions);
    return importer.Parse(outValue);
}

VError VJSONImporter::ParseUTF8(const char* inBytes, VSize inSize, VJSONValue& outValue, uLONG inOptions)
{
    std::string utf8(inBytes, inSize);
    // The library skips a byte-order mark by itself.
    return JSONImporterParseUTF8(utf8, inOptions, outValue);
}

VError VJSONImporter::ParseFile(const VFile& inFile, VJSONValue& outValue, uLONG inOptions)
{
    outValue.SetUndefined();
    VFileDesc* desc = nullptr;
    VError error = inFile.Open(FA_READ, &desc);
    if (error != VE_OK)
        return error;
    std::unique_ptr<VFileDesc> closer(desc);
    sLONG8 size = desc->GetSize();
    if (size < 0) {
        VString path;
        inFile.GetPath(path);
        return vThrowErrorWithPath(VE_JSON_CANNOT_READ_FILE, path);
    }
    std::string bytes;
    try {
        bytes.resize(size_t(size));
    } catch (const std::exception&) {
        return vThrowError(VE_MEMORY_FULL);
    }
    VSize read = 0;
    error = desc->GetData(bytes.data(), bytes.size(), sLONG8(0), &read);
    if (error != VE_OK && read != bytes.size()) {
        VString path;
        inFile.GetPath(path);
        return vThrowErrorWithPath(VE_JSON_CANNOT_READ_FILE, path);
    }
    closer.reset();
    return JSONImporterParseUTF8(bytes, inOptions, outValue);
}

}  // namespace qov
