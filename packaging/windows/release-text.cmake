# cmake -DIN=FILE -DOUT=FILE [-DBOM=ON] [-DVERSION=X.Y.Z] -P release-text.cmake
# One text of the Windows zip from its source: @VERSION@ replaced, every
# line ended in CR LF (a CR already there is not doubled), and with BOM=ON
# the UTF-8 byte order mark first, which Notepad before Windows 10 1903 needs
# to show anything but ASCII as it is.
cmake_minimum_required(VERSION 3.20)
file(READ "${IN}" text)
if(DEFINED VERSION)
  string(REPLACE "@VERSION@" "${VERSION}" text "${text}")
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
if(BOM)
  set(text "﻿${text}")
endif()
file(WRITE "${OUT}" "${text}")
