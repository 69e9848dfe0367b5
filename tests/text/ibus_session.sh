#!/bin/bash
# A private X display with an ibus session and the Anthy engine in hiragana mode, for the
# real input-method test of the name entry.
#   ibus_session.sh start DIR   starts Xvfb, a session bus and ibus-daemon; writes DIR/env
#                               (NAME=value lines the test process takes over); exit 0 when
#                               the engine runs, 77 when something it needs is missing
#   ibus_session.sh stop DIR    ends what start started (by the ids it recorded)
set -u
cmd=$1 dir=$2
# The system's python, whatever a user's PATH puts first: the engine is a python program.
export PATH=/usr/bin:/bin
case $cmd in
start)
  for tool in Xvfb xdotool dbus-launch ibus-daemon ibus gsettings; do
    command -v $tool >/dev/null || { echo "missing $tool"; exit 77; }
  done
  [ -x /usr/libexec/ibus-engine-anthy ] || { echo "missing ibus-anthy"; exit 77; }
  python3 -c 'import gi' 2>/dev/null || { echo "missing python3-gi"; exit 77; }
  mkdir -p "$dir/home"
  export HOME=$dir/home GSETTINGS_BACKEND=keyfile XDG_CONFIG_HOME=$dir/home/.config
  display=
  for n in $(seq 90 120); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    display=:$n
    break
  done
  [ -n "$display" ] || { echo "no free display"; exit 77; }
  Xvfb $display -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  echo $! >"$dir/xvfb.pid"
  export DISPLAY=$display
  for i in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
  eval "$(dbus-launch --sh-syntax)"
  echo "$DBUS_SESSION_BUS_PID" >"$dir/dbus.pid"
  gsettings set org.freedesktop.ibus.engine.anthy.common input-mode 0  # hiragana
  ibus-daemon --xim --panel=disable --daemonize --replace --cache=refresh >/dev/null 2>&1
  ok=
  for i in $(seq 100); do
    ibus engine anthy >/dev/null 2>&1
    [ "$(ibus engine 2>/dev/null)" = anthy ] && { ok=1; break; }
    sleep 0.2
  done
  [ -n "$ok" ] || { echo "the anthy engine did not start"; "$0" stop "$dir"; exit 77; }
  {
    echo "DISPLAY=$DISPLAY"
    echo "HOME=$HOME"
    echo "XDG_CONFIG_HOME=$XDG_CONFIG_HOME"
    echo "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS"
    echo "GSETTINGS_BACKEND=keyfile"
    echo "XMODIFIERS=@im=ibus"
    echo "SDL_IM_MODULE=ibus"
  } >"$dir/env"
  ;;
stop)
  if [ -f "$dir/env" ]; then
    set -a; . "$dir/env"; set +a
    ibus exit >/dev/null 2>&1
  fi
  for f in dbus xvfb; do
    [ -f "$dir/$f.pid" ] && kill "$(cat "$dir/$f.pid")" 2>/dev/null
    rm -f "$dir/$f.pid"
  done
  ;;
esac
exit 0
