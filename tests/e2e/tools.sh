#!/usr/bin/env bash
# kestrel-cli tools on a small library written here: the listing shows every kind of item in
# millimetres, --write gives a file that reads back to the same bytes, and files that are not
# libraries are refused with exit 1 and a message on stderr.
set -euo pipefail
source "$2/tests/e2e/lib.sh"
cli=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# No user settings leak into the run.
export XDG_CONFIG_HOME=$tmp/config KESTREL_HOME=$tmp/home

# An inch assembly (drill in a collet holder), a millimetre end mill with cutting data in place 3,
# a special cutter, an accented name, and a comment; LF line ends and a raw Windows-1252 byte.
printf '%s\n' \
  '<?xml-stylesheet type="text/xsl"?>' \
  '<!-- externe XSL -->' \
  '<ToolListe>' \
  '    <General>' \
  '            <Ident>Tool.xml</Ident>' \
  '            <Version>1.0</Version>' \
  '            <Date>13/12/2024</Date>' \
  '    </General>' \
  '           <Holder>' \
  '                 <Type>BASICHOLDER</Type>' \
  '                 <Ident>C&#xF4;ne HSK63</Ident>' \
  '                 <Unit>MM</Unit>' \
  '                 <Length>35.5</Length>' \
  '                 <CouplingUpType>FORM</CouplingUpType>' \
  '                 <CouplingUpName>HSK63</CouplingUpName>' \
  '           </Holder>' \
  '           <Cutter>' \
  '                 <Type>endcutter</Type>' \
  '                 <Ident>Fraise D10 &lt;R&amp;D&gt;</Ident>' \
  '                 <Number>3</Number>' \
  '                 <Unit>MM</Unit>' \
  '                 <Length>75</Length>' \
  '                 <Diameter>10</Diameter>' \
  '                 <EdgeNr>4</EdgeNr>' \
  '                 <NbCutParam>1</NbCutParam>' \
  '                      <Param>' \
  '                             <WorkMethod>Ebauche</WorkMethod>' \
  '                             <WorkMat>Acier</WorkMat>' \
  '                             <Vc>200</Vc>' \
  '                             <Fz>0.05</Fz>' \
  '                             <Pc_F2>0.5</Pc_F2>' \
  '                      </Param>' \
  '           </Cutter>' \
  '           <Cutter>' \
  '                 <Type>specialcutter</Type>' \
  '                 <Ident>Sp&#xE9;cial</Ident>' \
  '           </Cutter>' \
  '    <Tool>' \
  '           <Ident>Foret 1/4</Ident>' \
  '           <NumType>7</NumType>' \
  '           <Number>1</Number>' \
  '           <Unit>IN</Unit>' \
  '           <Length>4.0000</Length>' \
  '           <Cutter>' \
  '                 <Type>twistcutter</Type>' \
  '                 <Ident>Foret</Ident>' \
  '                 <Unit>IN</Unit>' \
  '                 <Length>2.0000</Length>' \
  '                 <Diameter>0.2500</Diameter>' \
  '                 <PointAng>118</PointAng>' \
  '           </Cutter>' \
  '           <Holder>' \
  '                 <Type>TOOLHOLDER</Type>' \
  '                 <Ident>ER32</Ident>' \
  '                 <Unit>MM</Unit>' \
  '                 <Length>40</Length>' \
  '           </Holder>' \
  '    </Tool>' \
  '</ToolListe>' > "$tmp/Tool.xml"

out=$("$cli" tools "$tmp/Tool.xml" 2>"$tmp/err")
has "cutter listed with its place" "$out" "Fraise D10 <R&D>"
has "inch diameter shown in mm" "$out" "6.350"
has "holder listed" "$out" "Cône HSK63"
has "assembly listed" "$out" "Foret 1/4"
echo "$out" | grep -q -E '^ +1 Foret 1/4 +assembly +1 +7 ' && ok "place of the assembly" || ko "place of the assembly"
has "cutting data derived" "$out" "6366"
has "feed derived" "$out" "1273"
[ -s "$tmp/err" ] && ko "a clean library printed on stderr: $(cat "$tmp/err")" || ok "nothing on stderr"

