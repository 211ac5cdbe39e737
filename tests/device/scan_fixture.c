/* scan_fixture.c — code that mips32r1_scan.sh must reject when compiled for release 2 with a
 * floating-point unit (seb sign-extends a byte, mul.d multiplies doubles) and accept when
 * compiled for release 1 with software floating point (device_isa_scanner tries both). */

/* A byte widened with its sign. */
int widen(int x)
{
    return (signed char)x;
}

/* A product of doubles. */
double product(double a, double b)
{
    return a * b;
}
