#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: kelv_config
short_description: Load a configuration file into a kelv switch, only what differs
version_added: 1.6.0
description:
  - Compares a configuration file on the managed host with the switch's running configuration
    (C(kelvctl config diff)) and, only when something differs, writes the registers that differ
    (C(kelvctl config load --only-differing)), so a second run reports no change.
  - A file saved from a switch of another port layout (port count or port map) fails the task and writes
    nothing, unless C(allow_layout_change) is true.
  - Every write of a load is confirmed (kelvctl reads it back and sends it again while it differs);
    a register the switch does not take fails the task and is listed in C(unconfirmed).
  - In check mode nothing is written; the result tells what a load would change.
  - Without C(src) it only saves the switch's running configuration into C(dest), a backup that reports
    a change only when the file's content changes.
options:
  switch:
    description:
      - The switch, a MAC address or a name from the settings file.
    type: str
    required: true
  src:
    description:
      - The configuration file on the managed host (as kelvConfig and C(kelvctl config save) write them).
      - Without it the module saves the running configuration into C(dest) and loads nothing.
    type: path
  backup:
    description:
      - Save the switch's running configuration into a file before anything is loaded.
      - The file is C(dest), or, without it, one beside C(src) named after the switch and the time.
    type: bool
    default: false
  dest:
    description:
      - Where C(backup), or the module without C(src), saves the running configuration.
    type: path
  allow_layout_change:
    description:
      - Load a file whose port layout differs from the switch's; without it such a load fails and writes nothing.
    type: bool
    default: false
extends_documentation_fragment:
  - kelv.switches.kelvctl
  - ansible.builtin.action_common_attributes
attributes:
  check_mode:
    support: full
    details: Reads the switch and reports what a load would change; writes nothing.
  diff_mode:
    support: full
    details: The switch's settings before and after, in the pages' terms (ports, VLAN members, trunk groups,
      options); the registers for changes that no page shows.
  platform:
    platforms: posix
author:
  - kelv developers (@kelv)
'''

EXAMPLES = r'''
- name: Give the core switch its configuration, keeping what it had
  kelv.switches.kelv_config:
    interface: enp3s0
    key_file: /etc/kelv/key
    switch: core
    src: /etc/kelv/core.kcf
    backup: true

- name: Back up a switch's running configuration
  kelv.switches.kelv_config:
    interface: enp3s0
    switch: core
    dest: /var/backups/kelv/core.kcf

- name: The same VLAN layout on every switch of the segment
  kelv.switches.kelv_config:
    interface: enp3s0
    switch: "{{ item.mac }}"
    src: /etc/kelv/vlans.kcf
  loop: "{{ segment.switches }}"
'''

RETURN = r'''
switch:
  description: The switch, its MAC and its name in the settings file (null when it has none).
  returned: success
  type: dict
  sample: {"mac": "02:00:00:00:10:01", "name": "core"}
file:
  description: The configuration file, as an absolute path.
  returned: when C(src) is given
  type: str
  sample: /etc/kelv/core.kcf
settings:
  description: What the load changed (in check mode, would change) as the pages show it; C(subject) is
    "port 3", "Vlan2", "Trunk1 (port 1,2)" or empty for a switch-wide option, C(port) the user port or null.
  returned: when C(src) is given
  type: list
  elements: dict
  sample: [{"section": "Vlan Config", "subject": "Vlan2", "port": null, "setting": "Vlan ID", "old": "NA",
            "new": "100"}]
layout:
  description: The port layout of the file (null for a file saved without one) and of the switch, and whether
    they differ.
  returned: when C(src) is given
  type: dict
  sample: {"differs": false, "file": {"port_count": 26, "port_map": 0}, "switch": {"port_count": 26, "port_map": 0}}
written:
  description: The registers the load wrote, with their values before and after.
  returned: when something was loaded
  type: list
  elements: dict
  sample: [{"register": "0x031F", "old": 0, "new": 100}]
changes:
  description: The registers the load changed (in check mode, would change); empty when nothing differs.
  returned: when C(src) is given
  type: list
  elements: dict
  sample: [{"register": "0x030C", "old": 0, "new": 7}]
unconfirmed:
  description: The registers a failed load could not confirm, with the value written and the one read back.
  returned: when a load failed on registers the switch did not take
  type: list
  elements: dict
  sample: [{"register": "0x0607", "value": 18, "readBack": 0}]
backup_file:
  description: The file the running configuration was saved into.
  returned: when something was saved (C(backup) before a load, or without C(src))
  type: str
  sample: /etc/kelv/02_00_00_00_10_01.2026-12-19@17:20:00.kcf
