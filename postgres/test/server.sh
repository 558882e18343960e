# Sourced by the test and benchmark scripts: a PostgreSQL server of their
# own, reached by a unix socket only, stopped and removed when the script
# exits.  Everything lives in one temporary directory: the extension
# installed there by its own install rule (make install DESTDIR=...), beside
# links to the system's PostgreSQL libraries and share files and a copy of
# the server binary (the server finds its share and library directories
# next to itself), and the data directory.  So nothing is written into
# PostgreSQL's own directories.  As root the server runs as nobody.
#   start_server   sets SERVER_DIR, PGHOST, PGUSER, PGDATABASE
pg_bin=$(pg_config --bindir)

as_server() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}

stop_server() {
  if [ -n "${SERVER_DIR:-}" ] && [ -f "$SERVER_DIR/data/postmaster.pid" ]; then
    as_server "$pg_bin/pg_ctl" -D "$SERVER_DIR/data" -m fast -w stop >/dev/null || true
  fi
  [ -z "${SERVER_DIR:-}" ] || rm -rf "$SERVER_DIR"
}

start_server() {
  SERVER_DIR=$(mktemp -d "${TMPDIR:-/tmp}/dravin-pg.XXXXXX")
  trap stop_server EXIT
  chmod 755 "$SERVER_DIR"
  local root=$SERVER_DIR/install bin lib share
  make -s install DESTDIR="$root" >/dev/null
  bin=$root$pg_bin lib=$root$(pg_config --pkglibdir) share=$root$(pg_config --sharedir)
  mkdir -p "$bin" "$lib" "$share"
  cp "$pg_bin/postgres" "$bin/"
  cp -asn "$(pg_config --pkglibdir)/." "$lib/"
  cp -asn "$(pg_config --sharedir)/." "$share/"

  mkdir "$SERVER_DIR/data"
  [ "$(id -u)" -ne 0 ] || chown nobody "$SERVER_DIR" "$SERVER_DIR/data"
  as_server "$pg_bin/initdb" -D "$SERVER_DIR/data" -U dravin --auth=trust --no-sync >"$SERVER_DIR/initdb.log"
  # No TCP at all; room for parallel workers.
  as_server "$pg_bin/pg_ctl" -p "$bin/postgres" -D "$SERVER_DIR/data" -l "$SERVER_DIR/server.log" -w \
    -o "-c listen_addresses='' -c unix_socket_directories='$SERVER_DIR' -c fsync=off \
        -c max_worker_processes=16 -c max_parallel_workers=8 -c shared_buffers=256MB ${SERVER_OPTIONS:-}" start >/dev/null
  export PGHOST=$SERVER_DIR PGUSER=dravin PGDATABASE=postgres
}
