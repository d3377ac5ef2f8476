// BGString: a reference-counted, copy-on-write UTF-16 string kept for older code; new code uses
// qov::VString. Copies share one buffer and count references without atomics, so a string and its
// copies belong to one thread.
#pragma once

#include <cstdint>

#include "platform/fundo/base/Types.h"

// The block behind a string: three header words, then capacity + 1 characters.
struct BGStringData {
    int32_t fRefs;       // -1 for the shared empty buffer, never freed
    int32_t fLength;     // characters, not counting the terminating zero
    int32_t fCapacity;   // characters the block holds, not counting the terminating zero
    qov::UniChar* Chars() { return reinterpret_cast<qov::UniChar*>(this + 1); }
};

// The shared empty buffer and its characters.
extern BGStringData* const _afxInitData;
extern const qov::UniChar* const _afxPchNil;

class BGString {
public:
    BGString();
    BGString(const BGString& inOther);
    BGString(const qov::UniChar* inText);   // zero-terminated; null gives empty
    BGString(const char* inMacText);        // zero-terminated, Mac code page
    ~BGString();

    void Release();
    static void Release(BGStringData* inData);
    void Empty();

    BGString& operator=(const BGString& inOther);
    BGString& operator=(const qov::UniChar* inText);
    BGString& operator=(qov::UniChar inChar);
    void FromUniBlock(const qov::UniChar* inText, int32_t inCount) { AssignCopy(inCount, inText); }
    void AssignCopy(int32_t inCount, const qov::UniChar* inText);
    int32_t FromAnsiBytes(const char* inBytes, int32_t inCount);
    int32_t FromMacBytes(const char* inBytes, int32_t inCount);

    void CopyBeforeWrite();
    void AllocBeforeWrite(int32_t inCount);
    void ConcatInPlace(int32_t inCount, const qov::UniChar* inText);
    BGString& operator+=(const BGString& inOther);
    BGString& operator+=(qov::UniChar inChar);
    BGString& operator+=(const char* inAnsiText);
    friend BGString operator+(const BGString& a, const BGString& b);

    int32_t GetLength() const { return Data()->fLength; }
    bool IsEmpty() const { return GetLength() == 0; }
    const qov::UniChar* GetBuffer() const { return fChars; }
    operator const qov::UniChar*() const { return fChars; }
    qov::UniChar operator[](int32_t inIndex) const { return fChars[inIndex]; }
    // The header of the buffer (exposed for tests of sharing and capacity).
    const BGStringData* GetData() const { return Data(); }

    int32_t Find(qov::UniChar inChar, int32_t inStart = 0) const;
    int32_t FindNoCase(const qov::UniChar* inPattern, int32_t inStart) const;
    int32_t Insert(int32_t inIndex, qov::UniChar inChar);
    int32_t Delete(int32_t inIndex, int32_t inCount = 1);
    int32_t Replace(const qov::UniChar* inOld, const qov::UniChar* inNew);
    int32_t Replace(const char* inOldMac, const char* inNewMac);
    int32_t ReplaceNoCase(const qov::UniChar* inOld, const qov::UniChar* inNew);

    BGString Mid(int32_t inStart) const;
    BGString Mid(int32_t inStart, int32_t inCount) const;
    BGString Left(int32_t inCount) const;
    BGString Right(int32_t inCount) const;
    void TrimLeft();

    // Length-prefixed Mac code page text of at most inSize - 1 (and 255) bytes; answers the length.
    uint8_t ToMacPString(uint8_t* outText, int32_t inSize) const;
    // The localized string of a string list; nothing when inIndex <= 0.
    void gs(int32_t inList, int32_t inIndex);

    int32_t FindTag(int32_t inStart, const qov::UniChar* inName, int32_t* outLength, bool inClosing,
                    int32_t* outNumber, bool inCommentForm) const;
    int32_t FindTagContent(int32_t inStart, const qov::UniChar* inName, int32_t* outNumber, BGString& outText,
                           bool inCommentForm) const;

private:
    BGStringData* Data() const { return reinterpret_cast<BGStringData*>(fChars) - 1; }
    void AllocBuffer(int32_t inCount);
    void AllocCopy(BGString& outDest, int32_t inCount, int32_t inStart) const;
    int32_t DoReplace(const qov::UniChar* inOld, const qov::UniChar* inNew, bool inNoCase);
    int32_t FindPattern(const qov::UniChar* inPattern, int32_t inPatternLength, int32_t inStart, bool inNoCase) const;

    qov::UniChar* fChars;
};

// -1, 0 or 1: characters compared as unsigned code units; a proper prefix sorts first.
int BGstrcmp(const qov::UniChar* a, const qov::UniChar* b);
// The first occurrence of the pattern, null when none; an empty pattern gives the text.
const qov::UniChar* BGstrstr(const qov::UniChar* inText, const qov::UniChar* inPattern);
// The same ignoring case, through the current international manager's collator.
const qov::UniChar* BGstrstrNoCase(const qov::UniChar* inText, const qov::UniChar* inPattern);
// True when the zero-terminated C string and the length-prefixed string hold the same bytes.
bool wCPEqualString(const char* inCString, const uint8_t* inPString);
