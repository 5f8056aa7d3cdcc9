#!/usr/bin/env bash
# switchdesk.exe under wine, used as a person would on a display (the Xvfb of
# the caller, or one of its own): against the simulated adapter on COM5 it
# checks the caption, the pictures by pixel at their places, what a click
# sends to the adapter and shows afterwards, F5 reading what another program
# switched without writing, the one line offered by firmware below 0x1000
# and the line that says so, a window that answers while a slow adapter takes its time and
# takes no click meanwhile, the line that says why a port would not open,
# the three start-up messages, and exit status 0 on each path.
#
# Where the screen stands: window-probe.exe reads the window's client origin
# and the message box's text and OK button from the system, as assistive
# tools do; the screen is photographed with ImageMagick's import and clicked
# with xdotool, both on the X display that wine draws on.
set -euo pipefail
source "$(dirname "$0")/wine_e2e.sh"

[ -f "$bin/switchdesk.exe" ] || skip "switchdesk.exe is not built in $bin"
[ -n "${DISPLAY:-}" ] || skip "no X display (scripts/test provides one)"
for tool in xdotool import convert; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

shots="$bin/../screenshots"
mkdir -p "$shots"
desk_pid=""

stop_desk() {
  stop_background "$desk_pid"
  desk_pid=""
}
trap 'stop_desk; stop_sim; rm -rf "$work"' EXIT

# start_desk [arguments]: switchdesk.exe in the background.
start_desk() {
  "$wine" "$bin/switchdesk.exe" "$@" >"$work/desk.out" 2>"$work/desk.err" </dev/null &
  desk_pid=$!
}

# desk_ends_with STATUS: whether the desk ends within 10 s, with that status.
desk_ends_with() {
  for _ in $(seq 100); do
    kill -0 "$desk_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$desk_pid" 2>/dev/null; then
    echo "  the desk is still running"
    return 1
  fi
  local status=0
  wait "$desk_pid" || status=$?
  desk_pid=""
  [ "$status" -eq "$1" ] || { echo "  the desk ended with status $status"; return 1; }
}

# probe desk|message: waits up to 15 s for that window, then leaves what
# window-probe.exe says of it in $work/probe.
probe() {
  for _ in $(seq 30); do
    if "$wine" "$bin/window-probe.exe" "$1" >"$work/probe" 2>/dev/null </dev/null; then
      sed -i 's/\r$//' "$work/probe"
      return 0
    fi
    sleep 0.5
  done
  return 1
}
probed() { sed -n "s/^$1=//p" "$work/probe"; }

# The desk's client area on the screen, from the last probe of the desk.
read_client() { read -r client_x client_y client_w client_h <<<"$(probed client)"; }

# Photographs the whole screen into $work/shot.png, and keeps the client area
# in the build's screenshots folder under the name given.
photograph() {
  sleep 0.3 # let wine finish painting
  import -window root "$work/shot.png"
  convert "$work/shot.png" -crop "${client_w}x${client_h}+${client_x}+${client_y}" +repage "$shots/$1.png"
}

# pixel X Y: the colour at client coordinates, as hex RRGGBB.
pixel() {
  convert "$work/shot.png" -format '%[hex:p{'"$((client_x + $1)),$((client_y + $2))"'}]' info: | cut -c1-6
}

# click X Y: a left click at client coordinates.
click() {
  xdotool mousemove "$((client_x + $1))" "$((client_y + $2))" click 1 2>/dev/null
}

# Each line: its picture tile's place, and a pixel on the switch that is black
# when the switch is drawn closed and white when it is drawn open.
declare -A tile_x=([pin1]=112 [pin9]=112 [pin15]=112 [kline]=304 [ddl-tx]=304 [ddl-clk]=304)
declare -A tile_y=([pin1]=12 [pin9]=108 [pin15]=204 [kline]=12 [ddl-tx]=108 [ddl-clk]=204)
declare -A switch_x=([pin1]=15 [pin9]=15 [pin15]=15 [kline]=33 [ddl-tx]=26 [ddl-clk]=26)
declare -A switch_y=([pin1]=38 [pin9]=38 [pin15]=38 [kline]=54 [ddl-tx]=38 [ddl-clk]=38)
# Each button's centre, by its line and ON/OFF.
declare -A button_x=([pin1]=52 [pin9]=52 [pin15]=52 [kline]=244 [ddl-tx]=244 [ddl-clk]=244)
declare -A button_on_y=([pin1]=28 [pin9]=124 [pin15]=220 [kline]=28 [ddl-tx]=124 [ddl-clk]=220)

# picture_of LINE: closed, open or hidden, as the screen shows it.
picture_of() {
  local x=${tile_x[$1]} y=${tile_y[$1]}
  if [ "$(pixel "$x" "$y")" != FFFFFF ]; then
    echo hidden
  elif [ "$(pixel $((x + ${switch_x[$1]})) $((y + ${switch_y[$1]})))" = 000000 ]; then
    echo closed
  else
    echo open
  fi
}

