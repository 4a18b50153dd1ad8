#pragma once
// The engine's own: how a run finds its floating-point faults, the checked
// arithmetic a failing step is replayed with, and the mathematical functions
// whose domain errors are told to the observer.

#include <cfenv>
#include <cmath>
#include <limits>

#include "engine/errors.h"
#include "engine/flight.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace volute_engine {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

constexpr int kFaultFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

inline bool FaultPending() {
    return std::fetestexcept(kFaultFlags) != 0;
}

inline void ClearFaultFlags() {
    std::feclearexcept(kFaultFlags);
}

// The fault flags raised since they were last cleared. The steps compute in
// SSE registers: on x86-64 their flags are read from MXCSR alone, whose bits
// are those of <cfenv>, without a call; the x87 flags that the long double
// sums of MakeContext may raise are read with the others after it.
[[gnu::always_inline]] inline int StepFaults() {
#if defined(__x86_64__) && defined(__SSE2__)
    static_assert(FE_INVALID == 0x01 && FE_DIVBYZERO == 0x04 && FE_OVERFLOW == 0x08);
    return static_cast<int>(_mm_getcsr()) & kFaultFlags;
#else
    return std::fetestexcept(kFaultFlags);
#endif
}

// Maps the raised flags to the error of the fault that made them. When the
// flags of several operations have piled up, an overflow or a division by
// zero comes before the invalid operations its infinity leads to; a NaN with
// no flag raised comes from a domain error of a mathematical function and
// fails at its first comparison.
[[noreturn]] inline void RaiseFault() {
    if (std::fetestexcept(FE_DIVBYZERO)) throw EZeroDivide();
    if (std::fetestexcept(FE_OVERFLOW)) throw EOverflow();
    throw EInvalidOp();
}

// Thrown by a step that finds a fault; the run then replays that step with a
// check after every operation to tell which fault came first.
struct TStepFault {};

[[noreturn, gnu::cold, gnu::noinline]] inline void FaultFound() {
    throw TStepFault{};
}

// A step can run in two modes. Unchecked, the fast one, it looks at a few
// values for a fault where one must show; checked, it tests the flags after
// every operation, in the order the formulas give them, and raises the
// error of the first operation that faults.
template <bool kChecked>
[[gnu::always_inline]] inline void CheckFlags() {
    if constexpr (kChecked) {
        if (FaultPending()) RaiseFault();
    }
}

// The value of one operation, checked.
template <bool kChecked>
[[gnu::always_inline]] inline double Ck(double v) {
    CheckFlags<kChecked>();
    return v;
}

// A time in single precision for a thrust look-up. A time beyond the
// single-precision range overflows here, although the thrust it gives is
// finite.
template <bool kChecked>
[[gnu::always_inline]] inline float SingleTime(double t) {
    const float single = static_cast<float>(t);
    CheckFlags<kChecked>();
    if (std::fabs(single) > std::numeric_limits<float>::max()) [[unlikely]]
        FaultFound();
    return single;
}

// Sine, cosine, square root and arc cosine with the domain errors reported
// to the observer: the function then returns a NaN. An argument already
// spoilt by a pending arithmetic fault is not reported; that fault ends the
// run first.
class TMathFunctions {
  public:
    // `pendingFaults`, when given, holds the faults the run raised before
    // the flags were last cleared: those spoil an argument as well.
    explicit TMathFunctions(TFlightObserver& observer, const int* pendingFaults = nullptr)
        : observer_(observer), pendingFaults_(pendingFaults) {}

    double Sin(double a) const {
        return std::fabs(a) < 0x1p53 ? std::sin(a) : DomainError("sin", "TLOSS");
    }
    double Cos(double a) const {
        return std::fabs(a) < 0x1p53 ? std::cos(a) : DomainError("cos", "TLOSS");
    }
    // Both at once, as the forces of a step need them: the same values as
    // Cos and Sin, computed together.
    void CosSin(double a, double& c, double& s) const {
        if (std::fabs(a) < 0x1p53) {
            ::sincos(a, &s, &c);
        } else {
            c = DomainError("cos", "TLOSS");
            s = DomainError("sin", "TLOSS");
        }
    }
    double Sqrt(double a) const { return a >= 0.0 ? std::sqrt(a) : DomainError("sqrt", "DOMAIN"); }
    double ArcCos(double a) const {
        return a >= -1.0 && a <= 1.0 ? std::acos(a) : DomainError("acos", "DOMAIN");
    }

  private:
    [[gnu::noinline, gnu::cold]] double DomainError(const char* function, const char* kind) const {
        if (!FaultPending() && !(pendingFaults_ && *pendingFaults_ != 0))
            observer_.OnMathError(function, kind);
        return kNaN;
    }

    TFlightObserver& observer_;
    const int* pendingFaults_;
};

}  // namespace volute_engine
