// The report of a run without the screen: the install's driver and writers
// tell each step here (ADIM_ and its result, see platform.h), and the
// platform prints it. On the screen nothing is reported.
#ifndef LOMSAP_ADIM_H
#define LOMSAP_ADIM_H

// Turns the report on, for the rest of the run.
void adim_ac();
// Turns it off again and forgets the steps that failed: a new run, for a
// program that runs more than one in a process (the tests).
void adim_kapat();
// Reports one step; a failed one makes adim_hatali true.
void adim(int tur, int sonuc, const char *yol);
// Non-zero while steps are reported, so a writer spends nothing on telling
// a changed file from an unchanged one on the screen.
int adim_acik();
// Non-zero once a reported step could not do its work.
int adim_hatali();

#endif
