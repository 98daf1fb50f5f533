#!/usr/bin/env bash
# Checks the packages as a user meets them: builds them (tools/package.sh), holds the .deb to
# lintian, installs it (on this machine when root or sudo can, removing it again at the end;
# otherwise unpacked into a scratch root), loads the installed bundle with the host tests, runs the
# installed vey-tuner on its demonstration, and looks into the .tar.gz.
# Needs the host tests built (build/debug, as tools/test.sh builds them).
set -euo pipefail
tools="$(dirname "${BASH_SOURCE[0]}")"
source "$tools/env.sh"
source "$tools/xvfb.sh"

vey_install_packages lintian
bash "$tools/package.sh"
packages="$VEY_ROOT/build/release/packages"
deb=$(ls "$packages"/*.deb)
tarball=$(ls "$packages"/*.tar.gz)
host_tests="$VEY_ROOT/build/debug/tests/vey_vst3_host_tests"
[ -x "$host_tests" ] || { echo "error: build the host tests first (tools/test.sh does)" >&2; exit 1; }

echo "== lintian $(basename "$deb")"
# The tags a plug-in bundle cannot avoid are explained in the README; any error fails.
lintian --fail-on error --no-tag-display-limit "$deb"

echo "== Installing $(basename "$deb")"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
if [ -z "$sudo" ] || sudo -n true 2>/dev/null; then
    $sudo apt-get "${VEY_APT_WAIT[@]}" install -y -qq "$deb" >/dev/null
    vey_on_exit '$sudo apt-get "${VEY_APT_WAIT[@]}" purge -y -qq vey-tuner >/dev/null'
    root=""
else
    root=$(mktemp -d)
    vey_on_exit 'rm -rf "$root"'
    dpkg-deb -x "$deb" "$root"
fi
dpkg-deb -c "$deb"

echo "== The installed bundle, loaded by the host tests"
vey_start_display
VEY_TUNER_BUNDLE="$root/usr/lib/vst3/VEY TUNER.vst3" "$host_tests" --gtest_brief=1

echo "== The installed vey-tuner"
demo=$("$root/usr/bin/vey-tuner" --seconds 0.2)
echo "$demo"
grep -q "A2" <<<"$demo" || { echo "error: the installed vey-tuner did not read the A string" >&2; exit 1; }

echo "== The installed live path, with no audio server and no card"
set +e
live=$(JACK_DEFAULT_SERVER=vey-package-check ALSA_CONFIG_PATH=/nonexistent/alsa.conf "$root/usr/bin/vey-tuner" --live 2>&1)
status=$?
set -e
echo "$live"
[ "$status" -eq 1 ] && grep -q "^vey-tuner: no audio input: " <<<"$live" \
    || { echo "error: the installed vey-tuner --live did not report the missing input (status $status)" >&2; exit 1; }
for item in usr/bin/vey-tuner-app usr/share/applications/vey-tuner.desktop usr/share/man/man1/vey-tuner-app.1.gz; do
    [ -e "$root/$item" ] || { echo "error: /$item is not installed" >&2; exit 1; }
done

echo "== $(basename "$tarball")"
listing=$(tar -tzf "$tarball")
echo "$listing"
top=$(basename "$tarball" .tar.gz)
for item in "VEY TUNER.vst3/Contents/$(uname -m)-linux/VEY TUNER.so" vey-tuner vey-tuner-app vey-tuner.desktop \
            README.md LICENSE; do
    grep -qxF "$top/$item" <<<"$listing" || { echo "error: $item is not in $(basename "$tarball")" >&2; exit 1; }
done
echo "The packages check out."
