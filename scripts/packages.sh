# Package lists shared by run.sh and test.sh (sourced).
# What the program needs to build and run:
ZELBO_BUILD_PACKAGES=(
  g++ cmake ninja-build ccache mold pkg-config
  qt6-base-dev libqt6svg6 libgl-dev zlib1g-dev
  fonts-liberation2 fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  qtkeychain-qt6-dev libpodofo-dev libturbojpeg0-dev
)
# Only needed by the tests:
ZELBO_TEST_PACKAGES=(
  ca-certificates libzxing-dev libimage-exiftool-perl
  poppler-utils xvfb xauth curl
  at-spi2-core dbus-daemon dbus-bin python3-pyatspi xdotool python3-dbus python3-gi
  x11-apps netpbm
  slurm-wlm munge clang-format
)
