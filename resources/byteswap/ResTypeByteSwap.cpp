// The byte order of legacy resources by type: the table of layouts and the walks.
#include "resources/byteswap/ResTypeByteSwap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "resources/methods/MethodListFormat.h"
#include "resources/methods/VMethodList_resource.h"

using namespace qov;

namespace {

// One conversion over a resource of `fSize` bytes; every access is checked against the size.
class VResSwapper {
public:
    VResSwapper(void* ioData, sLONG inSize, bool inIncoming)
        : fData(static_cast<uint8_t*>(ioData)), fSize(std::max<sLONG>(inSize, 0)), fIncoming(inIncoming)
    {
    }

    sLONG Size() const { return fSize; }
    const uint8_t* Data() const { return fData; }

    void Word(sLONG inOffset) { _Reverse(inOffset, 2); }
    void Long(sLONG inOffset) { _Reverse(inOffset, 4); }
    void Double(sLONG inOffset) { _Reverse(inOffset, 8); }

    // The words (or longs) of [inFrom, inTo), whole ones only.
    void Words(sLONG inFrom, sLONG inTo)
    {
        for (sLONG at = inFrom; at + 2 <= std::min(inTo, fSize); at += 2)
            Word(at);
    }
    void Longs(sLONG inFrom, sLONG inTo)
    {
        for (sLONG at = inFrom; at + 4 <= std::min(inTo, fSize); at += 4)
            Long(at);
    }

    // A count converted with the others and read in the machine's order; 0 when it is past the end.
    sLONG CountWord(sLONG inOffset) { return _Count<int16_t>(inOffset); }
    sLONG CountLong(sLONG inOffset) { return _Count<int32_t>(inOffset); }

    // The length of a length-prefixed string at the offset, padded to an even length.
    sLONG PaddedString(sLONG inOffset) const
    {
        if (inOffset < 0 || inOffset >= fSize)
            return 0;
        sLONG length = 1 + fData[inOffset];
        return length + (length & 1);
    }

private:
    template <class T>
    sLONG _Count(sLONG inOffset)
    {
        if (inOffset < 0 || inOffset + sLONG(sizeof(T)) > fSize)
            return 0;
        T before = _Read<T>(inOffset);
        _Reverse(inOffset, sizeof(T));
        return fIncoming ? _Read<T>(inOffset) : before;
    }

    template <class T>
    T _Read(sLONG inOffset) const
    {
        T value;
        std::memcpy(&value, fData + inOffset, sizeof(T));
        return value;
    }

    void _Reverse(sLONG inOffset, sLONG inWidth)
    {
        if (inOffset < 0 || inOffset + inWidth > fSize)
            return;
        std::reverse(fData + inOffset, fData + inOffset + inWidth);
    }

