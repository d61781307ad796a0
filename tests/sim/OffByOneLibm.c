// A C library whose sinf and cosf are one bit off, as another system's may
// be: preloaded, it stands in for the real one wherever a program leaves
// those two to the C library.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <math.h>

static float oneBitOff(float value)
{
    return nextafterf(value, 2.0f);
}

float sinf(float x)
{
    static float (*real)(float);
    if (!real)
        real = (float (*)(float))dlsym(RTLD_NEXT, "sinf");
    return oneBitOff(real(x));
}

float cosf(float x)
{
    static float (*real)(float);
    if (!real)
        real = (float (*)(float))dlsym(RTLD_NEXT, "cosf");
    return oneBitOff(real(x));
}
