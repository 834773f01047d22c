# Runs a module of the collection in-process against fake_kelvctl.py and
# hands back its result and the argument lists kelvctl was called with.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json
import os

import pytest

from ansible.module_utils import basic
from ansible.module_utils.common.text.converters import to_bytes

FAKE = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'fake_kelvctl')

CORE = '02:00:00:00:10:01'
ACCESS = '02:00:00:00:10:02'


class ModuleEnded(Exception):
    def __init__(self, result):
        super(ModuleEnded, self).__init__(result)
        self.result = result


def exit_json(module, **result):
    result.setdefault('failed', False)
    raise ModuleEnded(result)


def fail_json(module, **result):
    result['failed'] = True
    raise ModuleEnded(result)


class Segment(object):
    """The fake's state file and call log, and a way to run a module on it."""

    def __init__(self, folder, monkeypatch):
        self.folder = folder
        self.state_file = str(folder / 'state.json')
        self.calls_file = str(folder / 'calls.jsonl')
        self.state = {'switches': {CORE: {'name': 'core', 'registers': {'0x0607': 0x12}},
                                   ACCESS: {'name': None, 'registers': {}}},
                      'links': [{'downlink': {'mac': ACCESS, 'name': None, 'port': 24},
                                 'uplink': {'mac': CORE, 'name': 'core', 'port': 6}}]}
        monkeypatch.setenv('FAKE_KELVCTL_STATE', self.state_file)
        monkeypatch.setenv('FAKE_KELVCTL_CALLS', self.calls_file)
        monkeypatch.setattr(basic.AnsibleModule, 'exit_json', exit_json)
        monkeypatch.setattr(basic.AnsibleModule, 'fail_json', fail_json)
        self.monkeypatch = monkeypatch

    def write_state(self):
        with open(self.state_file, 'w') as state:
            json.dump(self.state, state)

    def registers(self, mac):
        with open(self.state_file) as state:
            return json.load(state)['switches'][mac]['registers']

    def argvs(self):
        """kelvctl's whole argument lists, in call order."""
        if not os.path.exists(self.calls_file):
            return []
        with open(self.calls_file) as calls:
            return [json.loads(line) for line in calls]

    def calls(self):
        """The commands kelvctl was called with, without the options every call carries."""
        return [argv[:argv.index('--json')] for argv in self.argvs()]

    def run(self, module, check_mode=False, diff=False, **args):
        self.write_state()
        if os.path.exists(self.calls_file):
            os.remove(self.calls_file)
        args = dict(dict(kelvctl=FAKE, interface='kn-site', settings='/etc/kelv/kelv.ini'), **args)
        args.update(_ansible_check_mode=check_mode, _ansible_diff=diff,
                    _ansible_remote_tmp=str(self.folder), _ansible_keep_remote_files=False)
        self.monkeypatch.setattr(basic, '_ANSIBLE_ARGS', to_bytes(json.dumps({'ANSIBLE_MODULE_ARGS': args})))
        with pytest.raises(ModuleEnded) as ended:
            module.main()
        return ended.value.result


@pytest.fixture
def segment(tmp_path, monkeypatch):
    return Segment(tmp_path, monkeypatch)
