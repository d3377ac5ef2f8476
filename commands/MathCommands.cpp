// The numeric commands: rounding, integer and decimal parts, remainder, absolute value, the
// trigonometric family, square root, random numbers, Not and the real comparison level.
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <random>

#include "commands/MathStringDateCommands.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "language/interpreter/CommandImplementations.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/text/LanguageRounding.h"
#include "language/text/NumberText.h"
#include "language/values/ValueAssign.h"
#include "language/values/ZqErrorNumbers.h"
#include "platform/fundo/strings/VString.h"

namespace {

// Every rounding command leaves the processor rounding to nearest, whatever ran before.
struct StMathRoundToNearest {
    ~StMathRoundToNearest() { SetRound(0); }
};

// The integer part of x as the language prints it: a value that prints as 3 (a floating-point
// neighbour just below it) gives 3, not 2. The printed form keeps 13 significant digits; when it
// needs an exponent the printed digits no longer hold the integer part, which is then taken by
// truncation.
double MathIntegerPartByText(double x)
{
    qov::VString text;
    strreel(nullptr, x, text, false);
    const qov::UniChar separator = GetSystemDecimalSeparator();
    for (qov::UniChar c : text.View())
        if (c == 'e' || c == 'E' || c == 'I' || c == 'N')
            return std::trunc(x);
    const qov::VIndex at = text.FindUniChar(separator);
    if (at > 0)
        text.Truncate(at - 1);
    return EvalReal(text, separator);
}

double MathDecimalPartOfLarge(double x)
{
    const double y = std::fabs(x);
    const double g = std::floor(y);
    const double d = std::fabs(y - (y - g > 0.9999999999999991 ? g + 1 : g));
    return d < 8.881784197001252e-16 ? 0 : d;
}

double MathDecimalPart(double x)
{
    if (x > -0.9999999999999991 && x < 0.9999999999999991)
        return std::fabs(x);
    if (x >= 1e18)
        return MathDecimalPartOfLarge(x);
    qov::VString text;
    strreel(nullptr, x, text, false);
    for (qov::UniChar c : text.View())
        if (c == 'e' || c == 'E' || c == 'I' || c == 'N')
            return MathDecimalPartOfLarge(x);
    const qov::UniChar separator = GetSystemDecimalSeparator();
    const qov::VIndex at = text.FindUniChar(separator);
    if (at == 0)
        return 0;
    text.Replace(qov::VString("0"), 1, at - 1);
    return EvalReal(text, separator);
}

void MathRemainder(runtimezqLink& link)
{
    StCV a;
    StCV b;
    GetArgumentValue(link, 1, *a);
    GetArgumentValue(link, 2, *b);
    const bool longs = a->typ == kCV_LongInt && b->typ == kCV_LongInt;
    double x = 0, y = 0;
    if (longs && b->longint != 0) {
        // -2147483648 % -1 overflows in 32 bits; its remainder is 0.
        const int32_t r = b->longint == -1 ? 0 : a->longint % b->longint;
        returnLong(link, r);
        return;
    }
    if (!CVToReal(*a, x, false) || !CVToReal(*b, y, false))
        ReportDataSourceError(link.fBlock, kStatusNotConvertible, kCV_Real, 0);
    std::fesetround(FE_TONEAREST);
    x = std::nearbyint(x);
    y = std::nearbyint(y);
    const double q = x / y;
    const double whole = q < 1e12 ? MathIntegerPartByText(q) : std::floor(q);
    returnReal(link, x - y * whole);
}

std::mutex sMathRandomMutex;

}  // namespace

void do_round(double& x, int16_t places)
{
    double scale = 1;
    if (places != -1) {
        scale = std::pow(10.0, places);
        x *= scale;
    }
    double y = std::fabs(x);
    const double fraction = y - std::floor(y);
    y = std::floor(y + (fraction >= 0.4999999 ? 0.51 : 0.5));
    x = x < 0 ? -y : y;
    if (places != -1)
        x /= scale;
}

void do_arrondi(runtimezqLink& link)
{
    StMathRoundToNearest roundToNearest;
    switch (link.fCommand) {
        case 8: {
            const double x = GetRealParam(link, 1);
            returnReal(link, x > 0 && x < 1e13 ? MathIntegerPartByText(x) : std::floor(x));
            break;
        }
        case 9:
            returnReal(link, MathDecimalPart(GetRealParam(link, 1)));
            break;
        case 94: {
            double x = GetRealParam(link, 1);
            const double scale = std::pow(10.0, GetLongParam(link, 2));
            x *= scale;
            do_round(x, -1);
            returnReal(link, x / scale);
            break;
        }
        case 95: {
            const double x = GetRealParam(link, 1);
            const double scale = std::pow(10.0, GetLongParam(link, 2));
            returnReal(link, std::floor(x * scale + 2e-8) / scale);
            break;
        }
        case 98:
            MathRemainder(link);
            break;
        case 99: {
            champvar value;
            if (!GetArgumentValue(link, 1, value))
                break;
            if (value.typ == kCV_LongInt) {
                // |-2147483648| does not fit: it stays as it is, as the processor gives it.
                const int32_t n = value.longint;
                returnLong(link, n == INT32_MIN ? n : std::abs(n));
            } else {
                double x = 0;
                if (!CVToReal(value, x, false))
                    ReportDataSourceError(link.fBlock, kStatusNotConvertible, kCV_Real, 0);
                else
                    returnReal(link, std::fabs(x));
            }
            DisposeCV(value);
            break;
        }
        default:
            break;
    }
}
ZQ_COMMAND(do_arrondi, kSafe);

void do_trigo(runtimezqLink& link)
{
    const double x = GetRealParam(link, 1);
    double result = 0;
    switch (link.fCommand) {
        case 17: result = std::sin(x); break;
        case 18: result = std::cos(x); break;
        case 19: result = std::tan(x); break;
        case 20: result = std::atan(x); break;
        case 21: result = std::exp(x); break;
        case 22: result = std::log(x); break;
        default: return;
    }
    returnReal(link, result);
}
ZQ_COMMAND(do_trigo, kSafe);

void do_SquareRoot(runtimezqLink& link)
{
    returnReal(link, std::pow(GetRealParam(link, 1), 0.5));
}
ZQ_COMMAND(do_SquareRoot, kSafe);

void do_hasard(runtimezqLink& link)
{
    uint32_t bits;
    {
        std::lock_guard<std::mutex> lock(sMathRandomMutex);
        static std::mt19937 generator{std::random_device{}()};
        bits = generator();
    }
    returnLong(link, int32_t(bits & 0x7FFF));
}
ZQ_COMMAND(do_hasard, kSafe);

void do_Non(runtimezqLink& link)
{
    returnBool(link, !GetBoolParam(link, 1));
}
ZQ_COMMAND(do_Non, kSafe);

void do_SetEpsilon(runtimezqLink& link)
{
    champvar value;
    if (!GetArgumentValue(link, 1, value))
        return;
    double x = 0;
    const bool number = IsNumericalKind(value.typ) && CVToReal(value, x, false);
    DisposeCV(value);
    VDBLanguageContext* context = link.GetContext();
    if (number && x >= 0 && x <= 0.001 && context != nullptr && context->GetRoot() != nullptr)
        context->GetRoot()->SetEpsilon(x);
}
ZQ_COMMAND(do_SetEpsilon, kMainOnly);
