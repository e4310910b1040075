#!/bin/sh
# Checks that programs are hardened as Debian hardens its own packages: for each ELF file,
# hardening-check finds PIE (executables), the stack protector, fortified calls, read-only
# relocations, immediate binding, stack clash probes and control-flow protection, and the file
# carries the processor's control-flow property (IBT and SHSTK on amd64, BTI and PAC on arm64).
# Stack clash protection may be "unknown" for a file with no function that needs a probe, when
# COMPILE_COMMANDS (a build's compile_commands.json) shows every file compiled with the flag. For
# each PE file (Windows), the loader's protections it asks for: ASLR with high entropy, DEP.
# Usage: check-hardening.sh [--compile-commands FILE] FILE...
set -eu
fail() { echo "hardening: $*" >&2; exit 1; }
commands=
if [ "${1:-}" = --compile-commands ]; then
    commands=$2
    shift 2
fi
[ $# -gt 0 ] || fail "no files to check"

for file in "$@"; do
    kind=$(file -b "$file")
    case "$kind" in
    ELF*)
        report=$(hardening-check --color=no "$file" 2>&1 || true)
        # Every line a yes, but a shared library's PIE (which it needs not be), fortified calls
        # where the file calls none that can be, and stack clash probes where no function needs
        # one (then the flag is looked for in the compile commands).
        missing=$(echo "$report" | sed 1d | grep -v ': yes' | grep -v 'regular shared library' |
                  grep -v 'Fortify Source functions: unknown' | grep -v 'Stack clash protection: unknown' || true)
        [ -z "$missing" ] || { echo "$report" >&2; fail "$file lacks: $missing"; }
        if echo "$report" | grep -q 'Stack clash protection: unknown'; then
            [ -n "$commands" ] || { echo "$report" >&2; fail "$file: no stack clash probes found, and no compile commands to show the flag"; }
            without=$(grep '"command"' "$commands" | grep -vc -- '-fstack-clash-protection' || true)
            [ "$without" = 0 ] || fail "$without of the build's compile commands lack -fstack-clash-protection"
        fi
        properties=$(readelf -n "$file")
        case "$kind" in
        *x86-64*) echo "$properties" | grep -q 'x86 feature: IBT, SHSTK' ||
                      fail "$file carries no IBT and SHSTK property (-fcf-protection)" ;;
        *aarch64*) echo "$properties" | grep -q 'AArch64 feature: BTI, PAC' ||
                       fail "$file carries no BTI and PAC property (-mbranch-protection=standard)" ;;
        esac
        ;;
    PE32*)
        flags=$(objdump -p "$file" | sed -n '/^DllCharacteristics/,/^[A-Z]/p')
        for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
            echo "$flags" | grep -q "$flag" || fail "$file does not ask for $flag"
        done
        ;;
    *) fail "$file is neither an ELF nor a PE file: $kind" ;;
    esac
    echo "hardening: $file: all protections"
done
