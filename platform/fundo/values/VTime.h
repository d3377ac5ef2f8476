// Points in time (UTC, to the millisecond) and durations, with their XML and JSON text forms.
#pragma once

#include "platform/fundo/values/VValueSingle.h"

namespace qov {

// A span of time in milliseconds (signed 64-bit).
class VDuration : public VValueSingle {
public:
    VDuration() = default;
    explicit VDuration(sLONG8 inMilliseconds) : fMilliseconds(inMilliseconds) {}

    ValueKind GetValueKind() const override { return VK_DURATION; }
    VDuration* Clone() const override { return new VDuration(*this); }

    sLONG8 ConvertToMilliseconds() const { return fMilliseconds; }
    // Whole seconds, truncated toward zero.
    sLONG8 ConvertToSeconds() const { return fMilliseconds / 1000; }
    void FromNbMilliseconds(sLONG8 inMilliseconds) { fMilliseconds = inMilliseconds; _SetNullFlag(false); }
    // Counts past the 64-bit range stop at its ends.
    void FromNbSeconds(sLONG8 inSeconds);
    void AddMilliseconds(sLONG8 inMilliseconds);

    // Numbers read and write milliseconds.
    bool GetBoolean() const override { return fMilliseconds != 0; }
    sLONG GetLong() const override;
    sLONG8 GetLong8() const override { return fMilliseconds; }
    Real GetReal() const override { return Real(fMilliseconds); }
    void GetString(VString& outString) const override;
    void GetDuration(VDuration& outDuration) const override { outDuration = *this; }
    // Milliseconds as decimal text, or with XSO_Duration_ISO the ISO 8601 form "P1DT2H3M4.005S".
    void GetXMLString(VString& outString, XMLStringOptions inOptions = XSO_Default) const override;

    void FromBoolean(bool inValue) override { FromNbMilliseconds(inValue ? 1 : 0); }
    void FromLong(sLONG inValue) override { FromNbMilliseconds(inValue); }
    void FromLong8(sLONG8 inValue) override { FromNbMilliseconds(inValue); }
    void FromReal(Real inValue) override;
    void FromString(const VString& inString) override;
    void FromDuration(const VDuration& inDuration) override { FromNbMilliseconds(inDuration.fMilliseconds); }
    // Reads decimal milliseconds or an ISO 8601 duration ("PnDTnHnMn.nS", with an optional "-").
    bool FromXMLString(const VString& inString) override;
    void FromValue(const VValueSingle& inValue) override;

    CompareResult CompareToSameKind(const VValueSingle& inValue, bool inDiacritical = false) const override;

    VError ReadFromStream(VStream* ioStream, sLONG inParam = 0) override;
    VError WriteToStream(VStream* ioStream, sLONG inParam = 0) const override;

protected:
    void DoClear() override { fMilliseconds = 0; }

private:
    sLONG8 fMilliseconds = 0;
};

// A point in time, in UTC, to the millisecond: the count of milliseconds since 1970-01-01T00:00:00Z
// (negative before it) in the proleptic Gregorian calendar. Years 1 to 9999 have text forms.
class VTime : public VValueSingle {
public:
    VTime() = default;
    explicit VTime(sLONG8 inMillisecondsSinceEpoch) : fMilliseconds(inMillisecondsSinceEpoch) {}

    ValueKind GetValueKind() const override { return VK_TIME; }
    VTime* Clone() const override { return new VTime(*this); }

    sLONG8 GetMilliseconds() const { return fMilliseconds; }
    void FromMilliseconds(sLONG8 inMilliseconds) { fMilliseconds = inMilliseconds; _SetNullFlag(false); }

    // Calendar parts in UTC. Month 1-12, day 1-31; out-of-range parts roll over (month 13 is next January).
    // The parts of an instant whose year a 16-bit number cannot hold are those of the nearest
    // instant that it can (-32768-01-01T00:00:00.000 or 32767-12-31T23:59:59.999).
    void FromUTCTime(sWORD inYear, sWORD inMonth, sWORD inDay, sWORD inHour = 0, sWORD inMinute = 0,
                     sWORD inSecond = 0, sWORD inMillisecond = 0);
    void GetUTCTime(sWORD& outYear, sWORD& outMonth, sWORD& outDay, sWORD& outHour, sWORD& outMinute,
                    sWORD& outSecond, sWORD& outMillisecond) const;
    sWORD GetYear() const;
    sWORD GetMonth() const;
    sWORD GetDay() const;
    // Day of the week in UTC: 0 Sunday to 6 Saturday.
    sWORD GetWeekDay() const;

    void FromSystemTime();             // now
    static VTime Now();
    // Arithmetic past the 64-bit range of milliseconds stops at its ends.
    void AddDays(sLONG inDays);
    void AddMilliseconds(sLONG8 inMilliseconds);
    void Add(const VDuration& inDuration) { AddMilliseconds(inDuration.ConvertToMilliseconds()); }
    void Substract(const VTime& inOther, VDuration& outDuration) const;

    // XML (xs:dateTime) form: "2024-03-01T10:20:30.000Z" in UTC, options trimming it. Reading
    // accepts a date alone, seconds with or without a fraction, and "Z" or a "+hh:mm" offset
    // (no zone is read as UTC); false when the text is no date-time.
    void GetXMLString(VString& outString, XMLStringOptions inOptions = XSO_Default) const override;
    bool FromXMLString(const VString& inString) override;
    // JSON form: the XML form with milliseconds and "Z" ("2024-03-01T10:20:30.000Z").
    void GetJSONString(VString& outString) const { GetXMLString(outString, XSO_Default); }
    bool FromJSONString(const VString& inString) { return FromXMLString(inString); }

    bool GetBoolean() const override { return fMilliseconds != 0; }
    sLONG8 GetLong8() const override { return fMilliseconds; }
    sLONG GetLong() const override;
    Real GetReal() const override { return Real(fMilliseconds); }
    void GetString(VString& outString) const override { GetXMLString(outString); }
    void GetTime(VTime& outTime) const override { outTime = *this; }

    void FromLong8(sLONG8 inValue) override { FromMilliseconds(inValue); }
    void FromLong(sLONG inValue) override { FromMilliseconds(inValue); }
    void FromReal(Real inValue) override;
    void FromString(const VString& inString) override;
    void FromTime(const VTime& inTime) override { FromMilliseconds(inTime.fMilliseconds); }
    void FromValue(const VValueSingle& inValue) override;

    CompareResult CompareToSameKind(const VValueSingle& inValue, bool inDiacritical = false) const override;

    VError ReadFromStream(VStream* ioStream, sLONG inParam = 0) override;
    VError WriteToStream(VStream* ioStream, sLONG inParam = 0) const override;

protected:
    void DoClear() override { fMilliseconds = 0; }

private:
    sLONG8 fMilliseconds = 0;
};

}  // namespace qov
