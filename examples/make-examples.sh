#!/bin/sh
# Writes the sample files in this directory: four small guides, whose
# headers are all the tool reads, and one file that is no guide. One title
# is in code page 437, as guides written on DOS are: bytes beyond ASCII
# stand for letters and line characters there.
set -eu
cd "$(dirname "$0")"

# guide FILE SIGNATURE TITLE: a signature of two letters and a zero byte,
# five bytes the tool does not read, and the title in a field of 128 bytes.
guide() {
  {
    printf '%s\000' "$2"
    printf '\000\000\000\000\000'
    printf '%s' "$3"
    head -c $((128 - ${#3})) /dev/zero
  } > "$1"
}

guide CLIPPER.NG NG 'Clipper 5.3 Language Reference'
guide tools.ng NG 'DOS Tools and Utilities'
guide ASMHELP.NG EH 'Assembler Help'
guide DEUTSCH.NG NG "$(printf '\232bersicht \201ber Funktionen \304 Clipper')"
printf 'Notes on the sample guides.\n' > NOTES.TXT
