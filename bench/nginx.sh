# Shared by the download benchmarks (sourced, not run): installs the tools they compare with and
# serves a folder with nginx on a free loopback port.

# Installs what is missing of nginx, aria2c and /usr/bin/time; sets nginx_bin.
bench_install_tools() {
    local need=()
    command -v nginx >/dev/null || [[ -x /usr/sbin/nginx ]] || need+=(nginx-light)
    command -v aria2c >/dev/null || need+=(aria2)
    [[ -x /usr/bin/time ]] || need+=(time)
    if [[ ${#need[@]} -gt 0 ]]; then
        echo "installing ${need[*]}" >&2
        local sudo_cmd=()
        [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
        "${sudo_cmd[@]}" apt-get update -qq
        "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
            --no-install-recommends "${need[@]}" >/dev/null
    fi
    nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
}

# bench_make_work NAME: a fresh work folder /var/tmp/NAME.XXXXXX with www, out and nginx in it,
# readable by nginx's workers; sets work and clears nginx_pid. The programs measured keep their
# settings and download list in it, never in the user's own.
bench_make_work() {
    work=$(mktemp -d "/var/tmp/$1.XXXXXX")
    chmod 755 "$work"
    mkdir -p "$work/www" "$work/out" "$work/nginx"
    export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
    nginx_pid=""
}

# Stops the nginx that bench_start_nginx started, if any.
bench_stop_nginx() {
    if [[ -n $nginx_pid ]]; then kill "$nginx_pid" 2>/dev/null; wait "$nginx_pid" 2>/dev/null || true; fi
    nginx_pid=""
}

# A free TCP port on 127.0.0.1.
bench_free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# bench_start_nginx WORK WORKERS FILE: serves WORK/www on 127.0.0.1 (config and logs in
# WORK/nginx) until FILE answers; sets port and nginx_pid.
bench_start_nginx() {
    local work=$1 workers=$2 file=$3
    port=$(bench_free_port)
    cat > "$work/nginx/nginx.conf" <<CONF
daemon off;
worker_processes $workers;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 64; }
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
    client_body_temp_path $work/nginx/body;
    proxy_temp_path $work/nginx/proxy;
    fastcgi_temp_path $work/nginx/fastcgi;
    uwsgi_temp_path $work/nginx/uwsgi;
    scgi_temp_path $work/nginx/scgi;
    types { application/octet-stream bin; }
    server { listen 127.0.0.1:$port; root $work/www; }
}
CONF
    "$nginx_bin" -e "$work/nginx/error.log" -p "$work/nginx" -c "$work/nginx/nginx.conf" &
    nginx_pid=$!
    local url="http://127.0.0.1:$port/$file"
    for _ in $(seq 50); do curl -sfI "$url" >/dev/null && break; sleep 0.1; done
    curl -sfI "$url" >/dev/null || {
        echo "nginx did not start" >&2
        cat "$work/nginx/error.log" >&2
        return 1
    }
}

# bench_shaped_setup NAME: for the benchmarks over tunelark-shaper: sets cli and shaper (the
# built ones, or as TUNELARK_CLI and TUNELARK_SHAPER say) and checks them, installs the tools and
# makes the work folder (bench_make_work NAME); clears shaper_pid. Needs root set.
bench_shaped_setup() {
    cli=${TUNELARK_CLI:-$root/build/cli/tunelark-cli}
    shaper=${TUNELARK_SHAPER:-$root/build/bench/tunelark-shaper}
    local program
    for program in "$cli" "$shaper"; do
        [[ -x $program ]] || { echo "build it first: $program" >&2; exit 1; }
    done
    bench_install_tools
    bench_make_work "$1"
    shaper_pid=""
}

# bench_start_shaper RTT CAP: tunelark-shaper in front of nginx's port (RTT ms round trip, CAP
# bytes per second per connection); sets shaped (its port) and shaper_pid.
bench_start_shaper() {
    shaped=$(bench_free_port)
    "$shaper" "$shaped" "$port" "$1" "$2" > "$work/shaper.out" &
    shaper_pid=$!
    for _ in $(seq 50); do grep -q ready "$work/shaper.out" 2>/dev/null && break; sleep 0.05; done
}

# Stops the shaper that bench_start_shaper started, if any.
bench_stop_shaper() {
    if [[ -n $shaper_pid ]]; then kill "$shaper_pid" 2>/dev/null; wait "$shaper_pid" 2>/dev/null || true; fi
    shaper_pid=""
}
