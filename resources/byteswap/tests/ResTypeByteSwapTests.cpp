// Legacy resources convert by type between big-endian and native order, and back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "resources/byteswap/ResTypeByteSwap.h"

using namespace qov;

namespace {

using Bytes = std::vector<uint8_t>;

struct Field {
    sLONG fOffset;
    sLONG fWidth;
};

// Bytes 0, 1, 2 ...: every field reversed stands out.
Bytes Counting(sLONG inSize)
{
    Bytes data(static_cast<size_t>(inSize));
    std::iota(data.begin(), data.end(), uint8_t(0));
    return data;
}

Bytes WithFieldsReversed(Bytes inData, const std::vector<Field>& inFields)
{
    for (const Field& f : inFields)
        std::reverse(inData.begin() + f.fOffset, inData.begin() + f.fOffset + f.fWidth);
    return inData;
}

std::vector<Field> Every(sLONG inWidth, sLONG inFrom, sLONG inTo)
{
    std::vector<Field> fields;
    for (sLONG at = inFrom; at + inWidth <= inTo; at += inWidth)
        fields.push_back({at, inWidth});
    return fields;
}

std::string Name(OsType inType)
{
    return {char(inType >> 24), char(inType >> 16), char(inType >> 8), char(inType)};
}

TEST(ResTypeByteSwapTest, FixedLayoutsReverseTheirFieldsOnlyAndComeBack)
{
    struct Case {
        OsType fType;
        sLONG fSize;
        std::vector<Field> fFields;
    };
    const std::vector<Case> cases = {
        {'ZqSG', 11, Every(2, 0, 11)},                         // every word; the odd byte stays
        {OsType(0x8B5896BF), 6, Every(2, 0, 6)},
        {'ZqZq', 10, Every(4, 0, 10)},                         // every long; the last 2 bytes stay
        {'fnum', 12, {{0, 4}}},
        {'TXT#', 6, {{0, 2}}},
        {'FLTR', 6, {{0, 2}}},
        {'vers', 12, {{0, 2}, {2, 2}, {4, 2}}},
        {'EtiZ', 20, Every(2, 0, 16)},
        {'Styl', 40, {{32, 2}, {34, 2}}},
        {'STyl', 40, {{32, 2}}},
        {'Styl', 33, {}},                                      // too short for its words: untouched
        {'VEZq', 8, {{0, 2}, {2, 2}}},
        {'MSTL', 14, Every(2, 0, 12)},
        {'cdZq', 16, {{0, 4}, {4, 4}, {8, 2}, {10, 4}}},
        {'TOOL', 28, {{0, 2}, {2, 4}, {6, 4}, {10, 4}, {14, 4}, {18, 4}, {22, 4}}},
        {'ExtW', 90, {{10, 4}, {50, 4}}},                      // 40-byte records from the end
        {'euro', 20, {{0, 8}, {8, 8}}},                        // two values; the last 4 bytes stay
        {'RegS', 48, Every(4, 0, 48)},                         // the fixed part only
        {'TEXT', 9, {}},
        {'XMBB', 8, {}},                                       // not one of 'XMBA', 'XMBR', 'XMBU'
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.fType) + " of " + std::to_string(c.fSize));
        Bytes data = Counting(c.fSize);
        EXPECT_EQ(1, myAppByteSwapByResType(true, c.fType, 128, c.fSize, data.data()));
        EXPECT_EQ(WithFieldsReversed(Counting(c.fSize), c.fFields), data);
        myAppByteSwapByResType(false, c.fType, 128, c.fSize, data.data());
        EXPECT_EQ(Counting(c.fSize), data);
    }
}

TEST(ResTypeByteSwapTest, CustomAndWizardLayouts)
{
    // 'CUST': words of 0..39, longs at 40 and 44, then words to the end.
    std::vector<Field> cust = Every(2, 0, 40);
    cust.push_back({40, 4});
    cust.push_back({44, 4});
    for (const Field& f : Every(2, 48, 55))
        cust.push_back(f);
    Bytes data = Counting(55);
    myAppByteSwapByResType(true, 'CUST', 1, 55, data.data());
    EXPECT_EQ(WithFieldsReversed(Counting(55), cust), data);

    Bytes wzca = Counting(300);
    myAppByteSwapByResType(true, 'WZCA', 1, 300, wzca.data());
    EXPECT_EQ(WithFieldsReversed(Counting(300), Every(2, 288, 300)), wzca);
}

