// How two values are compared: like (wildcard) matching, diacritical sensitivity, begins-with, tolerance.
#pragma once

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VStringTypes.h"

namespace qov {

class VIntlMgr;
class VString;

// Options carried by comparisons of values and texts. The option word packs the three switches
// (1 like, 2 diacritical, 4 begins-with); it is what callers pass around as a 16-bit number.
class VCompareOptions {
public:
    enum : uWORD { kLike = 1, kDiacritical = 2, kBeginsWith = 4 };

    VCompareOptions() = default;
    VCompareOptions(const VCompareOptions& other);
    VCompareOptions& operator=(const VCompareOptions& other);
    ~VCompareOptions();

    // The international settings whose collation compares texts; null means the current task's.
    void SetIntlManager(VIntlMgr* intlMgr);
    VIntlMgr* GetIntlManager() const { return fIntlMgr; }

    void SetLike(bool like) { _Set(kLike, like); }
    bool IsLike() const { return (fOptions & kLike) != 0; }
    void SetDiacritical(bool diacritical) { _Set(kDiacritical, diacritical); }
    bool IsDiacritical() const { return (fOptions & kDiacritical) != 0; }
    void SetBeginsWith(bool beginsWith) { _Set(kBeginsWith, beginsWith); }
    bool IsBeginsWith() const { return (fOptions & kBeginsWith) != 0; }
    void SetOptions(uWORD options) { fOptions = options & (kLike | kDiacritical | kBeginsWith); }
    uWORD GetOptions() const { return fOptions; }

    // Tolerance of real-number equality.
    void SetEpsilon(Real epsilon) { fEpsilon = epsilon; }
    Real GetEpsilon() const { return fEpsilon; }

    // Texts under these options: like uses the wild character of the collation, begins-with
    // compares the first text's beginning with the whole second.
    CompareResult CompareStrings(const VString& text1, const VString& text2) const;
    bool EqualStrings(const VString& text1, const VString& text2) const;
    // Reals under the tolerance.
    CompareResult CompareReals(Real value1, Real value2) const;

private:
    void _Set(uWORD bit, bool on) { fOptions = on ? uWORD(fOptions | bit) : uWORD(fOptions & ~bit); }

    VIntlMgr* fIntlMgr = nullptr;  // one reference held
    uWORD fOptions = 0;
    Real fEpsilon = 0.0;
};

}  // namespace qov
