// scripted_rand.h — control of the test binaries' rand(): scripted values and a call count.

#ifndef PAX_SCRIPTED_RAND_H
#define PAX_SCRIPTED_RAND_H

#include <initializer_list>

void scriptRand(std::initializer_list<int> values);
void resetRand();
long randCalls();

#endif
