#!/usr/bin/env bash
# Three sites and one Prometheus server. Each site is a test bench (its own
# simulated segment of three switches whose counters start just below 2^32)
# with a kelv_exporter on it; a test network (a bridge in a namespace of its
# own) joins the sites' namespaces, and each exporter listens on its site's
# address there. Prometheus runs in the bridge's namespace on its loopback
# address, with its own configuration and data folder: it discovers every
# switch through each site's /sd and scrapes /probe with the standard
# relabelling. The test then asks Prometheus's HTTP API for the counters of
# every switch of every site and for a counter that wrapped in the
# simulator: it must have gone past 2^32 without a reset. Site c serves
# TLS and asks for basic authentication (--web.config.file), and Prometheus
# reaches it with the site's certificate and the user's password.
#
#   integration.sh EXPORTER KELVSIM        (as root; CTest runs it)
set -euo pipefail

exporter=$(realpath "${1:?usage: integration.sh EXPORTER KELVSIM}")
sim=$(realpath "${2:?usage: integration.sh EXPORTER KELVSIM}")
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
netns_sh=$root/scripts/netns.sh
[[ $(id -u) -eq 0 ]] || { echo "integration.sh: needs root (network namespaces)"; exit 1; }
command -v prometheus >/dev/null || { echo "integration.sh: no prometheus: run scripts/setup.sh"; exit 1; }

id=$(printf '%x' $(($$ % 65536)))
sites=(a b c)
port=19788
net_ns=kelv-net-$id
work=$(mktemp -d /tmp/kelv-exporter-it.XXXXXX)
pids=()
benches=()
links=()

