#!/bin/sh
# Checks that programs are hardened as Debian hardens its own packages (dpkg-buildflags with
# hardening=+all). For each ELF file, hardening-check finds PIE (executables), the stack
# protector (or, where no function needs a guard, the flag on every compile command), fortified calls (or, where the file calls no checked function, the flag on every
# compile command), read-only relocations and immediate binding; stack clash probes,
# or, where it finds no function that needs one ("unknown"), the flag on every compile command
# of COMPILE_COMMANDS (a build's compile_commands.json); and control-flow protection: the
# processor's property (IBT and SHSTK on amd64, BTI and PAC on arm64), or, where the linker had
# to leave it off because the C library's start files carry none (Debian 12's), the protection's
# instructions compiled into the file's own code and the flag on every compile command. For each
# PE file (Windows): ASLR with high entropy and DEP.
# Usage: check-hardening.sh --compile-commands FILE [--start-file Scrt1.o] FILE...
set -eu
fail() { echo "hardening: $*" >&2; exit 1; }
commands=
start_file=
while [ $# -gt 0 ]; do
    case "$1" in
    --compile-commands) commands=$2; shift 2 ;;
    --start-file) start_file=$2; shift 2 ;;
    *) break ;;
    esac
done
[ $# -gt 0 ] || fail "no files to check"
# Every compile command carries `flag`.
on_every_command() {
    [ -n "$commands" ] && [ -f "$commands" ] || fail "no compile commands to look for $1 in"
    without=$(grep '"command"' "$commands" | grep -vc -- "$1" || true)
    [ "$without" = 0 ] || fail "$without of the build's compile commands lack $1"
}

for file in "$@"; do
    kind=$(file -b "$file")
    objdump=objdump
    case "$kind" in
    ELF*)
        case "$kind" in
        *x86-64*) property='x86 feature: IBT, SHSTK' flag=-fcf-protection instruction=endbr64 ;;
        *aarch64*) property='AArch64 feature: BTI, PAC' flag=-mbranch-protection=standard instruction=paciasp
                   command -v aarch64-linux-gnu-objdump >/dev/null && objdump=aarch64-linux-gnu-objdump ;;
        *) fail "$file is for a processor this check does not know: $kind" ;;
        esac
        report=$(hardening-check "$file" 2>/dev/null || true)
        # Every line a yes, but a shared library's PIE (which it need not be), fortified calls
        # where the file calls none that can be, stack clash probes where no function needs
        # one, and control-flow protection (hardening-check's "Control flow integrity" for
        # amd64 and, from Debian 13's on, "Branch Protection" for arm64, each said of every
        # file whatever its processor), which is judged below by the file's own processor.
        missing=$(echo "$report" | sed 1d | grep -v ': yes' | grep -v 'regular shared library' |
                  grep -v 'Fortify Source functions: unknown' | grep -v 'Fortify Source functions: no, only unprotected' |
                  grep -v 'Stack protected: no, not found' | grep -v 'Stack clash protection: unknown' |
                  grep -v 'Control flow integrity' | grep -v 'Branch Protection' || true)
        [ -z "$missing" ] || { echo "$report" >&2; fail "$file lacks: $missing"; }
        # A file whose only copies are the C++ library's inline ones (std::string's memcpy, whose
        # size fortify cannot know) calls no checked function: the flag is looked for instead.
        # Nor does the strong stack protector guard a file none of whose functions keeps an array
        # or takes a local's address.
        if echo "$report" | grep -q 'Stack protected: no, not found'; then
            on_every_command -fstack-protector-strong
        fi
        if echo "$report" | grep -q 'Fortify Source functions: no, only unprotected'; then
            on_every_command -D_FORTIFY_SOURCE=2
        fi
        if echo "$report" | grep -q 'Stack clash protection: unknown'; then
            on_every_command -fstack-clash-protection
        fi
        if ! readelf -n "$file" | grep -q "$property"; then
            [ -n "$start_file" ] || start_file=$(${CC:-cc} -print-file-name=Scrt1.o)
            ! readelf -n "$start_file" | grep -q "$property" ||
                fail "$file carries no '$property', though the C library's start files do ($flag missing somewhere)"
            on_every_command "$flag"
            $objdump -d --no-show-raw-insn "$file" | grep -q "\b$instruction\b" ||
                fail "$file holds no $instruction instructions ($flag)"
            echo "hardening: $file: $flag compiled in; the linker leaves '$property' off, as $start_file has none"
        fi
        ;;
    PE32*)
        flags=$(objdump -p "$file" | sed -n '/^DllCharacteristics/,/^[A-Z]/p')
        for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
            echo "$flags" | grep -q "$flag" || fail "$file does not ask for $flag"
        done
        ;;
    *) fail "$file is neither an ELF nor a PE file: $kind" ;;
    esac
    echo "hardening: $file: every protection"
done