'''

import os
import time

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.kelv.switches.plugins.module_utils.kelvctl import (
    Kelvctl, KelvctlFailure, hex_text, kelvctl_argument_spec, require_switch_word, snake_case)


def setting_lines(settings, side):
    """One line per setting as the pages show it, e.g. "[Vlan Config] Vlan2: Vlan ID: 100"."""
    return ''.join('[%s] %s%s: %s\n' % (setting['section'], setting['subject'] + ': ' if setting['subject'] else '',
                                        setting['setting'], setting[side])
                   for setting in settings)


def register_lines(changes, side):
    """One line per changed register, for changes that no page shows."""
    return ''.join('%s: %s\n' % (change['register'], hex_text(change[side])) for change in changes)


def diff_of(document):
    """Before and after in the pages' terms (ports, VLAN members, trunk groups, options)."""
    label = '%s (%s)' % (document['switch']['mac'], document['file'])
    if document['settings']:
        before, after = setting_lines(document['settings'], 'old'), setting_lines(document['settings'], 'new')
    else:
        before, after = register_lines(document['changes'], 'old'), register_lines(document['changes'], 'new')
    return dict(before=before, after=after, before_header=label, after_header=label)


def layout_text(layout):
    return '%d ports, port map %d' % (layout['portCount'], layout['portMap'])


def layout_mismatch(document):
    layout = document['layout']
    return ('%s was saved from a switch with %s; %s has %s: its port settings, VLAN members and trunk groups '
            'would land on other ports. Nothing was written; allow_layout_change: true loads it as it is.'
            % (document['file'], layout_text(layout['file']), document['switch']['mac'], layout_text(layout['switch'])))


def backup_path(params, mac):
    if params['dest']:
        return params['dest']
    stamp = time.strftime('%Y-%m-%d@%H:%M:%S')
    return os.path.join(os.path.dirname(params['src']), '%s.%s.kcf' % (mac.replace(':', '_'), stamp))


def save_running(module, kelvctl, result):
    """Saves the running configuration into a fresh file and puts it at dest only when its content differs."""
    dest = module.params['dest']
    fresh = os.path.join(module.tmpdir, 'running.kcf')
    saved = kelvctl.run('config', 'save', module.params['switch'], fresh)['files'][0]
    result.update(switch=saved['switch'], backup_file=dest)
    result['changed'] = not os.path.exists(dest) or module.sha1(dest) != module.sha1(fresh)
    if result['changed'] and not module.check_mode:
        module.atomic_move(fresh, dest)


def load(module, kelvctl, result):
    params = module.params
    planned = kelvctl.run('config', 'diff', params['src'], params['switch'])
    result.update(switch=planned['switch'], file=planned['file'], changes=planned['changes'],
                  settings=planned['settings'], layout=snake_case(planned['layout']))
    if not planned['changes']:
        return
    if planned['layout']['differs'] and not params['allow_layout_change']:
        module.fail_json(msg=layout_mismatch(planned), rc=2, **result)
    result['changed'] = True
    if module._diff:
        result['diff'] = diff_of(planned)
    if module.check_mode:
        return
    if params['backup']:
        result['backup_file'] = backup_path(params, planned['switch']['mac'])
        kelvctl.run('config', 'save', params['switch'], result['backup_file'])
    words = ['config', 'load', params['src'], params['switch'], '--only-differing']
    if params['allow_layout_change']:
        words.append('--any-layout')
    try:
        result['written'] = kelvctl.run(*words)['written']
    except KelvctlFailure as failure:
        if isinstance(failure.document, dict) and failure.document.get('unconfirmed'):
            result['unconfirmed'] = failure.document['unconfirmed']
        raise


def main():
    argument_spec = kelvctl_argument_spec()
    argument_spec.update(
        switch=dict(type='str', required=True),
        src=dict(type='path'),
        backup=dict(type='bool', default=False),
        dest=dict(type='path'),
        allow_layout_change=dict(type='bool', default=False),
    )
    module = AnsibleModule(argument_spec=argument_spec, required_one_of=[('src', 'dest')],
                           supports_check_mode=True)
    require_switch_word(module, module.params['switch'])
    kelvctl = Kelvctl(module)
    result = dict(changed=False)
    try:
        if module.params['src']:
            load(module, kelvctl, result)
        else:
            save_running(module, kelvctl, result)
    except KelvctlFailure as failure:
        kelvctl.fail(failure, **result)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
