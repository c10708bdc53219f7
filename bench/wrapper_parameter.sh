#!/bin/sh
exec "${0%/*}/ormadex" "$@"
