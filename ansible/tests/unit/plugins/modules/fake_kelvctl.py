# A stand-in for kelvctl (run by the script fake_kelvctl) in the modules' unit tests. It keeps a segment in a
# JSON state file ($FAKE_KELVCTL_STATE), answers the commands the modules
# use with kelvctl's JSON documents, and appends each argument list to
# $FAKE_KELVCTL_CALLS (one JSON list per line).
#
# State: {"switches": {MAC: {"name": str|null, "registers": {"0x0607": 18}}},
#         "links": [...], "fail": {"get": {"rc": 1, "stderr": "...", "error": {...}}},
#         "stuck": ["0x0607"]}   registers that keep their value when written
# A failure with "error" also writes kelvctl's JSON error document.
# A switch's "layout" is [port count, port map] (default [26, 0]); "shown"
# maps a register to the page setting that shows it:
#   {"0x030C": {"section": "Vlan Config", "subject": "Vlan2", "setting": "Vlan ID"}}
# A configuration file of the fake holds lines "0xREG=VALUE", and
# optionally "layout=PORTS,MAP".

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json
import os
import sys

OPTIONS_WITH_VALUE = ('-i', '--interface', '--settings', '--key-file', '--timeout-retries', '--wait')


def split(argv):
    words, options, i = [], {}, 0
    while i < len(argv):
        if argv[i] in OPTIONS_WITH_VALUE:
            options[argv[i]] = argv[i + 1]
            i += 2
        elif argv[i].startswith('-'):
            options[argv[i]] = True
            i += 1
        else:
            words.append(argv[i])
            i += 1
    return words, options


def number(text):
    return int(text, 16) if text.lower().startswith('0x') else int(text)


def reg_text(reg):
    return '0x%04X' % reg


class Segment(object):
    def __init__(self, path):
        self.path = path
        with open(path) as state:
            self.state = json.load(state)

    def save(self):
        with open(self.path, 'w') as state:
            json.dump(self.state, state)

    def find(self, word):
        return self.find_switch(word)[0]

    def find_switch(self, word):
        for mac, switch in self.state['switches'].items():
            if word.upper() == mac or word == switch.get('name'):
                return mac, switch
        fail(2, 'kelvctl: no switch "%s": neither a MAC address nor a name in the settings file' % word)

    def identity(self, mac):
        return {'mac': mac, 'name': self.state['switches'][mac].get('name')}

    def write(self, switch, reg, value):
        if reg_text(reg) not in self.state.get('stuck', []):
            switch['registers'][reg_text(reg)] = value

    def registers(self, mac):
        return dict((number(reg), value) for reg, value in self.state['switches'][mac]['registers'].items())


def fail(rc, message):
    sys.stderr.write(message + '\n')
    sys.exit(rc)


def read_file(path):
    """The registers of a file and its layout (None when it has none)."""
    if not os.path.exists(path):
        fail(2, 'kelvctl: cannot read the configuration file %s: no such file' % path)
    values, layout = {}, None
    with open(path) as config:
        for line in config:
            if line.startswith('layout='):
                layout = [int(part) for part in line.strip()[len('layout='):].split(',')]
            elif '=' in line:
                reg, value = line.strip().split('=', 1)
                values[number(reg)] = number(value)
    return values, layout


def layout_json(layout):
    return {'portCount': layout[0], 'portMap': layout[1]} if layout else None


def layout_of(segment, mac, path):
    switch_layout = segment.state['switches'][mac].get('layout', [26, 0])
    file_layout = read_file(path)[1]
    return {'file': layout_json(file_layout), 'switch': layout_json(switch_layout),
            'differs': bool(file_layout) and file_layout != switch_layout}


def settings_of(segment, changed):
    shown = segment.state.get('shown', {})
    return [dict(shown[change['register']], port=None, old=str(change['old']), new=str(change['new']))
            for change in changed if change['register'] in shown]


def changes(segment, mac, path):
    current = segment.registers(mac)
    return [{'register': reg_text(reg), 'old': current.get(reg, 0), 'new': value}
            for reg, value in sorted(read_file(path)[0].items()) if current.get(reg, 0) != value]


