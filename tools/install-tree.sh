#!/bin/sh
# Installs the game from a build folder, or removes exactly what that install wrote.
#
#   tools/install-tree.sh install   BUILD_DIR PREFIX
#   tools/install-tree.sh uninstall PREFIX
#
# DESTDIR, when set, is put in front of every path, as `cmake --install` does. A relative
# PREFIX is taken from the current folder.
#
# Install writes, beside everything `cmake --install` writes, a list of what it wrote
# (files, and the folders it had to create) into the installed tree itself: MANIFEST
# under the prefix. Uninstall reads only that list, so it needs no build folder (it works
# after `make clean`, or from the other build flavour): it removes those files, then
# those folders once they are empty, and never the prefix itself or a folder that still
# holds anything. The list is kept across installs into the same prefix. Uninstall removes
# nothing outside the prefix, whatever the list says: a line with an absolute path, a
# "..", or a folder on its way that is a symbolic link is skipped with a warning, as is a
# line whose file cannot be removed.
set -eu

MANIFEST=share/games/zolga-virade/make-install.list

usage() {
    echo "usage: $0 install BUILD_DIR PREFIX | uninstall PREFIX" >&2
    exit 2
}

# The prefix as an absolute path without a trailing slash (the root stays "/").
absolute() {
    case $1 in
    /*) path=$1 ;;
    *) path=$(pwd)/$1 ;;
    esac
    while [ "$path" != / ] && [ "${path%/}" != "$path" ]; do path=${path%/}; done
    printf '%s\n' "$path"
}

# True when the list's path $1 stays inside the prefix: relative, without "." or "..",
# and no folder on its way below the prefix a symbolic link (it could lead out).
inside() {
    case /$1/ in
    // | //* | */./* | */../*) return 1 ;;
    esac
    parent=$root
    rest=$1
    while [ "${rest#*/}" != "$rest" ]; do
        parent=$parent/${rest%%/*}
        rest=${rest#*/}
        [ ! -L "$parent" ] || return 1
    done
}

warn() { echo "-- Warning: $*" >&2; }

action=${1:-}
case $action in
install) [ $# -eq 3 ] || usage; build=$2; prefix=$(absolute "$3") ;;
uninstall) [ $# -eq 2 ] || usage; prefix=$(absolute "$2") ;;
*) usage ;;
esac
root="${DESTDIR:-}$prefix"
list="$root/$MANIFEST"

case $action in
install)
    # What cmake --install writes, found by a staged install into a scratch folder.
    stage=$(mktemp -d)
    trap 'rm -rf -- "$stage"' EXIT
    DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >/dev/null
    staged="$stage$prefix"
    {
        # The lines of an earlier install into this prefix, then this one's: "f path" for
        # a file, "d path" for a folder this install created; paths relative to the prefix.
        [ -f "$list" ] && cat -- "$list"
        (cd "$staged" && find . -mindepth 1 -type d) | sed 's|^\./||' | while IFS= read -r dir; do
            [ -d "$root/$dir" ] || printf 'd %s\n' "$dir"
        done
        (cd "$staged" && find . -mindepth 1 ! -type d) | sed 's|^\./|f |'
        printf 'f %s\n' "$MANIFEST"
    } | sort -u >"$stage/list"
    cmake --install "$build" --prefix "$prefix"
    cp -- "$stage/list" "$list"
    echo "-- Installing: $list"
    ;;
uninstall)
    if [ ! -f "$list" ]; then
        echo "-- Nothing to remove: $list is missing (nothing installed here by make install)"
        exit 0
    fi
    # The list is read whole first: it is one of the files it names.
    lines=$(cat -- "$list")
    printf '%s\n' "$lines" | sed -n 's/^f //p' | while IFS= read -r file; do
        if ! inside "$file"; then
            warn "skipped, not inside $root: $file"
        elif [ -e "$root/$file" ] || [ -L "$root/$file" ]; then
            echo "-- Removing: $root/$file"
            rm -f -- "$root/$file" 2>/dev/null || warn "cannot remove $root/$file: skipped"
        fi
    done
    # Deepest first, so a folder is empty of its own subfolders before it is tried.
    printf '%s\n' "$lines" | sed -n 's/^d //p' | awk '{ print gsub("/", "/") "\t" $0 }' | sort -rn | cut -f2- |
        while IFS= read -r dir; do
            if ! inside "$dir/"; then
                warn "skipped, not inside $root: $dir"
            else
                rmdir -- "$root/$dir" 2>/dev/null && echo "-- Removing empty folder: $root/$dir" || true
            fi
        done
    ;;
esac