    uint8_t* fData;
    sLONG fSize;
    bool fIncoming;
};

bool IsOneOf(OsType inType, std::initializer_list<OsType> inTypes)
{
    return std::find(inTypes.begin(), inTypes.end(), inType) != inTypes.end();
}

// Every word.
const std::initializer_list<OsType> kAllWords = {
    '#GMO', '#GRP', '#MOD', 'ZqSG', 'ZqTR', 'ZRec', '@FNT', 'APRM', 'COL#', 'C_PR', 'C_Pm',
    'DICS', 'EMap', 'EPRM', 'EnCm', 'INZq', 'INTZ', 'KEYS', 'LANG', 'MBZq', 'Micn', 'RegA',
    'SHDT', 'TR2#', 'TRI2', 'WNDD', 'WNDX', 'ZRNT', 'expl', 'nCom', 'x001', OsType(0x8B5896BF)};
// Every long.
const std::initializer_list<OsType> kAllLongs = {
    'ZqZq', 'ZqTY', 'Cach', 'DPrt', 'RTXZ', 'RegF', 'RegI', 'RegR', 'SEFL', 'SEGQ',
    'SEHI', 'SEOM', 'TBa2', 'TBar', 'XTV#', 'Xsyn', 'dlct', 'mem!', 'offs', 'tim!'};
// The long at 0.
const std::initializer_list<OsType> kFirstLong = {'ZqSH', 'ZSTK', 'RFUP', 'fDLV', 'fDSM', 'fnum', 'fsiz', 'shpr'};
// The word at 0.
const std::initializer_list<OsType> kFirstWord = {'ZqK#', 'CHR#', 'PFPG', 'THM#', 'TXT#', 'FLT2', 'FLTR', 'FLTX'};
// The other types of the table.
const std::initializer_list<OsType> kOwnLayouts = {
    'PREF', 'vers', 'EtiZ', 'Styl', 'MMZq', 'STyl', 'VEZq', 'MSTL', 'ZqID', 'cdZq', 'TOOL', 'CUST',
    'WZCA', 'WZTA', 'ExtW', 'euro', 'RegS', 'ZBND', 'ZBNX', 'MITM', 'MMBR', kMethodListType};

// Converted by the swappers of the method tokens, the display formats, the style sheets, the
// structure descriptions, the toolbox's own resources and the picture masks.
const std::initializer_list<OsType> kDelegated = {
    kMethodTokensType, 'cczq', 'FOZq', 'Stl#', 'Stlx', 'MASK',
    'CLAC', 'ENZq', 'FGS#', 'FGa#', 'FGb#', 'FGdl', 'FGlp', 'FGls', 'FGpp', 'FGps', 'FOCU', 'Item', 'MENZ',
    'SCD#', 'StyS', 'TAB#', 'SYNT',
    'ZSAM', 'BLFI', 'DOCK', 'FGET', 'FMAP', 'FPUT', 'TIPS', 'XBAR', 'XBUT', 'XCAT', 'XCCH', 'XCHK',
    'XCOM', 'XDLC', 'XDLN', 'XDOK', 'XDRE', 'XDRP', 'XDVE', 'XEBT', 'XEDT', 'XEST', 'XIC#', 'XICO',
    'XKEY', 'XKLI', 'XMNU', 'XPRF', 'XPRO', 'XRAD', 'XTH#', 'XTHM', 'XTXT', 'char', 'diac', 'lowr',
    'lwra', 'lwrn', 'macu', 'sort', 'umac', 'uppr', 'upra', 'uprn', 'uset', 'uwin', 'winu', 'xVER',
    'XMBA', 'XMBR', 'XMBU'};

void SwapByOwnLayout(VResSwapper& s, OsType inType, bool inIncoming)
{
    const sLONG size = s.Size();
    switch (inType) {
        case 'PREF':
        case 'vers':
            for (sLONG at : {0, 2, 4})
                s.Word(at);
            break;
        case 'EtiZ':
            s.Words(0, 16);
            break;
        case 'Styl':
            s.Word(32);
            s.Word(34);
            break;
        case 'MMZq':
        case 'STyl':
            s.Word(32);
            break;
        case 'VEZq':
            s.Word(0);
            s.Word(2);
            break;
        case 'MSTL':
            s.Words(0, 12);
            break;
        case 'ZqID':
            if (size > 0)
                s.Word(1 + s.Data()[0]);
            break;
        case 'cdZq':
            s.Long(0);
            s.Long(4);
            s.Word(8);
            s.Long(10);
            break;
        case 'TOOL':
            s.Word(0);
            for (sLONG at : {2, 6, 10, 14, 18, 22})
                s.Long(at);
            break;
        case 'CUST':
            s.Words(0, 40);
            s.Long(40);
            s.Long(44);
            s.Words(48, size);
            break;
        case 'WZCA':
            s.Words(288, size);
            break;
        case 'WZTA': {
            s.Word(354);
            s.Word(356);
            sLONG groups = s.CountWord(358);
            for (sLONG n = 0, at = 392; n < groups && at + 8 <= size; ++n, at += 42)
                s.Words(at, at + 8);
            break;
        }
        case 'ExtW':
            // Records of 40 bytes counted back from the end; their first long.
            for (sLONG at = size - 40; at >= 0; at -= 40)
                s.Long(at);
            break;
        case 'euro':
            for (sLONG at = 0; at + 8 <= size; at += 8)
                s.Double(at);
            break;
        case 'RegS': {
            int32_t records = 0;
            for (sLONG at = 0; at < 48; at += 4) {
                if (at == 40)
                    records = s.CountLong(at);
                else
                    s.Long(at);
            }
            if (records > 0 && size > 48)
                for (sLONG n = 0, at = 48; n < records && at + 12 <= size; ++n, at += 268)
                    s.Longs(at, at + 12);
            break;
        }
        case 'ZBND':
        case 'ZBNX':
            SwapBundle(const_cast<uint8_t*>(s.Data()), size, inIncoming);
            break;
        case 'MITM':
            SwapMITM(const_cast<uint8_t*>(s.Data()), size, inIncoming);
            break;
        case 'MMBR':
            SwapMMBR(const_cast<uint8_t*>(s.Data()), size, inIncoming);
            break;
        default:
            break;
    }
}

// The method list in its current layout begins with the marker -1, the same in both orders.
bool IsCurrentMethodList(const void* inData, sLONG inSize)
{
    int16_t marker = 0;
    if (inSize < 2)
        return false;
    std::memcpy(&marker, inData, 2);
    return marker == kMethodListMarker;
}

}  // namespace

