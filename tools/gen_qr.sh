#!/usr/bin/env bash
# Regenerates render/qr_matrices.cpp: the game's web address and its QR
# symbols as module matrices, 29 x 29 for the ABOUT page and 25 x 25 for the
# framed badge, encoded by Debian's qrencode. Only needed when the address
# changes; the build uses the committed source.
#
#   tools/gen_qr.sh [ADDRESS]
set -euo pipefail
cd "$(dirname "$0")/.."
address=${1:-https://kolvarine.example}
# The address is written into a C string and drawn with the game's fonts.
if ! printf '%s' "$address" | grep -qE '^[!#-~]{1,32}$'; then
  echo "gen_qr: the address must be 1..32 printable ASCII characters without spaces or quotes" >&2
  exit 2
fi
tools/apt_install.sh qrencode
out=render/qr_matrices.cpp

# One symbol of the given version and error correction level, as rows of
# module masks (bit c set: column c dark). qrencode's ASCII form draws a dark
# module as "##"; -m 0 leaves the quiet zone out, -8 keeps the whole address
# in byte mode, and a version of -v is the smallest one qrencode may pick,
# so the size is checked.
matrix() {
  local version=$1 level=$2 name=$3 size=$((17 + 4 * $1))
  qrencode -t ASCII -m 0 -8 -v "$version" -l "$level" "$address" |
    awk -v n="$size" -v name="$name" '
      { rows[NR - 1] = $0 }
      END {
        if (NR != n) { printf "gen_qr: %d rows, expected %d\n", NR, n > "/dev/stderr"; exit 1 }
        printf "const u32 %s[%d] = {\n", name, n
        for (r = 0; r < n; r++) {
          mask = 0
          for (c = n - 1; c >= 0; c--) mask = mask * 2 + (substr(rows[r], 2 * c + 1, 1) == "#")
          printf "    0x%08Xu,\n", mask
        }
        printf "};\n"
      }'
}

{
  echo "// Written by tools/gen_qr.sh with qrencode $(qrencode --version 2>&1 | head -n 1 | awk '{print $NF}'); do not edit."
  echo "#include \"render/qr_matrices.h\""
  echo
  echo "const char qr_address[] = \"$address\";"
  echo
  matrix 3 Q qr_matrix_about
  echo
  matrix 2 M qr_matrix_badge
} >"$out.tmp"
mv "$out.tmp" "$out"
echo "wrote $out for $address"
