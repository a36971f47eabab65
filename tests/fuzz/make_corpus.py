#!/usr/bin/python3
"""Writes the seed corpus of the D-Bus handler fuzzer: inputs that the
harness (fuzz_handlers.cpp, fuzz_body.cpp) decodes into the real members
with good bodies. Run it after changing the input format:
    tests/fuzz/make_corpus.py tests/fuzz/corpus
"""
import os
import struct
import sys

GOOD = 0
PROC_BED_HEATUP, PROC_PRINT, PROC_FIRMWARE_UPDATE = 2, 23, 24
# Variant types by the index random_type() reads.
V_INT, V_DOUBLE, V_TEXT = 4, 8, 9


def s(text):
    raw = text.encode()
    assert len(raw) < 0xF0
    return bytes([len(raw)]) + raw


def b(v):
    return bytes([1 if v else 0])


def y(v):
    return bytes([v])


def q(v):
    return struct.pack('<H', v)


def i32(v):
    return struct.pack('<i', v)


def u32(v):
    return struct.pack('<I', v)


def d(v):
    return struct.pack('<d', v)


def path(index):
    return bytes([index])   # one of known_paths


def array(items):
    assert len(items) < 17
    return bytes([len(items)]) + b''.join(items)


def variant(kind, value):
    return bytes([kind]) + value


def body(raw, mode=GOOD):
    assert len(raw) < 255
    return bytes([mode, len(raw)]) + raw


def printer_signal(member, raw):
    return bytes([0, member]) + body(raw)


def printer_reply(which, key, raw):
    return bytes([1, which, key]) + body(raw)


def network_signal(member, raw, list_raw=None):
    out = bytes([2, member]) + body(raw)
    return out + (body(list_raw) if member == 0 else b'')


def network_reply(which, pick, raw):
    return bytes([3, which, pick]) + body(raw)


def systemd_signal(member, raw):
    return bytes([4, member]) + body(raw)


def list_units(raw):
    return bytes([5]) + body(raw)


def unit(slot, result, where):
    return bytes([6, slot]) + body(s(result)) + body(s(where))


def user(which, arg=0):
    return bytes([7, which, arg])


def network_record(obj, ssid, tech, ipv4, ipv6, security):
    return (path(obj) + s('online') + s('') + s(ssid) + s(tech) + y(70) + b(True) + b(False) + b(True) +
            s(ipv4) + s(ipv6) + array([s(x) for x in security]))


def unit_record(name, obj):
    return (s(name) + s(name) + s('loaded') + s('active') + s('mounted') + s('') + path(obj) + u32(0) + s('') +
            path(4))


def meta(entries):
    return array([s(k) + variant(kind, v) for k, kind, v in entries])


SEEDS = {
    'startup': [
        printer_reply(0, 0, array([s('PRINT') + b(True), s('HEATUP_BED') + b(True), s('HOME_HEAD') + b(False)])),
        printer_reply(1, 0, array([s('PRINT') + s('RUN_PRE_PRINT_SETUP')])),
        printer_reply(2, 0, y(255) + q(0) + s('')),
    ],
    'print_road': [
        printer_signal(0, s('PRINT') + s('RUN_PRE_PRINT_SETUP')),
        printer_signal(1, s('PRINT') + s('PRINTING')),
        printer_reply(3, PROC_PRINT, meta([('jobname', V_TEXT, s('cube <b>&amp;</b>')), ('time', V_INT, i32(120)),
                                           ('time_total', V_INT, i32(600)), ('progress', V_DOUBLE, d(0.2))])),
        user(4, 30),
        printer_signal(1, s('PRINT') + s('POST_PRINT')),
        printer_signal(1, s('PRINT') + s('WAIT_FOR_CLEANUP')),
        printer_reply(7, 0, b(True)),
        printer_signal(2, s('PRINT')),
        printer_reply(4, PROC_PRINT, b(True)),
    ],
    'dial': [
        printer_reply(3, PROC_BED_HEATUP, meta([('target', V_DOUBLE, d(60.0)), ('current', V_DOUBLE, d(24.5))])),
        printer_reply(5, PROC_BED_HEATUP, b(True)),
        printer_reply(6, PROC_BED_HEATUP, b(False)),
        printer_signal(0, s('HEATUP_BED') + s('BED_HEATING')),
        printer_signal(2, s('HEATUP_BED')),
    ],
    'firmware': [
        printer_signal(0, s('FIRMWARE_UPDATE') + s('FIRMWARE_UPDATE_CHECKING')),
        printer_signal(1, s('FIRMWARE_UPDATE') + s('FIRMWARE_UPDATE_WRITING')),
        printer_reply(3, PROC_FIRMWARE_UPDATE, meta([('progress', V_DOUBLE, d(0.5))])),
        printer_signal(2, s('FIRMWARE_UPDATE')),
        user(0),
    ],
    'printer_error': [
        printer_signal(3, y(2) + q(12) + s('Hot end <b>too</b> hot & stuck')),
        printer_reply(2, 0, y(1) + q(7) + s('')),
        user(0),
    ],
    'network': [
        network_reply(0, 0, array([network_record(6, '', 'ethernet', '192.168.1.20', 'fe80::1', []),
                                   network_record(5, 'home <wifi>', 'wifi', '10.0.0.7', '', ['psk'])])),
        network_reply(1, 0, b(True)),
        network_reply(2, 0, b(False)),
        network_reply(3, 0, b(True)),
        network_signal(1, b(False)),
        network_signal(2, b(True)),
        network_signal(3, b(False)),
        network_reply(4, 1, b(True)),
        network_signal(0, b'', array([network_record(6, 'lab', 'wifi', '10.0.0.9', '', ['none'])])),
        network_reply(5, 0, b''),
    ],
    'mounts': [
        unit(0, 'success', '/media/usb0'),
        unit(1, 'success', '/media/card'),
        systemd_signal(0, s('fuzz0.mount') + path(0)),
        list_units(array([unit_record('fuzz1.mount', 1)])),
        systemd_signal(1, s('fuzz0.mount') + path(0)),
        systemd_signal(1, s('fuzz1.mount') + path(1)),
    ],
}


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), 'corpus')
    os.makedirs(out_dir, exist_ok=True)
    for name, actions in SEEDS.items():
        with open(os.path.join(out_dir, name), 'wb') as f:
            f.write(b''.join(actions))


if __name__ == '__main__':
    main()
