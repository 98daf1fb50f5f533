# Sourced by the test script: gives the tests a display when there is none (a headless machine),
# an Xvfb server that stops with the script.
# shellcheck shell=bash

vey_start_display()
{
    [ -n "${DISPLAY:-}" ] && return 0
    vey_install_packages xvfb x11-utils

    local fifo
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
    VEY_XVFB_PID=$!
    vey_on_exit 'kill "$VEY_XVFB_PID" 2>/dev/null'
    local number
    read -r -t 20 number <"$fifo" || { echo "error: Xvfb did not start" >&2; rm -f "$fifo"; return 1; }
    rm -f "$fifo"
    export DISPLAY=":$number"

    # With no window manager some atoms the framework expects do not exist yet, and it dies
    # with BadAtom: intern them up front by naming each in a property of the root window.
    local atom
    for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW _NET_WM_PING WM_CHANGE_STATE WM_STATE \
                _NET_WM_WINDOW_TYPE _NET_WM_STATE _NET_WM_STATE_HIDDEN; do
        xprop -root -f VEY_ATOM 32a -set VEY_ATOM "$atom"
    done
    xprop -root -remove VEY_ATOM
    echo "Display for the tests: Xvfb on $DISPLAY"
}
