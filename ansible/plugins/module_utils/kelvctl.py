# -*- coding: utf-8 -*-
# Runs kelvctl for the modules of this collection: always with a fixed
# argument list (never through a shell), always with --json, and with the
# options every module shares. A failure ends the module with kelvctl's own
# message and exit code.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json
import re

# The register that holds a switch's authentication key.
KEY_REGISTER = 0x0209


def kelvctl_argument_spec():
    """The options every module takes (documented in the kelvctl doc fragment)."""
    return dict(
        interface=dict(type='str'),
        settings=dict(type='path'),
        # A path on the managed host; the key itself stays in that file.
        key_file=dict(type='path', no_log=False),
        kelvctl=dict(type='path'),
        timeout_retries=dict(type='int', default=0),
    )


def snake_case(value):
    """kelvctl's camelCase keys as Ansible's snake_case, in nested lists and dicts too."""
    if isinstance(value, dict):
        return dict((re.sub(r'(?<=[a-z0-9])([A-Z])', r'_\1', key).lower(), snake_case(item))
                    for key, item in value.items())
    if isinstance(value, list):
        return [snake_case(item) for item in value]
    return value


def parse_number(text):
    """A register address or value as kelvctl reads it: decimal or 0x hex; None when it is neither."""
    text = str(text).strip()
    try:
        if text.lower().startswith('0x'):
            return int(text[2:], 16)
        return int(text, 10)
    except ValueError:
        return None


def register_text(reg):
    return '0x%04X' % reg


def hex_text(value):
    return '0x%X' % value


class KelvctlFailure(Exception):
    """kelvctl ended with a non-zero exit code; message is its own.

    document is the JSON document kelvctl wrote all the same (a result that
    tells what failed, or its error document), else None.
    """

    def __init__(self, message, rc, command, stdout='', stderr='', document=None):
        super(KelvctlFailure, self).__init__(message)
        self.message = message
        self.rc = rc
        self.command = command
        self.stdout = stdout
        self.stderr = stderr
        self.document = document

    @property
    def error(self):
        """kelvctl's error document: command, exitCode, message, operation, register, switch, value."""
        if isinstance(self.document, dict) and isinstance(self.document.get('error'), dict):
            return self.document['error']
        return None


def json_document(stdout):
    try:
        return json.loads(stdout) if stdout.strip() else None
    except ValueError:
        return None


def failure_message(rc, document, stderr):
    """kelvctl's message: that of its JSON error document when it wrote one, else its standard error."""
    if isinstance(document, dict) and isinstance(document.get('error'), dict) and document['error'].get('message'):
        return document['error']['message']
    lines = [line for line in stderr.splitlines() if line.strip()]
    if lines:
        return '\n'.join(lines)
    return 'kelvctl ended with exit code %d and no message' % rc


class Kelvctl(object):
    def __init__(self, module):
        self.module = module
        params = module.params
        self.program = params.get('kelvctl') or module.get_bin_path('kelvctl', required=True)
        self.common = []
        if params.get('interface'):
            self.common += ['-i', params['interface']]
        if params.get('settings'):
            self.common += ['--settings', params['settings']]
        if params.get('key_file'):
            self.common += ['--key-file', params['key_file']]
        if params.get('timeout_retries'):
            self.common += ['--timeout-retries', str(params['timeout_retries'])]

    def argv(self, words):
        return [self.program] + list(words) + ['--json'] + self.common

    def run(self, *words):
        """Runs one command and returns its JSON document; raises KelvctlFailure."""
        command = self.argv(words)
        rc, stdout, stderr = self.module.run_command(command, check_rc=False)
        document = json_document(stdout)
        if rc != 0:
            raise KelvctlFailure(failure_message(rc, document, stderr), rc, command, stdout, stderr, document)
        if document is None:
            raise KelvctlFailure('kelvctl wrote no JSON document: %s' % stdout[:200], rc, command, stdout, stderr)
        return document

    def fail(self, failure, **result):
        """Ends the module with kelvctl's message and exit code."""
        if failure.error:
            result = dict(result, error=snake_case(failure.error))
        self.module.fail_json(msg=failure.message, rc=failure.rc, cmd=failure.command,
                              stdout=failure.stdout, stderr=failure.stderr, **result)


def require_switch_word(module, switch):
    """A switch is a MAC or a name; one that starts with '-' would read as an option."""
    if switch.startswith('-'):
        module.fail_json(msg='switch "%s" is neither a MAC address nor a switch name' % switch, rc=2)
