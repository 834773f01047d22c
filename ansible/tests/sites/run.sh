#!/usr/bin/env bash
# The collection end to end: three sites and a control node.
#
#   ansible/tests/sites/run.sh KELVCTL KELVSIM WORK
#
# Each site is a test bench of scripts/netns.sh (its own simulated segment,
# the demo network of three switches) whose namespace also gets an sshd of
# this test (own host key, configuration and authorized_keys under WORK) on
# a test network to a control namespace. There ansible-playbook reaches the
# sites over SSH and runs the modules, which drive KELVCTL on each site's
# segment. Checks: kelv_info lists every switch of every site; a VLAN layout
# playbook sends no set in check mode, changes every switch on its first run
# and nothing on its second; the backup playbook leaves one file per switch
# in one git commit, and a later run commits only what changed. One site
# takes its key from a key file; the key never shows in Ansible's output.
set -euo pipefail
# Ansible's tools refuse a stdin that is not blocking, as a parallel test run may hand them.
exec </dev/null

kelvctl=$(realpath "${1:?usage: run.sh KELVCTL KELVSIM WORK}")
kelvsim=$(realpath "${2:?}")
work=${3:?}
here=$(cd "$(dirname "$0")" && pwd)
collection=$(cd "$here/../.." && pwd)
netns_sh=$(cd "$collection/../scripts" && pwd)/netns.sh
demo_profile=$(cd "$collection/../kelvSim/profiles" && pwd)/demo.ini
readonly sites=(1 2 3)
readonly macs=(02:00:00:00:10:01 02:00:00:00:10:02 02:00:00:00:10:03)
readonly site3_key=0x5A3C # site 3's switches have a key of their own, in a key file

