/* math_private.h — the little of glibc's internal math header that its sin/cos use. */
#ifndef PAX_GLIBC_MATH_PRIVATE_H
#define PAX_GLIBC_MATH_PRIVATE_H
#include <errno.h>
#define __set_errno(value) (errno = (value))
#define attribute_hidden __attribute__((visibility("hidden")))
#define __always_inline __inline __attribute__((__always_inline__))
#endif
