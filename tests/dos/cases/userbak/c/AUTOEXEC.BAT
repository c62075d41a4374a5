@echo off
path c:\dos
