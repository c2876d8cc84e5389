# The Wine platforms that the target is tested on, each the Wine of one Debian release, which the
# lab's guest of that platform runs. Sourced.
lab_platforms=(wine8 wine10)
# The demo plays on the newest by default: the Wine that most players (Proton) have.
lab_default_platform=wine10

# platform_suite PLATFORM: the Debian release whose Wine the platform is.
platform_suite() {
    case $1 in
        wine8) echo bookworm ;;
        wine10) echo trixie ;;
        *) echo "unknown Wine platform \"$1\" (one of: ${lab_platforms[*]})" >&2; return 1 ;;
    esac
}

# native_platform: the platform of this machine's own Wine when this machine runs it and it is one
# of ours (by its major version), else nothing.
native_platform() {
    local version major
    version=$(wine --version 2>/dev/null) || return 0
    major=${version#wine-}
    major=${major%%.*}
    case " ${lab_platforms[*]} " in *" wine$major "*) echo "wine$major" ;; esac
}

# platform_where PLATFORM: "native" when this machine runs that platform's Wine itself (it runs
# 32-bit programs, LUMTRAX_LAB_MODE=native, and its Wine is that platform's), else "guest".
platform_where() {
    if [ "${LUMTRAX_LAB_MODE:-guest}" = native ] && [ "$(native_platform)" = "$1" ]; then
        echo native
    else
        echo guest
    fi
}
