from __future__ import absolute_import, division, print_function
__metaclass__ = type

import pytest

from ansible_collections.kelv.switches.plugins.modules import kelv_config
from ansible_collections.kelv.switches.tests.unit.plugins.modules.conftest import CORE


@pytest.fixture
def layout(segment):
    """A file that sets 0x030C and keeps 0x0607 as the core switch has it."""
    path = segment.folder / 'vlans.kcf'
    path.write_text(u'0x030C=7\n0x0607=18\n')
    return str(path)


DIFF = ['config', 'diff']


@pytest.mark.parametrize('check_mode, calls, registers', [
    (False, [['config', 'diff', 'F', 'core'], ['config', 'load', 'F', 'core', '--only-differing']],
     {'0x0607': 18, '0x030C': 7}),
    (True, [['config', 'diff', 'F', 'core']], {'0x0607': 18}),
])
def test_a_differing_file_is_loaded_except_in_check_mode(segment, layout, check_mode, calls, registers):
    result = segment.run(kelv_config, check_mode=check_mode, switch='core', src=layout)
    assert result['changed'] is True
    assert result['changes'] == [{'register': '0x030C', 'old': 0, 'new': 7}]
    assert result['switch'] == {'mac': CORE, 'name': 'core'}
    assert segment.calls() == [[layout if word == 'F' else word for word in call] for call in calls]
    assert segment.registers(CORE) == registers


def test_a_second_run_loads_nothing(segment, layout):
    segment.state['switches'][CORE]['registers']['0x030C'] = 7
    result = segment.run(kelv_config, switch='core', src=layout, backup=True)
    assert (result['changed'], result['changes']) == (False, [])
    assert 'backup_file' not in result
    assert segment.calls() == [['config', 'diff', layout, 'core']]


SHOWN = {'0x030C': {'section': 'Vlan Config', 'subject': 'Vlan2', 'setting': 'Vlan ID'},
         '0x0607': {'section': 'Global Config', 'subject': '', 'setting': 'Broadcast storm'}}


@pytest.mark.parametrize('shown, before, after', [
    (SHOWN, '[Vlan Config] Vlan2: Vlan ID: 0\n[Global Config] Broadcast storm: 18\n',
     '[Vlan Config] Vlan2: Vlan ID: 7\n[Global Config] Broadcast storm: 19\n'),
    ({}, '0x030C: 0x0\n0x0607: 0x12\n', '0x030C: 0x7\n0x0607: 0x13\n'),
])
def test_diff_mode_shows_the_pages_settings_else_the_registers(segment, shown, before, after):
    path = segment.folder / 'two.kcf'
    path.write_text(u'0x030C=7\n0x0607=19\n')
    segment.state['shown'] = shown
    result = segment.run(kelv_config, check_mode=True, diff=True, switch='core', src=str(path))
    label = '%s (%s)' % (CORE, path)
    assert result['diff'] == {'before': before, 'after': after, 'before_header': label, 'after_header': label}
    assert len(result['settings']) == len(shown)


def test_the_load_reports_the_registers_it_wrote(segment, layout):
    result = segment.run(kelv_config, switch='core', src=layout)
    assert result['written'] == [{'register': '0x030C', 'old': 0, 'new': 7}]
    assert result['layout'] == {'differs': False, 'file': None, 'switch': {'port_count': 26, 'port_map': 0}}


@pytest.mark.parametrize('check_mode', [False, True])
def test_a_file_of_another_port_layout_fails_and_writes_nothing(segment, check_mode):
    path = segment.folder / 'access.kcf'
    path.write_text(u'layout=24,1\n0x030C=7\n')
    result = segment.run(kelv_config, check_mode=check_mode, switch='core', src=str(path))
    assert (result['failed'], result['rc']) == (True, 2)
    assert result['msg'] == (
        '%s was saved from a switch with 24 ports, port map 1; %s has 26 ports, port map 0: its port settings, '
        'VLAN members and trunk groups would land on other ports. Nothing was written; allow_layout_change: true '
        'loads it as it is.' % (path, CORE))
    assert [call[:2] for call in segment.calls()] == [DIFF]
    assert segment.registers(CORE) == {'0x0607': 18}


def test_allow_layout_change_loads_a_file_of_another_layout(segment):
    path = segment.folder / 'access.kcf'
    path.write_text(u'layout=24,1\n0x030C=7\n')
    result = segment.run(kelv_config, switch='core', src=str(path), allow_layout_change=True)
    assert result['changed'] is True
    assert segment.calls()[-1] == ['config', 'load', str(path), 'core', '--only-differing', '--any-layout']
    assert segment.registers(CORE) == {'0x0607': 18, '0x030C': 7}


def test_backup_saves_the_running_configuration_before_the_load(segment, layout):
    dest = str(segment.folder / 'before.kcf')
    result = segment.run(kelv_config, switch='core', src=layout, backup=True, dest=dest)
    assert result['backup_file'] == dest
    assert [call[:2] for call in segment.calls()] == [DIFF, ['config', 'save'], ['config', 'load']]
    assert open(dest).read() == '0x0607=18\n'


def test_without_src_a_backup_changes_only_when_the_configuration_did(segment):
    dest = segment.folder / 'core.kcf'
    first = segment.run(kelv_config, switch='core', dest=str(dest))
    second = segment.run(kelv_config, switch='core', dest=str(dest))
    segment.state['switches'][CORE]['registers']['0x0607'] = 0x13
    in_check_mode = segment.run(kelv_config, check_mode=True, switch='core', dest=str(dest))
    assert [first['changed'], second['changed'], in_check_mode['changed']] == [True, False, True]
    assert first['backup_file'] == str(dest)
    assert dest.read_text() == u'0x0607=18\n'


def test_a_register_the_switch_does_not_take_fails_the_load(segment, layout):
    segment.state['stuck'] = ['0x030C']
    result = segment.run(kelv_config, switch='core', src=layout)
    assert (result['failed'], result['rc'], result['changed']) == (True, 1, True)
    assert result['msg'] == 'kelvctl: switch %s: register 0x030C reads 0x0 after writing 0x7 (sent 3 times)' % CORE
    assert result['unconfirmed'] == [{'register': '0x030C', 'value': 7, 'readBack': 0}]


@pytest.mark.parametrize('failing, rc, message', [
    ('config diff', 1, 'kelvctl: switch 02:00:00:00:10:01 (core): get register 0x030C: no answer'),
    ('config load', 1, 'kelvctl: switch 02:00:00:00:10:01 (core): set register 0x030C: no answer'),
    ('config diff', 2, 'kelvctl: cannot read the configuration file /x.kcf: no such file'),
])
def test_kelvctls_failure_is_the_tasks(segment, layout, failing, rc, message):
    segment.state['fail'] = {failing: {'rc': rc, 'stderr': message}}
    result = segment.run(kelv_config, switch='core', src=layout)
    assert (result['failed'], result['rc'], result['msg']) == (True, rc, message)


def test_a_switch_that_reads_as_an_option_is_refused(segment, layout):
    result = segment.run(kelv_config, switch='--all', src=layout)
    assert (result['failed'], result['rc']) == (True, 2)
    assert segment.calls() == []
