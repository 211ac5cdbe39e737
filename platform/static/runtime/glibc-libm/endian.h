/* endian.h — which 32-bit half of a double holds its sign and exponent, for glibc's sin/cos. */
#include_next <endian.h>
#if __BYTE_ORDER == __LITTLE_ENDIAN
#define LITTLE_ENDI 1
#define HIGH_HALF 1
#define LOW_HALF 0
#else
#define BIG_ENDI 1
#define HIGH_HALF 0
#define LOW_HALF 1
#endif
