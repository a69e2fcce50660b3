#!/bin/sh
# Runs a command on a private Xvfb server with a 1280 x 720 screen, for the GL tests on a
# machine with no display. -noreset: by default the server resets whenever its last client
# leaves, and a program connecting in that moment is refused.
exec xvfb-run -a -s "-screen 0 1280x720x24 -noreset" "$@"
