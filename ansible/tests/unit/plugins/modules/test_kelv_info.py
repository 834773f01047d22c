from __future__ import absolute_import, division, print_function
__metaclass__ = type

from ansible_collections.kelv.switches.plugins.modules import kelv_info

from ansible_collections.kelv.switches.tests.unit.plugins.modules.conftest import ACCESS, CORE


def test_lists_switches_and_links_in_snake_case(segment):
    result = segment.run(kelv_info, key_file='/etc/kelv/key')
    assert result['changed'] is False
    assert result['switches'] == [
        {'mac': CORE, 'name': 'core', 'chip_id': '0x2426', 'vendor_id': '0x4B454C56', 'system_info': '0x2',
         'reset': False, 'last_seen': 1},
        {'mac': ACCESS, 'name': None, 'chip_id': '0x2426', 'vendor_id': '0x4B454C56', 'system_info': '0x2',
         'reset': False, 'last_seen': 1},
    ]
    assert result['links'] == [{'downlink': {'mac': ACCESS, 'name': None, 'port': 24},
                                'uplink': {'mac': CORE, 'name': 'core', 'port': 6}}]
    assert segment.argvs() == [['discover', '--json', '-i', 'kn-site', '--settings', '/etc/kelv/kelv.ini',
                                '--key-file', '/etc/kelv/key']]


def test_ports_and_vlans_are_read_per_switch(segment):
    result = segment.run(kelv_info, ports=True, vlans=True, wait=0.5)
    assert segment.calls() == [['discover', '--wait', '0.5'], ['ports', CORE], ['vlan', CORE],
                               ['ports', ACCESS], ['vlan', ACCESS]]
    core = result['switches'][0]
    assert core['port_count'] == 26
    assert core['ports'][0]['speed_duplex'] == '100M Full'
    assert core['vlans'] == [{'entry': 'Vlan1', 'kind': 'port', 'vlan_id': '100', 'members': '1,2,G1'}]
    assert core['vlan_ports'] == [{'port': '1', 'tag_mode': 'remove tag', 'pvid': 'Vlan1', 'pvid_vlan_id': '100'}]


def test_failure_carries_kelvctls_message_and_exit_code(segment):
    segment.state['fail'] = {'discover': {'rc': 3, 'stderr': 'kelvctl: cannot open the adapter kn-site'}}
    result = segment.run(kelv_info)
    assert result['failed'] is True
    assert (result['msg'], result['rc']) == ('kelvctl: cannot open the adapter kn-site', 3)
    assert result['cmd'][1] == 'discover'