# pictures_are LINE=STATE...: every line given shows that picture.
pictures_are() {
  local pair wrong=0
  for pair in "$@"; do
    local seen
    seen=$(picture_of "${pair%=*}")
    if [ "$seen" != "${pair#*=}" ]; then
      echo "  ${pair%=*}: $seen, not ${pair#*=}"
      wrong=1
    fi
  done
  [ "$wrong" -eq 0 ]
}

press() { # press LINE on|off
  local y=${button_on_y[$1]}
  [ "$2" = off ] && y=$((y + 48))
  click "${button_x[$1]}" "$y"
}

# Writes to the adapter since the log was last emptied, waiting up to 5 s
# for the status request that ends a switching.
writes_after_click() {
  for _ in $(seq 50); do
    frames | grep -q '^5d 00' && break
    sleep 0.1
  done
  frames | grep '^5e' || true
}

# --- A six-line adapter (firmware 0x2000), pin15 and pin9 connected
start_sim --firmware 0x2000 --mask 0x05
start_desk --port COM5
check "the desk opens its window" probe desk
read_client
check "the caption names the model" eval '[ "$(probed caption)" = "KORVAN v2.0 SWITCHDESK" ]'
check "the client area is 390 by 298" eval '[ "$client_w $client_h" = "390 298" ]'
photograph firmware-2000-mask-05
check "each line shows the picture of its reported state" \
  pictures_are pin1=open pin9=closed pin15=closed kline=open ddl-tx=open ddl-clk=open

mark_log
press pin9 off
check "OFF on pin9 writes the reported mask without bit 2, then reads the state back" \
  eval '[ "$(writes_after_click)" = "5e 01 01" ] && [ "$(frames | tail -n 1)" = "5d 00" ]'
photograph firmware-2000-pin9-off
check "pin9 is then drawn open, the others as before" \
  pictures_are pin1=open pin9=open pin15=closed kline=open ddl-tx=open ddl-clk=open

mark_log
press kline on
check "ON on kline writes the mask with bit 1" eval '[ "$(writes_after_click)" = "5e 01 03" ]'
photograph firmware-2000-kline-on
check "kline is then drawn closed" pictures_are kline=closed pin9=open

# With no window manager the keyboard follows the pointer, not wine's focus,
# so the keys are sent to the desk's own X window, found by its title.
desk_window=$(xdotool search --name '^KORVAN v2\.0 SWITCHDESK$' 2>/dev/null | head -n 1)
check "the X display shows the caption as the window's name" \
  eval '[ -n "$desk_window" ] && [ "$(xdotool getwindowname "$desk_window")" = "KORVAN v2.0 SWITCHDESK" ]'

# F5: another program (korvanctl.exe) switches pin1 on; the desk shows it
# only once F5 has read the line state, and F5 writes nothing.
run_exe korvanctl --port COM5 on pin1
check "another program switches pin1 on" status_is 0
photograph firmware-2000-switched-elsewhere
check "before F5 the desk still shows what it read last" pictures_are pin1=open kline=closed
mark_log
xdotool key --window "$desk_window" F5 2>/dev/null
for _ in $(seq 50); do frames | grep -q '^5d 00' && break; sleep 0.1; done
check "F5 sends one line state request and nothing else" eval '[ "$(frames)" = "5d 00" ]'
photograph firmware-2000-after-f5
check "after F5 every line shows the state the adapter reported" \
  pictures_are pin1=closed pin9=open pin15=closed kline=closed ddl-tx=open ddl-clk=open

xdotool key --window "$desk_window" alt+F4 2>/dev/null
check "Alt+F4 closes the desk with exit status 0" desk_ends_with 0
stop_desk

# --- Firmware below 0x1000: pin15 only
start_sim --firmware 0x0F00 --mask 0x00
start_desk --port COM5
check "the desk opens on old firmware" probe desk
read_client
check "the caption names the old model" eval '[ "$(probed caption)" = "KORVAN v1.0-v1.4 SWITCHDESK" ]'
check "a line under the panel says why the other lines are not offered" \
  eval '[ "$(probed notice)" = "This firmware switches pin 15 only; the other five lines need firmware 0x1000 or later." ]'
check "the client area grows by that line, to 390 by 338" eval '[ "$client_w $client_h" = "390 338" ]'
photograph firmware-0F00
check "only pin15 is shown" \
  pictures_are pin15=open pin1=hidden pin9=hidden kline=hidden ddl-tx=hidden ddl-clk=hidden
mark_log
press kline on
sleep 1
check "a button of another line is disabled: its click sends nothing" eval '[ -z "$(frames)" ]'
press pin15 on
check "ON on pin15 switches it" eval '[ "$(writes_after_click)" = "5e 01 01" ]'
photograph firmware-0F00-pin15-on
check "pin15 is then drawn closed" pictures_are pin15=closed pin1=hidden
stop_desk

