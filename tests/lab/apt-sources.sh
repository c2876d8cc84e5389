# shellcheck shell=bash
# Where the lab's guest gets its Debian packages: the mirror that this machine's own apt uses, so
# the build needs no host of its own and goes wherever the machine's packages come from. Sourced.

# debian_mirror [ROOT]: prints the URI of the first Debian package source in the apt configuration
# under ROOT (default: this machine's): ROOT/etc/apt/sources.list, then the files of
# sources.list.d in name order, "*.list" in the one-line form and "*.sources" in the deb822 form,
# as apt reads them. An entry counts when it is enabled, of type "deb", has the component "main"
# and a suite other than a security one, and names no keyring but Debian's (debootstrap checks
# the archive with Debian's keys). A "mirror+file:" list gives its first URI. Fails, saying why on
# stderr, when there is none.
debian_mirror() {
    local root=${1:-} file format uri list
    for file in "$root/etc/apt/sources.list" "$root"/etc/apt/sources.list.d/*; do
        case $file in
            *.list) format=line ;;
            *.sources) format=deb822 ;;
            *) continue ;;
        esac
        [ -f "$file" ] || continue
        while IFS= read -r uri; do
            if [[ $uri == mirror+file:* ]]; then
                list=${uri#mirror+file:}
                while [[ $list == //* ]]; do list=${list#/}; done
                uri=$(awk '$1 !~ /^#/ && NF { print $1; exit }' "$root$list" 2>/dev/null)
            fi
            # What debootstrap can fetch from.
            case $uri in http://* | https://* | ftp://* | file:/*) echo "$uri"; return 0 ;; esac
        done < <(awk -v format="$format" "$_debian_sources_awk" "$file")
    done
    echo "lab: no Debian package source in this machine's apt configuration" \
         "($root/etc/apt/sources.list, $root/etc/apt/sources.list.d/*.list or *.sources: an enabled" \
         "\"deb\" entry of Debian's archive with the component main); the guest is built from the" \
         "same mirror as this machine's packages: add one there" >&2
    return 1
}

# Prints the URI of each entry of one file that counts (see debian_mirror), in order.
# shellcheck disable=SC2016 # an awk program: its $ are awk's
_debian_sources_awk='
function has_word(list, word,   n, i, w) {
    n = split(list, w, /[ \t]+/)
    for (i = 1; i <= n; i++) if (w[i] == word) return 1
    return 0
}
function counts(types, suites, components, signed, enabled,   n, i, s) {
    if (tolower(enabled) == "no" || !has_word(types, "deb") || !has_word(components, "main")) return 0
    if (signed != "" && signed !~ /debian-archive-keyring/) return 0
    n = split(suites, s, /[ \t]+/)
    for (i = 1; i <= n; i++) if (s[i] != "" && s[i] !~ /-security$|\/updates$/) return 1
    return 0
}
function stanza_end(   u) {
    if (seen && counts(f["types"], f["suites"], f["components"], f["signed-by"], f["enabled"])) {
        split(f["uris"], u, /[ \t]+/)
        print u[1]
    }
    split("", f)
    seen = 0
}
format == "line" {
    sub(/#.*/, "")
    if ($1 != "deb") next
    rest = $0
    sub(/^[ \t]*deb[ \t]+/, "", rest)
    options = ""
    if (rest ~ /^\[/) {
        options = substr(rest, 2, index(rest, "]") - 2)
        rest = substr(rest, index(rest, "]") + 1)
    }
    sub(/^[ \t]+/, "", rest)
    n = split(rest, w, /[ \t]+/)
    components = ""
    for (i = 3; i <= n; i++) components = components " " w[i]
    signed = ""
    if (match(options, /signed-by=[^ \t]+/)) signed = substr(options, RSTART + 10, RLENGTH - 10)
    if (counts("deb", w[2], components, signed, "yes")) print w[1]
}
format == "deb822" && /^#/ { next }
format == "deb822" && /^[ \t]*$/ { stanza_end(); next }
# A continuation line (an inline key, a long list): its field was named on an earlier line.
format == "deb822" && /^[ \t]/ { next }
format == "deb822" && index($0, ":") {
    key = tolower(substr($0, 1, index($0, ":") - 1))
    value = substr($0, index($0, ":") + 1)
    gsub(/^[ \t]+|[ \t]+$/, "", value)
    # A key given inline is none of Debian'"'"'s keyring files.
    if (key == "signed-by" && value == "") value = "(inline key)"
    f[key] = value
    seen = 1
}
END { if (format == "deb822") stanza_end() }
'