// Big-endian writers for the walked layouts.
void PutBE16(Bytes& ioData, size_t inAt, uint16_t inValue)
{
    ioData[inAt] = uint8_t(inValue >> 8);
    ioData[inAt + 1] = uint8_t(inValue);
}
void PutBE32(Bytes& ioData, size_t inAt, uint32_t inValue)
{
    PutBE16(ioData, inAt, uint16_t(inValue >> 16));
    PutBE16(ioData, inAt + 2, uint16_t(inValue));
}
uint16_t Native16(const Bytes& inData, size_t inAt)
{
    uint16_t v;
    std::memcpy(&v, inData.data() + inAt, 2);
    return v;
}
uint32_t Native32(const Bytes& inData, size_t inAt)
{
    uint32_t v;
    std::memcpy(&v, inData.data() + inAt, 4);
    return v;
}

TEST(ResTypeByteSwapTest, WalkedLayoutsReadTheirCountsInBothDirections)
{
    // A bundle of 3 records, one long and two words each, and 2 spare bytes that stay.
    Bytes bundle(2 + 3 * 8 + 2, 0xEE);
    PutBE16(bundle, 0, 3);
    for (uint32_t n = 0; n < 3; ++n) {
        PutBE32(bundle, 2 + 8 * n, 0x01020300 + n);
        PutBE16(bundle, 6 + 8 * n, uint16_t(0x1100 + n));
        PutBE16(bundle, 8 + 8 * n, uint16_t(0x2200 + n));
    }
    for (OsType type : {OsType('ZBND'), OsType('ZBNX')}) {
        Bytes data = bundle;
        myAppByteSwapByResType(true, type, 1, sLONG(data.size()), data.data());
        EXPECT_EQ(3, Native16(data, 0));
        EXPECT_EQ(0x01020302u, Native32(data, 2 + 16));
        EXPECT_EQ(0x2202, Native16(data, 8 + 16));
        EXPECT_EQ(0xEEEE, Native16(data, 26));
        myAppByteSwapByResType(false, type, 1, sLONG(data.size()), data.data());
        EXPECT_EQ(bundle, data);
    }

    // A menu item list: "\3abc" padded to 4, "\2de" padded to 4, 8 bytes kept, three words with a
    // count of 2, then 2 words.
    Bytes mitm = {3, 'a', 'b', 'c', 2, 'd', 'e', 0, 1, 2, 3, 4, 5, 6, 7, 8};
    mitm.resize(mitm.size() + 10);
    PutBE16(mitm, 16, 0x0A0B);
    PutBE16(mitm, 18, 0x0C0D);
    PutBE16(mitm, 20, 2);
    PutBE16(mitm, 22, 0x1234);
    PutBE16(mitm, 24, 0x5678);
    Bytes data = mitm;
    myAppByteSwapByResType(true, 'MITM', 1, sLONG(data.size()), data.data());
    EXPECT_EQ(Bytes(mitm.begin(), mitm.begin() + 16), Bytes(data.begin(), data.begin() + 16));
    EXPECT_EQ(0x0A0B, Native16(data, 16));
    EXPECT_EQ(2, Native16(data, 20));
    EXPECT_EQ(0x5678, Native16(data, 24));
    myAppByteSwapByResType(false, 'MITM', 1, sLONG(data.size()), data.data());
    EXPECT_EQ(mitm, data);

    // Menu members: a word, a count of 2, then entries of a word, a padded string, m and m words.
    Bytes mmbr(4);
    PutBE16(mmbr, 0, 0x0102);
    PutBE16(mmbr, 2, 2);
    auto entry = [&](uint16_t inWord, const std::string& inName, std::vector<uint16_t> inWords) {
        size_t at = mmbr.size();
        mmbr.resize(at + 2);
        PutBE16(mmbr, at, inWord);
        mmbr.push_back(uint8_t(inName.size()));
        mmbr.insert(mmbr.end(), inName.begin(), inName.end());
        if ((inName.size() + 1) % 2)
            mmbr.push_back(0);
        at = mmbr.size();
        mmbr.resize(at + 2 + 2 * inWords.size());
        PutBE16(mmbr, at, uint16_t(inWords.size()));
        for (size_t w = 0; w < inWords.size(); ++w)
            PutBE16(mmbr, at + 2 + 2 * w, inWords[w]);
    };
    entry(0x0304, "File", {0x0A01, 0x0A02});
    entry(0x0506, "Ed", {0x0B01});
    data = mmbr;
    myAppByteSwapByResType(true, 'MMBR', 1, sLONG(data.size()), data.data());
    EXPECT_EQ(0x0102, Native16(data, 0));
    EXPECT_EQ(2, Native16(data, 2));
    EXPECT_EQ(0x0304, Native16(data, 4));
    EXPECT_EQ(0x0A02, Native16(data, 4 + 2 + 6 + 2 + 2));
    EXPECT_EQ(0x0506, Native16(data, 18));
    EXPECT_EQ(0x0B01, Native16(data, 18 + 2 + 4 + 2));
    myAppByteSwapByResType(false, 'MMBR', 1, sLONG(data.size()), data.data());
    EXPECT_EQ(mmbr, data);

    // A registration list: 12 longs, a count of 2 at 40, then 268-byte records whose first 3
    // longs convert.
    Bytes regs(48 + 2 * 268, 0);
    PutBE32(regs, 0, 0x0A0B0C0D);
    PutBE32(regs, 40, 2);
    PutBE32(regs, 48, 0x11111112);
    PutBE32(regs, 48 + 8, 0x33333334);
    PutBE32(regs, 48 + 12, 0x55555556);   // fourth long of the record: stays
    PutBE32(regs, 48 + 268 + 4, 0x77777778);
    data = regs;
    myAppByteSwapByResType(true, 'RegS', 1, sLONG(data.size()), data.data());
    EXPECT_EQ(0x0A0B0C0Du, Native32(data, 0));
    EXPECT_EQ(2u, Native32(data, 40));
    EXPECT_EQ(0x11111112u, Native32(data, 48));
    EXPECT_EQ(0x33333334u, Native32(data, 56));
    EXPECT_EQ(0x56555555u, Native32(data, 60));
    EXPECT_EQ(0x77777778u, Native32(data, 48 + 268 + 4));
    myAppByteSwapByResType(false, 'RegS', 1, sLONG(data.size()), data.data());
    EXPECT_EQ(regs, data);

    // A wizard table: words at 354 and 356, a count of 2 at 358, groups of 4 words every 42 bytes
    // from 392.
    Bytes wzta(392 + 42 + 8, 0);
    PutBE16(wzta, 354, 0x0102);
    PutBE16(wzta, 358, 2);
    PutBE16(wzta, 392, 0x0A0B);
    PutBE16(wzta, 392 + 42 + 6, 0x0C0D);
    PutBE16(wzta, 392 + 8, 0x0E0F);   // between the groups: stays
    data = wzta;
    myAppByteSwapByResType(true, 'WZTA', 1, sLONG(data.size()), data.data());
    EXPECT_EQ(0x0102, Native16(data, 354));
    EXPECT_EQ(0x0A0B, Native16(data, 392));
    EXPECT_EQ(0x0C0D, Native16(data, 392 + 42 + 6));
    EXPECT_EQ(0x0F0E, Native16(data, 392 + 8));
    myAppByteSwapByResType(false, 'WZTA', 1, sLONG(data.size()), data.data());
    EXPECT_EQ(wzta, data);
}

