#!/bin/sh
# The guest's first boot: finish the packages whose 32-bit triggers could not run while the image
# was built, then make the prepared Wine prefix that every test copies.
set -e
cd "$(dirname "$0")"
# Each step's time since boot, in the image's build log.
step() { echo "lab-setup: $* at $(cut -d' ' -f1 /proc/uptime) s"; }
step "packages"
DEBIAN_FRONTEND=noninteractive dpkg --configure -a
wine --version
unset LUMTRAX_PREFIX_TEMPLATE
step "Wine prefix"
bash ./make-wineprefix.sh /opt/lab/prefix
step "done"
test -f /opt/lab/prefix/.morvane-ready
du -sh /opt/lab/prefix
echo lab-setup-done
