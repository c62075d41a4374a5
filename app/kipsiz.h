// Runs without the screen: what the command line asked for (see Istek in
// platform.h), carried out by the same writers as on the screen, with a
// report of each step.
#ifndef LOMSAP_KIPSIZ_H
#define LOMSAP_KIPSIZ_H

struct Istek;

// Checks the values, then installs or writes the names; returns the exit
// status: 0 every step did its work, 1 a step could not, 2 a value was
// refused (and nothing was changed).
int kipsiz(const Istek *istek);

#endif
