#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: kelv_register
short_description: Read or write one register of a kelv switch
version_added: 1.6.0
description:
  - Reads one register of a switch (C(kelvctl get)), or writes it when C(value) is given.
  - A write is confirmed, kelvctl reads the register back and sends it again while it differs
    (C(kelvctl set)), and happens only
    when the register holds another value, so a second run reports no change.
  - The authentication key register 0x0209 is neither read nor written, so no key ever appears in a result.
options:
  switch:
    description:
      - The switch, a MAC address or a name from the settings file.
    type: str
    required: true
  register:
    description:
      - The register address, 0..0xFFFF, decimal or 0x hex.
    type: str
    required: true
  value:
    description:
      - The value to write, 32 bits, decimal or 0x hex. Without it the register is only read.
    type: str
extends_documentation_fragment:
  - kelv.switches.kelvctl
  - ansible.builtin.action_common_attributes
attributes:
  check_mode:
    support: full
    details: Reads the register and reports whether a write would change it; writes nothing.
  diff_mode:
    support: full
    details: The register's value before and after.
  platform:
    platforms: posix
author:
  - kelv developers (@kelv)
'''

EXAMPLES = r'''
- name: Read the port-map register
  kelv.switches.kelv_register:
    interface: enp3s0
    switch: core
    register: "0x0206"
  register: portmap

- name: Set the global options register
  kelv.switches.kelv_register:
    interface: enp3s0
    key_file: /etc/kelv/key
    switch: "02:00:00:00:10:01"
    register: "0x0607"
    value: "0x12"
'''

RETURN = r'''
switch:
  description: The switch, its MAC and its name in the settings file (null when it has none).
  returned: success
  type: dict
  sample: {"mac": "02:00:00:00:10:01", "name": "core"}
register:
  description: The register address.
  returned: success
  type: str
  sample: "0x0607"
value:
  description: The register's value now (in check mode, the value it would have).
  returned: success
  type: int
  sample: 18
hex:
  description: C(value) as hexadecimal text.
  returned: success
  type: str
  sample: "0x12"
previous:
  description: The value read before the write.
  returned: when C(value) is given
  type: int
  sample: 0
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.kelv.switches.plugins.module_utils.kelvctl import (
    KEY_REGISTER, Kelvctl, KelvctlFailure, hex_text, kelvctl_argument_spec, parse_number, register_text,
    require_switch_word)


def main():
    argument_spec = kelvctl_argument_spec()
    argument_spec.update(
        switch=dict(type='str', required=True),
        register=dict(type='str', required=True),
        value=dict(type='str'),
    )
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    switch = module.params['switch']
    require_switch_word(module, switch)
    reg = parse_number(module.params['register'])
    if reg is None or not 0 <= reg <= 0xFFFF:
        module.fail_json(msg='register "%s" is no register address (0..0xFFFF, decimal or 0x hex)'
                         % module.params['register'], rc=2)
    if reg == KEY_REGISTER:
        module.fail_json(msg='register 0x0209 holds the authentication key; kelv_register neither reads nor '
                         'writes it', rc=2)
    wanted = None
    if module.params['value'] is not None:
        wanted = parse_number(module.params['value'])
        if wanted is None or not 0 <= wanted <= 0xFFFFFFFF:
            module.fail_json(msg='value "%s" is no 32-bit value (0..0xFFFFFFFF, decimal or 0x hex)'
                             % module.params['value'], rc=2)

    kelvctl = Kelvctl(module)
    try:
        current = kelvctl.run('get', switch, register_text(reg))
        result = dict(changed=False, switch=current['switch'], register=current['register'])
        value = current['value']
        if wanted is not None:
            result['previous'] = value
            if wanted != value:
                result['changed'] = True
                if not module.check_mode:
                    kelvctl.run('set', switch, register_text(reg), hex_text(wanted))
                value = wanted
    except KelvctlFailure as failure:
        kelvctl.fail(failure)

    result.update(value=value, hex=hex_text(value))
    if module._diff and wanted is not None:
        result['diff'] = dict(before='%s: %s\n' % (result['register'], hex_text(result['previous'])),
                              after='%s: %s\n' % (result['register'], hex_text(value)),
                              before_header=result['switch']['mac'], after_header=result['switch']['mac'])
    module.exit_json(**result)


if __name__ == '__main__':
    main()
