/* libm-alias-double.h — the public names come from sin_cos.c. */
#define libm_alias_double(from, to)
