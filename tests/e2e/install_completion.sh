#!/usr/bin/env bash
# The bash completion as bash-completion finds it: installed into a fresh
# prefix, bash-completion's loader finds it for each command from that
# prefix's share folder (XDG_DATA_DIRS), and it completes the options, the
# values of --format and --dates, and file names.
# Arguments: BUILD_DIR SOURCE_DIR. Exit 77: skipped (no bash-completion).
set -euo pipefail
build=$1
loader=/usr/share/bash-completion/bash_completion
[ -r "$loader" ] || exit 77
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
mkdir -p "$work/files/sub"
touch "$work/files/QUOTES.TXT" "$work/files/Q2.TXT" "$work/files/other.txt"

# Each case: the command line up to the cursor, the words bash splits it
# into (an "=" is a word of its own, as COMP_WORDBREAKS has it: an
# interactive bash gives "--format" "=" "c" for --format=c), and the
# completions expected, sorted and joined by spaces; "(nospace)" where the
# completion asks bash not to add a space after it.
cases=(
  "tallyverse --fo|tallyverse --fo|--format= (nospace)"
  "tallyverse --format=|tallyverse --format =|csv dif sqlite xlsx"
  "tallyverse --format=c|tallyverse --format = c|csv"
  "tallyverse --format x|tallyverse --format x|xlsx"
  "tallyverse --format s|tallyverse --format s|sqlite"
  "tallyverse --li|tallyverse --li|--list"
  "tallyverse --hi|tallyverse --hi|--history"
  "tallyverse --ke|tallyverse --ke|--keep-existing"
  "tallyverse --dates=|tallyverse --dates =|iso text"
  "tallyverse --dates=t|tallyverse --dates = t|text"
  "tallyverse --out|tallyverse --out|--output-dir= --output= (nospace)"
  "tallyverse --q|tallyverse --q|--quiet"
  "tallyverse --re|tallyverse --re|--records --recursive"
  "tallyverse --recu|tallyverse --recu|--recursive"
  "tallyverse --sy|tallyverse --sy|--symbol --symbol="
  "tallyverse --symbol=|tallyverse --symbol =|"
  "tallyverse --st|tallyverse --st|--strict"
  "tallyverse Q|tallyverse Q|Q2.TXT QUOTES.TXT"
  "tallyverse -o o|tallyverse -o o|other.txt"
  "tallyverse --output-dir=|tallyverse --output-dir =|sub"
  "tallyverse --version |tallyverse --version |"
  "tallyverse-filter --up|tallyverse-filter --up|--upper"
  "tallyverse-filter --fo|tallyverse-filter --fo|--fold-high"
  "tallyverse-filter --c|tallyverse-filter --c|--compress-crlf"
  "tallyverse-filter --upper QU|tallyverse-filter --upper QU|QUOTES.TXT"
)

# What the completion offers for a command line: LINE up to the cursor,
# WORDS as bash splits it; prints the completions sorted, space-joined.
complete_line() {
  (cd "$work/files" && XDG_DATA_DIRS="$work/prefix/share" LINE="$1" WORDS="$2" \
    bash --norc --noprofile -c '
      source '"$loader"'
      read -r -a COMP_WORDS <<<"$WORDS"
      [[ $LINE == *" " ]] && COMP_WORDS+=("")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      COMP_LINE=$LINE
      COMP_POINT=${#LINE}
      # Loaded the way bash-completion loads any completion: by the name of
      # the command, from the completions folders it searches.
      __load_completion "${COMP_WORDS[0]}" || { echo "no completion loaded"; exit 1; }
      function=$(complete -p "${COMP_WORDS[0]}" | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
      # compopt works only inside a completion that bash started.
      nospace=""
      compopt() { [[ $* == "-o nospace" ]] && nospace=" (nospace)"; }
      COMPREPLY=()
      "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
      echo "$(printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd " ")$nospace"')
}

failed=0
for row in "${cases[@]}"; do
  IFS='|' read -r line words expected <<<"$row"
  got=$(complete_line "$line" "$words")
  if [ "$got" != "$expected" ]; then
    echo "'$line': completed '$got', expected '$expected'"
    failed=1
  fi
done

# Every option that --help lists is offered after "-" (short ones too), and
# nothing else; every option whose values --help spells out in lower case
# ("--format dif|csv|xlsx", "--dates=iso|text") is offered those values.
for program in tallyverse tallyverse-filter; do
  help=$("$work/prefix/bin/$program" --help)
  listed=$(grep -oE '(^|[][ ,|])(--[a-z][a-z-]*|-[a-zA-Z])' <<<"$help" | sed -E 's/^[][ ,|]//' |
    LC_ALL=C sort -u | paste -sd " ")
  offered=$(complete_line "$program -" "$program -" | sed 's/ (nospace)$//; s/=//g' |
    tr ' ' '\n' | LC_ALL=C sort -u | paste -sd " ")
  if [ "$offered" != "$listed" ]; then
    echo "$program -: completed '$offered', --help lists '$listed'"
    failed=1
  fi
  while read -r option values; do
    [ -n "$option" ] || continue
    expected=$(tr '|' '\n' <<<"$values" | LC_ALL=C sort -u | paste -sd " ")
    got=$(complete_line "$program $option=" "$program $option =")
    if [ "$got" != "$expected" ]; then
      echo "$program $option=: completed '$got', --help lists '$expected'"
      failed=1
    fi
  done < <(grep -oE -- '--[a-z][a-z-]*[ =][a-z]+(\|[a-z]+)*([] ]|$)' <<<"$help" |
           sed -E 's/[] ]$//; s/[ =]/ /' |
           awk '{ values[$1] = values[$1] (values[$1] == "" ? "" : "|") $2 }
                END { for (o in values) print o, values[o] }')
done
[ "$failed" -eq 0 ] || exit 1
echo "completion ok: ${#cases[@]} lines"
