#!/usr/bin/python3
"""Writes the seed corpus of the fast D-Bus handler fuzzer (fuzz_fast.cpp):
inputs whose actions send the real signals and whose answers are good
bodies of the real members. Run it after changing the input format:
    tests/fuzz/make_corpus_fast.py tests/fuzz/corpus-fast
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_corpus import (GOOD, PROC_BED_HEATUP, PROC_PRINT, V_DOUBLE, V_INT, V_TEXT, array, b, d, i32,  # noqa: E402
                         meta, network_record, path, q, s, unit_record, y)

# Signals and requests by the index the harness reads.
ON_START, ON_NEXT, ON_FINISHED, ON_ERROR, NET_CHANGED, ETH_POWER, WIFI_POWER, HOTSPOT, UNIT_NEW, UNIT_REMOVED = range(10)
PRINTER_STATE, NETWORK_STATE, META, PRINT_START, TARGET_SET, START_SIMPLE, CLEANED, CONNECT, SET_WIFI, LIST_UNITS = \
    range(10)
SERVICE_SYSTEMD, SERVICE_LED, SERVICE_PRINTER, SERVICE_NETWORK = range(4)


def sized(raw):
    if len(raw) < 255:
        return bytes([len(raw)]) + raw
    return bytes([255]) + struct.pack('<H', len(raw)) + raw


def answer(raw, mode=GOOD):
    """The answer to one call the program makes, in the order it makes them."""
    return bytes([mode]) + sized(raw)


def action(kind, own):
    return bytes([kind]) + sized(own)


def signal(index, raw, *answers):
    return action(0, bytes([index, GOOD]) + sized(raw) + b''.join(answers))


def request(which, arg, *answers):
    return action(1, bytes([which, arg]) + b''.join(answers))


def owner(service, op, *answers):
    return action(2, bytes([service, op]) + b''.join(answers))


def user(which, arg=0, *answers):
    return action(3, bytes([which, arg]) + b''.join(answers))


AVAILABLE = array([s('PRINT') + b(True), s('HEATUP_BED') + b(True), s('HOME_HEAD') + b(False)])
NETWORKS = array([network_record(6, '', 'ethernet', '192.168.1.20', 'fe80::1', []),
                  network_record(5, 'home <wifi>', 'wifi', '10.0.0.7', '', ['psk'])])

SEEDS = {
    # Start-up's questions, answered: getError, the two procedure lists,
    # then the metadata of the bound procedures (good empty dictionaries).
    'startup': [
        request(PRINTER_STATE, 0, answer(y(255) + q(0) + s('')), answer(AVAILABLE),
                answer(array([s('PRINT') + s('RUN_PRE_PRINT_SETUP')]))),
        request(NETWORK_STATE, 0, answer(b(True)), answer(b(False)), answer(b(True)), answer(NETWORKS)),
    ],
    'print_road': [
        signal(ON_START, s('PRINT') + s('RUN_PRE_PRINT_SETUP')),
        signal(ON_NEXT, s('PRINT') + s('PRINTING'),
               answer(meta([('jobname', V_TEXT, s('cube <b>&amp;</b>')), ('time', V_INT, i32(120)),
                            ('time_total', V_INT, i32(600)), ('progress', V_DOUBLE, d(0.2))]))),
        user(4, 19, answer(meta([('progress', V_DOUBLE, d(0.3))]))),
        signal(ON_NEXT, s('PRINT') + s('WAIT_FOR_CLEANUP')),
        request(CLEANED, 0, answer(b(True))),
        signal(ON_FINISHED, s('PRINT')),
        request(PRINT_START, 0, answer(b(True))),
    ],
    'dial': [
        request(META, PROC_BED_HEATUP, answer(meta([('target', V_DOUBLE, d(60.0)), ('current', V_DOUBLE, d(24.5))]))),
        request(TARGET_SET, PROC_BED_HEATUP, answer(b(True))),
        request(START_SIMPLE, PROC_BED_HEATUP, answer(b(False))),
        signal(ON_START, s('HEATUP_BED') + s('BED_HEATING')),
        signal(ON_FINISHED, s('HEATUP_BED')),
    ],
    'printer_error': [
        signal(ON_ERROR, y(2) + q(12) + s('Hot end <b>too</b> hot & stuck')),
        user(0),
        signal(ON_ERROR, y(255) + q(3) + s('')),
    ],
    'network': [
        signal(NET_CHANGED, b'', answer(NETWORKS)),
        signal(WIFI_POWER, b(False)),
        request(CONNECT, 1, answer(b(True))),
        request(SET_WIFI, 0, answer(b'')),
    ],
    # A stick inserted, its unit's Result and Where read, then removed.
    'mounts': [
        signal(UNIT_NEW, s('fuzz0.mount') + path(0), answer(s('success')), answer(s('/media/usb0'))),
        request(LIST_UNITS, 0, answer(array([unit_record('fuzz1.mount', 1)])), answer(s('success')),
                answer(s('/media/card'))),
        signal(UNIT_REMOVED, s('fuzz0.mount') + path(0)),
        signal(UNIT_REMOVED, s('fuzz1.mount') + path(1)),
    ],
    # The printer service restarts and is asked everything again; the
    # network service leaves and comes back.
    'restarts': [
        owner(SERVICE_PRINTER, 0, answer(y(255) + q(0) + s('')), answer(AVAILABLE), answer(array([]))),
        owner(SERVICE_NETWORK, 1),
        owner(SERVICE_NETWORK, 2, answer(b(True)), answer(b(True)), answer(b(False)), answer(NETWORKS)),
    ],
}


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), 'corpus-fast')
    os.makedirs(out_dir, exist_ok=True)
    for name, actions in SEEDS.items():
        with open(os.path.join(out_dir, name), 'wb') as f:
            f.write(b''.join(actions))


if __name__ == '__main__':
    main()
