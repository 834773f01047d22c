# ansible-test runs most sanity tests in virtual environments that it fills
# from PyPI. Offline, this makes those environments ahead of time where
# ansible-test looks for them (under $HOME), with the system's site packages
# (Debian's python3-* packages) instead of PyPI's, and marks them complete,
# so ansible-test uses them as they are.
#
#   /usr/bin/python3 offline-venvs.py TEST...     e.g. validate-modules pep8 yamllint

from __future__ import annotations

import json
import os
import subprocess
import sys

from ansible_test._internal.commands.sanity import hash_pip_commands
from ansible_test._internal.host_configs import NativePythonConfig
from ansible_test._internal.python_requirements import collect_requirements

# The environments a sanity test asks for: (name, minimize).
ENVIRONMENTS = {
    'import': [('import', False), ('import.module', True), ('import.plugin', True)],
}


def environment_path(python, name, minimize):
    commands = collect_requirements(python=python, controller=True, virtualenv=False, command=None, ansible=False,
                                    cryptography=False, coverage=False, minimize=minimize, sanity=name)
    label = f'sanity.{name}' if commands else 'sanity'
    return os.path.join(os.path.expanduser('~/.ansible/test/venv'), label, python.version,
                        hash_pip_commands(commands))


def make(path):
    if os.path.exists(os.path.join(path, 'marker.txt')):
        return
    subprocess.run([sys.executable, '-m', 'venv', '--system-site-packages', '--without-pip', path], check=True)
    import yaml  # the system's PyYAML, which the environment sees too
    with open(os.path.join(path, 'meta.install.json'), 'w', encoding='utf-8') as out:
        json.dump([], out)
    with open(os.path.join(path, 'meta.yaml.json'), 'w', encoding='utf-8') as out:
        json.dump(bool(getattr(yaml, '__with_libyaml__', False)), out)
    open(os.path.join(path, 'marker.txt'), 'w', encoding='utf-8').close()


def main(tests):
    python = NativePythonConfig(version='%d.%d' % sys.version_info[:2], path=sys.executable)
    for test in tests:
        for name, minimize in ENVIRONMENTS.get(test, [(test, False)]):
            make(environment_path(python, name, minimize))


if __name__ == '__main__':
    main(sys.argv[1:])
