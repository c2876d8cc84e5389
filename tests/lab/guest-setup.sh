#!/bin/sh
# The guest's first boot: finish the packages whose 32-bit triggers could not run while the image
# was built, then make the prepared Wine prefix that every test copies.
set -e
cd "$(dirname "$0")"
DEBIAN_FRONTEND=noninteractive dpkg --configure -a
wine --version
unset LUMTRAX_PREFIX_TEMPLATE
bash ./make-wineprefix.sh /opt/lab/prefix
test -f /opt/lab/prefix/.morvane-ready
du -sh /opt/lab/prefix
echo lab-setup-done
