// The installation driver and the writers of the client's settings file and
// the DOS start-up files.
#ifndef LOMSAP_INSTALL_H
#define LOMSAP_INSTALL_H

short lomsap(short secim);
void dosya_oku();
void isimyaz();
void configyaz();
void autoexecyaz();
void tcpbatyaz();

#endif
