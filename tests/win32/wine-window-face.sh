# Sourced by the Wine checks and the screenshots: the face the window asks for, "MS
# Sans Serif", is one Wine has only as a bitmap font of a few sizes. Liberation Sans
# (fonts-liberation2), a sans of Debian's of similar widths, stands in for it in the
# prefix, as a font substitute, so the captions are drawn at their heights and none is cut.
use_window_face_in_prefix() {
  local folder=/usr/share/fonts/truetype/liberation2 file
  for file in LiberationSans-Regular.ttf LiberationSans-Bold.ttf; do
    [[ -f $folder/$file ]] || return 1
    cp "$folder/$file" "$WINEPREFIX/drive_c/windows/Fonts/$file"
  done
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' /v 'Liberation Sans (TrueType)' \
    /t REG_SZ /d LiberationSans-Regular.ttf /f >/dev/null 2>&1 &&
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' /v 'Liberation Sans Bold (TrueType)' \
      /t REG_SZ /d LiberationSans-Bold.ttf /f >/dev/null 2>&1 &&
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' /v 'MS Sans Serif' \
      /t REG_SZ /d 'Liberation Sans' /f >/dev/null 2>&1
}

# The resolution Wine reports to programs (96 unless set); the Wine server must start
# again for it to apply.
set_prefix_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wineserver -k >/dev/null 2>&1 || true
}