TEST(ResTypeByteSwapTest, CountsNeverLeadPastTheData)
{
    // Counts far beyond the data: the walks stop at the end.
    for (OsType type : {OsType('ZBND'), OsType('MITM'), OsType('MMBR'), OsType('WZTA'), OsType('RegS')}) {
        SCOPED_TRACE(Name(type));
        Bytes data(600, 0x7F);
        const sLONG size = 13;   // the rest is a guard that must not change
        myAppByteSwapByResType(true, type, 1, size, data.data());
        myAppByteSwapByResType(false, type, 1, size, data.data());
        EXPECT_EQ(Bytes(600, 0x7F), data);
    }
    Bytes id = {200, 'x'};   // the string claims more than there is
    myAppByteSwapByResType(true, 'ZqID', 1, 2, id.data());
    EXPECT_EQ((Bytes{200, 'x'}), id);
}

TEST(ResTypeByteSwapTest, KindsOfTypes)
{
    EXPECT_EQ(EResSwapKind::kByTable, GetResSwapKind('vers'));
    EXPECT_EQ(EResSwapKind::kByTable, GetResSwapKind('TPZq'));
    EXPECT_EQ(EResSwapKind::kDelegated, GetResSwapKind('CCZq'));
    EXPECT_EQ(EResSwapKind::kDelegated, GetResSwapKind('XMBA'));
    EXPECT_EQ(EResSwapKind::kUnchanged, GetResSwapKind('XMBB'));
    EXPECT_EQ(EResSwapKind::kUnchanged, GetResSwapKind('TEXT'));
}

}  // namespace
