/* math-underflow.h — raising the underflow flag for tiny arguments changes no result, and the
 * device's software floating point keeps no flags. */
#define math_check_force_underflow(x) do { (void)(x); } while (0)
