#!/bin/sh
# A script that writes its bounds down. 'timeout 30' in a comment is none.
seconds=$(limit cache_lock_seconds)
timeout -k 5 30 true
sleep 5
flock 9 # waits for ever
flock -w "$seconds" 9
timeout "$seconds" true
