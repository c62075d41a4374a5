@ECHO OFF
REM Kurulum, ekransiz: KUR BILGISAYARADI (ornek: KUR PC07)
IF "%1"=="" GOTO KULLANIM
LOMSAP /KUR /AD:%1 /GRUP:MUHASEBE /KLASOR:\\SUNUCU\ORTAK
IF ERRORLEVEL 3 GOTO BILINMEYEN
IF ERRORLEVEL 2 GOTO HATA
IF ERRORLEVEL 1 GOTO ADIM
ECHO %1 kuruldu. Bilgisayari yeniden baslatin ve C:\TCP.BAT calistirin.
GOTO SON
:ADIM
ECHO Bir adim yapilamadi: yukaridaki satirlara bakin.
GOTO SON
:HATA
ECHO Ad kabul edilmedi.
GOTO SON
:BILINMEYEN
ECHO LOMSAP beklenmeyen bir kodla bitti.
GOTO SON
:KULLANIM
ECHO Kullanim: KUR BILGISAYARADI
:SON
