#!/usr/bin/env bash
# Packages the asset generator needs (not the game, nor its CI).
set -euo pipefail
apt-get update
apt-get install -y --no-install-recommends blender python3-numpy sox libsox-fmt-mp3 lame \
    imagemagick fonts-dejavu-core
