#!/usr/bin/env bash
# Fails when a target that must stay free of the GUI links Qt Gui, Widgets or
# Charts, or Network (which only the plug-in's update check needs): at link time (its link line in the Ninja build, which lists every
# library it links, directly or through another) and at run time (every
# library the loader brings in). A target that must link Widgets is checked
# the same way, so that a check which cannot see the libraries fails too.
#
# usage: tst_nogui.sh BUILD_DIR free:PATH... gui:PATH...
set -uo pipefail
build=$1; shift
gui='libQt5(Gui|Widgets|Charts|Network)'
status=0

linked() { # the link line of the output PATH (relative to BUILD_DIR) in build.ninja
  awk -v out="build $1:" 'index($0, out) == 1 { found = 1; next }
                          found && /^build / { exit }
                          found && /LINK_LIBRARIES =/ { print; exit }' "$build/build.ninja"
}

for item in "$@"; do
  kind=${item%%:*}; path=${item#*:}
  if [[ ! -e $build/$path ]]; then
    echo "FAIL: $path was not built"; status=1; continue
  fi
  line=$(linked "$path")
  if [[ -z $line ]]; then
    echo "FAIL: no link line for $path in $build/build.ninja"; status=1; continue
  fi
  loaded=$(ldd "$build/$path" 2>&1)
  found=$( { grep -oE "$gui" <<<"$line"; grep -oE "$gui" <<<"$loaded"; } | sort -u | tr '\n' ' ')
  if [[ $kind == free && -n $found ]]; then
    echo "FAIL: $path links $found"; status=1
  elif [[ $kind == gui && -z $found ]]; then
    echo "FAIL: $path links no GUI library, so the check sees nothing"; status=1
  else
    echo "ok: $path (${found:-no GUI library})"
  fi
done
exit $status