# --write: the special cutter is reported on stderr and the writing goes on.
"$cli" tools "$tmp/Tool.xml" --write "$tmp/w1.xml" --xsl fiche.xsl >/dev/null 2>"$tmp/err" && ok "write" || ko "write"
has "special cutter reported" "$(cat "$tmp/err")" "SPECIALCUTTER"
head -c 36 "$tmp/w1.xml" | od -c | grep -q '\\r  \\n' && ok "CR LF line ends" || ko "CR LF line ends"
if LC_ALL=C grep -q -P '[^\x00-\x7F]' "$tmp/w1.xml"; then ko "written file is not ASCII"; else ok "written file is ASCII"; fi
grep -q '<Ident>Fraise D10 &lt;R&amp;D&gt;</Ident>' "$tmp/w1.xml" && ok "markup characters escaped" || ko "markup characters escaped"
grep -q '<Ident>C&#xF4;ne HSK63</Ident>' "$tmp/w1.xml" && ok "accents written as references" || ko "accents written as references"
grep -q 'href="fiche.xsl"' "$tmp/w1.xml" && ok "style sheet named" || ko "style sheet named"
grep -q '<Diameter>0.2500</Diameter>' "$tmp/w1.xml" && ok "inch item written in inches" || ko "inch item written in inches"
if command -v xmllint >/dev/null; then
  xmllint --noout "$tmp/w1.xml" && ok "well-formed XML" || ko "well-formed XML"
fi

# Writing what was written gives the same bytes.
"$cli" tools "$tmp/w1.xml" --write "$tmp/w2.xml" --xsl fiche.xsl >/dev/null 2>&1
"$cli" tools "$tmp/w2.xml" --write "$tmp/w3.xml" --xsl fiche.xsl >/dev/null 2>&1
sed 's#<Ident>[^<]*w2.xml</Ident>#<Ident>X</Ident>#' "$tmp/w3.xml" > "$tmp/w3n.xml"
sed 's#<Ident>[^<]*w1.xml</Ident>#<Ident>X</Ident>#' "$tmp/w2.xml" > "$tmp/w2n.xml"
cmp -s "$tmp/w2n.xml" "$tmp/w3n.xml" && ok "write, read, write: same bytes" || ko "write, read, write: same bytes"

# Files that cannot be read.
printf 'not a library\n' > "$tmp/bad.xml"
for f in "$tmp/absent.xml" "$tmp/bad.xml" "$tmp"; do
  if "$cli" tools "$f" >/dev/null 2>"$tmp/err"; then
    ko "refused $(basename "$f")"
  else
    [ -s "$tmp/err" ] && ok "refused $(basename "$f") with a message" || ko "refused $(basename "$f") silently"
  fi
done
if "$cli" tools "$tmp/Tool.xml" --write "$tmp/no/such/dir/x.xml" >/dev/null 2>"$tmp/err"; then
  ko "unwritable output accepted"
else
  has "unwritable output reported" "$(cat "$tmp/err")" "x.xml"
fi

# A truncated library: what was read is listed, the reader's warning and the structure faults go
# to stderr, and the exit code says it did not read whole.
head -n 22 "$tmp/Tool.xml" > "$tmp/cut.xml"
out=$("$cli" tools "$tmp/cut.xml" 2>"$tmp/err") && ko "truncated library exits 0" || ok "truncated library exits 1"
has "truncated library keeps its cutter" "$out" "Fraise D10"
has "truncated library warned" "$(cat "$tmp/err")" "ends inside <Cutter>"
has "truncated library fault" "$(cat "$tmp/err")" "n'est jamais fermé"
exit $fail
