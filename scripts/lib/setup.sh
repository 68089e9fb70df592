# Shared steps of the project's scripts: installing, building, running as the
# host of simulated PLCs. Sourced, not run.

# What one Linux poll needs (scripts/demo): the compiler and build tools,
# patch for the S7 library's patch set, and iproute2 to bring loopback up in a
# namespace of its own when not root; and npm to fetch the library's sources,
# which install_missing adds itself.
demo_packages=(cmake ninja-build g++ patch iproute2)
# What the release packages need besides (scripts/package): the Windows cross build.
package_packages=("${demo_packages[@]}" g++-mingw-w64-x86-64-posix)
# What every test needs besides (scripts/test): GoogleTest, the Windows cross
# build and Wine, the fuzzers' clang, the benchmark's tools, iptables, and
# Nagios 4 (its core alone) as the real consumer of the plugins' dialect.
test_packages=("${demo_packages[@]}" libgtest-dev googletest g++-mingw-w64-x86-64-posix wine64 libxml2-utils
               clang libclang-rt-14-dev hyperfine time python3 make iptables nagios4-core tshark
               zabbix-agent2 python3-yaml prometheus prometheus-node-exporter influxdb curl)

# Installs those of the given Debian packages that are not there yet.
install_missing() {  # install_missing PACKAGE...
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  # Any npm will do: a Node.js from elsewhere brings its own, which Debian's
  # package npm would conflict with.
  command -v npm >/dev/null || missing+=(npm)
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "== installing ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Builds only the given targets of the Linux preset.
build_linux_targets() {  # build_linux_targets TARGET...
  echo "== building ${*} for linux"
  cmake --preset linux >/dev/null
  cmake --build --preset linux --target "$@"
}

build_linux() {
  echo "== building linux"
  cmake --preset linux >/dev/null
  cmake --build --preset linux
}

build_windows() {
  echo "== building windows"
  cmake --preset windows -DVELKAST_NATIVE_PLCSIM="$root/build/linux/plcsim" \
    -DVELKAST_NATIVE_PROGRAM_TESTS="$root/build/linux/velkast_program_tests" \
    -DVELKAST_NATIVE_FAULTPEER="$root/build/linux/faultpeer" >/dev/null
  cmake --build --preset windows
}

wine_program() {
  command -v wine64 2>/dev/null || command -v wine 2>/dev/null || echo /usr/lib/wine/wine64
}

# Debian keeps the Wine server beside the loader, off the PATH.
wine_server() {
  command -v wineserver 2>/dev/null || echo /usr/lib/wine/wineserver
}

# Creates the Wine prefix named by WINEPREFIX, waits until it is ready, and
# keeps its server running so that each test's start of a program is quick.
# Started here, away from the test runner's output pipes: a Wine service that
# a test started would hold them open and keep the runner waiting.
wine_init() {
  "$(wine_server)" -p >/dev/null 2>&1 < /dev/null || true
  "$(wine_program)" wineboot --init >/dev/null 2>&1 < /dev/null || true
}

# Starts plcsim in the background on ADDRESS, for an hour at most, with its
# output in LOG, and waits until it listens; sets plcsim_pid. It runs in a
# session of its own, so that no caller's output pipes wait on it. Fails, with
# plcsim's output, when it does not listen within five seconds.
start_plcsim() {  # start_plcsim PLCSIM ADDRESS LOG [stop]
  setsid "$1" "$2" 3600 ${4:-} > "$3" 2>&1 < /dev/null &
  plcsim_pid=$!
  for _ in $(seq 50); do
    grep -q listening "$3" 2>/dev/null && return 0
    kill -0 "$plcsim_pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$3" >&2
  echo "plcsim did not listen on $2" >&2
  return 1
}

# Runs a command where it may listen on port 102: as root directly, otherwise
# in a user and network namespace of its own with loopback up.
as_plc_host() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  else
    unshare --user --map-root-user --net bash -c 'ip link set lo up && exec "$@"' bash "$@"
  fi
}
