#!/bin/sh
# Refuses an #include that points up the layers of the source tree. Each folder may include
# its own files and those of the layers listed before its own, never those after it, nor
# those of another folder of its own layer (folders joined by commas share a layer):
#   platform  config  logging  engine  rules  session  nettools,online,app  ui  program
# Usage: scripts/check-layers.sh [ROOT]   (ROOT: the source tree; the repository by default)
# Prints every offending line as FILE:LINE: and exits 1 when there is one.
set -eu
root="${1:-$(dirname "$0")/..}"
layers="platform config logging engine rules session nettools,online,app ui program"

folders=$(echo "$layers" | tr ',' ' ')

rank() {
    i=0
    for layer in $layers; do
        case ",$layer," in *",$1,"*) echo "$i"; return ;; esac
        i=$((i + 1))
    done
    echo -1
}

status=0
for folder in $folders; do
    [ -d "$root/$folder" ] || continue
    own=$(rank "$folder")
    # Lines such as: ui/app/X.cpp:12:#include "ui/framework/MyDialog.h"
    hits=$(cd "$root" && grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+/' \
        --include='*.h' --include='*.cpp' "$folder" || true)
    [ -n "$hits" ] || continue
    bad=$(printf '%s\n' "$hits" | while IFS= read -r line; do
        target=${line#*\"}
        target=${target%%/*}
        case "$target" in ..|.) echo "$line  (relative path; name the folder instead)"; continue ;; esac
        r=$(rank "$target")
        if [ "$r" -gt "$own" ] || { [ "$r" -eq "$own" ] && [ "$target" != "$folder" ]; }; then
            echo "$line  ($folder may not include $target)"
        fi
    done)
    if [ -n "$bad" ]; then
        printf '%s\n' "$bad" >&2
        status=1
    fi
done
if [ "$status" -ne 0 ]; then
    echo "check-layers: includes above point up the layers ($layers)" >&2
fi
exit "$status"
