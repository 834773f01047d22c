# -*- coding: utf-8 -*-
# The options that every module of this collection hands to kelvctl.

from __future__ import absolute_import, division, print_function
__metaclass__ = type


class ModuleDocFragment(object):
    DOCUMENTATION = r'''
options:
  interface:
    description:
      - The network adapter of the segment, kelvctl's C(-i).
      - Needed when the managed host has more than one adapter.
    type: str
  settings:
    description:
      - The settings file on the managed host with the switches' names and keys, kelvctl's C(--settings).
      - Without it kelvctl uses C(kelv.ini) of the current directory, or C(~/.config/kelv/kelv.ini) when installed.
    type: path
  key_file:
    description:
      - A file on the managed host whose first line is the authentication key for every switch of the run,
        kelvctl's C(--key-file).
      - The key never travels in task arguments and never appears in results or logs; without this option
        the keys come from the settings file.
    type: path
  kelvctl:
    description:
      - The path of kelvctl on the managed host; by default the one found on C(PATH).
    type: path
  timeout_retries:
    description:
      - How often kelvctl asks a register again that did not answer, kelvctl's C(--timeout-retries).
    type: int
    default: 0
notes:
  - The modules run on the segment's Linux host, which needs kelvctl and the right to capture
    (root, or a member of the group C(kelv) for the packaged kelvctl).
  - A failure reports kelvctl's message (switch, operation and register) in C(msg) and its exit code in C(rc)
    (1 a switch did not answer or a register failed, 2 bad usage or input, 3 the adapter cannot be opened).
'''
