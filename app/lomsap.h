// The main screen and the key loops of its two panes.
#ifndef LOMSAP_LOMSAP_H
#define LOMSAP_LOMSAP_H

// Runs the program: hides the cursor, clears to blue, runs the main loop
// until Esc, and leaves a cleared light-grey-on-black screen.
void calis();
void ana_menu();
void Eternet_Secim();
void Isim_Secim();

#endif
