// A C library whose sinf, cosf, sincosf, atan2f and acosf are one bit off,
// as another system's may be: preloaded, it stands in for the real one
// wherever a program leaves those to the C library.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <math.h>

static float oneBitOff(float value)
{
    return nextafterf(value, 2.0f);
}

typedef float (*Unary)(float);
typedef float (*Binary)(float, float);
typedef void (*Both)(float, float*, float*);

// The C library's own, found once.
#define REAL(name, type)                                                                                              \
    static type real;                                                                                                 \
    if (!real)                                                                                                        \
    real = (type)dlsym(RTLD_NEXT, name)

float sinf(float x)
{
    REAL("sinf", Unary);
    return oneBitOff(real(x));
}

float cosf(float x)
{
    REAL("cosf", Unary);
    return oneBitOff(real(x));
}

void sincosf(float x, float* sine, float* cosine)
{
    REAL("sincosf", Both);
    real(x, sine, cosine);
    *sine = oneBitOff(*sine);
    *cosine = oneBitOff(*cosine);
}

float atan2f(float y, float x)
{
    REAL("atan2f", Binary);
    return oneBitOff(real(y, x));
}

float acosf(float x)
{
    REAL("acosf", Unary);
    return oneBitOff(real(x));
}
