/* fenv_private.h — glibc sets round-to-nearest for the computation; the device's software
 * floating point only ever rounds to nearest. */
#define SET_RESTORE_ROUND_53BIT(mode) do { } while (0)
