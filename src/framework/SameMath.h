#pragma once
// Sine, cosine and arctangent that give the same bits on every system and
// C library, for whatever decides a run's outcome: the C libraries' sinf,
// cosf and atan2f differ in the last bit now and then (glibc against the
// Windows runtime), and one bit of a view angle is enough for a replayed run
// to end elsewhere. Computed in double with sums of fixed order from
// additions, multiplications, divisions and square roots, which IEEE 754
// rounds alike everywhere; rounded to float once at the end, so the results
// are the correctly rounded ones in all but vanishingly rare cases.
//
// Build flags matter as much: these files are compiled without contracted
// multiply-adds (-ffp-contract=off), with SSE2 arithmetic on x86-64.

namespace velorun {

float sameSin(float x);
float sameCos(float x);
// The angle of (x, y) from +x towards +y, as std::atan2(y, x).
float sameAtan2(float y, float x);
float sameAcos(float x);

// The rotation of a view turned by yaw about Y, then pitch about X
// (angleAxis(yaw, Y) * angleAxis(pitch, X)), as x, y, z, w: the same bits
// everywhere, since the view steers the run.
struct SameQuat {
    float x, y, z, w;
};
SameQuat sameViewRotation(float yaw, float pitch);

} // namespace velorun