[[ $(id -u) -eq 0 ]] || { echo "sites: needs root (network namespaces)" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
tag=$(printf '%x' $(($$ % 0xfffff)))
control_ns=kelv-actl-$tag

bench_name() { echo "as${tag}s$1"; }
site_ip() { echo "10.213.$1.2"; }

cleanup() {
  local status=$? site pid
  trap - EXIT INT TERM
  for site in "${sites[@]}"; do
    pid=$(cat "$work/site$site/sshd.pid" 2>/dev/null || true)
    if [[ -n $pid ]]; then kill "$pid" 2>/dev/null || true; fi
    "$netns_sh" down "$(bench_name "$site")" || true
  done
  ip netns del "$control_ns" 2>/dev/null || true
  if [[ $status -ne 0 ]]; then
    for site in "${sites[@]}"; do
      [[ -f $work/site$site/sshd.log ]] && { echo "---- sshd of site$site ----"; tail -n 20 "$work/site$site/sshd.log"; }
    done
    echo "sites: FAILED (logs in $work)"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() { echo "sites: $*" >&2; exit 1; }

# The control node's key, and the sshd of every site in the site's namespace.
ssh-keygen -q -t ed25519 -N '' -C kelv-control -f "$work/control_key"
cp "$work/control_key.pub" "$work/authorized_keys"
: >"$work/known_hosts"
ip netns add "$control_ns"
ip -n "$control_ns" link set lo up
mkdir -p /run/sshd # sshd's privilege separation folder, which the openssh-server package leaves to its service

for site in "${sites[@]}"; do
  dir=$work/site$site
  mkdir -p "$dir"
  profile=$demo_profile
  if [[ $site -eq 3 ]]; then
    profile=$dir/site3.ini
    sed "s/^key = .*/key = $site3_key/" "$demo_profile" >"$profile"
    grep -q "^key = $site3_key\$" "$profile" || fail "no key line in $demo_profile"
  fi
  bench=$(KELV_SIM=$kelvsim KELV_BENCH_OWNER=$$ "$netns_sh" up "$(bench_name "$site")" "$profile" --owner-pid $$)
  eval "$bench"
  echo "KELV_BENCH_NETNS=$KELV_BENCH_NETNS KELV_BENCH_ADAPTER=$KELV_BENCH_ADAPTER KELV_SIM_SOCKET=$KELV_SIM_SOCKET" >"$dir/bench"

  ip link add "ac-$tag-$site" netns "$control_ns" type veth peer name "as-$tag-$site" netns "$KELV_BENCH_NETNS"
  ip -n "$control_ns" addr add "10.213.$site.1/30" dev "ac-$tag-$site"
  ip -n "$control_ns" link set "ac-$tag-$site" up
  ip -n "$KELV_BENCH_NETNS" addr add "$(site_ip "$site")/30" dev "as-$tag-$site"
  ip -n "$KELV_BENCH_NETNS" link set "as-$tag-$site" up

  ssh-keygen -q -t ed25519 -N '' -C "site$site" -f "$dir/host_key"
  echo "$(site_ip "$site") $(cat "$dir/host_key.pub")" >>"$work/known_hosts"
  cat >"$dir/sshd_config" <<EOF
ListenAddress $(site_ip "$site"):22
HostKey $dir/host_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $work/authorized_keys
PermitRootLogin prohibit-password
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
Subsystem sftp internal-sftp
EOF
  ip netns exec "$KELV_BENCH_NETNS" /usr/sbin/sshd -f "$dir/sshd_config" -E "$dir/sshd.log"
  # Site 3 takes its key from a key file instead of the settings file.
  key_file=
  if [[ $site -eq 3 ]]; then
    echo "$site3_key" >"$dir/key" && chmod 0600 "$dir/key"
    key_file="kelv_key_file=$dir/key"
  fi
  cat >>"$work/inventory.ini" <<EOF
site$site ansible_host=$(site_ip "$site") kelv_interface=$KELV_BENCH_ADAPTER kelv_settings=$dir/kelv.ini $key_file
EOF
done

cat >>"$work/inventory.ini" <<EOF

[all:vars]
ansible_user=root
ansible_python_interpreter=/usr/bin/python3
ansible_ssh_private_key_file=$work/control_key
ansible_ssh_common_args=-F /dev/null -o UserKnownHostsFile=$work/known_hosts -o StrictHostKeyChecking=yes -o ConnectTimeout=10
kelv_kelvctl=$kelvctl
EOF

# Ansible's settings of this test only.
cat >"$work/ansible.cfg" <<EOF
[defaults]
collections_path = $work/collections
local_tmp = $work/ansible-local
remote_tmp = $work/ansible-remote
host_key_checking = True
timeout = 20
nocolor = True
retry_files_enabled = False
[ssh_connection]
control_path_dir = $work/cp
EOF
export ANSIBLE_CONFIG=$work/ansible.cfg ANSIBLE_HOME=$work/ansible-home

# The collection as a user gets it: its tarball, installed offline.
ansible-galaxy collection build --force --output-path "$work" "$collection" >/dev/null
ansible-galaxy collection install --offline -p "$work/collections" "$work"/kelv-switches-*.tar.gz >/dev/null

playbook() { # log name, arguments...
  local log=$work/$1.log
  shift
  if ! timeout 300 ip netns exec "$control_ns" ansible-playbook -i "$work/inventory.ini" "$@" >"$log" 2>&1; then
    cat "$log"
    fail "ansible-playbook $* failed"
  fi
}

# changed=N of every site in the play recap of a run.
recap_changed() { # log
  grep -E '^site[0-9]+ +:' "$1" | sed -E 's/^(site[0-9]+) .* changed=([0-9]+) .*/\1=\2/' | sort | tr '\n' ' '
}
# The switches a run changed (loop items reported changed), per site.
switches_changed() { # log
  local site
  for site in "${sites[@]}"; do
    echo -n "site$site=$(grep -c "^changed: \[site$site\] => (item=" "$1" || true) "
  done
}

sim_ask() { # site, command...
  local site=$1
  shift
  local KELV_SIM_SOCKET
  eval "$(grep -o 'KELV_SIM_SOCKET=[^ ]*' "$work/site$site/bench")"
  "$kelvsim" --ask "$KELV_SIM_SOCKET" "$@"
}

# Every sshd answers before the first play.
for site in "${sites[@]}"; do
  for try in $(seq 50); do
    ip netns exec "$control_ns" ssh -F /dev/null -o UserKnownHostsFile="$work/known_hosts" -o StrictHostKeyChecking=yes \
      -o BatchMode=yes -o ConnectTimeout=2 -i "$work/control_key" "root@$(site_ip "$site")" true 2>/dev/null && break
    [[ $try -eq 50 ]] && fail "the sshd of site$site does not answer"
    sleep 0.2
  done
done

echo "== kelv_info on every site"
playbook info "$here/info.yml" -e "expected_macs=$(IFS=,; echo "${macs[*]}")"
grep -q 'site3.*ok=' "$work/info.log" || { cat "$work/info.log"; fail "kelv_info did not run on site3"; }

echo "== the VLAN layout in check mode sends no set"
for site in "${sites[@]}"; do sim_ask "$site" log clear >/dev/null; done
playbook vlans-check "$here/vlans.yml" --check --diff
for site in "${sites[@]}"; do
  sets=$(sim_ask "$site" log | grep -c ' op=0x02 ' || true)
  [[ $sets -eq 0 ]] || fail "site$site's simulator logged $sets set(s) in check mode"
done
[[ $(switches_changed "$work/vlans-check.log") == "site1=3 site2=3 site3=3 " ]] ||
  { cat "$work/vlans-check.log"; fail "check mode should report three switches to change per site"; }

echo "== the VLAN layout, first run"
playbook vlans-first "$here/vlans.yml" -v
! grep -qi "${site3_key#0x}" "$work/vlans-first.log" || fail "site 3's key appears in the output of ansible-playbook -v"
[[ $(switches_changed "$work/vlans-first.log") == "site1=3 site2=3 site3=3 " ]] ||
  { cat "$work/vlans-first.log"; fail "the first run should change the three switches of every site"; }
for site in "${sites[@]}"; do
  for mac in "${macs[@]}"; do
    [[ $(sim_ask "$site" read "$mac" 0x031F) == "ok 0x64" ]] || fail "site$site $mac: VLAN 1 is not 100"
  done
done

echo "== the VLAN layout, second run (idempotent)"
playbook vlans-second "$here/vlans.yml"
cat "$work/vlans-second.log"
[[ $(recap_changed "$work/vlans-second.log") == "site1=0 site2=0 site3=0 " &&
   $(switches_changed "$work/vlans-second.log") == "site1=0 site2=0 site3=0 " ]] || fail "the second run changed something"

echo "== the backup of every switch of every site into git"
playbook backup-first kelv.switches.backup -e "backup_repo=$work/repo"
files=$(git -C "$work/repo" ls-tree -r --name-only HEAD | sort | tr '\n' ' ')
want=""
for site in "${sites[@]}"; do for mac in "${macs[@]}"; do want+="site$site/${mac//:/_}.kcf "; done; done
[[ $files == "$want" ]] || fail "the backup commit holds '$files', not '$want'"
[[ $(git -C "$work/repo" rev-list --count HEAD) -eq 1 ]] || fail "the first backup should be one commit"
grep -q '^VlanId1=0x64$' "$work/repo/site2/02_00_00_00_10_03.kcf" || fail "the backup lacks the VLAN layout"

sim_ask 2 write 02:00:00:00:10:02 0x0607 0x5 >/dev/null
playbook backup-second kelv.switches.backup -e "backup_repo=$work/repo"
[[ $(git -C "$work/repo" rev-list --count HEAD) -eq 2 ]] || fail "the second backup should add one commit"
[[ $(git -C "$work/repo" diff --name-only HEAD~1 HEAD) == site2/02_00_00_00_10_02.kcf ]] ||
  fail "the second backup should change only site2's access switch"

echo "sites: all checks passed"
