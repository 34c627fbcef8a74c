#!/bin/sh
# Installs every Debian 12 package Oskra needs to build, run, test and benchmark.
# Does nothing when they are all present. Run as root (or with sudo available).
set -eu

PACKAGES="build-essential cmake pkg-config git
libglfw3-dev python3-glad libgl-dev libgl1-mesa-dri mesa-utils
libassimp-dev libstb-dev libinih-dev libglm-dev zlib1g-dev
libbullet-dev libsdl2-mixer-dev libimgui-dev fonts-dejavu-core libseccomp-dev
libgtest-dev libgmock-dev libbenchmark-dev
xvfb xauth xdotool imagemagick x11-apps x11-utils dbus-daemon
dpkg-dev file lintian
clang libclang-rt-14-dev"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

# Dear ImGui's GLFW and OpenGL 3 back ends come only as sources in libimgui-dev's documentation
# folder, which minimal images exclude from every install: bring that one folder back.
IMGUI_BACKENDS=/usr/share/doc/libimgui-dev/examples/backends/imgui_impl_opengl3.cpp
reinstall_imgui_backends() {
    [ -f "$IMGUI_BACKENDS" ] && return 0
    echo "Reinstalling libimgui-dev with its back-end sources"
    $SUDO apt-get install -y -qq --no-install-recommends --reinstall \
        -o "Dpkg::Options::=--path-include=/usr/share/doc/libimgui-dev/*" libimgui-dev
}

if [ -z "$missing" ]; then
    reinstall_imgui_backends
    exit 0
fi
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
reinstall_imgui_backends
