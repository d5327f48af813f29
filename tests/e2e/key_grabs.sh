#!/usr/bin/env bash
# The platform's key grabs against a real X server: runs key_grabs_tests on a private display.
source "$(dirname "$0")/lib.sh"
e2e_start_display
"$KEY_GRABS_TESTS"