EResSwapKind GetResSwapKind(OsType inType)
{
    if (IsOneOf(inType, kAllWords) || IsOneOf(inType, kAllLongs) || IsOneOf(inType, kFirstLong) ||
        IsOneOf(inType, kFirstWord) || IsOneOf(inType, kOwnLayouts))
        return EResSwapKind::kByTable;
    if (IsOneOf(inType, kDelegated))
        return EResSwapKind::kDelegated;
    return EResSwapKind::kUnchanged;
}

sLONG myAppByteSwapByResType(bool inIncoming, OsType inType, sLONG, sLONG inSize, void* ioData)
{
    if (ioData == nullptr || inSize <= 0)
        return 1;
    VResSwapper s(ioData, inSize, inIncoming);
    if (IsOneOf(inType, kAllWords))
        s.Words(0, inSize);
    else if (IsOneOf(inType, kAllLongs))
        s.Longs(0, inSize);
    else if (IsOneOf(inType, kFirstLong))
        s.Long(0);
    else if (IsOneOf(inType, kFirstWord))
        s.Word(0);
    else if (inType == kMethodListType) {
        if (IsCurrentMethodList(ioData, inSize))
            VMethodList_resource::ByteSwapResource(ioData, inSize, inIncoming);
    } else
        SwapByOwnLayout(s, inType, inIncoming);
    return 1;
}

void SwapBundle(void* ioData, sLONG inSize, bool inIncoming)
{
    VResSwapper s(ioData, inSize, inIncoming);
    sLONG records = s.CountWord(0);
    for (sLONG n = 0, at = 2; n < records && at + 8 <= inSize; ++n, at += 8) {
        s.Long(at);
        s.Word(at + 4);
        s.Word(at + 6);
    }
}

void SwapMITM(void* ioData, sLONG inSize, bool inIncoming)
{
    VResSwapper s(ioData, inSize, inIncoming);
    sLONG at = s.PaddedString(0);
    at += s.PaddedString(at);
    at += 8;
    s.Word(at);
    s.Word(at + 2);
    sLONG words = s.CountWord(at + 4);
    at += 6;
    for (sLONG n = 0; n < words && at + 2 <= inSize; ++n, at += 2)
        s.Word(at);
}

void SwapMMBR(void* ioData, sLONG inSize, bool inIncoming)
{
    VResSwapper s(ioData, inSize, inIncoming);
    s.Word(0);
    sLONG entries = s.CountWord(2);
    sLONG at = 4;
    for (sLONG n = 0; n < entries && at + 2 <= inSize; ++n) {
        s.Word(at);
        at += 2;
        at += s.PaddedString(at);
        sLONG words = s.CountWord(at);
        at += 2;
        for (sLONG w = 0; w < words && at + 2 <= inSize; ++w, at += 2)
            s.Word(at);
    }
}
