@echo off
prompt $p$g
set path=c:\dos;c:\util
rem the old path was c:\dos
echo ready
