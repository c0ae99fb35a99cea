# Finding a Wine program's window by its title, for the scripts that drive the Windows build.
# Wine writes a title twice: as UTF-8 in _NET_WM_NAME, and in the X locale's encoding in WM_NAME, where
# a Chinese title turns into "????" whenever Xlib cannot take the locale's encoding; `xdotool search
# --name` reads only WM_NAME. `xdotool getwindowname` reads the UTF-8 title.

# Prints the X id of a visible window titled $1 and succeeds, or fails when there is none.
wine_window() {
  local w
  for w in $(xdotool search --onlyvisible --class '' 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ] && { echo "$w"; return 0; }
  done
  return 1
}
