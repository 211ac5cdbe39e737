/* The kernel's OSS interface, where programs look for it. */
#include <linux/soundcard.h>
