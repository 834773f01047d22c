from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json

import pytest

from ansible_collections.kelv.switches.plugins.modules import kelv_register
from ansible_collections.kelv.switches.tests.unit.plugins.modules.conftest import CORE


def test_a_read_changes_nothing(segment):
    result = segment.run(kelv_register, switch='core', register='1543')
    assert {k: result[k] for k in ('changed', 'register', 'value', 'hex')} == {
        'changed': False, 'register': '0x0607', 'value': 0x12, 'hex': '0x12'}
    assert segment.calls() == [['get', 'core', '0x0607']]


@pytest.mark.parametrize('check_mode, value, changed, calls, stored', [
    (False, '0x13', True, [['get', 'core', '0x0607'], ['set', 'core', '0x0607', '0x13']], 0x13),
    (True, '0x13', True, [['get', 'core', '0x0607']], 0x12),
    (False, '18', False, [['get', 'core', '0x0607']], 0x12),
])
def test_a_write_happens_only_when_the_value_differs(segment, check_mode, value, changed, calls, stored):
    result = segment.run(kelv_register, check_mode=check_mode, diff=True, switch='core', register='0x0607',
                         value=value)
    assert (result['changed'], result['previous'], result['value']) == (changed, 0x12, int(value, 0))
    assert result['diff']['before'] == '0x0607: 0x12\n'
    assert result['diff']['after'] == '0x0607: 0x%X\n' % int(value, 0)
    assert segment.calls() == calls
    assert segment.registers(CORE)['0x0607'] == stored


def test_a_write_that_does_not_read_back_fails(segment):
    segment.state['stuck'] = ['0x0607']
    result = segment.run(kelv_register, switch='core', register='0x0607', value='0x13')
    assert (result['failed'], result['rc']) == (True, 1)
    assert result['msg'] == 'kelvctl: switch %s: register 0x0607 reads 0x12 after writing 0x13' % CORE


def test_kelvctls_error_document_gives_message_and_parts(segment):
    error = {'command': 'get', 'exitCode': 1, 'message': 'switch %s (core): get register 0x0607: no answer' % CORE,
             'operation': 'read', 'register': '0x0607', 'switch': {'mac': CORE, 'name': 'core'}, 'value': None}
    segment.state['fail'] = {'get': {'rc': 1, 'stderr': 'kelvctl: ' + error['message'], 'error': error}}
    result = segment.run(kelv_register, switch='core', register='0x0607')
    assert (result['failed'], result['rc'], result['msg']) == (True, 1, error['message'])
    assert result['error'] == {'command': 'get', 'exit_code': 1, 'message': error['message'], 'operation': 'read',
                               'register': '0x0607', 'switch': {'mac': CORE, 'name': 'core'}, 'value': None}


@pytest.mark.parametrize('args, message', [
    (dict(register='0x0209'), 'register 0x0209 holds the authentication key; kelv_register neither reads nor writes it'),
    (dict(register='0x0209', value='0x4321'),
     'register 0x0209 holds the authentication key; kelv_register neither reads nor writes it'),
    (dict(register='0x10000'), 'register "0x10000" is no register address (0..0xFFFF, decimal or 0x hex)'),
    (dict(register='0x0607', value='zz'), 'value "zz" is no 32-bit value (0..0xFFFFFFFF, decimal or 0x hex)'),
])
def test_refused_arguments_send_nothing(segment, args, message):
    result = segment.run(kelv_register, switch='core', **args)
    assert (result['failed'], result['rc'], result['msg']) == (True, 2, message)
    assert segment.calls() == []


def test_the_key_stays_in_its_file(segment):
    key_file = segment.folder / 'key'
    key_file.write_text(u'0x4321\n')
    result = segment.run(kelv_register, switch='core', register='0x0607', value='0x13', key_file=str(key_file))
    for argv in segment.argvs():
        assert argv[argv.index('--key-file') + 1] == str(key_file)
    assert '4321' not in json.dumps(segment.argvs()) + json.dumps(result)
