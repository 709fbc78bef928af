# Sourced by the Windows scripts: the environment in which Wine runs the
# cross-built programs of build folder $1, with its own Wine prefix inside it.
# Wine passes no QT_* variable to a program; WINEQT_* arrive as QT_*.
wine_build="$1"
export WINEPREFIX="$wine_build/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEQT_QPA_PLATFORM=offscreen
export WINEQT_QPA_FONTDIR='Z:\usr\share\fonts\truetype\nanum'
# No X display: the window tests run on Qt's offscreen platform.
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Making the Wine prefix $WINEPREFIX"
  wineboot --init >/dev/null 2>&1
  wineserver --wait
fi
# Windows hides a file by its hidden attribute alone; by default Wine also
# hides every name with a leading dot, which NTFS does not. The tests hold to
# what Windows does.
if ! grep -q '^"ShowDotFiles"="Y"' "$WINEPREFIX/user.reg" 2>/dev/null; then
  wine reg add 'HKCU\Software\Wine' /v ShowDotFiles /d Y /f >/dev/null 2>&1
  wineserver --wait
fi
