#!/bin/sh
# Installs the game from a build folder, or removes exactly what that install wrote.
#
#   tools/install-tree.sh install   BUILD_DIR PREFIX
#   tools/install-tree.sh uninstall BUILD_DIR PREFIX
#
# DESTDIR, when set, is put in front of every path, as `cmake --install` does.
#
# The list of files is what `cmake --install` writes, found by a staged install into a
# scratch folder, so uninstall removes those files and nothing else even after a later
# install elsewhere. Install also notes which folders it had to create (in
# BUILD_DIR/install-folders/); uninstall removes those once they are empty, and never
# the prefix itself or a folder that still holds anything.
set -eu

action=$1
build=$2
prefix=$3
case $prefix in
/*) ;;
*) echo "install-tree.sh: the prefix must be an absolute path: $prefix" >&2; exit 2 ;;
esac
root="${DESTDIR:-}$prefix"

stage=$(mktemp -d)
trap 'rm -rf -- "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >/dev/null
staged="$stage$prefix"

# The record of created folders, one file per destination.
record="$build/install-folders/$(printf '%s' "$root" | cksum | cut -d' ' -f1)"

case $action in
install)
    mkdir -p "$build/install-folders"
    (cd "$staged" && find . -mindepth 1 -type d) | sed 's|^\./||' | while IFS= read -r dir; do
        [ -d "$root/$dir" ] || printf '%s\n' "$dir"
    done >>"$record"
    cmake --install "$build" --prefix "$prefix"
    ;;
uninstall)
    (cd "$staged" && find . -mindepth 1 ! -type d) | sed 's|^\./||' | while IFS= read -r file; do
        if [ -e "$root/$file" ] || [ -L "$root/$file" ]; then
            echo "-- Removing: $root/$file"
            rm -f -- "$root/$file"
        fi
    done
    # Deepest first, so a folder is empty of its own subfolders before it is tried.
    if [ -f "$record" ]; then
        sort -u "$record" | awk '{ print gsub("/", "/") "\t" $0 }' | sort -rn | cut -f2- |
            while IFS= read -r dir; do
                rmdir -- "$root/$dir" 2>/dev/null && echo "-- Removing empty folder: $root/$dir" || true
            done
        rm -f -- "$record"
    fi
    ;;
*)
    echo "usage: $0 install|uninstall BUILD_DIR PREFIX" >&2
    exit 2
    ;;
esac
