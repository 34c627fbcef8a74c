#!/bin/sh
# Every relative link and image in the README and docs/ resolves, and the check catches a planted
# missing file, a missing picture and a missing heading.
set -eu
root="$(cd "$(dirname "$0")/../.." && pwd)"
check="$root/tools/check-doc-links.py"
cd "$root"
# shellcheck disable=SC2046
python3 "$check" README.md $(find docs -name '*.md' | sort)

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/docs"
printf '# Title\n\n## A part\n' > "$scratch/docs/page.md"
for line in '[gone](docs/missing.md)' '![gone](docs/missing.png)' '[gone](docs/page.md#no-such-part)'; do
    printf '# Readme\n\n[fine](docs/page.md#a-part)\n%s\n' "$line" > "$scratch/README.md"
    if python3 "$check" "$scratch/README.md" >/dev/null; then
        echo "FAIL: the broken link '$line' was not caught"
        exit 1
    fi
done
printf '# Readme\n\n[fine](docs/page.md#a-part)\n```\n[not a link](nowhere.md)\n```\n' > "$scratch/README.md"
python3 "$check" "$scratch/README.md" || { echo "FAIL: a good link or a code block was refused"; exit 1; }
echo "links: all resolve, and each planted broken link is caught"
