# Sourced by the platform test scripts: counts of "ok"/"FAIL" lines, steps
# that end the run when they fail, and the summary line.  The script sets
# checks_name (the summary's name) and checks_log (a step's output file),
# and may define checks_cleanup, run before the summary.
passed=0
failed=0
pass() { passed=$((passed + 1)); echo "ok   $*"; }
fail() { failed=$((failed + 1)); echo "FAIL $*"; }
finish() {
  if declare -F checks_cleanup >/dev/null; then checks_cleanup; fi
  echo "$checks_name: $passed passed, $failed failed"
  [ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
  exit $?
}
# Runs a step whose failure leaves nothing further to test.
step() {
  local what=$1
  shift
  if "$@" >"$checks_log" 2>&1; then
    echo "done $what"
  else
    tail -n 40 "$checks_log"
    fail "$what"
    finish
  fi
}
# Installs Debian packages (as root, or through sudo).
install_packages() {
  local as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  echo "== installing $*"
  if [[ " $* " == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
  fi
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@"
}
