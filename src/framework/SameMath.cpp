#include "SameMath.h"

#include <bit>
#include <cstdint>

// No <cmath> here: this file also defines the C library's sinf and cosf
// (below), which the library's own declarations would contradict. The few
// operations needed are the compiler's, exact everywhere.

namespace velorun {

namespace {

double squareRoot(double x)
{
    return __builtin_sqrt(x);
}

float notANumber()
{
    return __builtin_nanf("");
}

// pi/2 in three parts, each exactly representable with room to spare, so
// that k * part is exact for the k a float angle can give (Cody and Waite).
constexpr double PIO2_1 = 1.57079632673412561417e+00;  // first 33 bits of pi/2
constexpr double PIO2_2 = 6.07710050630396597660e-11;  // next 33 bits
constexpr double PIO2_3 = 2.02226624879595063154e-21;  // the rest
constexpr double TWO_OVER_PI = 6.36619772367581382433e-01;

// sin and cos of r in [-pi/4, pi/4] by their series in Horner's form,
// smallest term first; the terms kept reach below double's last bit there.
double sinSeries(double r)
{
    const double r2 = r * r;
    double p = 1.0;
    for (int n = 25; n >= 3; n -= 2)
        p = 1.0 - p * r2 / (static_cast<double>(n) * static_cast<double>(n - 1));
    return r * p;
}

double cosSeries(double r)
{
    const double r2 = r * r;
    double p = 1.0;
    for (int n = 24; n >= 2; n -= 2)
        p = 1.0 - p * r2 / (static_cast<double>(n) * static_cast<double>(n - 1));
    return p;
}

// Beyond this the parts' products with k are no longer exact.
constexpr double EXACT_REDUCTION_LIMIT = 0x1p20;

// x = k * pi/2 + r with r in about [-pi/4, pi/4]; the quadrant k mod 4.
double reduce(double x, int& quadrant)
{
    // A huge angle (no view or body turns that far) is first brought within
    // a turn by the remainder, an exact operation: bounded and the same
    // everywhere, though no longer the precise sine of so large an angle.
    if (__builtin_fabs(x) > EXACT_REDUCTION_LIMIT)
        x = __builtin_remainder(x, 4.0 * PIO2_1);
    const double k = __builtin_nearbyint(x * TWO_OVER_PI);
    quadrant = static_cast<int>(static_cast<long long>(k) & 3);
    return ((x - k * PIO2_1) - k * PIO2_2) - k * PIO2_3;
}

double sinOf(double x)
{
    int quadrant = 0;
    const double r = reduce(x, quadrant);
    switch (quadrant) {
    case 0:
        return sinSeries(r);
    case 1:
        return cosSeries(r);
    case 2:
        return -sinSeries(r);
    default:
        return -cosSeries(r);
    }
}

// atan of t in [0, 1], by halving the angle twice (atan t = 2 atan(t / (1 +
// sqrt(1 + t^2)))) to |t| <= tan(pi/16), then its series.
double atanSmall(double t)
{
    for (int halving = 0; halving < 2; ++halving)
        t = t / (1.0 + squareRoot(1.0 + t * t));
    const double t2 = t * t;
    double p = 1.0 / 25.0;
    for (int n = 23; n >= 1; n -= 2)
        p = 1.0 / static_cast<double>(n) - t2 * p;
    return 4.0 * (t * p);
}

double atan2Of(double y, double x)
{
    constexpr double PI = 3.14159265358979311600e+00;
    if (__builtin_isnan(x) || __builtin_isnan(y))
        return static_cast<double>(notANumber());
    const double ay = __builtin_fabs(y), ax = __builtin_fabs(x);
    double angle = 0.0;
    if (__builtin_isinf(ax) || __builtin_isinf(ay)) {
        // The limits the C library's atan2 gives.
        if (__builtin_isinf(ax) && __builtin_isinf(ay))
            angle = PI / 4.0;
        else
            angle = __builtin_isinf(ay) ? PI / 2.0 : 0.0;
    } else if (ay == 0.0 && ax == 0.0) {
        angle = 0.0;
    } else if (ay <= ax) {
        angle = atanSmall(ay / ax);
    } else {
        angle = PI / 2.0 - atanSmall(ax / ay);
    }
    if (__builtin_signbit(x))
        angle = PI - angle;
    return __builtin_signbit(y) ? -angle : angle;
}

// Bullet turns every moving body twice a step by the same angle (its
// prediction, then its predictive contacts, with the same velocities), so a
// sine or cosine is asked for again within a step: a small table per thread
// answers a repeat with the bits it was first given. Zero never reaches it,
// so an empty slot (key 0) is never a hit.
class RepeatCache {
public:
    template <typename Compute>
    float answer(float x, Compute compute)
    {
        const uint32_t key = std::bit_cast<uint32_t>(x);
        Slot& slot = slots[(key * 0x9E3779B1u) >> (32 - SLOT_BITS)];
        if (slot.key != key) {
            slot.key = key;
            slot.value = compute();
        }
        return slot.value;
    }

private:
    static constexpr int SLOT_BITS = 5;
    struct Slot {
        uint32_t key = 0;
        float value = 0.0f;
    };
    Slot slots[1 << SLOT_BITS];
};

thread_local RepeatCache sines;
thread_local RepeatCache cosines;

} // namespace

// A body at rest turns by no angle, and a level quaternion's angle is acos 1:
// about half of a tick's calls. Their answers, given at once, are the very
// ones the series gives (sin of either zero is +0 there, as reduce() makes it).
float sameSin(float x)
{
    if (x == 0.0f)
        return 0.0f;
    if (!__builtin_isfinite(x))
        return notANumber();
    return sines.answer(x, [x] { return static_cast<float>(sinOf(static_cast<double>(x))); });
}

float sameCos(float x)
{
    if (x == 0.0f)
        return 1.0f;
    if (!__builtin_isfinite(x))
        return notANumber();
    return cosines.answer(x, [x] {
        // cos x = sin(x + pi/2): the quadrant moves on by one.
        int quadrant = 0;
        const double r = reduce(static_cast<double>(x), quadrant);
        switch (quadrant) {
        case 0:
            return static_cast<float>(cosSeries(r));
        case 1:
            return static_cast<float>(-sinSeries(r));
        case 2:
            return static_cast<float>(-cosSeries(r));
        default:
            return static_cast<float>(sinSeries(r));
        }
    });
}

float sameAtan2(float y, float x)
{
    return static_cast<float>(atan2Of(static_cast<double>(y), static_cast<double>(x)));
}

float sameAcos(float x)
{
    if (x == 1.0f)
        return 0.0f;
    const double d = static_cast<double>(x);
    if (!(d >= -1.0 && d <= 1.0))
        return notANumber();
    // (1 - x)(1 + x) is exact in double for a float x.
    return static_cast<float>(atan2Of(squareRoot((1.0 - d) * (1.0 + d)), d));
}

SameQuat sameViewRotation(float yaw, float pitch)
{
    const float s1 = sameSin(yaw / 2.0f), c1 = sameCos(yaw / 2.0f);
    const float s2 = sameSin(pitch / 2.0f), c2 = sameCos(pitch / 2.0f);
    return SameQuat{c1 * s2, s1 * c2, -s1 * s2, c1 * c2};
}

} // namespace velorun

// Bullet turns a spinning body (a crate knocked over) with the C library's
// sinf and cosf, which differ between C libraries in the last bit now and
// then: enough for a run that knocks crates about to end elsewhere on
// another system. The programs define both themselves, so Bullet (Debian's
// shared library on Linux, our static build on Windows) and everything else
// in the process calls these: a program's own definition of a C library
// function takes precedence over the library's for every caller.
extern "C" float sinf(float x)
{
    return velorun::sameSin(x);
}

extern "C" float cosf(float x)
{
    return velorun::sameCos(x);
}

// The compiler joins a sine and cosine of one angle into this call; Bullet's
// edge smoothing, and its contacts' angles, use it and the two below.
extern "C" void sincosf(float x, float* sine, float* cosine)
{
    *sine = velorun::sameSin(x);
    *cosine = velorun::sameCos(x);
}

extern "C" float atan2f(float y, float x)
{
    return velorun::sameAtan2(y, x);
}

extern "C" float acosf(float x)
{
    return velorun::sameAcos(x);
}
