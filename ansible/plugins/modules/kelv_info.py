#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: kelv_info
short_description: The switches and links of a kelv segment
version_added: 1.6.0
description:
  - Lists the switches that answer a hello on the segment's adapter (MAC, name, chip, vendor,
    system information, reset flag, last seen) and the links between them, through C(kelvctl discover).
  - Optionally reads each switch's port status table and VLAN table as well.
  - Writes nothing to any switch. Like kelvctl, it appends newly found switches to the settings file's switch list.
options:
  ports:
    description:
      - Also read each switch's ports (C(kelvctl ports)).
    type: bool
    default: false
  vlans:
    description:
      - Also read each switch's VLAN table and each port's tag mode and PVID (C(kelvctl vlan)).
    type: bool
    default: false
  wait:
    description:
      - Seconds to wait for hello replies, kelvctl's C(--wait).
    type: float
extends_documentation_fragment:
  - kelv.switches.kelvctl
  - ansible.builtin.action_common_attributes
attributes:
  check_mode:
    support: full
  diff_mode:
    support: none
  platform:
    platforms: posix
author:
  - kelv developers (@kelv)
'''

EXAMPLES = r'''
- name: List the segment's switches
  kelv.switches.kelv_info:
    interface: enp3s0
    settings: /etc/kelv/kelv.ini
  register: segment

- name: Read ports and VLANs too
  kelv.switches.kelv_info:
    interface: enp3s0
    key_file: /etc/kelv/key
    ports: true
    vlans: true
  register: segment

- name: One line per switch
  ansible.builtin.debug:
    msg: "{{ item.mac }} {{ item.name }}"
  loop: "{{ segment.switches }}"
'''

RETURN = r'''
switches:
  description: The switches that answered, in the order kelvctl lists them.
  returned: success
  type: list
  elements: dict
  contains:
    mac:
      description: The switch's MAC address.
      type: str
      sample: "02:00:00:00:10:01"
    name:
      description: Its name in the settings file, null when it has none.
      type: str
      sample: core
    chip_id:
      description: The chip identifier from the hello reply.
      type: str
      sample: "0x2426"
    vendor_id:
      description: The vendor identifier from the hello reply.
      type: str
      sample: "0x4B454C56"
    system_info:
      description: The system information register, null when it did not answer.
      type: str
      sample: "0x2"
    reset:
      description: Whether the switch was reset and its reset is not yet acknowledged.
      type: bool
    last_seen:
      description: When the switch last answered, in seconds.
      type: int
    ports:
      description: With C(ports), the port status table (port, linked, port_type, speed_duplex, flow_control,
        tx_bandwidth, rx_bandwidth, trunk).
      type: list
      elements: dict
      returned: with C(ports)
    port_count:
      description: With C(ports), 24 or 26.
      type: int
      returned: with C(ports)
    vlans:
      description: With C(vlans), the VLAN table (entry, kind, vlan_id, members).
      type: list
      elements: dict
      returned: with C(vlans)
    vlan_ports:
      description: With C(vlans), each port's tag mode and PVID (port, tag_mode, pvid, pvid_vlan_id).
      type: list
      elements: dict
      returned: with C(vlans)
links:
  description: The links between switches; ports are user port numbers (25 and 26 for G1 and G2).
  returned: success
  type: list
  elements: dict
  sample: [{"downlink": {"mac": "02:00:00:00:10:02", "name": "access", "port": 24},
            "uplink": {"mac": "02:00:00:00:10:01", "name": "core", "port": 3}}]
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.kelv.switches.plugins.module_utils.kelvctl import (
    Kelvctl, KelvctlFailure, kelvctl_argument_spec, snake_case)


def read_details(kelvctl, switch, ports, vlans):
    if ports:
        document = kelvctl.run('ports', switch['mac'])
        switch['ports'] = snake_case(document['ports'])
        switch['port_count'] = document['portCount']
    if vlans:
        document = kelvctl.run('vlan', switch['mac'])
        switch['vlans'] = snake_case(document['vlans'])
        switch['vlan_ports'] = snake_case(document['ports'])
    return switch


def main():
    argument_spec = kelvctl_argument_spec()
    argument_spec.update(
        ports=dict(type='bool', default=False),
        vlans=dict(type='bool', default=False),
        wait=dict(type='float'),
    )
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    kelvctl = Kelvctl(module)
    words = ['discover']
    if module.params['wait'] is not None:
        words += ['--wait', '%g' % module.params['wait']]
    try:
        network = kelvctl.run(*words)
        switches = [read_details(kelvctl, snake_case(switch), module.params['ports'], module.params['vlans'])
                    for switch in network['switches']]
    except KelvctlFailure as failure:
        kelvctl.fail(failure)
    module.exit_json(changed=False, switches=switches, links=snake_case(network['links']))


if __name__ == '__main__':
    main()
