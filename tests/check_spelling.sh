#!/bin/sh
# Spelling check of the ten articles: every word of every article's text (after its header) must
# be in aspell's en_GB dictionary or in tests/content_words.txt. Prints each unknown word with
# the file and lines it is on, and fails if there is any.
#   check_spelling.sh CONTENT_DIR WORD_LIST
# Without aspell or its English dictionary it skips (exit 77), unless ZURG_REQUIRE_ASPELL=1 is set
# (CI sets it), when it fails instead.
set -eu
content=$1
words=$2

missing() {
  if [ "${ZURG_REQUIRE_ASPELL:-0}" = 1 ]; then
    echo "spelling: $1, and ZURG_REQUIRE_ASPELL=1: failing" >&2
    exit 1
  fi
  echo "spelling: $1: skipping the spelling check (install aspell and aspell-en to run it)"
  exit 77
}
command -v aspell >/dev/null 2>&1 || missing "aspell is not installed"
aspell dicts 2>/dev/null | grep -qx en_GB || missing "aspell has no en_GB dictionary"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
{
  echo "personal_ws-1.1 en 0 ascii"
  sed -e 's/#.*//' -e 's/[[:space:]]*$//' -e '/^$/d' "$words"
} > "$tmp/words.pws"

bad=0
for f in "$content"/articles/*.txt; do
  sed '1,/^---$/d' "$f" > "$tmp/body"
  aspell --lang=en_GB --encoding=ascii --personal="$tmp/words.pws" list < "$tmp/body" | sort -u > "$tmp/unknown"
  while IFS= read -r w; do
    # Lines counted in the whole file, header included, as an editor sees them.
    lines=$(grep -nwF -- "$w" "$f" | cut -d: -f1 | paste -sd' ' -)
    echo "$f: unknown word \"$w\" on line(s) $lines"
    bad=1
  done < "$tmp/unknown"
done
if [ "$bad" = 1 ]; then
  echo "spelling: fix the words above, or add the issue's own words to $words" >&2
  exit 1
fi
echo "spelling: all articles pass"