def run(segment, words, options):
    command = words[0]
    if command == 'discover':
        return {'switches': [dict(segment.identity(mac), chipId='0x2426', vendorId='0x4B454C56', systemInfo='0x2',
                                  reset=False, lastSeen=1) for mac in segment.state['switches']],
                'links': segment.state.get('links', [])}
    if command == 'ports':
        mac = segment.find(words[1])
        return {'switch': segment.identity(mac), 'portCount': 26,
                'ports': [{'port': '1', 'linked': True, 'portType': '100TX', 'speedDuplex': '100M Full',
                           'flowControl': 'on', 'txBandwidth': 'full', 'rxBandwidth': 'full', 'trunk': 'none'}]}
    if command == 'vlan':
        mac = segment.find(words[1])
        return {'switch': segment.identity(mac),
                'vlans': [{'entry': 'Vlan1', 'kind': 'port', 'vlanId': '100', 'members': '1,2,G1'}],
                'ports': [{'port': '1', 'tagMode': 'remove tag', 'pvid': 'Vlan1', 'pvidVlanId': '100'}]}
    if command in ('get', 'set'):
        mac, switch = segment.find_switch(words[1])
        reg = number(words[2])
        if command == 'set':
            segment.write(switch, reg, number(words[3]))
            segment.save()
        value = segment.registers(mac).get(reg, 0)
        document = {'switch': segment.identity(mac), 'register': reg_text(reg), 'value': value, 'hex': '0x%X' % value}
        if command == 'set':
            confirmed = '--no-verify' not in options
            document['readBack'] = value if confirmed else None
            if confirmed and value != number(words[3]):
                fail(1, 'kelvctl: switch %s: register %s reads 0x%X after writing %s'
                     % (mac, reg_text(reg), value, words[3]))
        return document
    if words[:2] == ['config', 'diff']:
        mac = segment.find(words[3])
        changed = changes(segment, mac, words[2])
        return {'switch': segment.identity(mac), 'file': words[2], 'changes': changed,
                'settings': settings_of(segment, changed), 'layout': layout_of(segment, mac, words[2])}
    if words[:2] == ['config', 'load']:
        mac, switch = segment.find_switch(words[3])
        if layout_of(segment, mac, words[2])['differs'] and '--any-layout' not in options:
            fail(2, 'kelvctl: %s: the file was saved from a switch of another layout' % words[2])
        written = changes(segment, mac, words[2]) if '--only-differing' in options else [
            {'register': reg_text(reg), 'old': None, 'new': value} for reg, value in sorted(read_file(words[2])[0].items())]
        unconfirmed = []
        for change in written:
            reg, value = number(change['register']), change['new']
            segment.write(switch, reg, value)
            if segment.registers(mac).get(reg, 0) != value:
                unconfirmed.append({'register': reg_text(reg), 'value': value,
                                    'readBack': segment.registers(mac).get(reg, 0)})
                sys.stderr.write('kelvctl: switch %s: register %s reads 0x%X after writing 0x%X (sent 3 times)\n'
                                 % (mac, reg_text(reg), unconfirmed[-1]['readBack'], value))
        segment.save()
        document = {'switch': segment.identity(mac), 'file': words[2], 'onlyDiffering': '--only-differing' in options,
                    'written': written, 'unconfirmed': unconfirmed}
        if unconfirmed:
            write_json(document)
            sys.exit(1)
        return document
    if words[:2] == ['config', 'save']:
        mac = segment.find(words[2])
        with open(words[3], 'w') as config:
            config.writelines('%s=%d\n' % (reg_text(reg), value) for reg, value in sorted(segment.registers(mac).items()))
        return {'files': [{'switch': segment.identity(mac), 'file': words[3], 'error': None}]}
    fail(2, 'kelvctl: unknown command "%s"' % ' '.join(words))


def main():
    with open(os.environ['FAKE_KELVCTL_CALLS'], 'a') as calls:
        calls.write(json.dumps(sys.argv[1:]) + '\n')
    segment = Segment(os.environ['FAKE_KELVCTL_STATE'])
    words, options = split(sys.argv[1:])
    failure = segment.state.get('fail', {}).get(' '.join(words[:2]) if words[0] == 'config' else words[0])
    if failure:
        if 'error' in failure:
            write_json({'error': failure['error']})
        fail(failure['rc'], failure['stderr'])
    write_json(run(segment, words, options))


def write_json(document):
    json.dump(document, sys.stdout, indent=4, sort_keys=True)
    sys.stdout.write('\n')


if __name__ == '__main__':
    main()
