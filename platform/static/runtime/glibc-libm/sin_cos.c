/* sin_cos.c — sin, cos and sincos are glibc's (see README), ahead of musl's in the link. */
double pax_glibc_sin(double x);
double pax_glibc_cos(double x);

/* The sine, as the desktop's C library computes it. */
double sin(double x)
{
    return pax_glibc_sin(x);
}

/* The cosine, as the desktop's C library computes it. */
double cos(double x)
{
    return pax_glibc_cos(x);
}

void pax_glibc_sincos(double x, double *sine, double *cosine);

/* Both at once, as the compiler turns sin(x) and cos(x) of one x into; glibc's gives the same
 * bits as its sin and cos. */
void sincos(double x, double *sine, double *cosine)
{
    pax_glibc_sincos(x, sine, cosine);
}