cleanup() {
  local status=$?
  trap - EXIT INT TERM HUP
  local pid
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [[ $status -ne 0 ]]; then
    for log in "$work"/*.log "$work"/*/*.log; do
      [[ -f $log ]] || continue
      echo "---- ${log#$work/} (last lines) ----"
      tail -n 30 "$log"
    done
  fi
  for bench in "${benches[@]}"; do "$netns_sh" down "$bench" || true; done
  ip netns del "$net_ns" 2>/dev/null || true
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

fail() { echo "FAIL: $*"; exit 1; }

# The test network: a bridge with no address of its own; the sites get 10.77.0.11..13.
ip netns add "$net_ns"
ip -n "$net_ns" link set lo up
ip -n "$net_ns" link add kbr type bridge
ip -n "$net_ns" link set kbr up
ip -n "$net_ns" addr add 10.77.0.1/24 dev kbr

declare -A address macs
for i in "${!sites[@]}"; do
  site=${sites[$i]}
  mkdir -p "$work/$site"
  # Three switches a site, their counters starting just below 2^32: port 1
  # receives 2000 bytes a second and so wraps about 33 s after the start.
  cat >"$work/$site/site.ini" <<PROFILE
[simulator]
seed = $((i + 3))

[defaults]
key = 0x1234
chip_id = 0x2426
vendor_id = 0x4B454C56
ports = 26
link_up = 0-7,24
traffic = 2000 1500 0 0 0
counter_start = near_wrap

[generate]
count = 3
links_per_switch = 1
mac_base = 02:5A:0$((i + 1)):00:00:00
name_prefix = site$site
PROFILE
  macs[$site]="02:5A:0$((i + 1)):00:00:01 02:5A:0$((i + 1)):00:00:02 02:5A:0$((i + 1)):00:00:03"
  bench=x$id$site
  bench_vars=$(KELV_SIM=$sim KELV_BENCH_OWNER=$$ "$netns_sh" up "$bench" "$work/$site/site.ini" --owner-pid $$)
  benches+=("$bench")
  eval "$bench_vars"
  site_ns=$KELV_BENCH_NETNS
  # The site's leg of the test network.
  ip link add "kt$id$site" netns "$site_ns" type veth peer name "kb$id$site" netns "$net_ns"
  ip -n "$net_ns" link set "kb$id$site" master kbr up
  address[$site]=10.77.0.$((11 + i))
  ip -n "$site_ns" addr add "${address[$site]}/24" dev "kt$id$site"
  ip -n "$site_ns" link set "kt$id$site" up

  web=()
  if [[ $site == c ]]; then
    openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=${address[$site]}" \
      -addext "subjectAltName=IP:${address[$site]}" -keyout "$work/c/exporter.key" -out "$work/c/exporter.crt" \
      >/dev/null 2>&1 || fail "openssl cannot make the test's certificate"
    # The password is kelv-test-password.
    cat >"$work/c/web.yml" <<'WEB'
tls_server_config:
  cert_file: exporter.crt
  key_file: exporter.key
basic_auth_users:
  prometheus: $2b$10$xLBgkmovtDd9z./StkdwgOJIJkAfRkRPZiG3ubD6Ls0ShidIMtV3q
WEB
    web=(--web.config.file web.yml)
  fi
  (cd "$work/$site" && exec ip netns exec "$site_ns" "$exporter" -i "$KELV_BENCH_ADAPTER" --settings kelv.ini \
     --web.listen-address "${address[$site]}:$port" --poll.interval 1 --discovery.interval 5 --discovery.wait 1 \
     "${web[@]}" </dev/null >"$work/$site/exporter.log" 2>&1) &
  pids+=($!)
done

# Prometheus: its own configuration and data, on the loopback address of the test network's namespace.
{
  echo "global: {scrape_interval: 1s, evaluation_interval: 1s}"
  echo "scrape_configs:"
  for site in "${sites[@]}"; do
    scheme=http client= tls= auth=
    if [[ $site == c ]]; then
      scheme=https
      tls="tls_config: {ca_file: \"$work/c/exporter.crt\"}"
      auth="basic_auth: {username: prometheus, password: kelv-test-password}"
      client=", $tls, $auth"
    fi
    cat <<JOB
  - job_name: kelv_$site
    metrics_path: /probe
    honor_labels: true
    scheme: $scheme
    $tls
    $auth
    http_sd_configs: [{url: "$scheme://${address[$site]}:$port/sd", refresh_interval: 1s$client}]
    relabel_configs:
      - {source_labels: [__address__], target_label: __param_target}
      - {source_labels: [__param_target], target_label: instance}
      - {target_label: __address__, replacement: "${address[$site]}:$port"}
      - {target_label: site, replacement: "$site"}
JOB
  done
  echo "  - job_name: kelv_exporter"
  echo "    static_configs: [{targets: [\"${address[a]}:$port\", \"${address[b]}:$port\"]}]"
  echo "  - job_name: kelv_exporter_tls"
  echo "    scheme: https"
  echo "    tls_config: {ca_file: \"$work/c/exporter.crt\"}"
  echo "    basic_auth: {username: prometheus, password: kelv-test-password}"
  echo "    static_configs: [{targets: [\"${address[c]}:$port\"]}]"
} >"$work/prometheus.yml"
promtool check config "$work/prometheus.yml" >/dev/null || fail "promtool refuses the test's configuration"
ip netns exec "$net_ns" prometheus --config.file="$work/prometheus.yml" --storage.tsdb.path="$work/data" \
  --web.listen-address=127.0.0.1:9090 </dev/null >"$work/prometheus.log" 2>&1 &
pids+=($!)

api=http://127.0.0.1:9090/api/v1
query() { # PromQL -> the API's JSON answer
  ip netns exec "$net_ns" curl -sf --max-time 5 "$api/query" --data-urlencode "query=$1" || echo '{}'
}
samples() { { grep -o '"value":\[' <<<"$(query "$1")" || true; } | wc -l; }

# Everything should be in within a minute; the wraps come about 33 s after
# each site's start. Bounded: 90 rounds of a second.
want=9
for round in $(seq 90); do
  sleep 1
  seen=$(samples 'kelv_port_received_bytes_total{port="1"}')
  wrapped=$(samples 'max_over_time(kelv_port_received_bytes_total{port="1"}[10m]) > 4294967296')
  [[ $seen -eq $want && $wrapped -eq $want ]] && break
done
echo "after ${round} s: $seen of $want switches scraped, $wrapped with port 1's counter past 2^32"

for site in "${sites[@]}"; do
  for mac in ${macs[$site]}; do
    n=$(samples "kelv_port_received_bytes_total{site=\"$site\",instance=\"$mac\"}")
    [[ $n -eq 26 ]] || fail "site $site, switch $mac: $n received-bytes counters in Prometheus, not 26; the switches there: $(query "kelv_switch_info{site=\"$site\"}")"
    for family in kelv_port_transmitted_bytes_total kelv_port_dropped_packets_total kelv_port_up; do
      n=$(samples "$family{site=\"$site\",instance=\"$mac\"}")
      [[ $n -eq 26 ]] || fail "site $site, switch $mac: $n samples of $family, not 26"
    done
    # The discovery named it in the site's settings file (SWITCHn); /sd and
    # /probe carry the same name, chip and vendor.
    info=$(query "kelv_switch_info{site=\"$site\",instance=\"$mac\",chip=\"0x2426\",vendor=\"0x4B454C56\"}")
    grep -q '"name":"SWITCH[1-3]"' <<<"$info" || fail "site $site, switch $mac: no kelv_switch_info with its name: $info"
    ! grep -q exported_ <<<"$info" || fail "site $site, switch $mac: labels of /sd and /probe disagree: $info"
  done
done
[[ $(samples 'kelv_probe_success == 1') -eq $want ]] || fail "not every probe succeeded: $(query 'kelv_probe_success')"
[[ $(samples 'up{job=~"kelv_.+"} == 1') -eq $((want + 3)) ]] || fail "not every target is up: $(query 'up')"

# The wrap: Prometheus saw port 1's counter below 2^32 and above it, and never a reset.
below=$(samples 'min_over_time(kelv_port_received_bytes_total{port="1"}[10m]) < 4294967296')
above=$(samples 'max_over_time(kelv_port_received_bytes_total{port="1"}[10m]) > 4294967296')
resets=$(samples 'resets(kelv_port_received_bytes_total[10m]) > 0')
echo "port 1 of $want switches: $below seen below 2^32, $above above it; counters with a reset: $resets"
[[ $below -eq $want && $above -eq $want ]] || fail "the wrapped counters did not go on past 2^32"
[[ $resets -eq 0 ]] || fail "Prometheus saw counter resets: $(query 'resets(kelv_port_received_bytes_total[10m]) > 0')"
growth=$(samples 'increase(kelv_port_received_bytes_total{port="1"}[1m]) > 0')
[[ $growth -eq $want ]] || fail "port 1's counters do not grow: $(query 'increase(kelv_port_received_bytes_total{port="1"}[1m])')"

# Site c without the password, or without TLS, gets nothing.
code=$(ip netns exec "$net_ns" curl -s -o /dev/null -w '%{http_code}' --cacert "$work/c/exporter.crt" \
  "https://${address[c]}:$port/sd" || true)
[[ $code == 401 ]] || fail "site c answered /sd without the password with HTTP $code, not 401"
code=$(ip netns exec "$net_ns" curl -s -o /dev/null -w '%{http_code}' --cacert "$work/c/exporter.crt" \
  -u prometheus:wrong "https://${address[c]}:$port/probe?target=02:5A:03:00:00:01" || true)
[[ $code == 401 ]] || fail "site c answered a probe with a wrong password with HTTP $code, not 401"
! ip netns exec "$net_ns" curl -sf --max-time 5 "http://${address[c]}:$port/sd" >/dev/null 2>&1 ||
  fail "site c answered plain HTTP"

# The exporters' own metrics.
[[ $(samples 'kelv_exporter_switches == 3') -eq 3 ]] || fail "an exporter does not count its 3 switches"
[[ $(samples 'kelv_exporter_discovery_passes_total > 0') -eq 3 ]] || fail "an exporter ran no discovery pass"
echo "PASS: Prometheus has the counters of all $want switches of ${#sites[@]} sites; a wrapped counter grows on"
