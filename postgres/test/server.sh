# Sourced by the test and benchmark scripts: a PostgreSQL server of their
# own in a temporary directory, reached by a unix socket only, stopped and
# removed when the script exits.  As root the server runs as nobody.
#   start_server   sets SERVER_DIR, PGHOST, PGUSER, PGDATABASE
pg_bin=$(pg_config --bindir)

stop_server() {
  if [ -n "${SERVER_DIR:-}" ] && [ -f "$SERVER_DIR/data/postmaster.pid" ]; then
    as_server "$pg_bin/pg_ctl" -D "$SERVER_DIR/data" -m fast -w stop >/dev/null || true
  fi
  [ -z "${SERVER_DIR:-}" ] || rm -rf "$SERVER_DIR"
}

as_server() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}

start_server() {
  SERVER_DIR=$(mktemp -d "${TMPDIR:-/tmp}/dravin-pg.XXXXXX")
  trap stop_server EXIT
  [ "$(id -u)" -ne 0 ] || chown nobody "$SERVER_DIR"
  chmod 755 "$SERVER_DIR"
  as_server "$pg_bin/initdb" -D "$SERVER_DIR/data" -U dravin --auth=trust --no-sync >"$SERVER_DIR/initdb.log"
  # No TCP at all; room for parallel workers.
  as_server "$pg_bin/pg_ctl" -D "$SERVER_DIR/data" -l "$SERVER_DIR/server.log" -w \
    -o "-c listen_addresses='' -c unix_socket_directories='$SERVER_DIR' -c fsync=off \
        -c max_worker_processes=16 -c max_parallel_workers=8 -c shared_buffers=256MB ${SERVER_OPTIONS:-}" start >/dev/null
  export PGHOST=$SERVER_DIR PGUSER=dravin PGDATABASE=postgres
}
