#!/usr/bin/env bash
# layering_test.sh - the console's folders include one way: a file may include from its own
# folder and from the folders after it in `order`, never from one before it.
#   layering_test.sh <source dir>
set -euo pipefail
cd "$1/console"
order=(app commands frame view binding pages store kit)
rank() { local i; for i in "${!order[@]}"; do [ "${order[$i]}" = "$1" ] && { echo "$i"; return; }; done; echo -1; }

bad=0
for folder in "${order[@]}"; do
    own=$(rank "$folder")
    while IFS=: read -r file used; do
        [ -n "$file" ] || continue
        if [ "$(rank "$used")" -lt "$own" ]; then
            echo "FAIL: $file includes from console/$used/, which is above console/$folder/"
            bad=1
        fi
    done < <(grep -o '#include "console/[a-z]*/' -r "$folder" | sed 's|#include "console/||;s|/$||')
done
loose=$(find . -maxdepth 1 -type f ! -name CMakeLists.txt)
[ -z "$loose" ] || { echo "FAIL: files outside the role folders: $loose"; bad=1; }
[ "$bad" -eq 0 ] && echo "PASS: every include runs down ${order[*]}"
exit "$bad"