# --- A slow adapter (a cycle of about 0.7 s, longer than all the probe's
# tries): the window answers, paints and moves meanwhile, and a click made
# then on a disabled button (ON pin1, then 150 ms later ON pin9) writes
# nothing, then or later.
# The writes of a whole cycle (state read, write, read back) since the log
# was last emptied, waiting up to 10 s for its read back.
writes_of_cycle() {
  for _ in $(seq 100); do
    [ "$(frames | grep -c '^5d 00')" -ge 2 ] && break
    sleep 0.1
  done
  frames | grep '^5e' || true
}

start_sim --firmware 0x2000 --mask 0x00 --byte-delay-us 70000
start_desk --port COM5
check "the desk opens with a slow adapter" probe desk
read_client
mark_log
"$wine" "$bin/window-probe.exe" cycle >"$work/cycle" 2>/dev/null </dev/null &
cycle_pid=$!
for _ in $(seq 150); do grep -q '^watching=yes' "$work/cycle" && break; sleep 0.1; done
press pin1 on
sleep 0.15
press pin9 on
wait "$cycle_pid" || true
sed -i 's/\r$//' "$work/cycle"
cycled() { grep -qx "$1" "$work/cycle"; }
echo "  window-probe during the cycle: $(grep '^took=' "$work/cycle" || echo 'took nothing') ms"

check "the cycle was still running when the window was tried" cycled busy_after=yes
check "during the cycle the window answers a message" cycled answers=yes
check "during the cycle the window paints" cycled paints=yes
check "during the cycle the window moves" cycled moves=yes
check "ON pin1 writes its mask, and the click on pin9 made meanwhile nothing" \
  eval '[ "$(writes_of_cycle)" = "5e 01 08" ]'
sleep 0.5
check "nothing is written later for the click on the disabled button" eval '[ "$(frames | grep -c "^5e")" = 1 ]'
probe desk
read_client
photograph slow-adapter-after-move
check "after the cycle, pin1 is drawn closed and pin9 open" pictures_are pin1=closed pin9=open

# --- A port that will not open at a click: nothing is sent, the panel comes
# back, and a line under it names the port and the system's reason.
slave=$(readlink "$com_link")
rm "$com_link"
mark_log
press pin9 on
for _ in $(seq 50); do probe desk && [ -n "$(probed notice)" ] && break; sleep 0.1; done
read_client
check "the line under the panel says nothing was switched, naming COM5" \
  eval '[[ "$(probed notice)" == "Nothing was switched: the port could not be opened. COM5"* ]]'
check "the client area grows by the line, to 390 by 338" eval '[ "$client_w $client_h" = "390 338" ]'
photograph port-not-opened
check "the pictures stay as they were" pictures_are pin1=closed pin9=open
check "nothing went to the adapter" eval '[ -z "$(frames)" ]'
ln -s "$slave" "$com_link"
press pin9 on
check "with the port back, the next click switches (from the panel that came back)" \
  eval '[ "$(writes_of_cycle)" = "5e 01 0c" ]'
for _ in $(seq 50); do probe desk && [ -z "$(probed notice)" ] && break; sleep 0.1; done
read_client
check "and the line goes, the client area back to 390 by 298" \
  eval '[ -z "$(probed notice)" ] && [ "$client_w $client_h" = "390 298" ]'
stop_desk

# --- The three start-up messages: the box, its first line, the next step on
# its second (a number joined to its word by a no-break space, which any one
# character of the pattern matches), OK, status 0
message_case() { # message_case FIRST_LINE SECOND_LINE_PATTERN [switchdesk arguments]
  local first=$1 second=$2
  shift 2
  start_desk "$@"
  if ! probe message; then
    check "\"$first\" is shown" false
    stop_desk
    return
  fi
  check "\"$first\" is shown in a box titled KORVAN SWITCHDESK" \
    eval '[ "$(probed caption)" = "KORVAN SWITCHDESK" ] && [ "$(probed text | head -n 1)" = "$first" ]'
  check "under \"$first\" stands the next step" eval '[[ "$(probed text | sed -n 2p)" == $second ]]'
  check "no full stop is doubled in the box" eval '! probed text | grep -qE "\.[ ]?[.(]"'
  read -r ok_x ok_y <<<"$(probed ok)"
  xdotool mousemove "$ok_x" "$ok_y" click 1 2>/dev/null
  check "after \"$first\", OK ends the desk with exit status 0" desk_ends_with 0
  stop_desk
}

start_sim --speeds none
message_case "KORVAN NOT FOUND ON COM5!" "COM5?does not answer as an adapter: *" --port COM5
stop_sim
message_case "COM PORT OPEN ERROR!" "COM5?does not exist on this computer, or its adapter is unplugged: *" --port COM5
message_case "KORVAN NOT FOUND!" "Plug the adapter in, then look for it in Device Manager under Ports (COM & LPT)*"

finish
