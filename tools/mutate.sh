#!/usr/bin/env bash
# Mutation testing: plants one fault at a time from a list, rebuilds the tests that should notice
# it and reports the faults that no test catches.
#
#   tools/mutate.sh [LIST...]        default: every list in tools/mutants/
#   tools/mutate.sh tools/mutants/dsp.txt --only 12     one mutant of one list, by number
#   tools/mutate.sh tools/mutants/cli.txt --only 21-35  a range of them (the newest, say)
#   tools/mutate.sh --check [LIST...]  no build: only that every fault still matches its file once
#
# A list names what to build and run, then one fault per line, fields separated by " |> ":
#
#   build: vey_dsp_tests                  targets to rebuild
#   run: vey_dsp_tests --gtest_brief=1    the check, from the build folder's tests/; fails = caught
#   dsp/PitchDetector.cpp |> if (maxLag > kLongestLag) |> if (maxLag > kLongestLag + 1) |> cap moved by one
#
# that is: file, the exact text (found exactly once in that file; \n stands for a line break), its
# replacement (may be empty), and what the fault is. The faults go into a copy of the sources under build/mutate, never into the checkout.
# A fault whose build fails is reported as such: the list needs mending, not the tests.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

lists=()
only=""
check_only=false
while [ $# -gt 0 ]; do
    case "$1" in
        --only) only=$2; shift 2 ;;
        --check) check_only=true; shift ;;
        -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
        *) lists+=("$1"); shift ;;
    esac
done
[ ${#lists[@]} -gt 0 ] || lists=("$VEY_ROOT"/tools/mutants/*.txt)

# count FILE ORIGINAL: how many times the fault's text is in the file.
count()
{
    ORIGINAL=$2 perl -0777 -ne 's{\\n}{\n}g for $ENV{ORIGINAL}; my $n = () = /\Q$ENV{ORIGINAL}\E/g; print $n' "$1"
}

# Each fault line, as "file<US>original<US>replacement<US>what".
faults()
{
    grep -v -E '^(\s*$|#|build:|run:)' "$1" | perl -pe 's/\s*\|>\s*/\x1f/g; s/^\s+|\s+$//g; $_ .= "\n"'
}

if $check_only; then
    broken=0
    for list in "${lists[@]}"; do
        while IFS=$'\x1f' read -r file original _ what; do
            found=$( [ -f "$VEY_ROOT/$file" ] && count "$VEY_ROOT/$file" "$original" || echo "no file")
            if [ "$found" != 1 ]; then
                echo "error: $(basename "$list"): \"$what\": its text is in $file $found times, not once" >&2
                broken=$((broken + 1))
            fi
        done < <(faults "$list")
    done
    [ "$broken" -eq 0 ] && echo "Every fault in ${#lists[@]} lists matches its file once."
    exit $((broken > 0))
fi

vey_install_packages
vey_start_display # the editor's checks open windows
work="${VEY_MUTATE_DIR:-$VEY_ROOT/build/mutate}" # another folder for a second run at the same time
src="$work/src"
build="$work/build"
mkdir -p "$src"

# A private copy of the sources: the checkout is never touched, whatever happens to this run.
sync_sources()
{
    (cd "$VEY_ROOT" && git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf -) \
        | (rm -rf "$src" && mkdir -p "$src" && tar -xmf - -C "$src") # -m: fresh times, so nothing built from a fault is reused
}
sync_sources
# Optimised, so that the checks run fast, with the framework's assertions live as in Debug.
mapfile -t sources < <(vey_juce_args)
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEY_TEST_HOOKS=ON "${sources[@]}" >/dev/null

# apply FILE ORIGINAL REPLACEMENT: exactly one occurrence, or the list is wrong.
apply()
{
    ORIGINAL=$2 REPLACEMENT=$3 perl -0777 -i -pe '
        s{\\n}{\n}g for @ENV{qw(ORIGINAL REPLACEMENT)};
        my $count = () = /\Q$ENV{ORIGINAL}\E/g;
        die "found $count times, not once\n" if $count != 1;
        s/\Q$ENV{ORIGINAL}\E/$ENV{REPLACEMENT}/;' "$src/$1"
}

total=0 caught=0
survivors=()
for list in "${lists[@]}"; do
    targets=$(sed -n 's/^build: *//p' "$list")
    check=$(sed -n 's/^run: *//p' "$list")
    [ -n "$targets" ] && [ -n "$check" ] || { echo "error: $list needs build: and run: lines" >&2; exit 2; }

    # The unmutated sources must build and pass, or every fault would look caught.
    echo "== $(basename "$list"): building $targets"
    # shellcheck disable=SC2086
    cmake --build "$build" --target $targets -j "$(vey_jobs)" >"$work/build.log" 2>&1 \
        || { echo "error: the unmutated sources do not build (see $work/build.log)" >&2; exit 2; }
    (cd "$build/tests" && eval "$check") >"$work/run.log" 2>&1 \
        || { echo "error: the unmutated sources fail their check (see $work/run.log)" >&2; exit 2; }

    number=0
    while IFS= read -r line; do
        case "$line" in '' | '#'* | build:* | run:*) continue ;; esac
        number=$((number + 1))
        if [ -n "$only" ]; then
            first=${only%-*} last=${only#*-}
            [ "$number" -ge "$first" ] && [ "$number" -le "$last" ] || continue
        fi

        IFS=$'\x1f' read -r file original replacement what \
            < <(printf '%s\n' "$line" | perl -pe 's/\s*\|>\s*/\x1f/g; s/^\s+|\s+$//g; $_ .= "\n"')
        label="$(basename "$list" .txt) #$number: $what"

        if ! message=$(apply "$file" "$original" "$replacement" 2>&1); then
            echo "error: $label: '$original' in $file: $message" >&2
            exit 2
        fi

        total=$((total + 1))
        # shellcheck disable=SC2086
        if ! cmake --build "$build" --target $targets -j "$(vey_jobs)" >"$work/build.log" 2>&1; then
            # The build lists each test program's cases by running it: a program that crashes
            # there (a fault in static initialisation, say) is caught, not a broken fault.
            if grep -q "Error running test executable" "$work/build.log"; then
                echo "   caught         $label (the test program crashed while listing its tests)"
                caught=$((caught + 1))
            else
                echo "   DID NOT BUILD  $label"
                survivors+=("$label (did not build)")
            fi
        elif (cd "$build/tests" && eval "timeout 900 $check") >"$work/run.log" 2>&1; then
            echo "   SURVIVED       $label"
            survivors+=("$label")
        else
            echo "   caught         $label"
            caught=$((caught + 1))
        fi
        cp "$VEY_ROOT/$file" "$src/$file" # back to the original for the next fault
    done <"$list"
done

echo
echo "$caught of $total faults caught."
if [ ${#survivors[@]} -gt 0 ]; then
    printf 'Survivors:\n'
    printf '  %s\n' "${survivors[@]}"
    exit 1
fi
