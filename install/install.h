// The installation driver and the writers of the client's settings file and
// the DOS start-up files.
#ifndef LOMSAP_INSTALL_H
#define LOMSAP_INSTALL_H

void lomsap();
// How many files of net\ one round of the install's listing takes (the
// rounds' table): DOS keeps its memory, the host takes a large client in a
// few rounds.
#if defined(LOMSAP_DOS)
enum { LISTE = 32 };
#else
enum { LISTE = 512 };
#endif
// 1 while the installed settings file is there but its names could not be
// read (dosya_oku): the names in the setup state are then not the ones on
// the disk, and the patch does not write them over those.
extern int adlar_okunamadi;
void dosya_oku();
void isimyaz();
// isimyaz on another settings file: the names and fixed values are patched
// into the content of kaynak (the client's own settings file, during an
// install), and the result takes the installed file's place in one commit,
// so the installed file keeps the user's names until the new one is whole.
void isimyaz_kaynak(const char *kaynak);
void configyaz();
void autoexecyaz();
void tcpbatyaz();

#endif
