@ECHO OFF
PROMPT $P$G
path c:\dos;c:\windows;c:\araclar
SET TEMP=C:\TEMP
set ses=A220 I5 D1
LH C:\DOS\MOUSE.COM
LH C:\DOS\DOSKEY.COM
